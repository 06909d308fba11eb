#include "services/base/task_group.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

namespace jrx {
namespace {

// The process's workers. Made on first use and never destroyed: a worker
// idles on its lock and queue until the process ends, and work still
// running then can only be unwaited work, which owns what it touches.
class WorkerPool {
public:
    static WorkerPool& instance()
    {
        static WorkerPool* const pool = new WorkerPool;
        return *pool;
    }

    bool queue(std::shared_ptr<detail::Job> job)
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.size() >= m_idle && m_threads < workerThreadBudget()) {
            try {
                std::thread([this] { serve(); }).detach();
                ++m_threads;
            } catch (const std::system_error&) {
                // those already started do the work
            }
        }
        if (m_threads == 0)
            return false;
        m_queue.push_back(std::move(job));
        lock.unlock();
        m_wake.notify_one();
        return true;
    }

private:
    void serve()
    {
        for (;;) {
            std::shared_ptr<detail::Job> job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                --m_idle;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job->runIfQueued();
        }
    }

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<detail::Job>> m_queue; // dropped jobs too, skipped when taken
    size_t m_threads = 0;
    size_t m_idle = 0; // threads waiting for a job
};

class UnwaitedJob final : public detail::Job {
public:
    explicit UnwaitedJob(std::function<void()> work) : m_work(std::move(work)) { }

private:
    void execute() noexcept override
    {
        try {
            m_work();
        } catch (...) {
            // nobody asks
        }
        m_work = nullptr;
    }
    std::function<void()> m_work;
};

} // namespace

size_t workerThreadBudget()
{
    static const size_t budget = std::clamp<size_t>(std::thread::hardware_concurrency(), 4, 16);
    return budget;
}

namespace detail {

Job::~Job() = default;

bool Job::claim() noexcept
{
    int queued = Queued;
    return m_state.compare_exchange_strong(queued, Running, std::memory_order_acq_rel);
}

void Job::waitWhileRunning() const noexcept
{
    for (int state = m_state.load(std::memory_order_acquire); state == Running;
         state = m_state.load(std::memory_order_acquire))
        m_state.wait(Running, std::memory_order_acquire);
}

void Job::runIfQueued() noexcept
{
    if (!claim())
        return;
    execute();
    m_state.store(Done, std::memory_order_release);
    m_state.notify_all();
}

void Job::runOrWait() noexcept
{
    if (claim()) {
        execute();
        m_state.store(Done, std::memory_order_release);
        m_state.notify_all();
    } else {
        waitWhileRunning();
    }
}

bool Job::drop() noexcept
{
    int queued = Queued;
    return m_state.compare_exchange_strong(queued, Dropped, std::memory_order_acq_rel);
}

void Job::dropOrWait() noexcept
{
    if (!drop())
        waitWhileRunning();
}

bool Job::finished() const noexcept
{
    const int state = m_state.load(std::memory_order_acquire);
    return state == Done || state == Dropped;
}

bool queueForWorker(std::shared_ptr<Job> job)
{
    return WorkerPool::instance().queue(std::move(job));
}

} // namespace detail

TaskGroup::TaskGroup() = default;

TaskGroup::~TaskGroup()
{
    cancel();
}

std::vector<std::shared_ptr<detail::Job>> TaskGroup::jobs()
{
    std::vector<std::shared_ptr<detail::Job>> alive;
    const std::lock_guard lock(m_mutex);
    for (const Started& started : m_jobs)
        if (std::shared_ptr<detail::Job> job = started.job.lock())
            alive.push_back(std::move(job));
    return alive;
}

void TaskGroup::cancel()
{
    const std::vector<std::shared_ptr<detail::Job>> jobs = this->jobs();
    // All dropped first: a worker freed by a job that ends takes no other.
    for (const std::shared_ptr<detail::Job>& job : jobs)
        job->drop();
    for (const std::shared_ptr<detail::Job>& job : jobs)
        job->waitWhileRunning();
}

void TaskGroup::start(std::shared_ptr<detail::Job> job)
{
    const std::lock_guard lock(m_mutex);
    // Kept to the jobs in flight, however many a long-lived group starts.
    std::erase_if(m_jobs, [](const Started& started) {
        const std::shared_ptr<detail::Job> j = started.job.lock();
        return !j || j->finished();
    });
    const bool queued = detail::queueForWorker(job);
    m_jobs.push_back({job, queued ? nullptr : job}); // one no worker takes is run by whoever asks
}

void TaskGroup::wait()
{
    for (const std::shared_ptr<detail::Job>& job : jobs())
        job->runOrWait();
}

bool runUnwaited(std::function<void()> work)
{
    return detail::queueForWorker(std::make_shared<UnwaitedJob>(std::move(work)));
}

} // namespace jrx
