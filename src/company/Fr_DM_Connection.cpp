// The company connection's settings, applied afresh before every connect.

#include "company/Fr_DM.h"

#include "config/Fr_DmConfig.h"
#include "core/database_kind.h"
#include "core/text_normalize.h"
#include "platform/db/connection.h"
#include "platform/ui/message_box.h"

bool TDM::ConnectDatabase(const QString& DatabaseType)
{
    DmConfig->DatabaseName = jrx::core::asciiLower(jrx::core::trimBlanks(DmConfig->DatabaseName));
    DmConfig->ParamNo = jrx::core::trimBlanks(DmConfig->ParamNo);

    jrx::db::ConnectionSettings settings = PGDATA->settings();
    if (!jrx::core::applyDatabaseKind(DatabaseType, settings)) {
        jrx::ui::showPlainMessage(jrx::core::unknownDatabaseKindMessage(DatabaseType));
        return true;
    }

    PGDATA->close();
    settings.server = DmConfig->GetServerList();
    jrx::core::applyDatabaseAccount(settings);
    settings.database = DmConfig->DatabaseName;
    PGDATA->settings() = settings;
    return true;
}

void TDM::PGDATABeforeConnect()
{
    DmConfig->DatabaseType = DmConfig->GetDatabaseType();
    ConnectDatabase(DmConfig->DatabaseType);
}
