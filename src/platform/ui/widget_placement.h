#pragma once

class QWidget;

namespace jrx::ui {

// Moves a top-level widget so that its centre lies on the centre of the
// application's main window (the first visible QMainWindow other than the
// widget itself), or of the available area of the primary screen when the
// application has none, as during the library's start-up. Call it once the
// widget has its final size (for a dialog: from its showEvent).
void centreOverMainWindowOrScreen(QWidget* widget);

// Gives every push button inside `widget` the hand-pointer cursor.
void setHandCursorOnButtons(QWidget* widget);

} // namespace jrx::ui
