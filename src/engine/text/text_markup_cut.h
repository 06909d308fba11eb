#pragma once

#include <QString>
#include <utility>

namespace jrx::report {

// A text cut after `codePoints` characters of what it shows, as a text
// broken over two boxes is: the line break at the cut is dropped. Plain
// text is cut as it stands; Pango markup is walked by the characters it
// shows (a tag shows none, an entity one), and the elements still open at
// the cut are closed before it and opened again after it, so both sides
// stay balanced.
std::pair<QString, QString> cutPlainText(const QString& text, int codePoints);
std::pair<QString, QString> cutMarkup(const QString& markup, int codePoints);

} // namespace jrx::report
