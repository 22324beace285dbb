#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include "platform/diagnostics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ordovan::platform {
namespace {

using namespace std::chrono_literals;

// A bound on waits that end at once when the pool is right; it only keeps a broken pool from
// hanging the test run.
constexpr auto patience = 60s;

// Counts down to zero; waiters learn whether it got there within the patience.
class Countdown {
public:
    explicit Countdown(std::size_t count) : remaining_(count) {}

    void count_down() {
        std::lock_guard guard(lock_);
        if (--remaining_ == 0) reached_zero_.notify_all();
    }

    bool wait() {
        std::unique_lock guard(lock_);
        return reached_zero_.wait_for(guard, patience, [this] { return remaining_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable reached_zero_;
    std::size_t remaining_;
};

// Polls until the pool has no thread left, within the patience.
bool all_threads_end(const WorkerPool& pool) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (pool.thread_count() != 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(5ms);
    }
    return pool.thread_count() == 0;
}

// `count` jobs that each wait until all of them run: with fewer threads than jobs they would
// wait forever (here: until the patience runs out). True when every job met the others.
bool run_jobs_that_meet(WorkerPool& pool, std::size_t count) {
    struct Meeting {
        explicit Meeting(std::size_t count) : everyone(count), finished(count), met(count, 0) {}
        Countdown everyone;
        Countdown finished;
        std::vector<char> met;
    };
    // Shared with the jobs, which outlive this call when the pool is broken.
    auto meeting = std::make_shared<Meeting>(count);
    for (std::size_t index = 0; index < count; ++index) {
        pool.submit([meeting, index] {
            meeting->everyone.count_down();
            meeting->met[index] = meeting->everyone.wait();
            meeting->finished.count_down();
        });
    }
    if (!meeting->finished.wait()) return false;
    return std::ranges::all_of(meeting->met, [](char flag) { return flag != 0; });
}

TEST(WorkerPool, BlockingJobsAllRunAtOnce) {
    WorkerPool pool(1h);
    EXPECT_TRUE(run_jobs_that_meet(pool, 20));
    // No thread was idle at any submit, so each job got a thread of its own, and no more.
    EXPECT_EQ(pool.thread_count(), 20u);
}

TEST(WorkerPool, IdleThreadsEndAndNewOnesStartLater) {
    WorkerPool pool(20ms);
    ASSERT_TRUE(run_jobs_that_meet(pool, 5));
    EXPECT_TRUE(all_threads_end(pool));

    // The ended threads are joined on the way; the pool still starts threads for new work.
    EXPECT_TRUE(run_jobs_that_meet(pool, 3));
    EXPECT_TRUE(all_threads_end(pool));
}

TEST(WorkerPool, IdleThreadsTakeNewJobs) {
    WorkerPool pool(1h);
    ASSERT_TRUE(run_jobs_that_meet(pool, 4));
    // However the idle threads and new ones share the work, every job runs.
    EXPECT_TRUE(run_jobs_that_meet(pool, 6));
    EXPECT_GE(pool.thread_count(), 6u);
}

TEST(WorkerPool, DestructionRunsEveryJobIncludingThoseSubmittedMeanwhile) {
    std::atomic<int> ran = 0;
    {
        WorkerPool pool(1h);
        for (int index = 0; index < 50; ++index) {
            pool.submit([&] {
                std::this_thread::sleep_for(2ms);
                ++ran;
                // By now the pool is most likely being destroyed.
                pool.submit([&] { ++ran; });
            });
        }
    }
    EXPECT_EQ(ran.load(), 100);
}

TEST(WorkerPool, DestructionDoesNotWaitForTheIdleTimeout) {
    auto pool = std::make_unique<WorkerPool>(24h);
    ASSERT_TRUE(run_jobs_that_meet(*pool, 3));
    auto destroyed = std::async(std::launch::async, [&] { pool.reset(); });
    EXPECT_EQ(destroyed.wait_for(patience), std::future_status::ready);
}

TEST(WorkerPool, JobsSubmitJobs) {
    WorkerPool pool(1h);
    Countdown finished(1);
    std::function<void(int)> chain = [&](int left) {
        if (left == 0) {
            finished.count_down();
            return;
        }
        pool.submit([&chain, left] { chain(left - 1); });
    };
    chain(200);
    EXPECT_TRUE(finished.wait());
}

TEST(WorkerPool, SubmitsFromManyThreadsAtOnce) {
    constexpr int submitters = 8;
    constexpr int jobs_each = 100;
    std::atomic<int> ran = 0;
    Countdown finished(submitters * jobs_each);
    WorkerPool pool(5ms);  // short, so threads end while others are submitted
    std::vector<std::thread> threads;
    for (int thread = 0; thread < submitters; ++thread) {
        threads.emplace_back([&] {
            for (int job = 0; job < jobs_each; ++job) {
                pool.submit([&] {
                    ++ran;
                    finished.count_down();
                });
                if (job % 10 == 0) std::this_thread::sleep_for(1ms);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(finished.wait());
    EXPECT_EQ(ran.load(), submitters * jobs_each);
}

// A gate that jobs wait at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock guard(lock_);
        opened_.wait_for(guard, patience, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(WorkerPool, PastTheThreadLimitJobsWaitTheirTurn) {
    Gate gate;
    Countdown finished(10);
    std::atomic<int> running = 0;
    std::atomic<int> most_running = 0;
    WorkerPool pool(1h, {.threads = 3, .queued = 100});
    for (int index = 0; index < 10; ++index) {
        ASSERT_TRUE(pool.submit([&] {
            const int now = ++running;
            int seen = most_running.load();
            while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
            }
            gate.wait();
            --running;
            finished.count_down();
        }));
    }
    EXPECT_EQ(pool.thread_count(), 3u);
    gate.open();
    EXPECT_TRUE(finished.wait());
    EXPECT_LE(most_running.load(), 3);
}

TEST(WorkerPool, AFullQueueRefusesTheJob) {
    Gate gate;
    Countdown started(1);
    WorkerPool pool(1h, {.threads = 1, .queued = 2});
    ASSERT_TRUE(pool.submit([&] {
        started.count_down();
        gate.wait();
    }));
    ASSERT_TRUE(started.wait());
    EXPECT_TRUE(pool.submit([] {}));
    EXPECT_TRUE(pool.submit([] {}));
    EXPECT_EQ(pool.submit([] {}),
              std::unexpected(std::string("too many background jobs: 2 are waiting already")));
    gate.open();
}

TEST(WorkerPool, AThrowingJobEndsAloneWithALine) {
    CapturedLines lines;
    {
        WorkerPool pool(1h, {.threads = 1, .queued = 10});
        ASSERT_TRUE(pool.submit([] { throw std::runtime_error("disk gone"); }));
        ASSERT_TRUE(pool.submit([] { throw 42; }));
        Countdown after(1);
        ASSERT_TRUE(pool.submit([&] { after.count_down(); }));
        EXPECT_TRUE(after.wait());
    }
    EXPECT_EQ(lines.error(), (std::vector<std::string>{"[App] background job failed: disk gone",
                                                       "[App] background job failed"}));
}

}  // namespace
}  // namespace ordovan::platform
