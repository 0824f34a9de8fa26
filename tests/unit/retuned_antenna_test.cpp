// What the retuned antenna is given as: the optimiser's small deck and what is read back of
// it, the decks and cut lists of a retuned set of elements, its lengths to the grid a
// builder cuts to, and its report, each against figures worked out here by hand.
#include "analysis/build_sheet.h"
#include "analysis/nec_text.h"
#include "analysis/optimisation_report.h"
#include "analysis/yagi_simulation.h"
#include "calc/entry_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace antena {
namespace {

// Splits on newlines and drops them. A final newline adds no empty element, while blank lines
// inside the text stay as empty strings, so line counts and indices in the tests match what is
// printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

YagiGeometry smallYagi() {
    YagiGeometry g;
    g.lengthsM = {1.04, 0.99, 0.956, 0.93, 0.914};
    g.positionsM = {0, 0.45, 0.82, 1.25, 1.7};
    g.diameterMm = 8;
    return g;
}

TEST(CandidateDeck, FiveWiresAndTwoPointsAFrequency) {
    const double frequencies[] = {143.5, 144.3};
    // The text is compared whole, so card order counts too. The second wire is fed at segment 11,
    // the middle of 21. The frequency, excitation and pattern cards repeat for each frequency, and
    // the pattern asks for just two azimuths, 0 and 180 degrees.
    EXPECT_EQ(deckText(candidateDeck(smallYagi(), frequencies, 21)),
              "CM Five-element Yagi, a candidate of the optimiser\n"
              "CE\n"
              "GW 1 21 0 -0.52 0 0 0.52 0 0.004\n"
              "GW 2 21 0.45 -0.495 0 0.45 0.495 0 0.004\n"
              "GW 3 21 0.82 -0.478 0 0.82 0.478 0 0.004\n"
              "GW 4 21 1.25 -0.465 0 1.25 0.465 0 0.004\n"
              "GW 5 21 1.7 -0.457 0 1.7 0.457 0 0.004\n"
              "GE 0\n"
              "EK 0\n"
              "LD 5 0 0 0 3.5E+07\n"
              "PT -1 0 0 0\n"
              "FR 0 1 0 0 143.5 0\n"
              "EX 0 2 11 0 1 0\n"
              "RP 0 1 2 1000 90 0 0 180\n"
              "FR 0 1 0 0 144.3 0\n"
              "EX 0 2 11 0 1 0\n"
              "RP 0 1 2 1000 90 0 0 180\n"
              "EN\n");
}

// Gives back what it was told, in the shape the deck asks for.
class Scripted : public AntennaSimulator {
  public:
    explicit Scripted(Result<NecOutput> answer) : answer_(std::move(answer)) {}
    // Every call gives the same answer whatever the deck holds, so a test decides the figures and
    // the deck separately. Only the latest deck is kept.
    Result<NecOutput> simulate(const NecDeck& deck) override {
        seen = deck;
        return answer_;
    }
    // Public so that a test can look at the deck after the evaluation has returned.
    NecDeck seen;

  private:
    Result<NecOutput> answer_;
};

// The arguments reach the second frequency only; the first always has good figures. A failure must
// therefore name 144.3 MHz, which shows that the figures after the first are checked too. Each
// pattern row is theta, phi and gain, with phi 0 forward and phi 180 back.
NecOutput twoFrequencies(double forward, double back, std::complex<double> feed) {
    NecOutput out;
    out.frequencies.push_back({143.5, {{48, -3}}, {{{90, 0, 9.5}, {90, 180, -12.25}}}, {}});
    out.frequencies.push_back({144.3, {feed}, {{{90, 0, forward}, {90, 180, back}}}, {}});
    return out;
}

TEST(SimulatedYagi, ReadsTheFeedAndBothWays) {
    Scripted simulator(twoFrequencies(10.25, -11, {51, 2.5}));
    SimulatedYagi yagi(simulator);
    const double frequencies[] = {143.5, 144.3};
    const EvaluationResult r = yagi.evaluate(smallYagi(), frequencies, 21);
    ASSERT_TRUE(r) << r.message();
    // One entry for each frequency asked for, in the order asked. The checks below rely on that,
    // as they go by index.
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].frequencyMHz, 143.5);
    EXPECT_EQ((*r)[0].feedOhm, std::complex<double>(48, -3));
    EXPECT_EQ((*r)[0].forwardGainDbi, 9.5);
    // The back gain is kept as an absolute figure in dBi. The front-to-back ratio is not formed
    // here; the report takes it later as forward less back.
    EXPECT_EQ((*r)[0].backGainDbi, -12.25);
    EXPECT_EQ((*r)[1].feedOhm, std::complex<double>(51, 2.5));
    EXPECT_EQ((*r)[1].backGainDbi, -11);
    // Five wires, one for each element, show that the geometry handed to evaluate is what reached
    // the simulator.
    EXPECT_EQ(simulator.seen.wires.size(), 5u);
}

TEST(SimulatedYagi, FiguresThatAreNoneFailTheCandidateOnly) {
    struct Case {
        const char* what;
        double forward, back;
        std::complex<double> feed;
    };
    // Each row spoils one figure and leaves the others plausible, so a refusal can only come from
    // the figure its text names.
    const Case cases[] = {
        {"nec2c's marker for none", 10, -999.99, {50, 0}},
        {"a gain beyond a Yagi's", 45, 0, {50, 0}},
        {"no resistance", 10, 0, {0, 20}},
        {"a negative resistance", 10, 0, {-3, 20}},
        {"an impedance of overflow", 10, 0, {1e29, 0}},
        {"not a number", NAN, 0, {50, 0}},
    };
    const double frequencies[] = {143.5, 144.3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh simulator for each case, since its answer is fixed when it is constructed.
        Scripted simulator(twoFrequencies(c.forward, c.back, c.feed));
        const EvaluationResult r = SimulatedYagi(simulator).evaluate(smallYagi(), frequencies, 21);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), "the simulator gave no usable figures at 144.3 MHz");
        // Unusable figures condemn this one geometry, not the simulator. The flag has to stay
        // false here, because a true one stops the whole search.
        EXPECT_FALSE(r.failure().simulatorMissing);
    }
    // The simulator's own failure, as it is: a missing one ends the optimisation.
    Scripted missing(Failure{"nec2c is not installed", true});
    const EvaluationResult r = SimulatedYagi(missing).evaluate(smallYagi(), frequencies, 21);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.failure().simulatorMissing);
}

TEST(CutGrid, AMillimetreOrAFifthThousandthOfTheWavelength) {
    // The wavelength over 5000: 299.792458 / f / 5000 m.
    const struct {
        double mhz;
        // Decimals of a metre: 3 is a millimetre, 4 a tenth of one. The step is the largest power
        // of ten not above the wavelength over 5000, and never coarser than a millimetre. At
        // 59.9584916 MHz that is exactly 1 mm, so 3; at 59.96 it falls just below, so 4. Zero and
        // NaN fall back to 3.
        int decimals;
    } cases[] = {{1.8, 3},   {14.2, 3}, {59.9584916, 3}, {59.96, 4}, {144.3, 4}, {432.1, 4},
                 {599.5, 4}, {600, 5},  {1296, 5},       {10368, 6}, {0, 3},     {NAN, 3}};
    // The frequency is streamed because the loop has no trace of its own, and a failure would
    // otherwise not say which row it came from.
    for (const auto& c : cases) EXPECT_EQ(cutDecimals(c.mhz), c.decimals) << c.mhz;

    YagiGeometry g = smallYagi();
    // Chosen so that the two grids differ: 1.04049 goes down to 1.040 in millimetres but up to
    // 1.0405 in tenths, and 0.99951 carries over to a full 1.000.
    g.lengthsM = {1.04049, 0.99951, 0.95626, 0.93, 0.9138};
    g.positionsM = {0, 0.45006, 0.81994, 1.25, 1.70754};
    const YagiGeometry mm = roundedTo(g, 3);
    // The arrays are compared exactly, without a tolerance, so rounding has to give the very
    // double that the decimal literal gives.
    EXPECT_EQ(mm.lengthsM, (std::array<double, 5>{1.04, 1.0, 0.956, 0.93, 0.914}));
    // The three inner positions are rounded, but 1.70754 does not become 1.708: the boom length is
    // a given of the retuning, and moving its end would change it.
    EXPECT_EQ(mm.positionsM, (std::array<double, 5>{0, 0.45, 0.82, 1.25, 1.70754}))
        << "the boom's ends stay";
    const YagiGeometry tenth = roundedTo(g, 4);
    EXPECT_EQ(tenth.lengthsM, (std::array<double, 5>{1.0405, 0.9995, 0.9563, 0.93, 0.9138}));
    EXPECT_EQ(tenth.positionsM[1], 0.4501);
    // Only lengths and positions go to the grid; the diameter passes through as it was.
    EXPECT_EQ(tenth.diameterMm, 8);
}

TEST(RetunedDeck, TheRetunedWiresInPlaceOfTheStored) {
    const EntryValues v = entryValues("14.2").value();
    DeckOptions options = deckOptionsFor(v.frequencyMHz, v.results, 20);
    // Taken before the retuned elements are set, as the same options object then serves for the
    // second deck. Built after that line, both decks would be the retuned one and the comparison
    // would prove nothing.
    const std::string design = deckText(designDeck(v.frequencyMHz, v.results, options));
    options.retuned = RetunedElements{{10.585, 10.017, 9.695, 9.809, 9.304},
                                      {0, 4.084, 7.832, 12.527, 17.352113723754883}};
    ASSERT_TRUE(checkDesignDeck(v.frequencyMHz, v.results, options));
    const std::string retuned = deckText(designDeck(v.frequencyMHz, v.results, options));
    const auto a = lines(design), b = lines(retuned);
    // Asserted, not just expected, because the loop below indexes both lists by the length of the
    // first.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b[0],
              "CM Five-element Yagi for 14.2 MHz, retuned on its boom by antena " ANTENA_VERSION);
    // Half of 10.585 m on each side of the boom, and 20 mm of diameter as a radius of 0.01 m.
    EXPECT_EQ(b[4], "GW 1 51 0 -5.2925 0 0 5.2925 0 0.01");
    EXPECT_EQ(b[5], "GW 2 51 4.084 -5.0085 0 4.084 5.0085 0 0.01");
    EXPECT_EQ(b[6], "GW 3 51 7.832 -4.8475 0 7.832 4.8475 0 0.01");
    EXPECT_EQ(b[7], "GW 4 51 12.527 -4.9045 0 12.527 4.9045 0 0.01");
    // The last position is written with all its digits, so the boom in the deck is exactly the
    // stored one and not a rounded copy.
    EXPECT_EQ(b[8], "GW 5 51 17.352113723754883 -4.652 0 17.352113723754883 4.652 0 0.01");
    // Everything else as the design's deck.
    for (std::size_t i = 1; i < a.size(); ++i)
        if (i < 4 || i > 8) {
            EXPECT_EQ(a[i], b[i]) << i;
        }

    // The segmentation rule holds for the retuned elements too: 2.5 mm elements at 1296 MHz
    // take 43 segments at most on a shortest element of 107.6 mm.
    const EntryValues uhf = entryValues("1296").value();
    DeckOptions thick = deckOptionsFor(uhf.frequencyMHz, uhf.results, 2.5);
    // Set by hand to the very limit. A segment may not be shorter than the element is thick: 107.6
    // mm over 43 is 2.502 mm, which just passes with 2.5 mm elements.
    thick.segments = 43;
    thick.retuned =
        RetunedElements{{0.1157, 0.1103, 0.108, 0.1078, 0.1076}, {0, 0.045, 0.091, 0.137, 0.1898}};
    EXPECT_TRUE(checkDesignDeck(uhf.frequencyMHz, uhf.results, thick));
    thick.retuned->lengthsM[4] = 0.1074; // 2.498 mm a segment
    EXPECT_FALSE(checkDesignDeck(uhf.frequencyMHz, uhf.results, thick));
    EXPECT_EQ(chosenSegments(uhf.frequencyMHz, 0.1076, 0.1157, 2.5), 43);
    // With 107.4 mm, 42 segments would still be 2.557 mm long, yet 41 is chosen: the count stays
    // odd, so that there is a middle segment to feed.
    EXPECT_EQ(chosenSegments(uhf.frequencyMHz, 0.1074, 0.1157, 2.5), 41);
}

TEST(RetunedCutList, TheRetunedElementsFedWithoutTheBalun) {
    const EntryValues v = entryValues("14.2").value();
    const RetunedElements r{{10.585, 10.017, 9.695, 9.809, 9.304},
                            {0, 4.084, 7.832, 12.527, 17.352113723754883}};
    // The last argument is the number of decimals of a metre. Halves are printed with one more,
    // since half of a length on the grid may fall between two steps: 10.585 m gives 5.2925 m.
    const BuildSheet sheet = retunedBuildSheet(v.frequencyMHz, v.results, r, 3);
    EXPECT_EQ(
        lines(formatBuildSheet(sheet, Units::Metric)),
        (std::vector<std::string>{
            "Cut list for 14.2 MHz, retuned on the same boom, in metres and millimetres",
            "  element" + std::string(16, ' ') + "full length" + std::string(20, ' ') + "half" +
                std::string(3, ' ') + "from the reflector",
            "  reflector       10.585 m  10585 mm    5.2925 m   5292.5 mm    0.000 m      0 mm",
            "  driven element  10.017 m  10017 mm    5.0085 m   5008.5 mm    4.084 m   4084 mm",
            "  director 1       9.695 m   9695 mm    4.8475 m   4847.5 mm    7.832 m   7832 mm",
            "  director 2       9.809 m   9809 mm    4.9045 m   4904.5 mm   12.527 m  12527 mm",
            "  director 3       9.304 m   9304 mm    4.6520 m   4652.0 mm   17.352 m  17352 mm",
            std::string("  driven element halves: 2 x 4.9805 m (4980.5 mm), the 56 mm feed gap ") +
                "between them",
            "  boom: 17.352 m (17352 mm) from the reflector to director 3",
            "  feed: 50 ohm coax straight across the feed gap, without the 4:1 balun"}));
    // The rows carry no header: the entry as typed, the frequency, the part, how many of it, and
    // the length in metres. The driven element's half is what is left after the gap: (10.017 -
    // 0.056) / 2 = 4.9805 m, not the 5.0085 m of the table's half column.
    const std::vector<std::string> csv = lines(formatBuildSheetCsv("14.2", sheet, Units::Metric));
    EXPECT_EQ(csv.front(), "14.2,14.2,reflector,1,10.585");
    EXPECT_EQ(csv[5], "14.2,14.2,driven element half,2,4.9805");
    EXPECT_EQ(csv[7], "14.2,14.2,driven element from the reflector,1,4.084");
    // The boom keeps its full digits here, where the printed sheet rounds it to 17.352 m.
    EXPECT_EQ(csv.back(), "14.2,14.2,boom,1,17.352113723754883");
    for (const std::string& row : csv) EXPECT_EQ(row.find("balun"), std::string::npos) << row;

    // Finer where the band takes it: a tenth of a millimetre, the halves a twentieth.
    const EntryValues vhf = entryValues("144.3").value();
    const RetunedElements f{{1.0617, 0.9765, 0.9302, 0.9507, 0.887},
                            {0, 0.4473, 0.8249, 1.2519, 1.707553744316101}};
    // At four decimals the table prints 1.0617 m and its half 0.53085 m. The driven element's
    // halves come to (0.9765 - 0.056) / 2 = 0.46025 m, with the same 56 mm gap as at 14.2 MHz.
    const auto text = lines(
        formatBuildSheet(retunedBuildSheet(vhf.frequencyMHz, vhf.results, f, 4), Units::Metric));
    EXPECT_EQ(text[2], "  reflector        1.0617 m   1061.7 mm    0.53085 m    530.85 mm    "
                       "0.0000 m      0.0 mm");
    EXPECT_EQ(text[7], "  driven element halves: 2 x 0.46025 m (460.25 mm), the 56 mm feed gap "
                       "between them");
}

TEST(Lengths, MoreDecimalsWhereAsked) {
    EXPECT_EQ(lengthText(1.0617, Units::Metric, false, 4), "1.0617 m (1061.7 mm)");
    EXPECT_EQ(lengthText(1.0617, Units::Metric, true, 4), "  1.0617 m   1061.7 mm");
    EXPECT_EQ(lengthText(0.11572, Units::Metric, false, 5), "0.11572 m (115.72 mm)");
    // Leaving the decimals out must mean 3, so callers that don't pass them keep their millimetre
    // output.
    EXPECT_EQ(lengthText(10.56338, Units::Metric, true, 3),
              lengthText(10.56338, Units::Metric, true));
    // Inches stay to the hundredth.
    EXPECT_EQ(lengthText(1.0617, Units::Imperial, false, 4), "3 ft 5.80 in");
}

// A retuned result with figures made up here, the report's lines worked out by hand.
RetunedDesign madeUp(bool met) {
    RetunedDesign d;
    d.entry = "14.2";
    d.designMHz = 14.2;
    d.goals.bandMHz = {14.058, 14.2, 14.342};
    d.goals.gainMHz = 14.2;
    d.budget = 2000;
    d.segments = 51;
    d.decimals = 3;
    OptimisationResult& r = d.result;
    r.design.lengthsM = {10.5634, 10.0704, 9.7183, 9.4366, 9.2958};
    r.design.positionsM = {0, 4.1408, 8.2817, 12.4224, 17.3521};
    r.design.diameterMm = 20;
    r.best = r.design;
    r.best.lengthsM = {10.585, 10.017, 9.695, 9.809, 9.304};
    r.best.positionsM = {0, 4.084, 7.832, 12.527, 17.3521};
    // On 50 ohm, 26 + 2.5j gives an SWR of 1.930, 24.6 + 18.2j 2.372, 24.6 + 35.9j 3.266.
    r.designFigures = {{14.058, {26, 2.5}, 10.69, -8.57},
                       {14.2, {24.6, 18.2}, 10.84, -3.42},
                       {14.342, {24.6, 35.9}, 10.77, 0.1}};
    // Only the last frequency depends on the argument. With 40 ohm the SWR is 1.25 and the F/B
    // 10.32 + 15.53 = 25.85 dB; with 30 ohm they are 1.67 and 19.00 dB, so two goals fail at once.
    r.bestFigures = {{14.058, {45, 0}, 10.47, -10.76},
                     {14.2, {50, 10}, 10.49, -11.76},
                     {14.342, {met ? 40.0 : 30.0, 0}, 10.32, met ? -15.53 : -8.68}};
    // The design's gain at 14.2 MHz sets the gain limit: 10.84 less 0.5 is 10.34 dBi. The limits
    // must be there before judging, which takes them as input.
    r.limits = limitsFor(d.goals, 10.84);
    r.verdicts = judge(d.goals, r.limits, r.bestFigures);
    // Set from the argument and not worked out from the verdicts, so the figures above have to be
    // kept in agreement with it.
    r.met = met;
    r.runs = 602;
    r.bestSegments = 51;
    r.winningStart = 1;
    return d;
}

TEST(RetuneReport, BesideTheDesignAndWhatWasMet) {
    const auto text = lines(formatRetuneReport(madeUp(true), Units::Metric));
    const std::vector<std::string> expected = {
        std::string("Five-element Yagi for 14.2 MHz, retuned on the same boom: 20 mm aluminium ") +
            "elements, 51 segments each, free space (nec2c, 602 runs)",
        // Centred over their three columns of 11, 11 and 10.
        std::string(30, ' ') + "length" + std::string(20, ' ') + "from the reflector",
        "  element" + std::string(13, ' ') +
            "design    retuned    change     design    retuned    change",
        "  reflector         10.563 m   10.585 m    +22 mm    0.000 m    0.000 m      0 mm",
        "  driven element    10.070 m   10.017 m    -53 mm    4.141 m    4.084 m    -57 mm",
        "  director 1         9.718 m    9.695 m    -23 mm    8.282 m    7.832 m   -450 mm",
        "  director 2         9.437 m    9.809 m   +372 mm   12.422 m   12.527 m   +105 mm",
        "  director 3         9.296 m    9.304 m     +8 mm   17.352 m   17.352 m      0 mm",
        "As designed:",
        "      MHz   gain    F/B   feed impedance   SWR",
        "             dBi     dB              ohm   50 ohm",
        "    14.058  10.69  19.26    26.0 +   2.5j   1.93",
        ">   14.200  10.84  14.26    24.6 +  18.2j   2.37",
        "    14.342  10.77  10.67    24.6 +  35.9j   3.27",
        "Retuned:",
        "      MHz   gain    F/B   feed impedance   SWR",
        "             dBi     dB              ohm   50 ohm",
        "    14.058  10.47  21.23    45.0 +   0.0j   1.11",
        ">   14.200  10.49  22.25    50.0 +  10.0j   1.22",
        "    14.342  10.32  25.85    40.0 +   0.0j   1.25",
        "Goals from 14.058 to 14.342 MHz (the SWR at the plain driven element):",
        "  SWR at most 1.5 against 50 ohm: met, worst 1.25 at 14.342 MHz (as designed 3.27)",
        "  F/B at least 20 dB: met, worst 21.23 dB at 14.058 MHz (as designed 10.67 dB)",
        "  gain at 14.2 MHz at least 10.34 dBi, 0.5 dB below the design's: met, 10.49 dBi",
        std::string("Every goal met: feed it with 50 ohm coax straight across the feed gap, ") +
            "without the 4:1 balun.",
    };
    // The gain goal looks at 14.2 MHz alone: 10.32 dBi at 14.342 MHz lies under the 10.34 limit
    // and the goal still counts as met. SWR and F/B are judged at their worst over the band.
    EXPECT_EQ(text, expected);
}

TEST(RetuneReport, AGoalMissedSaysByHowMuch) {
    const RetunedDesign d = madeUp(false);
    const std::string text = formatRetuneReport(d, Units::Metric);
    // 30 ohm on 50: SWR 5/3; F/B 10.32 + 8.68 = 19.00.
    EXPECT_NE(text.find("  SWR at most 1.5 against 50 ohm: missed by 0.17, worst 1.67 at "
                        "14.342 MHz (as designed 3.27)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  F/B at least 20 dB: missed by 1.00 dB, worst 19.00 dB at 14.342 MHz"),
              std::string::npos);
    // The warning lists only the goals that were missed; the gain is met, so it does not appear.
    EXPECT_NE(text.find("\nwarning: not every goal was met (SWR by 0.17, F/B by 1.00 dB): this "
                        "is the best of 602 runs (--budget 2000)\n"),
              std::string::npos);
    EXPECT_EQ(missedGoalsText(d), "SWR by 0.17, F/B by 1.00 dB");
    // With every goal met the text is empty, not a phrase saying so.
    EXPECT_EQ(missedGoalsText(madeUp(true)), "");
    const auto csv = lines(formatRetuneCsv(d, Units::Metric));
    ASSERT_EQ(csv.size(), 1u);
    // Missed goals are joined by a semicolon so that they stay one field of the row. Five lengths
    // are followed by four positions, the reflector's zero being left out.
    EXPECT_EQ(csv[0], "14.2,14.2,20,51,14.058,14.342,14.2,602,missed,swr;front_to_back,10.585,"
                      "10.017,9.695,9.809,9.304,4.084,7.832,12.527,17.3521,1.667,14.342,19.00,"
                      "14.342,10.49,3.266,10.67,10.84");
    // In inches, the same row.
    const auto inches = lines(formatRetuneCsv(d, Units::Imperial));
    // 10.585 m over 0.0254 is 416.732283464567 inches. The commas on both sides make sure the
    // whole field is matched.
    EXPECT_NE(inches[0].find(",416.732283464567,"), std::string::npos) << inches[0];
    EXPECT_NE(retuneCsvHeader(Units::Imperial).find(",reflector_in,"), std::string::npos);
}

} // namespace
} // namespace antena
