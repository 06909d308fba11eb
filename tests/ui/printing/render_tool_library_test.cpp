// jrx-render started as the library's host would start it: a template gets the
// same company connection, datasets, variables and functions as in the print
// dialog, so an author sees what the dialog will print.
#include "engine/report_readers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace jrx;

namespace {

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

class RenderToolLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        write("databasetype.dat", "PGSQL\r\n");
        write("Server.Dat", test::serviceEnv("JRX_PG_SOCKET_DIR").toUtf8() + "\r\n");
        ASSERT_TRUE(QFile::link(test::sourceDir() + "/templates", work + "/templates"));
    }

    void write(const QString& name, const QByteArray& content)
    {
        QFile f(work + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    ToolRun render(const QStringList& args) { return run(test::binaryDir() + "/tools/jrx-render", args); }

    ToolRun run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(work);
        // Under the sanitizers, LeakSanitizer's tracer crashes at this tool's
        // exit once the library has run in it ("Tracer caught signal 11"),
        // failing a run that worked. The same code is leak-checked in process
        // by the print dialog's tests, so the child's leak check is left out.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + ":detect_leaks=0");
        p.setProcessEnvironment(env);
        p.start(program, args);
        ToolRun r;
        r.finished = p.waitForFinished(120000);
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString work = test::scratchDir("render-library");
};

} // namespace

TEST_F(RenderToolLibrary, GivesTheTemplateTheDialogsDatasetsVariablesAndFunctions)
{
    const ToolRun r = render({"templates/sales_order.xml", "--library", "12 7 shop01 X", "--docno", "SO6900002",
                              "--pdf", work + "/so.pdf", "--jpeg", work + "/so.jpg"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString("%1/so.pdf\n%1/so.1.jpg\n%1/so.2.jpg\n%1/so.3.jpg\n").arg(work));
    EXPECT_EQ(test::pdfInfo(work + "/so.pdf", "Pages"), "3");
    const QString text = test::pdfText(work + "/so.pdf");
    EXPECT_TRUE(text.contains("บริษัท สยามมินิมาร์ท จำกัด")) << "FrxCompanyConfig's Thai name";
    EXPECT_TRUE(text.contains("SO6900002")) << "DOCNO";
    EXPECT_TRUE(text.contains("หน้า 3/3"));
    EXPECT_TRUE(text.contains("140,808.27")) << "the order's total";
    EXPECT_TRUE(text.contains("(หนึ่งแสนสี่หมื่นแปดร้อยแปดบาทยี่สิบเจ็ดสตางค์)")) << "the total in Thai words";
}

// The library's own message first, then one line that names the working
// folder whose files chose the server, never a complaint about the arguments.
TEST_F(RenderToolLibrary, ALibraryThatCannotStartEndsWithAnErrorNotAWait)
{
    const QString noServer = test::scratchDir("render-no-server");
    const struct {
        const char* how;
        const char* library;
        QString serverDat; // empty: the private server
        QString firstMessage;
    } cases[] = {
        {"unlisted company", "12 7 nosuchshop", {}, "Not Found Database : NOSUCHSHOP"},
        {"no server where Server.Dat points", "12 7 shop01 X", noServer, noServer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        write("Server.Dat", (c.serverDat.isEmpty() ? test::serviceEnv("JRX_PG_SOCKET_DIR") : c.serverDat).toUtf8());
        const ToolRun r = render(
            {"templates/sales_order.xml", "--library", c.library, "--docno", "SO6900002", "--pdf", work + "/none.pdf"});
        ASSERT_TRUE(r.finished) << "the tool waited for an answer nobody can give";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.firstMessage)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("jrx-render: the library did not start in the working folder %1 "
                                                  "with \"%2\"; the messages above say why")
                                       .arg(QDir(work).canonicalPath(), c.library)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("arguments")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(work + "/none.pdf"));
    }
}

// jrx-render loads its engine from its own folder, or from the package's
// folder of the library directory: a copy of the program without it, or
// beside a file that is no library, says so and writes nothing.
TEST_F(RenderToolLibrary, WithoutItsEngineTheToolSaysWhyAndWritesNothing)
{
    const QString folder = test::scratchDir("render-without-engine");
    const QString program = folder + "/bin/jrx-render";
    ASSERT_TRUE(QDir().mkpath(folder + "/bin"));
    ASSERT_TRUE(QFile::copy(test::binaryDir() + "/tools/jrx-render", program));
    const struct {
        const char* how;
        QByteArray besideTheProgram; // jrx-render-engine.so's content; empty: none
        QString reason;
    } cases[] = {
        {"no engine anywhere",
         {},
         QStringLiteral("it is neither at %1/bin/jrx-render-engine.so nor at %1/bin/").arg(folder)},
        {"no library beside the program", "not a library", QStringLiteral("%1/bin/jrx-render-engine.so: ").arg(folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QFile::remove(folder + "/bin/jrx-render-engine.so");
        if (!c.besideTheProgram.isEmpty()) {
            QFile engine(folder + "/bin/jrx-render-engine.so");
            ASSERT_TRUE(engine.open(QIODevice::WriteOnly));
            engine.write(c.besideTheProgram);
        }
        const ToolRun r = run(program,
                              {"templates/sales_order.xml", "--library", "12 7 shop01 X", "--docno", "SO6900002",
                               "--pdf", work + "/none.pdf"});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("jrx-render: the report engine cannot be loaded: " + c.reason))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(work + "/none.pdf"));
    }
}

// The shipped tax invoice for the 60-line order: an original and a copy of
// three pages each, Buddhist-era date, the document number as Code 128, a
// PromptPay code for the amount due, totals carried from page to page and
// only the discount lines the order has.
TEST_F(RenderToolLibrary, TaxInvoiceExamplePrintsOriginalAndCopyWithCodesAndCarriedTotals)
{
    const ToolRun r = render({"templates/tax_invoice.xml", "--library", "12 7 shop01 X", "--docno", "SO6900002",
                              "--pdf", work + "/iv.pdf", "--jpeg", work + "/iv.jpg"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::pdfInfo(work + "/iv.pdf", "Pages"), "6");
    EXPECT_EQ(test::pdfInfo(work + "/iv.pdf", "Title"), "ใบกำกับภาษี/ใบเสร็จรับเงิน SO6900002");
    const QStringList pages = test::pdfText(work + "/iv.pdf").split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QString caption = i < 3 ? "ต้นฉบับ" : "สำเนา";
        EXPECT_TRUE(pages[i].contains("\n" + caption + "\n")) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QString("SO6900002 %1 หน้า %2/3").arg(caption).arg(i % 3 + 1))) << i + 1;
        EXPECT_TRUE(pages[i].contains("วันที่ 19 ธันวาคม 2569")) << "page " << i + 1;
    }

    // What each page carries is the sum of the amounts printed up to it.
    static const QRegularExpression row(QStringLiteral("^\\d+ P\\d+ .* ([0-9,]+\\.\\d\\d)$"),
                                        QRegularExpression::MultilineOption);
    const auto money = [](QString s) { return s.remove(u',').toDouble(); };
    double printed = 0;
    for (int i = 0; i < 3; ++i) {
        for (auto it = row.globalMatch(pages[i]); it.hasNext();)
            printed += money(it.next().captured(1));
        const QString carried = QString::number(printed, 'f', 2);
        const QRegularExpression forward(QStringLiteral("ยอดยกไป ([0-9,.]+)")),
            brought(QStringLiteral("ยอดยกมา ([0-9,.]+)"));
        if (i < 2) {
            EXPECT_EQ(QString::number(money(forward.match(pages[i]).captured(1)), 'f', 2), carried) << "page " << i + 1;
            EXPECT_EQ(QString::number(money(brought.match(pages[i + 1]).captured(1)), 'f', 2), carried)
                << "page " << i + 2;
        } else {
            EXPECT_FALSE(pages[i].contains("ยอดยกไป")) << "the last page carries nothing";
        }
    }
    EXPECT_EQ(QString::number(printed, 'f', 2), "139048.96") << "the order's subtotal";
    EXPECT_FALSE(pages[0].contains("ยอดยกมา"));

    // Two of the three discount lines, since the order has two discounts.
    EXPECT_TRUE(pages[2].contains("หัก ส่วนลดโรงแรมประจำ 5% 6,952.45")) << pages[2].toStdString();
    EXPECT_TRUE(pages[2].contains("หัก ส่วนลดพิเศษ 500.00")) << pages[2].toStdString();
    EXPECT_EQ(pages[2].count("หัก"), 2);

    const auto decoded = [](const QString& image) {
        QProcess p;
        p.start("zbarimg", {"-q", image});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    EXPECT_EQ(decoded(work + "/iv.1.jpg"), QStringList{"CODE-128:SO6900002"});
    // PromptPay to the company's tax ID for 140,808.27 baht; the check 60F1
    // was worked out apart from the library, with Python's binascii.crc_hqx.
    EXPECT_EQ(decoded(work + "/iv.3.jpg"),
              (QStringList{"QR-Code:00020101021229370016A000000677010111021301055612345675303764"
                           "5409140808.275802TH630460F1",
                           "CODE-128:SO6900002"}));
}
