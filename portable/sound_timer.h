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
    // `threadSetup` (may be null) runs first on the timer's thread: the host steers its
    // signals there.
    explicit SoundTimer(Sound& sound, void (*threadSetup)() = nullptr);
    ~SoundTimer() override;
    SoundTimer(const SoundTimer&) = delete;
    SoundTimer& operator=(const SoundTimer&) = delete;

    void playerStarted() override;

    // Another driver takes over: the player is first brought to where real time has got to
    // within the current note, so that the newcomer goes on on the same timeline. Returns once
    // this timer moves the player no more, until resume().
    void handOff();
    // Drives the player again (after playerStarted, or at once when it is playing).
    void resume();

  private:
    void run();

    Sound& sound_;
    void (*threadSetup_)();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable parked_;
    bool started_ = false;
    bool quit_ = false;
    bool enabled_ = true;
    bool busy_ = false;  // moving the player, outside the lock
    std::thread thread_; // started by the first note
};

} // namespace antena
