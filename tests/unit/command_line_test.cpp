/*
 * Checks the command-line parser and the help text built from the option table. The parser tests
 * pass argument lists to parseCommandLine and compare the mode, entries, switches and problem text
 * that come back; two of them require control bytes in a rejected argument to be escaped. The help
 * tests call usageText for hosts with different feature bits, one counting where options and
 * variables appear, the other rebuilding each option's block from its table row. No state passes
 * from one test to another, so they can run in any order.
 */
#include "app/command_line.h"
#include "app/option_table.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

using Mode = CommandLine::Mode;

// An argument with a leading minus is still an entry when it reads as a number (-14.2, -.5, -0),
// while -x is an unknown option. After "--" even --csv is an entry. A lone --csv is invalid for
// want of an entry, and entries read before a bad option stay in the result.
TEST(CommandLine, ModesAndEntries) {
    const struct {
        std::vector<std::string_view> args;
        Mode mode;
        std::vector<std::string_view> entries;
        bool mute;
    } cases[] = {
        {{}, Mode::Interactive, {}, false},
        {{"--mute"}, Mode::Interactive, {}, true},
        {{"14.2", "144"}, Mode::PrintScreens, {"14.2", "144"}, false},
        {{"--csv", "14.2", "-14.2", "-.5", "7.05"},
         Mode::PrintCsv,
         {"14.2", "-14.2", "-.5", "7.05"},
         false},
        {{"-0", "--", "--csv"}, Mode::PrintScreens, {"-0", "--csv"}, false},
        {{"14,2", ""}, Mode::PrintScreens, {"14,2", ""}, false},
        {{"--help", "14.2"}, Mode::Help, {"14.2"}, false},
        {{"--version"}, Mode::Version, {}, false},
        {{"-V"}, Mode::Version, {}, false},
        {{"-h"}, Mode::Help, {}, false},
        {{"--csv"}, Mode::Invalid, {}, false},
        {{"14.2", "--frobnicate"}, Mode::Invalid, {"14.2"}, false},
        {{"-x"}, Mode::Invalid, {}, false},
    };
    for (const auto& c : cases) {
        CommandLine cl = parseCommandLine(c.args);
        // front() on an empty vector is undefined, so the row without arguments needs a label of
        // its own.
        std::string label = c.args.empty() ? "(none)" : std::string(c.args.front());
        EXPECT_EQ(cl.mode, c.mode) << label;
        EXPECT_EQ(cl.entries, c.entries) << label;
        EXPECT_EQ(cl.mute, c.mute) << label;
        // Holds both ways: an invalid line must carry a message, and a valid one must carry none.
        EXPECT_EQ(cl.problem.empty(), c.mode != Mode::Invalid) << label;
    }
}

// The two switches leave the mode to the other arguments: --no-color alone still starts the
// interactive mode. In the last row --ascii follows "--", so it is an entry and the switch stays
// off.
TEST(CommandLine, ColourAndAsciiSwitches) {
    const struct {
        std::vector<std::string_view> args;
        Mode mode;
        bool noColor, ascii;
    } cases[] = {
        {{"--no-color"}, Mode::Interactive, true, false},
        {{"--ascii", "14.2"}, Mode::PrintScreens, false, true},
        {{"14.2", "--no-color", "--ascii"}, Mode::PrintScreens, true, true},
        {{"--csv", "--ascii", "7"}, Mode::PrintCsv, false, true},
        {{"--", "--ascii"}, Mode::PrintScreens, false, false},
    };
    for (const auto& c : cases) {
        CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.mode, c.mode) << c.args.front();
        EXPECT_EQ(cl.noColor, c.noColor) << c.args.front();
        EXPECT_EQ(cl.ascii, c.ascii) << c.args.front();
    }
}

// For every host: each option it has described once, on a line of its own, and no other;
// every variable it reads named; no line of 80 columns or more; the version names the licence.
TEST(CommandLine, HelpAndVersionText) {
    const std::vector<std::string> everywhere = {
        "--csv",      "--mute",     "--no-color",    "--ascii",       "--nec",
        "--diameter", "-h, --help", "-V, --version", "--build-sheet", "--units"};
    const std::vector<std::string> simulating = {"--analyze", "--pattern", "--height",   "--ground",
                                                 "--timeout", "--match",   "--bandwidth"};
    // On a host that simulates, where the build has the optimiser.
    const std::vector<std::string> optimising = {"--optimize ", "--band=", "--budget="};
    // 0 to 31 gives every combination of five feature bits, including the optimiser bit without
    // the simulator bit, which must bring no optimiser text into the help.
    for (HostFeatures features = 0; features < 32; ++features) {
        const bool simulates = (features & hostSimulates) != 0;
        const bool terminal = (features & hostTerminal) != 0;
        const bool optimises = simulates && (features & hostOptimises) != 0;
        for (const char* interpreter : {"", "/bin/sh"}) {
            const std::string help = usageText(features, interpreter);
            const std::string label = std::to_string(features) + " " + interpreter;
            // Counts the lines that start with two spaces and the given text, so a mention inside
            // a description is not counted. The match is by prefix: "--band" would also find
            // --bandwidth and give 2, hence the "=" in "--band=".
            auto described = [&](const std::string& option) {
                std::size_t n = 0;
                for (auto at = help.find("\n  " + option); at != std::string::npos;
                     at = help.find("\n  " + option, at + 1))
                    ++n;
                return n;
            };
            for (const auto& option : everywhere) EXPECT_EQ(described(option), 1u) << option;
            for (const auto& option : simulating)
                EXPECT_EQ(described(option), simulates ? 1u : 0u) << option << label;
            for (const auto& option : optimising)
                EXPECT_EQ(described(option), optimises ? 1u : 0u) << option << label;
            if (!simulates) {
                EXPECT_EQ(help.find("--analyze"), std::string::npos) << label;
            }
            if (!optimises) {
                // The stem catches every spelling and form of the word, anywhere in the help and
                // not just in the option list.
                EXPECT_EQ(help.find("optimi"), std::string::npos) << label;
            } else {
                EXPECT_NE(help.find("\n  or:  antena --optimize [--band LOW-HIGH] [--budget N]"),
                          std::string::npos)
                    << label;
                EXPECT_NE(help.find("or --optimize missed a goal"), std::string::npos) << label;
            }
            for (const char* variable : {"ANTENA_MUTE", "COMSPEC", "NO_COLOR", "COLORTERM"})
                EXPECT_NE(help.find(std::string("\n  ") + variable), std::string::npos) << variable;
            for (const char* variable : {"TERM", "LANG"})
                EXPECT_EQ(help.find(std::string("\n  ") + variable) != std::string::npos, terminal)
                    << variable << label;
            EXPECT_EQ(help.find("\n  TMPDIR") != std::string::npos,
                      (features & hostTemporaryDirectory) != 0)
                << label;
            // Both names are searched for together, since "TMP" alone would also match the TMPDIR
            // line.
            EXPECT_EQ(help.find("\n  TMP, TEMP") != std::string::npos,
                      (features & hostTempFolder) != 0)
                << label;
            EXPECT_EQ(help.find("(/bin/sh when not set)") != std::string::npos, *interpreter != 0)
                << label;
            EXPECT_NE(help.find(terminal ? "in the terminal." : "in the console."),
                      std::string::npos)
                << label;
            EXPECT_EQ(help.find("129, 130") != std::string::npos, terminal) << label;
            EXPECT_NE(help.find("Exit status:"), std::string::npos);
            EXPECT_NE(help.find("Report bugs"), std::string::npos);
            // Each step takes one line without its newline, so 79 characters is the longest
            // allowed. The assertion comes before the subtraction because a last line with no
            // newline would make next npos and the length meaningless.
            for (std::size_t at = 0, next; at < help.size(); at = next + 1) {
                next = help.find('\n', at);
                ASSERT_NE(next, std::string::npos);
                EXPECT_LT(next - at, 80u) << help.substr(at, next - at);
            }
        }
    }
    EXPECT_NE(std::string(versionText).find("\nLicense MIT"), std::string::npos);
}

// The help's columns, for every option of the table on the host that has it all: its label
// from column 3, its text from column 22 (on the next line when the label reaches it), the
// text's further lines from column 24; the text as the table has it for that host.
TEST(CommandLine, HelpColumns) {
    for (HostFeatures features :
         {HostFeatures{0}, HostFeatures{7}, HostFeatures{9}, HostFeatures{31}}) {
        const std::string help = usageText(features, "");
        for (const OptionRow& row : optionTable()) {
            // Every bit the row needs must be present; a row that needs none is checked on each
            // host.
            if ((features & row.needs) != row.needs) continue;
            std::string label(row.alias);
            if (!label.empty()) label += ", ";
            label += row.name;
            if (!row.value.empty()) label.append("=").append(row.value);
            // The simulating text replaces the plain one only where the row has one; otherwise
            // both kinds of host show the same help.
            const std::string_view text = (features & hostSimulates) && !row.simulatingHelp.empty()
                                              ? row.simulatingHelp
                                              : row.help;
            std::string expected = "\n  ";
            expected += label;
            // Two spaces of indent and 19 of label put the text at column 22: "-h, --help" is 10
            // characters and gets 9 spaces. A label of 19 or more would leave no gap, so the text
            // moves to the next line behind 21 spaces.
            if (label.size() < 19)
                expected.append(19 - label.size(), ' ');
            else
                expected.append(1, '\n').append(21, ' ');
            for (char c : text) {
                expected += c;
                if (c == '\n') expected.append(23, ' ');
            }
            // The closing newline makes the match reach the end of the text, so extra words after
            // it would fail.
            expected += '\n';
            EXPECT_NE(help.find(expected), std::string::npos) << features << expected;
        }
    }
    // rfind from position 0 finds only a match at the very start, so this is a prefix test.
    EXPECT_EQ(usageText(0, "").rfind("Usage: antena [--mute]\n  or:  antena [--csv]", 0), 0u);
    EXPECT_EQ(usageText(7, "").rfind("Usage: antena [--mute] [--no-color] [--ascii]\n  or:  ", 0),
              0u);
}

// The message names the unknown option with its control bytes escaped: an argument cannot
// act on the terminal the message goes to.
TEST(CommandLine, UnknownOptionIsShownEscaped) {
    // The leading dashes make this an option and not an entry. Sent raw, the bytes would set the
    // title of many terminals' windows.
    CommandLine cl = parseCommandLine({"--\x1b]0;title\x07"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Invalid);
    EXPECT_EQ(cl.problem.find('\x1b'), std::string::npos) << cl.problem;
    EXPECT_EQ(cl.problem.find('\x07'), std::string::npos) << cl.problem;
    // The doubled backslashes stand for the visible characters \x1b in the message; the printable
    // bytes between the escapes stay as typed.
    EXPECT_NE(cl.problem.find("'--\\x1b]0;title\\x07'"), std::string::npos) << cl.problem;
}

// So is a bad value of an analysis option (the fuzzer found one shown raw).
TEST(CommandLine, BadAnalysisValueIsShownEscaped) {
    // The entry 14 is valid, so only the diameter's value, a clear-screen sequence, can make the
    // line invalid.
    CommandLine cl = parseCommandLine({"--diameter", "\x1b[2J", "14"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Invalid);
    EXPECT_EQ(cl.problem.find('\x1b'), std::string::npos) << cl.problem;
    EXPECT_NE(cl.problem.find("\\x1b[2J"), std::string::npos) << cl.problem;
}

} // namespace
} // namespace antena
