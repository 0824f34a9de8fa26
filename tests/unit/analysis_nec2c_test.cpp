// The analysis against the real simulator: every band's default accepted and usable, the
// efficiency against nec2c's own power budget, and the ground against decks written here by
// hand from the design's formulas.
#include "analysis/analyze.h"
#include "analysis/nec_text.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"

#include <gtest/gtest.h>

#include <atomic>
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

// The 19 bands from 160 m to 3 cm, each with its default diameter: the lobe forward and more
// than 9.5 dBi at the design frequency, and no row of the sweep marked (the band's tube was
// once so thick at 902, 2304, 5760 and 10368 MHz that the lobe turned back).
TEST(AnalysisLive, EveryBandWithItsDefaultDiameter) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    JobScheduler jobs(4);
    const char* const bands[] = {"1.8",  "3.6",  "7.1",  "10.1",  "14.2",  "18.1",  "21.2",
                                 "24.9", "28.5", "50.1", "144.3", "222.1", "432.1", "902",
                                 "1296", "2304", "3400", "5760",  "10368"};
    std::vector<Job<Result<AnalysedDesign>>> runs;
    for (const char* entry : bands)
        runs.push_back(jobs.start([&nec2c, &jobs, entry] {
            const EntryValues v = values(entry);
            return analyseDesign(
                entry, v.frequencyMHz, v.results,
                deckOptionsFor(v.frequencyMHz, v.results, defaultDiameterMm(v.frequencyMHz)), nec2c,
                jobs);
        }));
    for (std::size_t b = 0; b < runs.size(); ++b) {
        const char* entry = bands[b];
        const Result<AnalysedDesign> result = runs[b].get();
        ASSERT_TRUE(result) << entry << ": " << result.message();
        const AnalysedDesign& d = *result;
        ASSERT_EQ(d.sweep.size(), 5u) << entry;
        for (const AnalysisFigures& a : d.sweep) {
            EXPECT_TRUE(usableFigures(a).ok()) << entry;
            EXPECT_TRUE(rowMarks(a).empty()) << entry << " at " << a.frequencyMHz;
        }
        const AnalysisFigures& a = atDesign(d);
        EXPECT_GT(a.forwardGainDbi, 9.5) << entry;
        EXPECT_EQ(a.horizontal.peakAngle, 0) << entry;
        EXPECT_EQ(a.vertical.peakAngle, 0) << entry;
        std::printf("%8s MHz %4g mm %2d segments: %6.2f dBi, F/B %6.2f dB, %6.1f %+6.1fj ohm, "
                    "efficiency %5.1f %%\n",
                    entry, d.diameterMm, d.segments, a.forwardGainDbi, a.frontToBackDb,
                    a.feedImpedance.real(), a.feedImpedance.imag(), *a.efficiency * 100);
    }
}

// The radiation efficiency is the power budget's: a half-wave dipole of perfectly conducting
// wire with a resistor R in series at its feed radiates what the feed takes less what the
// resistor takes, the same current flowing through both: (R_in - R) / R_in of the power, R_in
// being the feed's resistance with the resistor in it.
TEST(AnalysisLive, EfficiencyIsThePowerBudgets) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    for (double ohms : {0.0, 10.0, 100.0, 1000.0}) {
        NecDeck deck;
        deck.wires = {{1, 21, 0, -5.1, 0, 0, 5.1, 0, 0.001}};
        deck.run = {SeriesLoadCard{1, 11, 11, ohms, 0, 0}, FrequencyCard{1, 14.2, 0},
                    VoltageSourceCard{1, 11}, PatternCard{1, 8, 90, 0, 0, 45},
                    PatternCard{8, 1, 90, 0, -45, 0}};
        const Result<NecOutput> out = nec2c.simulate(deck);
        ASSERT_TRUE(out) << out.message();
        const Result<std::vector<AnalysisFigures>> figures = analysisFigures(*out, {14.2});
        ASSERT_TRUE(figures) << figures.message();
        const AnalysisFigures& a = figures->at(0);
        ASSERT_TRUE(a.efficiency);
        const double r = a.feedImpedance.real();
        EXPECT_GT(r, ohms + 50) << ohms; // the dipole's own 70-odd ohm in series
        EXPECT_NEAR(*a.efficiency, (r - ohms) / r, 2e-4) << ohms;
        std::printf("%g ohm at the feed of %.1f ohm: efficiency %.2f %%\n", ohms, r,
                    *a.efficiency * 100);
    }
}

// One run per FREQ: the design's deck alone gives every figure in free space (the efficiency
// once took a second, lossless run); over ground one more. The design of 0.01 mm wire at
// 14.2 MHz then radiates 17 % of its power, as nec2c's power budget of its deck says.
TEST(AnalysisLive, OneRunPerFrequencyAndItsPowerBudget) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    class Counted : public Nec2cSimulator {
      public:
        std::atomic<int> runs{0};
        Result<NecOutput> simulate(const NecDeck& deck) override {
            ++runs;
            return Nec2cSimulator::simulate(deck);
        }
    };
    const EntryValues v = values("14.2");
    for (bool overGround : {false, true}) {
        Counted nec2c;
        DeckOptions options = deckOptionsFor(v.frequencyMHz, v.results, 0.01);
        if (overGround) options.ground = GroundModel{15, 13, 0.005, false};
        const AnalysedDesign d = analysed("14.2", options, nec2c);
        EXPECT_EQ(nec2c.runs, overGround ? 2 : 1);
        ASSERT_EQ(d.sweep.size(), 5u);
        // The design frequency's budget, read here from the deck's own printed output.
        DeckOptions freeSpace = options;
        freeSpace.ground.reset();
        const std::string out =
            run(nec2c, deckText(designDeck(v.frequencyMHz, v.results, freeSpace)));
        std::size_t at = 0;
        for (int i = 0; i < 3; ++i) {
            at = out.find("EFFICIENCY    =", at + 1);
            ASSERT_NE(at, std::string::npos);
        }
        const double budget = std::strtod(out.c_str() + at + 15, nullptr) / 100;
        EXPECT_NEAR(budget, 0.171, 0.005);
        EXPECT_NEAR(*atDesign(d).efficiency, budget, 0.00006);
        EXPECT_TRUE(efficiencyLow(atDesign(d)));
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

// 432.1 MHz at 30 m, 43 wavelengths up: the lobes near the horizon are 0.66 degree apart and
// the lowest peaks at a third of a degree, narrower than the elevation cut's quarter degree
// (which once gave the second lobe's 1.0). Against a deck written here with 0.01 degree
// steps; a flat top counts from its middle.
TEST(AnalysisLive, ANarrowLobeOnSeventyCentimetresAtThirtyMetres) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    const double f = 432.1;
    const double lengths[] = {150 / f, 143 / f, 138 / f, 134 / f, 132 / f};
    const double x[] = {0, 58.8 / f, 2 * 58.8 / f, 3 * 58.8 / f, 3 * 58.8 / f + 70 / f};
    std::string deck = "CM 432.1 MHz Yagi of 2.5 mm rod at 30 m over average ground\nCE\n";
    char line[160];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(line, sizeof line, "GW %d 51 %.6f %.6f 30 %.6f %.6f 30 0.00125\n", i + 1,
                      x[i], -lengths[i] / 2, x[i], lengths[i] / 2);
        deck += line;
    }
    deck += "GE 1\nGN 2 0 0 0 13 0.005\nEK\nLD 5 0 0 0 3.5E7\nFR 0 1 0 0 432.1 0\n"
            "EX 0 2 26 0 1 0\nRP 0 301 1 1000 90 0 -0.01 0\nEN\n";
    const std::string out = run(nec2c, deck);
    std::vector<double> gains;
    std::istringstream in(out.substr(out.find("RADIATION PATTERNS")));
    std::string text;
    for (int skip = 0; skip < 5 && std::getline(in, text); ++skip) {
    }
    while (std::getline(in, text)) {
        double theta = 0, phi = 0, vertical = 0, horizontal = 0, total = 0;
        if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &theta, &phi, &vertical, &horizontal,
                        &total) != 5)
            break;
        gains.push_back(total);
    }
    ASSERT_EQ(gains.size(), 301u);
    std::size_t first = 0;
    for (std::size_t k = 1; k < gains.size(); ++k)
        if (gains[k] > gains[first]) first = k;
    std::size_t last = first;
    while (last + 1 < gains.size() && gains[last + 1] == gains[first]) ++last;
    const double byHand = static_cast<double>(first + last) / 2 * 0.01;
    EXPECT_NEAR(byHand, 0.33, 0.02);

    const EntryValues v = values("432.1");
    DeckOptions options = deckOptionsFor(v.frequencyMHz, v.results, 2.5);
    options.ground = GroundModel{30, averageGroundPermittivity, averageGroundConductivity, false};
    const AnalysedDesign d = analysed("432.1", options, nec2c);
    ASSERT_EQ(d.groundSweep.size(), 5u);
    const GroundFigures& g = d.groundSweep[2];
    EXPECT_NEAR(g.takeOffDeg, byHand, 0.05);
    EXPECT_NEAR(g.takeOffGainDbi, gains[first], 0.05);
    // The lowest lobe's -3 dB points, by hand, on the same steps.
    std::size_t below = first, above = last;
    while (below > 0 && gains[below] >= gains[first] - 3) --below;
    while (above + 1 < gains.size() && gains[above] >= gains[first] - 3) ++above;
    ASSERT_TRUE(g.halfPowerLow && g.halfPowerHigh);
    EXPECT_NEAR(*g.halfPowerLow, static_cast<double>(below) * 0.01, 0.02);
    EXPECT_NEAR(*g.halfPowerHigh, static_cast<double>(above) * 0.01, 0.02);
    std::printf("432.1 MHz at 30 m: take-off %.2f degrees, %.2f dBi (by hand %.2f, %.2f), "
                "-3 dB from %.2f to %.2f\n",
                g.takeOffDeg, g.takeOffGainDbi, byHand, gains[first], *g.halfPowerLow,
                *g.halfPowerHigh);
}

} // namespace
} // namespace antena
