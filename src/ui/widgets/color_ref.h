#pragma once

#include <QColor>

namespace jrx::ui {

// Colours are kept as the integers the databases and the run context store:
// blue * 65536 + green * 256 + red. Bits above the blue byte are ignored.
QColor fromColorRef(int colorRef);

} // namespace jrx::ui
