#include "windows/sound_choice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace antena {
namespace {

// Without a device (muted: the timer alone; or none there, as under the test prefix) the
// timer sounds the notes in real time: the end waits for the beep's 144 player ticks (247 ms).
TEST(WindowsSound, WithoutADeviceTheTimerPlaysTheNotesToTheirEnd) {
    for (bool mute : {true, false}) {
        const std::unique_ptr<HostSound> host = chooseSound(mute);
        EXPECT_EQ(host->muted(), mute);
        Sound& sound = host->sound();
        const auto start = std::chrono::steady_clock::now();
        sound.beep();
        EXPECT_TRUE(sound.playing());
        sound.waitSoundDone();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(sound.playing());
        EXPECT_EQ(sound.queuedNotes(), 0u);
        EXPECT_GE(elapsed, std::chrono::milliseconds(240)) << "mute " << mute;
        if (mute) {
            EXPECT_FALSE(host->hasAudioDevice());
        }
    }
}

// A device opener that finds none, as a machine without winmm.dll or without a device:
// counts how often it is asked.
std::atomic<int> openings{0};
std::unique_ptr<WaveOut> noDevice() {
    ++openings;
    return nullptr;
}

// The library and the device are asked for only once the program asks for the device (after
// its first screen) or a note comes; never at start, never when muted. The device thread
// tries them first thing, and the end joins it: counting after the end shows whether it ran.
TEST(WindowsSound, OpensTheDeviceOnlyOnceItIsAskedForOrANoteComes) {
    const struct {
        const char* what;
        bool mute;
        int asks; // calls of openDevice
        bool beep;
        int openings;
    } cases[] = {
        {"started and ended", false, 0, false, 0},
        {"the device asked for", false, 1, false, 1},
        {"asked for twice", false, 2, false, 1},
        {"a note first", false, 0, true, 1},
        {"asked for, then a note", false, 1, true, 1},
        {"muted, asked for, a note", true, 1, true, 0},
    };
    for (const auto& c : cases) {
        openings = 0;
        {
            auto host = chooseSound(c.mute, nullptr, &noDevice);
            for (int i = 0; i < c.asks; ++i) host->openDevice();
            if (c.beep) {
                const auto start = std::chrono::steady_clock::now();
                host->sound().beep();
                host->sound().waitSoundDone();
                // Without a device the timer still plays the beep to its end.
                EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(240))
                    << c.what;
            }
            EXPECT_FALSE(host->hasAudioDevice()) << c.what;
        }
        EXPECT_EQ(openings.load(), c.openings) << c.what;
    }
}

} // namespace
} // namespace antena
