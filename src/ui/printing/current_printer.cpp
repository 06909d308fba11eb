#include "ui/printing/current_printer.h"

#include "services/base/logging.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace jrx::printing {

namespace {

// Empty until the user picks a printer: the system's default is then asked
// afresh, as a new default set meanwhile by the operator should count.
QString& chosenPrinter()
{
    static QString name;
    return name;
}

} // namespace

QString currentPrinterName()
{
    const QString& chosen = chosenPrinter();
    return chosen.isEmpty() ? QPrinterInfo::defaultPrinterName() : chosen;
}

void forgetChosenPrinter()
{
    chosenPrinter().clear();
}

void runPrinterSetup(QWidget* parent)
{
    QPrinter printer;
    const QString current = currentPrinterName();
    if (!current.isEmpty())
        printer.setPrinterName(current);
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions({}); // a choice of printer, not of pages or copies
    if (dialog.exec() != QDialog::Accepted)
        return;
    chosenPrinter() = printer.printerName();
    qCInfo(lcReport).noquote() << "current printer:" << chosenPrinter();
}

} // namespace jrx::printing
