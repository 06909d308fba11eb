#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/db/connection.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"
#include "services/utility/U_Utility.h"
#include "ui/widgets/error_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

using namespace jrx::test;
using jrx::TDateTime;

namespace {

const QString kNoConnection = QStringLiteral("ไม่สามารถติดต่อกับฐานข้อมูลได้ !!");

using CoreTest = CompanyTest;

TEST_F(CoreTest, StartUpSetsTheFieldsAndReadsTheCompany)
{
    startModule();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(DM->ConfirmColor, 16711680);
    EXPECT_EQ(DM->BKColor, 16311512);
    EXPECT_EQ(DM->ProgramPath, workDir + "/");
    EXPECT_TRUE(DM->PGDATA->connected());
    EXPECT_EQ(DM->BranchCode, "HQ");
    EXPECT_TRUE(DM->QConfig->active());
    // The newest transfer of status "Y" (30 November 2026 18:30), not the
    // later one of status "N".
    EXPECT_EQ(DM->TranOracleDate.toDateTime(), QDateTime(QDate(2026, 11, 30), QTime(18, 30)));
    EXPECT_FALSE(DM->DocNoAuto);
    EXPECT_FALSE(DM->CalculateFrac);

    const int32_t expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 9999, 15};
    const int32_t actual[] = {DM->FLogon,    DM->FInsert,   DM->FModify, DM->FDelete, DM->FClosePos, DM->FViewDoc,
                              DM->FPrintDoc, DM->FReport,   DM->FGenGL,  DM->FPostGL, DM->FCloseMon, DM->FCancelPos,
                              DM->FApproved, DM->FUnderPrx, DM->FPrice0, DM->FError,  DM->FPosF3};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "identifier " << i;

    EXPECT_EQ(DM->QTaxrate->statement(), "Select Id, Code, Rate \nFrom Tax \nWhere (Id = :GetCode)");
}

TEST_F(CoreTest, TheTwelveSharedQueriesCarryTheirStatementsLineByLine)
{
    startModule();
    const struct {
        const char* name;
        jrx::db::Query* query;
        QStringList lines;
    } shared[] = {
        {"QConfig", DM->QConfig, {"select * from config "}},
        {"QChkPeriod", DM->QChkPeriod, {"select *  ", "from accountperiod ", "order by accountyear desc "}},
        // The kind read when connecting chose the PostgreSQL form.
        {"QOracle",
         DM->QOracle,
         {"select trandate ", "from tranjrxtoaccess ", "where status= 'Y' ", "order by trandate desc ", "limit 1 "}},
        {"QStockUnitPrice",
         DM->QStockUnitPrice,
         {"select p.price,u.fraction,u.id ", "from productprice p ",
          "inner join productunits u on (u.product=p.product) and (u.stockunitflag='Y') ",
          "where (p.product = :getproduct)  and (p.pricetype = :gettype) and (u.id=p.productunits) "}},
        {"QProductPrice",
         DM->QProductPrice,
         {"select price ", "from productprice ",
          "where (product = :getproduct) and (productunits = :getunits) and (pricetype = :gettype) "}},
        {"QPromotion",
         DM->QPromotion,
         {"select price,discpercent ", "from promotion_dt ",
          "where product=:pid and productunits=:uid and pricetype=:tid and customer=:cid ",
          "           and (:pdate between startdate and stopdate) ", "order by id desc "}},
        {"QDocConvert",
         DM->QDocConvert,
         {"select d.id, d.code, d.description, d.prefix, d.lastno, d.documentlength, d.autorun, d.doctype ",
          "from docnoconvert v ", "inner join documentno d on (v.documentno = d.id) ",
          "where (v.code = :getcode) and (v.docyear=:getyear) "}},
        {"QDocumentNo",
         DM->QDocumentNo,
         {"select d.code, d.description, d.prefix, d.lastno, d.documentlength, d.autorun ", "from documentno d ",
          "where (d.code = :getcode) and (docyear=:getyear) "}},
        {"QTax", DM->QTax, {"Select Id, Code, Rate ", "From Tax ", "Order By Code "}},
        {"QTaxrate", DM->QTaxrate, {"Select Id, Code, Rate ", "From Tax ", "Where (Id = :GetCode)"}},
        {"QTransport",
         DM->QTransport,
         {"Select Id, Code, Description, GroupCode ", "From Misc ", "Where (GroupCode = 'TRANSPORT') ",
          "Order By Code "}},
        {"QCustomerProductPrice",
         DM->QCustomerProductPrice,
         {"select C.Id Customer, ",
          "       coalesce((Select Pc.price From ProductPrice Pc Where PriceType = C.PriceLevel And Pc.ProductUnits "
          "= :ProductUnits), ",
          "               (Select Pc.price From ProductPrice Pc Where PriceType = 19 And Pc.ProductUnits = "
          ":ProductUnits)) Price ",
          "from Customer C ", "Where C.Id = :Customer "}},
    };
    for (const auto& q : shared) {
        SCOPED_TRACE(q.name);
        ASSERT_NE(q.query, nullptr);
        EXPECT_EQ(q.query->sql(), q.lines);
        EXPECT_EQ(q.query->parent(), DM);
        EXPECT_EQ(q.query->connection(), DM->PGDATA);
    }
}

TEST_F(CoreTest, TranOracleDateIsDayZeroWithoutATransferOfStatusY)
{
    keepTable(QStringLiteral("tranjrxtoaccess"));
    exec(QStringLiteral("update tranjrxtoaccess set status = 'y'"));
    startModule();
    EXPECT_EQ(DM->TranOracleDate, TDateTime(0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CoreTest, ServerDateAndTimeComeFromTheServerAndFallBackToTheLocalClock)
{
    startModule();
    const QDate serverToday = scalar(QStringLiteral("select current_date")).toDate();
    EXPECT_EQ(DM->GetDateServer(), TDateTime::fromDate(serverToday)); // midnight
    const TDateTime serverNow = DM->GetTimeServer();
    EXPECT_EQ(serverNow.date(), serverToday);
    EXPECT_NE(serverNow.value(), serverNow.dateOnly().value());

    DM->PGDATA->close();
    const TDateTime before = TDateTime::now();
    const TDateTime date = DM->GetDateServer();
    const TDateTime time = DM->GetTimeServer();
    const TDateTime after = TDateTime::now();
    // The local date and time of day, not midnight.
    EXPECT_GE(date, before);
    EXPECT_LE(date, time);
    EXPECT_LE(time, after);
}

TEST_F(CoreTest, YearMonthDayDecodeTheDate)
{
    startModule();
    const TDateTime when = day(2026, 2, 28, 23, 59);
    EXPECT_EQ(DM->Year(when), 2026);
    EXPECT_EQ(DM->Month(when), 2);
    EXPECT_EQ(DM->Day(when), 28);
}

TEST_F(CoreTest, CreateAllQueryASecondTimeCreatesNothing)
{
    startModule();
    const QList<jrx::db::Query*> before = DM->findChildren<jrx::db::Query*>();
    const QStringList oracle = DM->QOracle->sql();
    DmConfig->DatabaseType = QStringLiteral("MSSQL");
    DM->CreateAllQuery();
    EXPECT_EQ(DM->findChildren<jrx::db::Query*>(), before);
    EXPECT_EQ(DM->QOracle->sql(), oracle);
}

TEST_F(CoreTest, QOracleTakesTheSqlServerFormForThatKind)
{
    startModule();
    delete DM->QOracle;
    DM->QOracle = nullptr;
    DmConfig->DatabaseType = QStringLiteral("MSSQL");
    DM->CreateAllQuery();
    ASSERT_NE(DM->QOracle, nullptr);
    EXPECT_EQ(DM->QOracle->sql(),
              QStringList({"select top 1 trandate ", "from tranjrxtoaccess ", "where status= 'Y' ",
                           "order by trandate desc "}));
}

// A working folder that already ends in a separator (the root) gets no second.
TEST_F(CoreTest, ARootWorkingFolderGetsNoSecondSeparator)
{
    startModule();
    QDir::setCurrent("/");
    DM->DataModuleCreate();
    EXPECT_EQ(DM->ProgramPath, "/");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CoreTest, FactoryObjectsAreClosedEmptyAndOnTheCompanyConnection)
{
    startModule();
    jrx::db::Query* query = nullptr;
    DM->CreateUniQuery(query);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->parent(), DM);
    EXPECT_EQ(query->connection(), DM->PGDATA);
    EXPECT_FALSE(query->active());
    EXPECT_TRUE(query->sql().isEmpty());
    delete query;

    jrx::db::StoredProc* proc = nullptr;
    DM->CreateUniStoredProc(QStringLiteral("useraddlog"), proc);
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->parent(), DM);
    EXPECT_EQ(proc->procName(), "useraddlog");
    EXPECT_FALSE(proc->prepared());
    delete proc;
}

struct HandlerCase {
    const char* message;
    const char* shown; // nullptr: nothing is shown
};

TEST_F(CoreTest, ErrorHandlerAppliesItsThreeRules)
{
    startModule();
    const HandlerCase cases[] = {
        {"query failed: cannot connect to database: the server went away", "ไม่สามารถติดต่อกับฐานข้อมูลได้ !!"},
        {"  invalid POINTER operation \t", nullptr},
        {"Invalid pointer operation at address 0x10", "Invalid pointer operation at address 0x10"},
        {"  column \"x\" does not exist ", "  column \"x\" does not exist "},
    };
    for (const HandlerCase& c : cases) {
        boxes.clear();
        // Through the UI guard, as an error escaping a slot would arrive.
        jrx::ui::guarded([&] { throw jrx::Error(QString::fromUtf8(c.message)); })();
        if (c.shown)
            EXPECT_EQ(boxes, std::vector<ShownBox>{styledBox(QString::fromUtf8(c.shown))}) << c.message;
        else
            EXPECT_TRUE(boxes.empty()) << c.message;
    }
}

TEST_F(CoreTest, ErrorHandlerIsGivenBackWhenTheModuleGoes)
{
    startModule();
    delete DM;
    DM = nullptr;
    jrx::ui::reportError(jrx::Error(QStringLiteral("  invalid pointer operation")));
    const ShownBox defaultReport{"  invalid pointer operation", QMessageBox::Critical};
    EXPECT_EQ(boxes, std::vector<ShownBox>{defaultReport});
}

TEST_F(CoreTest, AFailedConnectionIsShownAndTheStartUpGoesOn)
{
    startConfig();
    DmConfig->DatabaseName = QStringLiteral("no_such_company");
    DM = new TDM();
    EXPECT_EQ(boxes, std::vector<ShownBox>{styledBox(kNoConnection)});
    EXPECT_FALSE(DM->PGDATA->connected());
    EXPECT_EQ(DM->QConfig, nullptr);
    EXPECT_EQ(DM->FPosF3, 0);
    EXPECT_EQ(DM->ConfirmColor, 16711680);

    // Services then have nothing to run on: they raise the connection error,
    // which the handler tells in Thai, rather than touch a missing query.
    const std::function<void()> services[] = {
        [] { DM->GetDocumentNoLength("SO"); },
        [] { DM->GetPrice(1, 1, 1, 1, TDateTime::now()); },
        [] { DM->GetTaxRate(1); },
        [] { DM->PeriodCanModify(TDateTime::now()); },
    };
    for (const auto& service : services) {
        boxes.clear();
        jrx::ui::guarded(service)();
        EXPECT_EQ(boxes, std::vector<ShownBox>{styledBox(kNoConnection)});
    }
}

TEST_F(CoreTest, UserLogWritesOneEntryWithTheRunContext)
{
    startModule();
    const QString remark = QStringLiteral("อนุมัติ 1500.5 ");
    DM->UserLog(DM->FApproved, 42, remark);

    jrx::db::Query* row = nullptr;
    DM->CreateUniQuery(row);
    std::unique_ptr<jrx::db::Query> owned(row);
    row->setSql({"select branchcode, userid, menuid, functionlistid, documentid, remark, computerip",
                 "from useractivitylog order by id desc limit 1"});
    row->open();
    EXPECT_EQ(row->fieldAsText("branchcode"), "HQ");
    EXPECT_EQ(row->fieldAsInteger("userid"), 1);
    EXPECT_EQ(row->fieldAsInteger("menuid"), 101);
    EXPECT_EQ(row->fieldAsInteger("functionlistid"), 12);
    EXPECT_EQ(row->fieldAsInteger("documentid"), 42);
    EXPECT_EQ(row->fieldAsText("remark"), remark);
    EXPECT_EQ(row->fieldAsText("computerip"), GetLocalIP());
    EXPECT_FALSE(row->isNull("computerip"));
}

// Run in a network namespace of its own (only a loopback interface, down),
// where the computer has no address to give.
TEST_F(CoreTest, UserLogWritesAnEmptyAddressWhenThereIsNone)
{
    if (qEnvironmentVariableIsSet("JRX_TEST_NO_NETWORK")) {
        if (!GetLocalIP().isEmpty())
            GTEST_SKIP() << "the host name resolves to an address of its own here";
        startModule();
        DM->UserLog(DM->FLogon, 0, QString());
        EXPECT_EQ(scalar("select computerip from useractivitylog order by id desc limit 1").toString(), "");
        EXPECT_EQ(scalar("select computerip is null from useractivitylog order by id desc limit 1").toBool(), false);
        return;
    }
    QProcess probe;
    probe.start("unshare", {"-n", "true"});
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        GTEST_SKIP() << "no network namespace can be made here";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("JRX_TEST_NO_NETWORK", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("unshare",
                {"-n", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=CoreTest.UserLogWritesAnEmptyAddressWhenThereIsNone"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    if (output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "the host name resolves to an address of its own here";
}

TEST_F(CoreTest, SharedQueriesArePreparedOnceOnTheServer)
{
    startModule();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(DM->GetTaxRate(1), 7);

    // The company connection's own session lists what it prepared.
    jrx::db::Query* made = nullptr;
    DM->CreateUniQuery(made);
    std::unique_ptr<jrx::db::Query> prepared(made);
    prepared->setSql({"select count(*) statements, sum(generic_plans + custom_plans) runs",
                      "from pg_prepared_statements",
                      "where statement like 'Select Id, Code, Rate %From Tax %Where (Id = $1)'"});
    prepared->open();
    EXPECT_EQ(prepared->fieldAsInteger("statements"), 1);
    EXPECT_EQ(prepared->fieldAsInteger("runs"), 1000);
}

} // namespace
