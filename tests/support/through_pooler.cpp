// Linked into a suite, it runs the library of every test there through the
// private transaction pooler (the suite needs the pgbouncer fixture).
#include "support/library_work_folder.h"

namespace {

[[maybe_unused]] const bool routed = [] {
    jrx::test::LibraryWorkFolder::routeThroughPooler();
    return true;
}();

} // namespace
