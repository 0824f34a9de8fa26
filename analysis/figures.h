// What a builder wants to know of the simulated antenna, from the simulator's results.
#pragma once

#include "analysis/nec_output.h"

#include <complex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace antena {

// A pattern cut as the deck asks for it: evenly around the circle, the first point forward.
struct PlaneCut {
    std::vector<double> gainDb; // point k at k * 360 / size degrees from forward
};

struct PlaneFigures {
    double peakGainDb = 0;
    double peakAngle = 0;            // degrees from forward, in (-180, 180]
    std::optional<double> beamwidth; // -3 dB, degrees; none when it never falls 3 dB
};

PlaneFigures planeFigures(const PlaneCut& cut);

// Standing-wave ratio of a load on a line of the given real impedance.
double standingWaveRatio(std::complex<double> load, double line);

constexpr double coaxImpedance = 50;
constexpr double balunRatio = 4; // the half-wave coaxial balun: the coax sees a quarter

struct AnalysisFigures {
    double frequencyMHz = 0;
    double forwardGainDbi = 0;
    double frontToBackDb = 0;
    std::complex<double> feedImpedance;
    double swr50 = 0;
    double swrBalun = 0;
    PlaneFigures horizontal; // azimuth, from forward
    PlaneFigures vertical;   // elevation, from forward going up
};

// The figures at each frequency the deck asked for, or why they cannot be given. Each
// frequency must carry one feed and the two cuts with the number of points asked for.
std::variant<std::vector<AnalysisFigures>, std::string>
analysisFigures(const NecOutput& output, const std::vector<double>& frequenciesMHz,
                int patternPoints);

// The cuts at one frequency, checked against the angles asked for.
std::variant<std::pair<PlaneCut, PlaneCut>, std::string> planeCuts(const FrequencyOutput& output,
                                                                   int patternPoints);

// Plain warnings for the design frequency: a main lobe that does not point forward, an SWR
// beyond 2.
std::vector<std::string> designWarnings(const AnalysisFigures& atDesign);

constexpr double forwardTolerance = 5; // degrees

} // namespace antena
