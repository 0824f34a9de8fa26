// Ctrl-C, Ctrl-Break, a closed console window, a log-off or a shut-down while simulations run.
// The console's handler wakes every run, each ends what it started and removes its folder,
// and the handler goes on only once none is left: then the process ends as it would have
// (with STATUS_CONTROL_C_EXIT for the keys, as the interactive program does). Once such an
// event has come no run starts any more, the process being about to end. Any number of runs
// may live at once, on any threads.
#pragma once

#include "app/command_front.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace antena {

class ControlWatch {
  public:
    ControlWatch();
    ~ControlWatch();
    ControlWatch(const ControlWatch&) = delete;
    ControlWatch& operator=(const ControlWatch&) = delete;

    // A run begins: false when an event has come (the run must not start anything).
    bool enter();
    // The run has ended what it started and removed its folder.
    void leave();
    // An event has come: end the run.
    bool caught() const;
    // An event handle, set (and left so) when an event comes: for the runs' waits.
    void* wakeHandle() const { return wake_; }

    // What the handler does with an event: notes it, wakes the runs, and returns once none is
    // left or `milliseconds` have passed.
    void onEvent(unsigned long milliseconds);

    // The process's own watch, whose console handler is installed at its first use.
    static ControlWatch& process();

  private:
    mutable std::mutex mutex_;
    std::condition_variable allLeft_;
    int live_ = 0;
    bool caught_ = false;
    void* wake_;
};

// The scope of one run in a watch.
class WatchedRun {
  public:
    explicit WatchedRun(ControlWatch& watch) : watch_(watch), entered_(watch.enter()) {}
    ~WatchedRun() {
        if (entered_) watch_.leave();
    }
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;
    // False when the run must not start.
    bool entered() const { return entered_; }

  private:
    ControlWatch& watch_;
    bool entered_;
};

// While it lives, the first Ctrl-C or Ctrl-Break only sets `stop` (the runs go on, so that the
// run can report what it has); a second one, or a closed console, ends the process as ever.
// Once it is gone, a key that came ends the process as that key would have (after the report,
// with STATUS_CONTROL_C_EXIT). One at a time.
class ControlStop final : public EndingSignalHold {
  public:
    explicit ControlStop(std::atomic<bool>& stop);
    ~ControlStop() override;
    ControlStop(const ControlStop&) = delete;
    ControlStop& operator=(const ControlStop&) = delete;

    // What the console handler does with a key first: true when it only set the stop.
    static bool heldOff(unsigned long event);
    // Whether a key set the stop, and forgets it: the hold then ends without ending the
    // process, its owner ending it some other way.
    static bool takeKey();
};

} // namespace antena
