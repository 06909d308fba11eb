#pragma once

// The private part of an exported class (its `struct Private`, defined in a
// .cpp) would take the class's visibility and so be exported with it: this
// keeps it, and whatever its members make, out of the library's dynamic
// symbols. Not installed: no host sees a private part.
#if defined(_WIN32)
#define JRX_HIDDEN
#else
#define JRX_HIDDEN __attribute__((visibility("hidden")))
#endif
