// The worker threads the PDF writer hands its compressing and subsetting to:
// every job's result and every job's failure comes back in its own future,
// however many more jobs there are than threads.
#include "platform/report/on_worker.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using jrx::report::onWorker;

namespace {

TEST(ReportWorkers, everyJobsResultComesBackInItsOwnFuture)
{
    // Far more jobs than threads, each with a result of its own, so a result
    // handed to the wrong future or a job run twice or never shows.
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 500; ++i)
        results.push_back(onWorker([i] { return std::string(size_t(i % 7 + 1), char('a' + i % 26)); }));
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(results[size_t(i)].get(), std::string(size_t(i % 7 + 1), char('a' + i % 26))) << "job " << i;
}

TEST(ReportWorkers, aFailingJobsExceptionReachesItsFutureAlone)
{
    std::future<int> failing = onWorker([]() -> int { throw std::runtime_error("the face cannot be subset"); });
    std::future<int> next = onWorker([] { return 42; });
    try {
        failing.get();
        FAIL() << "the job's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the face cannot be subset");
    }
    EXPECT_EQ(next.get(), 42); // the thread that ran the failing job goes on
}

TEST(ReportWorkers, jobsWithoutAResultAreRunOnce)
{
    std::atomic<int> runs{0};
    std::vector<std::future<void>> done;
    for (int i = 0; i < 64; ++i)
        done.push_back(onWorker([&runs] { runs.fetch_add(1); }));
    for (std::future<void>& d : done)
        d.get();
    EXPECT_EQ(runs.load(), 64);
}

} // namespace
