// The standing-wave ratio against 50 ohm across a band, from a frequency sweep without
// patterns, and the bands where it stays below 2 and below 1.5, their edges bracketed by
// further runs.
#pragma once

#include "calc/result.h"

#include <complex>
#include <functional>
#include <optional>
#include <vector>

namespace antena {

// One frequency of a further run: the feed as the source sees it and its SWR against 50 ohm.
struct SwrPoint {
    double mhz = 0;
    std::complex<double> feed;
    double swr = 0;
};

struct SwrSweep {
    std::vector<double> mhz;                // rising
    std::vector<std::complex<double>> feed; // ohms, as the source sees it
    std::vector<double> swr;                // against 50 ohm
};

// The sweep with these points put in their places (a point at a frequency it has is dropped).
SwrSweep withPoints(SwrSweep sweep, const std::vector<SwrPoint>& points);

// The sweep's steps: from -sweepSpan to +sweepSpan around the design, sweepSteps apart, so
// that the design and its +-1 % and +-2 % are among them; run in pieces of sweepChunkPoints
// frequencies at once.
constexpr double sweepSpan = 0.05;
constexpr int sweepStepsPerPercent = 2;
constexpr int sweepPoints = 2 * 5 * sweepStepsPerPercent + 1;
constexpr int sweepChunkPoints = 3;

struct Band {
    double lowMHz = 0, highMHz = 0;
    bool lowAtSweepEnd = false, highAtSweepEnd = false; // the band goes on past the sweep
    bool holdsDesign = false;
};

struct Bandwidth {
    std::optional<Band> below2, below15;
};

// The steps of the band below the ratio that holds the design frequency, or else of the one
// nearest to it (by its steps); none when no step of the sweep is below the ratio.
struct BandSteps {
    std::size_t first = 0, last = 0;
};
std::optional<BandSteps> bandSteps(const SwrSweep& sweep, double ratio, double designMHz);

// The SWR of the feed at t (0 to 1) of the way from step i to step i + 1, on the Catmull-Rom
// cubic through the steps i - 1 to i + 2 (an end step repeated at the sweep's ends); and
// where between those two steps it crosses the ratio.
double cubicSwr(const SwrSweep& s, std::size_t i, double t);
double cubicCrossing(const SwrSweep& s, std::size_t i, double ratio);

// Where between a step outside the band and one inside it the SWR crosses the ratio, to
// edgeTolerance of the edge frequency: first the two frequencies that far apart around
// `estimate` (one run of `probe`, which runs the frequencies it is given at once); then, where
// those two do not hold the crossing between them, halving the bracket that is left, a run a
// time, until it is that narrow. The edge is then on the straight line through the SWR of the
// bracket's two ends.
constexpr double edgeTolerance = 0.0005;
using SwrProbe = std::function<Result<std::vector<SwrPoint>>(const std::vector<double>& mhz)>;
Result<double> bracketedEdge(SwrPoint outside, SwrPoint inside, double estimate, double ratio,
                             const SwrProbe& probe);

// The band from its steps and its two edges (an edge at the sweep's end is the sweep's end).
Band bandFrom(const SwrSweep& sweep, BandSteps steps, double low, double high, double designMHz);

// A sweep as a study keeps it: its steps, the further points its edges took, its bands.
struct SweptSwr {
    SwrSweep steps;
    std::vector<SwrPoint> probes;
    Bandwidth bands;
};

// The sweep's figure at a frequency of it (within the five digits the output carries).
std::optional<double> swrAt(const SwrSweep& sweep, double mhz);

} // namespace antena
