#include "calc/completion_chime.h"
#include "console/sound.h"
#include "portable/sound_timer.h"
#include "posix/sdl_audio_sound.h"
#include "posix/sound_choice.h"
#include "tests/support/sound_events.h"
#include "tests/support/tone_measure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

struct TickTime {
    std::uint64_t ticks;
    std::int64_t nanoseconds;
};

class TicksDuration : public testing::TestWithParam<TickTime> {};

TEST_P(TicksDuration, IsExactToTheNanosecond) {
    EXPECT_EQ(playerTicksDuration(GetParam().ticks).count(), GetParam().nanoseconds);
}

INSTANTIATE_TEST_SUITE_P(Table, TicksDuration,
                         testing::Values(TickTime{0, 0}, TickTime{1, 1716418},
                                         TickTime{582, 998955733}, TickTime{1193182, 2048000000000},
                                         TickTime{1193182ull * 3 + 5, 6144008582093}));

// A sound driven by a timer of its own.
struct TimedSound {
    explicit TimedSound(SoundListener* listener = nullptr) : sound(&timer, listener) {}
    Sound sound;
    SoundTimer timer{sound};
};

TEST(SoundTimer, PlaysInRealTimeOnItsOwnThread) {
    test::SoundEvents events;
    std::atomic<bool> onOtherThread{false};
    const std::thread::id program = std::this_thread::get_id();
    events.onBeep = [&] { onOtherThread = std::this_thread::get_id() != program; };
    TimedSound timed(&events);
    Sound& sound = timed.sound;
    for (int i = 0; i < 40; ++i) sound.playNote(2000, 1.0L / 32); // one tick each: the queue fills
    sound.beep();
    EXPECT_GE(events.waits.load(), 1);
    sound.waitSoundDone();
    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(sound.queuedNotes(), 0u);
    EXPECT_EQ(events.beeps.load(), 1);
    EXPECT_TRUE(onOtherThread.load());
    // Playing again after an idle spell starts the thread's clock again.
    sound.playNote(2000, 1.0L / 32);
    sound.waitSoundDone();
    EXPECT_FALSE(sound.playing());
}

TEST(SoundTimer, AStopAndARestartPlayTheQueuedNotes) {
    TimedSound timed;
    Sound& sound = timed.sound;
    sound.playNote(2000, 10); // 320 ticks, cut short below
    sound.playNote(2000, 1.0L / 32);
    while (sound.queuedNotes() != 1) std::this_thread::yield(); // the long note is sounding
    sound.playNote(5, 0);
    EXPECT_EQ(sound.queuedNotes(), 1u);
    EXPECT_FALSE(sound.playing());
    sound.playNote(2000, 1.0L / 32);
    sound.waitSoundDone();
    EXPECT_EQ(sound.queuedNotes(), 0u);
}

TEST(HostSound, MutedRunsOnTheTimer) {
    const std::unique_ptr<HostSound> host = chooseSound(true);
    EXPECT_FALSE(host->hasAudioDevice());
    host->sound().playNote(1000, 0.25);
    EXPECT_TRUE(host->sound().playing());
    host->sound().waitSoundDone();
    EXPECT_FALSE(host->sound().playing());
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double frequencyBetween(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return test::measuredFrequency(x, static_cast<double>(from), static_cast<double>(to), 0.1f,
                                   48000);
}

// Through SDL itself, with its disk driver, in a child process of its own.
TEST(HostSound, ABeepAndTheChimeReachTheDeviceInOrderAndNothingReachesStandardError) {
    if (!makeSdlAudioSound()) GTEST_SKIP() << "built without the audio device";
    char directory[] = "/tmp/antena_sound_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string audioPath = std::string(directory) + "/audio.raw";
    const std::string errorPath = std::string(directory) + "/stderr.txt";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audioPath.c_str(), 1);
        // About twice real time: with no delay at all the device can run dry under load,
        // faster than the program is scheduled to refill the queue, which no real device does.
        setenv("SDL_DISKAUDIODELAY", "10", 1);
        unsetenv("ANTENA_MUTE");
        const int errorFile = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errorFile < 0 || dup2(errorFile, 2) < 0) _exit(10);
        int status = 0;
        {
            const std::unique_ptr<HostSound> host = chooseSound(false);
            host->sound().beep();
            ChimeCounters counters;
            playChime(host->sound(), counters);
            host->sound().waitSoundDone();
            if (!host->hasAudioDevice() && readAll(audioPath).empty()) status = 11;
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(errorPath), "");

    const std::string bytes = readAll(audioPath);
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    std::remove(audioPath.c_str());
    std::remove(errorPath.c_str());
    rmdir(directory);

    // One stretch of sound: the beep, then the chime right behind it. The beep was asked for
    // before the device was open: the timer played it meanwhile and the device took over on
    // the same timeline, so the device may hear only its rest, never more than all of it.
    std::size_t first = 0;
    while (first < x.size() && std::abs(x[first]) < 0.1f) ++first;
    std::size_t last = x.size();
    while (last > first && std::abs(x[last - 1]) < 0.1f) --last;
    ASSERT_LT(first, last);
    const double tick = 2048.0 * 48000 / 1193182;
    const double heard = static_cast<double>(last - first);
    EXPECT_LE(heard, (144 + 440) * tick + 2.0);
    EXPECT_GE(heard, 440 * tick - 2.0);
    for (std::size_t i = first; i < last; ++i) {
        std::size_t quiet = 0;
        while (i + quiet < last && std::abs(x[i + quiet]) < 0.1f) ++quiet;
        ASSERT_LT(quiet, 8u) << "a gap at sample " << i;
        i += quiet;
    }
    // Ticks counted on the whole timeline, the beep's start at 0: the chime ends at `last`.
    // Before the device took over, a place is before the first sample heard: 0, not a wrap.
    auto at = [&](double ticks) -> std::size_t {
        const double place = static_cast<double>(last) - (144 + 440 - ticks) * tick;
        return place > 0 ? static_cast<std::size_t>(place) : 0;
    };
    const double beepHz = 1193182.0 / 1492;
    if (at(143) > first + static_cast<std::size_t>(20 * tick)) {
        EXPECT_NEAR(frequencyBetween(x, std::max(first, at(1)), at(143)), beepHz, beepHz * 0.0005);
    }
    const double chime[] = {397, 497, 663, 995};
    for (int note = 0; note < 40; ++note) {
        const double expected = 1193182.0 / chime[note % 4];
        EXPECT_NEAR(frequencyBetween(x, at(144 + 11 * note + 1), at(144 + 11 * note + 10)),
                    expected, expected * 0.0005)
            << "chime note " << note;
    }
}

int threadCount() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)task;
        ++n;
    }
    return n;
}

bool audioLibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libSDL2") != std::string::npos) return true;
    return false;
}

// Runs `body` in a child process of its own (its environment and loaded libraries stay
// there); the child's exit status is the number of the first check that failed.
int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The loud stretches of a raw float file, in samples.
std::vector<std::size_t> loudStretchesIn(const std::string& path) {
    const std::string bytes = readAll(path);
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i]) < 0.1f) continue;
        std::size_t end = i, quiet = 0;
        for (; end < x.size() && quiet < 8; ++end) quiet = std::abs(x[end]) < 0.1f ? quiet + 1 : 0;
        lengths.push_back(end - quiet - i);
        i = end;
    }
    return lengths;
}

// A device that cannot be opened leaves nothing behind: the library is unloaded, none of its
// threads remains, and the timer plays the notes.
TEST(HostSound, WithoutADeviceTheAudioLibraryIsUnloadedAndNoThreadOfItRemains) {
    const int failed = inChild([] {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        unsetenv("ANTENA_MUTE");
        const int before = threadCount();
        const std::unique_ptr<HostSound> host = chooseSound(false);
        if (threadCount() != before) return 1; // nothing is started before it is needed
        host->openDevice();
        host->sound().beep(); // played by whichever driver comes up, once it is known
        host->sound().waitSoundDone();
        // The opener loads the library at the lowest priority and is not waited for (the
        // notes have played on the timer): on a loaded machine it may still be at work here.
        // Once it has ended only the timer's thread is left, and nothing of the library.
        for (int i = 0; i < 2000 && threadCount() != before + 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (host->hasAudioDevice()) return 2;
        if (audioLibraryMapped()) return 3;
        if (threadCount() != before + 1) return 4;
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

// The run's sound is chosen as it starts: silence asked for is the timer alone, which never
// loads the audio library, however ready a device is; otherwise the audio device where this
// build has one (and the timer alone where it has none). The disk driver stands in for a
// device that is there.
TEST(HostSound, SilenceIsTheTimerAloneAndSoundTheDeviceWhereTheBuildHasOne) {
    for (bool mute : {true, false}) {
        const int failed = inChild([mute] {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
            unsetenv("ANTENA_MUTE");
            const bool wanted = !mute && makeSdlAudioSound() != nullptr;
            const std::unique_ptr<HostSound> host = chooseSound(mute);
            if (host->muted() != mute) return 1;
            host->openDevice();
            host->sound().beep();
            // The device is found while the beep plays, or a while after on a loaded machine.
            bool found = false;
            for (int i = 0; wanted && i < 2000 && !found; ++i) {
                found = host->hasAudioDevice();
                if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            host->sound().waitSoundDone();
            found = found || host->hasAudioDevice();
            if (found != wanted) return 2;
            if (mute && audioLibraryMapped()) return 3;
            return 0;
        });
        EXPECT_EQ(failed, 0) << "mute " << mute;
    }
}

// The disk driver standing in for a device: once silent for a moment the device is closed
// (nothing more is written and its thread is gone), and the next note opens it again.
TEST(HostSound, AnIdleDeviceIsClosedAndOpenedAgainForTheNextNote) {
    if (!makeSdlAudioSound()) GTEST_SKIP() << "built without the audio device";
    char directory[] = "/tmp/antena_sound_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string audioPath = std::string(directory) + "/audio.raw";
    const int failed = inChild([&] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audioPath.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "10", 1);
        unsetenv("ANTENA_MUTE");
        const int before = threadCount();
        const std::unique_ptr<HostSound> host = makeSdlAudioSound();
        // Left running once the device is closed: the manager, and the timer once it has
        // played a note.
        auto quietAndClosed = [&](int threads) {
            // The device thread goes once the device is closed; the file stops growing. A
            // loaded machine may take seconds to reopen, play and close the device again.
            for (int i = 0; i < 2000 && threadCount() != before + threads; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (threadCount() != before + threads) return false;
            // The driver's file takes its last buffer when the device is closed, a moment
            // after the device's thread has gone: then it stays still, where an open device
            // would write a buffer every few milliseconds.
            for (int i = 0; i < 20; ++i) {
                const auto size = std::filesystem::file_size(audioPath);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (std::filesystem::file_size(audioPath) == size)
                    return threadCount() == before + threads;
            }
            return false;
        };
        // (Waiting for the sound to be done would end the device's use: that is the end.)
        auto played = [&] {
            for (int i = 0; i < 2000 && host->sound().playing(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        const double tick = 2048.0 * 48000 / 1193182;
        // The disk driver starts its file afresh at every open. A note that comes while the
        // device is closed plays on the timer until it is open again: the device hears the
        // rest of it, on the same timeline, so never more than the whole beep.
        auto beepHeard = [&](bool whole) {
            const auto loud = loudStretchesIn(audioPath);
            if (loud.size() != 1) return false;
            const double length = static_cast<double>(loud[0]);
            return whole ? std::abs(length - 144 * tick) < 2 : length < 144 * tick + 2;
        };
        // Opened before the first note: that one is heard whole, and no timer is needed.
        host->openDevice();
        for (int i = 0; i < 2000 && !host->hasAudioDevice(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!host->hasAudioDevice()) return 1;
        host->sound().beep();
        played();
        if (!quietAndClosed(1)) return 2;
        if (!beepHeard(true)) return 3;
        host->sound().beep();
        played();
        if (!quietAndClosed(2)) return 4;
        if (!beepHeard(false)) return 5;
        host->sound().waitSoundDone();
        return 0;
    });
    EXPECT_EQ(failed, 0);
    std::remove(audioPath.c_str());
    rmdir(directory);
}

} // namespace
} // namespace antena
