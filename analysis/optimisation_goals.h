// What the optimiser asks of the antenna over a band, and how far a candidate is from it:
// the SWR against the feed line and the front-to-back ratio at every frequency of the band,
// and the forward gain at the design frequency no more than a little below the design's.
#pragma once

#include "analysis/yagi_evaluator.h"

#include <array>
#include <complex>
#include <span>
#include <vector>

namespace antena {

struct OptimisationGoals {
    std::vector<double> bandMHz; // ascending; the SWR and F/B goals hold at each
    double gainMHz = 0;          // the gain goal holds here
    double maxSwr = 1.5;
    double referenceOhm = 50; // the feed line, met at the plain driven element
    double minFrontToBackDb = 20;
    double maxGainLossDb = 0.5; // below the design's own gain at gainMHz
};

// FREQ and `points` - 1 more spread evenly over FREQ +- halfWidth (0.01 for 1 %).
OptimisationGoals goalsAround(double frequencyMHz, double halfWidth = 0.01, int points = 5);
// `points` spread evenly over LOW-HIGH (both included), the gain held at FREQ.
OptimisationGoals goalsOverBand(double frequencyMHz, double lowMHz, double highMHz, int points = 5);

// The frequencies a candidate is simulated at: the band's, and the gain's where it is not
// one of them; ascending.
std::vector<double> evaluatedFrequencies(const OptimisationGoals& goals);

// SWR of a load on a line of this impedance; infinite for a resistance of 0 or less.
double swrAgainst(std::complex<double> load, double lineOhm);

// The limits a candidate is held to, the gain's from the design's own figure.
struct GoalLimits {
    double maxSwr = 1.5;
    double minFrontToBackDb = 20;
    double minGainDbi = 0;
    double referenceOhm = 50;
};
GoalLimits limitsFor(const OptimisationGoals& goals, double designGainDbi);

// Stricter limits for the search on a coarser model, so that its result still holds on the
// finer one.
struct SearchMargins {
    double swr = 0.15;
    double frontToBackDb = 1;
    double gainDb = 0.1;
};
GoalLimits tightened(GoalLimits limits, const SearchMargins& margins);

enum class GoalKind { Swr, FrontToBack, Gain };

struct GoalVerdict {
    GoalKind kind = GoalKind::Swr;
    double limit = 0;      // at most (SWR) or at least (F/B, gain)
    double worst = 0;      // the candidate's worst figure against it
    double worstAtMHz = 0; // where that is
    double shortfall = 0;  // how far the worst misses the limit, in the figure's unit; 0: met
    bool met() const { return shortfall == 0; }
};
using GoalVerdicts = std::array<GoalVerdict, 3>; // SWR, F/B, gain

// The figure at each of the goals' frequencies is the point nearest to it.
GoalVerdicts judge(const OptimisationGoals& goals, const GoalLimits& limits,
                   std::span<const BandPoint> figures);
bool allMet(const GoalVerdicts& verdicts);

// The sum of the squared shortfalls at every frequency, each in units of a tolerance (0.1 of
// SWR, 1 dB of F/B, 0.1 dB of gain): 0 where every goal is met, smooth around where one stops
// being met, and growing with every frequency that misses.
double shortfallMerit(const OptimisationGoals& goals, const GoalLimits& limits,
                      std::span<const BandPoint> figures);

} // namespace antena
