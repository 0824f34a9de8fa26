#include "platform/square_wave.h"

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
constexpr int integrationSteps = 4; // per table position

double besselI0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The step table: row j is the step for an edge at fraction j / phases of a sample, as
// differences between neighbouring samples, so that each row sums to one.
std::vector<double> makeStepTable() {
    constexpr int taps = SquareWave::taps;
    constexpr int phases = SquareWave::phases;
    const int points = taps * phases * integrationSteps; // steps of the integration grid
    const double dx = 1.0 / (phases * integrationSteps);
    const double centre = taps / 2.0;
    const double norm = besselI0(kaiserBeta);
    auto impulse = [&](double x) {
        const double t = x - centre;
        const double u = t / centre;
        const double window =
            std::abs(u) >= 1 ? 0 : besselI0(kaiserBeta * std::sqrt(1 - u * u)) / norm;
        const double a = 2 * cutoffFraction * t;
        const double sinc = a == 0 ? 1 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
        return 2 * cutoffFraction * sinc * window;
    };
    // Integrated impulse on the grid, by the trapezoid rule.
    std::vector<double> step(points + 1, 0.0);
    double previous = impulse(0);
    for (int m = 1; m <= points; ++m) {
        const double value = impulse(m * dx);
        const auto at = static_cast<std::size_t>(m);
        step[at] = step[at - 1] + (previous + value) * dx / 2;
        previous = value;
    }
    const double total = step.back();
    for (double& v : step) v /= total;
    auto stepAt = [&](int gridIndex) {
        if (gridIndex <= 0) return 0.0;
        if (gridIndex >= points) return 1.0;
        return step[static_cast<std::size_t>(gridIndex)];
    };
    std::vector<double> table(static_cast<std::size_t>(phases + 1) * (taps + 1));
    for (int j = 0; j <= phases; ++j) {
        for (int i = 0; i <= taps; ++i) {
            // H(i + 1 - frac) - H(i - frac), frac = j / phases.
            const int upper = ((i + 1) * phases - j) * integrationSteps;
            const int lower = (i * phases - j) * integrationSteps;
            table[static_cast<std::size_t>(j * (taps + 1) + i)] = stepAt(upper) - stepAt(lower);
        }
    }
    return table;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace

SquareWave::SquareWave(int sampleRate, float amplitude)
    : rate_(sampleRate), amplitude_(amplitude), table_(makeStepTable()),
      deltas_(chunkFrames + taps + 1, 0.0) {}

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
    const double* lower = &table_[static_cast<std::size_t>(row * (taps + 1))];
    const double* upper = lower + (taps + 1);
    double* target = &deltas_[static_cast<std::size_t>(index - chunkStart_)];
    for (int i = 0; i <= taps; ++i) {
        target[i] += delta * (lower[i] + weight * (upper[i] - lower[i]));
    }
    pendingUntil_ = std::max(pendingUntil_, index + taps + 1);
}

} // namespace antena
