// The standing-wave ratio against 50 ohm across a band, from one frequency sweep without
// patterns, and the bands where it stays below 2 and below 1.5.
#pragma once

#include <complex>
#include <optional>
#include <vector>

namespace antena {

struct SwrSweep {
    std::vector<double> mhz;                // rising
    std::vector<std::complex<double>> feed; // ohms, as the source sees it (or none)
    std::vector<double> swr;                // against 50 ohm
};

// The sweep's steps: from -sweepSpan to +sweepSpan around the design, sweepSteps apart, so
// that the design and its +-1 % and +-2 % are among them.
constexpr double sweepSpan = 0.05;
constexpr int sweepStepsPerPercent = 2;
constexpr int sweepPoints = 2 * 5 * sweepStepsPerPercent + 1;

struct Band {
    double lowMHz = 0, highMHz = 0;
    bool lowAtSweepEnd = false, highAtSweepEnd = false; // the band goes on past the sweep
    bool holdsDesign = false;
};

// The band below the ratio that holds the design frequency, or else the one nearest to it;
// none when no step of the sweep is below the ratio. An edge lies where the SWR of the feed,
// interpolated between the steps around it by a cubic through two steps on each side,
// crosses the ratio (at half the steps, a tenth of the error of a straight line on the SWR);
// without the feed, where the straight line through the two SWR figures does.
std::optional<Band> swrBand(const SwrSweep& sweep, double ratio, double designMHz);

struct Bandwidth {
    std::optional<Band> below2, below15;
};
Bandwidth bandwidth(const SwrSweep& sweep, double designMHz);

// The sweep's figure at a frequency of it (within the five digits the output carries).
std::optional<double> swrAt(const SwrSweep& sweep, double mhz);

} // namespace antena
