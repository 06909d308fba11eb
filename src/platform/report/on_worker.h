#pragma once

#include <future>
#include <system_error>
#include <utility>

namespace jrx::report {

// Runs work on a thread of its own, its result (or its exception) in the
// future; when no thread can be had, the work runs when the result is asked
// for, on the asking thread.
template <class Work>
auto onWorker(Work&& work)
{
    try {
        return std::async(std::launch::async, std::forward<Work>(work));
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::forward<Work>(work));
    }
}

} // namespace jrx::report
