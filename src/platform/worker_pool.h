// A pool of threads for task commands and blocking work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace ordovan::platform {

struct WorkerLimits {
    // Threads running jobs at the same time. Tool runs block a thread for minutes, so there
    // are many; a page cannot make more than this many threads.
    std::size_t threads = 64;
    // Jobs waiting for a thread; a job beyond them is refused.
    std::size_t queued = 4096;
};

// A submitted job starts at once on an idle thread, or on a new one while fewer than
// `limits.threads` exist; otherwise it waits in the queue for the first thread to come free.
// Threads that stay idle for `idle_timeout` end. Destruction runs the queued jobs (and those
// they submit), then joins every thread. A job that throws is ended there with one line on
// standard error; nothing thrown leaves the pool.
class WorkerPool {
public:
    explicit WorkerPool(std::chrono::milliseconds idle_timeout = std::chrono::seconds(30),
                        WorkerLimits limits = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Refused, with the reason, when the queue is full or no thread can run the job.
    std::expected<void, std::string> submit(std::function<void()> job);

    // Threads alive now, busy or idle.
    std::size_t thread_count() const;

private:
    using Threads = std::list<std::thread>;

    void run_worker(Threads::iterator self);
    std::expected<void, std::string> start_thread();

    const std::chrono::milliseconds idle_timeout_;
    const WorkerLimits limits_;
    mutable std::mutex lock_;
    std::condition_variable job_ready_;
    std::condition_variable thread_ended_;
    std::deque<std::function<void()>> jobs_;
    // Threads that run jobs or wait for one. A thread that ends moves its own node to
    // `finished_` (list nodes keep their address), where the next submit or the destructor
    // joins it.
    Threads threads_;
    Threads finished_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace ordovan::platform
