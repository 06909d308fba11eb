// The company connection's settings, applied afresh before every connect.

#include "services/company/Fr_DM.h"

#include "services/company/Fr_DM_private.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/database_kind.h"
#include "services/core/text_normalize.h"
#include "services/core/ui_services.h"
#include "services/db/connection.h"

jrx::db::ConnectionSettings TDM::Private::initialSettings()
{
    return jrx::core::defaultConnectionSettings(QStringLiteral("wep"));
}

std::optional<jrx::db::ConnectionSettings> TDM::Private::companySettings(const jrx::db::ConnectionSettings& base,
                                                                         const QString& DatabaseType,
                                                                         const QString& Server,
                                                                         const QString& DatabaseName)
{
    return jrx::core::moduleConnectionSettings(base, DatabaseType, Server,
                                               jrx::core::asciiLower(jrx::core::trimBlanks(DatabaseName)));
}

void TDM::ConnectAhead(const QString& DatabaseType, const QString& Server, const QString& DatabaseName)
{
    if (const auto settings = Private::companySettings(Private::initialSettings(), DatabaseType, Server, DatabaseName))
        jrx::db::connectAhead(*settings);
}

bool TDM::ConnectDatabase(const QString& DatabaseType)
{
    DmConfig->DatabaseName = jrx::core::asciiLower(jrx::core::trimBlanks(DmConfig->DatabaseName));
    DmConfig->ParamNo = jrx::core::trimBlanks(DmConfig->ParamNo);

    const auto settings =
        Private::companySettings(PGDATA->settings(), DatabaseType, DmConfig->GetServerList(), DmConfig->DatabaseName);
    if (!settings) {
        jrx::core::uiServices().showPlainMessage(jrx::core::unknownDatabaseKindMessage(DatabaseType));
        return true;
    }
    PGDATA->close();
    PGDATA->settings() = *settings;
    return true;
}

void TDM::PGDATABeforeConnect()
{
    DmConfig->DatabaseType = DmConfig->GetDatabaseType();
    ConnectDatabase(DmConfig->DatabaseType);
}
