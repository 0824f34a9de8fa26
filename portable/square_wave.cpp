#include "portable/square_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace antena {

namespace {

// Kaiser window shape; about 80 dB of stop-band attenuation.
constexpr double kaiserBeta = 8.0;
// Cut-off as a fraction of the sample rate: the stop band begins near 0.54 of it, so nothing
// that folds back lands below about 0.42 of the rate (20 kHz at 48 kHz).
constexpr double cutoffFraction = 0.458;
constexpr double pi = std::numbers::pi;

// The step table is built by the compiler, so that opening the device costs nothing for it;
// hence these small constant-evaluated forms of the functions it needs.
// I0(x), the modified Bessel function, from x squared (the window needs no square root).
constexpr double besselI0FromSquare(double xx) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= xx / (4.0 * k * k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// sin(pi * a), reduced to |a| <= 1/2 and summed as a series there.
constexpr double sinPi(double a) {
    const auto whole = static_cast<long long>(a < 0 ? a - 0.5 : a + 0.5);
    double f = a - static_cast<double>(whole); // |f| <= 1/2, sin(pi a) = +-sin(pi f)
    const double sign = whole % 2 == 0 ? 1 : -1;
    const double y = pi * f;
    double term = y, sum = y;
    for (int k = 1; k < 30; ++k) {
        term *= -y * y / ((2 * k) * (2 * k + 1));
        sum += term;
        if (term == 0 || (term < 0 ? -term : term) < 1e-18) break;
    }
    return sign * sum;
}

constexpr int taps = SquareWave::taps;
constexpr int phases = SquareWave::phases;
constexpr double centre = taps / 2.0;

constexpr double windowNorm = besselI0FromSquare(kaiserBeta * kaiserBeta);

// The windowed-sinc impulse, centred in the step's span of `taps` samples.
constexpr double impulse(double x) {
    const double t = x - centre;
    const double u = t / centre;
    const double window =
        u * u >= 1 ? 0 : besselI0FromSquare(kaiserBeta * kaiserBeta * (1 - u * u)) / windowNorm;
    const double a = 2 * cutoffFraction * t;
    const double sinc = a == 0 ? 1 : sinPi(a) / (pi * a);
    return 2 * cutoffFraction * sinc * window;
}

constexpr int gridPoints = taps * phases; // the step at every 1/phases of a sample

// The step (the integrated impulse, rising from 0 to 1) on the grid: each grid interval
// integrated over the parabola through its ends and the next point. The impulse is
// symmetric about the centre, so half is integrated and the other half mirrored.
constexpr std::array<double, gridPoints + 1> makeStep() {
    constexpr int half = gridPoints / 2;
    std::array<double, half + 2> f{};
    for (int k = 0; k <= half; ++k) f[static_cast<std::size_t>(k)] = impulse(double(k) / phases);
    f[half + 1] = f[half - 1];
    std::array<double, gridPoints + 1> step{};
    constexpr double h = 1.0 / phases;
    for (std::size_t k = 1; k <= half; ++k)
        step[k] = step[k - 1] + (5 * f[k - 1] + 8 * f[k] - f[k + 1]) * h / 12;
    const double total = 2 * step[half];
    for (std::size_t k = 0; k <= half; ++k) step[k] /= total;
    for (std::size_t k = half + 1; k <= gridPoints; ++k) step[k] = 1 - step[gridPoints - k];
    return step;
}

// Row j is the step for an edge at fraction j / phases of a sample, as differences between
// neighbouring samples, so that each row sums to one.
constexpr std::array<double, SquareWave::tableSize> makeStepTable() {
    const std::array<double, gridPoints + 1> step = makeStep();
    auto stepAt = [&](int g) {
        return g <= 0 ? 0.0 : g >= gridPoints ? 1.0 : step[static_cast<std::size_t>(g)];
    };
    std::array<double, SquareWave::tableSize> table{};
    for (int j = 0; j <= phases; ++j)
        for (int i = 0; i <= taps; ++i) // H(i + 1 - frac) - H(i - frac), frac = j / phases
            table[static_cast<std::size_t>(j * (taps + 1) + i)] =
                stepAt((i + 1) * phases - j) - stepAt(i * phases - j);
    return table;
}

#ifdef ANTENA_STEP_TABLE_AT_START
// A module fetched over the network would carry the table as 135 kB that barely compress;
// there it is computed once, at the first use, from the same constant-evaluable functions.
const std::array<double, SquareWave::tableSize>& builtStepTable() {
    static const std::array<double, SquareWave::tableSize> table = makeStepTable();
    return table;
}
#else
constexpr std::array<double, SquareWave::tableSize> stepTable = makeStepTable();
const std::array<double, SquareWave::tableSize>& builtStepTable() {
    return stepTable;
}
#endif

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace

SquareWave::SquareWave(int sampleRate, float amplitude)
    : rate_(sampleRate), amplitude_(amplitude), deltas_(chunkFrames + taps + 1, 0.0) {}

std::span<const double> SquareWave::stepTable() {
    return builtStepTable();
}

bool SquareWave::audible(std::uint16_t divisor) const {
    return divisor != generatorOff && 2 * toneClockHz < static_cast<std::int64_t>(divisor) * rate_;
}

bool SquareWave::settled() const {
    return !sounding_ && level_ == 0 && sample_ >= pendingUntil_;
}

void SquareWave::render(float* out, std::size_t frames, PlayerTicks& ticks) {
    while (frames > 0) {
        const std::size_t n = std::min(frames, chunkFrames);
        renderChunk(out, n, ticks);
        out += n;
        frames -= n;
    }
}

void SquareWave::renderChunk(float* out, std::size_t frames, PlayerTicks& ticks) {
    const std::uint64_t end = sample_ + frames;
    // Events before this clock lie before sample `end`.
    const std::uint64_t endClock = ceilDiv(end * toneClockHz, static_cast<std::uint64_t>(rate_));
    if (settled() && !ticks.playerActive()) {
        // Idle: nothing to compute; the tick grid keeps its place on the timeline.
        std::fill(out, out + frames, 0.0f);
        sum_ = 0;
        if (nextTick_ < endClock) {
            nextTick_ += ceilDiv(endClock - nextTick_, clocksPerPlayerTick) * clocksPerPlayerTick;
        }
        sample_ = end;
        return;
    }
    chunkStart_ = sample_;
    while (nextTick_ < endClock) {
        generateEdges(nextTick_);
        setDivisor(nextTick_, ticks.playerTick());
        nextTick_ += clocksPerPlayerTick;
    }
    generateEdges(endClock);
    for (std::size_t i = 0; i < frames; ++i) {
        sum_ += deltas_[i];
        // Once every step has run out, the level is known exactly: drop the rounding residue.
        if (chunkStart_ + i + 1 >= pendingUntil_) sum_ = level_;
        out[i] = static_cast<float>(sum_);
    }
    std::copy(deltas_.begin() + static_cast<std::ptrdiff_t>(frames), deltas_.end(),
              deltas_.begin());
    std::fill(deltas_.end() - static_cast<std::ptrdiff_t>(frames), deltas_.end(), 0.0);
    sample_ = end;
}

void SquareWave::generateEdges(std::uint64_t untilClock) {
    while (sounding_ && nextEdge_ < untilClock) {
        const std::uint32_t halfLow = divisor_ / 2u;
        const std::uint32_t halfHigh = divisor_ - halfLow;
        addStep(nextEdge_, high_ ? -2 * amplitude_ : 2 * amplitude_);
        high_ = !high_;
        nextEdge_ += high_ ? halfHigh : halfLow;
    }
}

void SquareWave::setDivisor(std::uint64_t clock, std::uint16_t divisor) {
    if (divisor == divisor_) return;
    const bool heard = audible(divisor);
    if (heard && !sounding_) {
        // Switched on: the output goes high now.
        addStep(clock, amplitude_ - level_);
        high_ = true;
        nextEdge_ = clock + (divisor - divisor / 2u);
    } else if (!heard && sounding_) {
        addStep(clock, -level_);
    }
    // A running tone keeps its phase: the half-wave under way ends with its old count.
    divisor_ = divisor;
    sounding_ = heard;
}

void SquareWave::addStep(std::uint64_t clock, float delta) {
    if (delta == 0) return;
    level_ += delta;
    const std::uint64_t scaled = clock * static_cast<std::uint64_t>(rate_);
    const std::uint64_t index = scaled / toneClockHz;
    const std::uint64_t fractionNum = (scaled % toneClockHz) * phases;
    const std::uint64_t row = fractionNum / toneClockHz;
    const double weight = static_cast<double>(fractionNum % toneClockHz) / toneClockHz;
    // Both indices are small (a table row, a place in the chunk), also where size_t is 32 bits.
    const double* lower = &builtStepTable()[static_cast<std::size_t>(row * (taps + 1))];
    const double* upper = lower + (taps + 1);
    double* target = &deltas_[static_cast<std::size_t>(index - chunkStart_)];
    for (int i = 0; i <= taps; ++i) {
        target[i] += delta * (lower[i] + weight * (upper[i] - lower[i]));
    }
    pendingUntil_ = std::max(pendingUntil_, index + taps + 1);
}

} // namespace antena
