#include "services/db/odbc_driver.h"

#include "services/base/logging.h"
#include "services/db/cell_value.h"
#include "services/db/db_error.h"

#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <clocale>
#include <deque>
#include <optional>

namespace jrx::db {

namespace {

// ODBC drivers write numbers through the C library's locale: under a
// comma-decimal locale psqlODBC hands a numeric column over as "12,0000" and
// a double parameter as "7,5". While a driver works for us, the calling
// thread's numbers are those of the C locale; its other categories (letters,
// messages) and the host's own locale elsewhere are left as they are.
class CNumbersWhileDriverWorks {
public:
    CNumbersWhileDriverWorks()
        : m_numbers(newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(locale_t(nullptr))))),
          m_previous(m_numbers ? uselocale(m_numbers) : locale_t(nullptr))
    {
        if (!m_numbers)
            throw DbError(QStringLiteral("the C locale for the ODBC driver's numbers cannot be made"));
    }
    ~CNumbersWhileDriverWorks()
    {
        uselocale(m_previous);
        freelocale(m_numbers);
    }
    CNumbersWhileDriverWorks(const CNumbersWhileDriverWorks&) = delete;
    CNumbersWhileDriverWorks& operator=(const CNumbersWhileDriverWorks&) = delete;

private:
    locale_t m_numbers;
    locale_t m_previous;
};

} // namespace

struct OdbcSession {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    int callTimeoutSec = 0; // 0: no bound
    // Autocommit is off: from a begin until its commit or rollback, whether
    // the host called for them or ran them as statements. It stays set once
    // the session is lost, until the host ends the transaction.
    bool inTransaction = false;

    ~OdbcSession()
    {
        if (connected)
            SQLDisconnect(dbc); // frees the statements of the session too
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

namespace {

SQLWCHAR* wide(const QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(text.utf16()));
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The driver manager's and driver's messages, without their "[vendor]" tags.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, QString* sqlState = nullptr)
{
    static const QRegularExpression tags(QStringLiteral(R"(^(\[[^\]]*\])+\s*)"));
    QStringList messages;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, record, state, &native, text, 1024, &length)))
            break;
        if (record == 1 && sqlState)
            *sqlState = fromWide(state, 5);
        const QString message = fromWide(text, qMin<qsizetype>(length, 1023)).remove(tags).trimmed();
        if (!messages.contains(message)) // drivers repeat a reason on each level they pass it through
            messages.append(message);
    }
    return messages.isEmpty() ? QStringLiteral("the ODBC driver gave no reason") : messages.join(QStringLiteral("; "));
}

DbError odbcError(SQLSMALLINT type, SQLHANDLE handle, const QString& statement)
{
    QString sqlState;
    const QString message = diagnostics(type, handle, &sqlState);
    qCDebug(lcDb) << "server error" << sqlState << message << "in" << statement;
    return DbError(message, sqlState, statement);
}

[[noreturn]] void raise(SQLSMALLINT type, SQLHANDLE handle, const QString& statement)
{
    throw odbcError(type, handle, statement);
}

// A statement the driver gave up on at the session's call timeout, told as
// every driver tells it. psqlODBC bounds a statement by the server's
// statement_timeout, so its cancel comes back as 57014.
DbError unansweredInTime(const DbError& error, int callTimeoutSec)
{
    static const QStringList timedOut{QStringLiteral("HYT00"), QStringLiteral("HYT01"), QStringLiteral("57014")};
    if (callTimeoutSec > 0 && timedOut.contains(error.sqlState()))
        return callTimeoutError(callTimeoutSec, error.statement());
    return error;
}

// Whether the driver still takes the session for alive.
bool alive(const OdbcSession& session)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return !SQL_SUCCEEDED(SQLGetConnectAttr(session.dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) ||
        dead == SQL_CD_FALSE;
}

// Whether the session still answers a statement, if only with the server's
// refusal (as inside a transaction that failed).
bool answers(const OdbcSession& session)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session.dbc, &stmt)))
        return false;
    QString state;
    const bool ran = SQL_SUCCEEDED(SQLExecDirectW(stmt, wide(QStringLiteral("select 1")), SQL_NTS));
    if (!ran)
        diagnostics(SQL_HANDLE_STMT, stmt, &state);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return alive(session) && (ran || (state != QLatin1String("HY000") && !state.startsWith(QLatin1String("08"))));
}

// A statement handle of the session, bounded by its call timeout.
SQLHSTMT allocStatement(const OdbcSession& session, const QString& statement)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session.dbc, &stmt)))
        raise(SQL_HANDLE_DBC, session.dbc, statement);
    if (session.callTimeoutSec > 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(session.callTimeoutSec)), 0);
    return stmt;
}

void check(SQLRETURN result, SQLHSTMT stmt, const QString& statement)
{
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
        raise(SQL_HANDLE_STMT, stmt, statement);
}

FieldKind kindOf(SQLSMALLINT type)
{
    switch (type) {
    case SQL_BIT:
        return FieldKind::Bool;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return FieldKind::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return FieldKind::Float;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
        return FieldKind::DateTime;
    case -154:
    case -155:
        return FieldKind::DateTime; // SQL Server's time and datetimeoffset
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldKind::Binary;
    default:
        return FieldKind::Text;
    }
}

// Values read in pieces, so no length has to be known in advance.
Cell readCell(SQLHSTMT stmt, SQLUSMALLINT column, FieldKind kind, const QString& statement)
{
    const bool binary = kind == FieldKind::Binary;
    char buffer[4096];
    QByteArray data;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result =
            SQLGetData(stmt, column, binary ? SQL_C_BINARY : SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (result == SQL_NO_DATA)
            break;
        check(result, stmt, statement);
        if (indicator == SQL_NULL_DATA)
            return Cell();
        const SQLLEN room = binary ? SQLLEN(sizeof buffer) : SQLLEN(sizeof buffer - sizeof(SQLWCHAR));
        data.append(buffer, indicator == SQL_NO_TOTAL || indicator > room ? room : indicator);
        if (result == SQL_SUCCESS)
            break;
    }
    if (binary)
        return Cell::ofBytes(data);
    return Cell::ofText(
        fromWide(reinterpret_cast<const SQLWCHAR*>(data.constData()), data.size() / qsizetype(sizeof(SQLWCHAR))));
}

std::unique_ptr<ResultSet> fetchAll(SQLHSTMT stmt, SQLSMALLINT columns, const QString& statement)
{
    auto rows = std::make_unique<ResultSet>();
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable), stmt, statement);
        rows->addColumn(fromWide(name, qMin<qsizetype>(nameLength, 255)), kindOf(type));
    }
    for (;;) {
        const SQLRETURN result = SQLFetch(stmt);
        if (result == SQL_NO_DATA)
            break;
        check(result, stmt, statement);
        std::vector<Cell> row;
        row.reserve(columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c)
            row.push_back(readCell(stmt, c, rows->columns[c - 1].kind, statement));
        rows->rows.push_back(std::move(row));
    }
    return rows;
}

// The storage a bound parameter points at while the statement runs.
struct Bound {
    QString text;
    int64_t integer = 0;
    double number = 0;
    SQL_TIMESTAMP_STRUCT stamp{};
    std::vector<SQLWCHAR> output;
    SQLLEN indicator = 0;
};

void bindInput(SQLHSTMT stmt, SQLUSMALLINT position, const Value& value, Bound& b, const QString& statement)
{
    struct Binder {
        SQLHSTMT stmt;
        SQLUSMALLINT position;
        Bound& b;
        SQLRETURN bind(SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, void* data,
                       SQLLEN bytes)
        {
            return SQLBindParameter(stmt, position, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, bytes,
                                    &b.indicator);
        }
        SQLRETURN operator()(std::monostate)
        {
            b.indicator = SQL_NULL_DATA;
            return bind(SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, &b.number, 0);
        }
        SQLRETURN operator()(const QString& text)
        {
            b.text = text;
            b.indicator = b.text.size() * SQLLEN(sizeof(SQLWCHAR));
            const SQLULEN chars = qMax<SQLULEN>(b.text.size(), 1);
            return bind(SQL_C_WCHAR, chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, chars, 0, wide(b.text),
                        b.indicator);
        }
        SQLRETURN operator()(int64_t integer)
        {
            b.integer = integer;
            return bind(SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.integer, 0);
        }
        SQLRETURN operator()(double number)
        {
            b.number = number;
            return bind(SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.number, 0);
        }
        SQLRETURN operator()(TDateTime dateTime)
        {
            const WallClock clock = wallClock(dateTime);
            b.stamp = {
                static_cast<SQLSMALLINT>(clock.date.year()),           static_cast<SQLUSMALLINT>(clock.date.month()),
                static_cast<SQLUSMALLINT>(clock.date.day()),           static_cast<SQLUSMALLINT>(clock.time.hour()),
                static_cast<SQLUSMALLINT>(clock.time.minute()),        static_cast<SQLUSMALLINT>(clock.time.second()),
                static_cast<SQLUINTEGER>(clock.time.msec()) * 1000000u};
            return bind(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &b.stamp, sizeof b.stamp);
        }
    };
    check(std::visit(Binder{stmt, position, b}, value), stmt, statement);
}

// Runs a prepared statement and gives its first result with columns.
Outcome runPrepared(SQLHSTMT stmt, const QString& statement)
{
    const SQLRETURN executed = SQLExecute(stmt);
    if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA) {
        // psqlODBC keeps what the failed run allocated until the cursor is closed.
        DbError error = odbcError(SQL_HANDLE_STMT, stmt, statement);
        SQLFreeStmt(stmt, SQL_CLOSE);
        throw error;
    }
    Outcome outcome;
    SQLLEN count = 0;
    if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)))
        outcome.rowsAffected = count;
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns), stmt, statement);
    // Counts of statements run before the rows (by a trigger or a procedure)
    // come first as results of their own.
    while (columns == 0) {
        const SQLRETURN more = SQLMoreResults(stmt);
        if (more == SQL_NO_DATA)
            break;
        check(more, stmt, statement);
        check(SQLNumResultCols(stmt, &columns), stmt, statement);
    }
    if (columns > 0)
        outcome.rows = fetchAll(stmt, columns, statement);
    return outcome;
}

void beginTransaction(OdbcSession& session)
{
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(session.dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)))
        raise(SQL_HANDLE_DBC, session.dbc, QStringLiteral("BEGIN"));
    session.inTransaction = true;
}

// SQL_COMMIT or SQL_ROLLBACK; autocommit again afterwards.
void endTransaction(OdbcSession& session, short completion)
{
    session.inTransaction = false; // an end that fails ends the transaction too
    const QString statement = completion == SQL_COMMIT ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    const bool wasAlive = alive(session);
    const SQLRETURN ended = wasAlive ? SQLEndTran(SQL_HANDLE_DBC, session.dbc, completion) : SQLRETURN(SQL_ERROR);
    std::optional<DbError> failure;
    if (!wasAlive && completion == SQL_COMMIT)
        failure = DbError(QStringLiteral("the connection was lost; the transaction's work is undone"), {}, statement);
    else if (wasAlive && !SQL_SUCCEEDED(ended)) {
        failure = odbcError(SQL_HANDLE_DBC, session.dbc, statement);
        // Only now may the driver learn that the session had ended.
        if (completion == SQL_ROLLBACK && !alive(session))
            failure.reset();
    }
    SQLSetConnectAttr(session.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
    if (failure)
        throw *failure;
    // A lost session's rollback has nothing left to do: the server undid the work.
}

// A statement handle of a session; it is let go with the session otherwise.
class StatementHandle {
public:
    StatementHandle(std::weak_ptr<OdbcSession> session, SQLHSTMT stmt) : m_session(std::move(session)), m_stmt(stmt) { }
    ~StatementHandle()
    {
        if (!m_session.expired())
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    bool stale() const { return m_session.expired(); }
    // Runs the prepared statement. A timeout is told as such. psqlODBC first
    // has the server prepare the statement: a session it finds gone then,
    // before the statement ran, it tells as a general error (HY000) and may
    // still take for alive until it next sends something; that failure is
    // told as the missing session it is (08003). A link lost while the
    // statement ran it tells as such (08S01).
    Outcome run(const QString& statement) const
    {
        try {
            return runPrepared(m_stmt, statement);
        } catch (const DbError& error) {
            const auto session = m_session.lock();
            if (session && !error.sqlState().startsWith(QLatin1String("08")) &&
                (!alive(*session) || (error.sqlState() == QLatin1String("HY000") && !answers(*session))))
                throw DbError(error.message(), QStringLiteral("08003"), statement);
            throw unansweredInTime(error, session ? session->callTimeoutSec : 0);
        }
    }
    // The session the statement belongs to; null once it ended.
    std::shared_ptr<OdbcSession> session() const { return m_session.lock(); }
    SQLHSTMT get(const QString& statement) const
    {
        if (stale())
            throw DbError(QStringLiteral("the connection is closed"), {}, statement);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        return m_stmt;
    }

private:
    std::weak_ptr<OdbcSession> m_session;
    SQLHSTMT m_stmt;
};

class OdbcStatement : public Statement {
public:
    OdbcStatement(std::weak_ptr<OdbcSession> session, SQLHSTMT stmt, QString text, std::vector<int> occurrences,
                  StatementKind kind)
        : m_handle(std::move(session), stmt),
          m_text(std::move(text)),
          m_occurrences(std::move(occurrences)),
          m_kind(kind)
    {
    }

    bool stale() const override { return m_handle.stale(); }
    void check() override { } // SQLPrepare had the driver check it

    Outcome execute(const std::vector<Value>& values) override
    {
        const CNumbersWhileDriverWorks numbers;
        const SQLHSTMT stmt = m_handle.get(m_text);
        if (m_kind == StatementKind::Begin || m_kind == StatementKind::Commit || m_kind == StatementKind::Rollback) {
            runTransactionStatement(*m_handle.session());
            return {};
        }
        std::deque<Bound> bound(m_occurrences.size());
        for (size_t k = 0; k < m_occurrences.size(); ++k) {
            const size_t param = static_cast<size_t>(m_occurrences[k]);
            bindInput(stmt, static_cast<SQLUSMALLINT>(k + 1), param < values.size() ? values[param] : Value{}, bound[k],
                      m_text);
        }
        Outcome outcome = m_handle.run(m_text);
        SQLFreeStmt(stmt, SQL_CLOSE);
        return outcome;
    }

private:
    // Through ODBC autocommit decides: a BEGIN statement, run as it is, would
    // have each statement after it committed all the same (psqlODBC commits
    // as the server answers), so it turns autocommit off as begin() does, and
    // COMMIT and ROLLBACK end the transaction as commit() and rollback() do.
    // As the server does, it is no error to begin inside a transaction or to
    // end none.
    void runTransactionStatement(OdbcSession& session) const
    {
        if (m_kind == StatementKind::Begin && !session.inTransaction)
            beginTransaction(session);
        else if (m_kind == StatementKind::Commit && session.inTransaction)
            endTransaction(session, SQL_COMMIT);
        else if (m_kind == StatementKind::Rollback && session.inTransaction)
            endTransaction(session, SQL_ROLLBACK);
    }

    StatementHandle m_handle;
    QString m_text;
    std::vector<int> m_occurrences;
    StatementKind m_kind;
};

// How the server declared a parameter, for binding its output.
struct Declared {
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

// SQL Server: "{? = call name(?, ...)}", every parameter bound in declared
// order, outputs read back once all results of the call have been consumed.
class OdbcProcCall : public ProcCall {
public:
    OdbcProcCall(std::weak_ptr<OdbcSession> session, SQLHSTMT stmt, QString text, QList<ProcParam> params,
                 std::vector<Declared> declared)
        : m_handle(std::move(session), stmt),
          m_text(std::move(text)),
          m_params(std::move(params)),
          m_declared(std::move(declared))
    {
    }

    bool stale() const override { return m_handle.stale(); }
    const QList<ProcParam>& params() const override { return m_params; }

    std::vector<Cell> execute(const std::vector<Value>& values) override
    {
        const CNumbersWhileDriverWorks numbers;
        const SQLHSTMT stmt = m_handle.get(m_text);
        std::deque<Bound> bound(m_params.size());
        for (qsizetype i = 0; i < m_params.size(); ++i) {
            const Value value = i < static_cast<qsizetype>(values.size()) ? values[i] : Value{};
            const auto position = static_cast<SQLUSMALLINT>(i + 1);
            if (m_params[i].direction == ParamDirection::Input)
                bindInput(stmt, position, value, bound[i], m_text);
            else
                bindOutput(stmt, position, i, value, bound[i]);
        }
        m_handle.run(m_text);
        while (SQLMoreResults(stmt) == SQL_SUCCESS) {
        } // outputs arrive after the last result
        SQLFreeStmt(stmt, SQL_CLOSE);
        std::vector<Cell> cells(m_params.size());
        for (qsizetype i = 0; i < m_params.size(); ++i) {
            const Bound& b = bound[i];
            if (m_params[i].direction != ParamDirection::Input && b.indicator != SQL_NULL_DATA)
                cells[i] = Cell::ofText(
                    fromWide(b.output.data(),
                             qMin<qsizetype>(b.indicator / SQLLEN(sizeof(SQLWCHAR)), qsizetype(b.output.size()) - 1)));
        }
        return cells;
    }

private:
    void bindOutput(SQLHSTMT stmt, SQLUSMALLINT position, qsizetype index, const Value& value, Bound& b)
    {
        const Declared& d = m_declared[index];
        b.output.assign(qBound<SQLULEN>(64, d.size + 2, 8001), 0);
        const bool inOut = m_params[index].direction == ParamDirection::InputOutput;
        b.indicator = SQL_NULL_DATA;
        if (inOut && !std::holds_alternative<std::monostate>(value)) {
            const QString text = valueAsText(value).left(qsizetype(b.output.size()) - 1);
            std::copy(text.utf16(), text.utf16() + text.size(), b.output.begin());
            b.indicator = text.size() * SQLLEN(sizeof(SQLWCHAR));
        }
        check(SQLBindParameter(stmt, position, inOut ? SQL_PARAM_INPUT_OUTPUT : SQL_PARAM_OUTPUT, SQL_C_WCHAR,
                               d.sqlType, d.size, d.digits, b.output.data(), SQLLEN(b.output.size() * sizeof(SQLWCHAR)),
                               &b.indicator),
              stmt, m_text);
    }

    StatementHandle m_handle;
    QString m_text;
    QList<ProcParam> m_params;
    std::vector<Declared> m_declared;
};

// A connection-string value that could be read as more than a value is
// braced, a closing brace doubled inside. Plain values stay bare: not every
// driver reads braces around every keyword.
QString braced(const QString& value)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[^;{}=\s](?:[^;{}=]*[^;{}=\s])?$)"));
    if (value.isEmpty() || plain.match(value).hasMatch())
        return value;
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

ParamDirection directionOf(int columnType)
{
    switch (columnType) {
    case SQL_PARAM_INPUT_OUTPUT:
        return ParamDirection::InputOutput;
    case SQL_PARAM_OUTPUT:
        return ParamDirection::Output;
    case SQL_RETURN_VALUE:
        return ParamDirection::Result;
    default:
        return ParamDirection::Input;
    }
}

} // namespace

OdbcDriver::OdbcDriver(QString odbcDriverName, Dialect dialect)
    : m_odbcDriverName(std::move(odbcDriverName)), m_dialect(dialect)
{
}

OdbcDriver::~OdbcDriver() = default;

void OdbcDriver::open(const ConnectionSettings& settings)
{
    const CNumbersWhileDriverWorks numbers;
    m_session.reset();
    QStringList parts{QStringLiteral("DRIVER=") + braced(m_odbcDriverName)};
    if (!settings.server.isEmpty())
        parts.append(QStringLiteral("SERVER=") + braced(settings.server));
    if (settings.port > 0)
        parts.append(QStringLiteral("PORT=%1").arg(settings.port));
    if (!settings.database.isEmpty())
        parts.append(QStringLiteral("DATABASE=") + braced(settings.database));
    parts.append(QStringLiteral("UID=") + braced(settings.userName));
    parts.append(QStringLiteral("PWD=") + braced(settings.password));
    if (m_dialect == Dialect::SqlServer)
        parts.append(QStringLiteral("ClientCharset=UTF-8"));
    // psqlODBC probes an idle link itself and hands libpq's own options on.
    if (m_dialect == Dialect::PostgreSql && settings.keepaliveIdleSec > 0)
        parts.append(QStringLiteral("KeepaliveTime=%1;KeepaliveInterval=%2")
                         .arg(settings.keepaliveIdleSec)
                         .arg(std::max(1, settings.keepaliveIdleSec / 3)));
    if (m_dialect == Dialect::PostgreSql && settings.callTimeoutSec > 0)
        parts.append(QStringLiteral("pqopt=") +
                     braced(QStringLiteral("tcp_user_timeout=%1").arg(settings.callTimeoutSec * 1000)));
    // Further keywords of the ODBC driver come as provider options "ODBC.Keyword=value".
    for (const QString& option : settings.providerOptions) {
        const qsizetype eq = option.indexOf(u'=');
        const QString key = option.left(eq).trimmed();
        if (eq > 0 && key.startsWith(QLatin1String("ODBC."), Qt::CaseInsensitive) &&
            key.compare(QLatin1String("ODBC.Driver"), Qt::CaseInsensitive) != 0)
            parts.append(key.mid(5) + u'=' + braced(option.mid(eq + 1).trimmed()));
    }
    const QString connectionString = parts.join(u';');

    auto session = std::make_shared<OdbcSession>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &session->env)) ||
        !SQL_SUCCEEDED(
            SQLSetEnvAttr(session->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, session->env, &session->dbc)))
        throw connectError(QStringLiteral("the ODBC driver manager cannot be used"), settings);
    SQLSetConnectAttr(session->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(SQLULEN(connectTimeoutSec(settings))), 0);
    if (settings.callTimeoutSec > 0)
        SQLSetConnectAttr(session->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(SQLULEN(settings.callTimeoutSec)), 0);
    const SQLRETURN result = SQLDriverConnectW(session->dbc, nullptr, wide(connectionString), SQL_NTS, nullptr, 0,
                                               nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(result))
        throw connectError(diagnostics(SQL_HANDLE_DBC, session->dbc), settings);
    session->connected = true;
    session->callTimeoutSec = settings.callTimeoutSec;
    m_session = std::move(session);
}

bool OdbcDriver::connected() const
{
    return m_session && alive(*m_session);
}

void OdbcDriver::begin()
{
    if (inTransaction())
        throw DbError(QStringLiteral("a transaction is already open"), {}, QStringLiteral("BEGIN"));
    if (!connected())
        throw DbError(QStringLiteral("the connection is closed"), {}, QStringLiteral("BEGIN"));
    beginTransaction(*m_session);
}

void OdbcDriver::commit()
{
    if (!inTransaction())
        throw DbError(QStringLiteral("no transaction is open"), {}, QStringLiteral("COMMIT"));
    endTransaction(*m_session, SQL_COMMIT);
}

void OdbcDriver::rollback()
{
    if (inTransaction())
        endTransaction(*m_session, SQL_ROLLBACK);
}

bool OdbcDriver::inTransaction() const
{
    return m_session && m_session->inTransaction;
}

std::unique_ptr<Statement> OdbcDriver::prepareText(const QString& text, std::vector<int> occurrences,
                                                   StatementKind kind)
{
    if (!m_session)
        throw DbError(QStringLiteral("the connection is closed"), {}, text);
    const SQLHSTMT stmt = allocStatement(*m_session, text);
    auto statement = std::make_unique<OdbcStatement>(m_session, stmt, text, std::move(occurrences), kind);
    check(SQLPrepareW(stmt, wide(text), SQL_NTS), stmt, text);
    ++m_preparedCount;
    return statement;
}

std::unique_ptr<Statement> OdbcDriver::prepare(const ParsedStatement& statement)
{
    return prepareText(statement.render([](int, int) { return QStringLiteral("?"); }), statement.occurrences(),
                       statement.kind);
}

std::unique_ptr<ProcCall> OdbcDriver::prepareProc(const QString& name)
{
    const CNumbersWhileDriverWorks numbers; // the description's sizes come as text
    // The name goes into the call text: only a plain, possibly qualified, name.
    static const QRegularExpression plainName(
        QStringLiteral(R"(^[A-Za-z_#][A-Za-z0-9_$#@]*(\.[A-Za-z_#][A-Za-z0-9_$#@]*)?$)"));
    if (!plainName.match(name).hasMatch())
        throw DbError(QStringLiteral("stored procedure not found: %1").arg(name));
    if (!m_session)
        throw DbError(QStringLiteral("the connection is closed"));
    // PostgreSQL keeps unquoted names in lower case.
    const QString spelled = m_dialect == Dialect::PostgreSql ? name.toLower() : name;
    const qsizetype dot = spelled.indexOf(u'.');
    const QString schema = dot < 0 ? QString() : spelled.left(dot);
    const QString proc = spelled.mid(dot + 1);

    const SQLHSTMT stmt = allocStatement(*m_session, name);
    StatementHandle describe(m_session, stmt);
    const QString what = QStringLiteral("parameters of ") + name;
    check(SQLProcedureColumnsW(stmt, nullptr, 0, schema.isEmpty() ? nullptr : wide(schema),
                               schema.isEmpty() ? 0 : SQL_NTS, wide(proc), SQL_NTS, nullptr, 0),
          stmt, what);
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns), stmt, what);
    const std::unique_ptr<ResultSet> rows = fetchAll(stmt, columns, what);

    QList<ProcParam> params;
    std::vector<Declared> declared;
    for (const std::vector<Cell>& row : rows->rows) {
        // The name is a search pattern ("_" matches any character) and SQL
        // Server adds ";1": keep the rows of this very procedure.
        if (row[2].text.section(u';', 0, 0).compare(proc, Qt::CaseInsensitive) != 0)
            continue;
        const int columnType = row[4].text.toInt();
        if (columnType == SQL_RESULT_COL)
            continue;
        const ParamDirection direction = directionOf(columnType);
        QString paramName = row[3].text;
        if (paramName.startsWith(u'@'))
            paramName.remove(0, 1);
        if (direction == ParamDirection::Result)
            paramName = QStringLiteral("result");
        params.append(ProcParam{paramName, direction, row[6].text});
        declared.push_back({static_cast<SQLSMALLINT>(row[5].text.toInt()), row[7].text.toULongLong(),
                            static_cast<SQLSMALLINT>(row[9].text.toInt())});
    }
    if (params.isEmpty()) {
        check(SQLFreeStmt(stmt, SQL_CLOSE), stmt, what);
        check(SQLProceduresW(stmt, nullptr, 0, schema.isEmpty() ? nullptr : wide(schema),
                             schema.isEmpty() ? 0 : SQL_NTS, wide(proc), SQL_NTS),
              stmt, what);
        check(SQLNumResultCols(stmt, &columns), stmt, what);
        if (fetchAll(stmt, columns, what)->rows.empty())
            throw DbError(QStringLiteral("stored procedure not found: %1").arg(name));
    }

    if (m_dialect == Dialect::PostgreSql) {
        QStringList arguments;
        std::vector<int> occurrences;
        for (const ProcParam& param : params)
            if (takesValue(param.direction)) {
                occurrences.push_back(static_cast<int>(occurrences.size()));
                arguments.append(QStringLiteral("?::") + param.typeName);
            }
        const QString call = QStringLiteral("select * from %1(%2)").arg(spelled, arguments.join(QStringLiteral(", ")));
        return makeRowProcCall(std::move(params), prepareText(call, std::move(occurrences), StatementKind::Other));
    }

    const bool hasResult = !params.isEmpty() && params.front().direction == ParamDirection::Result;
    const qsizetype placeholders = params.size() - (hasResult ? 1 : 0);
    QStringList marks(placeholders, QStringLiteral("?"));
    const QString call =
        QStringLiteral("{%1call %2(%3)}")
            .arg(hasResult ? QStringLiteral("? = ") : QString(), name, marks.join(QStringLiteral(", ")));
    const SQLHSTMT callStmt = allocStatement(*m_session, call);
    auto procCall = std::make_unique<OdbcProcCall>(m_session, callStmt, call, std::move(params), std::move(declared));
    check(SQLPrepareW(callStmt, wide(call), SQL_NTS), callStmt, call);
    ++m_preparedCount;
    return procCall;
}

} // namespace jrx::db
