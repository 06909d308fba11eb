// The start-up for host command lines, and the exported calls around it, run
// in this process against the demo databases.
#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/config/config_test_support.h"
#include "services/core/deployment_settings.h"
#include "services/core/startup.h"
#include "services/db/connection.h"
#include "services/db/query.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <thread>

using namespace jrx::test;

namespace {

class Startup : public ::testing::Test {
protected:
    void TearDown() override
    {
        BoxRecorder quiet;
        JRXLibClose();
    }

    WorkingFolder folder{QStringLiteral("startup")};
};

struct ArgumentCase {
    const char* name;
    QStringList args;
    int menuId;
    int userId;
    QString databaseName;
    QString paramNo;
    QString lookedUp; // CurrentDatabase: "" when the company configuration was not read
    bool started; // DM made
    QStringList boxes;
};

// Named in test listings by its case name rather than its bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostArguments : public Startup, public ::testing::WithParamInterface<ArgumentCase> { };

TEST_P(HostArguments, FillTheRunContext)
{
    const ArgumentCase& c = GetParam();
    BoxRecorder boxes;
    JRXLibStartup(c.args);

    ASSERT_NE(DmConfig, nullptr);
    EXPECT_EQ(DmConfig->MenuId, c.menuId);
    EXPECT_EQ(DmConfig->UserId, c.userId);
    EXPECT_EQ(DmConfig->DatabaseName, c.databaseName);
    EXPECT_EQ(DmConfig->ParamNo, c.paramNo);
    EXPECT_EQ(DmConfig->CurrentDatabase, c.lookedUp);
    EXPECT_EQ(DM != nullptr, c.started);
    EXPECT_EQ(boxes.texts(), c.boxes);
    if (c.started) {
        EXPECT_TRUE(DM->PGDATA->connected());
        EXPECT_TRUE(DmConfig->PGDmConfig->connected());
        ASSERT_TRUE(DmConfig->QUserName->active());
        EXPECT_EQ(DmConfig->QUserName->fieldAsInteger("id"), c.userId);
    }
}

const QString NotFound = QStringLiteral("Not Found Database : ");

INSTANTIATE_TEST_SUITE_P(
    Cases, HostArguments,
    ::testing::Values(
        ArgumentCase{"plain", {"host", "12", "7", "Shop01", "abc"}, 12, 7, "shop01", "ABC", "SHOP01", true, {}},
        ArgumentCase{
            "blanks_around", {"host", " 12 ", "\t7 ", "  SHOP01 ", " x1 "}, 12, 7, "shop01", "X1", "SHOP01", true, {}},
        ArgumentCase{"no_fourth", {"host", "12", "7", "shop01"}, 12, 7, "shop01", "", "SHOP01", true, {}},
        ArgumentCase{"no_third", {"host", "12", "7"}, 12, 7, "", "", "", false, {NotFound}},
        ArgumentCase{"unlisted_upper_cased",
                     {"host", "12", "7", "shop02", "a"},
                     12,
                     7,
                     "shop02",
                     "A",
                     "",
                     false,
                     {NotFound + "SHOP02"}},
        ArgumentCase{"first_not_a_number",
                     {"host", "x12", "7", "shop01"},
                     0,
                     0,
                     "",
                     "",
                     "",
                     false,
                     {"'x12' is not a valid integer value"}},
        ArgumentCase{"second_missing", {"host", "12"}, 12, 0, "", "", "", false, {"'' is not a valid integer value"}},
        ArgumentCase{"out_of_range",
                     {"host", "12", "2147483648", "shop01"},
                     12,
                     0,
                     "",
                     "",
                     "",
                     false,
                     {"'2147483648' is not a valid integer value"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's socket linked into a folder of the test's own under another
// port's name: both connections reach it there only through the port setting.
TEST_F(Startup, BothConnectionsTakeThePortSetting)
{
    QTemporaryDir relay(QDir::tempPath() + QStringLiteral("/jrx-port-XXXXXX"));
    ASSERT_TRUE(relay.isValid());
    ASSERT_TRUE(QFile::link(serviceEnv("JRX_PG_SOCKET_DIR") + QStringLiteral("/.s.PGSQL.5432"),
                            relay.filePath(QStringLiteral(".s.PGSQL.6543"))));
    folder.write(QStringLiteral("Server.Dat"), relay.path().toLocal8Bit() + "\n");
    qputenv("JRX_DB_PORT", "6543");
    const auto unsetPort = qScopeGuard([this] {
        qunsetenv("JRX_DB_PORT");
        jrx::core::reloadDeploymentSettings(folder.path());
    });

    BoxRecorder boxes;
    JRXLibStartup({QStringLiteral("jrxhost"), QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("shop01"),
                   QStringLiteral("X")});
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    ASSERT_NE(DM, nullptr);
    EXPECT_EQ(DmConfig->PGDmConfig->settings().port, 6543);
    EXPECT_EQ(DM->PGDATA->settings().port, 6543);
    EXPECT_TRUE(DmConfig->PGDmConfig->connected());
    EXPECT_TRUE(DM->PGDATA->connected());
}

TEST_F(Startup, ServerHearsOfTheCompanyDatabaseOnlyOnceTheConfigurationListsIt)
{
    // A database the server does not have: any attempt on it is in its log.
    const QString database = QStringLiteral("jrx_unlisted_%1").arg(QCoreApplication::applicationPid());
    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"not listed", {"host", "12", "7", database, "a"}},
        {"first argument not a number", {"host", "x12", "7", database, "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile log(serviceEnv("JRX_PG_LOG"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const qint64 before = log.size();
        {
            BoxRecorder quiet;
            JRXLibStartup(c.args);
        }
        EXPECT_EQ(DM, nullptr);
        log.seek(before);
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_FALSE(logged.contains(database)) << logged.toStdString();
        BoxRecorder quiet;
        JRXLibClose();
    }
}

// The configuration's user query is held up (another session holds the user
// table): meanwhile the company database already has the start-up's session,
// made once the configuration listed it, and the module takes that one over.
TEST_F(Startup, TheCompanyIsConnectedWhileTheConfigurationsLaterQueriesRun)
{
    auto holder = openTestConnection(QStringLiteral("jrx_config_mkp"));
    auto observer = openTestConnection(QStringLiteral("postgres"));
    const int holderPid = backendPid(*holder);
    holder->StartTransaction();
    execSql(*holder, QStringLiteral("lock table username in access exclusive mode"));

    // Polls until the statement gives a row, or ten seconds pass; 0 then.
    const auto awaitPid = [&observer](const QString& statement) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const int pid = scalarSql(*observer, statement).toInt();
            if (pid != 0 || std::chrono::steady_clock::now() > deadline)
                return pid;
            QThread::msleep(20);
        }
    };
    int userQueryPid = 0;
    int companyPidWhileHeld = 0;
    std::thread releaser([&] {
        userQueryPid =
            awaitPid(QStringLiteral("select pid from pg_stat_activity where datname = 'jrx_config_mkp' "
                                    "and wait_event_type = 'Lock' and query ilike '%from username%'"));
        companyPidWhileHeld =
            // A client's session: the server's own workers (autovacuum after
            // the demo load) show in shop01 too.
            awaitPid(QStringLiteral("select pid from pg_stat_activity where datname = 'shop01' "
                                    "and backend_type = 'client backend' and backend_start > "
                                    "(select backend_start from pg_stat_activity where pid = %1)")
                         .arg(holderPid));
        holder->Rollback();
    });
    {
        BoxRecorder boxes;
        JRXLibStartup({"host", "12", "7", "shop01", "a"});
        releaser.join();
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
    }
    EXPECT_NE(userQueryPid, 0) << "the user query did not wait for the table";
    EXPECT_NE(companyPidWhileHeld, 0) << "no company session while the configuration's user query waited";
    ASSERT_NE(DM, nullptr);
    EXPECT_EQ(backendPid(*DM->PGDATA), companyPidWhileHeld);
}

TEST_F(Startup, ConversionErrorIsShownByTheDefaultErrorReport)
{
    BoxRecorder boxes;
    JRXLibStartup({"host", "x12", "7", "shop01"});
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_NE(boxes.boxes()[0].title, "Information") << "not the module's own box";
    EXPECT_EQ(boxes.boxes()[0].buttons, QStringList{"OK"});
}

TEST_F(Startup, UnreachableServerIsReportedAtCreationAndAgainWhenTheCompanyIsLookedUp)
{
    folder.write("Server.Dat", "127.0.0.1\n"); // nothing listens there
    BoxRecorder boxes;
    JRXLibStartup({"host", "12", "7", "shop01", "a"});
    ASSERT_NE(DmConfig, nullptr);
    EXPECT_EQ(DmConfig->QUser, nullptr);
    EXPECT_EQ(DmConfig->MenuId, 12);
    EXPECT_EQ(DmConfig->CurrentDatabase, QString());
    EXPECT_EQ(DM, nullptr);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(" | ").toStdString();
    for (const QString& text : boxes.texts())
        EXPECT_TRUE(text.contains("cannot connect to database")) << text.toStdString();
}

TEST_F(Startup, RunsOncePerLoad)
{
    BoxRecorder boxes;
    JRXLibStartup({"host", "12", "7", "shop01", "a"});
    TDmConfig* first = DmConfig;
    JRXLibStartup({"host", "13", "3", "shop01", "b"});
    EXPECT_EQ(DmConfig, first);
    EXPECT_EQ(DmConfig->MenuId, 12);
}

TEST_F(Startup, DocPrintFormWithoutCompanyModuleTellsAndReturns)
{
    {
        BoxRecorder quiet;
        JRXLibStartup({"host", "12", "7", "nosuchdb"});
    }
    ASSERT_EQ(DM, nullptr);
    char16_t* formCode = JRXSysAllocString(u"SO");
    for (int round = 0; round < 2; ++round) {
        BoxRecorder boxes;
        DocPrintForm(formCode, nullptr, nullptr, nullptr);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains("not started")) << boxes.texts()[0].toStdString();
        JRXLibClose(); // the second round runs after the close, and closes again
        EXPECT_EQ(DmConfig, nullptr);
    }
    JRXSysFreeString(formCode);
}

TEST_F(Startup, CloseFreesBothModules)
{
    BoxRecorder boxes;
    JRXLibStartup({"host", "12", "7", "shop01", "a"});
    ASSERT_NE(DM, nullptr);
    JRXLibClose();
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(DmConfig, nullptr);
    JRXLibClose();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// DocPrintForm through its C interface: the dialog gets the trimmed DocNo and
// the other arguments as passed; a second call while it is open is refused
// and leaves it open.
TEST_F(Startup, DocPrintFormShowsTheDialogAndRefusesASecondOneWhileOpen)
{
    ASSERT_TRUE(QFile::link(sourceDir() + "/templates", folder.filePath("templates")));
    BoxRecorder boxes;
    JRXLibStartup({"host", "12", "7", "shop01", "X"});
    ASSERT_NE(DM, nullptr);

    struct {
        bool shown = false;
        QString docNo, formCode, remark, sendMailAuto;
        bool stillOpenAfterSecondCall = false;
    } seen;
    char16_t* formCode = JRXSysAllocString(u"SO01.fr3");
    char16_t* docNo = JRXSysAllocString(u"  SO6900001 \t");
    char16_t* sendMail = JRXSysAllocString(u"N");
    char16_t* remark = JRXSysAllocString(u"  ส่งด่วน  ");

    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TFrDocPrintForm_2010* dialog = FrDocPrintForm_2010;
        if (seen.shown || !dialog || QApplication::activeModalWidget() != dialog || !dialog->isVisible())
            return;
        seen.shown = true;
        seen.docNo = dialog->GetDocNo;
        seen.formCode = dialog->FormCode;
        seen.remark = dialog->Remark;
        seen.sendMailAuto = dialog->SendMailAuto;
        DocPrintForm(formCode, docNo, sendMail, remark);
        seen.stillOpenAfterSecondCall = FrDocPrintForm_2010 == dialog && dialog->isVisible();
        dialog->BExit->click();
    });
    driver.start();
    DocPrintForm(formCode, docNo, sendMail, remark);
    driver.stop();
    for (char16_t* text : {formCode, docNo, sendMail, remark})
        JRXSysFreeString(text);

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.docNo, "SO6900001");
    EXPECT_EQ(seen.formCode, "SO01.fr3");
    EXPECT_EQ(seen.remark, "  ส่งด่วน  ");
    EXPECT_EQ(seen.sendMailAuto, "N");
    EXPECT_TRUE(seen.stillOpenAfterSecondCall);
    EXPECT_EQ(FrDocPrintForm_2010, nullptr);
    EXPECT_TRUE(boxes.texts().filter("already open").size() == 1) << boxes.texts().join(" | ").toStdString();
}

TEST(LengthPrefixedStrings, CarryTheirLengthBeforeTheCharacters)
{
    char16_t* text = JRXSysAllocStringLen(u"ใบ\0สั่ง", 7);
    ASSERT_NE(text, nullptr);
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - 4, 4);
    EXPECT_EQ(bytes, 14u);
    EXPECT_EQ(JRXSysStringLen(text), 7u);
    EXPECT_EQ(text[2], u'\0');
    EXPECT_EQ(text[7], u'\0');
    EXPECT_EQ(JRXSysStringLen(nullptr), 0u);
    EXPECT_EQ(JRXSysAllocString(nullptr), nullptr);
    JRXSysFreeString(text);
    JRXSysFreeString(nullptr);
}

} // namespace
