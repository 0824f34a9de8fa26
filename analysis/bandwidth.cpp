#include "analysis/bandwidth.h"

#include <cmath>

namespace antena {
namespace {

double crossing(const SwrSweep& s, std::size_t i, double ratio) {
    const double a = s.swr[i], b = s.swr[i + 1];
    if (!std::isfinite(a) || !std::isfinite(b) || a == b) return s.mhz[i];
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
