#pragma once

#include <QString>

class QDialog;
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

// What every window nobody can answer leaves behind: `window` is shown as it
// would be seen (sized and placed), saved as `kind`-N.png (saveSnapshot; N
// counts the windows of that kind in this process), hidden again, and the
// answer is logged: "unattended run: answered `what` with `answer`". The
// caller then answers the window itself.
void recordUnanswered(QWidget& window, const QString& kind, const QString& what, const QString& answer);

// For a modal dialog about to wait for its user. Where nobody can answer,
// the dialog is shown (its show step runs), recorded as above (its class as
// the kind, its class and caption as what was answered) and closed as its
// close box closes it (reject()); true then, and the caller returns the
// dialog's result instead of waiting. False, with nothing done, where
// somebody can answer.
bool closedWhereNobodyCanAnswer(QDialog& dialog);

} // namespace jrx::ui
