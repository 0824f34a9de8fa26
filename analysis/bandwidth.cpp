#include "analysis/bandwidth.h"

#include <algorithm>
#include <cmath>

namespace antena {

SwrSweep withPoints(SwrSweep sweep, const std::vector<SwrPoint>& points) {
    for (const SwrPoint& p : points) {
        const auto at = std::lower_bound(sweep.mhz.begin(), sweep.mhz.end(), p.mhz);
        if (at != sweep.mhz.end() && *at == p.mhz) continue;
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
        if (!(s.swr[i] < ratio)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && s.swr[j + 1] < ratio) ++j;
        const bool holds = s.mhz[i] <= designMHz && designMHz <= s.mhz[j];
        const double distance =
            holds ? 0 : std::min(std::fabs(s.mhz[i] - designMHz), std::fabs(s.mhz[j] - designMHz));
        if (distance < bestDistance) {
            best = BandSteps{i, j};
            bestDistance = distance;
        }
        i = j + 1;
    }
    return best;
}

Result<double> bisectedEdge(SwrPoint outside, SwrPoint inside, double ratio,
                            const SwrProbe& probe) {
    while (std::fabs(outside.mhz - inside.mhz) >
           edgeTolerance * std::min(outside.mhz, inside.mhz)) {
        const double middle = (outside.mhz + inside.mhz) / 2;
        Result<SwrPoint> point = probe(middle);
        if (!point) return point.failure();
        (point->swr < ratio ? inside : outside) = *point;
    }
    const double a = outside.swr, b = inside.swr;
    if (!std::isfinite(a) || a == b) return outside.mhz;
    return outside.mhz + (ratio - a) / (b - a) * (inside.mhz - outside.mhz);
}

Band bandFrom(const SwrSweep& s, BandSteps steps, double low, double high, double designMHz) {
    Band band;
    band.lowAtSweepEnd = steps.first == 0;
    band.highAtSweepEnd = steps.last + 1 == s.mhz.size();
    band.lowMHz = band.lowAtSweepEnd ? s.mhz[steps.first] : low;
    band.highMHz = band.highAtSweepEnd ? s.mhz[steps.last] : high;
    band.holdsDesign = band.lowMHz <= designMHz && designMHz <= band.highMHz;
    return band;
}

std::optional<double> swrAt(const SwrSweep& sweep, double mhz) {
    for (std::size_t i = 0; i < sweep.mhz.size(); ++i)
        if (std::fabs(sweep.mhz[i] - mhz) <= 1e-4 * mhz) return sweep.swr[i];
    return std::nullopt;
}

} // namespace antena
