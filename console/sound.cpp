/*
 * Queues notes from the program thread and plays them tick by tick as a driver asks for them. One
 * mutex guards the queue, the player state machine and a change counter; waiting requests sleep on
 * a condition variable until that counter moves. An atomic copy of the playing flag can be read
 * without the lock. Driver and listener callbacks run with the mutex released, so they may call
 * back into the object without deadlock.
 */
#include "console/sound.h"

#include "console/run_errors.h"

#include <algorithm>
#include <cmath>

namespace antena {

namespace {

constexpr WorkingReal longestDuration = 67108864.0L; // 2^26 clock ticks
constexpr int lowestFrequency = 37;

} // namespace

bool NoteQueue::push(const Note& note) {
    if (full()) return false;
    // The free slot follows the waiting notes around the ring: with head 30 and 5 notes it is 35 %
    // 32 = 3.
    notes_[(head_ + count_) % capacity] = note;
    ++count_;
    return true;
}

bool NoteQueue::pop(Note& note) {
    if (empty()) return false;
    note = notes_[head_];
    head_ = (head_ + 1) % capacity;
    --count_;
    return true;
}

void NotePlayer::start() {
    playing_ = true;
    resting_ = false;
    divisor_ = silentDivisor;
    // One tick left makes the next tick a boundary, which fetches the first queued note.
    toneLeft_ = 1;
    restLeft_ = 0;
    current_ = Note{silentDivisor, 1, 0};
}

void NotePlayer::stop() {
    playing_ = false;
    resting_ = false;
    toneLeft_ = 0;
    restLeft_ = 0;
}

// The tick that takes a note counts as its first. A length of 3 and a rest of 2 therefore sound
// for ticks 1 to 3, stay silent for 4 and 5, and the next note is taken in tick 6.
PlayerTick NotePlayer::tick(NoteQueue& queue) {
    PlayerTick result;
    if (!playing_) return result;
    if (!resting_) {
        if (toneLeft_ > 1) {
            --toneLeft_;
            result.divisor = divisor_;
            return result;
        }
        toneLeft_ = 0;
        // restLeft_ is not reduced here because this tick is itself the first of the rest.
        if (restLeft_ > 0) {
            resting_ = true;
            divisor_ = silentDivisor;
            result.divisor = divisor_;
            return result;
        }
    } else {
        if (restLeft_ > 1) {
            --restLeft_;
            result.divisor = divisor_;
            return result;
        }
        restLeft_ = 0;
        resting_ = false;
    }
    Note next;
    if (!queue.pop(next)) {
        // The result keeps its default divisor, so the caller is told that the generator is off.
        stop();
        result.stopped = true;
        return result;
    }
    current_ = next;
    divisor_ = std::max(next.divisor, silentDivisor);
    toneLeft_ = next.length;
    restLeft_ = next.rest;
    result.divisor = divisor_;
    result.tookNote = true;
    return result;
}

std::uint64_t NotePlayer::ticksToBoundary() const {
    if (!playing_) return 0;
    // A note of length 0 leaves toneLeft_ at 0 yet still lasts until the next tick, hence the
    // minimum of 1.
    return std::max<std::uint64_t>(resting_ ? restLeft_ : toneLeft_, 1);
}

std::uint32_t noteLengthTicks(WorkingReal durationClockTicks) {
    // Scaling by 32 is exact.
    const WorkingReal whole = roundHalfEven(durationClockTicks * playerTicksPerClockTick);
    // The longest duration playNote accepts gives 2^26 * 32 = 2^31, which fits 32 bits.
    const auto ticks = static_cast<std::uint32_t>(whole);
    return ticks == 0 ? 1 : ticks;
}

void Sound::beep() {
    queueNote(standardBeep);
}

void Sound::playNote(int frequencyHz, WorkingReal durationClockTicks) {
    // Written as a negated range test so that a NaN, which fails both comparisons, is rejected
    // too.
    if (!(durationClockTicks >= 0 && durationClockTicks <= longestDuration)) {
        raiseRunError(errIllegalCall);
    }
    // Checked before the frequency, so a zero duration stops the sound whatever frequency comes
    // with it.
    if (durationClockTicks == 0) {
        if (playing()) stopSound();
        return;
    }
    // Only the low 16 bits count: 40000 becomes -25536 and is refused below.
    const int frequency = static_cast<std::int16_t>(frequencyHz);
    if (frequency < lowestFrequency) raiseRunError(errIllegalCall);
    // Truncated division gives 32248 for 37 Hz and 36 for 32767 Hz, so the divisor fits 16 bits
    // and is never below silentDivisor.
    const auto divisor = static_cast<std::uint16_t>(toneClockHz / frequency);
    queueNote(Note{divisor, noteLengthTicks(durationClockTicks), 0});
}

void Sound::stopSound() {
    {
        const std::lock_guard lock(mutex_);
        player_.stop();
        playing_.store(false, std::memory_order_release);
        // The counter must change under the lock, or a waiter could miss the stop and go on
        // sleeping.
        ++changes_;
    }
    changed_.notify_all();
}

void Sound::waitSoundDone() {
    {
        std::unique_lock lock(mutex_);
        bool listenerCalled = false;
        while (player_.playing()) blockOnPlayer(lock, listenerCalled);
    }
    if (driver_ != nullptr) driver_->finish();
}

std::size_t Sound::queuedNotes() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

void Sound::queueNote(const Note& note) {
    std::unique_lock lock(mutex_);
    bool listenerCalled = false;
    // The lock is given up inside the loop, so the queue has to be tested again after each wait.
    while (queue_.full()) {
        if (!player_.playing()) {
            // After a stop the queue can be full with nobody to empty it: restart the player
            // so that a place frees up instead of waiting forever.
            player_.start();
            playing_.store(true, std::memory_order_release);
            lock.unlock();
            if (driver_ != nullptr) driver_->playerStarted();
            lock.lock();
            continue;
        }
        blockOnPlayer(lock, listenerCalled);
    }
    queue_.push(note);
    bool started = false;
    if (!player_.playing()) {
        player_.start();
        playing_.store(true, std::memory_order_release);
        started = true;
    }
    lock.unlock();
    if (started && driver_ != nullptr) driver_->playerStarted();
}

// Expects the lock held and returns with it held. It makes one attempt only; the caller loops on
// its own condition. listenerCalled belongs to the caller, so one request notifies the listener at
// most once.
void Sound::blockOnPlayer(std::unique_lock<std::mutex>& lock, bool& listenerCalled) {
    if (!listenerCalled && listener_ != nullptr) {
        // The listener may take a while; the caller re-checks its condition afterwards.
        listenerCalled = true;
        lock.unlock();
        listener_->beforeWait();
        lock.lock();
        return;
    }
    listenerCalled = true;
    // Read before the lock is released, so a change made while the driver is being asked still
    // ends the wait below.
    const std::uint64_t seen = changes_;
    if (driver_ != nullptr) {
        lock.unlock();
        const bool advanced = driver_->advanceWhileWaiting();
        lock.lock();
        if (advanced) return;
    }
    changed_.wait(lock, [&] { return changes_ != seen; });
}

// The caller must hold mutex_ and call afterTick once it is released.
PlayerTick Sound::tickLocked() {
    const PlayerTick result = player_.tick(queue_);
    if (result.stopped) playing_.store(false, std::memory_order_release);
    if (result.tookNote || result.stopped) ++changes_;
    return result;
}

void Sound::afterTick(const PlayerTick& result) {
    if (result.tookNote || result.stopped) changed_.notify_all();
    // The beep is recognised by its divisor alone. playNote cannot produce 1492, since 799 Hz
    // gives 1493 and 800 Hz gives 1491.
    if (result.tookNote && result.divisor == standardBeep.divisor && listener_ != nullptr) {
        listener_->beepStarted();
    }
}

std::uint16_t Sound::playerTick() {
    std::unique_lock lock(mutex_);
    const PlayerTick result = tickLocked();
    lock.unlock();
    afterTick(result);
    return result.divisor;
}

std::uint64_t Sound::advancePlayer(std::uint64_t ticks) {
    std::unique_lock lock(mutex_);
    std::uint64_t done = 0;
    PlayerTick result;
    while (done < ticks && player_.playing()) {
        const std::uint16_t before = player_.divisor();
        result = tickLocked();
        ++done;
        // Leaving at the first event means the single result passed to afterTick cannot hide an
        // earlier one. Comparing divisors also catches the start of a rest, which sets neither
        // flag.
        if (result.tookNote || result.stopped || result.divisor != before) break;
    }
    lock.unlock();
    afterTick(result);
    return done;
}

std::uint64_t Sound::ticksToBoundary() const {
    const std::lock_guard lock(mutex_);
    return player_.ticksToBoundary();
}

} // namespace antena
