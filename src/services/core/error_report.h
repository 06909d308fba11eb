#pragma once

#include "services/base/error.h"
#include "services/base/export.h"

#include <functional>

// The application-wide handler of errors that no code handled: one for the
// whole process, kept by the services library. The names stay in jrx::ui,
// with the guard every window wraps its slots in (ui/widgets/error_guard.h),
// since what it does is tell the user.
namespace jrx::ui {

// The company module installs its own handler once it exists; until then (or
// after an empty handler is installed) errors go to the user interface's
// default error report (services/core/ui_services.h), which is loaded for it.
using ErrorHandler = std::function<void(const jrx::Error&)>;
void setErrorHandler(ErrorHandler handler);

// The user interface's library hands the errors of its windows here too, so
// these two are exported.
//
// Logs the error in jrx.ui and hands it to the installed handler, or to the
// default report when none is installed. Never throws: should the handler
// itself fail, its error goes to the default report; should the default
// report fail (the user interface cannot be loaded), the error stays in the
// log.
JRX_EXPORT void reportError(const jrx::Error& error) noexcept;
// The same for any other exception (wrapped in a jrx::Error with its text)
// and for an exception of unknown type; call it only inside a catch block.
JRX_EXPORT void reportCurrentException() noexcept;

} // namespace jrx::ui
