#include "services/base/owner_thread_calls.h"

namespace jrx {

void OwnerThreadCalls::run(const std::function<void()>& call)
{
    if (std::this_thread::get_id() == m_owner) {
        call();
        return;
    }
    Pending pending{&call, nullptr, false};
    std::unique_lock lock(m_mutex);
    m_pending.push_back(&pending);
    m_changed.notify_all();
    m_changed.wait(lock, [&pending] { return pending.done; });
    if (pending.error)
        std::rethrow_exception(pending.error);
}

void OwnerThreadCalls::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

void OwnerThreadCalls::serveUntilFinished()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_finished || !m_pending.empty(); });
        if (m_pending.empty())
            return;
        Pending* pending = m_pending.front();
        m_pending.pop_front();
        lock.unlock();
        try {
            (*pending->call)();
        } catch (...) {
            pending->error = std::current_exception();
        }
        lock.lock();
        pending->done = true;
        m_changed.notify_all();
    }
}

} // namespace jrx
