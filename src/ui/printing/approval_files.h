#pragma once

#include <QString>

namespace jrx::printing {

// The mail endpoint takes at most this many page images of one document.
constexpr int kMaxApprovalPages = 100;

// The files a document is sent out for approval with, all named after its
// document number D: the PDF "D.PDF" and the page images "D.1.JPG",
// "D.2.JPG", ... in the approval folder, uploaded as "D.PDF" and "D_1.JPG",
// "D_2.JPG", ... Every file name is upper-cased (ASCII letters), so the names
// written, counted and uploaded are one and the same on a file system that
// tells letter case apart; the folder's own path is used as given.
class ApprovalFiles {
public:
    // `folder` ends in a path separator. Raises jrx::Error when docNo is
    // empty (the caller has trimmed blanks and control characters: there is
    // no document to send), and, naming the number, when it holds a path
    // separator, ".." or a control character: such a number would write or
    // upload outside the approval folder.
    ApprovalFiles(const QString& folder, const QString& docNo);

    const QString& docNo() const { return m_docNo; }

    QString pdfPath() const;
    // The name the page images are exported under; the exporter inserts the
    // page number before the extension ("D.JPG" -> "D.1.JPG").
    QString jpegPath() const;

    QString remotePdfName() const;
    QString remotePageName(int page) const;

    // Creates the approval folder (one level) when it does not exist; raises
    // jrx::Error naming the folder when that fails.
    void makeFolder() const;

private:
    QString m_folder;
    QString m_docNo;
};

} // namespace jrx::printing
