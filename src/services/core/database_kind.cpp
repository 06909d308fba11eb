#include "services/core/database_kind.h"

#include "services/core/deployment_settings.h"
#include "services/core/text_normalize.h"

namespace jrx::core {

bool applyDatabaseKind(const QString& kind, db::ConnectionSettings& settings)
{
    const QString upper = asciiUpper(kind);
    if (upper == QLatin1String("PGSQL")) {
        settings.providerName = QStringLiteral("PostgreSQL");
        settings.port = 5432;
        return true;
    }
    if (upper == QLatin1String("MSSQL")) {
        settings.providerName = QStringLiteral("SQL Server");
        settings.port = 1433;
        return true;
    }
    return false;
}

QString unknownDatabaseKindMessage(const QString& kind)
{
    return QStringLiteral("ไม่สามรถ Connect Database ") + asciiUpper(kind) + QStringLiteral(" ได้ !!");
}

void applyDatabaseAccount(db::ConnectionSettings& settings)
{
    const DeploymentSettings& deployment = deploymentSettings();
    settings.userName = deployment.dbUser;
    settings.password = deployment.dbPassword;
    settings.behindTransactionPooler = deployment.dbPooler == DbPooler::Transaction;
    settings.loginPrompt = false;
}

void applyServerBounds(db::ConnectionSettings& settings)
{
    const DeploymentSettings& deployment = deploymentSettings();
    settings.callTimeoutSec = deployment.dbCallTimeoutSec;
    settings.keepaliveIdleSec = deployment.dbKeepaliveIdleSec;
}

db::ConnectionSettings defaultConnectionSettings(const QString& database)
{
    db::ConnectionSettings settings;
    settings.providerName = QStringLiteral("SQL Server");
    settings.port = 5432;
    settings.server = deploymentSettings().dbServer;
    settings.database = database;
    settings.providerOptions = {QStringLiteral("PostgreSQL.UseUnicode=True")};
    applyDatabaseAccount(settings);
    applyServerBounds(settings);
    return settings;
}

std::optional<db::ConnectionSettings> moduleConnectionSettings(db::ConnectionSettings base, const QString& kind,
                                                               const QString& server, const QString& database)
{
    if (!applyDatabaseKind(kind, base))
        return std::nullopt;
    if (const int port = deploymentSettings().dbPort; port > 0)
        base.port = port;
    base.server = server;
    applyDatabaseAccount(base);
    applyServerBounds(base);
    base.database = database;
    return base;
}

} // namespace jrx::core
