#include "portable/timer_sound.h"
#include "windows/wave_out_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace antena {
namespace {

// Without a device (muted: the timer alone; or none there, as under the test prefix) the
// timer sounds the notes in real time: the end waits for the beep's 144 player ticks (247 ms).
TEST(WindowsSound, WithoutADeviceTheTimerPlaysTheNotesToTheirEnd) {
    for (bool mute : {true, false}) {
        std::unique_ptr<HostSound> host =
            mute ? std::make_unique<TimerSound>(true, nullptr) : makeWaveOutSound();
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

} // namespace
} // namespace antena
