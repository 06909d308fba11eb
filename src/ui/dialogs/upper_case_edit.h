#pragma once

class QLineEdit;

namespace jrx::dialogs {

// Forces what the user types or pastes into a line edit to upper case. Text
// the program sets with setText() is left as it is.
void forceUpperCase(QLineEdit* edit);

} // namespace jrx::dialogs
