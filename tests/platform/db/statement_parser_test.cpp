#include "platform/db/statement_parser.h"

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
    // The callback gets a zero-based parameter index while PostgreSQL counts from $1, hence the +
    // 1: index 0 becomes $1, index 1 becomes $2.
    return parseStatement(statement).render([](int param, int) { return u'$' + QString::number(param + 1); });
}

} // namespace

TEST(StatementParser, FindsParametersAndLeavesTheRestAlone)
{
    // Many rows hold a colon that starts no parameter: a cast, quoted text, nested comments, a
    // dollar-quoted body, an array slice. In the E'' row the backslash escapes the quote, so the
    // string runs on past :no.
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
    // The first spelling, UnitId, stands for the later ones.
    EXPECT_EQ(parsed.names, QStringList{"UnitId"});
    EXPECT_EQ(parsed.indexOf("uNiTiD"), 0);
    // One entry per placeholder in text order, each an index into names, so four uses of one name
    // give four zeros.
    EXPECT_EQ(parsed.occurrences(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(toDollar(product).count(QStringLiteral("$1")), 4);
    EXPECT_EQ(parsed.render([](int, int) { return QStringLiteral("?"); }).count(u'?'), 4);
}

TEST(StatementParser, BlankStatementsAreRecognised)
{
    EXPECT_TRUE(parseStatement(QString()).isBlank());
    EXPECT_TRUE(parseStatement(QStringLiteral(" \n\t ")).isBlank());
    // A lone parameter already counts as content.
    EXPECT_FALSE(parseStatement(QStringLiteral(":p")).isBlank());
    EXPECT_EQ(parseStatement(QStringLiteral("select 1")).indexOf("missing"), -1);
}
