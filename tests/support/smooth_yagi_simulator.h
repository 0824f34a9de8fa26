// A NEC-2 simulator for tests without nec2c: it reads a deck's five wires as a Yagi whose
// figures follow smooth formulas of how far each length and place is from a given design,
// and answers the deck's frequencies, sources and pattern requests in the shape asked for.
// With r the relative change of each length, q the change of each inner place over the
// boom, and d the relative offset of the frequency from the design's:
//   feed      R = 25 + 400 q1,  X = 1200 (d + r1 + 0.008)
//   F/B       28 - 30000 (r0 - 0.02 + 0.3 d)^2, at least -10 dB
//   gain      10 - 20 r1^2 - 30 (r0 - 0.02)^2 - 40 q1^2 - 10 (r2^2 + r3^2 + r4^2)
//               - 5 (q2^2 + q3^2)
// So the design has 25 + 9.6j ohm and 16 dB at its frequency, and every goal of the
// optimiser can be met near q1 = 0.0625, r1 = -0.008, r0 = 0.02 (over +-1 % the reactance
// then stays within 12 ohm, an SWR of 1.27, and F/B above 27.7 dB); over a band of +-9 % the
// F/B cannot stay above 20 dB however the reflector is cut.
#pragma once

#include "analysis/simulator.h"
#include "analysis/yagi_geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>

namespace antena::test {

class SmoothYagiSimulator : public AntennaSimulator {
  public:
    SmoothYagiSimulator(const YagiGeometry& design, double designMHz)
        : design_(design), mhz_(designMHz) {}

    std::atomic<int> runs{0};
    // Called at the start of every run (from any thread), with the runs so far this one
    // included.
    std::function<void(int run)> onRun;

    Result<NecOutput> simulate(const NecDeck& deck) override {
        const int run = ++runs;
        if (onRun) onRun(run);
        std::array<double, 5> r{}, q{};
        for (const WireCard& w : deck.wires) {
            if (w.tag < 1 || w.tag > 5) return Failure{"a wire the fake does not know"};
            const auto i = static_cast<std::size_t>(w.tag - 1);
            r[i] = (w.y2 - w.y1) / design_.lengthsM[i] - 1;
            q[i] = (w.x1 - design_.positionsM[i]) / design_.boomM();
        }
        NecOutput out;
        for (const AskedFrequency& asked : askedFrequencies(deck)) {
            const double d = asked.mhz / mhz_ - 1;
            FrequencyOutput f;
            f.frequencyMHz = asked.mhz;
            for (int s = 0; s < asked.sources; ++s)
                f.feedImpedances.emplace_back(25 + 400 * q[1], 1200 * (d + r[1] + 0.008));
            const double fb = std::max(-10.0, 28 - 30000 * std::pow(r[0] - 0.02 + 0.3 * d, 2));
            const double gain = 10 - 20 * r[1] * r[1] - 30 * std::pow(r[0] - 0.02, 2) -
                                40 * q[1] * q[1] - 10 * (r[2] * r[2] + r[3] * r[3] + r[4] * r[4]) -
                                5 * (q[2] * q[2] + q[3] * q[3]);
            for (const PatternCard& card : asked.patterns) {
                std::vector<PatternPoint>& table = f.patterns.emplace_back();
                const int thetas = std::max(1, card.thetaPoints);
                for (int k = 0; k < thetas * std::max(1, card.phiPoints); ++k) {
                    const int column = k % thetas, row = k / thetas;
                    const double theta = card.theta + column * card.thetaStep;
                    const double phi = card.phi + row * card.phiStep;
                    // Forward along the boom the gain, straight back the gain less the F/B,
                    // a cardioid between.
                    const double c = std::cos(phi * std::numbers::pi / 180) *
                                     std::sin(theta * std::numbers::pi / 180);
                    const double back = gain - fb;
                    const double linear = std::pow(10, gain / 10) * (1 + c) / 2 +
                                          std::pow(10, back / 10) * (1 - c) / 2;
                    table.push_back(
                        {theta, phi, std::round(1000 * 10 * std::log10(linear)) / 1000});
                }
            }
            out.frequencies.push_back(std::move(f));
        }
        return out;
    }

  private:
    YagiGeometry design_;
    double mhz_;
};

} // namespace antena::test
