// Printing goes to a private CUPS queue whose backend keeps each job as a file.
#include "report_readers.h"

#include "engine/output/file_export.h"
#include "engine/print/print.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace jrx;
using namespace jrx::report;

namespace {

QByteArray jobFile(int job)
{
    const QString path = QDir(test::serviceEnv("JRX_CUPS_OUT")).filePath(QStringLiteral("job-%1.prn").arg(job));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path) && waited.elapsed() < 30000)
        QThread::msleep(50);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

Document twoPages()
{
    const QString xml = QStringLiteral(R"(<report version="1" title="ทดสอบพิมพ์">
  <page width="100" height="60"/>
  <reportTitle height="30"><text width="80" height="10">หน้าแรก</text></reportTitle>
  <reportSummary height="30" startNewPage="true"><text width="80" height="10">หน้าที่สอง</text></reportSummary>
</report>)");
    return prepare(test::templateFromText(xml), ReportContext());
}

TEST(ReportPrint, QueueReceivesThePdfByteForByte)
{
    const QString pdf = test::scratchDir(QStringLiteral("print")) + QStringLiteral("/doc.pdf");
    exportPdf(twoPages(), pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sent = f.readAll();
    const int job = printPdfFile(pdf, test::serviceEnv("JRX_CUPS_QUEUE"), 1, QStringLiteral("ทดสอบพิมพ์"));
    ASSERT_GT(job, 0);
    EXPECT_EQ(jobFile(job), sent);
}

TEST(ReportPrint, PreparedDocumentArrivesAsItsPdf)
{
    const int job = printDocument(twoPages(), test::serviceEnv("JRX_CUPS_QUEUE"), 2);
    const QByteArray received = jobFile(job);
    ASSERT_TRUE(received.startsWith("%PDF-"));
    const QString copy = test::scratchDir(QStringLiteral("job")) + QStringLiteral("/job.pdf");
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(received);
    out.close();
    EXPECT_EQ(test::pdfInfo(copy, QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_EQ(test::pdfInfo(copy, QStringLiteral("Title")), QStringLiteral("ทดสอบพิมพ์"));
    EXPECT_TRUE(test::pdfText(copy).contains(QStringLiteral("หน้าที่สอง")));
}

TEST(ReportPrint, UnknownQueueIsAnErrorNamingIt)
{
    try {
        printDocument(twoPages(), QStringLiteral("no-such-queue"), 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("printer no-such-queue did not take the document: ")))
            << e.message().toStdString();
    }
}

} // namespace
