#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace jrx {

// Calls a background task hands back to the thread that owns what they
// touch, run there while that thread waits for the task. The host's thread
// owns its connections: a report prepared on a worker still answers a
// function that queries the database, but through the host's thread, at a
// moment when the host's own code cannot be using the connection.
//
// Made on the owner thread. The task calls run() for each such call and
// finish() as its very last act (or the object is told so by the guard
// finishing()). The owner calls serveUntilFinished(), which runs the calls
// as they come and returns once the task has finished; a call handed over
// while the owner does something else waits until it serves.
class OwnerThreadCalls {
public:
    OwnerThreadCalls() = default;
    OwnerThreadCalls(const OwnerThreadCalls&) = delete;
    OwnerThreadCalls& operator=(const OwnerThreadCalls&) = delete;

    // Runs `call` on the owner thread and returns when it has run; what it
    // raised is raised here. On the owner thread itself it runs at once.
    void run(const std::function<void()>& call);

    // From the task: it hands over nothing more.
    void finish();

    // Calls finish() when it goes, however the task ends.
    class Finishing {
    public:
        explicit Finishing(OwnerThreadCalls& calls) : m_calls(calls) { }
        ~Finishing() { m_calls.finish(); }
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;

    private:
        OwnerThreadCalls& m_calls;
    };

    // On the owner thread: runs the calls handed over until finish().
    void serveUntilFinished();

private:
    struct Pending {
        const std::function<void()>* call;
        std::exception_ptr error;
        bool done = false;
    };

    const std::thread::id m_owner = std::this_thread::get_id();
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    std::deque<Pending*> m_pending;
    bool m_finished = false;
};

} // namespace jrx
