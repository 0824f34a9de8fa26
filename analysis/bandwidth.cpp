/*
 * Finds where a sampled SWR curve lies below a limit and at which frequencies it enters and leaves
 * that region. swrBand splits the sweep into runs of neighbouring steps below the ratio and asks
 * crossing for each edge that falls inside the sweep. crossing works on the feed impedances when
 * there is one per SWR figure, and on a straight line otherwise. The frequencies must rise and
 * match the SWR figures one for one, since both are read by the same index.
 */
#include "analysis/bandwidth.h"

#include <cmath>

namespace antena {
namespace {

constexpr double line = 50; // the coax the SWR is against

// Where between steps i and i + 1 the SWR of the feed crosses the ratio: the feed on the
// Catmull-Rom cubic through steps i - 1 to i + 2 (an end step repeated at the sweep's ends),
// the crossing found by halving.
double feedCrossing(const SwrSweep& s, std::size_t i, double ratio) {
    const std::size_t n = s.feed.size();
    const std::complex<double> p0 = s.feed[i > 0 ? i - 1 : i], p1 = s.feed[i], p2 = s.feed[i + 1],
                               p3 = s.feed[i + 2 < n ? i + 2 : i + 1];
    auto swr = [&](double t) {
        // The cubic gives p1 at t = 0 and p2 at t = 1, so it passes through the sweep's own steps.
        const std::complex<double> z =
            0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                   (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
        const double g = std::abs((z - line) / (z + line));
        return g < 1 ? (1 + g) / (1 - g) : INFINITY;
    };
    // Records which side of the ratio step i is on, so one halving loop serves both falling and
    // rising edges: lo stays on step i's side.
    const bool inside = s.swr[i] < ratio;
    double lo = 0, hi = 1;
    for (int k = 0; k < 50; ++k) {
        const double mid = (lo + hi) / 2;
        ((swr(mid) < ratio) == inside ? lo : hi) = mid;
    }
    return s.mhz[i] + lo * (s.mhz[i + 1] - s.mhz[i]);
}

double crossing(const SwrSweep& s, std::size_t i, double ratio) {
    if (!s.feed.empty() && s.feed.size() == s.swr.size()) return feedCrossing(s, i, ratio);
    const double a = s.swr[i], b = s.swr[i + 1];
    // An infinite SWR or a level pair has no usable slope, so the edge is put on step i.
    if (!std::isfinite(a) || !std::isfinite(b) || a == b) return s.mhz[i];
    // With SWR 1.8 at 14.0 MHz and 2.2 at 14.1, ratio 2 is crossed at 14.05.
    return s.mhz[i] + (ratio - a) / (b - a) * (s.mhz[i + 1] - s.mhz[i]);
}

} // namespace

std::optional<Band> swrBand(const SwrSweep& s, double ratio, double designMHz) {
    std::optional<Band> best;
    double bestDistance = INFINITY;
    const std::size_t n = s.swr.size();
    for (std::size_t i = 0; i < n;) {
        if (!(s.swr[i] < ratio)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && s.swr[j + 1] < ratio) ++j;
        Band band;
        band.lowAtSweepEnd = i == 0;
        band.highAtSweepEnd = j + 1 == n;
        band.lowMHz = band.lowAtSweepEnd ? s.mhz[i] : crossing(s, i - 1, ratio);
        band.highMHz = band.highAtSweepEnd ? s.mhz[j] : crossing(s, j, ratio);
        band.holdsDesign = band.lowMHz <= designMHz && designMHz <= band.highMHz;
        const double distance = band.holdsDesign ? 0
                                                 : std::min(std::fabs(band.lowMHz - designMHz),
                                                            std::fabs(band.highMHz - designMHz));
        // Strictly less, so of two equally distant bands the lower one stays, and a band holding
        // the design (distance 0) is not replaced.
        if (distance < bestDistance) {
            best = band;
            bestDistance = distance;
        }
        i = j + 1;
    }
    return best;
}

Bandwidth bandwidth(const SwrSweep& sweep, double designMHz) {
    return {swrBand(sweep, 2, designMHz), swrBand(sweep, 1.5, designMHz)};
}

std::optional<double> swrAt(const SwrSweep& sweep, double mhz) {
    for (std::size_t i = 0; i < sweep.mhz.size(); ++i)
        if (std::fabs(sweep.mhz[i] - mhz) <= 1e-4 * mhz) return sweep.swr[i];
    return std::nullopt;
}

} // namespace antena
