#include "db_fixture.h"

#include "services/db/db_error.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <limits>
#include <thread>

using namespace jrx::db;
using jrx::TDateTime;
using jrx::db::test::Via;

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return TDateTime::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC));
}

class StoredProcTest : public ::testing::TestWithParam<Via> {
protected:
    std::unique_ptr<StoredProc> proc(Connection& connection, const QString& name)
    {
        auto p = std::make_unique<StoredProc>();
        p->setConnection(&connection);
        p->setProcName(test::procName(GetParam(), name));
        return p;
    }

    std::unique_ptr<Query> query(Connection& connection, const QStringList& lines)
    {
        auto q = std::make_unique<Query>();
        q->setConnection(&connection);
        q->setSql(lines);
        return q;
    }
};

TEST_P(StoredProcTest, MenuCaptionIsDescribedByTheServerAndGivesItsOutputs)
{
    auto config = test::openConnection(GetParam(), "jrx_config_mkp");
    auto p = proc(*config, "MENUCAPTION");
    p->unprepare();
    p->prepare();
    QStringList names;
    QList<ParamDirection> directions;
    for (const ProcParam& param : p->params()) {
        names.append(param.name.toLower());
        directions.append(param.direction);
    }
    EXPECT_EQ(names,
              (QStringList{"getmenuid", "getuserid", "putusercode", "putaccess_r", "putadd_r", "putmodify_r",
                           "putdelete_r", "putsalesid"}));
    EXPECT_EQ(directions.count(ParamDirection::Input), 2);
    EXPECT_EQ(directions.count(ParamDirection::Output), 6);

    p->setParamInteger("getMenuid", 12);
    p->setParamInteger("GETUSERID", 7);
    p->execProc();
    EXPECT_EQ(p->paramAsText("putUSERCODE"), "WANNA");
    EXPECT_EQ(p->paramAsText("putACCESS_R"), "Y");
    EXPECT_EQ(p->paramAsText("putADD_R"), "Y");
    EXPECT_EQ(p->paramAsText("putMODIFY_R"), "Y");
    EXPECT_EQ(p->paramAsText("putDELETE_R"), "N");
    EXPECT_EQ(p->paramAsInteger("putSALESID"), 2);

    // A user without a row: no code, no salesman, no rights.
    p->setParamInteger("getuserid", 4242);
    p->execProc();
    EXPECT_EQ(p->paramAsText("putUSERCODE"), QString());
    EXPECT_EQ(p->paramAsInteger("putSALESID"), 0);
    EXPECT_EQ(p->paramAsText("putACCESS_R"), "N");

    try {
        p->setParamInteger("MENUID", 1); // the SQL Server name is not declared here
        ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "parameter not found: MENUID (stored procedure " + p->procName() + ")");
    }
    EXPECT_THROW(proc(*config, "no_such_procedure")->prepare(), DbError);
}

TEST_P(StoredProcTest, UserAddLogWritesOneEntry)
{
    auto shop = test::openConnection(GetParam(), "shop01");
    auto count = query(*shop, {"select count(*) n from useractivitylog where remark = :r"});
    const QString remark = QStringLiteral("อนุมัตขายเชื่อ 1500.5 ") + QString::number(static_cast<int>(GetParam()));
    count->setParamText("r", remark);
    count->open();
    const int before = count->fieldAsInteger("n");

    auto log = proc(*shop, "useraddlog");
    log->prepare();
    QStringList names;
    for (const ProcParam& param : log->params())
        names.append(param.name);
    EXPECT_EQ(names,
              (QStringList{"result", "getbranchcode", "getuserid", "getmenuid", "getfunctionlistid", "getdocumentid",
                           "getremark", "getcomputerip"}));
    EXPECT_EQ(log->params().front().direction, ParamDirection::Result);
    log->setParamText("GetBranchCode", "HQ");
    log->setParamInteger("GetUserId", 7);
    log->setParamInteger("GetMenuId", 12);
    log->setParamInteger("GetFunctionListId", 12);
    log->setParamInteger("GetDocumentId", 1);
    log->setParamText("GetRemark", remark);
    log->setParamText("getcomputerip", "");
    log->execProc();
    EXPECT_GT(log->paramAsInteger("Result"), 0); // the entry's id

    count->open();
    EXPECT_EQ(count->fieldAsInteger("n"), before + 1);
}

TEST_P(StoredProcTest, ProductOnHandIsSeenByTheBalanceQuery)
{
    auto shop = test::openConnection(GetParam(), "shop01");
    auto balance = query(*shop,
                         {"Select Sum(Quantity) OnHand", "From ProductOnHand",
                          "Where (BranchCode = :BranchCode) And(Warehouse = :Warehouse)",
                          "      And(Product = :Product) And(ProductUnits = :ProductUnits)",
                          "      And(BalanceYear = :GetYear) And(PeriodNo <= :GetMonth)"});
    const auto onHand = [&](int year, int month) {
        balance->close();
        balance->setParamText("BranchCode", "TESTBR");
        balance->setParamInteger("Warehouse", 3);
        balance->setParamInteger("Product", 2);
        balance->setParamInteger("ProductUnits", 4);
        balance->setParamInteger("GetYear", year);
        balance->setParamInteger("GetMonth", month);
        balance->open();
        return balance->fieldAsFloat("OnHand");
    };
    const long double janBefore = onHand(2027, 1), marBefore = onHand(2027, 3);

    auto post = proc(*shop, "update_productonhand");
    const auto postLine = [&](TDateTime date, double quantity) {
        post->unprepare();
        post->prepare();
        post->setParamText("getbranchcode", "TESTBR");
        post->setParamInteger("getproductunits", 4);
        post->setParamInteger("getwarehouse", 3);
        post->setParamDateTime("getonhanddate", date);
        post->setParamFloat("getquantity", quantity);
        post->execProc();
    };
    postLine(at(2027, 1, 31, 23, 59), 50); // 5 packs of 10
    postLine(at(2027, 3, 1), -12.5);
    postLine(at(2027, 1, 2), 0.25);

    EXPECT_EQ(onHand(2027, 1), janBefore + 50.25L);
    EXPECT_EQ(onHand(2027, 2), janBefore + 50.25L);
    EXPECT_EQ(onHand(2027, 3), marBefore + 50.25L - 12.5L);
}

TEST_P(StoredProcTest, ANegatedCustomerBalanceCallRestoresTheTotals)
{
    auto shop = test::openConnection(GetParam(), "shop01");
    auto totals = query(*shop,
                        {"select coalesce(sum(balance),0) b, coalesce(sum(chqdue),0) d, coalesce(sum(chqwait),0) w,",
                         "       coalesce(sum(chqrtd),0) r from customerbalance where customer = :c"});
    const auto read = [&] {
        totals->close();
        totals->setParamInteger("c", 5);
        totals->open();
        return std::array<long double, 4>{totals->fieldAsFloat("b"), totals->fieldAsFloat("d"),
                                          totals->fieldAsFloat("w"), totals->fieldAsFloat("r")};
    };
    const auto before = read();
    auto call = proc(*shop, "update_customerbalance");
    const auto apply = [&](double sign) {
        call->unprepare();
        call->prepare();
        call->setParamText("getbranchcode", "HQ");
        call->setParamInteger("getcustomer", 5);
        call->setParamDateTime("getbalancedate", at(2026, 12, 20, 15, 30));
        call->setParamFloat("getbalance", sign * 1500.5);
        call->setParamFloat("getchqdue", sign * 200);
        call->setParamFloat("getchqwait", sign * 30.25);
        call->setParamFloat("getchqrtd", sign * 1);
        call->execProc();
    };
    apply(1);
    const auto during = read();
    EXPECT_EQ(during[0], before[0] + 1500.5L);
    EXPECT_EQ(during[2], before[2] + 30.25L);
    apply(-1);
    EXPECT_EQ(read(), before);
}

TEST_P(StoredProcTest, ThePostingFunctionsRefuseAmountsThatAreNotFinite)
{
    auto shop = test::openConnection(GetParam(), "shop01");
    auto rows = query(*shop,
                      {"select (select count(*) from productonhand where branchcode = 'NANBR')",
                       "     + (select count(*) from customerbalance where branchcode = 'NANBR') n"});
    const auto stored = [&] {
        rows->close();
        rows->open();
        return rows->fieldAsInteger("n");
    };
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    const char* const amounts[] = {"getbalance", "getchqdue", "getchqwait", "getchqrtd"};
    for (const double value : values) {
        SCOPED_TRACE(value);
        auto post = proc(*shop, "update_productonhand");
        post->prepare();
        post->setParamText("getbranchcode", "NANBR");
        post->setParamInteger("getproductunits", 4);
        post->setParamInteger("getwarehouse", 3);
        post->setParamDateTime("getonhanddate", at(2027, 1, 2));
        post->setParamFloat("getquantity", value);
        EXPECT_THROW(post->execProc(), DbError);

        for (const char* refused : amounts) {
            SCOPED_TRACE(refused);
            auto call = proc(*shop, "update_customerbalance");
            call->prepare();
            call->setParamText("getbranchcode", "NANBR");
            call->setParamInteger("getcustomer", 5);
            call->setParamDateTime("getbalancedate", at(2027, 1, 2));
            for (const char* amount : amounts)
                call->setParamFloat(amount, qstrcmp(amount, refused) == 0 ? value : 1.0);
            EXPECT_THROW(call->execProc(), DbError);
        }
    }
    EXPECT_EQ(stored(), 0);
}

TEST_P(StoredProcTest, TextThatNoServerReceivesWholeIsRefusedNamingTheParameter)
{
    auto shop = test::openConnection(GetParam(), "shop01");
    auto post = proc(*shop, "update_productonhand");
    for (const QString& branch : {QStringLiteral("HQ") + QChar(0) + QStringLiteral("X"),
                                  QStringLiteral("H") + QChar(0xD800) + QStringLiteral("Q")}) {
        try {
            post->setParamText("GetBranchCode", branch);
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith("parameter GetBranchCode:")) << e.message().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, StoredProcTest, ::testing::Values(Via::Libpq, Via::Odbc, Via::OdbcCallEscape),
                         test::viaName);

TEST(NewDocumentNo, ConcurrentSessionsGetDistinctNumbers)
{
    constexpr int kPerSession = 40;
    std::vector<QStringList> issued(2);
    std::vector<std::string> failures(2);
    const auto session = [&](int index) {
        try {
            auto shop = test::openConnection(index == 0 ? Via::Libpq : Via::Odbc, "shop01");
            Query next;
            next.setConnection(shop.get());
            next.setSql({"select newdocumentno (:getdoccode, :getdocyear)newdocno"});
            for (int i = 0; i < kPerSession; ++i) {
                next.close();
                next.setParamText("getdoccode", "TST");
                next.setParamInteger("getdocyear", 2026);
                next.open();
                issued[index].append(next.fieldAsText("newdocno"));
            }
        } catch (const std::exception& e) {
            failures[index] = e.what();
        }
    };
    std::thread first(session, 0), second(session, 1);
    first.join();
    second.join();
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));

    QSet<QString> distinct;
    for (const QStringList& numbers : issued)
        for (const QString& number : numbers) {
            EXPECT_TRUE(number.startsWith('T') && number.size() == 8) << number.toStdString();
            distinct.insert(number);
        }
    EXPECT_EQ(distinct.size(), 2 * kPerSession);
}

} // namespace
