// For programs that link the library's archives, the user interface
// included (the tests, the benchmarks): the user interface is installed
// before main, as loading libjrxlib-ui.so installs it for a host.
#include "ui/JRXLibUi.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    jrx::core::installUiServices(jrxUiServices());
    return true;
}();

} // namespace
