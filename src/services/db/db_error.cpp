#include "services/db/db_error.h"

namespace jrx::db {

// The key function: the vtable and type information of DbError are emitted
// with it, here.
DbError::~DbError() = default;

} // namespace jrx::db
