#pragma once

#include "services/db/connection.h"

#include <QString>
#include <optional>

namespace jrx::core {

// The database kinds of databasetype.dat, compared without regard to letter
// case: "PGSQL" chooses provider "PostgreSQL" on port 5432, "MSSQL" provider
// "SQL Server" on port 1433. Returns false, changing nothing, for any other
// kind (blanks count: "PGSQL " is refused).
bool applyDatabaseKind(const QString& kind, db::ConnectionSettings& settings);

// "ไม่สามรถ Connect Database " + the upper-cased kind + " ได้ !!", the message
// for a kind applyDatabaseKind refuses.
QString unknownDatabaseKindMessage(const QString& kind);

// The deployment's database account, whether a transaction pooler stands
// before the server, and the login prompt off, so the platform never asks the
// user for credentials.
void applyDatabaseAccount(db::ConnectionSettings& settings);

// The deployment's call timeout and keepalive idle time.
void applyServerBounds(db::ConnectionSettings& settings);

// What a connection component holds before its first connect: provider
// "SQL Server", port 5432, the deployment's account, bounds and default
// server, the Unicode option, and the given database.
db::ConnectionSettings defaultConnectionSettings(const QString& database);

// base as a module connects with it: the kind's provider and port (the
// deployment's port setting instead, when it has one), the server, the
// deployment's account and bounds, and the database. Nothing for a kind
// applyDatabaseKind refuses.
std::optional<db::ConnectionSettings> moduleConnectionSettings(db::ConnectionSettings base, const QString& kind,
                                                               const QString& server, const QString& database);

} // namespace jrx::core
