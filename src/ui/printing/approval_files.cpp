#include "ui/printing/approval_files.h"

#include "services/base/error.h"
#include "services/core/text_normalize.h"

#include <QDir>
#include <algorithm>

namespace jrx::printing {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool namesOnlyAFile(const QString& docNo)
{
    if (docNo.contains(u'/') || docNo.contains(u'\\') || docNo.contains(QStringLiteral("..")))
        return false;
    return std::none_of(docNo.begin(), docNo.end(), isControl);
}

} // namespace

ApprovalFiles::ApprovalFiles(const QString& folder, const QString& docNo) : m_folder(folder), m_docNo(docNo)
{
    if (docNo.isEmpty())
        throw Error(
            QStringLiteral("The document number is empty (or only blanks and control characters): "
                           "nothing was exported or sent for approval."));
    if (!namesOnlyAFile(docNo)) {
        QString shown = docNo;
        std::replace_if(shown.begin(), shown.end(), isControl, u'?');
        throw Error(QStringLiteral("Document number \"%1\" cannot name an approval file: it holds a path "
                                   "separator, \"..\" or a control character. Nothing was exported.")
                        .arg(shown));
    }
}

QString ApprovalFiles::pdfPath() const
{
    return m_folder + remotePdfName();
}

QString ApprovalFiles::jpegPath() const
{
    return m_folder + core::asciiUpper(m_docNo + QStringLiteral(".JPG"));
}

QString ApprovalFiles::remotePdfName() const
{
    return core::asciiUpper(m_docNo + QStringLiteral(".PDF"));
}

QString ApprovalFiles::remotePageName(int page) const
{
    return core::asciiUpper(m_docNo + u'_' + QString::number(page) + QStringLiteral(".JPG"));
}

void ApprovalFiles::makeFolder() const
{
    QDir dir(m_folder);
    if (!dir.exists() && !QDir().mkdir(m_folder))
        throw Error(QStringLiteral("Cannot create the approval folder %1").arg(m_folder));
}

} // namespace jrx::printing
