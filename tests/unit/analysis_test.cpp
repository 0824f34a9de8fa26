#include "analysis/figures.h"
#include "analysis/formatted_text.h"
#include "analysis/nec_deck.h"
#include "analysis/nec_output.h"
#include "analysis/nec_text.h"
#include "analysis/pattern_plot.h"
#include "analysis/report.h"
#include "calc/entry_values.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>

namespace antena {
namespace {

// Opened in binary so the bytes arrive as stored. A file that can't be read gives empty text and a
// recorded failure, but the caller goes on with "".
std::string fixture(const char* name) {
    std::ifstream in(std::string(ANTENA_SOURCE_DIR "/tests/fixtures/nec/") + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// fields[0] is the first number after the name, so a wire card "GW 1 51 ..." has its tag at index
// 0 and its segments at index 1.
struct Card {
    std::string name;
    std::vector<double> fields;
};

// Every card of a deck: a two-letter name, then only numbers (comment cards aside).
std::vector<Card> readCards(const std::string& deck) {
    std::vector<Card> cards;
    std::istringstream in(deck);
    for (std::string line; std::getline(in, line);) {
        EXPECT_GE(line.size(), 2u) << line;
        Card card{line.substr(0, 2), {}};
        if (card.name != "CM") {
            std::istringstream words(line.substr(2));
            for (std::string w; words >> w;) {
                double v = 0;
                // from_chars ignores the locale, and the pointer check demands that the whole word
                // was used, so "4x" fails although it begins with a number.
                auto r = std::from_chars(w.data(), w.data() + w.size(), v);
                EXPECT_TRUE(r.ec == std::errc{} && r.ptr == w.data() + w.size())
                    << "not a number: '" << w << "' in " << line;
                // Stored even after a failed read, so the fields after it keep their places.
                card.fields.push_back(v);
            }
        }
        cards.push_back(card);
    }
    return cards;
}

EntryValues values(std::string_view entry) {
    auto v = entryValues(entry);
    EXPECT_TRUE(v.ok()) << entry;
    return v.ok() ? *v : EntryValues{};
}

bool refused(Single mhz, const AntennaResults& results, const DeckOptions& options) {
    return !checkDesignDeck(mhz, results, options).ok();
}

// The deck the fixture's output was made from: the 14.2 MHz design, 11 segments, 8 directions
// a plane.
NecDeck fixtureDeck() {
    const EntryValues v = values("14.2");
    return designDeck(v.frequencyMHz, v.results, {20, 11, 8});
}

NecOutput fixtureOutput() {
    Result<NecOutput> read = readNecOutput(fixture("yagi-14.2-small.out"), fixtureDeck());
    EXPECT_TRUE(read) << read.message();
    return read ? *read : NecOutput{};
}

TEST(NecDeck, FiveWiresAtTheStoredLengthsAndSpacings) {
    const EntryValues v = values("14.2");
    const AntennaResults& r = v.results;
    const DeckOptions options{20, 51, 360};
    const std::vector<Card> cards = readCards(deckText(designDeck(v.frequencyMHz, r, options)));
    ASSERT_FALSE(cards.empty());

    // Comments first, closed by CE; the run closed by EN.
    EXPECT_EQ(cards.front().name, "CM");
    std::size_t ce = 0;
    while (ce < cards.size() && cards[ce].name == "CM") ++ce;
    ASSERT_LT(ce, cards.size());
    EXPECT_EQ(cards[ce].name, "CE");
    EXPECT_EQ(cards.back().name, "EN");
    EXPECT_TRUE(cards.back().fields.empty());

    const std::map<std::string, std::size_t> fieldCounts = {
        {"CE", 0}, {"GW", 9}, {"GE", 1}, {"EK", 1}, {"LD", 5},
        {"PT", 4}, {"FR", 6}, {"EX", 6}, {"RP", 8}, {"EN", 0}};
    std::map<std::string, int> seen;
    for (std::size_t i = ce; i < cards.size(); ++i) {
        const Card& c = cards[i];
        ASSERT_TRUE(fieldCounts.count(c.name)) << "unexpected card " << c.name;
        EXPECT_EQ(c.fields.size(), fieldCounts.at(c.name)) << c.name;
        ++seen[c.name];
    }
    EXPECT_EQ(seen["GW"], 5);
    EXPECT_EQ(seen["FR"], 5);
    EXPECT_EQ(seen["EX"], 5);
    EXPECT_EQ(seen["RP"], 10);

    // The wires: across the boom (y), centred on it, at the boom positions the screen's
    // spacings give, each as long as its stored length.
    const Single lengths[] = {r.length150, r.length143, r.length138, r.length134, r.length132};
    const double positions[] = {0, r.gap588, 2.0 * r.gap588, 3.0 * r.gap588, r.overallLength};
    int wire = 0;
    for (const Card& c : cards) {
        if (c.name != "GW") continue;
        const auto& f = c.fields;
        EXPECT_EQ(f[0], wire + 1);
        EXPECT_EQ(static_cast<int>(f[1]) % 2, 1) << "segments must be odd";
        EXPECT_EQ(f[1], 51);
        EXPECT_EQ(f[2], f[5]);
        EXPECT_DOUBLE_EQ(f[2], positions[wire]);
        EXPECT_EQ(f[3], -f[6]);
        EXPECT_EQ(static_cast<Single>(f[6] - f[3]), lengths[wire]);
        EXPECT_EQ(f[4], 0);
        EXPECT_EQ(f[7], 0);
        EXPECT_DOUBLE_EQ(f[8], 0.010); // 20 mm across
        ++wire;
    }
    // The driven element (tag 2) fed on its centre segment; one frequency card per step.
    std::vector<double> frequencies;
    for (const Card& c : cards) {
        if (c.name == "EX") {
            EXPECT_EQ(c.fields[0], 0);
            EXPECT_EQ(c.fields[1], 2);
            EXPECT_EQ(c.fields[2], 26); // 25 segments on either side
        }
        if (c.name == "FR") {
            EXPECT_EQ(c.fields[1], 1);
            frequencies.push_back(c.fields[4]);
        }
        if (c.name == "LD") {
            EXPECT_EQ(c.fields[0], 5); // wire conductivity
        }
        if (c.name == "GE") {
            EXPECT_EQ(c.fields[0], 0); // no ground: free space
        }
    }
    ASSERT_EQ(frequencies.size(), 5u);
    EXPECT_EQ(static_cast<Single>(frequencies[2]), v.frequencyMHz);
    EXPECT_EQ(static_cast<Single>(frequencies[0]), 13.916f); // 0.98 x 14.2, as the card shows
    const double percent[] = {-2, -1, 0, 1, 2};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(frequencies[i], 14.2 * (1 + percent[i] / 100), 1e-5);
}

TEST(NecDeck, PatternRequestsCoverBothPlanesWithThePointsAskedFor) {
    const EntryValues v = values("144");
    for (int points : {8, 72, 360}) {
        const std::vector<Card> cards =
            readCards(deckText(designDeck(v.frequencyMHz, v.results, DeckOptions{8, 11, points})));
        int planes = 0;
        for (const Card& c : cards) {
            if (c.name != "RP") continue;
            const auto& f = c.fields;
            const bool horizontal = planes % 2 == 0;
            // NTH, NPH; theta and phi start at the horizon forward; one step is 1/points turn.
            EXPECT_EQ(f[1], horizontal ? 1 : points);
            EXPECT_EQ(f[2], horizontal ? points : 1);
            EXPECT_EQ(f[4], 90);
            EXPECT_EQ(f[5], 0);
            EXPECT_DOUBLE_EQ(horizontal ? f[7] : -f[6], 360.0 / points);
            ++planes;
        }
        EXPECT_EQ(planes, 10);
    }
}

TEST(NecDeck, RefusesWhatCannotBeModelled) {
    const EntryValues v = values("14.2");
    EXPECT_FALSE(refused(v.frequencyMHz, v.results, {20, 41, 360}));
    EXPECT_TRUE(refused(v.frequencyMHz, v.results, {20, 40, 360})); // even
    EXPECT_TRUE(refused(v.frequencyMHz, v.results, {0, 41, 360}));
    // 9.3 m / 41 segments is 227 mm: a radius above half of that breaks the wire model.
    EXPECT_FALSE(refused(v.frequencyMHz, v.results, {220, 41, 360}));
    EXPECT_TRUE(refused(v.frequencyMHz, v.results, {230, 41, 360}));
    const EntryValues negative = values("-14.2");
    EXPECT_TRUE(refused(negative.frequencyMHz, negative.results, {20, 41, 360}));
}

// The band's usual tube (40 mm below 10 MHz, 20 mm to 30, 12 mm to 100, 8 mm above), but never
// thicker than 0.004 wavelength, a standard size below that: 4 x 299.792458 / F mm.
TEST(NecDeck, DefaultDiameterByBand) {
    const struct {
        double mhz, mm;
    } cases[] = {
        {1, 40},       {3.6, 40},  {9.9999, 40}, {10, 20},   {14.2, 20},
        {29.9999, 20}, {30, 12},   {50.1, 12},   {99.9, 12}, // 0.004 wavelength: 12.004 mm
        {99.9999, 10},                                       // 11.9917 mm, under 12
        {100, 8},      {144.3, 8},                           // 8.31 mm
        {150, 6},                                            // 7.99 mm
        {222.1, 5},                                          // 5.40 mm
        {432.1, 2.5},                                        // 2.78 mm
        {902, 1.2},                                          // 1.33 mm
        {1296, 0.8},                                         // 0.925 mm
        {2304, 0.5},                                         // 0.520 mm
        {3400, 0.3},                                         // 0.353 mm
        {5760, 0.2},                                         // 0.208 mm
        {10368, 0.1},                                        // 0.116 mm
        {20000, 0.05},                                       // 0.0600 mm
    };
    for (const auto& c : cases) EXPECT_EQ(defaultDiameterMm(c.mhz), c.mm) << c.mhz;
    // Everywhere from 1 MHz to 10 GHz: at most 0.004 wavelength, and where that bounds it,
    // the next standard size down (the sizes stand at most 4:3 apart).
    for (int step = 0; step <= 1600; ++step) {
        const double mhz = std::pow(10.0, step / 400.0);
        const double bound = 0.004 * 299.792458 / mhz * 1000;
        const double mm = defaultDiameterMm(mhz);
        EXPECT_LE(mm, bound) << mhz;
        if (mm < 8) {
            EXPECT_GT(mm * 4 / 3 + 1e-12, bound) << mhz;
        }
    }
}

TEST(NecDeck, StandardDiametersBelowASize) {
    const struct {
        double mm, standard;
    } cases[] = {{8.31, 8},    {8, 8},      {7.99, 6},     {2.775, 2.5}, {1.3295, 1.2},
                 {1.19, 1},    {0.99, 0.8}, {0.3527, 0.3}, {0.116, 0.1}, {130, 120},
                 {1e-5, 1e-5}, {0, 0},      {-1, 0},       {INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(standardDiameterBelow(c.mm), c.standard) << c.mm;
}

// The band defaults on the 19 bands from 160 m to 3 cm: never thicker than 0.004 wavelength, so
// 51 segments everywhere (the shortest element, 132 / F metres, is 0.44 wavelength: 51
// segments of it are 0.0086 wavelength, more than the diameter).
TEST(NecSegmentation, TheBandDefaultIsAcceptedOnEveryBand) {
    for (const char* entry :
         {"1.8", "3.6", "7.1", "10.1", "14.2", "18.1", "21.2", "24.9", "28.5", "50.1", "144.3",
          "222.1", "432.1", "902", "1296", "2304", "3400", "5760", "10368"}) {
        const EntryValues v = values(entry);
        const double mm = defaultDiameterMm(v.frequencyMHz);
        EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, mm), 51) << entry;
        const DeckOptions options = deckOptionsFor(v.frequencyMHz, v.results, mm);
        EXPECT_EQ(options.segments, 51) << entry;
        EXPECT_TRUE(checkDesignDeck(v.frequencyMHz, v.results, options).ok()) << entry;
        // The deck carries the count on every wire, fed on the middle segment.
        for (const Card& card :
             readCards(deckText(designDeck(v.frequencyMHz, v.results, options)))) {
            if (card.name == "GW") {
                EXPECT_EQ(card.fields[1], 51) << entry;
            }
            if (card.name == "EX") {
                EXPECT_EQ(card.fields[2], 26) << entry;
            }
        }
    }
}

// Not only on the bands: every frequency from 1 MHz to 10 GHz, 400 steps a decade, takes
// its band's default, with a count that keeps the rule.
TEST(NecSegmentation, TheDefaultFitsEverywhereFromOneMegahertzToTenGigahertz) {
    for (int step = 0; step <= 1600; ++step) {
        const auto mhz = static_cast<Single>(std::pow(10.0, step / 400.0));
        const AntennaResults r = entryValues(std::to_string(mhz)).value().results;
        const double mm = defaultDiameterMm(mhz);
        const auto n = chosenSegments(mhz, r, mm);
        ASSERT_TRUE(n) << mhz << " MHz, " << mm << " mm";
        const double lambda = 299.792458 / mhz;
        EXPECT_EQ(*n % 2, 1) << mhz;
        EXPECT_GE(static_cast<double>(r.length132) / *n, mm / 1000) << mhz;
        EXPECT_LE(static_cast<double>(r.length150) / *n, lambda / 40) << mhz;
        EXPECT_LE(*n, 51) << mhz;
    }
}

// A diameter is refused only where even the coarsest count (21 on a half wave: a fortieth
// of a wavelength) has segments shorter than it; the limit quoted is itself accepted.
TEST(NecSegmentation, RefusedOnlyBeyondTheLimitItQuotes) {
    for (const char* entry : {"1.8", "14.2", "144.3", "1296", "10368", "20000"}) {
        const EntryValues v = values(entry);
        const double exact = static_cast<double>(v.results.length132) / 21 * 1000;
        const double quoted = largestDiameterMm(v.frequencyMHz, v.results);
        EXPECT_LE(quoted, exact) << entry;
        EXPECT_GT(quoted, exact * 0.99) << entry; // three digits, cut down
        EXPECT_TRUE(chosenSegments(v.frequencyMHz, v.results, quoted)) << entry;
        EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, quoted), 21) << entry;
        EXPECT_TRUE(chosenSegments(v.frequencyMHz, v.results, exact * 0.999999)) << entry;
        EXPECT_FALSE(chosenSegments(v.frequencyMHz, v.results, exact * 1.000001)) << entry;
        // The message for a thicker element quotes the limit, and that text reads back as
        // a diameter the rule accepts.
        const double thick = exact * 1.01;
        const Result<void> check = checkDesignDeck(
            v.frequencyMHz, v.results, deckOptionsFor(v.frequencyMHz, v.results, thick));
        ASSERT_FALSE(check) << entry;
        const std::string* problem = &check.message();
        const std::size_t at = problem->find("at most ");
        ASSERT_NE(at, std::string::npos) << *problem;
        double said = 0;
        const char* start = problem->c_str() + at + 8;
        auto read = std::from_chars(start, problem->c_str() + problem->size(), said);
        ASSERT_TRUE(read.ec == std::errc{}) << *problem;
        EXPECT_EQ(std::string(read.ptr, 4), " mm)") << *problem;
        EXPECT_TRUE(chosenSegments(v.frequencyMHz, v.results, said)) << *problem;
        EXPECT_FALSE(
            refused(v.frequencyMHz, v.results, deckOptionsFor(v.frequencyMHz, v.results, said)))
            << *problem;
    }
    // 1296 MHz: the fixed 51 segments once quoted "at most 2 mm" and refused 1.999 mm.
    const EntryValues v = values("1296");
    EXPECT_TRUE(chosenSegments(v.frequencyMHz, v.results, 1.999));
    EXPECT_TRUE(chosenSegments(v.frequencyMHz, v.results, 4.85)); // 101.85 mm / 21 = 4.8501
    EXPECT_FALSE(chosenSegments(v.frequencyMHz, v.results, 4.86));
}

TEST(NecSegmentation, ThinElementsKeepTheFullCount) {
    const EntryValues v = values("14.2");
    for (double mm : {1e-6, 0.5, 20.0, 182.0}) // 9.296 m / 51 = 182.3 mm
        EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, mm), 51) << mm;
    // 9296 mm / 183 mm is 50.8: 51 no longer fits and 50 is even.
    EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, 183), 49);
    // A diameter that is zero, negative or infinite gives no count at all; in particular, zero
    // isn't treated as a very thin wire with 51 segments.
    EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, 0), std::nullopt);
    EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, -1), std::nullopt);
    EXPECT_EQ(chosenSegments(v.frequencyMHz, v.results, INFINITY), std::nullopt);
}

TEST(NecDeck, FrequenciesBelowOneMegahertzAreRefused) {
    const struct {
        const char* entry;
        bool refused;
    } cases[] = {{"1", false}, {"0.999", true}, {"0.01", true}, {"1e-30", true}, {"1.8", false}};
    for (const auto& c : cases) {
        const EntryValues v = values(c.entry);
        const Result<void> check = checkDesignDeck(v.frequencyMHz, v.results,
                                                   deckOptionsFor(v.frequencyMHz, v.results, 40));
        EXPECT_EQ(!check, c.refused) << c.entry;
        if (c.refused) {
            ASSERT_FALSE(check);
            EXPECT_NE(check.message().find("below 1 MHz"), std::string::npos) << check.message();
        }
    }
}

// 10 s, plus 20 s for each frequency per 1000 segments cubed.
TEST(NecDeck, DefaultTimeLimitFromTheDecksSize) {
    auto deck = [](const std::vector<int>& segments, const std::vector<int>& steps) {
        NecDeck d;
        int tag = 0;
        for (int n : segments) d.wires.push_back({++tag, n, 0, 0, 0, 0, 1, 0, 0.01});
        for (int n : steps) {
            d.run.emplace_back(FrequencyCard{n, 14, 0.1});
            d.run.emplace_back(ExecuteCard{});
        }
        return d;
    };
    const struct {
        NecDeck deck;
        double seconds;
    } cases[] = {
        {NecDeck{}, 10},
        // 255 segments, five frequencies: 10 s + 20 s x 5 x 0.255^3.
        {deck({51, 51, 51, 51, 51}, {1, 1, 1, 1, 1}), 10 + 20 * 5 * 0.255 * 0.255 * 0.255},
        // 1000 segments, a sweep of 11 frequencies on one card.
        {deck({500, 300, 200}, {11}), 10 + 20 * 11},
        // A card of no steps is still a frequency.
        {deck({1000}, {0}), 10 + 20},
    };
    for (const auto& c : cases) EXPECT_NEAR(defaultTimeLimitSeconds(c.deck), c.seconds, 1e-9);
}

TEST(NecDeck, OverGround) {
    const EntryValues v = values("14.2");
    DeckOptions options(20, 51, 360);
    options.ground = GroundModel{15, 13, 0.005, false};
    const std::vector<Card> cards =
        readCards(deckText(designDeck(v.frequencyMHz, v.results, options)));
    int rp = 0, gn = 0, ld = 0;
    for (const Card& c : cards) {
        if (c.name == "GW") {
            EXPECT_EQ(c.fields[4], 15); // horizontal, 15 m up
            EXPECT_EQ(c.fields[7], 15);
        }
        if (c.name == "GE") {
            EXPECT_EQ(c.fields[0], 1);
        }
        if (c.name == "GN") {
            ++gn;
            // Sommerfeld-Norton, no radials, dielectric constant and conductivity.
            EXPECT_EQ(c.fields, (std::vector<double>{2, 0, 0, 0, 13, 0.005}));
        }
        if (c.name == "LD") ++ld;
        if (c.name == "RP") {
            // From the forward horizon up over the zenith to the back horizon; then, 15 m
            // being 0.7 wavelength (lobes some 40 degrees apart), up to the zenith in tenths.
            EXPECT_EQ(c.fields, rp % 2 == 0
                                    ? (std::vector<double>{0, 721, 1, 1000, 90, 0, -0.25, 0})
                                    : (std::vector<double>{0, 901, 1, 1000, 90, 0, -0.1, 0}));
            ++rp;
        }
    }
    EXPECT_EQ(gn, 1);
    EXPECT_EQ(ld, 1);
    EXPECT_EQ(rp, 10);

    // The elements must stand clear of the ground.
    for (double height : {0.0, -1.0, 0.005, double(NAN), double(INFINITY)}) {
        options.ground->heightM = height;
        EXPECT_TRUE(refused(v.frequencyMHz, v.results, options)) << height;
    }
    options.ground->heightM = 0.011;
    EXPECT_FALSE(refused(v.frequencyMHz, v.results, options));
}

// The take-off cut: lobes lambda / (2 h) radians apart near the horizon, 20 steps a lobe at
// least, in steps of 0.1, 0.05, 0.02, 0.01, 0.005, 0.002 or 0.001 degree; up to the zenith
// while the quarter-degree cut resolves the lobes (20 of its steps a lobe: h up to 5.7
// wavelengths), else up to sin(elevation) = 2 lambda / h with the back as well.
TEST(NecDeck, TheTakeOffCutFollowsTheLobes) {
    const double lambda14 = 299.792458 / 14.2;
    const struct {
        double heightM, mhz;
        double step;
        int points;
        bool back;
    } cases[] = {
        // 0.69380 m: lobes 0.6625 deg apart, a 20th 0.0331; asin(0.046253) = 2.6511 deg.
        {30, 432.1, 0.02, 134, true},
        // 21.112 m: lobes 0.6048 deg apart, a 20th 0.0302; asin(0.042224) = 2.41999 deg.
        {1000, 14.2, 0.02, 122, true},
        // 0.7 wavelength: lobes 40 deg apart.
        {15, 14.2, 0.1, 901, false},
        // 5 wavelengths: a 20th of a lobe is 0.2865 deg, the quarter-degree cut resolves it.
        {5 * lambda14, 14.2, 0.1, 901, false},
        // 6 wavelengths: 0.2387 deg, it does not; asin(1/3) = 19.471 deg.
        {6 * lambda14, 14.2, 0.1, 196, true},
        // 1000 wavelengths: 0.001432 deg; asin(0.002) = 0.114592 deg.
        {1000 * lambda14, 14.2, 0.001, 116, true},
    };
    for (const auto& c : cases) {
        const TakeOffCut cut = takeOffCut(c.heightM, c.mhz);
        EXPECT_EQ(cut.stepDeg, c.step) << c.heightM << " m " << c.mhz;
        EXPECT_EQ(cut.points, c.points) << c.heightM << " m " << c.mhz;
        EXPECT_EQ(cut.withBack, c.back) << c.heightM << " m " << c.mhz;
    }
}

// Heights of more than 1000 wavelengths are refused, saying so.
TEST(NecDeck, HeightsBeyondAnyMastAreRefused) {
    const EntryValues v = values("14.2");
    DeckOptions options(20, 51, 360);
    const struct {
        double heightM;
        bool refused;
    } cases[] = {{15, false}, {21112, false}, {21113, true}, {1e9, true}};
    for (const auto& c : cases) {
        options.ground = GroundModel{c.heightM, 13, 0.005, false};
        const Result<void> check = checkDesignDeck(v.frequencyMHz, v.results, options);
        EXPECT_EQ(!check, c.refused) << c.heightM;
        if (!check) {
            EXPECT_NE(check.message().find("heights above 1000 wavelengths (21.1 km) are not "
                                           "analysed"),
                      std::string::npos)
                << check.message();
        }
    }
}

TEST(NecOutput, ReadsFeedAndPatternsOfEachFrequency) {
    const NecOutput out = fixtureOutput();
    ASSERT_EQ(out.frequencies.size(), 5u);
    const double mhz[] = {13.916, 14.058, 14.2, 14.342, 14.484};
    for (std::size_t i = 0; i < 5; ++i) {
        const FrequencyOutput& f = out.frequencies[i];
        EXPECT_DOUBLE_EQ(f.frequencyMHz, mhz[i]);
        ASSERT_EQ(f.feedImpedances.size(), 1u);
        ASSERT_EQ(f.patterns.size(), 2u);
        for (const auto& table : f.patterns) EXPECT_EQ(table.size(), 8u);
    }
    // As printed in the fixture: the first and the design frequency's feed.
    EXPECT_EQ(out.frequencies[0].feedImpedances[0], std::complex<double>(28.025, -13.447));
    EXPECT_EQ(out.frequencies[2].feedImpedances[0], std::complex<double>(24.879, 15.114));
    // The design frequency's horizontal cut, and a null printed as -999.99.
    const auto& h = out.frequencies[2].patterns[0];
    EXPECT_EQ(h[0].theta, 90);
    EXPECT_EQ(h[0].phi, 0);
    EXPECT_EQ(h[0].gainDb, 10.81);
    EXPECT_EQ(h[1].phi, 45);
    EXPECT_EQ(h[1].gainDb, -0.06);
    EXPECT_EQ(h[2].gainDb, -999.99);
    EXPECT_EQ(h[4].gainDb, -4.24);
    const auto& vert = out.frequencies[2].patterns[1];
    EXPECT_EQ(vert[1].theta, 45);
    EXPECT_EQ(vert[1].phi, 0);
    // The power budget of each frequency, as printed.
    const PowerBudget& first = out.frequencies[0].power;
    EXPECT_EQ(first.input, 1.4502E-02);
    EXPECT_EQ(first.radiated, 1.4409E-02);
    EXPECT_EQ(first.structureLoss, 9.3208E-05);
    EXPECT_EQ(first.networkLoss, 0);
    EXPECT_EQ(out.frequencies[1].power.input, 1.8904E-02);
    for (const FrequencyOutput& f : out.frequencies) {
        EXPECT_GT(f.power.radiated, 0);
        EXPECT_LT(f.power.radiated, f.power.input);
    }
}

TEST(NecOutput, AFailingRunOrBrokenTextIsAnErrorNamingIt) {
    const std::string good = fixture("yagi-14.2-small.out");
    auto error = [](const std::string& text) {
        const Result<NecOutput> read = readNecOutput(text, fixtureDeck());
        return read ? std::string() : read.message();
    };
    EXPECT_EQ(error(fixture("no-such-tag.out")),
              "the simulator stopped: NO SEGMENT HAS AN ITAG OF 7");
    EXPECT_EQ(error(""), "the simulator wrote nothing");
    // Cut short in the middle of a run: no end, so nothing is taken from it.
    EXPECT_NE(error(good.substr(0, good.size() / 2)).find("the simulator stopped"),
              std::string::npos);
    // A pattern line that does not read.
    std::string broken = good;
    std::size_t at = broken.find("   90.00     45.00");
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, 18, "   90.00     4x.00");
    EXPECT_NE(error(broken).find("a pattern line at line"), std::string::npos) << error(broken);
    // An impedance line cut short.
    broken = good;
    at = broken.find("2.8025E+01");
    broken.replace(at, broken.find('\n', at) - at, "");
    EXPECT_NE(error(broken).find("an input parameter line"), std::string::npos);
    // A power budget without its radiated power, or with a figure that does not read.
    broken = good;
    at = broken.find("RADIATED POWER=");
    broken.replace(at, broken.find('\n', at) + 1 - at, "");
    EXPECT_NE(error(broken).find("a power budget at line"), std::string::npos) << error(broken);
    broken = good;
    at = broken.find("STRUCTURE LOSS=  ");
    broken.replace(at + 17, 3, "x.y");
    EXPECT_NE(error(broken).find("a power budget at line"), std::string::npos) << error(broken);
    // A frequency without its budget, or with two.
    broken = good;
    at = broken.find("---------- POWER BUDGET");
    broken.replace(at, 23, "---------- NO BUDGET----");
    EXPECT_EQ(error(broken), "the simulator gave 0 power budgets at one frequency, not 1");
    broken = good;
    at = broken.find("---------- POWER BUDGET");
    const std::size_t end = broken.find("Percent", at);
    broken.insert(at, broken.substr(at, end - at) + "Percent\n");
    EXPECT_EQ(error(broken), "the simulator gave 2 power budgets at one frequency, not 1");
}

// A line the simulator wrote, as a message quotes it: trimmed, and cut after 200 bytes but
// never inside a character, whatever path quotes it.
TEST(NecOutput, AQuotedLineIsCutToTwoHundredBytes) {
    const std::string x200(200, 'x');
    const struct {
        std::string line, quoted;
    } cases[] = {
        {"  ERROR IN DECK \r", "ERROR IN DECK"},
        {" \t ", ""},
        {x200, x200},
        {x200 + "y", x200 + "..."},
        {"  " + x200 + "  ", x200}, // the blanks are not counted
        {std::string(199, 'x') + "\xc3\xb1", std::string(199, 'x') + "..."},     // n tilde
        {std::string(198, 'x') + "\xe2\x9c\x93", std::string(198, 'x') + "..."}, // check mark
        {std::string(197, 'x') + "\xf0\x9f\x93\xa1", std::string(197, 'x') + "..."},
        {x200 + "\xc3\xb1", x200 + "..."},
        {std::string(198, 'x') + "\xc3\xb1z", std::string(198, 'x') + "\xc3\xb1..."},
        {std::string(1000000, 'x'), x200 + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedLine(c.line), c.quoted) << c.line.size();

    // The run that stopped on a line of a million bytes, status 0: the same cut.
    const Result<NecOutput> read = readNecOutput(std::string(1000000, 'x'), fixtureDeck());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(), "the simulator stopped: " + x200 + "...");
    const Result<NecOutput> last =
        readNecOutput("  FIRST\n" + std::string(300, 'y') + "  \n\n", fixtureDeck());
    ASSERT_FALSE(last.ok());
    EXPECT_EQ(last.message(), "the simulator stopped: " + std::string(200, 'y') + "...");
}

TEST(Figures, FromTheFixture) {
    const NecOutput out = fixtureOutput();
    const std::vector<double> asked = {13.916, 14.058, 14.2, 14.342, 14.484};
    auto figures = analysisFigures(out, asked);
    ASSERT_TRUE(figures) << figures.message();
    const AnalysisFigures& a = (*figures)[2];
    EXPECT_EQ(a.forwardGainDbi, 10.81);
    EXPECT_NEAR(a.frontToBackDb, 10.81 + 4.24, 1e-9);
    EXPECT_EQ(a.horizontal.peakAngle, 0);
    EXPECT_EQ(a.frequencyMHz, 14.2);
}

// The output must be what its deck asked for: the frequencies, a feed per source, a table per
// pattern request with its points at its angles. The fixture read against decks that ask for
// something else, each different in one way.
TEST(NecOutput, WhatTheSimulatorGaveIsCheckedAgainstTheDeck) {
    const std::string text = fixture("yagi-14.2-small.out");
    auto each = [](NecDeck deck, auto change) {
        for (RunCard& card : deck.run) change(card);
        return deck;
    };
    auto patterns = [&](auto change) {
        return each(fixtureDeck(), [&](RunCard& card) {
            if (auto* p = std::get_if<PatternCard>(&card)) change(*p);
        });
    };
    NecDeck fewer = fixtureDeck();
    fewer.run.resize(fewer.run.size() - 4); // the last frequency's three cards and one more
    NecDeck oneTable = fixtureDeck();
    std::erase_if(oneTable.run, [](const RunCard& card) {
        const auto* p = std::get_if<PatternCard>(&card);
        return p && p->thetaPoints > 1;
    });
    NecDeck twoSources = fixtureDeck();
    for (std::size_t i = twoSources.run.size(); i-- > 0;)
        if (std::holds_alternative<VoltageSourceCard>(twoSources.run[i]))
            twoSources.run.insert(twoSources.run.begin() + static_cast<std::ptrdiff_t>(i),
                                  VoltageSourceCard{3, 6});
    const struct {
        const char* what;
        NecDeck deck;
        const char* failure;
    } cases[] = {
        {"as asked", fixtureDeck(), ""},
        {"sixteen directions a plane", patterns([](PatternCard& p) {
             (p.thetaPoints > 1 ? p.thetaPoints : p.phiPoints) = 16;
             (p.thetaPoints > 1 ? p.thetaStep : p.phiStep) /= 2;
         }),
         "a pattern table has 8 points, not 16"},
        {"other directions", patterns([](PatternCard& p) { p.phiStep = p.phiStep == 0 ? 0 : 40; }),
         "a pattern table is not at the angles asked for"},
        {"four frequencies", fewer, "the simulator gave 5 frequencies, not 4"},
        {"another frequency",
         each(fixtureDeck(),
              [](RunCard& card) {
                  if (auto* f = std::get_if<FrequencyCard>(&card); f && f->startMHz > 14.4)
                      f->startMHz = 14.6;
              }),
         "the simulator ran at another frequency than asked for"},
        {"one plane", oneTable, "the simulator gave 2 pattern tables at one frequency, not 1"},
        {"two sources", twoSources, "the simulator gave 1 feed points at one frequency, not 2"},
    };
    for (const auto& c : cases) {
        const Result<NecOutput> read = readNecOutput(text, c.deck);
        EXPECT_EQ(read ? "" : read.message(), std::string(c.failure)) << c.what;
    }
}

// The fixture's design-frequency figures with one number replaced: a figure that is not a
// figure fails the whole frequency, naming it.
TEST(Figures, OnlyFiniteAndPhysicalFiguresAreGiven) {
    const std::string good = fixture("yagi-14.2-small.out");
    const std::string feed = "2.4879E+01  1.5114E+01";
    const std::string forward = "   90.00      0.00   -999.99    10.81    10.81";
    ASSERT_NE(good.find(feed), std::string::npos);
    ASSERT_NE(good.find(forward), std::string::npos);
    const struct {
        std::string from, to;
        bool usable;
    } cases[] = {
        {feed, feed, true},
        {feed, "nan  1.5114E+01", false},
        {feed, "inf  1.5114E+01", false},
        {feed, "-inf  1.5114E+01", false},
        {feed, "0.0000E+00  1.5114E+01", false},
        {feed, "-2.4879E+01  1.5114E+01", false},
        {feed, "1.0000E+308  1.5114E+01", false},
        {feed, "2.0000E+06  1.5114E+01", false},
        {feed, "2.4879E+01  -1.0000E+308", false},
        {feed, "2.4879E+01  nan", false},
        {feed, "1.0000E+05  1.5114E+01", true}, // thin wire: high but a resistance
        {forward, "   90.00      0.00   -999.99    10.81  -999.99", false},
        {forward, "   90.00      0.00   -999.99    10.81      nan", false},
        {forward, "   90.00      0.00   -999.99    10.81      inf", false},
        {forward, "   90.00      0.00   -999.99    10.81    45.00", false},
        {forward, "   90.00      0.00   -999.99    10.81  -150.00", false},
        {forward, "   90.00      0.00   -999.99    10.81   -60.00", true},
    };
    for (const auto& c : cases) {
        std::string text = good;
        const std::size_t at = text.find(c.from);
        text.replace(at, c.from.size(), c.to);
        const Result<NecOutput> read = readNecOutput(text, fixtureDeck());
        ASSERT_TRUE(read) << c.to;
        auto figures = analysisFigures(*read, {13.916, 14.058, 14.2, 14.342, 14.484});
        EXPECT_EQ(figures.ok(), c.usable) << c.to;
        if (!c.usable && !figures) {
            EXPECT_EQ(
                figures.message().rfind("the simulator gave no usable figures at 14.2 MHz (", 0),
                0u)
                << figures.message();
        }
    }
    // An efficiency beyond 100 % or at none is not one either.
    AnalysisFigures a =
        analysisFigures(fixtureOutput(), {13.916, 14.058, 14.2, 14.342, 14.484}).value()[2];
    for (double e : {0.5, 1.0, 1e-7}) {
        a.efficiency = e;
        EXPECT_TRUE(usableFigures(a).ok()) << e;
    }
    for (double e : {0.0, 1.2, -0.1, double(NAN)}) {
        a.efficiency = e;
        EXPECT_FALSE(usableFigures(a).ok()) << e;
    }
}

// A gain that is not a number anywhere in a table, not only where a figure is taken, fails
// the frequency it is at: in free space and over ground alike.
TEST(Figures, EveryPatternPointMustBeANumber) {
    const std::vector<double> sweep = {13.916, 14.058, 14.2, 14.342, 14.484};
    const NecOutput good = fixtureOutput();
    ASSERT_EQ(good.frequencies.size(), sweep.size());
    ASSERT_TRUE(analysisFigures(good, sweep).ok());
    ASSERT_TRUE(groundFigures(good, sweep).ok());
    auto failsAt = [](const auto& result, double mhz, const char* prefix) {
        if (result.ok()) return std::string("passed");
        const std::string expected = "the simulator gave no usable figures at " +
                                     formattedText("%g", mhz) + " MHz (" + prefix +
                                     "a pattern gain that is not a number, at theta ";
        return result.message().rfind(expected, 0) == 0 ? std::string() : result.message();
    };
    int spoiled = 0;
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)})
        for (std::size_t f = 0; f < good.frequencies.size(); ++f)
            for (std::size_t t = 0; t < good.frequencies[f].patterns.size(); ++t)
                for (std::size_t k = 0; k < good.frequencies[f].patterns[t].size(); ++k) {
                    NecOutput out = good;
                    out.frequencies[f].patterns[t][k].gainDb = bad;
                    const std::string where = formattedText("%g at frequency %zu, table %zu, "
                                                            "point %zu",
                                                            bad, f, t, k);
                    EXPECT_EQ(failsAt(analysisFigures(out, sweep), sweep[f], ""), "") << where;
                    EXPECT_EQ(failsAt(groundFigures(out, sweep), sweep[f], "over ground: "), "")
                        << where;
                    ++spoiled;
                }
    EXPECT_EQ(spoiled, 3 * 5 * 2 * 8); // every point of the fixture's two planes
}

// With g = |z - 50| / |z + 50| the ratio is (1 + g) / (1 - g). For 25 ohm g is 1/3, which gives 2;
// for 50 + 50j it is 0.447, which gives 2.618; for a short circuit it is 1 and the ratio is
// infinite.
TEST(Figures, StandingWaveRatio) {
    const struct {
        std::complex<double> z;
        double swr;
    } cases[] = {
        {{50, 0}, 1}, {{25, 0}, 2}, {{100, 0}, 2}, {{50, 50}, 2.618034}, {{0, 0}, INFINITY}};
    for (const auto& c : cases) {
        // Infinity needs its own branch: EXPECT_NEAR would subtract infinity from infinity and get
        // NaN, which always fails.
        if (std::isinf(c.swr))
            EXPECT_TRUE(std::isinf(standingWaveRatio(c.z, 50)));
        else
            EXPECT_NEAR(standingWaveRatio(c.z, 50), c.swr, 1e-6) << c.z;
    }
}

// A cos^2 lobe (in power), rotated by `peak`: 3 dB down where cos = 10^(-3/20), at
// +-44.93 degrees.
PlaneCut cosineLobe(int points, double peakDegrees) {
    PlaneCut cut;
    for (int k = 0; k < points; ++k) {
        // Point k lies at k * 360 / points degrees, measured here from the lobe's peak and turned
        // into radians.
        const double a = (k * 360.0 / points - peakDegrees) * std::numbers::pi / 180;
        const double c = std::cos(a);
        // The top is 10 dBi. Where the cosine is not positive the cut gets the simulator's null
        // value, and the floor of 1e-9 bounds the logarithm for tiny cosines.
        cut.gainDb.push_back(c > 0 ? 10 + 20 * std::log10(std::max(c, 1e-9)) : -999.99);
    }
    return cut;
}

TEST(Figures, PeakAndHalfPowerBeamwidth) {
    for (double peak : {0.0, 30.0, 180.0, -90.0}) {
        const PlaneFigures f = planeFigures(cosineLobe(360, peak));
        EXPECT_EQ(f.peakGainDb, 10);
        // Angles come back signed: a peak at point 270 of 360 is given as -90, while straight back
        // stays +180.
        EXPECT_EQ(f.peakAngle, peak == -90.0 ? -90.0 : peak);
        ASSERT_TRUE(f.beamwidth);
        // Twice 44.93 degrees, or 89.86. The points are a whole degree apart, so the 0.01
        // tolerance can be met only by interpolating between them.
        const double expected = 2 * std::acos(std::pow(10, -3.0 / 20)) * 180 / std::numbers::pi;
        EXPECT_NEAR(*f.beamwidth, expected, 0.01) << peak;
    }
    PlaneCut round;
    round.gainDb.assign(36, 2.0);
    // A round pattern never falls by 3 dB, so there is no beamwidth to give, and its peak is
    // reported as forward.
    EXPECT_FALSE(planeFigures(round).beamwidth);
    EXPECT_EQ(planeFigures(round).peakAngle, 0);
}

// Gains come to 0.01 dB, so a broad top is flat over a few points: its middle is the peak.
TEST(Figures, AFlatTopPointsAtItsMiddle) {
    // The top may run across the start of the cut: points 359, 0 and 1 have their middle at 0,
    // where a plain average of the indices would give 120. Point 271 comes back as 271 - 360 =
    // -89.
    const struct {
        std::vector<int> flat; // points at the top, of 360
        double angle;
    } cases[] = {{{179, 180, 181}, 180}, {{178, 179, 180, 181, 182}, 180},
                 {{359, 0, 1}, 0},       {{358, 359, 0, 1, 2}, 0},
                 {{30, 31, 32}, 31},     {{90}, 90},
                 {{270, 271, 272}, -89}};
    for (const auto& c : cases) {
        PlaneCut cut;
        cut.gainDb.assign(360, -5.0);
        for (int k : c.flat) cut.gainDb[static_cast<std::size_t>(k)] = 7.25;
        const PlaneFigures f = planeFigures(cut);
        EXPECT_EQ(f.peakAngle, c.angle) << c.flat.front();
        EXPECT_EQ(f.peakGainDb, 7.25);
    }
}

// Over perfect ground a horizontal dipole h up radiates broadside as |sin(2 pi h / lambda *
// sin(elevation))|: at h = lambda / 2 the peak is at 30 degrees, at lambda / 4 straight up
// (a flat top over the zenith, at 0.01 dB).
TEST(Figures, TakeOffAngleFromAnElevationCut) {
    const struct {
        double heightWavelengths, takeOff;
    } cases[] = {{0.5, 30}, {0.25, 90}, {0.4, 38.68}}; // asin(1 / (4 * 0.4))
    for (const auto& c : cases) {
        ElevationCut cut;
        for (int k = 0; k <= 180; ++k) {
            // k runs from the forward horizon over the zenith to the back, so beyond 90 the
            // elevation falls again: k = 150 is 30 degrees up, behind.
            const double e = (k <= 90 ? k : 180 - k) * std::numbers::pi / 180;
            const double field =
                std::fabs(std::sin(2 * std::numbers::pi * c.heightWavelengths * std::sin(e)));
            // Printed to 0.01 dB, as the simulator does, with a null as -999.99.
            const double db =
                field > 1e-9 ? std::round(100 * (8 + 20 * std::log10(field))) / 100 : -999.99;
            cut.gainDb.push_back(db);
        }
        const GroundFigures g = elevationFigures(cut);
        EXPECT_NEAR(g.takeOffDeg, c.takeOff, 1) << c.heightWavelengths;
        // For 0.4 wavelengths the nearest point, 39 degrees, is about 0.0005 dB below the true
        // top; rounding to 0.01 dB brings it back to exactly 8.
        EXPECT_EQ(g.takeOffGainDbi, 8);
        EXPECT_NEAR(g.frontToBackDb, 0, 1e-9); // symmetric: as much back as forward
    }
}

// A horizontal antenna h up over a reflecting ground, its own pattern falling slowly with
// the elevation: |sin(2 pi h / lambda sin e)| cos e in field, printed to 0.01 dB as the
// simulator does. The lowest lobe peaks where 2 pi h / lambda sin e = pi / 2 less a little
// (the cos e), and at 40 wavelengths the lobes are 0.72 degree apart: the quarter-degree cut
// alone misses the peak.
double groundGain(double heightWavelengths, double elevationDeg) {
    const double e = elevationDeg * std::numbers::pi / 180;
    const double field =
        std::fabs(std::sin(2 * std::numbers::pi * heightWavelengths * std::sin(e))) * std::cos(e);
    return field > 1e-9 ? std::round(100 * (10 + 20 * std::log10(field))) / 100 : -999.99;
}

// The lowest lobe's peak, by a dense search of the same function (no rounding).
double lowestLobePeak(double heightWavelengths) {
    double best = 0, bestField = -1;
    for (long k = 0; static_cast<double>(k) * 1e-5 < 90 / heightWavelengths; ++k) {
        const double e = static_cast<double>(k) * 1e-5;
        const double r = e * std::numbers::pi / 180;
        const double field =
            std::fabs(std::sin(2 * std::numbers::pi * heightWavelengths * std::sin(r))) *
            std::cos(r);
        if (field > bestField) {
            bestField = field;
            best = e;
        }
    }
    return best;
}

TEST(Figures, TakeOffOnTheLowAngleCutWhereTheLobesAreNarrow) {
    for (double h : {6.0, 40.0, 400.0}) {
        ElevationCut coarse;
        for (int k = 0; k < groundCutPoints; ++k)
            coarse.gainDb.push_back(groundGain(h, k <= 360 ? k * 0.25 : 180 - k * 0.25));
        // As the deck asks for it at this height (14.2 MHz: lambda 21.112 m).
        const TakeOffCut asked = takeOffCut(h * 299.792458 / 14.2, 14.2);
        ASSERT_TRUE(asked.withBack) << h;
        LowAngleCut low;
        low.stepDeg = asked.stepDeg;
        for (int k = 0; k < asked.points; ++k) {
            low.forward.push_back(groundGain(h, k * asked.stepDeg));
            low.back.push_back(groundGain(h, k * asked.stepDeg) - 12); // a weaker back
        }
        const double peak = lowestLobePeak(h);
        const GroundFigures g = elevationFigures(coarse, &low);
        EXPECT_NEAR(g.takeOffDeg, peak, 0.05 * std::min(1.0, 10 / h)) << h;
        EXPECT_NEAR(g.frontToBackDb, 12, 0.1) << h;
        // The -3 dB points of the lowest lobe, where the field is 1/sqrt(2) of its peak:
        // 2 pi h sin e = pi / 4 and 3 pi / 4 near enough.
        const double low3 = std::asin(1.0 / (8 * h)) * 180 / std::numbers::pi;
        const double high3 = std::asin(3.0 / (8 * h)) * 180 / std::numbers::pi;
        ASSERT_TRUE(g.beamwidth) << h;
        EXPECT_NEAR(*g.halfPowerLow, low3, 0.05 * std::min(1.0, 10 / h)) << h;
        EXPECT_NEAR(*g.halfPowerHigh, high3, 0.05 * std::min(1.0, 10 / h)) << h;
        // The quarter-degree cut alone is off by more.
        if (h >= 40) {
            EXPECT_GT(std::fabs(elevationFigures(coarse).takeOffDeg - peak), 0.1) << h;
        }
    }
}

// A lobe above the low-angle cut that is higher than all of it is the take-off's; a flat top
// over the zenith is a lobe straight up, never an angle past 90.
TEST(Figures, TakeOffAboveTheLowAngleCutAndAtTheZenith) {
    ElevationCut coarse;
    coarse.gainDb.assign(groundCutPoints, 0.0);
    LowAngleCut low;
    low.stepDeg = 0.1;
    low.forward.assign(51, 5.0); // up to 5 degrees
    low.forward[20] = 6;
    coarse.gainDb[8] = 5; // 2 degrees: inside the low-angle cut, which has it finer
    EXPECT_NEAR(elevationFigures(coarse, &low).takeOffDeg, 2, 1e-9);
    coarse.gainDb[120] = 7; // 30 degrees
    EXPECT_NEAR(elevationFigures(coarse, &low).takeOffDeg, 30, 1e-9);
    EXPECT_EQ(elevationFigures(coarse, &low).takeOffGainDbi, 7);

    // Flat from 85 degrees forward to 110 (70 on the back): straight up.
    ElevationCut up;
    up.gainDb.assign(groundCutPoints, -3.0);
    for (int k = 340; k <= 440; ++k) up.gainDb[static_cast<std::size_t>(k)] = 9;
    EXPECT_EQ(elevationFigures(up).takeOffDeg, 90);
    LowAngleCut toTheZenith;
    toTheZenith.stepDeg = 0.1;
    toTheZenith.forward.assign(901, -3.0);
    for (int k = 850; k <= 900; ++k) toTheZenith.forward[static_cast<std::size_t>(k)] = 9;
    EXPECT_EQ(elevationFigures(up, &toTheZenith).takeOffDeg, 90);
    // Rising to the zenith and on over it: the forward side's highest is the zenith.
    for (int k = 0; k < groundCutPoints; ++k) up.gainDb[static_cast<std::size_t>(k)] = k / 100.0;
    EXPECT_EQ(elevationFigures(up).takeOffDeg, 90);
}

TEST(Figures, GroundRowsMarked) {
    const double lambda = 299.792458 / 14.2; // 21.11 m: an eighth is 2.64 m
    const struct {
        double heightM, takeOff, gain;
        std::vector<std::string> marks;
    } cases[] = {
        {15, 17.6, 15.1, {}},
        {2.7, 40, 9, {}},
        {2.6, 40, 9, {"lower than 1/8 wavelength"}},
        {5, 45, 9, {}},
        {5, 45.1, 9, {"take-off above 45 deg"}},
        {0.5, 89.9, -4.8, {"lower than 1/8 wavelength", "take-off above 45 deg", "gain collapsed"}},
        {30, 9, 2.1, {"gain collapsed"}},
    };
    for (const auto& c : cases) {
        GroundFigures g;
        g.frequencyMHz = 14.2;
        g.takeOffDeg = c.takeOff;
        g.takeOffGainDbi = c.gain;
        EXPECT_EQ(groundRowMarks(g, c.heightM), c.marks) << c.heightM << " " << lambda;
    }
}

TEST(Figures, RowsMarkedWhereTheLobeOrTheGainFails) {
    AnalysisFigures a;
    a.frequencyMHz = 432.1;
    a.forwardGainDbi = 9.5;
    a.efficiency = 0.97;
    EXPECT_TRUE(rowMarks(a).empty());
    const struct {
        // Peak angles in degrees, gain in dBi and efficiency as a fraction. Each row sets all
        // four, so nothing carries over from the row before.
        double azimuth, elevation, gain, efficiency;
        // The marks come in a fixed order: the lobe first, then the gain, then the efficiency.
        // +180 and -180 both count as straight back, and an elevation of 4 degrees isn't marked.
        std::vector<std::string> marks;
        const char* direction;
    } cases[] = {
        {180, 180, -12.5, 0.97, {"lobe straight back", "gain collapsed"}, "straight back"},
        {-180, 180, 5, 0.97, {"lobe straight back"}, "straight back"},
        {180,
         104.5,
         -12.5,
         0.97,
         {"lobe back in azimuth", "gain collapsed"},
         "straight back in azimuth and 104 degrees off the boom in elevation"},
        {51,
         0,
         2.5,
         0.97,
         {"lobe 51 deg off in azimuth"},
         "51 degrees off the boom in azimuth and 0 degrees off the boom in elevation"},
        {0, 30, 9, 0.97, {"lobe 30 deg off in elevation"}, nullptr},
        {0, 4, 2.1, 0.97, {"gain collapsed"}, nullptr},
        {0, 0, -60, 1.7e-6, {"gain collapsed", "efficiency 0.00017 %"}, nullptr},
        {0, 0, 9, 0.5, {"efficiency 50.0 %"}, nullptr},
        {0, 0, 9, 0.8, {}, nullptr},
    };
    for (const auto& c : cases) {
        a.horizontal.peakAngle = c.azimuth;
        a.vertical.peakAngle = c.elevation;
        a.forwardGainDbi = c.gain;
        a.efficiency = c.efficiency;
        EXPECT_EQ(rowMarks(a), c.marks) << c.azimuth << " " << c.elevation;
        // Rows with a null direction leave the wording of lobeDirection unchecked. The 104.5
        // degrees above print as 104, since a tie goes to the even digit.
        if (c.direction) {
            EXPECT_EQ(lobeDirection(a), c.direction);
        }
    }
}

TEST(Figures, WarningsAtTheDesignFrequency) {
    AnalysisFigures good;
    good.frequencyMHz = 14.2;
    good.forwardGainDbi = 10;
    good.feedImpedance = {200, 0};
    good.swr50 = standingWaveRatio(good.feedImpedance, 50);
    // 200 ohm through the 4:1 balun is 50 ohm, a perfect match, so a good design has 1 here.
    good.swrBalun = standingWaveRatio(good.feedImpedance / 4.0, 50);
    EXPECT_EQ(good.swrBalun, 1);
    good.swr50 = 1.5; // only the balun's SWR and the lobe are looked at here
    EXPECT_TRUE(designWarnings(good).empty());

    AnalysisFigures backwards = good;
    backwards.horizontal.peakAngle = 180;
    backwards.forwardGainDbi = 5;
    auto w = designWarnings(backwards);
    // A forward gain of 5 dBi adds no warning of its own; the turned lobe accounts for the single
    // one.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("main lobe does not point forward"), std::string::npos);
    backwards.vertical.peakAngle = 180;
    // With both planes at 180 the direction shortens to "straight back" and does not list the two
    // angles.
    EXPECT_EQ(designWarnings(backwards)[0],
              "the main lobe does not point forward at 14.2 MHz: it points straight back");

    AnalysisFigures lossy = good;
    lossy.forwardGainDbi = 9;
    lossy.efficiency = 0.5;
    w = designWarnings(lossy);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].rfind("radiation efficiency 50.0 % at 14.2 MHz", 0), 0u) << w[0];
    // 85 % is reported without a warning, 50 % with one; the limit lies between them.
    lossy.efficiency = 0.85;
    EXPECT_TRUE(designWarnings(lossy).empty());

    AnalysisFigures upwards = good;
    // Six degrees off the boom warns and four does not, so a small tilt of the lobe is tolerated.
    upwards.vertical.peakAngle = 6;
    EXPECT_EQ(designWarnings(upwards).size(), 1u);
    upwards.vertical.peakAngle = 4;
    EXPECT_TRUE(designWarnings(upwards).empty());

    AnalysisFigures mismatched = good;
    mismatched.feedImpedance = {25, 0};
    mismatched.swr50 = 2.0;
    // 25 ohm becomes 6.25 ohm behind the balun, and 50 / 6.25 is 8.
    mismatched.swrBalun = 8.0;
    w = designWarnings(mismatched);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("SWR 8.0"), std::string::npos);
    EXPECT_NE(w[0].find("6.2 +0.0j"), std::string::npos) << w[0]; // 25 ohm / 4
    // The limit is 2.0 and is itself still accepted: at 2.0 there was one warning, at 2.1 there
    // are two.
    mismatched.swr50 = 2.1;
    EXPECT_EQ(designWarnings(mismatched).size(), 2u);
}

AnalysedDesign designFromFixture() {
    const NecOutput out = fixtureOutput();
    AnalysedDesign d;
    d.entry = "14,2\"x";
    d.designMHz = 14.2f;
    d.diameterMm = 20;
    d.segments = 11;
    d.sweep = analysisFigures(out, {13.916, 14.058, 14.2, 14.342, 14.484}).value();
    auto cuts = planeCuts(out.frequencies[2]);
    d.horizontal = cuts.first;
    d.vertical = cuts.second;
    return d;
}

TEST(Report, OneLinePerFrequencyAndTheDesignMarked) {
    const std::string text = formatReport(designFromFixture());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_NE(lines[0].find("14.2 MHz"), std::string::npos);
    EXPECT_EQ(lines[5].substr(0, 12), ">   14.200  ");
    EXPECT_NE(lines[5].find("10.81"), std::string::npos);
    EXPECT_NE(lines[5].find("15.05"), std::string::npos); // F/B
    EXPECT_NE(lines[5].find("24.9 +  15.1j"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[3][0], ' ');
    // 24.9 ohm: SWR above 2 through the balun (6.2 ohm on the coax)
    EXPECT_NE(text.find("warning: SWR"), std::string::npos);
}

TEST(Report, CsvRowsQuoteTheEntry) {
    const std::string csv = formatCsvRows(designFromFixture());
    std::istringstream in(csv);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 5u);
    // Counted from the header, so that adding a column there without adding it to the rows, or the
    // reverse, fails.
    const std::size_t columns =
        static_cast<std::size_t>(std::count(
            analysisCsvHeader, analysisCsvHeader + std::strlen(analysisCsvHeader), ',')) +
        1;
    for (const std::string& row : rows) {
        // The entry is wrapped in quotes and its inner quote doubled; then follow the design
        // frequency, the diameter and the segments.
        EXPECT_EQ(row.rfind("\"14,2\"\"x\",14.2,20,11,", 0), 0u) << row;
        // One comma inside the quoted entry.
        EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')), columns);
    }
    EXPECT_NE(rows[2].find(",14.2,10.81,15.05,24.879,15.114,"), std::string::npos) << rows[2];
}

// A row whose lobe has turned back: marked in the report and in the CSV, and only that row.
TEST(Report, MarkedRowsInTheReportAndTheCsv) {
    AnalysedDesign d = designFromFixture();
    // 98 % draws no mark, so the marks can come only from the first and last rows, changed below.
    for (AnalysisFigures& a : d.sweep) a.efficiency = 0.98;
    AnalysisFigures& last = d.sweep[4];
    last.horizontal.peakAngle = 180;
    last.vertical.peakAngle = 180;
    last.forwardGainDbi = -12.5;
    d.sweep[0].efficiency = 0.5;
    std::vector<std::string> lines, rows;
    std::istringstream report(formatReport(d)), csv(formatCsvRows(d));
    for (std::string line; std::getline(report, line);) lines.push_back(line);
    for (std::string line; std::getline(csv, line);) rows.push_back(line);
    ASSERT_GE(lines.size(), 9u);
    ASSERT_EQ(rows.size(), 5u);
    const std::string mark = "  ! lobe straight back, gain collapsed";
    EXPECT_EQ(lines[7].substr(lines[7].size() - mark.size()), mark) << lines[7];
    EXPECT_NE(lines[3].find("  ! efficiency 50.0 %"), std::string::npos) << lines[3];
    for (int i : {4, 5, 6})
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].find('!'), std::string::npos);
    // The explanation of the "!" follows directly after the five rows.
    EXPECT_EQ(lines[8].rfind("  (! marks a row", 0), 0u) << lines[8];
    // The CSV: efficiency_pct and marks, then the empty ground columns.
    auto field = [](const std::string& row, std::size_t n) {
        std::vector<std::string> fields;
        std::string f;
        bool quoted = false;
        for (char c : row) {
            // A doubled quote inside a quoted field flips the state twice and leaves it as it was.
            // The quotes themselves are dropped from the field.
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) {
                fields.push_back(f);
                f.clear();
            } else {
                f += c;
            }
        }
        // The last field has no comma after it, so it is added here; without this an empty last
        // column would be lost.
        fields.push_back(f);
        return fields.at(n);
    };
    EXPECT_EQ(field(rows[4], 13), "180");
    EXPECT_EQ(field(rows[4], 14), "180");
    EXPECT_EQ(field(rows[4], 15), "98.0");
    // The CSV uses fixed words joined by a semicolon, without the angles of the report, so the
    // column needs no quoting.
    EXPECT_EQ(field(rows[4], 16), "lobe_not_forward;gain_collapsed");
    EXPECT_EQ(field(rows[0], 16), "low_efficiency");
    EXPECT_EQ(field(rows[2], 16), "");
    EXPECT_EQ(field(rows[2], 17), ""); // no height
}

TEST(Report, SvgCurvesHaveOnePointPerDirection) {
    const std::string svg = formatPatternSvg({designFromFixture()});
    std::size_t curves = 0;
    for (std::size_t at = svg.find("class=\"curve\" points=\""); at != std::string::npos;
         at = svg.find("class=\"curve\" points=\"", at + 1)) {
        // 22 is the length of the searched text, so this is the first character of the point list,
        // which runs to the next quote.
        const std::size_t start = at + 22;
        const std::string points = svg.substr(start, svg.find('"', start) - start);
        // Each point is written x,y with a single comma, so the commas count the points: 8, as in
        // the stored cuts.
        EXPECT_EQ(std::count(points.begin(), points.end(), ','), 8);
        ++curves;
    }
    EXPECT_EQ(curves, 2u);
    EXPECT_EQ(svg.find("14,2\""), std::string::npos); // no raw entry text in the markup
}

// The elements of one tag in the SVG, each as its attributes and its text.
struct SvgElement {
    std::map<std::string, std::string> attributes;
    std::string text;
    double number(const std::string& name) const {
        auto it = attributes.find(name);
        // A missing attribute gives NaN, which makes an equality or nearness check on it fail,
        // where 0 might pass by chance.
        return it == attributes.end() ? NAN : std::atof(it->second.c_str());
    }
    bool hasClass(const std::string& cls) const {
        auto it = attributes.find("class");
        return it != attributes.end() &&
               (" " + it->second + " ").find(" " + cls + " ") != std::string::npos;
    }
};

// name="value" pairs of one tag's head (the plots write no other form).
std::map<std::string, std::string> svgAttributes(const std::string& head) {
    std::map<std::string, std::string> out;
    for (std::size_t eq = head.find("=\""); eq != std::string::npos; eq = head.find("=\"", eq)) {
        std::size_t start = eq;
        // Walks back from the equals sign over letters, digits and hyphens to find where the name
        // starts.
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(head[start - 1])) != 0 ||
                             head[start - 1] == '-'))
            --start;
        const std::size_t close = head.find('"', eq + 2);
        if (close == std::string::npos) break;
        out[head.substr(start, eq - start)] = head.substr(eq + 2, close - eq - 2);
        // Continues behind the closing quote, so an equals sign inside a value isn't taken for
        // another attribute.
        eq = close + 1;
    }
    return out;
}

std::vector<SvgElement> svgElements(const std::string& svg, const std::string& tag) {
    std::vector<SvgElement> out;
    // The space after the tag keeps "line" from matching a longer tag name. A tag without
    // attributes is not found.
    for (std::size_t at = svg.find("<" + tag + " "); at != std::string::npos;
         at = svg.find("<" + tag + " ", at + 1)) {
        const std::size_t end = svg.find('>', at);
        const std::string head = svg.substr(at, end - at);
        SvgElement e;
        e.attributes = svgAttributes(head);
        // A self-closing tag has no text. Otherwise the text runs up to the next "<", so that of
        // nested tags is not included.
        if (head.back() != '/') e.text = svg.substr(end + 1, svg.find('<', end) - end - 1);
        out.push_back(e);
    }
    return out;
}

// Only the horizontal lobe turns; the vertical one always points forward. Both peak at 10 dBi, and
// the sweep stays empty.
AnalysedDesign syntheticDesign(double horizontalPeak) {
    AnalysedDesign d;
    d.entry = "14.2";
    d.designMHz = 14.2f;
    d.horizontal = cosineLobe(360, horizontalPeak);
    d.vertical = cosineLobe(360, 0);
    return d;
}

double degreesFrom(double cx, double cy, double x, double y) {
    // Angles as the plots draw them: 0 is up and positive is to the right, so a point due right is
    // at 90. The vertical difference is reversed because y grows downwards in SVG.
    return std::atan2(x - cx, cy - y) * 180 / std::numbers::pi;
}

TEST(Report, SvgPlotsSayTheirPeakAndMarkTheHalfPowerPointsAndTheBack) {
    for (double peak : {0.0, 180.0, 60.0}) {
        const std::string svg = formatPatternSvg({syntheticDesign(peak)});
        std::vector<std::string> texts;
        for (const SvgElement& t : svgElements(svg, "text")) texts.push_back(t.text);
        auto count = [&](const std::string& t) {
            return std::count(texts.begin(), texts.end(), t);
        };
        // One "0 dB = peak" per plot, with the cut's peak gain (10 dBi in the synthetic lobes).
        EXPECT_EQ(count("0 dB = peak, 10.00 dBi"), 2);
        // Texts found twice appear in both plots. The plain 90 degree label belongs to the
        // horizontal plot and the zenith to the vertical one, so each appears once.
        EXPECT_EQ(count("180\xc2\xb0 back"), 2);
        EXPECT_EQ(count("90\xc2\xb0 zenith"), 1); // the vertical plane only
        EXPECT_EQ(count("90\xc2\xb0"), 1);
        EXPECT_EQ(count("-90\xc2\xb0 nadir"), 1);
        EXPECT_EQ(count("-150\xc2\xb0"), 2);
        EXPECT_EQ(count("boom, forward"), 2);
        for (const char* ring : {"0 dB", "-10 dB", "-20 dB", "-30 dB"}) EXPECT_EQ(count(ring), 2);

        const std::vector<SvgElement> circles = svgElements(svg, "circle");
        ASSERT_FALSE(circles.empty());
        // The horizontal plot: the first ring is the outer one, at the plot's centre.
        const double cx = circles[0].number("cx"), cy = circles[0].number("cy");
        const double outer = circles[0].number("r");
        // The -3 dB points: two per plot, on the lobe's edges (+-44.9 degrees about its
        // peak), 3 dB inside the outer ring.
        const double half = std::acos(std::pow(10, -3.0 / 20)) * 180 / std::numbers::pi;
        std::vector<double> offs;
        for (const SvgElement& c : circles) {
            // The second plot lies to the right; anything beyond twice the first centre's x
            // belongs to it and would be measured from the wrong centre.
            if (!c.hasClass("halfpower-point") || c.number("cx") > 2 * cx) continue;
            const double x = c.number("cx"), y = c.number("cy");
            // The radius falls linearly with the level in dB, so 3 dB down is the fraction 3 /
            // plotRangeDb in from the outer ring.
            EXPECT_NEAR(std::hypot(x - cx, y - cy), outer * (1 - 3 / plotRangeDb), 0.2);
            // remainder folds the difference into -180 to 180. For a lobe at 180 the point at -135
            // differs by -315, which becomes +45.
            offs.push_back(std::remainder(degreesFrom(cx, cy, x, y) - peak, 360));
        }
        // Sorted because the order in which the two points are drawn doesn't matter, only that
        // there is one on each side.
        std::sort(offs.begin(), offs.end());
        ASSERT_EQ(offs.size(), 2u) << peak;
        EXPECT_NEAR(offs[0], -half, 0.6) << peak;
        EXPECT_NEAR(offs[1], half, 0.6) << peak;
        // The ring labels sit where the lobe is not: 90 degrees or more from its peak.
        int ringLabels = 0;
        for (const SvgElement& t : svgElements(svg, "text")) {
            if (!t.hasClass("ringlabel") || t.number("x") > 2 * cx) continue;
            const double x = t.number("x"), y = t.number("y");
            if (std::hypot(x - cx, y - cy) < 1) continue; // the centre has no direction
            const double a = degreesFrom(cx, cy, x, y);
            EXPECT_GE(std::fabs(std::remainder(a - peak, 360)), 90) << peak << " " << a;
            ++ringLabels;
        }
        EXPECT_EQ(ringLabels, 4);
    }
}

TEST(Report, SvgOverGroundIsAHalfCircleAboveTheGroundLine) {
    AnalysedDesign d = syntheticDesign(0);
    d.ground = GroundModel{10.6, 13, 0.005, false};
    ElevationCut cut;
    for (int k = 0; k <= 180; ++k) {
        // The elevation for point k: up to the zenith at 90, then down again on the far side.
        const double e = (k <= 90 ? k : 180 - k) * std::numbers::pi / 180;
        // Half a wavelength up over perfect ground, and a weaker back.
        const double field =
            std::fabs(std::sin(std::numbers::pi * std::sin(e))) * (k <= 90 ? 1 : 0.3);
        // The peak is 12 dBi at 30 degrees, where sin(pi * 0.5) is 1. The back, at 0.3 of the
        // field, is 10.5 dB weaker, so the take-off point is clearly on the forward side.
        cut.gainDb.push_back(field > 1e-9 ? 12 + 20 * std::log10(field) : -999.99);
    }
    d.elevation = cut;
    d.groundSweep = {elevationFigures(cut)};
    const std::string svg = formatPatternSvg({d});
    const SvgElement root = svgElements(svg, "svg").at(0);
    EXPECT_EQ(root.number("width"), 1200);
    std::vector<std::string> texts;
    for (const SvgElement& t : svgElements(svg, "text")) texts.push_back(t.text);
    auto has = [&](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has("0 dB = peak, 12.00 dBi; take-off 30\xc2\xb0"));
    EXPECT_TRUE(has("take-off 30\xc2\xb0"));
    // Once in the free-space vertical plot and once in the plot over ground.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "90\xc2\xb0 zenith"), 2);

    std::optional<SvgElement> ground;
    for (const SvgElement& l : svgElements(svg, "line"))
        if (l.hasClass("ground-line")) ground = l;
    ASSERT_TRUE(ground);
    const double groundY = ground->number("y1");
    EXPECT_EQ(ground->number("y2"), groundY);
    // The ground line spans the plot evenly, so its middle is the point from which the curve's
    // angles are measured.
    const double centreX = (ground->number("x1") + ground->number("x2")) / 2;
    // Every point of the curve on or above the ground line; the 30-degree point forward, to
    // the right of the centre, at 30 degrees above the line.
    std::optional<SvgElement> curve;
    for (const SvgElement& p : svgElements(svg, "polygon"))
        if (p.hasClass("ground")) curve = p;
    ASSERT_TRUE(curve);
    std::istringstream points(curve->attributes["points"]);
    std::vector<std::pair<double, double>> xy;
    // The pairs are separated by spaces and atof stops at the comma, so the first call reads x and
    // the second, started behind the comma, reads y.
    for (std::string p; points >> p;)
        xy.emplace_back(std::atof(p.c_str()), std::atof(p.c_str() + p.find(',') + 1));
    // One point for each degree from horizon to horizon, so index k in the list is also k degrees
    // along the cut.
    ASSERT_EQ(xy.size(), 181u);
    // y grows downwards, so "above the line" means a smaller y; the 0.05 allows for rounding of
    // the printed coordinates.
    for (const auto& [x, y] : xy) EXPECT_LE(y, groundY + 0.05) << x << "," << y;
    const auto [px, py] = xy[30];
    EXPECT_GT(px, centreX);
    // Index 30 is the peak. Its direction is measured up from the ground line, unlike degreesFrom,
    // which measures from the vertical.
    EXPECT_NEAR(std::atan2(groundY - py, px - centreX) * 180 / std::numbers::pi, 30, 0.5);
    // Straight up at the zenith, over the centre.
    EXPECT_NEAR(xy[90].first, centreX, 0.1);
}

} // namespace
} // namespace antena
