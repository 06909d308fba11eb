// The process's workers as their users see them: every job's result and
// failure comes back to whoever asks for it, however many more jobs there are
// than threads; a group ends its jobs before the data they read goes; and a
// job asked for before a worker took it runs on the asking thread, so jobs
// that wait for jobs never starve the workers.
#include "services/base/task_group.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using jrx::Task;
using jrx::TaskGroup;

namespace {

// A gate the test opens: jobs that wait at it keep their workers busy.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitForWaiting(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting >= count; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

TEST(TaskGroup, everyJobsResultComesBackInItsOwnTask)
{
    // Far more jobs than threads, each with a result of its own, so a result
    // handed to the wrong task or a job run twice or never shows.
    TaskGroup group;
    std::vector<Task<std::string>> results;
    for (int i = 0; i < 500; ++i)
        results.push_back(group.run([i] { return std::string(size_t(i % 7 + 1), char('a' + i % 26)); }));
    for (int i = 0; i < 500; ++i) {
        Task<std::string> task = std::move(results[size_t(i)]);
        EXPECT_FALSE(results[size_t(i)].valid()) << "job " << i;
        EXPECT_EQ(task.get(), std::string(size_t(i % 7 + 1), char('a' + i % 26))) << "job " << i;
        EXPECT_FALSE(task.valid()) << "job " << i; // spent
    }
}

TEST(TaskGroup, aFailingJobsExceptionReachesItsTaskAlone)
{
    TaskGroup group;
    Task<int> failing = group.run([]() -> int { throw std::runtime_error("the face cannot be subset"); });
    Task<int> next = group.run([] { return 42; });
    try {
        failing.get();
        FAIL() << "the job's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the face cannot be subset");
    }
    EXPECT_EQ(next.get(), 42); // the thread that ran the failing job goes on
}

TEST(TaskGroup, jobsWithoutAResultAreRunOnce)
{
    std::atomic<int> runs{0};
    {
        TaskGroup group;
        std::vector<Task<void>> done;
        for (int i = 0; i < 64; ++i)
            done.push_back(group.run([&runs] { runs.fetch_add(1); }));
        for (size_t i = 0; i < done.size(); i += 2)
            done[i].get();
        group.wait(); // the others too
        EXPECT_EQ(runs.load(), 64);
    }
    EXPECT_EQ(runs.load(), 64);
}

// Every worker waits at a gate; a job asked for then is run by the thread
// that asks, and a job that waits for another job still ends.
TEST(TaskGroup, aJobNoWorkerHasStartedRunsOnTheAskingThread)
{
    const int workers = int(jrx::workerThreadBudget());
    Gate gate;
    TaskGroup busy;
    std::vector<Task<void>> blocking;
    for (int i = 0; i < workers; ++i)
        blocking.push_back(busy.run([&gate] { gate.pass(); }));
    gate.waitForWaiting(workers);

    TaskGroup group;
    Task<std::thread::id> inner = group.run([] { return std::this_thread::get_id(); });
    Task<std::thread::id> outer = group.run([&inner] { return inner.get(); });
    EXPECT_EQ(outer.get(), std::this_thread::get_id());
    gate.open();
}

// A group that goes drops the jobs no worker has started: they never run,
// and their tasks say so.
TEST(TaskGroup, aGroupDropsTheJobsNoWorkerHasStarted)
{
    const int workers = int(jrx::workerThreadBudget());
    Gate gate;
    TaskGroup busy;
    for (int i = 0; i < workers; ++i)
        busy.run([&gate] { gate.pass(); });
    gate.waitForWaiting(workers);
    std::atomic<int> runs{0};
    std::vector<Task<void>> tasks;
    {
        TaskGroup group;
        for (int i = 0; i < 8; ++i)
            tasks.push_back(group.run([&runs] { runs.fetch_add(1); }));
    }
    gate.open();
    busy.wait();
    EXPECT_EQ(runs.load(), 0);
    for (Task<void>& t : tasks)
        EXPECT_THROW(t.get(), std::future_error);
}

// A group that goes while a job of its runs waits for it, so the job never
// outlives what the group's owner gave it.
TEST(TaskGroup, aGroupWaitsForItsRunningJobsBeforeItGoes)
{
    Gate gate;
    auto given = std::make_unique<std::atomic<int>>(0);
    std::thread opener;
    {
        TaskGroup group;
        group.run([&gate, &given] {
            gate.pass();
            given->store(1); // a job left running after the group would write to freed memory
        });
        gate.waitForWaiting(1);
        opener = std::thread([&gate] {
            // Later than the group starts going, most likely: should it open
            // first, the job ends before the group goes and nothing is shown.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.open();
        });
    }
    EXPECT_EQ(given->load(), 1);
    given.reset();
    opener.join();
}

} // namespace
