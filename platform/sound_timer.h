// Drives a `Sound` in real time from a thread of its own, for when there is no audio device
// (or the user asked for silence), so that every wait for the queue or for the end behaves
// as with sound. Absolute deadlines on the steady clock, one wake-up per note boundary; the
// thread sleeps without a deadline while the player is idle.
#pragma once

#include "console/sound.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace antena {

// The time from a tick grid's origin to its tick `ticks`, exact to the nanosecond.
std::chrono::nanoseconds playerTicksDuration(std::uint64_t ticks);

class SoundTimer : public SoundDriver {
  public:
    explicit SoundTimer(Sound& sound);
    ~SoundTimer() override;
    SoundTimer(const SoundTimer&) = delete;
    SoundTimer& operator=(const SoundTimer&) = delete;

    void playerStarted() override;

  private:
    void run();

    Sound& sound_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool started_ = false;
    bool quit_ = false;
    std::thread thread_; // started by the first note
};

// Blocks the asynchronous signals in the calling thread, so that they reach the program's
// own thread (and its handlers) rather than a helper thread.
void blockSignalsInThisThread();

} // namespace antena
