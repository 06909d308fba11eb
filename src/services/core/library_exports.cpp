// The exported calls of JRXLib.h. Each converts its arguments, runs inside
// one guard so that no error leaves the library, and hands any error to the
// application-wide handler.
#include "services/JRXLib.h"

#include "services/base/logging.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/error_report.h"
#include "services/core/ui_services.h"
#include "services/db/connection.h"

#include <QString>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr size_t PrefixBytes = sizeof(uint32_t);

QString fromLengthPrefixed(const char16_t* text)
{
    if (!text)
        return {};
    return QString(reinterpret_cast<const QChar*>(text), JRXSysStringLen(text));
}

// Logged so that an operator can see afterwards which connection went first.
void closeConnection(jrx::db::Connection& connection)
{
    connection.close();
    qCInfo(jrx::lcDb).noquote() << "closed the connection to" << connection.settings().database;
}

// Printing needs the company module, which a start-up that ended early or
// JRXLibClose leaves absent.
void printDocument(const QString& FormCode, const QString& DocNo, const QString& SendMailAuto, const QString& Remark)
{
    if (!DM) {
        jrx::core::uiServices().showPlainMessage(
            QStringLiteral("Cannot print: the library is not started (no company database connection)."));
        return;
    }
    jrx::core::uiServices().showDocPrintForm(FormCode, DocNo, SendMailAuto, Remark);
}

} // namespace

extern "C" {

void JRX_CALL DocPrintForm(const char16_t* FormCode, const char16_t* DocNo, const char16_t* SendMailAuto,
                           const char16_t* Remark)
{
    try {
        printDocument(fromLengthPrefixed(FormCode), fromLengthPrefixed(DocNo), fromLengthPrefixed(SendMailAuto),
                      fromLengthPrefixed(Remark));
    } catch (...) {
        jrx::ui::reportCurrentException();
    }
}

void JRX_CALL JRXLibClose(void)
{
    try {
        if (DmConfig)
            closeConnection(*DmConfig->PGDmConfig);
        if (DM)
            closeConnection(*DM->PGDATA);
        delete std::exchange(DM, nullptr);
        delete std::exchange(DmConfig, nullptr);
        // A printer can only have been picked once the user interface is in.
        if (jrx::core::UiServices* ui = jrx::core::loadedUiServices())
            ui->forgetChosenPrinter();
    } catch (...) {
        jrx::ui::reportCurrentException();
    }
}

char16_t* JRX_CALL JRXSysAllocStringLen(const char16_t* chars, uint32_t length)
{
    if (length > (UINT32_MAX - PrefixBytes - sizeof(char16_t)) / sizeof(char16_t))
        return nullptr;
    const uint32_t bytes = length * sizeof(char16_t);
    auto* block = static_cast<unsigned char*>(std::malloc(PrefixBytes + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, PrefixBytes);
    auto* text = reinterpret_cast<char16_t*>(block + PrefixBytes);
    if (chars)
        std::memcpy(text, chars, bytes);
    else
        std::memset(text, 0, bytes);
    text[length] = u'\0';
    return text;
}

char16_t* JRX_CALL JRXSysAllocString(const char16_t* text)
{
    if (!text)
        return nullptr;
    return JRXSysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)));
}

void JRX_CALL JRXSysFreeString(char16_t* text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - PrefixBytes);
}

uint32_t JRX_CALL JRXSysStringLen(const char16_t* text)
{
    if (!text)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - PrefixBytes, PrefixBytes);
    return bytes / sizeof(char16_t);
}

} // extern "C"
