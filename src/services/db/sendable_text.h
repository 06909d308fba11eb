#pragma once

#include "services/db/value.h"

#include <QString>

namespace jrx::db {

// Raises DbError naming the parameter when `value` is text that no server
// would receive as it stands: a NUL character (the server would take the text
// as ending there) or half of a UTF-16 surrogate pair (sent as "?", or joined
// with the next character). Other values pass.
void requireSendable(const QString& paramName, const Value& value);

} // namespace jrx::db
