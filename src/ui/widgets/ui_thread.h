#pragma once

#include <QString>
#include <functional>

namespace jrx::ui {

// Every box, dialog and widget of the library is made on the user-interface
// thread: the thread of the application object, or, before there is one,
// the thread that asks for the first window (which makes the application
// object there). Qt's widgets belong to that thread alone.
bool onUiThread();

// For the entry of every box and dialog. On the user-interface thread it
// returns true and the caller shows its window. Asked from another thread
// it is a programming error: debug builds raise jrx::Error naming `what`;
// release builds hand `show` to the user-interface thread, which runs it
// when it next runs its events (an empty `show`: nothing is shown), and
// return false at once, so that the caller goes on with its window's
// default answer. An error `show` raises there goes to the error handler.
bool showOnUiThread(const QString& what, std::function<void()> show);

} // namespace jrx::ui
