#include "ui/widgets/color_ref.h"

namespace jrx::ui {

QColor fromColorRef(int colorRef)
{
    return QColor(colorRef & 0xff, (colorRef >> 8) & 0xff, (colorRef >> 16) & 0xff);
}

} // namespace jrx::ui
