#pragma once

#include <QString>

namespace jrx::core {

// The host suite's own text rules, which differ from QString's: trimming
// removes blanks and control characters (everything up to U+0020) and nothing
// else, and case changes touch the ASCII letters only, so Thai text and other
// letters pass through unchanged.
QString trimBlanks(const QString& text);
QString asciiUpper(const QString& text);
QString asciiLower(const QString& text);

} // namespace jrx::core
