/*
 * Runs tables of command lines through parseCommandLine and checks what comes back: the mode, the
 * analysis options, the entries and the problem text. An accepted line must end in Mode::Analysis
 * with its values in place, a refused one in Mode::Invalid with a problem. Two of the tests carry
 * the parsed options one step on, into deckOptionsFor or studyOf, so that what the options lead to
 * is checked as well as what was stored. Rows share no parser state: each one parses its own
 * argument list from the start.
 */
#include "app/analysis_request.h"
#include "app/command_line.h"
#include "calc/entry_values.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace antena {
namespace {

using Mode = CommandLine::Mode;

// One row per command line, giving the arguments and then the fields expected after parsing.
// Refused rows are compared too, so the table also fixes what the parser has stored by the time it
// gives up: "--nec --analyze 14.2" is Invalid, yet deck and analyze must both be true.
TEST(AnalysisOptions, ModesValuesAndMistakes) {
    const struct {
        // Views of string literals, which live as long as the program, so parsed values that still
        // point at the arguments stay valid through the checks.
        std::vector<std::string_view> args;
        Mode mode;
        // csv is compared only in Analysis rows. The row "--nec --csv 14.2" holds false here
        // although the option was typed, and nothing checks it.
        bool deck, analyze, csv;
        // In millimetres; empty means the option must be left unset, which is not the same as a
        // diameter of zero.
        std::optional<double> diameter;
        std::optional<std::string_view> pattern;
        // Empty in an Invalid row means "not checked", not "none expected"; in the other rows an
        // empty list is compared as it stands.
        std::vector<std::string_view> entries;
    } cases[] = {
        {{"--nec", "14.2"}, Mode::Analysis, true, false, false, {}, {}, {"14.2"}},
        {{"14.2", "--nec", "--diameter", "25"},
         Mode::Analysis,
         true,
         false,
         false,
         25,
         {},
         {"14.2"}},
        {{"--analyze", "14.2", "7.05"},
         Mode::Analysis,
         false,
         true,
         false,
         {},
         {},
         {"14.2", "7.05"}},
        {{"--analyze", "--csv", "--diameter=12.5", "144"},
         Mode::Analysis,
         false,
         true,
         true,
         12.5,
         {},
         {"144"}},
        {{"--analyze", "14.2", "--pattern", "p.svg"},
         Mode::Analysis,
         false,
         true,
         false,
         {},
         "p.svg",
         {"14.2"}},
        {{"--analyze", "--pattern=-x.svg", "--", "-14.2"},
         Mode::Analysis,
         false,
         true,
         false,
         {},
         "-x.svg",
         {"-14.2"}},
        // Mistakes: one line each, never a run.
        {{"--nec"}, Mode::Invalid, true, false, false, {}, {}, {}},
        {{"--nec", "14.2", "7"}, Mode::Invalid, true, false, false, {}, {}, {"14.2", "7"}},
        {{"--nec", "--csv", "14.2"}, Mode::Invalid, true, false, false, {}, {}, {"14.2"}},
        {{"--nec", "--analyze", "14.2"}, Mode::Invalid, true, true, false, {}, {}, {"14.2"}},
        {{"--nec", "14.2", "--pattern", "p.svg"},
         Mode::Invalid,
         true,
         false,
         false,
         {},
         "p.svg",
         {"14.2"}},
        {{"--analyze"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "14.2", "--diameter"}, Mode::Invalid, false, true, false, {}, {}, {"14.2"}},
        {{"--analyze", "--diameter", "0", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--diameter", "-3", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--diameter", "2mm", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--diameter=inf", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--diameter", "\t\x1b]0;\a"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--pattern=", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--diameter", "20", "14.2"}, Mode::Invalid, false, false, false, 20, {}, {"14.2"}},
        {{"--pattern", "p.svg", "14.2"}, Mode::Invalid, false, false, false, {}, "p.svg", {"14.2"}},
        {{"--analyzer", "14.2"}, Mode::Invalid, false, false, false, {}, {}, {}},
        {{"--help", "--analyze"}, Mode::Help, false, true, false, {}, {}, {}},
        // Over ground: a height in metres, the ground's constants only with it.
        {{"--analyze", "--height", "15", "14.2"},
         Mode::Analysis,
         false,
         true,
         false,
         {},
         {},
         {"14.2"}},
        {{"--analyze", "--height=15", "--ground", "5,0.001", "14.2"},
         Mode::Analysis,
         false,
         true,
         false,
         {},
         {},
         {"14.2"}},
        {{"--analyze", "--height", "15", "--ground=perfect", "14.2"},
         Mode::Analysis,
         false,
         true,
         false,
         {},
         {},
         {"14.2"}},
        {{"--analyze", "--ground", "perfect", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {"14.2"}},
        {{"--analyze", "--height", "0", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--height", "nan", "14.2"}, Mode::Invalid, false, true, false, {}, {}, {}},
        {{"--analyze", "--height"}, Mode::Invalid, false, true, false, {}, {}, {}},
        // The deck over ground: the one the analysis runs with the same options.
        {{"--nec", "--height", "15", "14.2"}, Mode::Analysis, true, false, false, {}, {}, {"14.2"}},
        {{"--nec", "--height", "15", "--ground=perfect", "14.2"},
         Mode::Analysis,
         true,
         false,
         false,
         {},
         {},
         {"14.2"}},
        {{"--nec", "--ground", "perfect", "14.2"},
         Mode::Invalid,
         true,
         false,
         false,
         {},
         {},
         {"14.2"}},
        {{"--nec", "-"}, Mode::Analysis, true, false, false, {}, {}, {"-"}},
        {{"--analyze", "--ground", "13,0.005", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {"14.2"}},
        {{"--analyze", "--height", "15", "--ground", "13", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {}},
        {{"--analyze", "--height", "15", "--ground", "0.5,0.005", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {}},
        {{"--analyze", "--height", "15", "--ground", "13,-1", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {}},
        // A ground that reflects nothing is free space: refused, saying so.
        {{"--analyze", "--height", "15", "--ground", "1,0", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {}},
        {{"--analyze", "--height", "15", "--ground", "1.0,0e5", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {}},
        {{"--analyze", "--height", "15", "--ground", "13,0.005x", "14.2"},
         Mode::Invalid,
         false,
         true,
         false,
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        CommandLine cl = parseCommandLine(c.args);
        std::string label;
        // The arguments joined by blanks, so that a failing check names the command line it came
        // from; the loop itself gives no row number.
        for (auto a : c.args) label += std::string(a) + " ";
        EXPECT_EQ(cl.mode, c.mode) << label;
        EXPECT_EQ(cl.analysis.deck, c.deck) << label;
        EXPECT_EQ(cl.analysis.analyze, c.analyze) << label;
        EXPECT_EQ(cl.analysis.diameterMm, c.diameter) << label;
        EXPECT_EQ(cl.analysis.patternFile, c.pattern) << label;
        if (c.mode == Mode::Analysis) {
            EXPECT_EQ(cl.csv, c.csv) << label;
        }
        // A refused line may stop before or after its entries are collected. Rows that list
        // entries pin them down, as "--nec 14.2 7" does with both; "--analyze --diameter 0 14.2"
        // lists none and leaves them open.
        if (c.mode != Mode::Invalid || !c.entries.empty()) {
            EXPECT_EQ(cl.entries, c.entries) << label;
        }
        // Both directions at once: a refused line must say why, and an accepted one, or --help,
        // must leave no message behind.
        EXPECT_EQ(cl.problem.empty(), c.mode != Mode::Invalid) << label;
        // The expectations below are worked out from the arguments, not read from columns, so they
        // hold only for accepted lines: "--height 0" would otherwise be expected to give 15.
        if (c.mode == Mode::Analysis) {
            // Every accepted row with a height uses 15, written as two words or as --height=15. A
            // new row with another height needs this search and the expected value changed with
            // it.
            const bool height =
                std::find(c.args.begin(), c.args.end(), "--height") != c.args.end() ||
                std::find(c.args.begin(), c.args.end(), "--height=15") != c.args.end();
            EXPECT_EQ(cl.analysis.heightM, height ? std::optional<double>(15) : std::nullopt)
                << label;
            // Looks for the pair as a word of its own, as the one accepted row with constants has
            // it. Written as --ground=5,0.001 it would not be found, and no ground would be
            // expected.
            const bool ground = std::find(c.args.begin(), c.args.end(), "5,0.001") != c.args.end();
            using Ground = std::optional<std::pair<double, double>>;
            const Ground expected = ground ? Ground(std::pair(5.0, 0.001)) : Ground();
            // Also holds for perfect ground: that row has no pair of constants, so groundEps must
            // stay empty and only perfectGround be set.
            EXPECT_EQ(cl.analysis.groundEps, expected) << label;
            // Only the form with an equals sign is looked for. The two-word "--ground perfect"
            // rows of this table lack a height and are refused, so they never get here.
            EXPECT_EQ(cl.analysis.perfectGround,
                      std::find(c.args.begin(), c.args.end(), "--ground=perfect") != c.args.end())
                << label;
        }
        if (c.mode == Mode::Invalid) {
            // rfind from position 0 can match only at the very start, which makes this a test of
            // the prefix.
            EXPECT_EQ(cl.problem.rfind("antena: ", 0), 0u) << cl.problem;
            // The message reaches a terminal: a value typed with control bytes is shown escaped.
            for (char ch : cl.problem) {
                // Where char is signed, a byte of 0x80 or more would be negative and fail the
                // comparison below; as unsigned char, UTF-8 text passes.
                const auto byte = static_cast<unsigned char>(ch);
                // Refuses the control bytes below 0x20 and 0x7F (DELETE). A newline is 0x0A, so
                // this also keeps the message to a single line.
                EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << label;
            }
        }
    }
}

// Any ground but one that reflects nothing at all.
TEST(AnalysisOptions, GroundsThatReflect) {
    const struct {
        // Relative permittivity, then conductivity. The refusal goes by value, not spelling:
        // "1.000,0" is refused like "1,0", while a small change in either number, "1,1e-9" or
        // "1.0001,0", is enough to be taken.
        const char* ground;
        bool taken;
    } cases[] = {{"1,0", false},     {"1,0.0", false},   {"1.000,0", false}, {"1,1e-9", true},
                 {"1.0001,0", true}, {"13,0.005", true}, {"80,5", true}};
    for (const auto& c : cases) {
        const CommandLine cl =
            parseCommandLine({"--analyze", "--height", "10", "--ground", c.ground, "14.2"});
        EXPECT_EQ(cl.mode == Mode::Analysis, c.taken) << c.ground << ": " << cl.problem;
        if (!c.taken) {
            // Invalid alone could come from some other mistake in the line; the wording shows it
            // was refused for this reason.
            EXPECT_NE(cl.problem.find("reflects nothing"), std::string::npos) << cl.problem;
        }
    }
}

// A repeated --ground: the last one stands, as for every other option, whichever form each
// has; the deck's ground is the one the last asked for.
TEST(AnalysisOptions, TheLastGroundGivenStands) {
    const struct {
        // Only the --ground part of the line; the loop puts the rest around it.
        std::vector<std::string_view> args;
        bool perfect;
        double eps, sigma; // of a ground that is not perfect
    } cases[] = {
        {{"--ground", "perfect", "--ground", "20,0.03"}, false, 20, 0.03},
        {{"--ground", "20,0.03", "--ground", "perfect"}, true, 0, 0},
        {{"--ground=perfect", "--ground=20,0.03"}, false, 20, 0.03},
        {{"--ground=20,0.03", "--ground=perfect"}, true, 0, 0},
        {{"--ground", "5,0.001", "--ground", "20,0.03"}, false, 20, 0.03},
        {{"--ground", "perfect", "--ground", "perfect"}, true, 0, 0},
        {{"--ground", "20,0.03", "--ground", "perfect", "--ground", "5,0.001"}, false, 5, 0.001},
        {{}, false, 13, 0.005}, // average ground when none is named
    };
    // The entry is the same in every row, so its values are worked out once; only the ground
    // changes.
    const EntryValues values = entryValues("14.2").value();
    for (const auto& c : cases) {
        // The height is needed for any --ground to be accepted, and it is also what gives the deck
        // a ground in the row that names none.
        std::vector<std::string_view> args = {"--analyze", "--height", "15"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.emplace_back("14.2");
        std::string label;
        for (auto a : args) label += std::string(a) + " ";
        const CommandLine cl = parseCommandLine(args);
        // Stops the test here, since deck options made from a refused line would say nothing about
        // which ground won.
        ASSERT_EQ(cl.mode, Mode::Analysis) << label << cl.problem;
        // The parser keeps perfect ground and the constants in separate fields, so a value left
        // from an earlier --ground could still win. Checking the deck's ground shows which one
        // takes effect: "20,0.03" then "perfect" must come out perfect.
        const DeckOptions options = deckOptionsFor(values, cl.analysis);
        ASSERT_TRUE(options.ground) << label;
        EXPECT_EQ(options.ground->perfect, c.perfect) << label;
        // The zeros in the perfect rows are fillers and are not compared.
        if (!c.perfect) {
            EXPECT_EQ(options.ground->relativePermittivity, c.eps) << label;
            EXPECT_EQ(options.ground->conductivity, c.sigma) << label;
        }
    }
}

// --swr-plot: a file, with --analyze only, not the pattern's; it runs the sweep.
TEST(AnalysisOptions, SwrPlot) {
    const struct {
        std::vector<std::string_view> args;
        const char* problem; // empty: taken
    } cases[] = {
        {{"--analyze", "--swr-plot", "swr.svg", "14.2"}, ""},
        {{"--analyze", "--match", "--swr-plot=swr.svg", "14.2"}, ""},
        {{"--analyze", "--swr-plot", "a.svg", "--pattern", "b.svg", "14.2"}, ""},
        {{"--analyze", "--swr-plot", "a.svg", "--pattern", "a.svg", "14.2"}, "files of their own"},
        {{"--swr-plot", "swr.svg", "14.2"}, "--swr-plot goes with --analyze"},
        {{"--nec", "--swr-plot", "swr.svg", "14.2"}, "--swr-plot goes with --analyze"},
        {{"--analyze", "--swr-plot=", "14.2"}, "needs a file name"},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        std::string label;
        for (auto a : c.args) label += std::string(a) + " ";
        // An empty problem text marks a row that must be accepted.
        if (*c.problem == 0) {
            EXPECT_EQ(cl.mode, Mode::Analysis) << label << cl.problem;
            const StudyRequest study = studyOf(cl.analysis);
            // The plot alone must start the sweep, without --match.
            EXPECT_TRUE(study.runs()) << label;
            // Running and reporting are separate: the row with --swr-plot alone runs the study but
            // must not report it, while the one that adds --match does both.
            EXPECT_EQ(study.reported(), cl.analysis.match) << label;
        } else {
            EXPECT_EQ(cl.mode, Mode::Invalid) << label;
            EXPECT_NE(cl.problem.find(c.problem), std::string::npos) << label << cl.problem;
        }
    }
}

// --timeout: a number of seconds above zero, with --analyze only.
TEST(AnalysisOptions, Timeout) {
    const struct {
        std::vector<std::string_view> args;
        std::optional<double> seconds; // nothing: refused
    } cases[] = {
        {{"--analyze", "--timeout", "30", "14.2"}, 30},
        {{"--analyze", "--timeout=0.5", "14.2"}, 0.5},
        {{"--analyze", "--timeout", "0", "14.2"}, {}},
        {{"--analyze", "--timeout", "-1", "14.2"}, {}},
        {{"--analyze", "--timeout", "10s", "14.2"}, {}},
        {{"--analyze", "--timeout=nan", "14.2"}, {}},
        {{"--analyze", "--timeout=inf", "14.2"}, {}},
        {{"--analyze", "14.2", "--timeout"}, {}},
        {{"--nec", "--timeout", "5", "14.2"}, {}},
        {{"--timeout", "5", "14.2"}, {}},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        std::string label;
        for (auto a : c.args) label += std::string(a) + " ";
        if (c.seconds) {
            EXPECT_EQ(cl.mode, Mode::Analysis) << label << cl.problem;
            // Compared exactly, which is sound here because 30 and 0.5 are both exact in binary.
            EXPECT_EQ(cl.analysis.timeoutSeconds, c.seconds) << label;
        } else {
            EXPECT_EQ(cl.mode, Mode::Invalid) << label;
            EXPECT_EQ(cl.problem.rfind("antena: ", 0), 0u) << label;
        }
    }
}

// --optimize and its own options: the band a pair of frequencies in MHz, the budget a whole
// number of runs; with what the retuned antenna can be given as, and not without it.
TEST(AnalysisOptions, Optimize) {
    using Band = std::optional<std::pair<double, double>>;
    const struct {
        std::vector<std::string_view> args;
        bool valid;
        // Lower edge, then upper edge, with the lower strictly below: "14-14" is refused as well
        // as "14.35-14". Empty where --band is not given.
        Band band;
        // From 1 to 1000000, both ends accepted and 1000001 refused. The row of twenty nines is
        // too large even for a 64-bit integer, so it must be refused, not wrapped into range.
        std::optional<int> budget;
    } cases[] = {
        {{"--optimize", "14.2"}, true, {}, {}},
        {{"--optimize", "14.2", "7.05", "-"}, true, {}, {}},
        {{"--optimize", "--band", "14-14.35", "14.2"}, true, std::pair(14.0, 14.35), {}},
        {{"--optimize", "--band=13.5-15.5e0", "14.2"}, true, std::pair(13.5, 15.5), {}},
        {{"--optimize", "--budget", "1", "14.2"}, true, {}, 1},
        {{"--optimize", "--budget=1000000", "14.2"}, true, {}, 1000000},
        {{"--optimize", "--nec", "14.2"}, true, {}, {}},
        {{"--optimize", "--nec", "--build-sheet", "--units", "imperial", "14.2"}, true, {}, {}},
        {{"--optimize", "--build-sheet", "--csv", "14.2"}, true, {}, {}},
        {{"--optimize", "--analyze", "--pattern", "p.svg", "--height", "15", "14.2"}, true, {}, {}},
        {{"--optimize", "--analyze", "--bandwidth", "14.2"}, true, {}, {}},
        {{"--optimize", "--csv", "--units=imperial", "--diameter", "25", "14.2"}, true, {}, {}},
        {{"--optimize", "--timeout", "30", "14.2"}, true, {}, {}},
        // Refused:
        {{"--optimize"}, false, {}, {}},
        {{"--band", "14-14.35", "14.2"}, false, {}, {}},
        {{"--analyze", "--budget", "30", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "14.35-14", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "14-14", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "-14-15", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "14", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "14-", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "0-14", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "14-inf", "14.2"}, false, {}, {}},
        {{"--optimize", "--band", "14-15x", "14.2"}, false, {}, {}},
        {{"--optimize", "--budget", "0", "14.2"}, false, {}, {}},
        {{"--optimize", "--budget", "-5", "14.2"}, false, {}, {}},
        {{"--optimize", "--budget", "2.5", "14.2"}, false, {}, {}},
        {{"--optimize", "--budget", "1000001", "14.2"}, false, {}, {}},
        {{"--optimize", "--budget", "99999999999999999999", "14.2"}, false, {}, {}},
        {{"--optimize", "--nec", "14.2", "7.05"}, false, {}, {}},
        {{"--optimize", "--nec", "--csv", "14.2"}, false, {}, {}},
        {{"--optimize", "--analyze", "--match", "14.2"}, false, {}, {}},
        {{"--optimize", "--pattern", "p.svg", "14.2"}, false, {}, {}},
        {{"--optimize", "--height", "15", "14.2"}, false, {}, {}},
        {{"--optimize", "--bandwidth", "14.2"}, false, {}, {}},
        {{"--optimize", "--analyze", "--build-sheet", "--csv", "14.2"}, false, {}, {}},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        std::string label;
        for (auto a : c.args) label += std::string(a) + " ";
        if (!c.valid) {
            EXPECT_EQ(cl.mode, Mode::Invalid) << label;
            EXPECT_EQ(cl.problem.rfind("antena: ", 0), 0u) << label;
            // Band and budget are not compared for refused rows, so their empty columns there say
            // nothing about what the parser stored.
            continue;
        }
        EXPECT_EQ(cl.mode, Mode::Analysis) << label << cl.problem;
        EXPECT_TRUE(cl.analysis.optimize) << label;
        // An option that was not given must stay empty here, so that no default passes for the
        // user's choice.
        EXPECT_EQ(cl.analysis.bandMHz, c.band) << label;
        EXPECT_EQ(cl.analysis.budget, c.budget) << label;
    }
}

} // namespace
} // namespace antena
