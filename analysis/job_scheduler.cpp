#include "analysis/job_scheduler.h"

#include <algorithm>
#include <system_error>

namespace antena {
namespace {

// The scheduler whose thread this is, if any.
thread_local const JobScheduler* ownScheduler = nullptr;

} // namespace

JobScheduler::JobScheduler(unsigned threads) : limit_(std::max(1u, threads)) {}

JobScheduler::~JobScheduler() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
}

unsigned JobScheduler::perProcessor() {
    return std::max(1u, std::thread::hardware_concurrency());
}

bool JobScheduler::onOwnThread() const {
    return ownScheduler == this;
}

void JobScheduler::enqueue(Task task) {
    std::unique_lock lock(mutex_);
    std::deque<Task>& queue = onOwnThread() ? fromJobs_ : fromOutside_;
    queue.push_back(std::move(task));
    if (idle_ < fromJobs_.size() + fromOutside_.size() && threads_.size() < limit_) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) { // no thread at all: the job runs here
                Task now = std::move(queue.back());
                queue.pop_back();
                lock.unlock();
                now();
                return;
            }
        }
    }
    lock.unlock();
    changed_.notify_all();
}

void JobScheduler::work() {
    ownScheduler = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        std::deque<Task>& queue = fromJobs_.empty() ? fromOutside_ : fromJobs_;
        if (!queue.empty()) {
            Task task = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        if (closing_) return;
        ++idle_;
        changed_.wait(lock);
        --idle_;
    }
}

void JobScheduler::waitUntil(const bool& done) {
    const bool own = onOwnThread();
    std::unique_lock lock(mutex_);
    while (!done) {
        if (own && !fromJobs_.empty()) {
            Task task = std::move(fromJobs_.front());
            fromJobs_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        changed_.wait(lock);
    }
}

} // namespace antena
