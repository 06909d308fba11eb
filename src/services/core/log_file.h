#pragma once

#include <QString>

namespace jrx::core {

// Also writes every message of the library's logging categories (jrx.*) to the
// file at `path`, appending one line per message: time, level, category, text.
// Messages keep going to the handler that was installed before (the console by
// default). A later call switches to another file; an empty path stops writing
// to a file. Throws jrx::Error when the file cannot be opened for appending.
void installLogFile(const QString& path);

} // namespace jrx::core
