#include "platform/worker_pool.h"

#include <exception>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/diagnostics.h"

namespace ordovan::platform {

namespace {

void run_guarded(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& error) {
        print_err("[App] background job failed: {}", error.what());
    } catch (...) {
        print_err("[App] background job failed");
    }
}

}  // namespace

WorkerPool::WorkerPool(std::chrono::milliseconds idle_timeout, WorkerLimits limits)
    : idle_timeout_(idle_timeout), limits_(limits) {}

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

std::expected<void, std::string> WorkerPool::submit(std::function<void()> job) {
    Threads ended;
    std::expected<void, std::string> outcome;
    {
        std::lock_guard guard(lock_);
        if (jobs_.size() >= limits_.queued + idle_) {
            outcome = std::unexpected(
                fmt::format("too many background jobs: {} are waiting already", jobs_.size()));
        } else {
            jobs_.push_back(std::move(job));
            // Each queued job needs an idle thread of its own to start at once; past the
            // thread limit it waits for one to come free.
            if (idle_ >= jobs_.size()) {
                job_ready_.notify_one();
            } else if (threads_.size() < limits_.threads) {
                auto started = start_thread();
                // Without a new thread the job waits for a busy one, if there is any.
                if (!started && threads_.empty()) {
                    jobs_.pop_back();
                    outcome = std::unexpected(std::move(started.error()));
                }
            }
        }
        ended = std::move(finished_);
    }
    // Outside the lock: an ended thread may still be on its way out of run_worker.
    for (auto& thread : ended)
        thread.join();
    return outcome;
}

std::size_t WorkerPool::thread_count() const {
    std::lock_guard guard(lock_);
    return threads_.size();
}

// Called under lock_.
std::expected<void, std::string> WorkerPool::start_thread() {
    try {
        threads_.emplace_back();
    } catch (const std::bad_alloc&) {
        return std::unexpected("could not start a worker thread: out of memory");
    }
    const auto self = std::prev(threads_.end());
    try {
        // The new thread takes lock_ before it touches its node, so it sees the assignment.
        *self = std::thread([this, self] { run_worker(self); });
    } catch (const std::system_error& error) {
        threads_.erase(self);
        return std::unexpected(fmt::format("could not start a worker thread: {}", error.what()));
    }
    return {};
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
        run_guarded(job);
        // The job's captures are released outside the lock too: their destructors may submit.
        job = nullptr;
        guard.lock();
    }
    finished_.splice(finished_.end(), threads_, self);
    if (stopping_ && threads_.empty()) thread_ended_.notify_all();
}

}  // namespace ordovan::platform
