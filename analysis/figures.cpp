#include "analysis/figures.h"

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

bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-3 * std::max(1.0, std::fabs(b));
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
    out.peakAngle = wrapAngle(static_cast<double>(peak) * 360.0 / static_cast<double>(n));
    const double level = out.peakGainDb - 3;
    auto up = halfPowerReach(cut, peak, level, +1);
    auto down = halfPowerReach(cut, peak, level, -1);
    if (up && down) out.beamwidth = *up + *down;
    return out;
}

double standingWaveRatio(std::complex<double> load, double line) {
    const double reflection = std::abs((load - line) / (load + line));
    if (!(reflection < 1)) return INFINITY;
    return (1 + reflection) / (1 - reflection);
}

std::variant<std::pair<PlaneCut, PlaneCut>, std::string> planeCuts(const FrequencyOutput& output,
                                                                   int patternPoints) {
    const auto points = static_cast<std::size_t>(patternPoints);
    if (output.patterns.size() != 2)
        return "the simulator gave " + std::to_string(output.patterns.size()) +
               " pattern tables at one frequency, not 2";
    const double step = 360.0 / patternPoints;
    std::pair<PlaneCut, PlaneCut> cuts;
    for (int plane = 0; plane < 2; ++plane) {
        const std::vector<PatternPoint>& table = output.patterns[static_cast<std::size_t>(plane)];
        if (table.size() != points)
            return "a pattern table has " + std::to_string(table.size()) + " points, not " +
                   std::to_string(points);
        PlaneCut& cut = plane == 0 ? cuts.first : cuts.second;
        for (std::size_t k = 0; k < points; ++k) {
            const double a = static_cast<double>(k) * step;
            // Horizontal: theta 90, phi from forward. Vertical: phi 0, theta from the
            // horizon forward, going up.
            const double theta = plane == 0 ? 90 : 90 - a;
            const double phi = plane == 0 ? a : 0;
            if (!near(table[k].theta, theta) || !near(table[k].phi, phi))
                return "a pattern table is not at the angles asked for";
            cut.gainDb.push_back(table[k].gainDb);
        }
    }
    return cuts;
}

std::variant<std::vector<AnalysisFigures>, std::string>
analysisFigures(const NecOutput& output, const std::vector<double>& frequenciesMHz,
                int patternPoints) {
    if (output.frequencies.size() != frequenciesMHz.size())
        return "the simulator gave " + std::to_string(output.frequencies.size()) +
               " frequencies, not " + std::to_string(frequenciesMHz.size());
    if (patternPoints < 2 || patternPoints % 2) return std::string("odd pattern point count");
    std::vector<AnalysisFigures> all;
    for (std::size_t i = 0; i < frequenciesMHz.size(); ++i) {
        const FrequencyOutput& f = output.frequencies[i];
        // The header carries five digits.
        if (std::fabs(f.frequencyMHz - frequenciesMHz[i]) > 1e-4 * frequenciesMHz[i])
            return "the simulator ran at another frequency than asked for";
        if (f.feedImpedances.size() != 1)
            return std::string("the simulator's output has no single feed point");
        auto cuts = planeCuts(f, patternPoints);
        if (auto* problem = std::get_if<std::string>(&cuts)) return *problem;
        const auto& [horizontal, vertical] = std::get<std::pair<PlaneCut, PlaneCut>>(cuts);
        AnalysisFigures a;
        a.frequencyMHz = frequenciesMHz[i];
        a.forwardGainDbi = horizontal.gainDb.front();
        a.frontToBackDb = horizontal.gainDb.front() -
                          horizontal.gainDb[static_cast<std::size_t>(patternPoints / 2)];
        a.feedImpedance = f.feedImpedances.front();
        a.swr50 = standingWaveRatio(a.feedImpedance, coaxImpedance);
        a.swrBalun = standingWaveRatio(a.feedImpedance / balunRatio, coaxImpedance);
        a.horizontal = planeFigures(horizontal);
        a.vertical = planeFigures(vertical);
        all.push_back(a);
    }
    return all;
}

std::vector<std::string> designWarnings(const AnalysisFigures& a) {
    std::vector<std::string> out;
    char text[200];
    if (std::fabs(a.horizontal.peakAngle) > forwardTolerance ||
        std::fabs(a.vertical.peakAngle) > forwardTolerance) {
        std::snprintf(text, sizeof text,
                      "the main lobe does not point forward at %g MHz: it points %.0f degrees "
                      "off the boom in azimuth and %.0f in elevation",
                      a.frequencyMHz, a.horizontal.peakAngle, a.vertical.peakAngle);
        out.emplace_back(text);
    }
    if (!(a.swrBalun <= 2)) {
        const std::complex<double> seen = a.feedImpedance / balunRatio;
        std::snprintf(text, sizeof text,
                      "SWR %.1f at %g MHz through the 4:1 balun: the coax sees %.1f %+.1fj ohm, "
                      "not 50",
                      a.swrBalun, a.frequencyMHz, seen.real(), seen.imag());
        out.emplace_back(text);
    }
    if (!(a.swr50 <= 2)) {
        std::snprintf(text, sizeof text, "SWR %.1f at %g MHz against 50 ohm without the balun",
                      a.swr50, a.frequencyMHz);
        out.emplace_back(text);
    }
    return out;
}

} // namespace antena
