#include "platform/worker_pool.h"

#include <utility>

namespace ordovan::platform {

WorkerPool::WorkerPool(std::chrono::milliseconds idle_timeout) : idle_timeout_(idle_timeout) {}

WorkerPool::~WorkerPool() {
    Threads ended;
    {
        std::unique_lock guard(lock_);
        stopping_ = true;
        job_ready_.notify_all();
        // Jobs still running may submit more; the threads end only once the queue is empty.
        thread_ended_.wait(guard, [this] { return threads_.empty(); });
        ended = std::move(finished_);
    }
    for (auto& thread : ended)
        thread.join();
}

void WorkerPool::submit(std::function<void()> job) {
    Threads ended;
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        // Each queued job needs an idle thread of its own to start at once.
        if (idle_ >= jobs_.size()) {
            job_ready_.notify_one();
        } else {
            try {
                start_thread();
            } catch (...) {
                jobs_.pop_back();
                throw;
            }
        }
        ended = std::move(finished_);
    }
    // Outside the lock: an ended thread may still be on its way out of run_worker.
    for (auto& thread : ended)
        thread.join();
}

std::size_t WorkerPool::thread_count() const {
    std::lock_guard guard(lock_);
    return threads_.size();
}

// Called under lock_.
void WorkerPool::start_thread() {
    threads_.emplace_back();
    const auto self = std::prev(threads_.end());
    try {
        // The new thread takes lock_ before it touches its node, so it sees the assignment.
        *self = std::thread([this, self] { run_worker(self); });
    } catch (...) {
        threads_.erase(self);
        throw;
    }
}

void WorkerPool::run_worker(Threads::iterator self) {
    std::unique_lock guard(lock_);
    while (true) {
        ++idle_;
        job_ready_.wait_for(guard, idle_timeout_, [this] { return !jobs_.empty() || stopping_; });
        --idle_;
        if (jobs_.empty()) break;  // idle too long, or the pool is going away

        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        // The job's captures are released outside the lock too: their destructors may submit.
        job = nullptr;
        guard.lock();
    }
    finished_.splice(finished_.end(), threads_, self);
    if (stopping_ && threads_.empty()) thread_ended_.notify_all();
}

}  // namespace ordovan::platform
