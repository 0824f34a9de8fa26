// How far a long run has come, on one line of standard error rewritten in place: only where
// the host says standard error is a terminal, only once the run has taken more than a
// second, at most ten times a second, and cleared before anything else is written. Nothing
// wakes to draw it: each run that ends redraws it when it is due.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace antena {

class ProgressLine {
  public:
    // Monotonic seconds.
    using Clock = std::function<double()>;
    static double steadySeconds();

    // Disabled, it writes nothing and costs a branch.
    ProgressLine(std::FILE* err, bool enabled, Clock clock = steadySeconds);
    ~ProgressLine(); // cleared

    // An entry's optimisation begins, of at most `budget` runs; it ends, having made `runs`.
    void started(int budget);
    void finished(int runs, int budget);
    // One run made, of any entry.
    void ran();
    // `write` with the line cleared first, and no redraw while it writes (it may write to the
    // same terminal, standard output being one too).
    template <class F> void aside(F write) {
        if (!enabled_) {
            write();
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        clearLine();
        write();
    }

  private:
    void clearLine();
    std::string text() const;

    std::FILE* const err_;
    const bool enabled_;
    const Clock clock_;
    std::mutex mutex_;
    double begun_ = 0;
    double drawn_ = -1;     // when the line was last drawn; below 0: never
    std::size_t shown_ = 0; // characters of the line now on the terminal
    int runs_ = 0;          // made in all
    int limit_ = 0;         // the runs made and those the entries under way may still make
    int underWay_ = 0;      // entries
};

} // namespace antena
