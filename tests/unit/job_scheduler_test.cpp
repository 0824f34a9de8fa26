// The one scheduler of the analysis: no more jobs run at once than it has threads, however
// they nest; a job that waits for its own jobs never stalls the rest; values and exceptions
// come back; a dropped handle waits for its job.
#include "analysis/job_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace antena {
namespace {

// Counts how many of its sections run at once, as a simulator's runs would.
class Concurrency {
  public:
    int section(int value) {
        const int now = ++running_;
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running_;
        return value;
    }
    int most() const { return most_.load(); }

  private:
    std::atomic<int> running_{0}, most_{0};
};

// Entries as the analysis has them: each a job from outside that starts runs of its own (and
// here each run one more level) and waits for them all.
TEST(JobScheduler, NoMoreRunAtOnceThanItsThreadsHoweverJobsNest) {
    for (unsigned threads : {1u, 2u, 4u}) {
        Concurrency runs;
        std::vector<int> sums;
        {
            JobScheduler jobs(threads);
            std::vector<Job<int>> entries;
            entries.reserve(12);
            for (int e = 0; e < 12; ++e)
                entries.push_back(jobs.start([&jobs, &runs, e] {
                    std::vector<Job<int>> parts;
                    parts.reserve(3);
                    for (int k = 0; k < 3; ++k)
                        parts.push_back(jobs.start([&jobs, &runs, e, k] {
                            Job<int> inner = jobs.start([&runs, k] { return runs.section(k); });
                            return runs.section(e) + inner.get();
                        }));
                    int sum = 0;
                    for (Job<int>& p : parts) sum += p.get();
                    return sum;
                }));
            for (Job<int>& entry : entries) sums.push_back(entry.get());
        }
        for (int e = 0; e < 12; ++e) EXPECT_EQ(sums[static_cast<std::size_t>(e)], 3 * e + 3);
        EXPECT_LE(runs.most(), static_cast<int>(threads)) << threads;
        if (threads > 1) {
            EXPECT_GT(runs.most(), 1) << "never more than one at once";
        }
    }
}

// A job waiting for its own runs takes no other job's: one entry's report must not wait for
// another entry's slow run (here one that waits for the first entry to be done).
TEST(JobScheduler, AWaitingJobRunsOnlyItsOwnJobs) {
    JobScheduler jobs(2);
    std::mutex mutex;
    std::condition_variable changed;
    bool firstRunning = false, slowQueued = false, firstDone = false, slowGaveUp = false;
    auto when = [&](const bool& flag) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return flag; });
    };
    auto set = [&](bool& flag) {
        {
            const std::lock_guard lock(mutex);
            flag = true;
        }
        changed.notify_all();
    };
    Job<int> first = jobs.start([&] {
        set(firstRunning);
        when(slowQueued);
        Job<int> quick = jobs.start([] { return 1; });
        const int value = quick.get();
        set(firstDone);
        return value;
    });
    when(firstRunning);
    Job<int> second = jobs.start([&] {
        Job<int> slow = jobs.start([&] {
            std::unique_lock lock(mutex);
            slowGaveUp =
                !changed.wait_for(lock, std::chrono::seconds(20), [&] { return firstDone; });
            return 2;
        });
        set(slowQueued);
        // Busy a while before it waits: the slow run stays queued meanwhile, both threads busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return slow.get();
    });
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 2);
    EXPECT_FALSE(slowGaveUp) << "the first entry's thread ran the second's slow run";
}

TEST(JobScheduler, WhatAJobThrowsComesBackFromItsHandle) {
    JobScheduler jobs(2);
    Job<int> failing = jobs.start([]() -> int { throw std::runtime_error("no run"); });
    Job<int> fine = jobs.start([] { return 7; });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(fine.get(), 7);
    Job<void> done = jobs.start([] {});
    done.get();
}

// Nothing a job refers to may go before it: dropping its handle waits for it.
TEST(JobScheduler, ADroppedHandleWaitsForItsJob) {
    JobScheduler jobs(1);
    std::atomic<bool> finished{false};
    {
        Job<void> slow = jobs.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

// Jobs without a handle: the scheduler's end waits for them all.
TEST(JobScheduler, ItsEndWaitsForEveryLaunchedJob) {
    std::atomic<int> done{0};
    {
        JobScheduler jobs(3);
        for (int k = 0; k < 10; ++k)
            jobs.launch([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++done;
            });
    }
    EXPECT_EQ(done.load(), 10);
}

} // namespace
} // namespace antena
