#pragma once

#include <QString>

class QWidget;

namespace jrx::ui {

// Whether anybody can answer the library's windows. Nobody can when they are
// drawn offscreen (the machine has no display) or when the deployment asks
// for an unattended run: JRX_UNATTENDED_SNAPSHOTS names a folder, or
// JRX_UNATTENDED is "yes". JRX_UNATTENDED "no" says that a program of the
// host's own answers the windows although nobody sees them (the library's
// tests drive them so); any other value, or none, leaves the choice to the
// display. Read afresh at each call.
bool nobodyCanAnswer();

// Saves `widget` as the PNG file `fileName` in the folder
// JRX_UNATTENDED_SNAPSHOTS names, replacing a file of that name; does nothing
// when it names none. The folder is made when missing. Logs the file written,
// or that it could not be.
void saveSnapshot(QWidget* widget, const QString& fileName);

} // namespace jrx::ui
