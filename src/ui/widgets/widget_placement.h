#pragma once

class QWidget;

namespace jrx::ui {

// Moves a top-level widget so that its centre lies on the centre of the
// host's active top-level window, whatever its class (the active window, else
// the first visible top-level window other than the widget and its own
// children), or of the available area of the primary screen when the host
// shows none, as during the library's start-up. Call it once the widget has
// its final size (for a dialog: from its showEvent).
void centreOverActiveWindowOrScreen(QWidget* widget);

// Gives every push button inside `widget` the hand-pointer cursor.
void setHandCursorOnButtons(QWidget* widget);

} // namespace jrx::ui
