#pragma once

#include <QString>
#include <cstdint>

class QObject;

namespace jrx::core {

// What the services and the exported calls ask of the user interface. The
// interface lives in libjrxlib-ui.so, which the services library loads the
// first time one of these is needed, so a host that only calls services
// never loads widgets, networking or the report engine. Each call is modal
// and returns when the user has answered (or at once where nobody can
// answer). The texts are the callers': nothing here changes them.
class UiServices {
public:
    virtual ~UiServices() = default;

    // The platform's plain information box.
    virtual void showPlainMessage(const QString& message) = 0;
    // The configuration module's information and confirmation boxes on the
    // colour `bkColor` (blue * 65536 + green * 256 + red); true for Yes.
    virtual void showStyledMessage(const QString& message, int bkColor) = 0;
    virtual bool confirmStyled(const QString& message, int bkColor) = 0;
    // The report of an error no handler of the application takes.
    virtual void showDefaultErrorReport(const QString& message) = 0;
    // The authorization dialog for the authorizers of `actionList`; true when
    // an authorizer approved (logged with `functionNo`).
    virtual bool authorize(int32_t actionList, int32_t functionNo) = 0;
    // The library's one simple search dialog, filled and shown; true when the
    // user chose a row. The dialog searches on `module`'s connection and goes
    // with it.
    virtual bool simpleSearch(QObject& module, const QString& searchCaption, const QString& codeField,
                              const QString& descField, const QString& filter, const QString& tableName) = 0;
    // The print dialog for one document, shown modally; reports its own errors.
    virtual void showDocPrintForm(const QString& formCode, const QString& docNo, const QString& sendMailAuto,
                                  const QString& remark) = 0;
    // Forgets the printer the user picked, as closing the library does.
    virtual void forgetChosenPrinter() = 0;
};

// The user interface, loaded on the first call: libjrxlib-ui.so from the
// folder that holds libjrxlib.so, opened once. Throws jrx::Error with the
// loader's reason when it cannot be loaded, and when the services are linked
// into a program that installed no user interface of its own.
UiServices& uiServices();

// The user interface when it is loaded or installed, else nullptr; never
// loads it.
UiServices* loadedUiServices();

// Makes `services` the user interface (nullptr: none). A program that links
// the library's archives together with the user interface installs it so,
// before it uses the services; `services` must outlive that use.
void installUiServices(UiServices* services);

} // namespace jrx::core

// The entry libjrxlib-ui.so offers the loader: the user interface it holds.
#define JRX_UI_SERVICES_ENTRY "jrxUiServices"
