#pragma once

#include <QLoggingCategory>

namespace jrx::db {

// Connections, failures and server errors of the database layer. Settings are
// logged without the password.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

} // namespace jrx::db
