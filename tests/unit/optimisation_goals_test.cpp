// The goals of the optimiser and how a candidate's shortfall is measured, against figures
// worked out by hand.
#include "analysis/optimisation_goals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace antena {
namespace {

// Expected value for loads that have no finite SWR; the loop below tells it apart from the
// ordinary figures.
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(OptimisationGoals, SwrAgainstTheLine) {
    struct Case {
        std::complex<double> load;
        double line, swr;
    };
    // The SWR follows from r = |(load - line) / (load + line)| as (1 + r) / (1 - r). For 25 ohm on
    // a 50 ohm line r is 25 / 75 = 1/3, which gives 2, the same as for 100 ohm. A pure reactance
    // has r = 1 and a zero divisor; a negative resistance has r above 1, where the formula would
    // turn negative. Both count as infinite, and so does a load that is no number.
    const Case cases[] = {
        {{50, 0}, 50, 1},
        {{100, 0}, 50, 2},
        {{25, 0}, 50, 2},
        // |(j50) / (100 + j50)| = 0.4472, (1 + 0.4472) / (1 - 0.4472)
        {{50, 50}, 50, 2.6180},
        {{50, -50}, 50, 2.6180},
        {{200, 0}, 200, 1},
        {{0, 10}, 50, infinity},
        {{-5, 0}, 50, infinity},
        {{std::nan(""), 0}, 50, infinity},
    };
    for (const Case& c : cases) {
        const double swr = swrAgainst(c.load, c.line);
        // Infinity minus infinity is NaN, which lies within no tolerance, so EXPECT_NEAR can't
        // check these cases.
        if (std::isinf(c.swr))
            EXPECT_TRUE(std::isinf(swr)) << c.load;
        else
            EXPECT_NEAR(swr, c.swr, 1e-4) << c.load;
    }
}

TEST(OptimisationGoals, Frequencies) {
    // Without further arguments there are five points, 0.5 % of the centre apart: 14.2 * 0.005 =
    // 0.071, so the outer ones lie 0.142 from it.
    const OptimisationGoals around = goalsAround(14.2);
    const double expected[] = {14.058, 14.129, 14.2, 14.271, 14.342};
    ASSERT_EQ(around.bandMHz.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(around.bandMHz[i], expected[i], 1e-9);
    EXPECT_EQ(around.bandMHz[2], 14.2) << "FREQ itself in the middle";
    EXPECT_EQ(around.gainMHz, 14.2);
    // The gain's frequency is already in the band, so it must not be listed a second time.
    EXPECT_EQ(evaluatedFrequencies(around), around.bandMHz);

    // The outer points lie 144.3 * 0.005 = 0.7215 either side of the centre.
    const OptimisationGoals three = goalsAround(144.3, 0.005, 3);
    ASSERT_EQ(three.bandMHz.size(), 3u);
    EXPECT_NEAR(three.bandMHz[0], 143.5785, 1e-9);
    EXPECT_NEAR(three.bandMHz[2], 145.0215, 1e-9);

    // A band that leaves FREQ out: the gain's frequency is simulated besides.
    const OptimisationGoals band = goalsOverBand(14.2, 14.0, 14.1, 3);
    ASSERT_EQ(band.bandMHz.size(), 3u);
    EXPECT_NEAR(band.bandMHz[1], 14.05, 1e-12);
    EXPECT_EQ(band.bandMHz.back(), 14.1);
    const std::vector<double> simulated = evaluatedFrequencies(band);
    ASSERT_EQ(simulated.size(), 4u);
    EXPECT_EQ(simulated.back(), 14.2);
}

TEST(OptimisationGoals, Limits) {
    const OptimisationGoals goals = goalsAround(14.2);
    // The second argument is a gain in dBi, and the limit lies 0.5 dB below it: 10.84 - 0.5 =
    // 10.34.
    const GoalLimits limits = limitsFor(goals, 10.84);
    EXPECT_EQ(limits.maxSwr, 1.5);
    EXPECT_EQ(limits.minFrontToBackDb, 20);
    EXPECT_NEAR(limits.minGainDbi, 10.34, 1e-12);
    EXPECT_EQ(limits.referenceOhm, 50);
    // The margins stand in the order SWR, front-to-back, gain. The SWR limit is a maximum and goes
    // down by its margin, while the other two are minima and go up.
    const GoalLimits stricter = tightened(limits, SearchMargins{0.1, 1, 0.1});
    EXPECT_NEAR(stricter.maxSwr, 1.4, 1e-12);
    EXPECT_EQ(stricter.minFrontToBackDb, 21);
    EXPECT_NEAR(stricter.minGainDbi, 10.44, 1e-12);
    // Never stricter than a perfect match.
    EXPECT_EQ(tightened(limits, SearchMargins{0.7, 0, 0}).maxSwr, 1);
}

// The last field of a BandPoint is the forward gain less the front-to-back ratio, so the tables
// can give the ratio itself: 10.2 and 22 are stored as 10.2 and -11.8.
BandPoint point(double f, std::complex<double> z, double forward, double frontToBack) {
    return {f, z, forward, forward - frontToBack};
}

TEST(OptimisationGoals, VerdictsAndMerit) {
    OptimisationGoals goals;
    goals.bandMHz = {14.0, 14.1, 14.2};
    goals.gainMHz = 14.1;
    GoalLimits limits; // SWR 1.5, F/B 20 dB, 50 ohm
    limits.minGainDbi = 10;
    struct Case {
        const char* what;
        std::vector<BandPoint> figures;
        double worstSwr, worstSwrAt, worstFb, worstFbAt, gain;
        // In the order of the verdicts: SWR, front-to-back, gain.
        bool met[3];
        double merit; // sum of squared shortfalls in 0.1 SWR, 1 dB and 0.1 dB
    };
    const Case cases[] = {
        // |j10 / (100 + j10)| = 0.0995: SWR 1.2210, above 60 ohm's 1.2.
        {"all met",
         {point(14.0, {50, 10}, 10.2, 22), point(14.1, {50, 0}, 10.5, 25),
          point(14.2, {60, 0}, 10.4, 20)},
         1.2210,
         14.0,
         20,
         14.2,
         10.5,
         {true, true, true},
         0},
        // SWR 2 (100 ohm) is 5 tolerances over 1.5; F/B 18 dB two under; the gain 0.05 dB
        // under: 25 + 4 + 0.25.
        {"each missed once",
         {point(14.0, {100, 0}, 10.2, 22), point(14.1, {50, 0}, 9.95, 25),
          point(14.2, {50, 0}, 10.4, 18)},
         2,
         14.0,
         18,
         14.2,
         9.95,
         {false, false, false},
         29.25},
        // Misses add up over the frequencies: SWR 2 and 2, F/B 19 and 19.
        {"missed twice",
         {point(14.0, {100, 0}, 10.2, 19), point(14.1, {25, 0}, 10.5, 19),
          point(14.2, {50, 0}, 10.4, 30)},
         2,
         14.0,
         19,
         14.0,
         10.5,
         {false, false, true},
         25 + 25 + 1 + 1},
        // The figures in another order, and one more frequency than the goals have.
        {"nearest point",
         {point(14.2, {50, 0}, 10.4, 30), point(14.15, {10, 0}, 0, 0),
          point(14.1, {50, 0}, 10.1, 30), point(14.0, {50, 0}, 10.2, 30)},
         1,
         14.0,
         30,
         14.0,
         10.1,
         {true, true, true},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GoalVerdicts v = judge(goals, limits, c.figures);
        EXPECT_EQ(v[0].kind, GoalKind::Swr);
        EXPECT_NEAR(v[0].worst, c.worstSwr, 1e-4);
        // Where several frequencies are equally bad, the first one in the goals' band is reported,
        // whatever the order of the figures: "nearest point" lists 14.2 first, yet 14.0 is
        // expected. Its extra point at 14.15, with an SWR of 5, must not count.
        EXPECT_EQ(v[0].worstAtMHz, c.worstSwrAt);
        EXPECT_EQ(v[1].kind, GoalKind::FrontToBack);
        EXPECT_NEAR(v[1].worst, c.worstFb, 1e-9);
        EXPECT_EQ(v[1].worstAtMHz, c.worstFbAt);
        EXPECT_EQ(v[2].kind, GoalKind::Gain);
        EXPECT_NEAR(v[2].worst, c.gain, 1e-12);
        // The gain is judged at gainMHz alone, not at its lowest over the band.
        EXPECT_EQ(v[2].worstAtMHz, 14.1);
        // A figure right on its limit is met, such as the 20 dB in the first case.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(v[k].met(), c.met[k]) << k;
        // A verdict's shortfall comes from the worst figure alone, in the goal's own unit and
        // never below zero: SWR 2 against 1.5 gives 0.5. Only the merit scales by the tolerances
        // and adds up over the band.
        EXPECT_NEAR(v[0].shortfall, std::max(0.0, c.worstSwr - 1.5), 1e-4);
        EXPECT_NEAR(v[1].shortfall, std::max(0.0, 20 - c.worstFb), 1e-9);
        EXPECT_NEAR(v[2].shortfall, std::max(0.0, 10 - c.gain), 1e-9);
        EXPECT_EQ(allMet(v), c.met[0] && c.met[1] && c.met[2]);
        EXPECT_NEAR(shortfallMerit(goals, limits, c.figures), c.merit, 1e-9);
    }
}

TEST(OptimisationGoals, FiguresThatAreNoNumbersMissTheMost) {
    OptimisationGoals goals;
    goals.bandMHz = {14.0, 14.2};
    goals.gainMHz = 14.2;
    GoalLimits limits;
    limits.minGainDbi = 10;
    // The first point spoils only the SWR, as its gains are sound. The second has no forward gain,
    // which spoils both the front-to-back ratio and the gain; it is written out because point()
    // would make its last field NaN too.
    const std::vector<BandPoint> figures = {
        point(14.0, {std::nan(""), 0}, 10.5, 25),
        {14.2, {50, 0}, std::nan(""), 0},
    };
    // Every ordered comparison with NaN is false, so a plain test for "worse than the worst so
    // far" would pass over such a figure.
    const GoalVerdicts v = judge(goals, limits, figures);
    EXPECT_TRUE(std::isinf(v[0].worst));
    EXPECT_EQ(v[0].worstAtMHz, 14.0);
    EXPECT_FALSE(v[1].met());
    EXPECT_FALSE(v[2].met());
    const double merit = shortfallMerit(goals, limits, figures);
    // The merit has to stay finite although the worst SWR is infinite; the difference of two
    // infinite merits would be NaN.
    EXPECT_TRUE(std::isfinite(merit));
    // Far beyond any real miss, and above a candidate that misses by a little.
    EXPECT_GT(merit, 1e6);
    // 60 ohm is SWR 1.2 and within the limit; 19.5 dB is half a tolerance short and 9.9 dBi a
    // whole one, so the merit is about 0.25 + 1 = 1.25.
    const std::vector<BandPoint> near = {point(14.0, {60, 0}, 10.5, 19.5),
                                         point(14.2, {50, 0}, 9.9, 21)};
    EXPECT_LT(shortfallMerit(goals, limits, near), merit);
    // No figures at all.
    EXPECT_FALSE(allMet(judge(goals, limits, {})));
    // A sum over no figures would be 0, the merit of a candidate that meets every goal, so missing
    // figures have to be charged as misses.
    EXPECT_GT(shortfallMerit(goals, limits, {}), 1e6);
}

} // namespace
} // namespace antena
