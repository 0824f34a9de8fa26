#include "analysis/build_sheet.h"
#include "analysis/match_report.h"
#include "analysis/nec_text.h"
#include "calc/entry_values.h"
#include "console/field_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace antena {
namespace {

EntryValues values(std::string_view entry) {
    return entryValues(entry).value();
}

// The line ends are dropped, and a final one adds no empty line, so sizes count printed lines.
// Empty lines in the middle are kept, which keeps two texts in step when they are compared by
// index.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(BuildSheet, PlacesAddUpToTheBoomAndHalvesToTheElement) {
    for (const char* entry : {"1.8", "14.2", "144.3", "1296"}) {
        const EntryValues v = values(entry);
        const BuildSheet s = buildSheet(v.frequencyMHz, v.results);
        ASSERT_EQ(s.elements.size(), 5u);
        // The stored values, element by element, as the screen shows them.
        const Single stored[] = {v.results.length150, v.results.length143, v.results.length138,
                                 v.results.length134, v.results.length132};
        // The sum takes in the first element's spacing too, though nothing lies before it: the
        // total equals the boom only if that spacing is zero.
        double spacings = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(s.elements[i].length, stored[i]) << entry;
            spacings += s.elements[i].spacing;
            if (i) {
                EXPECT_GT(s.elements[i].spacing, 0) << entry;
            }
        }
        EXPECT_EQ(s.elements.front().boomPosition, 0);
        EXPECT_EQ(s.boom, v.results.overallLength);
        EXPECT_EQ(s.elements.back().boomPosition, s.boom) << entry;
        // Three short gaps and the long one: the boom, to the rounding of its single.
        EXPECT_NEAR(spacings, s.boom, 1e-6 * s.boom) << entry;
        EXPECT_NEAR(spacings, 3.0 * v.results.gap588 + v.results.gap70, 1e-6 * s.boom);
        // The halves are optional, so this must stop the test before they are dereferenced. At
        // 14.2 MHz the driven element is 143 / 14.2 = 10.070 m; less the 0.056 m gap that leaves
        // two halves of 5.007 m.
        ASSERT_TRUE(s.drivenHalf) << entry;
        EXPECT_NEAR(2 * *s.drivenHalf + 0.056, v.results.length143, 1e-12) << entry;
        EXPECT_EQ(s.balun, v.results.length066);
    }
}

TEST(BuildSheet, AFeedGapLongerThanTheElementLeavesNoHalves) {
    // 143 / 2600 = 55 mm, under the 56 mm gap: nothing negative to cut.
    const EntryValues v = values("2600");
    const BuildSheet s = buildSheet(v.frequencyMHz, v.results);
    EXPECT_FALSE(s.drivenHalf);
    const std::string text = formatBuildSheet(s, Units::Metric);
    EXPECT_NE(text.find("halves: none"), std::string::npos) << text;
    EXPECT_EQ(text.find("-0."), std::string::npos) << text;
    EXPECT_EQ(formatBuildSheetCsv("2600", s, Units::Metric).find("half"), std::string::npos);
    EXPECT_FALSE(checkBuildSheet(values("-14.2").frequencyMHz));
    EXPECT_TRUE(checkBuildSheet(v.frequencyMHz));
}

// The sheet's metres of each element and of the boom are the screen's figures for the same
// stored value, the screen's field rounding half up where printf goes to even (2112 MHz:
// director 3 is 132 / 2112 = 0.0625 m exactly, 0.063 on the screen). Every whole MHz from 1
// to 12471: 24 of them once differed.
TEST(BuildSheet, MetresAsTheScreenRoundsThem) {
    FieldFormat screen;
    int ties = 0;
    for (int mhz = 1; mhz <= 12471; ++mhz) {
        const EntryValues v = values(std::to_string(mhz));
        const BuildSheet s = buildSheet(v.frequencyMHz, v.results);
        const auto l = lines(formatBuildSheet(s, Units::Metric));
        ASSERT_EQ(l.size(), 10u);
        for (std::size_t i = 0; i < 5; ++i) {
            screen.setFieldFormat("####.###");
            std::string shown = screen.formatNumberField(static_cast<Single>(s.elements[i].length));
            shown.erase(0, shown.find_first_not_of(' '));
            std::istringstream row(l[2 + i].substr(17));
            std::string full, boom;
            row >> full;
            EXPECT_EQ(full, shown) << mhz << " " << s.elements[i].name;
            if (static_cast<double>(static_cast<Single>(s.elements[i].length)) * 1000 -
                    std::floor(s.elements[i].length * 1000) ==
                0.5)
                ++ties;
        }
        screen.setFieldFormat("##.###");
        std::string boom = screen.formatNumberField(v.results.overallLength);
        boom.erase(0, boom.find_first_not_of(' '));
        if (boom[0] == '%') continue; // beyond the screen's field
        EXPECT_EQ(l[8], "  boom: " + boom + " m (" +
                            std::to_string(
                                std::lround(static_cast<double>(v.results.overallLength) * 1000)) +
                            " mm) from the reflector to director 3")
            << mhz;
    }
    EXPECT_GT(ties, 10); // the sweep does hold exact ties
}

// Values of any size come whole, every line to its end.
TEST(BuildSheet, HugeValuesCutNoLine) {
    const EntryValues v = values("7.2411e-37");
    const std::string text = formatBuildSheet(buildSheet(v.frequencyMHz, v.results), Units::Metric);
    const auto l = lines(text);
    ASSERT_EQ(l.size(), 10u);
    for (std::size_t i = 2; i < 7; ++i) {
        auto count = [&](const std::string& what) {
            int n = 0;
            for (std::size_t at = l[i].find(what); at != std::string::npos;
                 at = l[i].find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count(" m "), 3) << l[i]; // full, half, from the reflector
        EXPECT_EQ(count(" mm"), 3) << l[i];
        EXPECT_EQ(l[i].substr(l[i].size() - 3), " mm") << l[i];
    }
    EXPECT_NE(l[8].find("mm) from the reflector to director 3"), std::string::npos) << l[8];
    // 150 / 7.2411e-37 MHz, as a single: 2.0715e38 m.
    EXPECT_NE(l[2].find("207150841065215696832661060240749363200.000 m"), std::string::npos)
        << l[2];
}

TEST(Lengths, TiesGoAwayFromZero) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{0.0625, 3, "0.063"},
                 {-0.0625, 3, "-0.063"},
                 {62.5, 0, "63"},
                 {0.5, 0, "1"},
                 {2.5, 0, "3"},
                 {0.0624, 3, "0.062"},
                 {0.06251, 3, "0.063"},
                 {0.1, 3, "0.100"},
                 {1e38, 1, "99999999999999997748809823456034029568.0"},
                 {0.015625, 4, "0.0156"},
                 {0.03125, 4, "0.0313"},
                 {-2.5, 0, "-3"}};
    for (const auto& c : cases) EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(fixedText(0.0625, 3, 7), "  0.063");
}

TEST(Lengths, MetricAndImperialText) {
    const struct {
        double metres;
        const char* metric;
        const char* imperial;
    } cases[] = {
        {10.56338, "10.563 m (10563 mm)", "34 ft 7.88 in"},
        {0.0254, "0.025 m (25 mm)", "0 ft 1.00 in"},
        {0.3048, "0.305 m (305 mm)", "1 ft 0.00 in"},
        {0.30479, "0.305 m (305 mm)", "1 ft 0.00 in"}, // 11.9996 in rounds up to a foot
        {1, "1.000 m (1000 mm)", "3 ft 3.37 in"},
        {0.056, "0.056 m (56 mm)", "0 ft 2.20 in"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lengthText(c.metres, Units::Metric), c.metric);
        EXPECT_EQ(lengthText(c.metres, Units::Imperial), c.imperial);
    }
    // The figure, unlike the text, is not rounded, so these compare exactly: inches for imperial,
    // metres for metric.
    EXPECT_EQ(lengthFigure(0.0254, Units::Imperial), 1);
    EXPECT_EQ(lengthFigure(2.5, Units::Metric), 2.5);
}

// Every "N ft M in" of the imperial sheet against the millimetres of the metric one, line by
// line: the same length, to the rounding of the two texts (0.5 mm and 0.005 in).
TEST(BuildSheet, ImperialFiguresAreTheMetricOnesConverted) {
    for (const char* entry : {"3.6", "14.2", "50.1", "432.1"}) {
        const EntryValues v = values(entry);
        const BuildSheet s = buildSheet(v.frequencyMHz, v.results);
        const auto metric = lines(formatBuildSheet(s, Units::Metric));
        const auto imperial = lines(formatBuildSheet(s, Units::Imperial));
        ASSERT_EQ(metric.size(), imperial.size());
        int compared = 0;
        for (std::size_t i = 1; i < metric.size(); ++i) {
            std::vector<double> mm, inches;
            std::istringstream m(metric[i]), in(imperial[i]);
            std::vector<std::string> mw, iw;
            for (std::string w; m >> w;) mw.push_back(w);
            for (std::string w; in >> w;) iw.push_back(w);
            for (std::size_t k = 1; k < mw.size(); ++k)
                if (mw[k] == "mm" || mw[k] == "mm)" || mw[k] == "mm),")
                    mm.push_back(std::atof(mw[k - 1].c_str() + (mw[k - 1][0] == '(')));
            for (std::size_t k = 1; k < iw.size(); ++k) {
                if (iw[k] != "in" && iw[k] != "in,") continue;
                if (k >= 3 && iw[k - 2] == "ft")
                    inches.push_back(std::atof(iw[k - 3].c_str()) * 12 +
                                     std::atof(iw[k - 1].c_str()));
                else // a length under a foot, alone: the feed gap
                    inches.push_back(std::atof(iw[k - 1].c_str()));
            }
            ASSERT_EQ(mm.size(), inches.size()) << metric[i] << "\n" << imperial[i];
            for (std::size_t k = 0; k < mm.size(); ++k) {
                EXPECT_NEAR(inches[k] * 25.4, mm[k], 0.5 + 0.005 * 25.4) << metric[i] << "\n"
                                                                         << imperial[i];
                ++compared;
            }
        }
        EXPECT_GE(compared, 19) << entry; // 5 x 3 in the table, the halves, gap, boom, balun
        // The CSV: the same lengths, in metres or in inches of exactly 25.4 mm.
        const auto rowsM = lines(formatBuildSheetCsv(entry, s, Units::Metric));
        const auto rowsI = lines(formatBuildSheetCsv(entry, s, Units::Imperial));
        ASSERT_EQ(rowsM.size(), rowsI.size());
        for (std::size_t i = 0; i < rowsM.size(); ++i) {
            const double metres = std::atof(rowsM[i].substr(rowsM[i].rfind(',') + 1).c_str());
            const double in = std::atof(rowsI[i].substr(rowsI[i].rfind(',') + 1).c_str());
            EXPECT_NEAR(in * 0.0254, metres, 1e-12 * std::max(1.0, metres)) << rowsM[i];
            EXPECT_EQ(rowsM[i].substr(0, rowsM[i].rfind(',')),
                      rowsI[i].substr(0, rowsI[i].rfind(',')));
        }
    }
    EXPECT_EQ(buildSheetCsvHeader(Units::Imperial), "entry,design_mhz,piece,count,length_in\n");
}

TEST(BuildSheet, InTheDeckAsCommentCards) {
    const EntryValues v = values("14.2");
    const NecDeck design = designDeck(v.frequencyMHz, v.results, [] {
        DeckOptions o;
        o.diameterMm = 20;
        return o;
    }());
    const std::string deck = deckText(design);
    for (Units units : {Units::Metric, Units::Imperial}) {
        const std::string sheet = formatBuildSheet(buildSheet(v.frequencyMHz, v.results), units);
        const auto cards = lines(deckText(withSheet(design, sheet)));
        const auto plain = lines(deck);
        EXPECT_EQ(cards.size(), plain.size() + lines(sheet).size());
        std::size_t ce = 0;
        while (ce < cards.size() && cards[ce].substr(0, 2) == "CM") ++ce;
        ASSERT_LT(ce, cards.size());
        EXPECT_EQ(cards[ce], "CE");
        // Everything after the comments as it was.
        EXPECT_EQ(
            std::vector<std::string>(cards.begin() + static_cast<std::ptrdiff_t>(ce), cards.end()),
            std::vector<std::string>(plain.end() - static_cast<std::ptrdiff_t>(cards.size() - ce),
                                     plain.end()));
        for (const std::string& c : cards) EXPECT_LE(c.size(), 80u) << c;
    }
}

// A sweep flat at `swr` over the design +-2 %, 3 outside, its bands those four steps wide.
SweptSwr flat(double design, double swr) {
    SweptSwr s;
    for (int i = -20; i <= 20; ++i) {
        s.steps.mhz.push_back(design * (1 + i / 400.0));
        s.steps.swr.push_back(std::abs(i) <= 8 ? swr : 3);
        s.steps.feed.emplace_back(50, 0);
    }
    const Band band{design * 0.978, design * 1.022, false, false, true};
    s.bands.below2 = band;
    if (swr < 1.5) s.bands.below15 = band;
    return s;
}

TEST(MatchReport, TableAndColumnsFromTheProofs) {
    MatchStudy s;
    s.feed = {24.6, 18.2};
    s.designedDriven = 10.07;
    s.plain = flat(14.2, 2.37);
    s.balun = balunAdvice(s.feed);
    ProvenMatch a;
    a.form = MatchForm::TransformerWithCapacitor;
    a.feed = s.feed;
    a.capacitorPf = 616;
    a.transformerMetres = 3.4834;
    a.proof = flat(14.2, 1.14);
    ProvenMatch b;
    b.form = MatchForm::TransformerTrimmed;
    b.drivenMetres = 9.9;
    b.feed = {23.3, 0};
    b.transformerMetres = 3.4834;
    b.proposed = false;
    b.proof = flat(14.2, 1.21);
    ProvenMatch c;
    c.form = MatchForm::Hairpin;
    c.drivenMetres = 9.667;
    c.feed = {21.5, -24.7};
    c.hairpinSpacingMm = 16;
    c.hairpinLineOhm = 249.2;
    c.hairpinMetres = 0.364;
    c.hairpinLineMetres = 0.3;
    c.proof = flat(14.2, 1.01);
    s.matches = {a, b, c};
    const std::vector<double> f = {13.916, 14.058, 14.2, 14.342, 14.484};
    const std::string text = formatMatchReport(s, 14.2, f, Units::Metric);
    const auto l = lines(text);
    auto line = [&](const char* start) {
        for (const std::string& x : l)
            if (x.rfind(start, 0) == 0) return x;
        return std::string();
    };
    EXPECT_NE(line("  SWR against 50 ohm").find(">14.200"), std::string::npos) << text;
    EXPECT_EQ(line("  as designed "),
              "  as designed            2.37     2.37     2.37     2.37     2.37");
    EXPECT_NE(line("  through A").find("1.14     1.14"), std::string::npos) << text;
    EXPECT_NE(line("  through C").find("1.01"), std::string::npos) << text;
    // sqrt(100 W / 24.6 ohm) = 2.016 A through 18.2 ohm: 36.7 V.
    EXPECT_NE(text.find("616 pF in series at the feed (37 V rms across it at 100 W)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("403 mm shorter"), std::string::npos) << text;
    EXPECT_NE(text.find("step-up of 8.1"), std::string::npos) << text;
    // The form not proposed is named so in words, and no form carries a mark.
    EXPECT_EQ(line("  B  (not proposed: A matches better) the driven element trimmed").empty(),
              false)
        << text;
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    // The words as one run, whatever the lines they are wrapped into.
    auto joined = [](const std::string& t) {
        std::string out;
        for (char ch : t) {
            const char put = ch == '\n' ? ' ' : ch;
            if (put != ' ' || out.empty() || out.back() != ' ') out += put;
        }
        return out;
    };
    EXPECT_NE(joined(text).find("legs 16 mm apart centre to centre (a 249 ohm line)"),
              std::string::npos)
        << text;
    // The bands as the study found them: 13.8876-14.5124 MHz.
    EXPECT_NE(line("  through C").find(""), std::string::npos);
    EXPECT_NE(text.find("through C         SWR < 2: 13.888-14.512 MHz (625 kHz)"),
              std::string::npos)
        << text;
    for (const std::string& x : l) EXPECT_LE(x.size(), 260u);
    // Imperial: the trim and the hairpin in inches (16 mm: 0.63 in).
    const std::string imperial = formatMatchReport(s, 14.2, f, Units::Imperial);
    EXPECT_NE(imperial.find("15.87 in shorter"), std::string::npos);
    EXPECT_NE(joined(imperial).find("legs 0.63 in apart"), std::string::npos) << imperial;
    EXPECT_EQ(imperial.find(" mm"), imperial.find(" mm rod")) << imperial;

    // One field per column, with the match and with the bandwidth alone; B left empty.
    for (bool withMatches : {true, false}) {
        const std::string columns = matchCsvColumns(withMatches, Units::Imperial);
        const std::string fields = matchCsvFields(s, withMatches, 14.2, Units::Imperial);
        EXPECT_EQ(std::count(columns.begin(), columns.end(), ','),
                  std::count(fields.begin(), fields.end(), ','))
            << columns << "\n"
            << fields;
        EXPECT_EQ(columns.find("_m,"), std::string::npos);
        if (withMatches) {
            EXPECT_EQ(fields.rfind(",1.14,1.21,1.01,616.0,", 0), 0u) << fields;
            EXPECT_NE(columns.find("match_c_hairpin_in"), std::string::npos);
            EXPECT_NE(fields.find(",14.331,"), std::string::npos) << fields; // 0.364 m in inches
        }
    }

    // A capacitor below 1 pF is no part to build: said so, never printed as 0, and B, which
    // can be built, is proposed in its place.
    s.matches[0].capacitorPf = 0.24;
    s.matches[0].buildable = false;
    s.matches[0].proposed = false;
    s.matches[1].proposed = true;
    const std::string small = formatMatchReport(s, 14.2, f, Units::Metric);
    EXPECT_NE(joined(small).find("0.24 pF in series at the feed"), std::string::npos) << small;
    EXPECT_NE(joined(small).find("below 1 pF"), std::string::npos) << small;
    EXPECT_EQ(small.find(" 0 pF"), std::string::npos) << small;
    EXPECT_NE(small.find("  A  (not proposed: B can be built)"), std::string::npos) << small;
    EXPECT_EQ(matchCsvFields(s, true, 14.2, Units::Metric).rfind(",1.14,1.21,1.01,0.24,", 0), 0u)
        << matchCsvFields(s, true, 14.2, Units::Metric);
}

} // namespace
} // namespace antena
