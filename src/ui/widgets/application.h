#pragma once

class QApplication;

namespace jrx::ui {

// The widget application object every window of the library needs.
//
// Returns the host's QApplication when it runs one. Otherwise makes one and
// keeps it for the rest of the process (the host may be no Qt program at all);
// its application name is then the host program's file name.
// When the machine has no display (neither DISPLAY nor WAYLAND_DISPLAY set) and
// QT_QPA_PLATFORM names no platform, the new application uses the offscreen
// platform instead of letting Qt abort the host's process.
//
// Throws jrx::Error when the host runs a Qt application object that cannot
// show widgets (a QCoreApplication or QGuiApplication).
QApplication* ensureApplication();

} // namespace jrx::ui
