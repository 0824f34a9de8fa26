/*
 * Tasks wait in two queues under one mutex and run on threads made on demand. enqueue files each
 * task by who started it, work is the loop of a pool thread, and waitUntil lets a waiting job run
 * its own children. Tasks run through runTask, entered and left with the lock held. One condition
 * variable announces new tasks, finished jobs and closing, so whoever wakes checks its own
 * condition again.
 */
#include "analysis/job_scheduler.h"

#include <algorithm>
#include <system_error>

namespace antena {
namespace {

// The scheduler and the job whose thread this is, if any (0: none).
thread_local const JobScheduler* ownScheduler = nullptr;
thread_local unsigned long long ownJob = 0;

} // namespace

JobScheduler::JobScheduler(unsigned threads) : limit_(std::max(1u, threads)) {}

JobScheduler::~JobScheduler() {
    {
        // Set under the lock, so no thread can find closing_ false and then miss the notification
        // before it sleeps. Threads return only once both queues are empty, so the joins also wait
        // for queued tasks.
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
}

unsigned JobScheduler::perProcessor() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void JobScheduler::enqueue(std::function<void()> run) {
    std::unique_lock lock(mutex_);
    const unsigned long long parent = ownScheduler == this ? ownJob : 0;
    std::deque<Task>& queue = parent != 0 ? fromJobs_ : fromOutside_;
    // Numbers start at 1, which keeps 0 free to mean no job.
    queue.push_back({std::move(run), ++started_, parent});
    // Counts queued tasks against sleepers: with one thread idle and two tasks queued, another
    // thread is made.
    if (idle_ < fromJobs_.size() + fromOutside_.size() && threads_.size() < limit_) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) { // no thread at all: the job runs here
                Task now = std::move(queue.back());
                queue.pop_back();
                runTask(now, lock);
                return;
            }
        }
    }
    lock.unlock();
    // Wakes all, since a single wake-up could go to a waitUntil that may not take this task.
    changed_.notify_all();
}

void JobScheduler::runTask(const Task& task, std::unique_lock<std::mutex>& lock) {
    // Tasks nest on one thread when a waiting job runs its child; the outer number must come back,
    // or that job would no longer find its other children.
    const JobScheduler* const outerScheduler = ownScheduler;
    const unsigned long long outerJob = ownJob;
    lock.unlock();
    ownScheduler = this;
    ownJob = task.number;
    task.run();
    ownScheduler = outerScheduler;
    ownJob = outerJob;
    lock.lock();
}

void JobScheduler::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::deque<Task>& queue = fromJobs_.empty() ? fromOutside_ : fromJobs_;
        if (!queue.empty()) {
            Task task = std::move(queue.front());
            queue.pop_front();
            runTask(task, lock);
            continue;
        }
        if (closing_) return;
        ++idle_;
        changed_.wait(lock);
        --idle_;
    }
}

void JobScheduler::waitUntil(const bool& done) {
    const unsigned long long job = ownScheduler == this ? ownJob : 0;
    std::unique_lock lock(mutex_);
    while (!done) {
        const auto own = job == 0 ? fromJobs_.end()
                                  : std::find_if(fromJobs_.begin(), fromJobs_.end(),
                                                 [&](const Task& t) { return t.parent == job; });
        if (own != fromJobs_.end()) {
            Task task = std::move(*own);
            fromJobs_.erase(own);
            runTask(task, lock);
            continue;
        }
        changed_.wait(lock);
    }
}

} // namespace antena
