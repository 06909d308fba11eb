// The company connection's settings, applied afresh before every connect.

#include "company/Fr_DM.h"

#include "config/Fr_DmConfig.h"
#include "core/database_kind.h"
#include "core/text_normalize.h"
#include "core/ui_services.h"
#include "platform/db/connection.h"

jrx::db::ConnectionSettings TDM::initialSettings()
{
    return jrx::core::defaultConnectionSettings(QStringLiteral("wep"));
}

bool TDM::ConnectDatabase(const QString& DatabaseType)
{
    DmConfig->DatabaseName = jrx::core::asciiLower(jrx::core::trimBlanks(DmConfig->DatabaseName));
    DmConfig->ParamNo = jrx::core::trimBlanks(DmConfig->ParamNo);

    const auto settings = jrx::core::moduleConnectionSettings(PGDATA->settings(), DatabaseType,
                                                              DmConfig->GetServerList(), DmConfig->DatabaseName);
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
