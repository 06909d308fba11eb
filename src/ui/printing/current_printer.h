#pragma once

#include <QString>

class QWidget;

namespace jrx::printing {

// The printer that preview and print name. Until the user picks one in the
// printer setup it is the system's default printer (empty when the system
// has none); a printer picked there stays current for the rest of the
// library's life, across print dialogs, until the host closes the library.
QString currentPrinterName();

// Forgets the printer picked in the setup, as closing the library does: a
// start after the close begins on the system's default again.
void forgetChosenPrinter();

// Runs the platform's printer setup dialog over `parent`, starting on the
// current printer. The printer chosen there, when the user confirms, becomes
// the current printer; a cancelled dialog changes nothing.
void runPrinterSetup(QWidget* parent);

} // namespace jrx::printing
