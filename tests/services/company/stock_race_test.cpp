// Tills that take stock at the same moment, each a process of this program
// with a company module of its own, as the host suite's tills are.

#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/db/connection.h"
#include "services/db/query.h"

#include "support/test_db.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

using namespace jrx::test;

namespace {

// Set in the environment of a till process.
const char* const kTill = "JRX_STOCK_TILL";
constexpr int kTills = 40;
constexpr int kStock = 10;

// Product 9301 may not go negative; its unit 9301 (factor 1) has 10 in stock
// in branch HQ, warehouse 1, March 2026.
class StockRaceTest : public CompanyTest {
protected:
    // One till: waits at the gate with its module started, takes one unit
    // and says whether it was accepted.
    void runTill()
    {
        startModule();
        jrx::db::Query* made = nullptr;
        DM->CreateUniQuery(made);
        const std::unique_ptr<jrx::db::Query> gate(made);
        gate->setSql({QStringLiteral("select id from stock_race_gate for share")});
        DM->PGDATA->StartTransaction();
        gate->open(); // waits until the test opens the gate
        DM->PGDATA->Commit();
        const bool accepted =
            DM->UpdateProductOnHand("HQ", 9301, 0, 1, 1, -1, 0, day(2026, 3, 20), day(2026, 3, 20), true);
        std::printf("till: %s\n", accepted ? "accepted" : "refused");
        std::fflush(stdout);
    }

    int tillsAtTheGate()
    {
        return scalar("select count(*) from pg_stat_activity where datname = 'shop01' and wait_event_type = 'Lock'")
            .toInt();
    }
};

TEST_F(StockRaceTest, FortyTillsTakingOneOfTenGetExactlyTenAcceptedAndTheStockEndsAtZero)
{
    if (qEnvironmentVariableIsSet(kTill)) {
        runTill();
        return;
    }
    atEnd("delete from product where id = 9301");
    atEnd("delete from productunits where id = 9301");
    atEnd("delete from productonhand where productunits = 9301");
    atEnd("drop table if exists stock_race_gate");
    exec("drop table if exists stock_race_gate");
    exec("create table stock_race_gate (id integer)");
    exec("insert into stock_race_gate values (1)");
    exec("insert into product (id, code, negative) values (9301, 'T9301', 'N')");
    exec("insert into productunits (id, product, unitname, fraction, barcode) values (9301, 9301, 'ชิ้น', 1, 'B9301')");
    exec(QStringLiteral("insert into productonhand values ('HQ', 1, 9301, 9301, 2026, 3, %1)").arg(kStock));

    // The gate is closed while this transaction holds its row.
    const auto gateKeeper = openTestConnection(QStringLiteral("shop01"));
    gateKeeper->StartTransaction();
    execSql(*gateKeeper, QStringLiteral("select id from stock_race_gate for update"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kTill), QStringLiteral("1"));
    std::vector<std::unique_ptr<QProcess>> tills;
    for (int i = 0; i < kTills; ++i) {
        auto till = std::make_unique<QProcess>();
        till->setProcessEnvironment(env);
        till->setProcessChannelMode(QProcess::MergedChannels);
        till->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StockRaceTest.*")});
        ASSERT_TRUE(till->waitForStarted());
        tills.push_back(std::move(till));
    }
    // Every till waits at the gate before it opens (a till that ended
    // early ends the wait; its output tells why below).
    const auto anyEnded = [&] {
        for (const auto& till : tills)
            if (till->state() == QProcess::NotRunning)
                return true;
        return false;
    };
    while (tillsAtTheGate() < kTills && !anyEnded())
        QThread::msleep(20);
    gateKeeper->Commit();

    int accepted = 0, refused = 0;
    for (const auto& till : tills) {
        ASSERT_TRUE(till->waitForFinished(300000));
        const QByteArray output = till->readAll();
        ASSERT_EQ(till->exitCode(), 0) << output.toStdString();
        accepted += output.count("till: accepted");
        refused += output.count("till: refused");
    }
    EXPECT_EQ(accepted, kStock);
    EXPECT_EQ(refused, kTills - kStock);
    EXPECT_EQ(scalar("select sum(quantity)::float8 from productonhand where productunits = 9301").toDouble(), 0.0);
}

} // namespace
