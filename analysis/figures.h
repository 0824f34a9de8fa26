// What a builder wants to know of the simulated antenna, from the simulator's results.
#pragma once

#include "analysis/nec_output.h"
#include "calc/design_constants.h"
#include "calc/result.h"

#include <complex>
#include <optional>
#include <string>
#include <utility>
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

// The directions where the gain has fallen 3 dB on either side of the peak, in degrees from
// forward (the first below the peak's angle, the second above it); none when it never falls.
std::optional<std::pair<double, double>> halfPowerAngles(const PlaneCut& cut);

// Standing-wave ratio of a load on a line of the given real impedance.
double standingWaveRatio(std::complex<double> load, double line);

constexpr double coaxImpedance = 50;

struct AnalysisFigures {
    double frequencyMHz = 0;
    double forwardGainDbi = 0;
    double frontToBackDb = 0;
    std::complex<double> feedImpedance;
    double swr50 = 0;
    double swrBalun = 0;
    PlaneFigures horizontal; // azimuth, from forward
    PlaneFigures vertical;   // elevation, from forward going up
    // Radiation efficiency: the power radiated over the power put in, from the simulator's
    // power budget of the same run (the rest heats the aluminium), 0 to 1.
    std::optional<double> efficiency;
};

// Bounds a figure of a five-element Yagi must lie in to be a figure at all: outside them the
// simulator's numbers are its markers for none (-999.99 dB), rounding noise or overflow.
constexpr double highestGainDbi = 30;
constexpr double lowestGainDbi = -100;
constexpr double largestImpedanceOhm = 1e6;

// Whether these are figures at all, or else "the simulator gave no usable figures at F MHz"
// and which.
Result<void> usableFigures(const AnalysisFigures& a);

// What marks a row: a main lobe that does not point forward, a forward gain below a half-wave
// dipole's, a radiation efficiency below the bound.
constexpr double dipoleGainDbi = 2.15;
constexpr double lowEfficiency = 0.8;
bool lobeNotForward(const AnalysisFigures& a);
bool gainCollapsed(const AnalysisFigures& a);
bool efficiencyLow(const AnalysisFigures& a);
// Where the main lobe points, in words: "straight back", "30 degrees off the boom in
// azimuth and 0 in elevation".
std::string lobeDirection(const AnalysisFigures& a);
// A fraction in per cent, to one decimal, or two significant digits below 10 %.
std::string percentText(double fraction);
// The short marks of a row for the report ("lobe straight back", "gain collapsed", ...).
std::vector<std::string> rowMarks(const AnalysisFigures& a);

// The figures below take a run's output as the reader checked it against its deck, and the
// frequencies of the sweep (one per frequency of the output) as the figures' own.

// Over ground: the vertical plane through the boom, above the ground, from the forward
// horizon (point 0) over the zenith to the back horizon, evenly spread.
struct ElevationCut {
    std::vector<double> gainDb; // point k at k * 180 / (size - 1) degrees from forward
};

// The finer cut from the forward horizon up that the take-off angle is found on: point k at
// k * stepDeg degrees of elevation, forward, and the back at the same elevations where it was
// asked for (else the back comes from the elevation cut).
struct LowAngleCut {
    double stepDeg = 0;
    std::vector<double> forward, back;
};

struct GroundFigures {
    double frequencyMHz = 0;
    double takeOffDeg = 0; // elevation of the forward lobe's peak, 0 to 90
    double takeOffGainDbi = 0;
    double frontToBackDb = 0; // against the back at the same elevation
    std::complex<double> feedImpedance;
    double swr50 = 0;
    std::optional<double> beamwidth; // -3 dB in elevation around the take-off angle
    // Elevations where the gain has fallen 3 dB below and above the take-off angle (above
    // 90 the back side, over the zenith).
    std::optional<double> halfPowerLow, halfPowerHigh;
};

// The take-off angle and the gain there: the peak of the forward side, on the low-angle cut
// where it holds the highest sample, else on the elevation cut; a flat top (the gains come
// to 0.01 dB) counts from its middle. The -3 dB width on the same cut where both its edges
// lie on it, else on the elevation cut.
GroundFigures elevationFigures(const ElevationCut& cut, const LowAngleCut* lowAngles = nullptr);

// What marks a row over ground: the elements lower than an eighth of a wavelength (the
// ground then takes a large part in the feed and the pattern), a take-off angle above 45
// degrees, a gain there below a half-wave dipole's in free space.
constexpr double lowestMarkedWavelengths = 1.0 / 8;
constexpr double highestTakeOffDeg = 45;
bool heightLow(const GroundFigures& g, double heightM);
bool takeOffHigh(const GroundFigures& g);
bool groundGainCollapsed(const GroundFigures& g);
std::vector<std::string> groundRowMarks(const GroundFigures& g, double heightM);

// The figures over ground at each frequency of the run over ground (its elevation cut and
// its low-angle cut).
Result<std::vector<GroundFigures>> groundFigures(const NecOutput& output,
                                                 const std::vector<double>& frequenciesMHz);
ElevationCut elevationCut(const FrequencyOutput& output);
LowAngleCut lowAngleCut(const FrequencyOutput& output);

// The figures at each frequency of the design run, or why they cannot be given.
Result<std::vector<AnalysisFigures>> analysisFigures(const NecOutput& output,
                                                     const std::vector<double>& frequenciesMHz);

// The cuts at one frequency of the design run: its horizontal and its vertical plane.
std::pair<PlaneCut, PlaneCut> planeCuts(const FrequencyOutput& output);

// Plain warnings for the design frequency: a main lobe that does not point forward, an SWR
// beyond 2 (through the 4:1 balun too, for an antenna fed through it).
std::vector<std::string> designWarnings(const AnalysisFigures& atDesign, bool balunFed = true);

constexpr double forwardTolerance = 5; // degrees

} // namespace antena
