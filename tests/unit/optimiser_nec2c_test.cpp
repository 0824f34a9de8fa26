// The optimiser against the real simulator, on the bands a builder uses: the cut list it
// gives is checked by decks written here from the lengths and places alone, with an
// excitation and a frequency sweep of their own, read by a reader of their own; the
// optimiser's own figures are not trusted.
#include "analysis/nec_deck.h"
#include "analysis/optimiser.h"
#include "analysis/yagi_simulation.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace antena {
namespace {

bool nec2cInstalled() {
    return std::system("command -v nec2c >/dev/null 2>&1") == 0;
}

struct CutList {
    std::array<double, 5> lengths; // reflector, driven element, directors 1-3
    std::array<double, 5> places;  // from the reflector
};

// The screen's design from its stored values, as the builder's sheet has it.
CutList designCutList(const AntennaResults& r) {
    const double gap = r.gap588;
    return {{r.length150, r.length143, r.length138, r.length134, r.length132},
            {0, gap, 2 * gap, 3 * gap, r.overallLength}};
}

// Five wires across the boom, aluminium, the source on the driven element's centre segment,
// one sweep of five frequencies FREQ -1 %, -0.5 %, 0, +0.5 %, +1 %, and the horizontal plane
// at four points (forward, side, back, side).
std::string checkDeck(const CutList& cut, double diameterMm, int segments, double mhz) {
    std::ostringstream deck;
    deck.precision(17);
    deck << "CM check\nCE\n";
    for (int i = 0; i < 5; ++i) {
        const double x = cut.places[static_cast<std::size_t>(i)];
        const double half = cut.lengths[static_cast<std::size_t>(i)] / 2;
        deck << "GW " << i + 1 << ' ' << segments << ' ' << x << ' ' << -half << " 0 " << x << ' '
             << half << " 0 " << diameterMm / 2000 << '\n';
    }
    deck << "GE 0\nEK 0\nLD 5 0 0 0 3.5E+07\nEX 0 2 " << segments / 2 + 1 << " 0 1 0\n";
    deck << "FR 0 5 0 0 " << mhz * 0.99 << ' ' << mhz * 0.005 << '\n';
    deck << "RP 0 1 4 1000 90 0 0 90\nEN\n";
    return deck.str();
}

struct Checked {
    double swr, frontToBack, gain;
};

// Per frequency: the feed impedance from the antenna input parameters, and the total gain
// at phi 0 and 180 from the radiation pattern.
std::vector<Checked> readCheck(const std::string& out) {
    std::vector<Checked> rows;
    std::istringstream in(out);
    std::string line;
    std::complex<double> feed;
    while (std::getline(in, line)) {
        if (line.find("ANTENNA INPUT PARAMETERS") != std::string::npos) {
            // Two heading lines, then the source's: tag, segment, voltage, current, impedance.
            for (int i = 0; i < 3; ++i) std::getline(in, line);
            double f[8];
            std::istringstream fields(line);
            for (double& v : f) fields >> v;
            feed = {f[6], f[7]};
        } else if (line.find("RADIATION PATTERNS") != std::string::npos) {
            // A blank and three heading lines, then a row per point.
            for (int i = 0; i < 4; ++i) std::getline(in, line);
            double forward = NAN, back = NAN;
            for (int i = 0; i < 4; ++i) {
                std::getline(in, line);
                double theta = 0, phi = 0, vertical = 0, horizontal = 0, total = 0;
                std::istringstream fields(line);
                fields >> theta >> phi >> vertical >> horizontal >> total;
                if (std::abs(phi) < 0.5) forward = total;
                if (std::abs(phi - 180) < 0.5) back = total;
            }
            const double g = std::abs((feed - 50.0) / (feed + 50.0));
            rows.push_back({(1 + g) / (1 - g), forward - back, forward});
        }
    }
    return rows;
}

std::vector<Checked> check(Nec2cSimulator& nec2c, const CutList& cut, double diameterMm,
                           int segments, double mhz) {
    const Result<std::string> out = nec2c.run(checkDeck(cut, diameterMm, segments, mhz));
    if (!out) {
        ADD_FAILURE() << out.message();
        return {};
    }
    return readCheck(*out);
}

TEST(OptimiserLive, MeetsTheGoalsOnEveryBand) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    SimulatedYagi evaluator(nec2c);
    JobScheduler jobs(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    for (const char* entry : {"7.05", "14.2", "28.5", "144.3"}) {
        SCOPED_TRACE(entry);
        const EntryValues v = entryValues(entry).value();
        const double mm = defaultDiameterMm(v.frequencyMHz);
        const int segments = *chosenSegments(v.frequencyMHz, v.results, mm);
        OptimiserSettings settings;
        settings.finalSegments = segments;
        const Result<OptimisationResult> found = optimiseYagi(
            designGeometry(v.results, mm), goalsAround(v.frequencyMHz), evaluator, settings, jobs);
        ASSERT_TRUE(found) << found.message();
        const OptimisationResult& r = *found;
        EXPECT_TRUE(r.met);
        EXPECT_LE(r.runs, settings.budget);

        const CutList design = designCutList(v.results);
        const CutList optimised{r.best.lengthsM, r.best.positionsM};
        EXPECT_EQ(optimised.places[0], 0);
        EXPECT_LE(optimised.places[4], design.places[4]) << "the boom is no longer";
        for (std::size_t i = 1; i < 5; ++i) EXPECT_LT(optimised.places[i - 1], optimised.places[i]);

        const double mhz = v.frequencyMHz;
        const std::vector<Checked> before = check(nec2c, design, mm, segments, mhz);
        const std::vector<Checked> after = check(nec2c, optimised, mm, segments, mhz);
        ASSERT_EQ(before.size(), 5u);
        ASSERT_EQ(after.size(), 5u);
        std::printf("%s MHz, %g mm, %d segments, %d runs:\n", entry, mm, segments, r.runs);
        for (std::size_t i = 0; i < 5; ++i) {
            std::printf("  %+4.1f %%  design %6.2f dBi %6.2f dB SWR %5.2f   optimised %6.2f "
                        "dBi %6.2f dB SWR %5.2f\n",
                        (static_cast<double>(i) - 2) * 0.5, before[i].gain, before[i].frontToBack,
                        before[i].swr, after[i].gain, after[i].frontToBack, after[i].swr);
            EXPECT_LE(after[i].swr, 1.5) << i;
            EXPECT_GE(after[i].frontToBack, 20) << i;
        }
        EXPECT_GE(after[2].gain, before[2].gain - 0.5);
        // The design itself misses, so these are no goals it meets already.
        EXPECT_GT(std::max_element(before.begin(), before.end(),
                                   [](const Checked& a, const Checked& b) { return a.swr < b.swr; })
                      ->swr,
                  1.5);
    }
}

} // namespace
} // namespace antena
