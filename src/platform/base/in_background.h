#pragma once

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace jrx {

// Runs `work` on a thread of its own. Its result, or the exception it raised,
// comes back through the future; a future from here waits for its thread when
// it is destroyed. When no thread can be started, the work is done where the
// future is first waited for instead.
template <class Work>
std::future<std::invoke_result_t<Work>> inBackground(Work work)
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

} // namespace jrx
