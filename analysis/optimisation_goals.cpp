#include "analysis/optimisation_goals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace antena {
namespace {

constexpr double swrTolerance = 0.1;
constexpr double frontToBackTolerance = 1;
constexpr double gainTolerance = 0.1;
// A shortfall counts at most this many tolerances, so that a wild candidate (or a figure
// that is no number) gives a large but finite merit the search can still compare.
constexpr double largestShortfall = 1000;

std::vector<double> spread(double lowMHz, double highMHz, int points) {
    std::vector<double> out;
    if (points <= 1 || !(highMHz > lowMHz)) {
        out.push_back(lowMHz);
        return out;
    }
    for (int i = 0; i + 1 < points; ++i)
        out.push_back(lowMHz + (highMHz - lowMHz) * i / (points - 1));
    out.push_back(highMHz); // the edge as given, not a rounding off it
    return out;
}

const BandPoint* nearest(std::span<const BandPoint> figures, double frequencyMHz) {
    const BandPoint* best = nullptr;
    for (const BandPoint& p : figures)
        if (!best ||
            std::abs(p.frequencyMHz - frequencyMHz) < std::abs(best->frequencyMHz - frequencyMHz))
            best = &p;
    return best;
}

double frontToBack(const BandPoint& p) {
    return p.forwardGainDbi - p.backGainDbi;
}

// Shortfall in tolerances, 0 when met; a figure that is no number misses by the most.
double scaled(double miss, double tolerance) {
    if (std::isnan(miss)) return largestShortfall;
    return std::clamp(miss / tolerance, 0.0, largestShortfall);
}

} // namespace

OptimisationGoals goalsAround(double frequencyMHz, double halfWidth, int points) {
    OptimisationGoals goals;
    goals.gainMHz = frequencyMHz;
    if (points <= 1) {
        goals.bandMHz = {frequencyMHz};
        return goals;
    }
    // Steps of the fraction, so that the middle point is FREQ itself for an odd count.
    for (int i = 0; i < points; ++i) {
        const double fraction = halfWidth * (2.0 * i / (points - 1) - 1);
        goals.bandMHz.push_back(frequencyMHz * (1 + fraction));
    }
    return goals;
}

OptimisationGoals goalsOverBand(double frequencyMHz, double lowMHz, double highMHz, int points) {
    OptimisationGoals goals;
    goals.gainMHz = frequencyMHz;
    goals.bandMHz = spread(lowMHz, highMHz, points);
    return goals;
}

std::vector<double> evaluatedFrequencies(const OptimisationGoals& goals) {
    std::vector<double> out = goals.bandMHz;
    if (std::find(out.begin(), out.end(), goals.gainMHz) == out.end()) out.push_back(goals.gainMHz);
    std::sort(out.begin(), out.end());
    return out;
}

double swrAgainst(std::complex<double> load, double lineOhm) {
    if (!(load.real() > 0) || !std::isfinite(load.real()) || !std::isfinite(load.imag()))
        return std::numeric_limits<double>::infinity();
    // |(Z - Z0) / (Z + Z0)| from its square, with one square root and no complex quotient or
    // modulus: those are the C library's and differ in the last bit between platforms, which
    // would take each platform's search another way from the same seed.
    const double r = load.real();
    const double x = load.imag();
    const double reflection = std::sqrt(((r - lineOhm) * (r - lineOhm) + x * x) /
                                        ((r + lineOhm) * (r + lineOhm) + x * x));
    if (!(reflection < 1)) return std::numeric_limits<double>::infinity();
    return (1 + reflection) / (1 - reflection);
}

GoalLimits limitsFor(const OptimisationGoals& goals, double designGainDbi) {
    GoalLimits limits;
    limits.maxSwr = goals.maxSwr;
    limits.minFrontToBackDb = goals.minFrontToBackDb;
    limits.minGainDbi = designGainDbi - goals.maxGainLossDb;
    limits.referenceOhm = goals.referenceOhm;
    return limits;
}

GoalLimits tightened(GoalLimits limits, const SearchMargins& margins) {
    // An SWR limit never below a perfect match, however large the margin.
    limits.maxSwr = std::max(1.0, limits.maxSwr - margins.swr);
    limits.minFrontToBackDb += margins.frontToBackDb;
    limits.minGainDbi += margins.gainDb;
    return limits;
}

GoalVerdicts judge(const OptimisationGoals& goals, const GoalLimits& limits,
                   std::span<const BandPoint> figures) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    GoalVerdict swr{GoalKind::Swr, limits.maxSwr, -infinity, 0, 0};
    GoalVerdict fb{GoalKind::FrontToBack, limits.minFrontToBackDb, infinity, 0, 0};
    GoalVerdict gain{GoalKind::Gain, limits.minGainDbi, -infinity, goals.gainMHz, 0};
    bool first = true;
    for (double f : goals.bandMHz) {
        const BandPoint* p = nearest(figures, f);
        // A figure that is no number is the worst there is.
        double s = p ? swrAgainst(p->feedOhm, limits.referenceOhm) : infinity;
        if (std::isnan(s)) s = infinity;
        double r = p ? frontToBack(*p) : -infinity;
        if (std::isnan(r)) r = -infinity;
        if (first || s > swr.worst) {
            swr.worst = s;
            swr.worstAtMHz = f;
        }
        if (first || r < fb.worst) {
            fb.worst = r;
            fb.worstAtMHz = f;
        }
        first = false;
    }
    if (const BandPoint* p = nearest(figures, goals.gainMHz))
        gain.worst = std::isnan(p->forwardGainDbi) ? -infinity : p->forwardGainDbi;
    swr.shortfall = std::max(0.0, swr.worst - swr.limit);
    fb.shortfall = std::max(0.0, fb.limit - fb.worst);
    gain.shortfall = std::max(0.0, gain.limit - gain.worst);
    return {swr, fb, gain};
}

bool allMet(const GoalVerdicts& verdicts) {
    return std::all_of(verdicts.begin(), verdicts.end(),
                       [](const GoalVerdict& v) { return v.met(); });
}

double shortfallMerit(const OptimisationGoals& goals, const GoalLimits& limits,
                      std::span<const BandPoint> figures) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double sum = 0;
    auto add = [&sum](double miss, double tolerance) {
        const double s = scaled(miss, tolerance);
        sum += s * s;
    };
    for (double f : goals.bandMHz) {
        const BandPoint* p = nearest(figures, f);
        add(p ? swrAgainst(p->feedOhm, limits.referenceOhm) - limits.maxSwr : infinity,
            swrTolerance);
        add(p ? limits.minFrontToBackDb - frontToBack(*p) : infinity, frontToBackTolerance);
    }
    const BandPoint* p = nearest(figures, goals.gainMHz);
    add(p ? limits.minGainDbi - p->forwardGainDbi : infinity, gainTolerance);
    return sum;
}

} // namespace antena
