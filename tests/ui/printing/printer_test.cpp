// Printing on the private CUPS queue: the printer chosen in the setup dialog
// stays current for later dialogs, and print sets the preview's toolbar.
#include "print_dialog_fixture.h"

#include "engine/preview/preview_window.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"
#include "ui/printing/current_printer.h"

#include "support/test_env.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace jrx::test;

namespace {

// Jobs the queue has finished writing (the backend writes NAME.tmp first).
QStringList printedJobs()
{
    QStringList jobs = QDir(serviceEnv("JRX_CUPS_OUT")).entryList(QDir::Files, QDir::Name);
    jobs.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".tmp")); });
    return jobs;
}

bool waitForJobs(int count)
{
    return QTest::qWaitFor([&] { return printedJobs().size() >= count; }, 15000);
}

QStringList visibleButtons(QWidget* preview)
{
    QStringList names;
    auto* view = preview->findChild<jrx::report::PreviewWindow*>();
    if (!view)
        return names;
    for (QAction* action : view->toolBar()->actions()) {
        if (!action->objectName().isEmpty() && action->isVisible())
            names << action->objectName();
    }
    return names;
}

} // namespace

class Printer : public PrintDialogTest { };

TEST_F(Printer, PrinterChosenInSetupIsUsedByTheNextDialog)
{
    const QString queue = serviceEnv("JRX_CUPS_QUEUE");
    ASSERT_NE(jrx::printing::currentPrinterName(), queue) << "the queue must not be current before the setup";
    const int jobsBefore = int(printedJobs().size());

    bool chosen = false;
    onOtherModal = [&](QWidget* modal) {
        auto* setup = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(setup, nullptr);
        for (QComboBox* combo : setup->findChildren<QComboBox*>()) {
            const int index = combo->findText(queue);
            if (index >= 0) {
                combo->setCurrentIndex(index);
                chosen = true;
            }
        }
        setup->accept();
    };
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
              [](TFrDocPrintForm_2010& dialog) { dialog.BSetPrinter->click(); });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(jrx::printing::currentPrinterName(), queue);

    onOtherModal = {};
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
              [](TFrDocPrintForm_2010& dialog) { dialog.BPrint->click(); });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_TRUE(waitForJobs(jobsBefore + 1));
    const QString job = serviceEnv("JRX_CUPS_OUT") + u'/' + printedJobs().constLast();
    EXPECT_TRUE(fileBytes(job).startsWith("%PDF")) << job.toStdString();
}

TEST_F(Printer, PrintSetsThePreviewToolbarFromTheLayoutsFlag)
{
    QStringList afterY;
    QStringList afterOther;
    QStringList* seen = nullptr;
    onOtherModal = [&](QWidget* modal) {
        if (modal->objectName() != QStringLiteral("preview"))
            return;
        *seen = visibleButtons(modal);
        modal->grab().save(binaryDir() + QStringLiteral("/printing_preview.png"));
        modal->close();
    };
    // Row 1 of SO01.fr3 has ShowPrintPreview "Y", row 2 "N".
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
              [&](TFrDocPrintForm_2010& dialog) {
                  const QString queue = serviceEnv("JRX_CUPS_QUEUE");
                  for (int row : {0, 1}) {
                      dialog.SystemFormList->setCurrentIndex(dialog.SystemFormList->model()->index(row, 0));
                      dialog.BPrint->click();
                      seen = row == 0 ? &afterY : &afterOther;
                      dialog.BDisplay->click();
                  }
              });
    // No printer was chosen and the private CUPS has no default queue, so
    // each print is refused with a clear message; the toolbar is set before.
    EXPECT_EQ(boxes, QStringList(2, QStringLiteral("no printer was named and the system has no default printer")));
    const QStringList navigation = {"firstPage", "previousPage", "nextPage", "lastPage"};
    EXPECT_EQ(afterY, QStringList({"print", "zoomIn", "zoomOut", "find", "pageSetup"}) + navigation);
    EXPECT_EQ(afterOther, QStringList({"zoomIn", "zoomOut", "find"}) + navigation);
}
