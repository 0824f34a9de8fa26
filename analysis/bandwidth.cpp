/*
 * Turns a frequency sweep into a band below a given SWR. bandSteps picks the run of sweep steps
 * that makes up the band, cubicCrossing guesses where the curve crosses the ratio between two
 * steps, and bracketedEdge closes in on that guess with further simulator runs until the edge is
 * known to edgeTolerance. bandFrom then joins steps and edges into a Band. The three vectors of an
 * SwrSweep share one index throughout, and its frequencies must be rising.
 */
#include "analysis/bandwidth.h"

#include <algorithm>
#include <cmath>

namespace antena {

SwrSweep withPoints(SwrSweep sweep, const std::vector<SwrPoint>& points) {
    for (const SwrPoint& p : points) {
        const auto at = std::lower_bound(sweep.mhz.begin(), sweep.mhz.end(), p.mhz);
        if (at != sweep.mhz.end() && *at == p.mhz) continue;
        // The index is taken before the first insert, which invalidates `at`; the other two
        // vectors then open their gap at the same place.
        const auto k = at - sweep.mhz.begin();
        sweep.mhz.insert(at, p.mhz);
        sweep.feed.insert(sweep.feed.begin() + k, p.feed);
        sweep.swr.insert(sweep.swr.begin() + k, p.swr);
    }
    return sweep;
}

std::optional<BandSteps> bandSteps(const SwrSweep& s, double ratio, double designMHz) {
    std::optional<BandSteps> best;
    double bestDistance = INFINITY;
    const std::size_t n = s.swr.size();
    for (std::size_t i = 0; i < n;) {
        // Written as a negation so that an SWR that is not a number counts as outside the band.
        if (!(s.swr[i] < ratio)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && s.swr[j + 1] < ratio) ++j;
        const bool holds = s.mhz[i] <= designMHz && designMHz <= s.mhz[j];
        const double distance =
            holds ? 0 : std::min(std::fabs(s.mhz[i] - designMHz), std::fabs(s.mhz[j] - designMHz));
        // Of two bands equally far away the lower one stays, as the comparison is strict. For a
        // ratio of 2, the SWRs 3, 1.8, 1.5, 2.4 give one band, steps 1 to 2.
        if (distance < bestDistance) {
            best = BandSteps{i, j};
            bestDistance = distance;
        }
        i = j + 1;
    }
    return best;
}

double cubicSwr(const SwrSweep& s, std::size_t i, double t) {
    const std::size_t n = s.feed.size();
    // Step i + 1 must exist; the outer neighbours are replaced by the end steps where the sweep
    // stops.
    const std::complex<double> p0 = s.feed[i > 0 ? i - 1 : i], p1 = s.feed[i], p2 = s.feed[i + 1],
                               p3 = s.feed[i + 2 < n ? i + 2 : i + 1];
    const std::complex<double> z =
        0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
               (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
    const double g = std::abs((z - 50.0) / (z + 50.0));
    // A reflection of 1 or more would make the quotient negative or divide by zero, and a negative
    // SWR would pass as below any ratio.
    return g < 1 ? (1 + g) / (1 - g) : INFINITY;
}

// Bisection: `lo` stays on the side of step i and `hi` on the other, so steps i and i + 1 must lie
// on opposite sides of the ratio. Fifty halvings bring the place down to the precision of a
// double.
double cubicCrossing(const SwrSweep& s, std::size_t i, double ratio) {
    const bool inside = s.swr[i] < ratio;
    double lo = 0, hi = 1;
    for (int k = 0; k < 50; ++k) {
        const double mid = (lo + hi) / 2;
        ((cubicSwr(s, i, mid) < ratio) == inside ? lo : hi) = mid;
    }
    return s.mhz[i] + lo * (s.mhz[i + 1] - s.mhz[i]);
}

Result<double> bracketedEdge(SwrPoint outside, SwrPoint inside, double estimate, double ratio,
                             const SwrProbe& probe) {
    auto narrow = [&] {
        return std::fabs(outside.mhz - inside.mhz) <=
               edgeTolerance * std::min(outside.mhz, inside.mhz);
    };
    // The points in order from the outside end towards the inside one: each outside one
    // moves that end, the first inside one becomes the inside end.
    auto take = [&](const std::vector<SwrPoint>& points) {
        for (const SwrPoint& p : points) {
            if (p.swr < ratio) {
                inside = p;
                break;
            }
            outside = p;
        }
    };
    const double low = std::min(outside.mhz, inside.mhz), high = std::max(outside.mhz, inside.mhz);
    // A little less than the tolerance: the frequencies are rounded to the deck's digits.
    const double width = 0.9 * edgeTolerance * low;
    if (high - low > 2 * width) {
        // The clamp keeps both probes inside the bracket, a quarter of the width from its ends at
        // least. With the low end at 100 MHz the tolerance is 0.05 MHz and the width 0.045, so the
        // first probe is at 100.01125 or above.
        const double first = std::clamp(estimate - width / 2, low + width / 4, high - width * 1.25);
        std::vector<double> around = {first, first + width};
        // `take` stops at the first inside point, so the probes must come in order from the
        // outside end; above the band that means falling frequency.
        if (outside.mhz > inside.mhz) std::reverse(around.begin(), around.end());
        Result<std::vector<SwrPoint>> points = probe(around);
        if (!points) return points.failure();
        take(*points);
    }
    while (!narrow()) {
        Result<std::vector<SwrPoint>> middle = probe({(outside.mhz + inside.mhz) / 2});
        if (!middle) return middle.failure();
        take(*middle);
    }
    const double a = outside.swr, b = inside.swr;
    // No line can be drawn from an infinite SWR, so the outside end itself is the answer, already
    // within the tolerance. Otherwise SWRs of 2.1 and 1.9 put a ratio of 2 halfway between the
    // ends.
    if (!std::isfinite(a) || a == b) return outside.mhz;
    return outside.mhz + (ratio - a) / (b - a) * (inside.mhz - outside.mhz);
}

Band bandFrom(const SwrSweep& s, BandSteps steps, double low, double high, double designMHz) {
    Band band;
    // A band that reaches the first or last step has no crossing there, so the edge passed in for
    // that side is ignored.
    band.lowAtSweepEnd = steps.first == 0;
    band.highAtSweepEnd = steps.last + 1 == s.mhz.size();
    band.lowMHz = band.lowAtSweepEnd ? s.mhz[steps.first] : low;
    band.highMHz = band.highAtSweepEnd ? s.mhz[steps.last] : high;
    band.holdsDesign = band.lowMHz <= designMHz && designMHz <= band.highMHz;
    return band;
}

std::optional<double> swrAt(const SwrSweep& sweep, double mhz) {
    // The match is relative because printed frequencies are rounded: at 100 MHz anything within
    // 0.01 MHz counts as the same step.
    for (std::size_t i = 0; i < sweep.mhz.size(); ++i)
        if (std::fabs(sweep.mhz[i] - mhz) <= 1e-4 * mhz) return sweep.swr[i];
    return std::nullopt;
}

} // namespace antena
