#pragma once

#include "services/base/export.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Background work, the one way the library runs anything off the caller's
// thread.
//
// Threads. The process keeps a few worker threads, started as work asks for
// them, never more than workerThreadBudget(), and kept until the process
// ends (starting and ending a thread per job costs as much as a small job).
// They belong to the services library (in jrx-render, to the program), so
// that every library of a process draws from the same budget. A worker runs
// a job it takes from the queue and nothing else; what the job touches is
// the job's own or outlives it (see TaskGroup).
//
// Ownership. A TaskGroup owns the jobs started through it; a Task is a
// handle to one of them. Destroying the group drops the jobs no worker has
// started and waits for those running, so a job never outlives the data its
// group's owner gave it: declare the group after that data.
//
// Waiting never starves. A job whose result is asked for (Task::get, wait,
// TaskGroup::wait) before a worker has started it runs right there, on the
// asking thread. So a job may wait for other jobs, and a process where no
// thread can be started still does all its work, on the thread that asks.
namespace jrx {

// The most worker threads the process keeps: the cores (the compute uses
// every one beside the caller's thread), and at least four, so that work
// that mostly waits (a connection being made, a cancel request, the print
// dialog's show step) never holds up all of it on a small machine. The one
// thread limit of the library: a unit that keeps some jobs in flight sizes
// that window from it.
JRX_EXPORT size_t workerThreadBudget();

namespace detail {

// One job, run once: by the first of a worker and an asking thread to claim
// it, or never when dropped first. The state is its own lock: whoever moves
// it from Queued owns the job's work and result until it is Done.
class JRX_EXPORT Job {
public:
    Job() = default;
    virtual ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Runs the job here unless it was started or dropped already.
    void runIfQueued() noexcept;
    // Runs it here unless started (then waits until it is done) or dropped.
    void runOrWait() noexcept;
    // Drops it unless started; then waits until it is done.
    void dropOrWait() noexcept;
    // Drops it unless started; false when it was.
    bool drop() noexcept;
    void waitWhileRunning() const noexcept;
    bool finished() const noexcept;

protected:
    // Runs the work and keeps its result or exception; never throws.
    virtual void execute() noexcept = 0;

private:
    enum State : int { Queued, Running, Done, Dropped };
    bool claim() noexcept;
    std::atomic<int> m_state{Queued};
};

// Hands the job to the workers. False when there is none and none could be
// started: the job is then run by whoever asks for it.
JRX_EXPORT bool queueForWorker(std::shared_ptr<Job> job);

template <class Work>
class WorkJob final : public Job {
public:
    using Result = std::invoke_result_t<Work&>;

    explicit WorkJob(Work&& work) : m_work(std::move(work)) { }

    // After the job is done, on the thread that asked.
    Result take()
    {
        if (!m_ran)
            throw std::future_error(std::future_errc::broken_promise);
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_result);
    }

private:
    void execute() noexcept override
    {
        try {
            if constexpr (std::is_void_v<Result>)
                (*m_work)();
            else
                m_result.emplace((*m_work)());
        } catch (...) {
            m_error = std::current_exception();
        }
        // What the work captured goes on the thread that ran it, as soon as
        // it is done.
        m_work.reset();
        m_ran = true;
    }

    std::optional<Work> m_work;
    std::optional<std::conditional_t<std::is_void_v<Result>, char, Result>> m_result;
    std::exception_ptr m_error;
    bool m_ran = false;
};

} // namespace detail

// A handle to one job of a TaskGroup, for the thread that asks for its
// result. Valid until get() is called; handles may be moved between threads,
// but one handle serves one thread at a time.
template <class Result>
class Task {
public:
    Task() = default;
    Task(Task&& other) noexcept
        : m_job(std::exchange(other.m_job, nullptr)), m_take(std::exchange(other.m_take, nullptr))
    {
    }
    Task& operator=(Task&& other) noexcept
    {
        m_job = std::exchange(other.m_job, nullptr);
        m_take = std::exchange(other.m_take, nullptr);
        return *this;
    }

    // False once spent by get(), or moved from.
    bool valid() const { return m_take != nullptr; }
    // Until the job is done: runs it here when no worker has started it.
    // A job its group dropped is done without a result; get() then raises
    // std::future_error (broken_promise).
    void wait() const
    {
        if (m_job)
            m_job->runOrWait();
    }
    // Runs the job here when no worker has started it; returns at once
    // when one has, without waiting for it.
    void runHereUnlessStarted() const
    {
        if (m_job)
            m_job->runIfQueued();
    }
    // Drops the job unless a worker has started it, then waits until it is
    // done; its result, if any, goes with the handle.
    void drop() const
    {
        if (m_job)
            m_job->dropOrWait();
    }
    // The job's result, or its exception raised here; the handle is then
    // spent.
    Result get()
    {
        wait();
        const std::shared_ptr<detail::Job> job = std::exchange(m_job, nullptr);
        return std::exchange(m_take, nullptr)(*job);
    }

private:
    friend class TaskGroup;
    template <class Work>
    explicit Task(std::shared_ptr<detail::WorkJob<Work>> job)
        : m_job(job), m_take([](detail::Job& j) { return static_cast<detail::WorkJob<Work>&>(j).take(); })
    {
    }

    std::shared_ptr<detail::Job> m_job;
    Result (*m_take)(detail::Job&) = nullptr;
};

// Jobs started together and ended together; see the notes at the top. The
// group may be used from several threads (its lock guards its list of jobs);
// it is destroyed by its owner after the last run().
class JRX_EXPORT TaskGroup {
public:
    TaskGroup();
    // Drops the jobs no worker has started, waits for those running.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts `work` on a worker. It owns what it captures, which is
    // destroyed on the thread that ran it, once it has run.
    template <class Work>
    Task<std::invoke_result_t<std::decay_t<Work>&>> run(Work&& work)
    {
        auto job = std::make_shared<detail::WorkJob<std::decay_t<Work>>>(std::decay_t<Work>(std::forward<Work>(work)));
        start(job);
        return Task<std::invoke_result_t<std::decay_t<Work>&>>(std::move(job));
    }
    // Until every job started so far is done, those no worker has started
    // run here; their errors stay with their tasks.
    void wait();
    // Drops the jobs started so far that no worker has started, and waits
    // for those running, as the destructor does; the group may start more.
    void cancel();

private:
    void start(std::shared_ptr<detail::Job> job);
    std::vector<std::shared_ptr<detail::Job>> jobs(); // those still held

    std::mutex m_mutex; // guards m_jobs
    // Not known to be done. Held weakly when the workers' queue took it: a
    // job is kept by its task and, until it has run, by the queue, so a
    // result nobody will take goes with the last of them, not with the
    // group. One no worker could take is held here, for whoever asks.
    struct Started {
        std::weak_ptr<detail::Job> job;
        std::shared_ptr<detail::Job> unqueued;
    };
    std::vector<Started> m_jobs;
};

// Runs `work` on a worker, and nobody waits for it: for a request that may
// hang as long as the system lets it (a cancel request on a stalled link).
// It must own all it touches. False when no worker could take it: the work
// is then dropped unrun.
JRX_EXPORT bool runUnwaited(std::function<void()> work);

} // namespace jrx
