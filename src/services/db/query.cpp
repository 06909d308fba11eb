#include "services/db/query.h"

#include "services/base/hidden.h"
#include "services/db/bound_params.h"
#include "services/db/cell_value.h"
#include "services/db/connection_gate.h"
#include "services/db/connection_use.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/result_set.h"
#include "services/db/statement_parser.h"

namespace jrx::db {

namespace {

// The statement as parsed, its bound values and its server-side statement,
// kept while the text stays the same.
struct Parsed {
    ParsedStatement statement;
    BoundParams params;
    std::unique_ptr<Statement> prepared;
};

} // namespace

struct JRX_HIDDEN Query::Private {
    // The result and the server-side statement go with the connection.
    explicit Private(Query& query)
        : connection(query, [this] {
              close();
              if (parsed)
                  parsed->prepared.reset();
          })
    {
    }

    QString statement() const { return sql.join(u'\n'); }
    Parsed& parsedStatement(); // made from the lines when first needed
    Statement& preparedStatement(); // prepares on the server unless still prepared
    // Prepares and (unless prepareOnly) runs the statement on the connection,
    // again on a new session when the server had ended the old one.
    Outcome run(bool prepareOnly);
    void close();
    void forgetStatement(); // after a change of the lines: closes and drops the statement as parsed
    bool eof() const;
    int recordCount() const;
    const Cell& cell(int index) const; // NULL when there is no current row

    ConnectionUse connection;
    QStringList sql;
    std::unique_ptr<Parsed> parsed; // the statement split at its parameters
    std::unique_ptr<ResultSet> result;
    int row = -1;
    int64_t rowsAffected = 0;
};

Parsed& Query::Private::parsedStatement()
{
    if (!parsed) {
        parsed = std::make_unique<Parsed>();
        parsed->statement = parseStatement(statement());
        parsed->params = BoundParams(parsed->statement.names);
    }
    return *parsed;
}

Statement& Query::Private::preparedStatement()
{
    if (!connection.get())
        throw DbError(QStringLiteral("the query has no connection"), {}, statement());
    Parsed& p = parsedStatement();
    if (p.statement.isBlank())
        throw DbError(QStringLiteral("the query has no SQL statement"));
    Driver& driver = ConnectionGate(*connection.get()).driver();
    if (!p.prepared || p.prepared->stale()) {
        p.prepared.reset();
        p.prepared = driver.prepare(p.statement);
    }
    return *p.prepared;
}

Outcome Query::Private::run(bool prepareOnly)
{
    if (!connection.get())
        throw DbError(QStringLiteral("the query has no connection"), {}, statement());
    Outcome outcome;
    // Only running a statement may end a transaction; preparing it does nothing.
    const StatementKind kind = prepareOnly ? StatementKind::Other : parsedStatement().statement.kind;
    ConnectionGate gate(*connection.get());
    gate.run(
        [&](Driver&) {
            Statement& prepared = preparedStatement();
            if (prepareOnly)
                prepared.check();
            else
                outcome = prepared.execute(parsed->params.values());
        },
        kind);
    return outcome;
}

void Query::Private::close()
{
    result.reset();
    row = -1;
}

void Query::Private::forgetStatement()
{
    close();
    parsed.reset();
}

bool Query::Private::eof() const
{
    return row < 0 || row >= recordCount();
}

int Query::Private::recordCount() const
{
    return result ? static_cast<int>(result->rows.size()) : 0;
}

const Cell& Query::Private::cell(int index) const
{
    static const Cell none;
    return eof() ? none : result->rows[row][index];
}

Query::Query(QObject* owner) : QObject(owner), d(std::make_unique<Private>(*this))
{
}

Query::~Query() = default;

void Query::setConnection(Connection* connection)
{
    d->connection.set(connection);
}

Connection* Query::connection() const
{
    return d->connection.get();
}

const QStringList& Query::sql() const
{
    return d->sql;
}

void Query::setSql(const QStringList& lines)
{
    d->sql = lines;
    d->forgetStatement();
}

void Query::clearSql()
{
    setSql({});
}

void Query::addSql(const QString& line)
{
    d->sql.append(line);
    d->forgetStatement();
}

QString Query::statement() const
{
    return d->statement();
}

void Query::setParam(const QString& name, const Value& value)
{
    if (!d->parsedStatement().params.set(name, value))
        throw DbError(QStringLiteral("parameter not found: %1").arg(name), {}, statement());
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
    return d->parsedStatement().params.names();
}

void Query::prepare()
{
    d->run(true);
}

void Query::open()
{
    d->close();
    Outcome outcome = d->run(false);
    d->result = outcome.rows ? std::move(outcome.rows) : std::make_unique<ResultSet>();
    d->rowsAffected = outcome.rowsAffected;
    d->row = d->result->rows.empty() ? -1 : 0;
}

void Query::execSQL()
{
    d->close();
    d->rowsAffected = d->run(false).rowsAffected;
}

void Query::close()
{
    d->close();
}

bool Query::active() const
{
    return d->result != nullptr;
}

bool Query::isEmpty() const
{
    return !d->result || d->result->rows.empty();
}

int Query::recordCount() const
{
    return d->recordCount();
}

int Query::recNo() const
{
    return eof() ? -1 : d->row;
}

void Query::first()
{
    d->row = isEmpty() ? -1 : 0;
}

void Query::next()
{
    if (d->row >= 0 && d->row < recordCount())
        ++d->row;
}

void Query::moveTo(int row)
{
    if (isEmpty())
        d->row = -1;
    else
        d->row = row >= 0 && row < recordCount() ? row : recordCount();
}

bool Query::eof() const
{
    return d->eof();
}

int Query::fieldCount() const
{
    return d->result ? static_cast<int>(d->result->columns.size()) : 0;
}

QString Query::fieldName(int index) const
{
    return index >= 0 && index < fieldCount() ? d->result->columns[index].name : QString();
}

FieldKind Query::fieldKind(int index) const
{
    return index >= 0 && index < fieldCount() ? d->result->columns[index].kind : FieldKind::Text;
}

QString Query::fieldText(int index) const
{
    return index >= 0 && index < fieldCount() ? cellAsText(d->cell(index), fieldKind(index)) : QString();
}

bool Query::hasField(const QString& name) const
{
    return d->result && d->result->indexOf(name) >= 0;
}

int Query::fieldIndex(const QString& name) const
{
    const int index = d->result ? d->result->indexOf(name) : -1;
    if (index < 0)
        throw DbError(QStringLiteral("field not found: %1").arg(name), {}, statement());
    return index;
}

bool Query::isNull(const QString& name) const
{
    return d->cell(fieldIndex(name)).null;
}

QString Query::fieldAsText(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsText(d->cell(index), fieldKind(index));
}

int32_t Query::fieldAsInteger(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsInteger(d->cell(index), fieldKind(index));
}

long double Query::fieldAsFloat(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsFloat(d->cell(index), fieldKind(index));
}

TDateTime Query::fieldAsDateTime(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsDateTime(d->cell(index), fieldKind(index));
}

bool Query::fieldAsBool(const QString& name) const
{
    const int index = fieldIndex(name);
    return cellAsBool(d->cell(index), fieldKind(index));
}

QByteArray Query::fieldAsBytes(const QString& name) const
{
    const Cell& value = d->cell(fieldIndex(name));
    return value.bytes.isEmpty() ? value.text.toUtf8() : value.bytes;
}

QVariant Query::fieldValue(int index) const
{
    if (index < 0 || index >= fieldCount())
        return {};
    return cellAsVariant(d->cell(index), fieldKind(index));
}

int64_t Query::rowsAffected() const
{
    return d->rowsAffected;
}

} // namespace jrx::db
