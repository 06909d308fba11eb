#pragma once

#include "platform/base/task_group.h"

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace jrx {

// Runs `work` on one of the process's workers (task_group.h), its result or
// its exception in the future. Waiting on the future runs the work there when
// no worker has started it; a future destroyed unwaited drops the work if no
// worker has started it and waits for it otherwise.
template <class Work>
std::future<std::invoke_result_t<Work&>> inBackground(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    struct Started {
        std::unique_ptr<TaskGroup> group = std::make_unique<TaskGroup>(); // destroyed after the task
        Task<Result> task;
        Result operator()() { return task.get(); }
    };
    Started started;
    started.task = started.group->run(std::move(work));
    return std::async(std::launch::deferred, std::move(started));
}

} // namespace jrx
