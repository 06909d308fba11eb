#pragma once

#include <QString>

namespace jrx::report {

// The text with every ASCII digit written as the Thai digit of the same
// value (0 as ๐ ... 9 as ๙); everything else unchanged. It works on text
// already formatted, so any number or date pattern can be shown in Thai
// digits: "12/12/2569" becomes "๑๒/๑๒/๒๕๖๙".
QString withThaiDigits(const QString& text);

} // namespace jrx::report
