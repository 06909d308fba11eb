#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/db/connection.h"
#include "services/db/query.h"

#include "support/test_env.h"

using namespace jrx::test;

namespace {

using ConnectionTest = CompanyTest;

TEST_F(ConnectionTest, TheCompanyNameIsTrimmedAndLowerCasedBeforeConnecting)
{
    startConfig();
    DmConfig->DatabaseName = QStringLiteral("  Shop01 ");
    DmConfig->ParamNo = QStringLiteral(" abc ");
    DM = new TDM();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(DmConfig->DatabaseName, "shop01");
    EXPECT_EQ(DmConfig->ParamNo, "abc");
    EXPECT_EQ(DmConfig->DatabaseType, "PGSQL");

    const jrx::db::ConnectionSettings& s = DM->PGDATA->settings();
    EXPECT_TRUE(DM->PGDATA->connected());
    EXPECT_EQ(s.providerName, "PostgreSQL");
    EXPECT_EQ(s.port, 5432);
    EXPECT_EQ(s.server, serviceEnv("JRX_PG_SOCKET_DIR"));
    EXPECT_EQ(s.database, "shop01");
    EXPECT_EQ(s.userName, serviceEnv("JRX_DB_USER"));
    EXPECT_FALSE(s.loginPrompt);
    EXPECT_TRUE(s.providerOptions.contains("PostgreSQL.UseUnicode=True"));
}

TEST_F(ConnectionTest, ConnectDatabaseClosesTheConnectionFirst)
{
    startModule();
    ASSERT_TRUE(DM->PGDATA->connected());
    EXPECT_TRUE(DM->ConnectDatabase(QStringLiteral("PGSQL")));
    EXPECT_FALSE(DM->PGDATA->connected());
    DM->PGDATA->open();
    EXPECT_TRUE(DM->PGDATA->connected());
}

// A kind neither "PGSQL" nor "MSSQL" after upper-casing is told in the plain
// box and changes no setting: the connection keeps what it held (here the
// settings of its first, successful, connect).
TEST_F(ConnectionTest, AnUnknownKindIsToldInThePlainBoxAndChangesNothing)
{
    startModule();
    DM->PGDATA->close();
    const jrx::db::ConnectionSettings before = DM->PGDATA->settings();
    DmConfig->DatabaseName = QStringLiteral(" Other ");
    writeWorkFile(QStringLiteral("databasetype.dat"), "pgsql \r\n");

    DM->PGDATA->open();
    EXPECT_EQ(boxes, std::vector<ShownBox>{plainBox("ไม่สามรถ Connect Database PGSQL  ได้ !!")});
    EXPECT_EQ(DmConfig->DatabaseType, "pgsql ");
    EXPECT_EQ(DmConfig->DatabaseName, "other"); // normalised all the same
    EXPECT_EQ(DM->PGDATA->settings().database, before.database);
    EXPECT_EQ(DM->PGDATA->settings().providerName, before.providerName);
    EXPECT_TRUE(DM->PGDATA->connected());
}

// At the first connect an unknown kind leaves the component's defaults, with
// which the connection then fails: both are told, and the start-up goes on.
TEST_F(ConnectionTest, AnUnknownKindAtTheFirstConnectKeepsTheDefaults)
{
    startConfig();
    writeWorkFile(QStringLiteral("databasetype.dat"), "Oracle\r\n");
    DM = new TDM();
    EXPECT_EQ(boxes,
              (std::vector<ShownBox>{plainBox("ไม่สามรถ Connect Database ORACLE ได้ !!"),
                                     styledBox("ไม่สามารถติดต่อกับฐานข้อมูลได้ !!")}));
    const jrx::db::ConnectionSettings& s = DM->PGDATA->settings();
    EXPECT_EQ(s.providerName, "SQL Server");
    EXPECT_EQ(s.port, 5432);
    EXPECT_EQ(s.database, "wep");
    EXPECT_FALSE(DM->PGDATA->connected());
    EXPECT_EQ(DM->QConfig, nullptr);
}

// The PostgreSQL kind in lower case still connects, but the code that
// compares the kind exactly treats it as neither kind: QOracle gets neither
// first nor last line, and the server-time query has no statement, which
// ends the start-up at TranOracleDate.
TEST_F(ConnectionTest, ALowerCaseKindConnectsButEndsTheStartUpAtTheServerTime)
{
    startConfig();
    writeWorkFile(QStringLiteral("databasetype.dat"), "pgsql\r\n");
    DM = new TDM();
    EXPECT_EQ(DmConfig->DatabaseType, "pgsql");
    EXPECT_TRUE(DM->PGDATA->connected());
    ASSERT_NE(DM->QOracle, nullptr);
    EXPECT_EQ(DM->QOracle->sql(),
              QStringList({"from tranjrxtoaccess ", "where status= 'Y' ", "order by trandate desc "}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, QStringLiteral("the query has no SQL statement")); // the server-time query's
    EXPECT_EQ(DM->BranchCode, "");
    EXPECT_EQ(DM->FPosF3, 0);
}

} // namespace
