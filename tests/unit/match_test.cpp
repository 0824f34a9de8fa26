#include "analysis/bandwidth.h"
#include "analysis/match.h"
#include "analysis/match_report.h"
#include "analysis/nec_output.h"
#include "analysis/nec_text.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"
#include "tests/support/circuit_simulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace antena {
namespace {

// Worked by hand from Z_in = Z0^2 / Z_L for a quarter-wave line at its frequency.
TEST(MatchFormulas, QuarterWaveTransformerByHand) {
    const struct {
        std::complex<double> load, input;
    } cases[] = {
        {{28.125, 0}, {50, 0}},              // 37.5^2 / 50: the load it matches
        {{25, 0}, {56.25, 0}},               // 1406.25 / 25
        {{25, 10}, {48.491379, -19.396552}}, // 1406.25 (25 - 10j) / 725
        {{50, -50}, {14.0625, 14.0625}},     // 1406.25 (50 + 50j) / 5000
    };
    const double mhz = 14.2;
    const double quarter = 299.792458 / mhz / 4;
    for (const auto& c : cases) {
        const std::complex<double> z = lineInput(c.load, 37.5, quarter, mhz);
        EXPECT_NEAR(z.real(), c.input.real(), 1e-5) << c.load;
        EXPECT_NEAR(z.imag(), c.input.imag(), 1e-5) << c.load;
        // Half a wave gives the load back.
        const std::complex<double> half = lineInput(c.load, 37.5, 2 * quarter, mhz);
        EXPECT_NEAR(std::abs(half - c.load), 0, 1e-6) << c.load;
    }
    EXPECT_EQ(quarterWaveMatchedLoad(transformerImpedance), 28.125);
    // Each of the two lines: a quarter wave at 0.66 of the speed of light: 21.112 m / 4 x 0.66.
    EXPECT_NEAR(quarter * coaxVelocityFactor, 3.4835, 1e-4);
}

TEST(MatchFormulas, CapacitorHairpinAndLines) {
    // 1 / (2 pi 14.2 MHz 18.2 ohm) = 615.8 pF; 1 / (2 pi 144.3 MHz 53 ohm) = 20.8 pF.
    EXPECT_NEAR(seriesCapacitancePf(18.2, 14.2), 615.8, 0.1);
    EXPECT_NEAR(seriesCapacitancePf(53, 144.3), 20.81, 0.01);
    // 276 log10(2 x 56 / 4) = 276 log10(28) = 399.4 ohm.
    EXPECT_NEAR(twoWireImpedance(56, 4), 399.4, 0.05);
    // A shorted line with X = Z0 is an eighth of a wave; X = Z0 tan(beta l) in general.
    EXPECT_NEAR(shortedStubMetres(400, 400, 14.2), 299.792458 / 14.2 / 8, 1e-9);
    const double l = shortedStubMetres(43.5, 399.4, 14.2);
    EXPECT_NEAR(399.4 * std::tan(2 * std::numbers::pi * l * 14.2 / 299.792458), 43.5, 1e-9);
    // The hairpin: R - j sqrt(R (50 - R)) in parallel with its reactance is 50 ohm exactly.
    for (double r : {5.0, 12.5, 21.5, 25.0, 40.0, 49.0}) {
        const std::complex<double> feed(r, hairpinFeedReactance(r));
        const std::complex<double> coil(0, hairpinReactance(r));
        const std::complex<double> both = feed * coil / (feed + coil);
        EXPECT_NEAR(both.real(), 50, 1e-9) << r;
        EXPECT_NEAR(both.imag(), 0, 1e-9) << r;
    }
    EXPECT_EQ(hairpinFeedReactance(25), -25);
    EXPECT_EQ(hairpinReactance(25), 50);
}

TEST(MatchFormulas, WhatTheBalunNeeds) {
    // 25 ohm: 200 / 25 = 8; folded (100 ohm) the coax sees 25: SWR 2; three wires (225 ohm)
    // it sees 56.25: SWR 1.125.
    const BalunAdvice a = balunAdvice({25, 18});
    EXPECT_EQ(a.resistance, 25);
    EXPECT_EQ(a.stepUp, 8);
    EXPECT_NEAR(a.swrFolded, 2, 1e-12);
    EXPECT_NEAR(a.swrThreeWire, 1.125, 1e-12);
}

SwrSweep sweepOf(std::vector<double> mhz, std::vector<double> swr) {
    SwrSweep s;
    s.mhz = std::move(mhz);
    s.feed.assign(s.mhz.size(), {50, 0});
    s.swr = std::move(swr);
    return s;
}

// A feed of constant resistance whose reactance rises through zero at f0, a little faster
// than a straight line: SWR 2 against 50 ohm with R = 40 where ((R - 50)^2 + X^2) =
// ((R + 50)^2 + X^2) / 9, 8 X^2 = (R + 50)^2 - 9 (R - 50)^2 = 7200: X = +-30 ohm. From a step of
// half a per cent each edge is bracketed to 0.05 %: in one run of two frequencies where the
// estimate is good, by halving where it is not.
TEST(Bandwidth, EdgesBracketed) {
    const double r = 40, k = 60, f0 = 14.2; // ohm, ohm per MHz, MHz
    auto point = [&](double f) {
        const std::complex<double> z(r, k * (f - f0) + 0.03 * (f - f0) * (f - f0) * k);
        return SwrPoint{f, z, standingWaveRatio(z, 50)};
    };
    auto edge = [&](double x) { // the root of k (d + 0.03 d^2) = x nearest zero
        const double a = 0.03, b = 1, c = -x / k;
        return f0 + (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    };
    const double step = f0 / 200;
    for (double x : {-30.0, 30.0}) {
        const double exact = edge(x);
        // The sweep's steps around the edge: one outside, one inside.
        const double outside = x < 0 ? std::floor((exact - f0) / step) * step + f0
                                     : std::ceil((exact - f0) / step) * step + f0;
        const double inside = outside + (x < 0 ? step : -step);
        ASSERT_GE(point(outside).swr, 2);
        ASSERT_LT(point(inside).swr, 2);
        const struct {
            const char* what;
            double estimate;
            int runs;
        } cases[] = {{"a good estimate", exact + 0.0001 * exact, 1},
                     {"the outside step", outside, 5},
                     {"half way", (outside + inside) / 2, 5}};
        for (const auto& c : cases) {
            int runs = 0;
            const Result<double> found =
                bracketedEdge(point(outside), point(inside), c.estimate, 2,
                              [&](const std::vector<double>& f) -> Result<std::vector<SwrPoint>> {
                                  ++runs;
                                  std::vector<SwrPoint> points;
                                  for (double mhz : f) {
                                      EXPECT_GT(mhz, std::min(outside, inside));
                                      EXPECT_LT(mhz, std::max(outside, inside));
                                      points.push_back(point(mhz));
                                  }
                                  return points;
                              });
            ASSERT_TRUE(found) << c.what;
            EXPECT_NEAR(*found, exact, 0.0005 * exact) << x << " " << c.what;
            EXPECT_LE(runs, c.runs) << x << " " << c.what;
        }
    }
    // A run that fails is the edge's failure.
    const Result<double> failed =
        bracketedEdge(point(f0 - step * 2), point(f0), f0 - step, 2,
                      [](const std::vector<double>&) -> Result<std::vector<SwrPoint>> {
                          return Failure{"nec2c was killed"};
                      });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.message(), "nec2c was killed");
}

TEST(Bandwidth, BandsFromASweep) {
    const struct {
        const char* what;
        std::vector<double> swr;
        double design;
        bool found;
        std::size_t first, last;
        bool lowEnd, highEnd;
    } cases[] = {
        // Steps at 10, 11, ..., 16 MHz.
        {"around the design", {3, 3, 1, 1, 1, 3, 3}, 13, true, 2, 4, false, false},
        {"one step", {3, 3, 3, 1, 3, 3, 3}, 13, true, 3, 3, false, false},
        {"below the design", {1, 1, 3, 3, 3, 3, 3}, 13, true, 0, 1, true, false},
        {"the nearer of two", {1, 3, 3, 3, 3, 3, 1}, 14.9, true, 6, 6, false, true},
        {"everywhere", {1, 1, 1, 1, 1, 1, 1}, 13, true, 0, 6, true, true},
        {"nowhere", {3, 3, 3, 3, 3, 3, 3}, 13, false, 0, 0, false, false},
        {"exactly 2 is not below", {2, 2, 2, 2, 2, 2, 2}, 13, false, 0, 0, false, false},
        {"an infinite step", {INFINITY, 1, 1, 3, 3, 3, 3}, 11, true, 1, 2, false, false},
    };
    for (const auto& c : cases) {
        const SwrSweep s = sweepOf({10, 11, 12, 13, 14, 15, 16}, c.swr);
        const auto steps = bandSteps(s, 2, c.design);
        ASSERT_EQ(steps.has_value(), c.found) << c.what;
        if (!steps) continue;
        EXPECT_EQ(steps->first, c.first) << c.what;
        EXPECT_EQ(steps->last, c.last) << c.what;
        // Edges from elsewhere, but at the sweep's ends the sweep's end.
        const Band band = bandFrom(s, *steps, 10.5, 15.5, c.design);
        EXPECT_EQ(band.lowAtSweepEnd, c.lowEnd) << c.what;
        EXPECT_EQ(band.highAtSweepEnd, c.highEnd) << c.what;
        EXPECT_EQ(band.lowMHz, c.lowEnd ? s.mhz[c.first] : 10.5) << c.what;
        EXPECT_EQ(band.highMHz, c.highEnd ? s.mhz[c.last] : 15.5) << c.what;
        EXPECT_EQ(band.holdsDesign, band.lowMHz <= c.design && c.design <= band.highMHz);
    }
    const SwrSweep s = sweepOf({10, 11, 12}, {1.2, 1.4, 1.6});
    EXPECT_EQ(swrAt(s, 11.00001), 1.4);
    EXPECT_FALSE(swrAt(s, 11.01));
    // Points put in their places, none twice.
    const SwrSweep more = withPoints(s, {{11.5, {60, 0}, 1.2}, {10.25, {55, 0}, 1.1}, {11, {}, 9}});
    EXPECT_EQ(more.mhz, (std::vector<double>{10, 10.25, 11, 11.5, 12}));
    EXPECT_EQ(more.swr, (std::vector<double>{1.2, 1.1, 1.4, 1.2, 1.6}));
    EXPECT_EQ(more.feed[3], std::complex<double>(60, 0));
}

EntryValues values(std::string_view entry) {
    return entryValues(entry).value();
}

DeckOptions optionsFor(Single mhz) {
    DeckOptions options;
    options.diameterMm = defaultDiameterMm(mhz);
    return options;
}

TEST(MatchDeck, FurtherRunsKeepTheStructureAndReplaceTheRequests) {
    const EntryValues v = values("14.2");
    const NecDeck design = designDeck(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz));
    const std::string deck = deckText(design);
    const auto layout = deckLayout(design);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->feedTag, 2);
    EXPECT_EQ(layout->lastTag, 5);
    EXPECT_EQ(layout->feedHeight, 0);
    // The segment of the deck's own source card.
    const std::size_t ex = deck.find("\nEX 0 2 ");
    ASSERT_NE(ex, std::string::npos);
    EXPECT_EQ(std::atoi(deck.c_str() + ex + 8), layout->feedSegment);

    const std::string rewritten =
        deckText(furtherRun(design, {WireCard{6, 1, 0, 0, 0, 0, 1, 0, 0.001}},
                            {FrequencyCard{1, 14.2, 0}, ExecuteCard{}}));
    std::istringstream in(rewritten);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, 2));
    auto count = [&](const char* name) { return std::count(names.begin(), names.end(), name); };
    EXPECT_EQ(count("GW"), 6);
    EXPECT_EQ(count("FR"), 1);
    EXPECT_EQ(count("RP"), 0);
    EXPECT_EQ(count("EX"), 0);
    EXPECT_EQ(count("EN"), 1);
    EXPECT_EQ(count("LD"), 1); // the aluminium stays
    EXPECT_EQ(names.back(), "EN");
    const auto ge = std::find(names.begin(), names.end(), "GE");
    ASSERT_NE(ge, names.end());
    EXPECT_EQ(*(ge - 1), "GW"); // the new wire before GE
    EXPECT_NE(rewritten.find("\nGW 6 1 0 0 0 0 1 0 0.001\nGE"), std::string::npos);
    NecDeck sourceless;
    sourceless.wires.push_back({1, 3, 0, 0, 0, 0, 1, 0, 0.001});
    EXPECT_FALSE(deckLayout(sourceless));
    sourceless.run.emplace_back(VoltageSourceCard{2, 2}); // on no wire of the deck
    EXPECT_FALSE(deckLayout(sourceless));
}

// Through A in the circuit: the antenna, the capacitor, then the quarter wave of 37.5 ohm.
double swrThroughA(const test::CircuitSimulator& circuit, double half, double pf, double mhz) {
    const std::complex<double> feed =
        circuit.antenna(half, mhz) +
        1.0 / std::complex<double>(0, 2 * std::numbers::pi * mhz * 1e6 * pf * 1e-12);
    return standingWaveRatio(lineInput(feed, 37.5, 299.792458 / 14.2 / 4, mhz), 50);
}

TEST(MatchDeck, TheCardsCarryTheDesign) {
    const EntryValues v = values("14.2");
    const double half = v.results.length143 / 2.0;
    test::CircuitSimulator circuit(half, 14.2);
    JobScheduler jobs(4);
    auto studied =
        studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), true, circuit, jobs);
    ASSERT_TRUE(studied) << studied.message();
    const MatchStudy& s = *studied;
    ASSERT_EQ(s.matches.size(), 3u);
    EXPECT_NEAR(std::abs(s.feed - std::complex<double>(25, 18)), 0, 1e-4);
    EXPECT_NEAR(*swrAt(s.plain.steps, 14.2), standingWaveRatio({25, 18}, 50), 1e-6);
    const ProvenMatch &a = s.matches[0], &b = s.matches[1], &c = s.matches[2];
    // A: the capacitor takes the 18 ohm away, the line makes 56.25 of the 25 ohm: SWR 1.125.
    EXPECT_NEAR(a.capacitorPf, 1e6 / (2 * std::numbers::pi * 14.2 * s.feed.imag()), 1e-9);
    EXPECT_NEAR(a.capacitorPf, 622.67, 0.01);
    EXPECT_TRUE(a.buildable);
    EXPECT_NEAR(a.transformerMetres, 0.66 * 299.792458 / 14.2 / 4, 1e-12);
    EXPECT_NEAR(*swrAt(a.proof.steps, 14.2), 1.125, 1e-4);
    // B: trimmed to where the circuit's reactance is zero, 18 / 1080 shorter.
    EXPECT_NEAR(b.drivenMetres / v.results.length143, 1 - 18.0 / 1080, 2e-4);
    EXPECT_NEAR(*swrAt(b.proof.steps, 14.2), 28.125 / b.feed.real(), 2e-3);
    // C: in the circuit the hairpin's wires are the line of the formula, so the wires size it
    // as the formula does, and it brings the feed to 50 ohm.
    EXPECT_NEAR(c.feed.imag(), hairpinFeedReactance(c.feed.real()), 0.3);
    EXPECT_EQ(c.hairpinSpacingMm, 56);
    EXPECT_NEAR(c.hairpinMetres, c.hairpinLineMetres, 0.002);
    EXPECT_NEAR(c.hairpinLineMetres,
                shortedStubMetres(hairpinReactance(c.feed.real()), twoWireImpedance(56, 4), 14.2),
                0.002);
    EXPECT_GE(c.hairpinMetres, 3 * 0.056);
    EXPECT_LT(*swrAt(c.proof.steps, 14.2), 1.01);
    // The bands' edges: where the circuit's own SWR through A crosses 2 and 1.5, within 0.05 %
    // (checked on either side of each edge).
    const std::optional<Band>* bands[] = {&a.proof.bands.below2, &a.proof.bands.below15};
    const double ratios[] = {2, 1.5};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(*bands[k]) << ratios[k];
        const Band& band = **bands[k];
        EXPECT_TRUE(band.holdsDesign);
        for (double edge : {band.lowMHz, band.highMHz}) {
            if (edge == s.plain.steps.mhz.front() || edge == s.plain.steps.mhz.back()) continue;
            const double below = swrThroughA(circuit, half, a.capacitorPf, edge * (1 - 0.0005));
            const double above = swrThroughA(circuit, half, a.capacitorPf, edge * (1 + 0.0005));
            EXPECT_LT(std::min(below, above), ratios[k]) << edge;
            EXPECT_GT(std::max(below, above), ratios[k]) << edge;
        }
    }
    // Each sweep in seven pieces of three frequencies: the plain one, A, B and C.
    EXPECT_EQ(circuit.sweepPieces, 28);
}

// The hairpin at the widest spacing that leaves its legs three times as long as they are
// apart: at 14.2 MHz for +43.5 ohm the screen's 56 mm give 276 log10(28) = 399.4 ohm and
// atan(43.5 / 399.4) x 21.112 m / 2 pi = 365 mm; at 144.3 MHz for +40.6 ohm, 56 mm give only
// 33 mm, 20 mm (276 ohm) 48 mm, short of 60; 16 mm (249.2 ohm) 53.4 mm, more than 48.
TEST(MatchFormulas, HairpinSpacing) {
    const struct {
        double reactance, mhz;
        std::optional<double> spacing;
    } cases[] = {{43.5, 14.2, 56}, {40.6, 144.3, 16}, {40.6, 10368, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(hairpinSpacingFor(c.reactance, c.mhz), c.spacing);
}

// A run that fails anywhere in the study fails it (the entry is then reported as failed),
// never a form quietly left out, whichever of the runs at once it is.
TEST(MatchDeck, AFailedRunFailsTheStudy) {
    const EntryValues v = values("14.2");
    class Failing : public test::CircuitSimulator {
      public:
        using test::CircuitSimulator::CircuitSimulator;
        int failAt = 0;
        std::atomic<int> calls{0};
        Result<NecOutput> simulate(const NecDeck& deck) override {
            if (++calls == failAt) return Failure{"nec2c was killed"};
            return test::CircuitSimulator::simulate(deck);
        }
    };
    const double half = v.results.length143 / 2.0;
    JobScheduler jobs(4);
    Failing counter(half, 14.2);
    ASSERT_TRUE(
        studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), true, counter, jobs));
    ASSERT_GT(counter.calls, 20);
    for (int k = 1; k <= counter.calls; ++k) {
        Failing failing(half, 14.2);
        failing.failAt = k;
        auto studied =
            studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), true, failing, jobs);
        ASSERT_FALSE(studied) << "run " << k;
        EXPECT_EQ(studied.message(), "nec2c was killed");
    }
}

bool nec2cInstalled() {
    return std::system("command -v nec2c >/dev/null 2>&1") == 0;
}

// The real simulator: each proposed match brings the design to SWR 1.2 or better at its
// frequency, the other one agrees with the transformer's formula, and the bands follow.
TEST(MatchLive, ProvenOnTwentyAndTwoMetres) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    for (const char* entry : {"14.2", "144.3"}) {
        const EntryValues v = values(entry);
        const DeckOptions options = optionsFor(v.frequencyMHz);
        // The feed at the design frequency, from a run of its own: the design's structure, one
        // frequency, the source on the driven element's middle segment.
        NecDeck deck = designDeck(v.frequencyMHz, v.results, options);
        deck.run = {FrequencyCard{1, std::atof(entry), 0},
                    VoltageSourceCard{2, (deck.wires.at(1).segments + 1) / 2}, ExecuteCard{}};
        const Result<NecOutput> run = nec2c.simulate(deck);
        ASSERT_TRUE(run) << run.message();
        const std::complex<double> feed = run->frequencies.at(0).feedImpedances.at(0);

        JobScheduler jobs(4);
        auto studied = studyMatch(v.frequencyMHz, v.results, options, true, nec2c, jobs);
        ASSERT_TRUE(studied) << studied.message();
        const MatchStudy& s = *studied;
        const double mhz = std::atof(entry);
        EXPECT_EQ(s.feed, feed) << entry;
        ASSERT_EQ(s.plain.steps.mhz.size(), static_cast<std::size_t>(sweepPoints));
        // The plain sweep agrees with the run at the design frequency.
        ASSERT_TRUE(swrAt(s.plain.steps, mhz));
        EXPECT_NEAR(*swrAt(s.plain.steps, mhz), standingWaveRatio(feed, 50), 0.01) << entry;
        EXPECT_GT(*swrAt(s.plain.steps, mhz), 2) << entry; // as the screen designs it: no match
        ASSERT_EQ(s.matches.size(), 3u) << entry;
        for (const ProvenMatch& m : s.matches) {
            const auto swr = swrAt(m.proof.steps, mhz);
            ASSERT_TRUE(swr) << entry;
            // Every step of the band is there, the +-1 % and +-2 % among them.
            for (double percent : {-2, -1, 1, 2})
                EXPECT_TRUE(swrAt(m.proof.steps, mhz * (1 + percent / 100))) << entry << percent;
            if (m.proposed) {
                EXPECT_LE(*swr, 1.2) << entry << " form " << int(m.form);
            }
            const Bandwidth& b = m.proof.bands;
            ASSERT_TRUE(b.below2 && b.below15) << entry;
            EXPECT_TRUE(b.below15->holdsDesign) << entry;
            EXPECT_LE(b.below2->lowMHz, b.below15->lowMHz);
            EXPECT_GE(b.below2->highMHz, b.below15->highMHz);
            switch (m.form) {
            case MatchForm::TransformerWithCapacitor:
                EXPECT_EQ(m.drivenMetres, v.results.length143);
                EXPECT_NEAR(m.capacitorPf, seriesCapacitancePf(feed.imag(), mhz), 1e-9);
                [[fallthrough]];
            case MatchForm::TransformerTrimmed:
                // The simulated SWR is the one the quarter-wave formula gives from the
                // simulated feed (the far source wire costs a little).
                {
                    const std::complex<double> load =
                        m.form == MatchForm::TransformerWithCapacitor
                            ? std::complex<double>(m.feed.real(), 0) // the capacitor's work
                            : m.feed;
                    EXPECT_NEAR(
                        *swr,
                        standingWaveRatio(lineInput(load, 37.5, 299.792458 / mhz / 4, mhz), 50),
                        0.02)
                        << entry;
                }
                break;
            case MatchForm::Hairpin:
                // Shortened, capacitive without the hairpin, a line at least three times as
                // long as its legs are apart.
                EXPECT_LT(m.drivenMetres, v.results.length143);
                EXPECT_LT(m.feed.imag(), 0);
                EXPECT_GE(m.hairpinMetres, 3 * m.hairpinSpacingMm / 1000) << entry;
                EXPECT_LE(*swr, 1.05) << entry;
                break;
            }
        }
        // Of the two ways to the transformer the one that matches better is proposed (here
        // A: trimming lowers the resistance away from 28.1 ohm), the other shown beside it.
        EXPECT_NE(s.matches[0].proposed, s.matches[1].proposed);
        const ProvenMatch& better = s.matches[0].proposed ? s.matches[0] : s.matches[1];
        const ProvenMatch& worse = s.matches[0].proposed ? s.matches[1] : s.matches[0];
        EXPECT_LE(*swrAt(better.proof.steps, mhz), *swrAt(worse.proof.steps, mhz));
        EXPECT_EQ(better.form, MatchForm::TransformerWithCapacitor) << entry;
        EXPECT_TRUE(s.matches[2].proposed);
        EXPECT_NEAR(s.matches[1].feed.imag(), 0, 0.2);
    }
}

// A deck written here from the design's formulas at f MHz (elements 150 ... 132 / f metres,
// spacings 58.8 and 70 / f), in free space, with `driven` as the driven element's length
// (0: the design's), split at the 56 mm feed gap into halves of about the element's
// segment length and a gap of `gapSegments` (0: not split, fed at its centre).
struct HandDeck {
    std::string cards;
    double drivenX = 0;
    int lastTag = 5;
};

HandDeck handYagi(double f, double radius, double driven, int gapSegments) {
    const double lengths[] = {150 / f, driven > 0 ? driven : 143 / f, 138 / f, 134 / f, 132 / f};
    const double x[] = {0, 58.8 / f, 2 * 58.8 / f, 3 * 58.8 / f, 3 * 58.8 / f + 70 / f};
    HandDeck d;
    d.drivenX = x[1];
    char line[200];
    for (int i = 0; i < 5; ++i) {
        if (i == 1 && gapSegments > 0) {
            const double half = (lengths[1] - 0.056) / 2;
            const int n = static_cast<int>(std::lround(half / (lengths[1] / 51)));
            std::snprintf(
                line, sizeof line,
                "GW 2 %d %.9f %.9f 0 %.9f -0.028 0 %g\nGW 6 %d %.9f -0.028 0 %.9f 0.028 0 "
                "%g\nGW 7 %d %.9f 0.028 0 %.9f %.9f 0 %g\n",
                n, x[1], -lengths[1] / 2, x[1], radius, gapSegments, x[1], x[1], radius, n, x[1],
                x[1], lengths[1] / 2, radius);
            d.lastTag = 7;
        } else {
            std::snprintf(line, sizeof line, "GW %d 51 %.9f %.9f 0 %.9f %.9f 0 %g\n", i + 1, x[i],
                          -lengths[i] / 2, x[i], lengths[i] / 2, radius);
        }
        d.cards += line;
    }
    return d;
}

// The feed of a deck's text, at each frequency it runs.
std::vector<std::complex<double>> feeds(Nec2cSimulator& nec2c, const std::string& deck) {
    const Result<std::string> out = nec2c.run(deck);
    EXPECT_TRUE(out) << out.message();
    std::vector<std::complex<double>> z;
    if (!out) return z;
    for (std::size_t at = out->find("ANTENNA INPUT PARAMETERS"); at != std::string::npos;
         at = out->find("ANTENNA INPUT PARAMETERS", at + 1)) {
        std::istringstream in(out->substr(at));
        std::string skip;
        for (int k = 0; k < 3; ++k) std::getline(in, skip);
        double v[8] = {};
        for (double& value : v) in >> value;
        z.emplace_back(v[6], v[7]);
    }
    return z;
}

// The SWR < 2 and < 1.5 edges of form A at 144.3 MHz (once 78 kHz off on 2 m) against a
// sweep of 2 kHz steps of the same circuit, written here: the design, a far wire ten
// wavelengths behind with the source, the capacitor in series at the feed, the two 75-ohm
// lines as a 37.5 ohm line a quarter wave long from the source to the feed.
TEST(MatchLive, BandEdgesAgainstADenseSweep) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    const EntryValues v = values("144.3");
    JobScheduler jobs(4);
    const Result<MatchStudy> studied =
        studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), true, nec2c, jobs);
    ASSERT_TRUE(studied) << studied.message();
    const ProvenMatch& a = studied->matches.at(0);
    ASSERT_EQ(a.form, MatchForm::TransformerWithCapacitor);
    const double lambda = 299.792458 / 144.3;
    std::string deck = "CE\n" + handYagi(144.3, 0.004, 0, 0).cards;
    char line[200];
    std::snprintf(line, sizeof line, "GW 6 1 %.6f %.7f 0 %.6f %.7f 0 %.8f\n", -10 * lambda,
                  -lambda / 200, -10 * lambda, lambda / 200, lambda / 20000);
    deck += line;
    deck += "GE 0\nEK 0\nLD 5 0 0 0 3.5E7\n";
    std::snprintf(line, sizeof line, "LD 0 2 26 26 0 0 %.6e\nTL 6 1 2 26 37.5 %.7f 0 0 0 0\n",
                  a.capacitorPf * 1e-12, lambda / 4);
    deck += line;
    for (const std::optional<Band>* band : {&a.proof.bands.below2, &a.proof.bands.below15}) {
        ASSERT_TRUE(*band);
        const double ratio = band == &a.proof.bands.below2 ? 2 : 1.5;
        for (double edge : {(*band)->lowMHz, (*band)->highMHz}) {
            // 2 kHz steps from 150 kHz below the edge to 150 kHz above it.
            std::snprintf(line, sizeof line, "FR 0 151 0 0 %.4f 0.002\nEX 0 6 1 0 1 0\nXQ\nEN\n",
                          edge - 0.15);
            const std::vector<std::complex<double>> z = feeds(nec2c, deck + line);
            ASSERT_EQ(z.size(), 151u);
            std::optional<double> dense;
            for (std::size_t k = 0; k + 1 < z.size(); ++k) {
                const double s1 = standingWaveRatio(z[k], 50), s2 = standingWaveRatio(z[k + 1], 50);
                if ((s1 < ratio) != (s2 < ratio))
                    dense =
                        edge - 0.15 + 0.002 * (static_cast<double>(k) + (ratio - s1) / (s2 - s1));
            }
            ASSERT_TRUE(dense) << edge;
            EXPECT_NEAR(edge, *dense, 0.0001 * edge) << ratio; // within 0.01 %, 14 kHz
            std::printf("through A, SWR < %g: edge %.4f MHz, a sweep of 2 kHz steps %.4f\n", ratio,
                        edge, *dense);
        }
    }
}

// The hairpin across the feed gap at 144.3 MHz, against a model written here: the design's
// wires with the driven element as C has it, split at the 56 mm gap (the source on the middle
// of three segments across it), and the hairpin as wires of 4 mm rod: in from the ends of
// the gap to its spacing at 45 degrees, straight back to the shorting bar. C's legs are at
// least three times as long as they are apart, and the model written here gives its SWR. The
// line's formula's hairpin of old, 56 mm apart and 37 mm long on the element shortened to
// 0.905 m, is a loop in the same model: nowhere near 50 ohm.
TEST(MatchLive, TheTwoMetreHairpinAgainstAWireModel) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    const EntryValues v = values("144.3");
    JobScheduler jobs(4);
    const Result<MatchStudy> studied =
        studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), true, nec2c, jobs);
    ASSERT_TRUE(studied) << studied.message();
    const ProvenMatch& c = studied->matches.at(2);
    ASSERT_EQ(c.form, MatchForm::Hairpin);
    EXPECT_GE(c.hairpinMetres, 3 * c.hairpinSpacingMm / 1000);
    EXPECT_LT(c.hairpinSpacingMm, 56);
    auto hairpinSwr = [&](double driven, double spacingMm, double length) {
        const HandDeck d = handYagi(144.3, 0.004, driven, 3);
        std::string deck = "CE\n" + d.cards;
        const double segment = driven / 51, gap = 0.056, spacing = spacingMm / 1000;
        const double in = (gap - spacing) / 2;
        char line[200];
        auto wire = [&](double x1, double y1, double x2, double y2) {
            const double metres = std::hypot(x2 - x1, y2 - y1);
            std::snprintf(line, sizeof line, "GW 8 %ld %.9f %.9f 0 %.9f %.9f 0 0.002\n",
                          std::max(1L, std::lround(metres / segment)), x1, y1, x2, y2);
            deck += line;
        };
        for (int side : {-1, 1}) {
            if (in > 0) wire(d.drivenX, side * gap / 2, d.drivenX - in, side * spacing / 2);
            wire(d.drivenX - in, side * spacing / 2, d.drivenX - length, side * spacing / 2);
        }
        wire(d.drivenX - length, -spacing / 2, d.drivenX - length, spacing / 2);
        deck += "GE 0\nLD 5 0 0 0 3.5E7\nFR 0 1 0 0 144.3 0\nEX 0 6 2 0 1 0\nXQ\nEN\n";
        const std::vector<std::complex<double>> z = feeds(nec2c, deck);
        return z.empty() ? INFINITY : standingWaveRatio(z.front(), 50);
    };
    const double byHand = hairpinSwr(c.drivenMetres, c.hairpinSpacingMm, c.hairpinMetres);
    ASSERT_TRUE(swrAt(c.proof.steps, 144.3));
    EXPECT_LE(byHand, 1.1);
    EXPECT_NEAR(byHand, *swrAt(c.proof.steps, 144.3), 0.05);
    const double loop = hairpinSwr(0.905, 56, 0.037);
    EXPECT_GT(loop, 1.5);
    std::printf("144.3 MHz: hairpin %g mm apart, %.0f mm long: SWR %.2f in the model written "
                "here (%.2f in the proof); 56 mm apart and 37 mm long: %.2f\n",
                c.hairpinSpacingMm, c.hairpinMetres * 1000, byHand, *swrAt(c.proof.steps, 144.3),
                loop);
}

} // namespace
} // namespace antena
