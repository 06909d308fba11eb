#include "services/db/statement_parser.h"

#include <gtest/gtest.h>

using jrx::db::parseStatement;

namespace {

struct Case {
    const char* statement;
    QStringList names; // as first written
    const char* dollar; // the statement as PostgreSQL receives it
};

QString toDollar(const QString& statement)
{
    return parseStatement(statement).render([](int param, int) { return u'$' + QString::number(param + 1); });
}

} // namespace

TEST(StatementParser, FindsParametersAndLeavesTheRestAlone)
{
    const Case cases[] = {
        {"SELECT CURRENT_DATE :: TIMESTAMP WITHOUT TIME ZONE servertime",
         {},
         "SELECT CURRENT_DATE :: TIMESTAMP WITHOUT TIME ZONE servertime"},
        {"select :a::integer, :B", {"a", "B"}, "select $1::integer, $2"},
        {"select ':x' || 'it''s :y' from t where c = :z", {"z"}, "select ':x' || 'it''s :y' from t where c = $1"},
        {"select E'\\' :no' , :yes", {"yes"}, "select E'\\' :no' , $1"},
        {"select \"odd:name\" from t where a=:a", {"a"}, "select \"odd:name\" from t where a=$1"},
        {"select 1 -- :comment\n, :p /* :block /* :nested */ :still */",
         {"p"},
         "select 1 -- :comment\n, $1 /* :block /* :nested */ :still */"},
        {"do $body$ begin x := :inside; end $body$; select :after",
         {"after"},
         "do $body$ begin x := :inside; end $body$; select $1"},
        {"select $1, $$ :q $$", {}, "select $1, $$ :q $$"},
        {"newdocumentno (:getdoccode, :getdocyear)newdocno",
         {"getdoccode", "getdocyear"},
         "newdocumentno ($1, $2)newdocno"},
        {"a[1:n] :ok", {"ok"}, "a[1:n] $1"},
        {"select :ไทย", {"ไทย"}, "select $1"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseStatement(QString::fromUtf8(c.statement));
        EXPECT_EQ(parsed.names, c.names) << c.statement;
        EXPECT_EQ(toDollar(QString::fromUtf8(c.statement)), QString::fromUtf8(c.dollar)) << c.statement;
    }
}

TEST(StatementParser, ANameUsedSeveralTimesInAnyCaseIsOneParameter)
{
    const QString product = QStringLiteral(
        "Select Id, (Select Barcode From ProductUnits Where Id = :UnitId) Barcode,\n"
        "       (Select UnitName From ProductUnits Where Id = :unitid) UnitName,\n"
        "       (Select Fraction From ProductUnits Where Id = :UNITID) Fraction,\n"
        "       Negative\nFrom Product\nWhere Id = (Select Product From ProductUnits Where Id = :UnitId)");
    const auto parsed = parseStatement(product);
    EXPECT_EQ(parsed.names, QStringList{"UnitId"});
    EXPECT_EQ(parsed.indexOf("uNiTiD"), 0);
    EXPECT_EQ(parsed.occurrences(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(toDollar(product).count(QStringLiteral("$1")), 4);
    EXPECT_EQ(parsed.render([](int, int) { return QStringLiteral("?"); }).count(u'?'), 4);
}

TEST(StatementParser, BlankStatementsAreRecognised)
{
    EXPECT_TRUE(parseStatement(QString()).isBlank());
    EXPECT_TRUE(parseStatement(QStringLiteral(" \n\t ")).isBlank());
    EXPECT_FALSE(parseStatement(QStringLiteral(":p")).isBlank());
    EXPECT_EQ(parseStatement(QStringLiteral("select 1")).indexOf("missing"), -1);
}

TEST(StatementParser, TellsReadsAndTheStatementsThatOpenOrEndATransaction)
{
    using jrx::db::StatementKind;
    const struct {
        const char* statement;
        StatementKind kind;
    } cases[] = {
        {"Select * From UserName Where Id = :UserId", StatementKind::Read},
        {"select coalesce(sum(quantity), 0)::numeric(15,2) from productonhand -- update", StatementKind::Read},
        {"with t as (select 1 x) select count(*) from t", StatementKind::Read},
        {"select 'insert into x' || \"update\" from t", StatementKind::Read},
        {"SELECT GetDate() servertime", StatementKind::Read},
        {"select * from t for update", StatementKind::Other},
        {"select * into copy_of_t from t", StatementKind::Other},
        {"select nextval('docno')", StatementKind::Other},
        {"select * from update_customerbalance(:a, :b)", StatementKind::Other},
        {"select \"MyFunction\"(1)", StatementKind::Other},
        {"with gone as (delete from t returning *) select count(*) from gone", StatementKind::Other},
        {"select 1; select 2", StatementKind::Other},
        {"insert into t values (1)", StatementKind::Other},
        {"begin", StatementKind::Begin},
        {"BEGIN TRANSACTION;", StatementKind::Begin},
        {" /* the host's */ start transaction", StatementKind::Begin},
        {"begin tran", StatementKind::Begin},
        {"begin isolation level serializable", StatementKind::Other},
        {"begin; update t set a = 1", StatementKind::Other},
        {"commit", StatementKind::Commit},
        {"COMMIT WORK", StatementKind::Commit},
        {"end", StatementKind::Commit},
        {"commit and chain", StatementKind::Other},
        {"rollback", StatementKind::Rollback},
        {"abort transaction", StatementKind::Rollback},
        {"rollback to savepoint s", StatementKind::Other},
        {"rollback prepared 'x'", StatementKind::Other},
        {"", StatementKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStatement(QString::fromUtf8(c.statement)).kind, c.kind) << c.statement;
}
