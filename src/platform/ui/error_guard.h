#pragma once

#include "platform/base/error.h"

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

namespace jrx::ui {

// The application-wide handler of errors that no code handled. The company
// module installs its own once it exists; until then (or after an empty
// handler is installed) errors go to showDefaultErrorReport.
using ErrorHandler = std::function<void(const jrx::Error&)>;
void setErrorHandler(ErrorHandler handler);

// Logs the error in jrx.ui and hands it to the installed handler, or to the
// default report when none is installed. Never throws: should the handler
// itself fail, its error goes to the default report.
void reportError(const jrx::Error& error) noexcept;
// The same for any other exception (wrapped in a jrx::Error with its text)
// and for an exception of unknown type; call it only inside a catch block.
void reportCurrentException() noexcept;

// A callable that runs `f` and hands any exception it throws to reportError,
// so that no exception ever crosses the Qt event loop. Wrap every slot and
// event handler that runs the library's behaviour:
//
//   connect(button, &QPushButton::clicked, this, ui::guarded([this] { BPrintClick(); }));
//   ui::guarded([&] { FormShow(); })();
//
// It accepts the arguments `f` accepts (and nothing else, so Qt's connect can
// tell how many of a signal's arguments to pass) and returns nothing.
template <class F>
class Guarded {
public:
    explicit Guarded(F f) : m_f(std::move(f)) { }

    template <class... Args>
    requires std::invocable<F&, Args...>
    void operator()(Args&&... args) noexcept
    {
        try {
            std::invoke(m_f, std::forward<Args>(args)...);
        } catch (...) {
            reportCurrentException();
        }
    }

private:
    F m_f;
};

template <class F>
Guarded<std::decay_t<F>> guarded(F&& f)
{
    return Guarded<std::decay_t<F>>(std::forward<F>(f));
}

} // namespace jrx::ui
