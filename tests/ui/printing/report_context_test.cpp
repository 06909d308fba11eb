// What the library gives a template: DOCNO, the two functions, the two
// datasets of the configuration module and the company connection.
#include "print_dialog_fixture.h"

#include "engine/layout/prepare.h"
#include "engine/output/file_export.h"
#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/utility/U_Utility.h"
#include "ui/printing/library_report_context.h"

#include "support/modal_driver.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>

using namespace jrx;
using namespace jrx::test;

namespace {

QStringList textsOf(const report::Document& document)
{
    QStringList texts;
    for (const report::Page& page : document.pages) {
        for (const report::PageItem& item : page.items) {
            if (const auto* text = std::get_if<report::TextItem>(&item))
                texts << text->text;
        }
    }
    return texts;
}

report::Document prepared(const QString& body, const QString& docNo, const QString& queries = {})
{
    const QString xml = QStringLiteral(R"(<report version="1"><queries>%1</queries>
  <reportTitle height="60">%2</reportTitle></report>)")
                            .arg(queries, body);
    const QString path = scratchDir(QStringLiteral("context")) + QStringLiteral("/t.xml");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(xml.toUtf8());
    file.close();
    printing::LibraryReportContext library(docNo);
    return report::prepare(report::Template::load(path), library.context());
}

QString text(int y, const QString& expression)
{
    return QStringLiteral(R"(<text x="0" y="%1" width="180" height="6" wrap="false">[%2]</text>)")
        .arg(y)
        .arg(expression);
}

} // namespace

class LibraryContext : public PrintDialogTest { };

TEST_F(LibraryContext, TemplateGetsDocumentNumberFunctionsAndDatasets)
{
    const QString queries = QStringLiteral(R"(<query name="Order"><sql>select sono, total from sohd
      where trim(sono) = :docno and delflag = 'N'</sql><param name="docno" value="Docno"/></query>)");
    const QString body = text(0, QStringLiteral("&lt;Order.\"sono\"&gt;")) + text(6, QStringLiteral("docno")) +
        text(12, QStringLiteral("tell_real_thai(1234.5, 2)")) +
        text(18, QStringLiteral("TELL_REAL_THAI(&lt;Order.\"total\"&gt;, 2)")) +
        text(24, QStringLiteral("GetUserNameTable(3, 'Email')")) +
        text(30, QStringLiteral("&lt;FrxCompanyConfig.\"namethai\"&gt;")) +
        text(36, QStringLiteral("&lt;FrxUserName.\"Email\"&gt;"));

    const QStringList texts = textsOf(prepared(body, QStringLiteral("SO6900001"), queries));
    ASSERT_EQ(texts.size(), 7);
    EXPECT_EQ(texts[0], QStringLiteral("SO6900001"));
    EXPECT_EQ(texts[1], QStringLiteral("SO6900001"));
    EXPECT_EQ(texts[2], Tell_Real_Thai(1234.5, 2));
    EXPECT_EQ(texts[3], Tell_Real_Thai(5653.22, 2));
    EXPECT_EQ(texts[4], QStringLiteral("somchai@siamminimart.co.th"));
    EXPECT_EQ(texts[5], QStringLiteral("บริษัท สยามมินิมาร์ท จำกัด"));
    EXPECT_EQ(texts[6], QStringLiteral("wanna@siamminimart.co.th"));
}

TEST_F(LibraryContext, DocumentNumberWithQuotesArrivesAsWritten)
{
    const QString docNo = QStringLiteral("SO'69' + 'x");
    const QStringList texts = textsOf(prepared(text(0, QStringLiteral("DOCNO")), docNo));
    EXPECT_EQ(texts, QStringList{docNo});
    EXPECT_EQ(printing::quotedLiteral(docNo), QStringLiteral("'SO''69'' + ''x'"));
}

TEST_F(LibraryContext, FunctionCallbackAnswersOnlyTheLibrarysFunctions)
{
    EXPECT_EQ(printing::libraryReportFunction(QStringLiteral("TELL_REAL_THAI"), {21.0, qint64(258)}).toString(),
              Tell_Real_Thai(21.0, 2))
        << "Dec is taken as a byte";
    EXPECT_EQ(printing::libraryReportFunction(QStringLiteral("GETUSERNAMETABLE"), {qint64(7), QStringLiteral("code")})
                  .toString(),
              QStringLiteral("WANNA"));
    // 2^32 + 7 would wrap to user 7
    EXPECT_THROW(printing::libraryReportFunction(QStringLiteral("GETUSERNAMETABLE"),
                                                 {qint64(4294967303), QStringLiteral("code")}),
                 Error);
    EXPECT_FALSE(printing::libraryReportFunction(QStringLiteral("SHELL"), {QStringLiteral("x")}).isValid());
}

TEST_F(LibraryContext, TemplatePreparedOutsideTheDialogMatchesTheApprovalImage)
{
    const QString docNo = QStringLiteral("SO6900002");
    EXPECT_TRUE(runDialog(QStringLiteral("SO01"), docNo, QStringLiteral("N"), {}).dialogShown);
    const QString dialogPage = approvalDir() + docNo + QStringLiteral(".2.JPG");
    ASSERT_TRUE(QFile::exists(dialogPage));

    printing::LibraryReportContext library(docNo);
    const report::Document document = report::prepare(
        report::Template::load(workDir + QStringLiteral("/templates/sales_order.xml")), library.context());
    const QString out = scratchDir(QStringLiteral("outside")) + QStringLiteral("/page.JPG");
    const QStringList pages = report::exportJpeg(document, out);
    ASSERT_GE(pages.size(), 2);
    // The footer prints the time to the minute, which may have turned between
    // the two; the page above it must match to the pixel. (A JPEG's 16-pixel
    // blocks decode on their own, so those above the footer are comparable.)
    const QImage outside(pages[1]), dialog(dialogPage);
    ASSERT_EQ(outside.size(), dialog.size());
    const int footer = int((8 + 7) / 25.4 * 96); // bottom margin and footer band, mm at 96 dpi
    const int above = (dialog.height() - footer) / 16 * 16;
    EXPECT_EQ(outside.copy(0, 0, outside.width(), above), dialog.copy(0, 0, dialog.width(), above));
}

TEST_F(LibraryContext, SessionStartsAndClosesTheLibraryForATool)
{
    JRXLibClose(); // the fixture's start-up; a tool starts on its own
    ASSERT_EQ(DmConfig, nullptr);
    {
        printing::LibrarySession session({QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("shop01"), {}});
        ASSERT_NE(DM, nullptr);
        const QStringList texts = textsOf(prepared(text(0, QStringLiteral("&lt;FrxUserName.\"code\"&gt;")), {}));
        EXPECT_EQ(texts, QStringList{QStringLiteral("SOMCHAI")});
        EXPECT_THROW(
            printing::LibrarySession again({QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("shop01")}),
            Error);
    }
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(DmConfig, nullptr);
    const auto notFound = onNextModal([](QWidget* box) { clickButton(box, QStringLiteral("OK")); });
    EXPECT_THROW(printing::LibrarySession({QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("nosuchdb")}),
                 Error);
    EXPECT_TRUE(notFound->ran);
}
