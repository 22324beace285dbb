// A pool of threads for task commands and blocking work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace ordovan::platform {

// Every submitted job starts at once: when no thread is idle, a new one is started, so jobs
// that block for minutes (tool runs) never hold back the ones behind them. Threads that stay
// idle for `idle_timeout` end. Destruction runs the queued jobs (and those they submit), then
// joins every thread. A job that throws ends the program, as with std::thread.
class WorkerPool {
public:
    explicit WorkerPool(std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);

    // Threads alive now, busy or idle.
    std::size_t thread_count() const;

private:
    using Threads = std::list<std::thread>;

    void run_worker(Threads::iterator self);
    void start_thread();

    const std::chrono::milliseconds idle_timeout_;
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
