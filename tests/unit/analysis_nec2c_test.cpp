// The analysis against the real simulator: every band's default accepted and usable, the
// efficiency against nec2c's own power budget, and the ground against decks written here by
// hand from the design's formulas.
#include "analysis/analyze.h"
#include "analysis/nec_text.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace antena {
namespace {

bool nec2cInstalled() {
    return std::system("command -v nec2c >/dev/null 2>&1") == 0;
}

EntryValues values(std::string_view entry) {
    return entryValues(entry).value();
}

// A deck's text through nec2c: what it printed.
std::string run(Nec2cSimulator& nec2c, const std::string& deck) {
    const Result<std::string> out = nec2c.run(deck);
    EXPECT_TRUE(out) << out.message();
    return out ? *out : "";
}

AnalysedDesign analysed(std::string_view entry, const DeckOptions& options, Nec2cSimulator& nec2c) {
    const EntryValues v = values(entry);
    JobScheduler jobs(3);
    auto result = analyseDesign(entry, v.frequencyMHz, v.results, options, nec2c, jobs);
    EXPECT_TRUE(result) << entry << ": " << result.message();
    return result ? *result : AnalysedDesign{};
}

TEST(AnalysisLive, EveryBandWithItsDefaultDiameter) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    for (const char* entry : {"1.8", "3.6", "7.1", "14.2", "28.5", "50.1", "144.3", "432.1", "902",
                              "1296", "2304", "5760", "10368"}) {
        const EntryValues v = values(entry);
        const double mm = defaultDiameterMm(v.frequencyMHz);
        const AnalysedDesign d =
            analysed(entry, deckOptionsFor(v.frequencyMHz, v.results, mm), nec2c);
        ASSERT_EQ(d.sweep.size(), 5u) << entry;
        EXPECT_EQ(d.segments % 2, 1) << entry;
        for (const AnalysisFigures& a : d.sweep) {
            EXPECT_TRUE(usableFigures(a).ok()) << entry;
            ASSERT_TRUE(a.efficiency) << entry;
            // Aluminium of the band's usual size loses little: never warned as lossy (the
            // gain ratio drops most on rows whose lobe is turning, 82 % at 10160 MHz).
            EXPECT_FALSE(efficiencyLow(a)) << entry << " at " << a.frequencyMHz;
        }
        const AnalysisFigures& a = atDesign(d);
        std::printf("%8s MHz %4g mm %2d segments: %6.2f dBi, F/B %6.2f dB, %6.1f %+6.1fj ohm, "
                    "efficiency %5.1f %%, lobe %g/%g%s\n",
                    entry, mm, d.segments, a.forwardGainDbi, a.frontToBackDb,
                    a.feedImpedance.real(), a.feedImpedance.imag(), *a.efficiency * 100,
                    a.horizontal.peakAngle, a.vertical.peakAngle,
                    rowMarks(a).empty() ? "" : "  (marked)");
    }
}

// nec2c prints the efficiency of the lossy run in its power budget; the gain ratio of the two
// runs must tell the same while the loss is small. With a heavy loss the parasitic elements
// carry less current too, so the gain falls further than the power budget alone.
TEST(AnalysisLive, EfficiencyAgreesWithThePowerBudget) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    const EntryValues v = values("14.2");
    for (double mm : {20.0, 1.0, 0.05, 0.005}) {
        const DeckOptions options = deckOptionsFor(v.frequencyMHz, v.results, mm);
        const std::string out =
            run(nec2c, deckText(designDeck(v.frequencyMHz, v.results, options)));
        // The third frequency's budget is the design frequency's.
        std::size_t at = 0;
        for (int i = 0; i < 3; ++i) {
            at = out.find("EFFICIENCY    =", at + 1);
            ASSERT_NE(at, std::string::npos);
        }
        const double budget = std::strtod(out.c_str() + at + 15, nullptr) / 100;
        const AnalysedDesign d = analysed("14.2", options, nec2c);
        ASSERT_TRUE(atDesign(d).efficiency);
        if (budget > 0.9) {
            EXPECT_NEAR(*atDesign(d).efficiency, budget, 0.01) << mm;
        } else {
            EXPECT_LT(*atDesign(d).efficiency, budget + 0.01) << mm;
            EXPECT_GT(*atDesign(d).efficiency, budget / 5) << mm;
        }
        bool warned = false;
        for (const std::string& w : designWarnings(atDesign(d)))
            warned = warned || w.rfind("radiation efficiency", 0) == 0;
        EXPECT_EQ(efficiencyLow(atDesign(d)), budget < lowEfficiency) << mm << " " << budget;
        EXPECT_EQ(warned, budget < lowEfficiency) << mm;
        std::printf("%g mm: efficiency %.2f %% from the gains, %.2f %% in the power budget%s\n", mm,
                    *atDesign(d).efficiency * 100, budget * 100, warned ? ", warned" : "");
    }
}

TEST(AnalysisLive, AHairThinElementWarnsOfItsEfficiency) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    const EntryValues v = values("14.2");
    const AnalysedDesign d =
        analysed("14.2", deckOptionsFor(v.frequencyMHz, v.results, 1e-6), nec2c);
    ASSERT_EQ(d.sweep.size(), 5u);
    ASSERT_TRUE(atDesign(d).efficiency);
    EXPECT_LT(*atDesign(d).efficiency, 1e-3);
    bool warned = false;
    for (const std::string& w : designWarnings(atDesign(d)))
        warned = warned || w.rfind("radiation efficiency", 0) == 0;
    EXPECT_TRUE(warned);
    // The figures are the simulator's and usable, and every row is marked.
    for (const AnalysisFigures& a : d.sweep) EXPECT_FALSE(rowMarks(a).empty());
}

// The elevation cut over ground read from a deck: the forward side's peak, as 90 - theta.
struct HandPeak {
    double takeOff = 0, gain = -1000;
};

HandPeak forwardPeak(const std::string& out) {
    HandPeak peak;
    std::istringstream in(out.substr(out.find("RADIATION PATTERNS")));
    std::string line;
    for (int skip = 0; skip < 5 && std::getline(in, line); ++skip) {
    }
    while (std::getline(in, line) && line.find_first_not_of(' ') != std::string::npos) {
        double theta = 0, phi = 0, vertical = 0, horizontal = 0, total = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf", &theta, &phi, &vertical, &horizontal,
                        &total) != 5)
            break;
        if (theta >= 0 && total > peak.gain) peak = {90 - theta, total};
    }
    return peak;
}

// A half-wave dipole half a wavelength over perfect ground: broadside, its lobe rises at
// asin(1/4 / (1/2)) = 30 degrees.
TEST(AnalysisLive, DipoleOverPerfectGroundTakesOffAtThirtyDegrees) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    // 299.8 MHz: one metre, as NEC reckons the speed of light. Across y, forward is +x.
    const std::string deck = "CM half-wave dipole, lambda / 2 over perfect ground\nCE\n"
                             "GW 1 21 0 -0.24 0.5 0 0.24 0.5 0.001\nGE 1\nGN 1\n"
                             "FR 0 1 0 0 299.8 0\nEX 0 1 11 0 1 0\n"
                             "RP 0 721 1 1000 90 0 -0.25 0\nEN\n";
    const std::string out = run(nec2c, deck);
    // The same deck as a value, written here card by card.
    NecDeck typed;
    typed.comments = {"half-wave dipole, lambda / 2 over perfect ground"};
    typed.wires = {{1, 21, 0, -0.24, 0.5, 0, 0.24, 0.5, 0.001}};
    typed.ground = GroundCard{true, 0, 0};
    typed.run = {FrequencyCard{1, 299.8, 0}, VoltageSourceCard{1, 11},
                 PatternCard{721, 1, 90, 0, -0.25, 0}};
    const Result<NecOutput> read = nec2c.simulate(typed);
    ASSERT_TRUE(read) << read.message();
    const ElevationCut cut = elevationCut(read->frequencies.at(0));
    ASSERT_EQ(cut.gainDb.size(), 721u);
    const GroundFigures g = elevationFigures(cut);
    EXPECT_NEAR(g.takeOffDeg, 30, 1);
    EXPECT_NEAR(g.takeOffDeg, forwardPeak(out).takeOff, 1); // its first point of a flat top
    EXPECT_NEAR(g.frontToBackDb, 0, 0.05);                  // a dipole: as much back as forward
}

// The 14.2 MHz design 15 m over average ground, against a deck written here from the
// design's formulas (elements 150 ... 132 / F, spacings 58.8 and 70 / F).
TEST(AnalysisLive, FourteenMegahertzAtFifteenMetresOverAverageGround) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    const double f = 14.2;
    const double lengths[] = {150 / f, 143 / f, 138 / f, 134 / f, 132 / f};
    const double x[] = {0, 58.8 / f, 2 * 58.8 / f, 3 * 58.8 / f, 3 * 58.8 / f + 70 / f};
    std::string deck = "CM 14.2 MHz Yagi at 15 m over average ground\nCE\n";
    char line[160];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(line, sizeof line, "GW %d 51 %.6f %.6f 15 %.6f %.6f 15 0.01\n", i + 1, x[i],
                      -lengths[i] / 2, x[i], lengths[i] / 2);
        deck += line;
    }
    deck += "GE 1\nGN 2 0 0 0 13 0.005\nEK\nLD 5 0 0 0 3.5E7\nFR 0 1 0 0 14.2 0\n"
            "EX 0 2 26 0 1 0\nRP 0 91 1 1000 90 0 -1 0\nEN\n";
    const HandPeak hand = forwardPeak(run(nec2c, deck));

    const EntryValues v = values("14.2");
    DeckOptions options = deckOptionsFor(v.frequencyMHz, v.results, 20);
    options.ground = GroundModel{15, averageGroundPermittivity, averageGroundConductivity, false};
    const AnalysedDesign d = analysed("14.2", options, nec2c);
    ASSERT_EQ(d.groundSweep.size(), 5u);
    const GroundFigures& g = d.groundSweep[2];
    EXPECT_NEAR(g.takeOffDeg, hand.takeOff, 1);
    EXPECT_NEAR(g.takeOffGainDbi, hand.gain, 0.1);
    EXPECT_NEAR(g.takeOffDeg, 18, 2);
    // Over ground the gain rises by up to 6 dB (the ground's reflection adds in phase).
    EXPECT_GT(g.takeOffGainDbi, atDesign(d).forwardGainDbi + 2);
    EXPECT_LT(g.takeOffGainDbi, atDesign(d).forwardGainDbi + 6.1);
    EXPECT_GT(g.feedImpedance.real(), 0);
    EXPECT_EQ(d.elevation.gainDb.size(), 721u);
    std::printf("15 m over average ground: take-off %.1f degrees, %.2f dBi (by hand %.1f, "
                "%.2f)\n",
                g.takeOffDeg, g.takeOffGainDbi, hand.takeOff, hand.gain);
}

} // namespace
} // namespace antena
