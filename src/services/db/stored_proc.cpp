#include "services/db/stored_proc.h"

#include "services/db/cell_value.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/names.h"
#include "services/db/sendable_text.h"

namespace jrx::db {

// The server's description of the procedure, the values set and the outputs
// of the last call.
struct StoredProc::State {
    std::unique_ptr<ProcCall> call;
    std::vector<Value> values;
    std::vector<Cell> outputs;
};

StoredProc::StoredProc(QObject* owner) : QObject(owner)
{
}

StoredProc::~StoredProc() = default;

void StoredProc::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    unprepare();
    if (m_connection)
        disconnect(m_connection, &QObject::destroyed, this, nullptr);
    m_connection = connection;
    if (m_connection)
        connect(m_connection, &QObject::destroyed, this, [this] {
            unprepare();
            m_connection = nullptr;
        });
}

void StoredProc::setProcName(const QString& name)
{
    unprepare();
    m_procName = name;
}

Connection& StoredProc::usableConnection() const
{
    if (!m_connection)
        throw DbError(QStringLiteral("the stored procedure %1 has no connection").arg(m_procName));
    if (m_procName.trimmed().isEmpty())
        throw DbError(QStringLiteral("the stored procedure has no name"));
    return *m_connection;
}

void StoredProc::prepare()
{
    usableConnection().run([this](Driver& driver) { describe(driver); }, StatementKind::Other);
}

void StoredProc::describe(Driver& driver)
{
    auto state = std::make_unique<State>();
    state->call = driver.prepareProc(m_procName.trimmed());
    state->values.resize(state->call->params().size());
    state->outputs.resize(state->call->params().size());
    m_state = std::move(state);
}

void StoredProc::unprepare()
{
    m_state.reset();
}

bool StoredProc::prepared() const
{
    return m_state != nullptr;
}

const QList<ProcParam>& StoredProc::params() const
{
    static const QList<ProcParam> none;
    return m_state ? m_state->call->params() : none;
}

int StoredProc::paramIndex(const QString& name) const
{
    const QList<ProcParam>& list = params();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (sameName(list[i].name, name))
            return static_cast<int>(i);
    throw DbError(QStringLiteral("parameter not found: %1 (stored procedure %2)").arg(name, m_procName));
}

void StoredProc::setParam(const QString& name, const Value& value)
{
    if (!prepared())
        prepare();
    const int index = paramIndex(name);
    requireSendable(name, value);
    m_state->values[index] = value;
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
    usableConnection().run(
        [this](Driver& driver) {
            if (!prepared())
                describe(driver);
            // A connection opened again since the procedure was described has a
            // new session: describe it there, keeping the values set so far.
            if (m_state->call->stale()) {
                std::vector<std::pair<QString, Value>> kept;
                for (qsizetype i = 0; i < params().size(); ++i)
                    kept.emplace_back(params()[i].name, m_state->values[i]);
                describe(driver);
                for (const auto& [name, value] : kept)
                    m_state->values[paramIndex(name)] = value;
            }
            m_state->outputs = m_state->call->execute(m_state->values);
        },
        StatementKind::Other);
}

Cell StoredProc::paramCell(const QString& name) const
{
    const int index = paramIndex(name);
    if (params()[index].direction != ParamDirection::Input)
        return m_state->outputs[index];
    const Value& value = m_state->values[index];
    return std::holds_alternative<std::monostate>(value) ? Cell() : Cell::ofText(valueAsText(value));
}

QString StoredProc::paramAsText(const QString& name) const
{
    return cellAsText(paramCell(name), FieldKind::Text);
}

int32_t StoredProc::paramAsInteger(const QString& name) const
{
    return cellAsInteger(paramCell(name), FieldKind::Text);
}

long double StoredProc::paramAsFloat(const QString& name) const
{
    return cellAsFloat(paramCell(name), FieldKind::Text);
}

void StoredProc::close()
{
    if (m_state)
        m_state->outputs.assign(m_state->outputs.size(), Cell());
}

} // namespace jrx::db
