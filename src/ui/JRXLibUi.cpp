// The main unit of libjrxlib-ui.so: the user interface the services library
// asks for (services/core/ui_services.h), made of the library's message boxes,
// dialogs and print dialog. The services library finds it through the
// entry below when it loads this library; a program that links the
// archives instead installs it itself (ui_linked_in.cpp).
#include "ui/JRXLibUi.h"

#include "ui/dialogs/Fr_Approve.h"
#include "ui/dialogs/Fr_SimpleSearch.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"
#include "ui/printing/current_printer.h"
#include "ui/widgets/application.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/ui_thread.h"

#include <QObject>

namespace {

// Every window needs the application object, which the services library
// never makes: it is made (or the host's checked) before the first window.
class LibraryUi final : public jrx::core::UiServices {
public:
    void showPlainMessage(const QString& message) override { jrx::ui::showPlainMessage(message); }

    void showStyledMessage(const QString& message, int bkColor) override
    {
        jrx::ui::showStyledMessage(message, bkColor);
    }

    bool confirmStyled(const QString& message, int bkColor) override
    {
        return jrx::ui::confirmStyled(message, bkColor);
    }

    void showDefaultErrorReport(const QString& message) override { jrx::ui::showDefaultErrorReport(message); }

    // A dialog whose answer decides, asked for off the user-interface
    // thread, is refused: shown later, its answer would reach nobody.
    bool authorize(int32_t actionList, int32_t functionNo) override
    {
        if (!jrx::ui::showOnUiThread(QStringLiteral("The authorization dialog"), {}))
            return false;
        jrx::ui::ensureApplication();
        TFrApprove approve;
        approve.ActionList = actionList;
        approve.FunctionNo = functionNo;
        approve.exec();
        return approve.Approve;
    }

    bool simpleSearch(QObject& module, const QString& searchCaption, const QString& codeField, const QString& descField,
                      const QString& filter, const QString& tableName) override
    {
        if (!jrx::ui::showOnUiThread(QStringLiteral("The simple search dialog"), {}))
            return false;
        jrx::ui::ensureApplication();
        if (!FrSimpleSearch) {
            FrSimpleSearch = new TFrSimpleSearch();
            // The dialog searches on the module's connection, so it cannot
            // outlive the module.
            QObject::connect(&module, &QObject::destroyed, [] {
                delete FrSimpleSearch;
                FrSimpleSearch = nullptr;
            });
        }
        FrSimpleSearch->TableName = tableName;
        FrSimpleSearch->CodeField = codeField;
        FrSimpleSearch->DescField = descField;
        FrSimpleSearch->Filter = filter;
        FrSimpleSearch->SearchCaption = searchCaption;
        return FrSimpleSearch->exec() == QDialog::Accepted;
    }

    void showDocPrintForm(const QString& formCode, const QString& docNo, const QString& sendMailAuto,
                          const QString& remark) override
    {
        jrx::printing::ShowDocPrintForm(formCode, docNo, sendMailAuto, remark);
    }

    void forgetChosenPrinter() override { jrx::printing::forgetChosenPrinter(); }
};

} // namespace

extern "C" jrx::core::UiServices* jrxUiServices()
{
    static LibraryUi ui;
    return &ui;
}
