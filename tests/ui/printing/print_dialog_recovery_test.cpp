// The print dialog after the database sessions under it were lost, and with
// a layout whose query never ends.
#include "print_dialog_fixture.h"
#include "report_readers.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/deployment_settings.h"
#include "services/db/connection.h"
#include "services/db/query.h"

#include "support/test_db.h"

#include <QDir>

using namespace jrx::test;

namespace {

// Ends a session of the library's on the server and waits until it is gone.
void terminateSession(jrx::db::Connection& sessionOf)
{
    terminateBackend(backendPid(sessionOf));
}

const QString kDocNo = QStringLiteral("SO6900003");

} // namespace

class PrintDialogRecovery : public PrintDialogTest {
protected:
    // The page text of the approval PDF the last show step wrote.
    QString approvalPdfText() const { return pdfText(approvalDir() + kDocNo + QStringLiteral(".PDF")); }

    void removeApprovalFiles() const
    {
        QDir folder(approvalDir());
        for (const QString& name : folder.entryList({kDocNo + QStringLiteral("*")}, QDir::Files))
            folder.remove(name);
    }
};

TEST_F(PrintDialogRecovery, ShowStepAfterASessionWasTerminatedWorksAsTheFirst)
{
    struct Case {
        const char* name;
        bool configuration;
        bool company;
    };
    const Case cases[] = {
        {"configuration session", true, false},
        {"company session", false, true},
        {"both sessions", true, true},
    };
    const Run first = runDialog(QStringLiteral("SO01"), kDocNo, QStringLiteral("N"), {});
    ASSERT_TRUE(first.dialogShown);
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_FALSE(first.edit1.isEmpty());
    ASSERT_TRUE(approvalPdfText().contains(QStringLiteral("วรรณา รักงาน")));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configuration)
            terminateSession(*DmConfig->PGDmConfig);
        if (c.company)
            terminateSession(*DM->PGDATA);
        removeApprovalFiles();
        boxes.clear();
        const Run run = runDialog(QStringLiteral("SO01"), kDocNo, QStringLiteral("N"), {});
        EXPECT_TRUE(run.dialogShown);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        EXPECT_EQ(run.gridRows, first.gridRows);
        EXPECT_EQ(run.edit1, first.edit1);
        EXPECT_TRUE(approvalPdfText().contains(QStringLiteral("วรรณา รักงาน")));
    }
}

TEST_F(PrintDialogRecovery, ShowStepReopensTheUserRowAFailedStepLeftClosed)
{
    // As the approval step leaves it when reopening it failed.
    DmConfig->QUserName->close();
    const Run run = runDialog(QStringLiteral("SO01"), kDocNo, QStringLiteral("N"), {});
    EXPECT_TRUE(run.dialogShown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(approvalPdfText().contains(QStringLiteral("พิมพ์โดย วรรณา รักงาน"))) << approvalPdfText().toStdString();
}

// The library started with a call timeout of two seconds.
class PrintDialogCallTimeout : public PrintDialogRecovery {
protected:
    void SetUp() override
    {
        qputenv("JRX_DB_CALL_TIMEOUT", "2");
        PrintDialogRecovery::SetUp();
    }
    void TearDown() override
    {
        PrintDialogRecovery::TearDown();
        qunsetenv("JRX_DB_CALL_TIMEOUT");
        jrx::core::reloadDeploymentSettings();
    }
};

TEST_F(PrintDialogCallTimeout, LayoutQueryThatNeverEndsEndsWithTheDeadlineError)
{
    addSystemForm(QStringLiteral("SO77"), QStringLiteral("sleeping.xml"));
    writeWorkFile(
        QStringLiteral("sleeping.xml"),
        QByteArray(pagedTemplate(1)).replace("select n from generate_series(1, 1) n", "select pg_sleep(600)::text n"));
    const Run run = runDialog(QStringLiteral("SO77"), kDocNo, QStringLiteral("N"), {});
    EXPECT_TRUE(run.dialogShown);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("the database server did not answer within 2 s")))
        << boxes[0].toStdString();
    EXPECT_TRUE(run.edit1.isEmpty()); // nothing was sent

    // The company session is still there for the next call.
    boxes.clear();
    EXPECT_TRUE(runDialog(QStringLiteral("SO01"), kDocNo, QStringLiteral("N"), {}).dialogShown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}
