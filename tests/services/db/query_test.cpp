#include "db_fixture.h"

#include "services/db/connection_gate.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/query.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <clocale>

using namespace jrx::db;
using jrx::TDateTime;
using jrx::db::test::Via;

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TDateTime::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC));
}

class QueryTest : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override { shop = test::openConnection(GetParam(), QStringLiteral("shop01")); }

    // A query on the company database with the given lines.
    std::unique_ptr<Query> query(const QStringList& lines)
    {
        auto q = std::make_unique<Query>();
        q->setConnection(shop.get());
        q->setSql(lines);
        return q;
    }

    std::unique_ptr<Connection> shop;
};

TEST_P(QueryTest, BindsParametersByNameInAnyCaseAndReusesRepeatedNames)
{
    // The product query of the stock service names :UnitId four times.
    auto q = query({"Select Id, (Select Barcode From ProductUnits Where Id = :UnitId) Barcode,",
                    "       (Select UnitName From ProductUnits Where Id = :UnitId) UnitName,",
                    "       (Select Fraction From ProductUnits Where Id = :UnitId) Fraction,", "       Negative",
                    "From Product", "Where Id = (Select Product From ProductUnits Where Id = :UnitId)"});
    q->setParamInteger(QStringLiteral("UNITID"), 2);
    q->open();
    ASSERT_FALSE(q->isEmpty());
    EXPECT_EQ(q->fieldAsInteger("id"), 1);
    EXPECT_EQ(q->fieldAsText("UnitName"), QStringLiteral("แพ็ค 12 ขวด"));
    EXPECT_EQ(q->fieldAsFloat("FRACTION"), 12.0L);
    EXPECT_EQ(q->fieldAsText("negative"), "N");
    EXPECT_EQ(q->fieldAsText("Barcode").size(), 13);

    try {
        q->setParamInteger("NoSuchParam", 1);
        ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "parameter not found: NoSuchParam");
        EXPECT_EQ(e.statement(), q->statement());
    }
}

TEST_P(QueryTest, AnIntegerIdMatchesAParameterSetAsIntegerOrAsText)
{
    auto q = query({"Select Id, Code, Rate ", "From Tax ", "Where (Id = :GetCode)"});
    for (const Value& id : {Value(int64_t(1)), Value(QStringLiteral("1"))}) {
        q->close();
        q->setParam("getcode", id);
        q->open();
        EXPECT_EQ(q->fieldAsText("Code"), "V7");
        EXPECT_EQ(q->fieldAsFloat("rate"), 7.0L);
    }
}

TEST_P(QueryTest, ADateParameterInsideBetweenFindsThePromotionOfThatDay)
{
    auto q = query({"select price,discpercent ", "from promotion_dt ",
                    "where product=:pid and productunits=:uid and pricetype=:tid and customer=:cid ",
                    "           and (:pdate between startdate and stopdate) ", "order by id desc "});
    q->setParamInteger("pid", 1);
    q->setParamInteger("uid", 2);
    q->setParamInteger("tid", 1);
    q->setParamInteger("cid", 1);
    struct Case {
        TDateTime date;
        double price;
        double disc;
    };
    const Case cases[] = {
        {at(2026, 12, 31), 70, 12.5}, // the stop day itself, the highest id first
        {at(2026, 12, 5), 72, 10},
        {at(2027, 1, 1), 0, 0}, // after the promotion: no row
    };
    for (const Case& c : cases) {
        q->close();
        q->setParamDateTime("PDate", c.date);
        q->open();
        EXPECT_EQ(static_cast<double>(q->fieldAsFloat("price")), c.price) << c.date.date().toString().toStdString();
        EXPECT_EQ(static_cast<double>(q->fieldAsFloat("discpercent")), c.disc);
    }
}

TEST_P(QueryTest, NullAndNoCurrentRowReadAsZeroEmptyOrFalse)
{
    auto q = query({"select cast(null as integer) i, cast(null as varchar) t, cast(null as timestamp) d,",
                    "       cast(null as numeric) f, cast(null as boolean) b"});
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_TRUE(q->isNull("i"));
    EXPECT_EQ(q->fieldAsInteger("i"), 0);
    EXPECT_EQ(q->fieldAsText("t"), QString());
    EXPECT_EQ(q->fieldAsDateTime("d"), TDateTime());
    EXPECT_EQ(q->fieldAsFloat("f"), 0.0L);
    EXPECT_FALSE(q->fieldAsBool("b"));
    EXPECT_FALSE(q->fieldValue(0).isValid());

    auto none = query({"select id, code, creditlimit from customer where id = :id"});
    none->setParamInteger("id", -1);
    none->open();
    EXPECT_TRUE(none->active());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(none->eof());
    EXPECT_EQ(none->fieldAsInteger("id"), 0);
    EXPECT_EQ(none->fieldAsText("code"), QString());

    auto one = query({"select code from tax where id = 1"});
    one->open();
    one->next(); // past the only row
    EXPECT_TRUE(one->eof());
    EXPECT_EQ(one->fieldAsText("code"), QString());
    one->first();
    EXPECT_EQ(one->fieldAsText("code"), "V7");
}

// Server numbers too large for the 32-bit integer a field reads as are
// refused, never wrapped; as floats and 64-bit values they are read whole.
TEST_P(QueryTest, NumbersBeyondThirtyTwoBitsAreRefusedAsIntegers)
{
    auto q = query({"select cast(3000000000 as bigint) big, cast(-2147483649 as numeric) low,",
                    "       cast(2147483647 as bigint) top, cast(2147483647.4 as numeric(12,1)) near"});
    q->open();
    EXPECT_THROW(q->fieldAsInteger("big"), DbError);
    EXPECT_THROW(q->fieldAsInteger("low"), DbError);
    EXPECT_EQ(q->fieldAsInteger("top"), 2147483647);
    EXPECT_EQ(q->fieldAsInteger("near"), 2147483647);
    EXPECT_EQ(q->fieldAsFloat("big"), 3000000000.0L);
    EXPECT_EQ(q->fieldValue(0).toLongLong(), 3000000000LL);
}

// Under a comma-decimal locale (the suite's second run) numbers still cross
// both drivers with their point, and the thread is left on the host's own
// locale (this test's thread never chooses one of its own).
TEST_P(QueryTest, NumbersCrossTheDriverWhateverTheHostsLocale)
{
    auto q = query({"select cast(:rate as numeric(8,4)) rate, cast(1234.5 as double precision) d"});
    q->setParamFloat("rate", 7.25);
    q->open();
    EXPECT_EQ(q->fieldAsFloat("rate"), 7.25L);
    EXPECT_EQ(q->fieldAsText("rate"), QStringLiteral("7.25"));
    EXPECT_EQ(q->fieldAsFloat("d"), 1234.5L);
    EXPECT_EQ(uselocale(locale_t(nullptr)), LC_GLOBAL_LOCALE);
}

TEST_P(QueryTest, ValuesMakeTheRoundTripUnchanged)
{
    auto create =
        query({"create temporary table roundtrip (t varchar(200), i bigint, n numeric(20,4), f double precision,",
               "  d timestamp without time zone)"});
    create->execSQL();
    struct Case {
        Value text, integer, numeric, floating, date;
    };
    const Case cases[] = {
        {QStringLiteral("บริษัท สยามมินิมาร์ท จำกัด ๑๒๓ ฿"), int64_t(9007199254740993), 12345678901234.5678, 1.0 / 3.0,
         at(2026, 12, 22, 18, 32, 13, 335)},
        {QStringLiteral("'quoted' :colon \"x\""), int64_t(-2147483649), -0.0001, -1.5e300,
         at(1899, 12, 30, 23, 59, 59, 999)},
        {QStringLiteral("ผู้ใหญ่ลี"), int64_t(0), 0.0, 0.0, at(1850, 3, 1, 6, 0, 0, 1)},
    };
    auto insert = query({"insert into roundtrip values (:T, :I, :N, :F, :D)"});
    auto select = query({"select t, i, n, f, d from roundtrip"});
    for (const Case& c : cases) {
        query({"delete from roundtrip"})->execSQL();
        insert->setParam("t", c.text);
        insert->setParam("i", c.integer);
        insert->setParam("n", c.numeric);
        insert->setParam("f", c.floating);
        insert->setParam("d", c.date);
        insert->execSQL();
        EXPECT_EQ(insert->rowsAffected(), 1);
        select->open();
        EXPECT_EQ(select->fieldAsText("t"), std::get<QString>(c.text));
        EXPECT_EQ(select->fieldValue(1).toLongLong(), std::get<int64_t>(c.integer));
        EXPECT_EQ(static_cast<double>(select->fieldAsFloat("n")), std::get<double>(c.numeric));
        EXPECT_EQ(select->fieldValue(3).toDouble(), std::get<double>(c.floating));
        EXPECT_EQ(select->fieldAsDateTime("d"), std::get<TDateTime>(c.date)) << select->fieldAsText("d").toStdString();
    }
    // 32-bit reads of a number outside their range are not asked for here;
    // numbers read as text drop the trailing zeros of the column's scale.
    auto shown = query({"select price from productprice where id = 1"});
    shown->open();
    EXPECT_EQ(shown->fieldAsText("price"), "7");
}

TEST_P(QueryTest, ServerTimeStatementsKeepTheirCasts)
{
    auto q = query({"SELECT CURRENT_DATE :: TIMESTAMP WITHOUT TIME ZONE servertime"});
    EXPECT_TRUE(q->paramNames().isEmpty());
    q->open();
    const TDateTime today = q->fieldAsDateTime("ServerTime");
    EXPECT_EQ(today, today.dateOnly());
    EXPECT_GT(today.value(), TDateTime::fromDate(QDate(2020, 1, 1)).value());

    auto quoted = query({"select ':nothing' as \"a:b\", :real::integer + 1 as n -- :not either"});
    EXPECT_EQ(quoted->paramNames(), QStringList{"real"});
    quoted->setParamText("REAL", "41");
    quoted->open();
    EXPECT_EQ(quoted->fieldAsText("A:B"), ":nothing");
    EXPECT_EQ(quoted->fieldAsInteger("n"), 42);
}

TEST_P(QueryTest, FieldNamesMatchInAnyLetterCaseAndNothingElse)
{
    // '@' and '`' differ only in the bit that tells letters' cases apart.
    auto q = query({"select 1 as abc, 2 as \"ABC\", 3 as \"x@\", 4 as \"Grüße\", 5 as \"ราคา\""});
    q->open();
    const struct {
        const char* asked;
        int value; // 0: no such field
    } cases[] = {
        {"ABC", 1}, {"aBc", 1}, {"X@", 3}, {"x`", 0}, {"GRÜßE", 4}, {"grüsse", 0}, {"ราคา", 5}, {"ab", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const QString name = QString::fromUtf8(c.asked);
        EXPECT_EQ(q->hasField(name), c.value != 0);
        if (c.value != 0)
            EXPECT_EQ(q->fieldAsInteger(name), c.value);
        else
            EXPECT_THROW(q->fieldAsInteger(name), DbError);
    }
}

TEST_P(QueryTest, AMissingColumnAndAnEmptyStatementRaiseClearErrors)
{
    auto q = query({"select code from tax"});
    q->open();
    try {
        q->fieldAsText("NoSuchColumn");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "field not found: NoSuchColumn");
    }
    for (const QStringList& empty : {QStringList{}, QStringList{"  ", ""}}) {
        auto blank = query(empty);
        EXPECT_THROW(blank->open(), DbError);
        EXPECT_FALSE(blank->active());
    }
}

TEST_P(QueryTest, ServerErrorsCarryTheServersMessage)
{
    auto q = query({"select * from no_such_table"});
    try {
        q->open();
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("no_such_table")) << e.message().toStdString();
        EXPECT_EQ(e.sqlState(), "42P01");
    }
}

// Whether the server first sees a statement when it is prepared or with its
// first run, its refusal comes from that call, with the server's words.
TEST_P(QueryTest, AFaultyStatementIsRefusedByPrepareAndByItsFirstRun)
{
    const struct {
        const char* name;
        QStringList lines;
        const char* told; // in the server's message
        const char* state;
    } cases[] = {
        {"missing table", {"select * from no_such_table"}, "no_such_table", "42P01"},
        {"missing column", {"select no_such_column from tax", "where id = :id"}, "no_such_column", "42703"},
        {"syntax", {"select code from tax wher id = :id"}, "syntax error", "42601"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool prepareFirst : {true, false}) {
            if (prepareFirst && GetParam() == Via::Odbc)
                continue; // psqlODBC leaves the check to the statement's first run
            SCOPED_TRACE(prepareFirst ? "prepare()" : "open()");
            auto q = query(c.lines);
            if (q->paramNames().contains("id"))
                q->setParamInteger("id", 1);
            try {
                if (prepareFirst)
                    q->prepare();
                else
                    q->open();
                FAIL() << "no error";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.message().contains(c.told)) << e.message().toStdString();
                EXPECT_EQ(e.sqlState(), c.state);
            }
            EXPECT_FALSE(q->active());
        }
    }
    auto sound = query({"select count(*) n from tax"});
    sound->open();
    EXPECT_EQ(sound->fieldAsInteger("n"), 3) << "the session still serves";
}

// A statement whose first run fails once the server has taken it (a division
// by zero) runs again with other values.
TEST_P(QueryTest, AStatementWhoseFirstRunFailedRunsAgain)
{
    auto q = query({"select 10 / :n as q"});
    const struct {
        int n;
        const char* state; // empty: runs
        int quotient;
    } runs[] = {{0, "22012", 0}, {5, "", 2}, {0, "22012", 0}, {2, "", 5}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.n);
        q->setParamInteger("n", run.n);
        try {
            q->open();
            EXPECT_STREQ(run.state, "");
            EXPECT_EQ(q->fieldAsInteger("q"), run.quotient);
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), run.state) << e.message().toStdString();
        }
    }
}

TEST_P(QueryTest, ASharedQueryReopenedAThousandTimesIsPreparedOnce)
{
    auto q = query({"select d.code, d.prefix, d.lastno, d.documentlength, d.autorun ", "from documentno d ",
                    "where (d.code = :getcode) and (docyear=:getyear) "});
    const int preparedBefore = ConnectionGate(*shop).driver().preparedCount();
    for (int i = 0; i < 1000; ++i) {
        q->close();
        q->setParamText("getcode", i % 2 ? "SO" : "IV");
        q->setParamInteger("getyear", 2026);
        q->open();
        ASSERT_EQ(q->fieldAsInteger("documentlength"), 9);
    }
    EXPECT_EQ(ConnectionGate(*shop).driver().preparedCount() - preparedBefore, 1);

    if (GetParam() == Via::Libpq) {
        // The server saw one prepared statement of that text, run a thousand times.
        auto seen =
            query({"select count(*) n, sum(generic_plans + custom_plans) runs from pg_prepared_statements",
                   "where statement like '%documentlength, d.autorun%' and statement not like '%pg_prepared%'"});
        seen->open();
        EXPECT_EQ(seen->fieldAsInteger("n"), 1);
        EXPECT_EQ(seen->fieldAsInteger("runs"), 1000);
    }
}

TEST_P(QueryTest, QueriesMadeAfreshForEachCallShareTheSessionsPreparedStatement)
{
    if (GetParam() != Via::Libpq)
        GTEST_SKIP() << "the session's statements are the libpq driver's";
    const QStringList lines = {"select count(*) n from productonhand ", "where (product = :getproduct) "};
    const int preparedBefore = ConnectionGate(*shop).driver().preparedCount();
    for (int i = 0; i < 100; ++i) {
        auto q = query(lines); // made and freed per call, as a service's temporary query is
        q->setParamInteger("getproduct", i % 3);
        q->open();
    }
    EXPECT_EQ(ConnectionGate(*shop).driver().preparedCount() - preparedBefore, 1);
    auto seen = query({"select count(*) n, sum(generic_plans + custom_plans) runs from pg_prepared_statements",
                       "where statement like '%from productonhand %where (product = $1)%'",
                       "and statement not like '%pg_prepared%'"});
    seen->open();
    EXPECT_EQ(seen->fieldAsInteger("n"), 1);
    EXPECT_EQ(seen->fieldAsInteger("runs"), 100);
}

TEST_P(QueryTest, AQueryOnAClosedConnectionConnectsItThroughTheBeforeConnectStep)
{
    Connection config;
    int calls = 0;
    config.setBeforeConnect([&](Connection& c) {
        ++calls;
        c.settings() = test::settingsFor(GetParam(), QStringLiteral("jrx_config_mkp"));
    });
    config.settings().database = QStringLiteral("not_this_one");
    Query q;
    q.setConnection(&config);
    q.setSql({"Select Description From Menu Where Id = :MenuId"});
    q.setParamInteger("menuid", 12);
    q.open();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(config.connected());
    EXPECT_EQ(q.fieldAsText("description"), QStringLiteral("ใบสั่งขาย"));

    config.close();
    q.open(); // prepared again in the new session
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(q.fieldAsText("DESCRIPTION"), QStringLiteral("ใบสั่งขาย"));
}

TEST_P(QueryTest, ARefusedConnectionSaysSoWithoutThePassword)
{
    struct Case {
        const char* what;
        ConnectionSettings settings;
        const char* reason;
    };
    ConnectionSettings wrongPassword = test::settingsFor(GetParam(), "shop01");
    wrongPassword.password = QStringLiteral("Secret-Wrong-Pw-123");
    ConnectionSettings noServer = test::settingsFor(GetParam(), "shop01");
    noServer.server = QStringLiteral("/nonexistent/socket/dir");
    noServer.password = QStringLiteral("Another-Secret-456");
    const Case cases[] = {
        {"wrong password", wrongPassword, "password authentication failed"},
        {"no server", noServer, "No such file or directory"},
    };
    for (const Case& c : cases) {
        Connection connection;
        connection.settings() = c.settings;
        try {
            connection.open();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("cannot connect to database")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.reason, Qt::CaseInsensitive)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(c.settings.password)) << e.message().toStdString();
        }
        EXPECT_FALSE(connection.connected());
    }
}

// Through libpq a parameter whose place in the statement gives the server no
// type (psqlODBC refuses such a statement) goes as text.
TEST(PgQuery, AParameterWhosePlaceSaysNoTypeIsTakenAsText)
{
    auto shop = test::openConnection(Via::Libpq, "shop01");
    Query q;
    q.setConnection(shop.get());
    q.setSql({"select count(*) n from tax where (:code is null) or (:other is null and code = 'V7')"});
    q.setParamText("code", "x");
    q.open();
    EXPECT_EQ(q.fieldAsInteger("n"), 1);
    q.setParam("CODE", Value{});
    q.open();
    EXPECT_EQ(q.fieldAsInteger("n"), 3);
}

// Provider options "ODBC.Keyword=value" reach the ODBC driver's connection
// string: here psqlODBC's statements run when it connects.
TEST(OdbcConnection, ProviderOptionsReachTheOdbcDriver)
{
    Connection connection;
    connection.settings() = test::settingsFor(Via::Odbc, "shop01");
    connection.settings().providerOptions.append(QStringLiteral("ODBC.ConnSettings=SET application_name='jrx-odbc'"));
    Query q;
    q.setConnection(&connection);
    q.setSql({"select current_setting('application_name') a"});
    q.open();
    EXPECT_EQ(q.fieldAsText("a"), "jrx-odbc");
}

// SQL Server goes through FreeTDS; with nothing listening the driver's own
// reason comes back, and the password never does.
TEST(SqlServerConnection, ARefusedConnectionSaysSoWithoutThePassword)
{
    Connection connection;
    ConnectionSettings& s = connection.settings();
    s.providerName = QStringLiteral("SQL Server");
    s.server = QStringLiteral("127.0.0.1");
    s.port = 1; // nothing listens there
    s.database = QStringLiteral("shop01");
    s.userName = QStringLiteral("jrx");
    s.password = QStringLiteral("Tds-Secret-789");
    try {
        connection.open();
        FAIL() << "connected";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("cannot connect to database: ")) << e.message().toStdString();
        EXPECT_GT(e.message().size(), QStringLiteral("cannot connect to database: ").size() + 5);
        EXPECT_FALSE(e.message().contains(s.password));
    }
}

TEST_P(QueryTest, TextThatNoServerReceivesWholeIsRefusedNamingTheParameter)
{
    auto create = query({"create temporary table sent_text (t varchar(50))"});
    create->execSQL();
    auto insert = query({"insert into sent_text (t) values (:GetText)"});
    const QChar high(0xD83D), low(0xDE00);
    const struct {
        const char* what;
        QString text;
    } refused[] = {
        {"a NUL inside", QStringLiteral("TST") + QChar(0) + QStringLiteral("zz")},
        {"a NUL alone", QString(QChar(0))},
        {"a high surrogate before a letter", QStringLiteral("a") + high + QStringLiteral("b")},
        {"a high surrogate at the end", QStringLiteral("ab") + high},
        {"a low surrogate alone", QStringLiteral("a") + low + QStringLiteral("b")},
        {"the halves in the wrong order", QString(low) + high},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        try {
            insert->setParamText("gettext", c.text);
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith("parameter gettext:")) << e.message().toStdString();
        }
    }
    // Whole pairs, and NULL, go through unchanged.
    const QString face = QStringLiteral("ยิ้ม ") + high + low + QStringLiteral(" ok");
    insert->setParamText("GetText", face);
    insert->execSQL();
    insert->setParam("GetText", Value{});
    insert->execSQL();
    auto read = query({"select t from sent_text order by t nulls last"});
    read->open();
    ASSERT_EQ(read->recordCount(), 2);
    EXPECT_EQ(read->fieldAsText("t"), face);
    read->next();
    EXPECT_TRUE(read->isNull("t"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, QueryTest, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);

} // namespace
