// The standing-wave ratio against 50 ohm across a band, from one frequency sweep without
// patterns, and the bands where it stays below 2 and below 1.5.
#pragma once

#include <complex>
#include <optional>
#include <vector>

namespace antena {

struct SwrSweep {
    std::vector<double> mhz;                // rising
    std::vector<std::complex<double>> feed; // ohms, as the source sees it
    std::vector<double> swr;                // against 50 ohm
};

// The sweep's steps: from -sweepSpan to +sweepSpan around the design, sweepSteps apart, so
// that the design and its +-1 % and +-2 % are among them.
constexpr double sweepSpan = 0.05;
constexpr int sweepStepsPerPercent = 4;
constexpr int sweepPoints = 2 * 5 * sweepStepsPerPercent + 1;

struct Band {
    double lowMHz = 0, highMHz = 0;
    bool lowAtSweepEnd = false, highAtSweepEnd = false; // the band goes on past the sweep
    bool holdsDesign = false;
};

// The band below the ratio that holds the design frequency, or else the one nearest to it;
// edges placed by linear interpolation between the steps around them. None when no step of
// the sweep is below the ratio.
std::optional<Band> swrBand(const SwrSweep& sweep, double ratio, double designMHz);

struct Bandwidth {
    std::optional<Band> below2, below15;
};
Bandwidth bandwidth(const SwrSweep& sweep, double designMHz);

// The sweep's figure at a frequency of it (within the five digits the output carries).
std::optional<double> swrAt(const SwrSweep& sweep, double mhz);

} // namespace antena
