// The one way the analysis runs things at once: jobs on a bounded number of threads. Every
// simulator run happens on one of them, so however many entries, runs of one design or
// further studies are under way, no more runs go at once than the scheduler has threads (one
// per processor). A job may start jobs of its own and wait for them: while it waits, its
// thread runs those of its own jobs that no thread has taken yet (never another job's, which
// could keep it far longer than its own), so the bound holds and no job waits for a thread
// that is itself waiting.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace antena {

class JobScheduler;

// A job once started: its value, when it is done. Dropping the handle waits for the job, so
// nothing it refers to goes before it.
template <class T> class Job {
  public:
    Job(Job&& other) noexcept = default;
    Job& operator=(Job&&) = delete;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { wait(); }

    // The value the job returned, or what it threw, thrown again.
    T get();
    // Until the job is done (meanwhile a job's thread runs the jobs it started itself).
    void wait();

  private:
    friend class JobScheduler;
    struct State {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    Job(std::shared_ptr<State> state, JobScheduler& scheduler)
        : state_(std::move(state)), scheduler_(&scheduler) {}

    std::shared_ptr<State> state_;
    JobScheduler* scheduler_;
};

class JobScheduler {
  public:
    // At most `threads` threads (at least one), started only as jobs need them.
    explicit JobScheduler(unsigned threads);
    // Every job started is done first.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    unsigned threads() const { return limit_; }
    // One thread per processor.
    static unsigned perProcessor();

    // Starts `job` (any callable, run once on one of the scheduler's threads). When no thread
    // can be made at all, it runs here, now.
    template <class F> Job<std::invoke_result_t<F&>> start(F job);
    // Starts `job` without a handle: nobody waits for it but the scheduler's end, so it must
    // deal with whatever it meets itself.
    template <class F> void launch(F job) { enqueue(std::move(job)); }

  private:
    template <class T> friend class Job;
    struct Task {
        std::function<void()> run;
        unsigned long long number = 0; // of this job
        unsigned long long parent = 0; // of the job that started it; 0: from outside
    };

    void enqueue(std::function<void()> run);
    void work();
    // Runs a task taken from its queue (the lock is let go meanwhile).
    void runTask(const Task& task, std::unique_lock<std::mutex>& lock);
    // Until `done` (read under the lock) holds; a job's thread runs its own queued jobs
    // meanwhile.
    void waitUntil(const bool& done);
    void finished() { changed_.notify_all(); }

    const unsigned limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> fromJobs_;    // started by jobs: taken first
    std::deque<Task> fromOutside_; // started by the scheduler's user
    unsigned long long started_ = 0;
    std::vector<std::thread> threads_;
    unsigned idle_ = 0;
    bool closing_ = false;
};

template <class F> Job<std::invoke_result_t<F&>> JobScheduler::start(F job) {
    using T = std::invoke_result_t<F&>;
    auto state = std::make_shared<typename Job<T>::State>();
    enqueue([this, state, job = std::move(job)]() mutable {
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                job();
                value = true;
            } else {
                value.emplace(job());
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            state->value = std::move(value);
            state->error = error;
            state->done = true;
        }
        finished();
    });
    return Job<T>(std::move(state), *this);
}

template <class T> void Job<T>::wait() {
    if (state_) scheduler_->waitUntil(state_->done);
}

template <class T> T Job<T>::get() {
    wait();
    // Done: nothing writes the state any more.
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
}

} // namespace antena
