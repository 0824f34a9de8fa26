#include "analysis/bandwidth.h"
#include "analysis/match.h"
#include "analysis/match_report.h"
#include "analysis/nec_output.h"
#include "analysis/nec_text.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"
#include "tests/support/circuit_simulator.h"

#include <gtest/gtest.h>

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
    s.swr = std::move(swr); // no feed: the edges by straight lines
    return s;
}

// A feed of constant resistance whose reactance rises through zero at f0, a little faster
// than a straight line: steps of half a per cent must still place the SWR < 2 edges within
// a kilohertz.
TEST(Bandwidth, EdgesFromTheFeedBetweenCoarseSteps) {
    const double r = 40, k = 60, f0 = 14.2; // ohm, ohm per MHz, MHz
    SwrSweep s;
    for (int i = -10; i <= 10; ++i) {
        const double f = f0 * (1 + i / 200.0);
        const std::complex<double> z(r, k * (f - f0) + 0.03 * (f - f0) * (f - f0) * k);
        s.mhz.push_back(f);
        s.feed.push_back(z);
        s.swr.push_back(standingWaveRatio(z, 50));
    }
    // SWR 2 against 50 ohm with R = 40: |G|^2 = 1/9, ((R-50)^2 + X^2) = ((R+50)^2 + X^2) / 9,
    // so 8 X^2 = (R+50)^2 - 9 (R-50)^2 = 8100 - 900 = 7200: X = +-30 ohm.
    auto edge = [&](double x) { // the root of k (d + 0.03 d^2) = x nearest zero
        const double a = 0.03, b = 1, c = -x / k;
        return f0 + (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    };
    const auto band = swrBand(s, 2, f0);
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->lowMHz, edge(-30), 1e-3);
    EXPECT_NEAR(band->highMHz, edge(30), 1e-3);
    EXPECT_TRUE(band->holdsDesign);
    // The straight line on the SWR alone is further off.
    SwrSweep plain = s;
    plain.feed.clear();
    const auto rough = swrBand(plain, 2, f0);
    ASSERT_TRUE(rough);
    EXPECT_GT(std::fabs(rough->lowMHz - edge(-30)), std::fabs(band->lowMHz - edge(-30)));
}

TEST(Bandwidth, BandsFromASweep) {
    const struct {
        const char* what;
        std::vector<double> swr;
        double design;
        bool found;
        double low, high;
        bool lowEnd, highEnd, holds;
    } cases[] = {
        // Steps at 10, 11, ..., 16 MHz.
        {"around the design", {3, 3, 1, 1, 1, 3, 3}, 13, true, 11.5, 14.5, false, false, true},
        {"one step", {3, 3, 3, 1, 3, 3, 3}, 13, true, 12.5, 13.5, false, false, true},
        {"below the design", {1, 1, 3, 3, 3, 3, 3}, 13, true, 10, 11.5, true, false, false},
        {"the nearer of two", {1, 3, 3, 3, 3, 3, 1}, 14.9, true, 15.5, 16, false, true, false},
        {"everywhere", {1, 1, 1, 1, 1, 1, 1}, 13, true, 10, 16, true, true, true},
        {"nowhere", {3, 3, 3, 3, 3, 3, 3}, 13, false, 0, 0, false, false, false},
        {"exactly 2 is not below", {2, 2, 2, 2, 2, 2, 2}, 13, false, 0, 0, false, false, false},
        {"an infinite step", {INFINITY, 1, 1, 3, 3, 3, 3}, 11, true, 10, 12.5, false, false, true},
    };
    for (const auto& c : cases) {
        const auto band = swrBand(sweepOf({10, 11, 12, 13, 14, 15, 16}, c.swr), 2, c.design);
        ASSERT_EQ(band.has_value(), c.found) << c.what;
        if (!band) continue;
        EXPECT_DOUBLE_EQ(band->lowMHz, c.low) << c.what;
        EXPECT_DOUBLE_EQ(band->highMHz, c.high) << c.what;
        EXPECT_EQ(band->lowAtSweepEnd, c.lowEnd) << c.what;
        EXPECT_EQ(band->highAtSweepEnd, c.highEnd) << c.what;
        EXPECT_EQ(band->holdsDesign, c.holds) << c.what;
    }
    const SwrSweep s = sweepOf({10, 11, 12}, {1.2, 1.4, 1.6});
    EXPECT_EQ(swrAt(s, 11.00001), 1.4);
    EXPECT_FALSE(swrAt(s, 11.01));
    const Bandwidth b = bandwidth(s, 11);
    ASSERT_TRUE(b.below2 && b.below15);
    EXPECT_DOUBLE_EQ(b.below15->highMHz, 11.5);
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

TEST(MatchDeck, TheCardsCarryTheDesign) {
    const EntryValues v = values("14.2");
    test::CircuitSimulator circuit(v.results.length143 / 2.0, 14.2);
    const std::complex<double> feed = circuit.antenna(v.results.length143 / 2.0, 14.2);
    auto studied =
        studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), feed, true, circuit);
    ASSERT_TRUE(studied) << studied.message();
    const MatchStudy& s = *studied;
    ASSERT_EQ(s.matches.size(), 3u);
    EXPECT_NEAR(*swrAt(s.plain, 14.2), standingWaveRatio({25, 18}, 50), 1e-6);
    const ProvenMatch &a = s.matches[0], &b = s.matches[1], &c = s.matches[2];
    // A: the capacitor takes the 18 ohm away, the line makes 56.25 of the 25 ohm: SWR 1.125.
    EXPECT_NEAR(a.capacitorPf, 1e6 / (2 * std::numbers::pi * 14.2 * 18), 1e-9);
    EXPECT_NEAR(a.transformerMetres, 0.66 * 299.792458 / 14.2 / 4, 1e-12);
    EXPECT_NEAR(*swrAt(a.proof, 14.2), 1.125, 1e-4);
    // B: trimmed to where the circuit's reactance is zero, 18 / 1080 shorter.
    EXPECT_NEAR(b.drivenMetres / v.results.length143, 1 - 18.0 / 1080, 2e-4);
    EXPECT_NEAR(*swrAt(b.proof, 14.2), 28.125 / b.feed.real(), 2e-3);
    // C: the hairpin brings its feed to 50 ohm.
    EXPECT_NEAR(c.feed.imag(), hairpinFeedReactance(c.feed.real()), 0.2);
    EXPECT_NEAR(c.hairpinMetres,
                shortedStubMetres(hairpinReactance(c.feed.real()), twoWireImpedance(56, 4), 14.2),
                1e-12);
    EXPECT_LT(*swrAt(c.proof, 14.2), 1.01);
    // The plain sweep, A, the trims, B and C: each a run of its own.
    EXPECT_GE(circuit.runs, 6);
    EXPECT_LE(circuit.runs, 12);
}

// A run that fails anywhere in the study fails it (the entry is then reported as failed),
// never a form quietly left out.
TEST(MatchDeck, AFailedRunFailsTheStudy) {
    const EntryValues v = values("14.2");
    class Failing : public test::CircuitSimulator {
      public:
        using test::CircuitSimulator::CircuitSimulator;
        int failAt = 0;
        Result<NecOutput> simulate(const NecDeck& deck) override {
            if (runs + 1 == failAt) {
                ++runs;
                return Failure{"nec2c was killed"};
            }
            return test::CircuitSimulator::simulate(deck);
        }
    };
    const double half = v.results.length143 / 2.0;
    Failing counter(half, 14.2);
    const std::complex<double> feed = counter.antenna(half, 14.2);
    ASSERT_TRUE(
        studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), feed, true, counter));
    for (int k = 1; k <= counter.runs; ++k) {
        Failing failing(half, 14.2);
        failing.failAt = k;
        auto studied =
            studyMatch(v.frequencyMHz, v.results, optionsFor(v.frequencyMHz), feed, true, failing);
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

        auto studied = studyMatch(v.frequencyMHz, v.results, options, feed, true, nec2c);
        ASSERT_TRUE(studied) << studied.message();
        const MatchStudy& s = *studied;
        const double mhz = std::atof(entry);
        ASSERT_EQ(s.plain.mhz.size(), static_cast<std::size_t>(sweepPoints));
        // The plain sweep agrees with the run at the design frequency.
        ASSERT_TRUE(swrAt(s.plain, mhz));
        EXPECT_NEAR(*swrAt(s.plain, mhz), standingWaveRatio(feed, 50), 0.01) << entry;
        EXPECT_GT(*swrAt(s.plain, mhz), 2) << entry; // as the screen designs it: no match
        ASSERT_EQ(s.matches.size(), 3u) << entry;
        for (const ProvenMatch& m : s.matches) {
            const auto swr = swrAt(m.proof, mhz);
            ASSERT_TRUE(swr) << entry;
            // Every step of the band is there, the +-1 % and +-2 % among them.
            for (double percent : {-2, -1, 1, 2})
                EXPECT_TRUE(swrAt(m.proof, mhz * (1 + percent / 100))) << entry << percent;
            if (m.proposed) {
                EXPECT_LE(*swr, 1.2) << entry << " form " << int(m.form);
            }
            const Bandwidth b = bandwidth(m.proof, mhz);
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
                EXPECT_LT(m.drivenMetres, v.results.length143);
                EXPECT_LT(m.feed.imag(), 0);
                EXPECT_NEAR(m.feed.imag(), hairpinFeedReactance(m.feed.real()), 0.2);
                break;
            }
        }
        // Of the two ways to the transformer the one that matches better is proposed (here
        // A: trimming lowers the resistance away from 28.1 ohm), the other shown beside it.
        EXPECT_NE(s.matches[0].proposed, s.matches[1].proposed);
        const ProvenMatch& better = s.matches[0].proposed ? s.matches[0] : s.matches[1];
        const ProvenMatch& worse = s.matches[0].proposed ? s.matches[1] : s.matches[0];
        EXPECT_LE(*swrAt(better.proof, mhz), *swrAt(worse.proof, mhz));
        EXPECT_EQ(better.form, MatchForm::TransformerWithCapacitor) << entry;
        EXPECT_TRUE(s.matches[2].proposed);
        EXPECT_NEAR(s.matches[1].feed.imag(), 0, 0.2);
    }
}

} // namespace
} // namespace antena
