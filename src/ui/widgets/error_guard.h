#pragma once

#include "services/core/error_report.h"

#include <concepts>
#include <functional>
#include <utility>

namespace jrx::ui {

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
