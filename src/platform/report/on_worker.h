#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace jrx::report {

namespace detail {
// Queues the job for one of the process's worker threads, starting one when
// none is free (up to one fewer than the cores, at most eight); false when
// no thread could be started at all.
bool queueForWorker(std::function<void()> job);
} // namespace detail

// Runs work on one of a few threads the process keeps for it, its result
// (or its exception) in the future. The threads outlive the work, so the
// many short jobs of an export (a stream to compress, a face to subset) do
// not each start and end a thread of their own. When no thread can be had,
// the work runs when the result is asked for, on the asking thread.
//
// Work must not wait for other work handed here: the threads are few, and
// every one of them could be waiting.
template <class Work>
auto onWorker(Work&& work)
{
    using Result = std::invoke_result_t<std::decay_t<Work>&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
    std::future<Result> result = task->get_future();
    if (detail::queueForWorker([task] { (*task)(); }))
        return result;
    return std::async(std::launch::deferred, [task, result = std::move(result)]() mutable {
        (*task)();
        return result.get();
    });
}

} // namespace jrx::report
