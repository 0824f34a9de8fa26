#include "calc/completion_chime.h"
#include "console/sound.h"
#include "portable/square_wave.h"
#include "tests/support/tone_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

namespace antena {
namespace {

constexpr int rate = 48000;
constexpr double samplesPerTick = 2048.0 * rate / 1193182.0;

// Plays a fixed list of notes through the player itself.
class ScriptedTicks : public PlayerTicks {
  public:
    explicit ScriptedTicks(const std::vector<Note>& notes) {
        for (const Note& note : notes) queue_.push(note);
        player_.start();
    }
    bool playerActive() const override { return player_.playing(); }
    std::uint16_t playerTick() override { return player_.tick(queue_).divisor; }

  private:
    NoteQueue queue_;
    NotePlayer player_;
};

std::vector<float> renderAll(PlayerTicks& ticks, std::size_t minimum = 0) {
    SquareWave wave(rate);
    std::vector<float> out;
    std::vector<float> buffer(1024);
    while (out.size() < minimum || ticks.playerActive() || !wave.settled()) {
        wave.render(buffer.data(), buffer.size(), ticks);
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

// A stretch of sound between silences, its ends where |x| crosses half the amplitude.
struct LoudStretch {
    double onset;
    double offset;
};

std::vector<LoudStretch> loudStretches(const std::vector<float>& x, float threshold) {
    constexpr std::size_t quietGap = 12;
    std::vector<LoudStretch> result;
    auto crossing = [&](std::size_t quiet, std::size_t loud) {
        const double a = std::abs(x[quiet]);
        const double b = std::abs(x[loud]);
        return static_cast<double>(quiet) +
               (threshold - a) / (b - a) * (static_cast<double>(loud) - static_cast<double>(quiet));
    };
    bool inside = false;
    std::size_t lastLoud = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (std::abs(x[i]) < threshold) {
            if (inside && i - lastLoud > quietGap) {
                result.back().offset = crossing(lastLoud + 1, lastLoud);
                inside = false;
            }
            continue;
        }
        if (!inside) {
            result.push_back({crossing(i - 1, i), 0});
            inside = true;
        }
        lastLoud = i;
    }
    if (inside) result.back().offset = crossing(lastLoud + 1, lastLoud);
    return result;
}

double measuredFrequency(const std::vector<float>& x, double from, double to, float threshold) {
    return test::measuredFrequency(x, from, to, threshold, rate);
}

struct ToneCase {
    std::uint16_t divisor;
    std::uint32_t ticks;
};

class RenderedNote : public testing::TestWithParam<ToneCase> {};

// Each case sits between two markers, with four silent ticks on either side.
TEST_P(RenderedNote, LastsItsTicksAtItsPitch) {
    const ToneCase c = GetParam();
    ScriptedTicks ticks({Note{1492, 8, 0}, Note{silentDivisor, 4, 0}, Note{c.divisor, c.ticks, 0},
                         Note{silentDivisor, 4, 0}, Note{1492, 8, 0}});
    const std::vector<float> x = renderAll(ticks);
    const float half = SquareWave::defaultAmplitude / 2;
    const std::vector<LoudStretch> loud = loudStretches(x, half);
    const SquareWave wave(rate);
    const bool heard = wave.audible(c.divisor);
    ASSERT_EQ(loud.size(), heard ? 3u : 2u);
    const LoudStretch& first = loud.front();
    const LoudStretch& last = loud.back();
    EXPECT_NEAR(first.offset - first.onset, 8 * samplesPerTick, 0.5);
    EXPECT_NEAR(last.onset - first.offset, (8 + c.ticks) * samplesPerTick, 0.5);
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 0.4f);
    if (!heard) {
        const auto from = static_cast<std::size_t>(first.offset) + SquareWave::taps;
        const auto to = static_cast<std::size_t>(last.onset) - SquareWave::taps;
        for (std::size_t i = from; i < to; ++i) ASSERT_EQ(x[i], 0.0f) << i;
        return;
    }
    const LoudStretch& note = loud[1];
    EXPECT_NEAR(note.onset - first.offset, 4 * samplesPerTick, 0.5);
    EXPECT_NEAR(note.offset - note.onset, c.ticks * samplesPerTick, 0.5);
    const double expected = 1193182.0 / c.divisor;
    EXPECT_NEAR(measuredFrequency(x, note.onset, note.offset, half), expected, expected * 0.0005);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderedNote,
                         testing::Values(ToneCase{1492, 144}, ToneCase{397, 11}, ToneCase{497, 11},
                                         ToneCase{663, 11}, ToneCase{995, 11}, ToneCase{36, 5},
                                         ToneCase{49, 5}, ToneCase{100, 30}, ToneCase{32248, 32},
                                         ToneCase{65535, 40}));

// Renders whenever the program would wait, as the audio callback would.
class OfflineDevice : public SoundDriver {
  public:
    OfflineDevice() : wave_(rate) {}
    void playerStarted() override {}
    bool advanceWhileWaiting() override {
        renderMore();
        return true;
    }
    void finish() override {
        while (!wave_.settled()) renderMore();
    }
    void renderMore() {
        float buffer[512];
        wave_.render(buffer, 512, ticks_);
        out.insert(out.end(), buffer, buffer + 512);
    }
    std::vector<float> out;
    Sound sound{this};

  private:
    SoundTicks ticks_{sound};
    SquareWave wave_;
};

TEST(RenderedChime, SoundsFortyNotesFor440TicksWithNoGap) {
    OfflineDevice device;
    Sound& sound = device.sound;
    ChimeCounters counters;
    playChime(sound, counters);
    sound.waitSoundDone();
    const float half = SquareWave::defaultAmplitude / 2;
    const std::vector<LoudStretch> loud = loudStretches(device.out, half);
    ASSERT_EQ(loud.size(), 1u);
    EXPECT_NEAR(loud[0].offset - loud[0].onset, 440 * samplesPerTick, 0.5);
    const double divisors[] = {397, 497, 663, 995};
    const double margin = 48; // the half-wave under way at a change keeps its old length
    for (int i = 0; i < 40; ++i) {
        const double from = loud[0].onset + i * 11 * samplesPerTick + margin;
        const double to = loud[0].onset + (i + 1) * 11 * samplesPerTick - margin;
        const double expected = 1193182.0 / divisors[i % 4];
        EXPECT_NEAR(measuredFrequency(device.out, from, to, half), expected, expected * 0.0005)
            << "note " << i;
    }
}

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

TEST(RenderedSpectrum, NothingButHarmonicsWithin80dBOfA3005HzTone) {
    ScriptedTicks ticks({Note{397, 1300, 0}});
    const std::vector<float> x = renderAll(ticks);
    constexpr std::size_t n = 65536;
    constexpr std::size_t skip = 20000;
    ASSERT_GT(x.size(), skip + n);
    std::vector<std::complex<double>> spectrum(n);
    for (std::size_t i = 0; i < n; ++i) {
        // 4-term Blackman-Harris: side lobes below -92 dB.
        const double p = 2 * std::numbers::pi * static_cast<double>(i) / n;
        const double w =
            0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        spectrum[i] = x[skip + i] * w;
    }
    fft(spectrum);
    const double binHz = static_cast<double>(rate) / n;
    const double f0 = 1193182.0 / 397;
    auto magnitude = [&](std::size_t bin) { return std::abs(spectrum[bin]); };
    const auto f0Bin = static_cast<std::size_t>(std::lround(f0 / binHz));
    double fundamental = 0;
    for (std::size_t b = f0Bin - 3; b <= f0Bin + 3; ++b)
        fundamental = std::max(fundamental, magnitude(b));
    double spur = 0;
    double spurHz = 0;
    const double guard = 12 * binHz; // the window's main lobe and its nearest side lobes
    for (std::size_t b = 0; static_cast<double>(b) * binHz < 20000; ++b) {
        const double f = static_cast<double>(b) * binHz;
        const double nearest = std::round(f / f0) * f0; // DC counts as harmonic 0
        if (std::abs(f - nearest) <= guard) continue;
        if (magnitude(b) > spur) {
            spur = magnitude(b);
            spurHz = f;
        }
    }
    const double db = 20 * std::log10(spur / fundamental);
    std::printf("strongest non-harmonic component: %.1f dB at %.0f Hz\n", db, spurHz);
    RecordProperty("spurious_db", std::to_string(db));
    EXPECT_LT(db, -80.0);
}

// A player whose notes can be queued at any moment, as the program queues them.
class LaterNotes : public PlayerTicks {
  public:
    void play(const Note& note) {
        queue_.push(note);
        if (!player_.playing()) player_.start();
    }
    bool playerActive() const override { return player_.playing(); }
    std::uint16_t playerTick() override { return player_.tick(queue_).divisor; }

  private:
    NoteQueue queue_;
    NotePlayer player_;
};

// A device closed while silent and opened again for the next note, against one left open:
// nothing of the first note is lost by the close, and the second note, once buffers come
// again, starts at the next tick of the same timeline and lasts its ticks to the sample.
TEST(DeviceRenderer, APauseAndAResumeKeepTheTimelineSampleExact) {
    constexpr std::size_t buffer = 1024;
    const Note first{1492, 144, 0}, second{995, 30, 0};
    const float half = SquareWave::defaultAmplitude / 2;

    LaterNotes pausedTicks, openTicks;
    DeviceRenderer paused(rate, pausedTicks), open(rate, openTicks);
    std::vector<float> pausedOut, openOut, chunk(buffer);
    pausedTicks.play(first);
    openTicks.play(first);
    std::size_t buffers = 0;
    bool mayClose = false;
    while (!mayClose) {
        mayClose = paused.render(chunk.data(), buffer);
        pausedOut.insert(pausedOut.end(), chunk.begin(), chunk.end());
        open.render(chunk.data(), buffer);
        openOut.insert(openOut.end(), chunk.begin(), chunk.end());
        ASSERT_LT(++buffers, 100u);
    }
    // Not before the note and its tail have sounded in full, and only then.
    EXPECT_EQ(pausedOut, openOut);
    EXPECT_GE(pausedOut.size(), static_cast<std::size_t>(144 * samplesPerTick));
    for (int extra = 0; extra < 20; ++extra) { // the open device goes on, silent
        open.render(chunk.data(), buffer);
        for (float v : chunk) ASSERT_EQ(v, 0.0f);
    }

    // Closed meanwhile; a note comes and the device is opened again.
    const auto resumedAt = static_cast<double>(paused.wave().samplesRendered());
    pausedTicks.play(second);
    paused.resume();
    std::vector<float> after;
    for (int k = 0; k < 4; ++k) {
        paused.render(chunk.data(), buffer);
        after.insert(after.end(), chunk.begin(), chunk.end());
    }
    const std::vector<LoudStretch> loud = loudStretches(after, half);
    ASSERT_EQ(loud.size(), 1u);
    // The first tick of the timeline after the resume (the wave delays every edge alike).
    EXPECT_LE(loud[0].onset, samplesPerTick + SquareWave::delaySamples() + 1.0);
    EXPECT_NEAR(loud[0].offset - loud[0].onset, 30 * samplesPerTick, 0.5);
    // On the 64-bit timeline both notes begin at player ticks: counted from the start of the
    // stream, their onsets lie a whole number of ticks apart.
    const std::vector<LoudStretch> before = loudStretches(pausedOut, half);
    ASSERT_EQ(before.size(), 1u);
    const double apart = (resumedAt + loud[0].onset - before[0].onset) / samplesPerTick;
    EXPECT_NEAR(apart, std::round(apart), 0.005) << apart;
    EXPECT_NEAR(before[0].offset - before[0].onset, 144 * samplesPerTick, 0.5);
}

// The compiled step table against the same step worked out here with the host's own sin,
// sqrt and the Bessel series, integrated by the trapezoid rule on a four times finer grid.
TEST(StepTable, MatchesTheWindowedSincStepWorkedOutAtRunTime) {
    constexpr int taps = SquareWave::taps, phases = SquareWave::phases, fine = 4;
    const double beta = 8.0, cutoff = 0.458, centre = taps / 2.0;
    auto i0 = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    auto impulse = [&](double x) {
        const double t = x - centre, u = t / centre;
        const double window = std::abs(u) >= 1 ? 0 : i0(beta * std::sqrt(1 - u * u)) / i0(beta);
        const double a = 2 * cutoff * t;
        const double sinc = a == 0 ? 1 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
        return 2 * cutoff * sinc * window;
    };
    const int points = taps * phases * fine;
    const double dx = 1.0 / (phases * fine);
    std::vector<double> step(static_cast<std::size_t>(points) + 1, 0.0);
    for (int m = 1; m <= points; ++m)
        step[static_cast<std::size_t>(m)] = step[static_cast<std::size_t>(m - 1)] +
                                            (impulse((m - 1) * dx) + impulse(m * dx)) * dx / 2;
    const double total = step.back();
    auto at = [&](int g) {
        return g <= 0 ? 0.0 : g >= points ? 1.0 : step[static_cast<std::size_t>(g)] / total;
    };
    const auto table = SquareWave::stepTable();
    ASSERT_EQ(table.size(), static_cast<std::size_t>((phases + 1) * (taps + 1)));
    double worst = 0;
    for (int j = 0; j <= phases; ++j) {
        double rowSum = 0;
        for (int i = 0; i <= taps; ++i) {
            const double want = at(((i + 1) * phases - j) * fine) - at((i * phases - j) * fine);
            const double got = table[static_cast<std::size_t>(j * (taps + 1) + i)];
            worst = std::max(worst, std::abs(got - want));
            rowSum += got;
        }
        EXPECT_NEAR(rowSum, 1.0, 1e-12) << "row " << j;
    }
    // The trapezoid's own error is near 1e-8; 80 dB would allow 1e-4.
    EXPECT_LT(worst, 1e-7);
}

} // namespace
} // namespace antena
