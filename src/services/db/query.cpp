#include "services/db/query.h"

#include "services/db/cell_value.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/result_set.h"
#include "services/db/sendable_text.h"
#include "services/db/statement_parser.h"

namespace jrx::db {

// The statement as parsed, its bound values and its server-side statement,
// kept while the text stays the same.
struct Query::Parsed {
    ParsedStatement statement;
    std::vector<Value> values;
    std::unique_ptr<Statement> prepared;
};

Query::Query(QObject* owner) : QObject(owner)
{
}

Query::~Query() = default;

void Query::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    close();
    if (m_connection)
        disconnect(m_connection, &QObject::destroyed, this, nullptr);
    m_connection = connection;
    if (m_parsed)
        m_parsed->prepared.reset();
    if (m_connection)
        connect(m_connection, &QObject::destroyed, this, [this] {
            close();
            m_connection = nullptr;
            if (m_parsed)
                m_parsed->prepared.reset();
        });
}

void Query::setSql(const QStringList& lines)
{
    close();
    m_sql = lines;
    m_parsed.reset();
}

void Query::clearSql()
{
    setSql({});
}

void Query::addSql(const QString& line)
{
    close();
    m_sql.append(line);
    m_parsed.reset();
}

QString Query::statement() const
{
    return m_sql.join(u'\n');
}

Query::Parsed& Query::parsed() const
{
    if (!m_parsed) {
        m_parsed = std::make_unique<Parsed>();
        m_parsed->statement = parseStatement(statement());
        m_parsed->values.resize(m_parsed->statement.names.size());
    }
    return *m_parsed;
}

void Query::setParam(const QString& name, const Value& value)
{
    Parsed& p = parsed();
    const int index = p.statement.indexOf(name);
    if (index < 0)
        throw DbError(QStringLiteral("parameter not found: %1").arg(name), {}, statement());
    requireSendable(name, value);
    p.values[index] = value;
}

// Out of line, so that libjrxlib-ui.so calls these instead of keeping copies.
void Query::setParamText(const QString& name, const QString& value)
{
    setParam(name, value);
}

void Query::setParamInteger(const QString& name, int64_t value)
{
    setParam(name, value);
}

void Query::setParamFloat(const QString& name, double value)
{
    setParam(name, value);
}

void Query::setParamDateTime(const QString& name, TDateTime value)
{
    setParam(name, value);
}

QStringList Query::paramNames() const
{
    return parsed().statement.names;
}

Statement& Query::preparedStatement()
{
    if (!m_connection)
        throw DbError(QStringLiteral("the query has no connection"), {}, statement());
    Parsed& p = parsed();
    if (p.statement.isBlank())
        throw DbError(QStringLiteral("the query has no SQL statement"));
    Driver& driver = m_connection->driver();
    if (!p.prepared || p.prepared->stale()) {
        p.prepared.reset();
        p.prepared = driver.prepare(p.statement);
    }
    return *p.prepared;
}

Outcome Query::run(bool prepareOnly)
{
    if (!m_connection)
        throw DbError(QStringLiteral("the query has no connection"), {}, statement());
    Outcome outcome;
    // Only running a statement may end a transaction; preparing it does nothing.
    const StatementKind kind = prepareOnly ? StatementKind::Other : parsed().statement.kind;
    m_connection->run(
        [&](Driver&) {
            Statement& prepared = preparedStatement();
            if (prepareOnly)
                prepared.check();
            else
                outcome = prepared.execute(m_parsed->values);
        },
        kind);
    return outcome;
}

void Query::prepare()
{
    run(true);
}

void Query::open()
{
    close();
    Outcome outcome = run(false);
    m_result = outcome.rows ? std::move(outcome.rows) : std::make_unique<ResultSet>();
    m_rowsAffected = outcome.rowsAffected;
    m_row = m_result->rows.empty() ? -1 : 0;
}

void Query::execSQL()
{
    close();
    m_rowsAffected = run(false).rowsAffected;
}

void Query::close()
{
    m_result.reset();
    m_row = -1;
}

bool Query::active() const
{
    return m_result != nullptr;
}

bool Query::isEmpty() const
{
    return !m_result || m_result->rows.empty();
}

int Query::recordCount() const
{
    return m_result ? static_cast<int>(m_result->rows.size()) : 0;
}

int Query::recNo() const
{
    return eof() ? -1 : m_row;
}

void Query::first()
{
    m_row = isEmpty() ? -1 : 0;
}

void Query::next()
{
    if (m_row >= 0 && m_row < recordCount())
        ++m_row;
}

void Query::moveTo(int row)
{
    if (isEmpty())
        m_row = -1;
    else
        m_row = row >= 0 && row < recordCount() ? row : recordCount();
}

bool Query::eof() const
{
    return m_row < 0 || m_row >= recordCount();
}

int Query::fieldCount() const
{
    return m_result ? static_cast<int>(m_result->columns.size()) : 0;
}

QString Query::fieldName(int index) const
{
    return index >= 0 && index < fieldCount() ? m_result->columns[index].name : QString();
}

FieldKind Query::fieldKind(int index) const
{
    return index >= 0 && index < fieldCount() ? m_result->columns[index].kind : FieldKind::Text;
}

QString Query::fieldText(int index) const
{
    return index >= 0 && index < fieldCount() ? cellAsText(cell(index), fieldKind(index)) : QString();
}

bool Query::hasField(const QString& name) const
{
    return m_result && m_result->indexOf(name) >= 0;
}

int Query::fieldIndex(const QString& name) const
{
    const int index = m_result ? m_result->indexOf(name) : -1;
    if (index < 0)
        throw DbError(QStringLiteral("field not found: %1").arg(name), {}, statement());
    return index;
}

const Cell& Query::cell(int index) const
{
    static const Cell none;
    return eof() ? none : m_result->rows[m_row][index];
}

bool Query::isNull(const QString& name) const
{
    return cell(fieldIndex(name)).null;
}

QString Query::fieldAsText(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsText(cell(index), fieldKind(index));
}

int32_t Query::fieldAsInteger(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsInteger(cell(index), fieldKind(index));
}

long double Query::fieldAsFloat(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsFloat(cell(index), fieldKind(index));
}

TDateTime Query::fieldAsDateTime(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsDateTime(cell(index), fieldKind(index));
}

bool Query::fieldAsBool(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsBool(cell(index), fieldKind(index));
}

QByteArray Query::fieldAsBytes(const QString& name) const
{
    const Cell& value = cell(fieldIndex(name));
    return value.bytes.isEmpty() ? value.text.toUtf8() : value.bytes;
}

QVariant Query::fieldValue(int index) const
{
    if (index < 0 || index >= fieldCount())
        return {};
    return cellAsVariant(cell(index), fieldKind(index));
}

int64_t Query::rowsAffected() const
{
    return m_rowsAffected;
}

} // namespace jrx::db
