// The optimiser on a made-up smooth antenna whose best is known by hand: it meets goals that
// can be met, names the one that cannot and by how much, keeps to its budget, gives the same
// design for the same seed whatever the threads do, and stops with the best so far.
#include "analysis/optimiser.h"
#include "tests/support/smooth_yagi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace antena {
namespace {

OptimiserSettings quickSettings() {
    OptimiserSettings s;
    s.budget = 1200;
    s.starts = 4;
    s.searchSegments = 21;
    s.finalSegments = 51;
    return s;
}

// On a scheduler of its own with this many threads.
Result<OptimisationResult> optimise(const YagiGeometry& design, const OptimisationGoals& goals,
                                    YagiEvaluator& evaluator, const OptimiserSettings& settings,
                                    unsigned threads = 1) {
    JobScheduler jobs(threads);
    return optimiseYagi(design, goals, evaluator, settings, jobs);
}

void expectSameBoom(const YagiGeometry& best, const YagiGeometry& design) {
    EXPECT_EQ(best.positionsM.front(), 0);
    EXPECT_EQ(best.positionsM.back(), design.positionsM.back()) << "the boom's length";
    for (std::size_t i = 1; i < 5; ++i) EXPECT_LT(best.positionsM[i - 1], best.positionsM[i]);
    EXPECT_EQ(best.diameterMm, design.diameterMm);
}

TEST(Optimiser, MeetsGoalsThatCanBeMet) {
    // With a model that differs with the segmentation, and without: the result must hold on
    // the final one.
    for (double bias : {0.0, 6.0}) {
        SCOPED_TRACE(bias);
        SmoothYagi fake(bias);
        const YagiGeometry design = smoothDesign();
        const Result<OptimisationResult> found =
            optimise(design, goalsAround(designMHz), fake, quickSettings());
        ASSERT_TRUE(found) << found.message();
        const OptimisationResult& r = *found;
        EXPECT_TRUE(r.met);
        EXPECT_EQ(r.bestSegments, 51);
        // The design's gain at FREQ, by hand: 10 - 30 * 0.02^2.
        EXPECT_NEAR(r.limits.minGainDbi, 10 - 30 * 0.0004 - 0.5, 1e-9);
        // Checked here from the fake's own formulas, not from the optimiser's verdict.
        ASSERT_EQ(r.bestFigures.size(), 5u);
        for (const BandPoint& p : r.bestFigures) {
            EXPECT_LE(swrAgainst(p.feedOhm, 50), 1.5) << p.frequencyMHz;
            EXPECT_GE(p.forwardGainDbi - p.backGainDbi, 20) << p.frequencyMHz;
        }
        EXPECT_GE(r.bestFigures[2].forwardGainDbi, 10 - 30 * 0.0004 - 0.5);
        expectSameBoom(r.best, design);
        EXPECT_NE(r.best, design);
        EXPECT_EQ(r.runs, fake.calls.load());
        EXPECT_LE(r.runs, 1200);
        // The result's figures are the last model's, of the geometry returned.
        auto again = fake.evaluate(r.best, evaluatedFrequencies(goalsAround(designMHz)), 51);
        ASSERT_TRUE(again);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ((*again)[i].feedOhm, r.bestFigures[i].feedOhm);
    }
}

// What a builder cuts is what was simulated: rounded to the cut list's millimetres (or finer),
// the result's figures are those of the rounded antenna.
TEST(Optimiser, GivesTheAntennaAsItIsCut) {
    auto onGrid = [](double metres, int decimals) {
        const double scale = std::pow(10.0, decimals);
        return std::round(metres * scale) / scale == metres;
    };
    for (int decimals : {3, 4}) {
        SCOPED_TRACE(decimals);
        SmoothYagi fake(6.0);
        OptimiserSettings s = quickSettings();
        s.cutDecimals = decimals;
        const Result<OptimisationResult> found =
            optimise(smoothDesign(), goalsAround(designMHz), fake, s, 2);
        ASSERT_TRUE(found);
        const OptimisationResult& r = *found;
        EXPECT_TRUE(r.met);
        for (double length : r.best.lengthsM) EXPECT_TRUE(onGrid(length, decimals)) << length;
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_TRUE(onGrid(r.best.positionsM[i], decimals)) << r.best.positionsM[i];
        expectSameBoom(r.best, smoothDesign());
        auto again = fake.evaluate(r.best, evaluatedFrequencies(goalsAround(designMHz)), 51);
        ASSERT_TRUE(again);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ((*again)[i].feedOhm, r.bestFigures[i].feedOhm);
            EXPECT_EQ((*again)[i].forwardGainDbi, r.bestFigures[i].forwardGainDbi);
        }
    }
    // Without the rounding the search's own figures come out: not on a millimetre.
    SmoothYagi fake(6.0);
    const Result<OptimisationResult> plain =
        optimise(smoothDesign(), goalsAround(designMHz), fake, quickSettings(), 2);
    ASSERT_TRUE(plain);
    int offGrid = 0;
    for (double length : plain->best.lengthsM) offGrid += !onGrid(length, 3);
    EXPECT_GT(offGrid, 0);
}

TEST(Optimiser, SaysWhichGoalIsMissedAndByHowMuch) {
    struct Case {
        const char* what;
        double maxSwr, minFrontToBack, maxGainLoss;
        GoalKind missed;
        double leastShortfall; // the best any geometry can do, by hand
    };
    const Case cases[] = {
        // The fake's F/B never holds above 27.73 dB over the whole band.
        {"F/B of 35 dB", 1.5, 35, 0.5, GoalKind::FrontToBack, 35 - 27.73},
        // The reactance spans 24 ohm over the band, so at best the edges see R +- 12j: on
        // 50 ohm that is an SWR of 1.2684 at least, with R = sqrt(50^2 + 12^2) = 51.4 ohm.
        {"SWR of 1.1", 1.1, 20, 0.5, GoalKind::Swr, 1.2684 - 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmoothYagi fake;
        OptimisationGoals goals = goalsAround(designMHz);
        goals.maxSwr = c.maxSwr;
        goals.minFrontToBackDb = c.minFrontToBack;
        goals.maxGainLossDb = c.maxGainLoss;
        const Result<OptimisationResult> found =
            optimise(smoothDesign(), goals, fake, quickSettings());
        ASSERT_TRUE(found);
        const OptimisationResult& r = *found;
        EXPECT_FALSE(r.met);
        for (const GoalVerdict& v : r.verdicts) {
            if (v.kind == c.missed) {
                EXPECT_FALSE(v.met());
                EXPECT_GE(v.shortfall, c.leastShortfall - 1e-3);
                // The best found is near the best there is.
                EXPECT_LE(v.shortfall, c.leastShortfall + 0.1);
            } else {
                EXPECT_TRUE(v.met()) << static_cast<int>(v.kind);
            }
        }
        // Better than the design all the same.
        expectSameBoom(r.best, smoothDesign());
        EXPECT_NE(r.best, smoothDesign());
    }
}

// Failing goals keep every search going to its end, so the runs show the budget's split.
TEST(Optimiser, KeepsToItsBudget) {
    OptimisationGoals impossible = goalsAround(designMHz);
    impossible.minFrontToBackDb = 60;
    for (int budget : {1, 2, 3, 5, 9, 20, 40}) {
        SCOPED_TRACE(budget);
        SmoothYagi fake;
        OptimiserSettings s = quickSettings();
        s.budget = budget;
        s.starts = 3;
        const Result<OptimisationResult> found = optimise(smoothDesign(), impossible, fake, s, 2);
        ASSERT_TRUE(found);
        const OptimisationResult& r = *found;
        // Too few runs for any search to build its first model and finish early: all are made.
        EXPECT_EQ(fake.calls.load(), budget);
        EXPECT_EQ(r.runs, budget);
    }
    for (int budget : {100, 700}) {
        SCOPED_TRACE(budget);
        SmoothYagi fake;
        OptimiserSettings s = quickSettings();
        s.budget = budget;
        const Result<OptimisationResult> found = optimise(smoothDesign(), impossible, fake, s, 4);
        ASSERT_TRUE(found);
        const OptimisationResult& r = *found;
        EXPECT_LE(fake.calls.load(), budget);
        EXPECT_EQ(r.runs, fake.calls.load());
        int final = 0;
        for (const auto& seen : fake.seen) final += seen.segments == 51;
        EXPECT_EQ(r.finalRuns, final);
    }
}

bool earlier(const YagiGeometry& a, const YagiGeometry& b) {
    return std::pair(a.lengthsM, a.positionsM) < std::pair(b.lengthsM, b.positionsM);
}

TEST(Optimiser, SameSeedSameDesignWhateverTheThreads) {
    // Runs take random times, so that the threads finish in another order every time.
    auto jitter = [] {
        thread_local std::minstd_rand random{std::random_device{}()};
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    };
    struct Outcome {
        OptimisationResult result;
        std::vector<YagiGeometry> searched; // every candidate of the search, sorted
    };
    int restartAfter = 300;
    auto optimiseWith = [&](std::uint64_t seed, unsigned threads) {
        SmoothYagi fake;
        fake.delay = jitter;
        OptimiserSettings s = quickSettings();
        s.seed = seed;
        s.starts = 6;
        // Starts far from the design, so that several are in the race.
        s.startSpread = 0.6;
        s.restartAfter = restartAfter;
        Outcome out{optimise(smoothDesign(), goalsAround(designMHz), fake, s, threads).value(), {}};
        for (const auto& seen : fake.seen)
            if (seen.segments == s.searchSegments) out.searched.push_back(seen.geometry);
        std::sort(out.searched.begin(), out.searched.end(), earlier);
        return out;
    };
    // With searches that start afresh every few runs too: the restarts are the seed's as well.
    for (int restarts : {300, 40}) {
        SCOPED_TRACE(restarts);
        restartAfter = restarts;
        const Outcome first = optimiseWith(7, 4);
        ASSERT_TRUE(first.result.met);
        EXPECT_NE(first.result.best, smoothDesign());
        for (unsigned threads : {4u, 1u, 6u}) {
            SCOPED_TRACE(threads);
            const Outcome again = optimiseWith(7, threads);
            EXPECT_EQ(again.result.best, first.result.best);
            EXPECT_EQ(again.result.winningStart, first.result.winningStart);
            EXPECT_EQ(again.result.runs, first.result.runs);
            EXPECT_EQ(again.searched, first.searched) << "the same candidates, in any order";
        }
        // Another seed starts elsewhere.
        const Outcome other = optimiseWith(8, 4);
        EXPECT_TRUE(other.result.met);
        EXPECT_NE(other.searched, first.searched);
    }
}

TEST(Optimiser, StopFlagGivesTheBestSoFar) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        SmoothYagi fake;
        const int stopAfter = 60;
        fake.delay = [&] {
            if (fake.calls.load() >= stopAfter) stop = true;
        };
        OptimiserSettings s = quickSettings();
        s.stop = &stop;
        const OptimisationGoals goals = goalsAround(designMHz);
        const Result<OptimisationResult> stopped =
            optimise(smoothDesign(), goals, fake, s, threads);
        ASSERT_TRUE(stopped);
        const OptimisationResult& r = *stopped;
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(r.met) << "not checked on the final model";
        // The runs under way when the flag went up end; no new one starts.
        EXPECT_GE(r.runs, stopAfter);
        EXPECT_LE(r.runs, stopAfter + static_cast<int>(threads) - 1);
        // The best is one that was simulated, on the model it was simulated on, and no
        // candidate seen was nearer the search's limits.
        const GoalLimits searchLimits = tightened(r.limits, s.margins);
        const double best = shortfallMerit(goals, searchLimits, r.bestFigures);
        bool found = false;
        const std::vector<SmoothYagi::Seen> seenSoFar = fake.seen; // evaluate() adds to it
        for (const auto& seen : seenSoFar) {
            if (seen.segments != s.searchSegments) continue;
            found = found || seen.geometry == r.best;
            auto figures = fake.evaluate(seen.geometry, evaluatedFrequencies(goals), seen.segments);
            ASSERT_TRUE(figures);
            EXPECT_GE(shortfallMerit(goals, searchLimits, *figures), best);
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(r.bestSegments, s.searchSegments);
        EXPECT_LT(shortfallMerit(goals, r.limits, r.bestFigures),
                  shortfallMerit(goals, r.limits, r.designFigures));
    }
}

TEST(Optimiser, FailedRuns) {
    const OptimisationGoals goals = goalsAround(designMHz);
    {
        // Candidates with a reflector more than 1 % longer fail: the best one (2 %) is out of
        // reach, but from 0.8 % the goals still hold.
        SmoothYagi fake;
        int failed = 0;
        fake.failWhen = [&failed](const YagiGeometry& g) {
            const bool fails = g.lengthsM[0] > 10.56 * 1.01;
            failed += fails;
            return fails;
        };
        const Result<OptimisationResult> r = optimise(smoothDesign(), goals, fake, quickSettings());
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->met);
        EXPECT_GT(failed, 0) << "the search went there";
        // ... and was sent back: a failed run counts as far off, not as a good one.
        EXPECT_LT(failed * 20, fake.calls.load());
    }
    {
        // The simulator goes missing after the design's run: the first such failure ends
        // it all, the runs under way ending as they will.
        for (unsigned threads : {1u, 4u}) {
            struct Missing : SmoothYagi {
                EvaluationResult evaluate(const YagiGeometry& g, std::span<const double> f,
                                          int segments) override {
                    if (++missingCalls > 1) return Failure{"nec2c is not installed", true};
                    return SmoothYagi::evaluate(g, f, segments);
                }
                std::atomic<int> missingCalls{0};
            } missing;
            const Result<OptimisationResult> r =
                optimise(smoothDesign(), goals, missing, quickSettings(), threads);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.message(), "nec2c is not installed");
            EXPECT_TRUE(r.failure().simulatorMissing);
            EXPECT_GE(missing.missingCalls.load(), 2);
            EXPECT_LE(missing.missingCalls.load(), 1 + static_cast<int>(threads));
        }
    }
    {
        // The design's own run fails, so there is no gain to hold: no result.
        SmoothYagi fake;
        fake.failWhen = [](const YagiGeometry& g) { return g == smoothDesign(); };
        const Result<OptimisationResult> r = optimise(smoothDesign(), goals, fake, quickSettings());
        ASSERT_FALSE(r);
        EXPECT_NE(r.message().find("no figures"), std::string::npos);
        EXPECT_FALSE(r.failure().simulatorMissing);
    }
    {
        // Figures at fewer frequencies than asked are a failed run, never read past their end.
        struct Short : SmoothYagi {
            EvaluationResult evaluate(const YagiGeometry& g, std::span<const double> f,
                                      int segments) override {
                auto out = SmoothYagi::evaluate(g, f, segments);
                out->pop_back();
                return out;
            }
        } shortOne;
        const Result<OptimisationResult> r =
            optimise(smoothDesign(), goals, shortOne, quickSettings());
        ASSERT_FALSE(r);
    }
    {
        // An exception from the evaluator comes out of the optimiser, after every thread.
        SmoothYagi fake;
        fake.failWhen = [&](const YagiGeometry&) -> bool {
            if (fake.calls.load() > 30) throw std::runtime_error("evaluator broke");
            return false;
        };
        EXPECT_THROW((void)optimise(smoothDesign(), goals, fake, quickSettings(), 4),
                     std::runtime_error);
    }
}

} // namespace
} // namespace antena
