#include "windows/wave_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace antena {
namespace {

TEST(WaveOut, SamplesBecomeRoundedAndClipped16BitValues) {
    // The scale is 32767 on both sides, so -1.0 gives -32767; only a sample beyond the range, such
    // as -1.5, is clipped to -32768.
    const std::vector<float> in = {0.0f, 0.25f, -0.25f,          1.0f,           -1.0f,
                                   1.5f, -1.5f, 0.5f / 32767.0f, 1.5f / 32767.0f};
    std::vector<std::int16_t> out(in.size());
    toPcm16(in, out);
    // 0.25 * 32767 = 8191.75; halves go to the even neighbour.
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 8192, -8192, 32767, -32767, 32767, -32768, 0, 2}));
}

// Counts the ticks the renderer asks for; the player sounds one tone for a while.
class CountedTicks : public PlayerTicks {
  public:
    explicit CountedTicks(int ticks) : left_(ticks) {}
    bool playerActive() const override { return left_ > 0; }
    // The call that uses up the last tick already returns generatorOff, so 30 ticks give 29 of
    // tone. Calls after that are still counted, hence the "at least" in the test.
    std::uint16_t playerTick() override {
        if (left_ > 0) --left_;
        ++given_;
        return left_ > 0 ? std::uint16_t{1492} : generatorOff;
    }
    int given() const { return given_; }

  private:
    int left_;
    int given_ = 0;
};

// The system's winmm.dll from its directory, once; a missing library or one without the
// functions is none, and without a library there is no device.
TEST(WaveOut, FindsItsFunctionsInTheSystemLibraryOnly) {
    const WaveOutLibrary* library = WaveOutLibrary::system();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(WaveOutLibrary::system(), library);
    std::wstring directory(MAX_PATH, L'\0');
    directory.resize(GetSystemDirectoryW(directory.data(), MAX_PATH));
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(WaveOutLibrary::load((directory + L"\\winmm.dll").c_str()), nullptr);
    EXPECT_EQ(WaveOutLibrary::load((directory + L"\\no-such-library.dll").c_str()), nullptr);
    EXPECT_EQ(WaveOutLibrary::load((directory + L"\\kernel32.dll").c_str()), nullptr);
    EXPECT_EQ(WaveOut::open(nullptr), nullptr);
}

TEST(WaveOut, PlaysUntilThePlayerIsIdleWhereADeviceExists) {
    auto device = WaveOut::open(WaveOutLibrary::system());
    if (!device) GTEST_SKIP() << "no audio device here";
    SquareWave wave(WaveOut::rate);
    CountedTicks ticks(30); // about 51 ms
    device->play(wave, ticks);
    EXPECT_FALSE(ticks.playerActive());
    EXPECT_GE(ticks.given(), 30);
    EXPECT_TRUE(wave.settled());
}

} // namespace
} // namespace antena
