#include "services/db/statement_kind.h"

#include <QSet>

namespace jrx::db {
namespace {

using Words = QSet<QString>;

Words words(const char* spaced)
{
    Words set;
    for (const QString& word : QString::fromLatin1(spaced).split(u' ', Qt::SkipEmptyParts))
        set.insert(word);
    return set;
}

// Words that may follow BEGIN, START TRANSACTION, COMMIT or ROLLBACK in a
// statement that only opens or ends a transaction. One with modes (an
// isolation level, read only) asks for more than a transaction.
bool onlyTransactionWords(const QStringList& rest)
{
    static const Words allowed = words("work transaction tran");
    for (const QString& token : rest)
        if (!allowed.contains(token))
            return false;
    return true;
}

// Words that make a statement beginning with SELECT, WITH, VALUES, TABLE or
// SHOW change something: a command inside it, SELECT INTO's new table (and
// FOR UPDATE, which only locks rows, is taken for one too).
bool writes(const QString& word)
{
    static const Words writing = words(
        "insert update delete merge into truncate create drop alter copy call exec execute do notify lock grant "
        "revoke set refresh prepare");
    return writing.contains(word);
}

// What may stand before "(" in a read: keywords, type names with a length,
// and functions of the servers' own that change nothing. Any other function
// may write, as a function of the database's own may.
bool opensNoCall(const QString& word)
{
    static const Words harmless = words(
        // keywords
        "select from join where and or not in exists any all some as on using over filter partition by values "
        "when then else case having with union intersect except is like ilike between distinct array row "
        "lateral within group order limit offset returning recursive "
        // types
        "numeric decimal varchar char character varying nvarchar nchar timestamp time interval bit float "
        "datetime2 "
        // functions that only compute
        "count sum avg min max coalesce nullif greatest least cast convert extract date_part date_trunc to_char "
        "to_date to_number to_timestamp age now getdate datepart dateadd datediff isnull upper lower trim btrim "
        "ltrim rtrim substr substring length char_length len concat concat_ws replace position strpos left right "
        "lpad rpad format round trunc abs ceil ceiling floor mod power sqrt sign string_agg array_agg bool_and "
        "bool_or every row_number rank dense_rank lag lead first_value last_value unnest generate_series "
        "pg_backend_pid pg_sleep");
    return harmless.contains(word);
}

// A name (or quoted name) before "(" that may call a function of any kind.
bool namesACall(const QString& before)
{
    const bool name = before[0].isLetter() || before[0] == u'_' || before == u'"';
    return name && !opensNoCall(before);
}

bool isRead(const QStringList& tokens)
{
    static const Words reading = words("select with values table show");
    if (!reading.contains(tokens.first()))
        return false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (writes(token))
            return false;
        if (token == u'(' && i > 0 && namesACall(tokens[i - 1]))
            return false;
    }
    return true;
}

} // namespace

StatementKind kindOfStatement(const QStringList& tokens)
{
    QStringList command = tokens;
    while (!command.isEmpty() && command.last() == u';')
        command.removeLast();
    if (command.isEmpty() || command.contains(QStringLiteral(";")))
        return StatementKind::Other;
    if (isRead(command))
        return StatementKind::Read;
    const QString& first = command.first();
    const QStringList rest = command.mid(1);
    if ((first == QLatin1String("begin") ||
         (first == QLatin1String("start") && rest.value(0) == QLatin1String("transaction"))) &&
        onlyTransactionWords(rest))
        return StatementKind::Begin;
    if ((first == QLatin1String("commit") || first == QLatin1String("end")) && onlyTransactionWords(rest))
        return StatementKind::Commit;
    if ((first == QLatin1String("rollback") || first == QLatin1String("abort")) && onlyTransactionWords(rest))
        return StatementKind::Rollback;
    return StatementKind::Other;
}

} // namespace jrx::db
