#include "services/base/error.h"

namespace jrx {

// The key function: the vtable and type information of Error are emitted
// with it, here.
Error::~Error() = default;

} // namespace jrx
