// The one voice: a square-wave tone generator fed from a queue of notes.
//
// Requests (`beep`, `playNote`) only queue a note and return at once; a `NotePlayer` sounds the
// queued notes back to back, one player tick (2048 clocks of the 1193182 Hz tone clock) at a
// time, driven by whatever delivers the ticks: an audio callback, a timer thread, or a test's
// virtual clock (`SoundDriver`). A request waits only while 32 notes are already waiting.
#pragma once

#include "console/numeric_types.h"
#include "console/text_screen.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace antena {

inline constexpr std::int64_t toneClockHz = 1193182;
inline constexpr std::int64_t clocksPerPlayerTick = 2048;
inline constexpr std::uint32_t playerTicksPerClockTick = 32;
// Divisor 36 (about 33 kHz) keeps the generator running without anything audible.
inline constexpr std::uint16_t silentDivisor = 36;
// What `NotePlayer::tick` reports while the generator is switched off.
inline constexpr std::uint16_t generatorOff = 0;

struct Note {
    std::uint16_t divisor = silentDivisor; // of the tone clock; below 36 sounds as 36
    std::uint32_t length = 1;              // player ticks of tone
    std::uint16_t rest = 0;                // player ticks of silence after the tone
    friend bool operator==(const Note&, const Note&) = default;
};

inline constexpr Note standardBeep{1492, 144, 0};

// First in, first out; at most 32 waiting notes (the sounding one is no longer in it).
class NoteQueue {
  public:
    static constexpr std::size_t capacity = 32;

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == capacity; }
    std::size_t size() const { return count_; }

    // Both return false, and change nothing, on a full or an empty queue.
    bool push(const Note& note);
    bool pop(Note& note);

  private:
    std::array<Note, capacity> notes_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// What one player tick did.
struct PlayerTick {
    std::uint16_t divisor = generatorOff; // what sounds until the next tick
    bool tookNote = false;                // a note left the queue and started in this tick
    bool stopped = false;                 // the queue ran dry: the player went idle in this tick
};

// The player's state machine. Pure: no clock, no locking; the owner serialises the calls.
class NotePlayer {
  public:
    bool playing() const { return playing_; }
    // The divisor sounding now; `generatorOff` when idle.
    std::uint16_t divisor() const { return playing_ ? divisor_ : generatorOff; }
    const Note& current() const { return current_; }

    // Idle to playing: the generator silent, one tick left, so the first queued note starts
    // at the next tick.
    void start();
    // Silences at once; the rest of the sounding note is dropped.
    void stop();
    PlayerTick tick(NoteQueue& queue);
    // Ticks until the next tick that may change what sounds (at least 1); 0 when idle.
    std::uint64_t ticksToBoundary() const;

  private:
    bool playing_ = false;
    bool resting_ = false;
    std::uint16_t divisor_ = silentDivisor;
    std::uint64_t toneLeft_ = 0;
    std::uint64_t restLeft_ = 0;
    Note current_{};
};

// The length in player ticks of a `playNote` duration (clock ticks, already range-checked):
// times 32, rounded to nearest with ties to even, at least 1.
std::uint32_t noteLengthTicks(WorkingReal durationClockTicks);

// Whoever delivers player ticks to a `Sound`. Tick delivery itself goes through
// `Sound::playerTick` / `Sound::advancePlayer` on the driver's own thread.
class SoundDriver {
  public:
    virtual ~SoundDriver() = default;
    // The player has just left idle; ticks are needed from now on. Called on the program
    // thread; must return promptly.
    virtual void playerStarted() = 0;
    // The program thread must wait until a note leaves the queue or the player goes idle.
    // A driver that moves the player on the program thread itself (a virtual clock, an
    // offline renderer) does so here and returns true; one whose ticks come from elsewhere
    // returns false and the sound sleeps until the player has moved.
    virtual bool advanceWhileWaiting() { return false; }
    // The player is idle and nothing more is coming: let buffered sound be heard, then
    // release the output.
    virtual void finish() {}
};

// What the surroundings of a `Sound` hear from it.
class SoundListener {
  public:
    virtual ~SoundListener() = default;
    // On the program thread, just before a request or `waitSoundDone` blocks.
    virtual void beforeWait() {}
    // On the player's thread when a standard beep (divisor 1492) starts to sound. Must not
    // block or allocate.
    virtual void beepStarted() {}
};

// Where notes of a given frequency and duration go.
class NoteOutput {
  public:
    virtual ~NoteOutput() = default;
    virtual void playNote(int frequencyHz, WorkingReal durationClockTicks) = 0;
};

class Sound : public Beeper, public NoteOutput {
  public:
    // Both must outlive the sound; their calls come only once a note is queued. Without a
    // driver nothing moves the player.
    explicit Sound(SoundDriver* driver = nullptr, SoundListener* listener = nullptr)
        : driver_(driver), listener_(listener) {}
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Queues the standard beep; never fails.
    void beep() override;
    // Frequency taken as a signed 16-bit integer (37 ... 32767 Hz); duration in clock ticks,
    // 0 ... 2^26. A duration of 0 stops the sounding note. Raises error 5 on a bad argument
    // and then queues nothing.
    void playNote(int frequencyHz, WorkingReal durationClockTicks) override;
    // Silences the player at once; queued notes stay queued.
    void stopSound();
    // Returns when the player is idle and the driver has let the last note be heard.
    void waitSoundDone();
    bool playing() const { return playing_.load(std::memory_order_acquire); }
    std::size_t queuedNotes() const;

    // For the driver's thread. One player tick; returns what sounds until the next one.
    std::uint16_t playerTick();
    // Up to `ticks` player ticks, stopping early after a tick that changed what sounds.
    // Returns how many ticks ran.
    std::uint64_t advancePlayer(std::uint64_t ticks);
    // Ticks until the next possible change; 0 when idle.
    std::uint64_t ticksToBoundary() const;

  private:
    void queueNote(const Note& note);
    PlayerTick tickLocked();
    void blockOnPlayer(std::unique_lock<std::mutex>& lock, bool& listenerCalled);
    void afterTick(const PlayerTick& result);

    SoundDriver* driver_;
    SoundListener* listener_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    NoteQueue queue_;
    NotePlayer player_;
    std::atomic<bool> playing_{false};
    std::uint64_t changes_ = 0; // notes taken and stops so far; under mutex_
};

} // namespace antena
