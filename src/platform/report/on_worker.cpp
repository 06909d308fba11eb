#include "platform/report/on_worker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace jrx::report::detail {
namespace {

// The process's worker threads, started as the work asks for them and kept
// until the process ends. Starting and ending a thread is not free: its
// stack is mapped and, when it ends, given back, which makes every core
// that ran the process drop its address translations.
class Workers {
public:
    static Workers& instance()
    {
        static Workers workers;
        return workers;
    }

    bool queue(std::function<void()> job)
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.size() >= m_idle && m_threads.size() < m_maxThreads) {
            try {
                m_threads.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                // those already started do the work
            }
        }
        if (m_threads.empty())
            return false;
        m_queue.push_back(std::move(job));
        lock.unlock();
        m_wake.notify_one();
        return true;
    }

    // At the process's end: work still queued is dropped (its futures report
    // a broken promise), work running is finished.
    ~Workers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    Workers() : m_maxThreads(std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 9) - 1) { }

    void serve()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                --m_idle;
                if (m_stopping)
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job();
        }
    }

    const size_t m_maxThreads;
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0; // threads waiting for work
    bool m_stopping = false;
};

} // namespace

bool queueForWorker(std::function<void()> job)
{
    return Workers::instance().queue(std::move(job));
}

} // namespace jrx::report::detail
