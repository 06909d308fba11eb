/*
 * Defines the database log category, with info as its lowest default level.
 */
#include "platform/db/db_log.h"

namespace jrx::db {

Q_LOGGING_CATEGORY(lcDb, "jrx.db", QtInfoMsg)

} // namespace jrx::db
