#include "services/db/stored_proc.h"

#include "services/base/hidden.h"
#include "services/db/bound_params.h"
#include "services/db/cell_value.h"
#include "services/db/connection_gate.h"
#include "services/db/connection_use.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/statement_kind.h"

namespace jrx::db {

namespace {

// The server's description of the procedure, the values set and the outputs
// of the last call.
struct Described {
    std::unique_ptr<ProcCall> call;
    BoundParams params;
    std::vector<Cell> outputs;
};

} // namespace

struct JRX_HIDDEN StoredProc::Private {
    // The description goes with the connection.
    explicit Private(StoredProc& proc) : connection(proc, [this] { described.reset(); }) { }

    Connection& usableConnection() const; // raises when there is no connection or no name
    void describe(Driver& driver); // asks the server for the parameter list
    DbError paramNotFound(const QString& name) const;
    int paramIndex(const QString& name) const; // raises "parameter not found"
    Cell paramCell(const QString& name) const; // an output as returned, an input as set

    ConnectionUse connection;
    QString procName;
    std::unique_ptr<Described> described; // none until prepared
};

Connection& StoredProc::Private::usableConnection() const
{
    if (!connection.get())
        throw DbError(QStringLiteral("the stored procedure %1 has no connection").arg(procName));
    if (procName.trimmed().isEmpty())
        throw DbError(QStringLiteral("the stored procedure has no name"));
    return *connection.get();
}

void StoredProc::Private::describe(Driver& driver)
{
    auto next = std::make_unique<Described>();
    next->call = driver.prepareProc(procName.trimmed());
    QStringList names;
    for (const ProcParam& param : next->call->params())
        names.append(param.name);
    next->params = BoundParams(names);
    next->outputs.resize(names.size());
    described = std::move(next);
}

DbError StoredProc::Private::paramNotFound(const QString& name) const
{
    return DbError(QStringLiteral("parameter not found: %1 (stored procedure %2)").arg(name, procName));
}

int StoredProc::Private::paramIndex(const QString& name) const
{
    const int index = described ? described->params.indexOf(name) : -1;
    if (index < 0)
        throw paramNotFound(name);
    return index;
}

Cell StoredProc::Private::paramCell(const QString& name) const
{
    const int index = paramIndex(name);
    if (described->call->params()[index].direction != ParamDirection::Input)
        return described->outputs[index];
    const Value& value = described->params.values()[index];
    return std::holds_alternative<std::monostate>(value) ? Cell() : Cell::ofText(valueAsText(value));
}

StoredProc::StoredProc(QObject* owner) : QObject(owner), d(std::make_unique<Private>(*this))
{
}

StoredProc::~StoredProc() = default;

void StoredProc::setConnection(Connection* connection)
{
    d->connection.set(connection);
}

Connection* StoredProc::connection() const
{
    return d->connection.get();
}

void StoredProc::setProcName(const QString& name)
{
    unprepare();
    d->procName = name;
}

const QString& StoredProc::procName() const
{
    return d->procName;
}

void StoredProc::prepare()
{
    ConnectionGate(d->usableConnection()).run([this](Driver& driver) { d->describe(driver); }, StatementKind::Other);
}

void StoredProc::unprepare()
{
    d->described.reset();
}

bool StoredProc::prepared() const
{
    return d->described != nullptr;
}

const QList<ProcParam>& StoredProc::params() const
{
    static const QList<ProcParam> none;
    return d->described ? d->described->call->params() : none;
}

void StoredProc::setParam(const QString& name, const Value& value)
{
    if (!prepared())
        prepare();
    if (!d->described->params.set(name, value))
        throw d->paramNotFound(name);
}

// Out of line, so that libjrxlib-ui.so calls these instead of keeping copies.
void StoredProc::setParamText(const QString& name, const QString& value)
{
    setParam(name, value);
}

void StoredProc::setParamInteger(const QString& name, int64_t value)
{
    setParam(name, value);
}

void StoredProc::setParamFloat(const QString& name, double value)
{
    setParam(name, value);
}

void StoredProc::setParamDateTime(const QString& name, TDateTime value)
{
    setParam(name, value);
}

void StoredProc::execProc()
{
    ConnectionGate gate(d->usableConnection());
    gate.run(
        [this](Driver& driver) {
            if (!prepared())
                d->describe(driver);
            // A connection opened again since the procedure was described has a
            // new session: describe it there, keeping the values set so far.
            if (d->described->call->stale()) {
                const BoundParams kept = d->described->params;
                d->describe(driver);
                for (qsizetype i = 0; i < kept.names().size(); ++i)
                    if (!d->described->params.set(kept.names()[i], kept.values()[i]))
                        throw d->paramNotFound(kept.names()[i]);
            }
            d->described->outputs = d->described->call->execute(d->described->params.values());
        },
        StatementKind::Other);
}

QString StoredProc::paramAsText(const QString& name) const
{
    return cellAsText(d->paramCell(name), FieldKind::Text);
}

int32_t StoredProc::paramAsInteger(const QString& name) const
{
    return cellAsInteger(d->paramCell(name), FieldKind::Text);
}

long double StoredProc::paramAsFloat(const QString& name) const
{
    return cellAsFloat(d->paramCell(name), FieldKind::Text);
}

void StoredProc::close()
{
    if (d->described)
        d->described->outputs.assign(d->described->outputs.size(), Cell());
}

} // namespace jrx::db
