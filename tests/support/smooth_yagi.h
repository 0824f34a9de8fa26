// A made-up smooth antenna for the optimiser's tests, whose best is known by hand: the
// simulator's stand-in, with the goals' figures given by formulas of the lengths and places.
#pragma once

#include "analysis/yagi_evaluator.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace antena {

inline constexpr double designMHz = 14.2;

// Five elements on a 17.35 m boom, spaced as the screen's design is.
inline YagiGeometry smoothDesign() {
    YagiGeometry g;
    g.lengthsM = {10.56, 10.07, 9.72, 9.44, 9.30};
    g.positionsM = {0, 4.14, 8.28, 12.42, 17.35};
    g.diameterMm = 20;
    return g;
}

// A smooth stand-in for the simulator. With r the relative change of each length and q the
// change of each inner place over the boom, at a relative frequency offset d:
//   feed      R = 25 + 400 q1,  X = 1200 (d + r1 + 0.008) + bias (51 / segments - 1)
//   F/B       28 - 30000 (r0 - 0.02 + 0.3 d)^2
//   gain      10 - 20 r1^2 - 30 (r0 - 0.02)^2 - 40 q1^2 - 10 (r2^2 + r3^2 + r4^2)
//               - 5 (q2^2 + q3^2)
// So the design (all 0) has 25 + 9.6j ohm and 16 dB at FREQ, and the goals hold from about
// q1 = 0.0625 (50 ohm), r1 = -0.008 and r0 = 0.02: over +-1 % the reactance then stays within
// 12 ohm (SWR 1.27) and the F/B above 28 - 30000 * 0.003^2 = 27.73 dB, the best any reflector
// gives at the band's edges.
class SmoothYagi : public YagiEvaluator {
  public:
    explicit SmoothYagi(double segmentBiasOhm = 0) : bias_(segmentBiasOhm) {}

    EvaluationResult evaluate(const YagiGeometry& g, std::span<const double> frequencies,
                              int segments) override {
        ++calls;
        if (delay) delay();
        if (failWhen && failWhen(g)) return Failure{"no figures"};
        const YagiGeometry design = smoothDesign();
        std::array<double, 5> r{};
        for (std::size_t i = 0; i < 5; ++i) r[i] = g.lengthsM[i] / design.lengthsM[i] - 1;
        std::array<double, 5> q{};
        for (std::size_t i = 0; i < 5; ++i)
            q[i] = (g.positionsM[i] - design.positionsM[i]) / design.boomM();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen.push_back({g, segments});
        }
        std::vector<BandPoint> out;
        for (double f : frequencies) {
            const double d = f / designMHz - 1;
            BandPoint p;
            p.frequencyMHz = f;
            p.feedOhm = {25 + 400 * q[1],
                         1200 * (d + r[1] + 0.008) + bias_ * (51.0 / segments - 1)};
            const double fb = 28 - 30000 * std::pow(r[0] - 0.02 + 0.3 * d, 2);
            p.forwardGainDbi = 10 - 20 * r[1] * r[1] - 30 * std::pow(r[0] - 0.02, 2) -
                               40 * q[1] * q[1] - 10 * (r[2] * r[2] + r[3] * r[3] + r[4] * r[4]) -
                               5 * (q[2] * q[2] + q[3] * q[3]);
            p.backGainDbi = p.forwardGainDbi - fb;
            out.push_back(p);
        }
        return out;
    }

    struct Seen {
        YagiGeometry geometry;
        int segments;
    };
    std::atomic<int> calls{0};
    std::vector<Seen> seen;
    std::function<void()> delay;
    std::function<bool(const YagiGeometry&)> failWhen;

  private:
    double bias_;
    std::mutex mutex_;
};

} // namespace antena
