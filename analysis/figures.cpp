#include "analysis/figures.h"

#include "analysis/formatted_text.h"

#include <cmath>
#include <cstdio>

namespace antena {
namespace {

double wrapAngle(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

// Degrees from the peak to where the gain falls below the level, walking one way; the
// crossing is placed by linear interpolation between the two points around it.
std::optional<double> halfPowerReach(const PlaneCut& cut, std::size_t peak, double level,
                                     int direction) {
    const std::size_t n = cut.gainDb.size();
    const double step = 360.0 / static_cast<double>(n);
    double previous = cut.gainDb[peak];
    for (std::size_t k = 1; k <= n / 2; ++k) {
        const std::size_t i = direction > 0 ? (peak + k) % n : (peak + n - k) % n;
        const double g = cut.gainDb[i];
        if (g < level) {
            const double fraction = (previous - level) / (previous - g);
            return (static_cast<double>(k - 1) + fraction) * step;
        }
        previous = g;
    }
    return std::nullopt;
}

// Every point of every table, not only those the figures are taken at: a point that is not a
// number would pass every comparison and draw a curve through nowhere.
std::optional<std::string> patternProblem(const FrequencyOutput& output) {
    for (const std::vector<PatternPoint>& table : output.patterns)
        for (const PatternPoint& p : table)
            if (!std::isfinite(p.gainDb))
                return formattedText(
                    "a pattern gain that is not a number, at theta %g and phi %g degrees", p.theta,
                    p.phi);
    return std::nullopt;
}

Failure noUsableFigures(double mhz, const std::string& which) {
    return Failure{
        formattedText("the simulator gave no usable figures at %g MHz (%s)", mhz, which.c_str())};
}

} // namespace

PlaneFigures planeFigures(const PlaneCut& cut) {
    PlaneFigures out;
    const std::size_t n = cut.gainDb.size();
    if (n == 0) return out;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (cut.gainDb[i] > cut.gainDb[peak]) peak = i;
    out.peakGainDb = cut.gainDb[peak];
    // The simulator prints gains to 0.01 dB, so a broad top is flat over a few points: the
    // lobe points at the middle of the flat, not its first point (a lobe straight back is
    // 180 degrees, not 179).
    std::size_t ahead = 0, behind = 0;
    while (ahead + 1 < n && cut.gainDb[(peak + ahead + 1) % n] == out.peakGainDb) ++ahead;
    while (behind + ahead + 1 < n && cut.gainDb[(peak + n - behind - 1) % n] == out.peakGainDb)
        ++behind;
    const double middle = ahead + behind + 1 >= n
                              ? 0
                              : static_cast<double>(peak) +
                                    (static_cast<double>(ahead) - static_cast<double>(behind)) / 2;
    out.peakAngle = wrapAngle(middle * 360.0 / static_cast<double>(n));
    const double level = out.peakGainDb - 3;
    auto up = halfPowerReach(cut, peak, level, +1);
    auto down = halfPowerReach(cut, peak, level, -1);
    if (up && down) out.beamwidth = *up + *down;
    return out;
}

std::optional<std::pair<double, double>> halfPowerAngles(const PlaneCut& cut) {
    const std::size_t n = cut.gainDb.size();
    if (n == 0) return std::nullopt;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (cut.gainDb[i] > cut.gainDb[peak]) peak = i;
    const double level = cut.gainDb[peak] - 3;
    auto up = halfPowerReach(cut, peak, level, +1);
    auto down = halfPowerReach(cut, peak, level, -1);
    if (!up || !down) return std::nullopt;
    const double at = static_cast<double>(peak) * 360.0 / static_cast<double>(n);
    return std::pair(at - *down, at + *up);
}

double standingWaveRatio(std::complex<double> load, double line) {
    const double reflection = std::abs((load - line) / (load + line));
    if (!(reflection < 1)) return INFINITY;
    return (1 + reflection) / (1 - reflection);
}

std::pair<PlaneCut, PlaneCut> planeCuts(const FrequencyOutput& output) {
    std::pair<PlaneCut, PlaneCut> cuts;
    for (const PatternPoint& p : output.patterns.at(0)) cuts.first.gainDb.push_back(p.gainDb);
    for (const PatternPoint& p : output.patterns.at(1)) cuts.second.gainDb.push_back(p.gainDb);
    return cuts;
}

Result<std::vector<AnalysisFigures>> analysisFigures(const NecOutput& output,
                                                     const std::vector<double>& frequenciesMHz) {
    std::vector<AnalysisFigures> all;
    for (std::size_t i = 0; i < output.frequencies.size(); ++i) {
        const FrequencyOutput& f = output.frequencies[i];
        if (auto problem = patternProblem(f))
            return noUsableFigures(frequenciesMHz.at(i), *problem);
        const auto [horizontal, vertical] = planeCuts(f);
        AnalysisFigures a;
        a.frequencyMHz = frequenciesMHz.at(i);
        a.forwardGainDbi = horizontal.gainDb.front();
        a.frontToBackDb =
            horizontal.gainDb.front() - horizontal.gainDb[horizontal.gainDb.size() / 2];
        a.feedImpedance = f.feedImpedances.front();
        a.swr50 = standingWaveRatio(a.feedImpedance, coaxImpedance);
        a.swrBalun = standingWaveRatio(a.feedImpedance / balunRatio, coaxImpedance);
        a.horizontal = planeFigures(horizontal);
        a.vertical = planeFigures(vertical);
        if (Result<void> usable = usableFigures(a); !usable) return usable.failure();
        all.push_back(a);
    }
    return all;
}

namespace {

bool gainUsable(double dbi) {
    return std::isfinite(dbi) && dbi >= lowestGainDbi && dbi <= highestGainDbi;
}

// Which figure is not one, if any.
std::optional<std::string> impedanceProblem(std::complex<double> z) {
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
        return std::string("a feed impedance that is not a number");
    if (!(z.real() > 0)) return formattedText("a feed resistance of %.3g ohm", z.real());
    if (!(std::abs(z) <= largestImpedanceOhm))
        return formattedText("a feed impedance of %.3g ohm", std::abs(z));
    return std::nullopt;
}

std::optional<std::string> gainProblem(std::initializer_list<double> gains) {
    for (double g : gains) {
        if (gainUsable(g)) continue;
        if (!std::isfinite(g)) return std::string("a gain that is not a number");
        return formattedText("a gain of %.5g dBi", g);
    }
    return std::nullopt;
}

} // namespace

Result<void> usableFigures(const AnalysisFigures& a) {
    auto problem = impedanceProblem(a.feedImpedance);
    if (!problem)
        problem = gainProblem({a.forwardGainDbi, a.forwardGainDbi - a.frontToBackDb,
                               a.horizontal.peakGainDb, a.vertical.peakGainDb});
    if (!problem && a.efficiency && !(*a.efficiency > 0 && *a.efficiency <= 1))
        problem = "a radiation efficiency outside 0 to 100 %";
    if (problem) return noUsableFigures(a.frequencyMHz, *problem);
    return {};
}

bool lobeNotForward(const AnalysisFigures& a) {
    return std::fabs(a.horizontal.peakAngle) > forwardTolerance ||
           std::fabs(a.vertical.peakAngle) > forwardTolerance;
}

bool gainCollapsed(const AnalysisFigures& a) {
    return a.forwardGainDbi < dipoleGainDbi;
}

bool efficiencyLow(const AnalysisFigures& a) {
    return a.efficiency && *a.efficiency < lowEfficiency;
}

namespace {
bool straightBack(double angle) {
    return std::fabs(angle) >= 180 - forwardTolerance;
}
} // namespace

std::string percentText(double fraction) {
    // Two significant digits where one decimal would show too little, never an exponent.
    const double percent = fraction * 100;
    int decimals = 1;
    if (percent > 0 && percent < 10)
        decimals = std::min(12, 1 - static_cast<int>(std::floor(std::log10(percent))));
    return formattedText("%.*f", decimals, percent);
}

std::string lobeDirection(const AnalysisFigures& a) {
    if (straightBack(a.horizontal.peakAngle) && straightBack(a.vertical.peakAngle))
        return "straight back";
    auto angle = [](double degrees) {
        if (straightBack(degrees)) return std::string("straight back");
        return formattedText("%.0f degrees off the boom", degrees);
    };
    return angle(a.horizontal.peakAngle) + " in azimuth and " + angle(a.vertical.peakAngle) +
           " in elevation";
}

std::vector<std::string> rowMarks(const AnalysisFigures& a) {
    std::vector<std::string> out;
    if (lobeNotForward(a)) {
        if (straightBack(a.horizontal.peakAngle) && straightBack(a.vertical.peakAngle))
            out.emplace_back("lobe straight back");
        else if (straightBack(a.horizontal.peakAngle))
            out.emplace_back("lobe back in azimuth");
        else if (std::fabs(a.horizontal.peakAngle) > forwardTolerance)
            out.push_back(formattedText("lobe %.0f deg off in azimuth", a.horizontal.peakAngle));
        else
            out.push_back(formattedText("lobe %.0f deg off in elevation", a.vertical.peakAngle));
    }
    if (gainCollapsed(a)) out.emplace_back("gain collapsed");
    if (efficiencyLow(a))
        out.push_back(formattedText("efficiency %s %%", percentText(*a.efficiency).c_str()));
    return out;
}

Result<std::vector<double>> horizontalPeaks(const NecOutput& output,
                                            const std::vector<double>& frequenciesMHz) {
    std::vector<double> peaks;
    for (std::size_t i = 0; i < output.frequencies.size(); ++i) {
        if (auto problem = patternProblem(output.frequencies[i]))
            return noUsableFigures(frequenciesMHz.at(i), *problem);
        double peak = -INFINITY;
        for (const PatternPoint& p : output.frequencies[i].patterns.at(0))
            peak = std::max(peak, p.gainDb);
        if (!gainUsable(peak)) return noUsableFigures(frequenciesMHz.at(i), *gainProblem({peak}));
        peaks.push_back(peak);
    }
    return peaks;
}

GroundFigures elevationFigures(const ElevationCut& cut) {
    GroundFigures out;
    const std::size_t m = cut.gainDb.size();
    if (m < 3) return out;
    const double step = 180.0 / static_cast<double>(m - 1);
    const std::size_t zenith = (m - 1) / 2;
    std::size_t peak = 0;
    for (std::size_t k = 1; k <= zenith; ++k)
        if (cut.gainDb[k] > cut.gainDb[peak]) peak = k;
    const double top = cut.gainDb[peak];
    std::size_t last = peak; // a flat top counts from its middle, as in the planes
    while (last + 1 < m && cut.gainDb[last + 1] == top) ++last;
    out.takeOffDeg = (static_cast<double>(peak) + static_cast<double>(last)) / 2 * step;
    out.takeOffGainDbi = top;
    out.frontToBackDb = top - cut.gainDb[m - 1 - peak];
    const double level = top - 3;
    std::optional<double> below, above;
    for (std::size_t k = peak; k > 0; --k)
        if (cut.gainDb[k - 1] < level) {
            const double f = (cut.gainDb[k] - level) / (cut.gainDb[k] - cut.gainDb[k - 1]);
            below = (static_cast<double>(peak - k) + f) * step;
            break;
        }
    for (std::size_t k = peak; k + 1 < m; ++k)
        if (cut.gainDb[k + 1] < level) {
            const double f = (cut.gainDb[k] - level) / (cut.gainDb[k] - cut.gainDb[k + 1]);
            above = (static_cast<double>(k - peak) + f) * step;
            break;
        }
    if (below && above) out.beamwidth = *below + *above;
    if (below) out.halfPowerLow = out.takeOffDeg - *below;
    if (above) out.halfPowerHigh = out.takeOffDeg + *above;
    return out;
}

ElevationCut elevationCut(const FrequencyOutput& output) {
    ElevationCut cut;
    for (const PatternPoint& p : output.patterns.at(0)) cut.gainDb.push_back(p.gainDb);
    return cut;
}

Result<std::vector<GroundFigures>> groundFigures(const NecOutput& output,
                                                 const std::vector<double>& frequenciesMHz) {
    std::vector<GroundFigures> all;
    for (std::size_t i = 0; i < output.frequencies.size(); ++i) {
        const FrequencyOutput& f = output.frequencies[i];
        if (auto problem = patternProblem(f))
            return noUsableFigures(frequenciesMHz.at(i), "over ground: " + *problem);
        GroundFigures g = elevationFigures(elevationCut(f));
        g.frequencyMHz = frequenciesMHz.at(i);
        g.feedImpedance = f.feedImpedances.front();
        g.swr50 = standingWaveRatio(g.feedImpedance, coaxImpedance);
        auto problem = impedanceProblem(g.feedImpedance);
        if (!problem) problem = gainProblem({g.takeOffGainDbi, g.takeOffGainDbi - g.frontToBackDb});
        if (problem) return noUsableFigures(g.frequencyMHz, "over ground: " + *problem);
        all.push_back(g);
    }
    return all;
}

std::vector<std::string> designWarnings(const AnalysisFigures& a, bool balunFed) {
    std::vector<std::string> out;
    if (lobeNotForward(a))
        out.push_back(formattedText("the main lobe does not point forward at %g MHz: it points %s",
                                    a.frequencyMHz, lobeDirection(a).c_str()));
    if (gainCollapsed(a))
        out.push_back(formattedText("the gain forward collapses at %g MHz: %.2f dBi, less than a "
                                    "half-wave dipole's %.2f",
                                    a.frequencyMHz, a.forwardGainDbi, dipoleGainDbi));
    if (efficiencyLow(a))
        out.push_back(formattedText("radiation efficiency %s %% at %g MHz: the elements turn the "
                                    "rest of the power into heat (thicker elements lose less)",
                                    percentText(*a.efficiency).c_str(), a.frequencyMHz));
    if (balunFed && !(a.swrBalun <= 2)) {
        const std::complex<double> seen = a.feedImpedance / balunRatio;
        out.push_back(formattedText("SWR %.1f at %g MHz through the 4:1 balun: the coax sees %.1f "
                                    "%+.1fj ohm, not 50",
                                    a.swrBalun, a.frequencyMHz, seen.real(), seen.imag()));
    }
    if (!(a.swr50 <= 2))
        out.push_back(formattedText("SWR %.1f at %g MHz against 50 ohm without the balun", a.swr50,
                                    a.frequencyMHz));
    return out;
}

} // namespace antena
