// jrx-render started as the library's host would start it: a template gets the
// same company connection, datasets, variables and functions as in the print
// dialog, so an author sees what the dialog will print.
#include "platform/report/report_readers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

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

    ToolRun render(const QStringList& args)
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
        p.start(test::binaryDir() + "/tools/jrx-render", args);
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
