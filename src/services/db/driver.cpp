#include "services/db/driver.h"

#include "services/db/db_error.h"
#include "services/db/odbc_driver.h"
#include "services/db/pg_driver.h"

#include <algorithm>

namespace jrx::db {
namespace {

QString providerOption(const ConnectionSettings& settings, const QString& key)
{
    for (const QString& option : settings.providerOptions) {
        const qsizetype eq = option.indexOf(u'=');
        if (eq > 0 && option.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return option.mid(eq + 1).trimmed();
    }
    return {};
}

class RowProcCall : public ProcCall {
public:
    RowProcCall(QList<ProcParam> params, std::unique_ptr<Statement> statement)
        : m_params(std::move(params)), m_statement(std::move(statement))
    {
    }

    bool stale() const override { return m_statement->stale(); }
    const QList<ProcParam>& params() const override { return m_params; }

    std::vector<Cell> execute(const std::vector<Value>& values) override
    {
        std::vector<Value> inputs;
        for (qsizetype i = 0; i < m_params.size(); ++i)
            if (takesValue(m_params[i].direction))
                inputs.push_back(i < static_cast<qsizetype>(values.size()) ? values[i] : Value{});
        const Outcome outcome = m_statement->execute(inputs);
        std::vector<Cell> cells(m_params.size());
        if (!outcome.rows || outcome.rows->rows.empty())
            return cells;
        const std::vector<Cell>& row = outcome.rows->rows.front();
        for (qsizetype i = 0; i < m_params.size(); ++i) {
            const ProcParam& param = m_params[i];
            if (param.direction == ParamDirection::Input)
                continue;
            const int column = param.direction == ParamDirection::Result ? 0 : outcome.rows->indexOf(param.name);
            if (column >= 0 && column < static_cast<int>(row.size()))
                cells[i] = row[column];
        }
        return cells;
    }

private:
    QList<ProcParam> m_params;
    std::unique_ptr<Statement> m_statement;
};

} // namespace

bool takesValue(ParamDirection direction)
{
    return direction == ParamDirection::Input || direction == ParamDirection::InputOutput;
}

std::unique_ptr<ProcCall> makeRowProcCall(QList<ProcParam> params, std::unique_ptr<Statement> statement)
{
    return std::make_unique<RowProcCall>(std::move(params), std::move(statement));
}

std::unique_ptr<Driver> makeDriver(const ConnectionSettings& settings)
{
    const QString odbcDriver = providerOption(settings, QStringLiteral("ODBC.Driver"));
    const QString provider = settings.providerName.trimmed();
    if (provider.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0)
        return std::make_unique<OdbcDriver>(odbcDriver.isEmpty() ? QStringLiteral("FreeTDS") : odbcDriver,
                                            OdbcDriver::Dialect::SqlServer);
    if (connectsThroughLibpq(settings))
        return std::make_unique<PgDriver>();
    if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return std::make_unique<OdbcDriver>(odbcDriver, OdbcDriver::Dialect::PostgreSql);
    throw DbError(QStringLiteral("cannot connect to database: unknown provider \"%1\"").arg(settings.providerName));
}

bool connectsThroughLibpq(const ConnectionSettings& settings)
{
    return settings.providerName.trimmed().compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0 &&
        providerOption(settings, QStringLiteral("ODBC.Driver")).isEmpty();
}

DbError connectError(const QString& reason, const ConnectionSettings& settings)
{
    QString shown = reason;
    if (!settings.password.isEmpty())
        shown.replace(settings.password, QStringLiteral("********"));
    return DbError(QStringLiteral("cannot connect to database: %1").arg(shown));
}

DbError callTimeoutError(int seconds, const QString& statement)
{
    return DbError(QStringLiteral("the database server did not answer within %1 s").arg(seconds),
                   QString::fromLatin1(kTimedOutState), statement);
}

int connectTimeoutSec(const ConnectionSettings& settings)
{
    return settings.callTimeoutSec > 0 ? std::clamp(settings.callTimeoutSec, 2, 15) : 15;
}

} // namespace jrx::db
