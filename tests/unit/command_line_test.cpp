/*
 * Checks parseCommandLine through tables that pair argument lists with the mode, entries and
 * switches they must give, and checks the help and version texts as plain strings. Parsing returns
 * a CommandLine, and its problem text has to be empty unless the mode is Invalid. Two more tests
 * pass terminal control bytes as arguments and look at how that text shows them.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

using Mode = CommandLine::Mode;

// A leading minus does not always make an option: -14.2, -.5 and -0 are entries, while -x is an
// unknown option. After "--" the rest are entries, so a --csv there leaves the mode at
// PrintScreens. Entries are not judged here: "14,2" and the empty string are passed on. --csv
// without an entry is Invalid.
TEST(CommandLine, ModesAndEntries) {
    const struct {
        std::vector<std::string_view> args;
        Mode mode;
        // Entries met before a fault are kept: 14.2 is still listed although --frobnicate makes
        // the mode Invalid.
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
        // front() must not be called on an empty list, so the case without arguments gets a label
        // of its own.
        std::string label = c.args.empty() ? "(none)" : std::string(c.args.front());
        EXPECT_EQ(cl.mode, c.mode) << label;
        EXPECT_EQ(cl.entries, c.entries) << label;
        EXPECT_EQ(cl.mute, c.mute) << label;
        EXPECT_EQ(cl.problem.empty(), c.mode != Mode::Invalid) << label;
    }
}

// The switches work before or after the entries and leave the mode alone. After "--", --ascii is
// an entry, so the switch stays off and the mode becomes PrintScreens.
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

// Every option is described once, on a line of its own, and every variable the program
// reads is named; the version names the licence.
TEST(CommandLine, HelpAndVersionText) {
    const std::string help = usageText;
    // Counts the lines that start with two blanks and the option; a mention inside a sentence does
    // not count. The match is by prefix, so an option whose name begins another option's name
    // would be counted for both.
    auto described = [&](const std::string& option) {
        std::size_t n = 0;
        for (auto at = help.find("\n  " + option); at != std::string::npos;
             at = help.find("\n  " + option, at + 1))
            ++n;
        return n;
    };
    std::vector<std::string> options = {
        "--csv",      "--mute",     "--no-color",    "--ascii",       "--nec",
        "--diameter", "-h, --help", "-V, --version", "--build-sheet", "--units"};
#ifndef _WIN32
    options.insert(options.end(), {"--analyze", "--pattern", "--height", "--ground", "--timeout",
                                   "--match", "--bandwidth"});
#else
    EXPECT_EQ(help.find("--analyze"), std::string::npos);
#endif
    for (const auto& option : options) EXPECT_EQ(described(option), 1u) << option;
    for (const char* variable : {"ANTENA_MUTE", "COMSPEC", "NO_COLOR", "COLORTERM"})
        EXPECT_NE(help.find(std::string("\n  ") + variable), std::string::npos) << variable;
#ifndef _WIN32
    for (const char* variable : {"TERM", "TMPDIR"})
        EXPECT_NE(help.find(std::string("\n  ") + variable), std::string::npos) << variable;
#endif
    EXPECT_NE(help.find("Exit status:"), std::string::npos);
    EXPECT_NE(help.find("Report bugs"), std::string::npos);
    for (std::size_t at = 0, next; at < help.size(); at = next + 1) {
        next = help.find('\n', at);
        // This must stop the test: npos + 1 wraps round to 0, so a text without a final newline
        // would send the loop back to its start for ever.
        ASSERT_NE(next, std::string::npos);
        // The length leaves out the newline, so a line may have 79 bytes at most.
        EXPECT_LT(next - at, 80u) << help.substr(at, next - at);
    }
    EXPECT_NE(std::string(versionText).find("\nLicense MIT"), std::string::npos);
}

// The message names the unknown option with its control bytes escaped: an argument cannot
// act on the terminal the message goes to.
TEST(CommandLine, UnknownOptionIsShownEscaped) {
    CommandLine cl = parseCommandLine({"--\x1b]0;title\x07"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Invalid);
    EXPECT_EQ(cl.problem.find('\x1b'), std::string::npos) << cl.problem;
    EXPECT_EQ(cl.problem.find('\x07'), std::string::npos) << cl.problem;
    // The doubled backslashes stand for real ones in the message: the single byte 1B has to appear
    // as the four characters \x1b.
    EXPECT_NE(cl.problem.find("'--\\x1b]0;title\\x07'"), std::string::npos) << cl.problem;
}

// So is a bad value of an analysis option (the fuzzer found one shown raw).
TEST(CommandLine, BadAnalysisValueIsShownEscaped) {
    // --diameter takes the next argument as its value, so here the control byte reaches the
    // message through a value and not through an option's name.
    CommandLine cl = parseCommandLine({"--diameter", "\x1b[2J", "14"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Invalid);
    EXPECT_EQ(cl.problem.find('\x1b'), std::string::npos) << cl.problem;
    EXPECT_NE(cl.problem.find("\\x1b[2J"), std::string::npos) << cl.problem;
}

} // namespace
} // namespace antena
