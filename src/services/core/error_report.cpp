#include "services/core/error_report.h"

#include "services/base/logging.h"
#include "services/core/ui_services.h"

namespace jrx::ui {

namespace {

ErrorHandler& installedHandler()
{
    static ErrorHandler handler;
    return handler;
}

void showDefaultReportSafely(const QString& message) noexcept
{
    try {
        jrx::core::uiServices().showDefaultErrorReport(message);
    } catch (const jrx::Error& failure) {
        qCCritical(lcUi).noquote() << "the error could not be shown:" << message << "(" << failure.message() << ")";
    } catch (...) {
        qCCritical(lcUi).noquote() << "the error could not be shown:" << message;
    }
}

// The text of the exception being handled; call only inside a catch block.
QString currentExceptionText() noexcept
{
    try {
        throw;
    } catch (const jrx::Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

} // namespace

void setErrorHandler(ErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

void reportError(const jrx::Error& error) noexcept
{
    qCWarning(lcUi).noquote() << "error:" << error.message();
    const ErrorHandler& handler = installedHandler();
    if (!handler) {
        showDefaultReportSafely(error.message());
        return;
    }
    try {
        handler(error);
    } catch (...) {
        const QString failure = currentExceptionText();
        qCWarning(lcUi).noquote() << "the error handler failed:" << failure;
        showDefaultReportSafely(failure);
    }
}

void reportCurrentException() noexcept
{
    try {
        throw;
    } catch (const jrx::Error& error) {
        reportError(error);
    } catch (...) {
        reportError(jrx::Error(currentExceptionText()));
    }
}

} // namespace jrx::ui
