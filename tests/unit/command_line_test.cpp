#include "app/command_line.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

using Mode = CommandLine::Mode;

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
        {{"--csv"}, Mode::Invalid, {}, false},
        {{"14.2", "--frobnicate"}, Mode::Invalid, {"14.2"}, false},
        {{"-x"}, Mode::Invalid, {}, false},
    };
    for (const auto& c : cases) {
        CommandLine cl = parseCommandLine(c.args);
        std::string label = c.args.empty() ? "(none)" : std::string(c.args.front());
        EXPECT_EQ(cl.mode, c.mode) << label;
        EXPECT_EQ(cl.entries, c.entries) << label;
        EXPECT_EQ(cl.mute, c.mute) << label;
        EXPECT_EQ(cl.problem.empty(), c.mode != Mode::Invalid) << label;
    }
}

// The message names the unknown option with its control bytes escaped: an argument cannot
// act on the terminal the message goes to.
TEST(CommandLine, UnknownOptionIsShownEscaped) {
    CommandLine cl = parseCommandLine({"--\x1b]0;title\x07"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Invalid);
    EXPECT_EQ(cl.problem.find('\x1b'), std::string::npos) << cl.problem;
    EXPECT_EQ(cl.problem.find('\x07'), std::string::npos) << cl.problem;
    EXPECT_NE(cl.problem.find("'--\\x1b]0;title\\x07'"), std::string::npos) << cl.problem;
}

// So is a bad value of an analysis option (the fuzzer found one shown raw).
TEST(CommandLine, BadAnalysisValueIsShownEscaped) {
    CommandLine cl = parseCommandLine({"--diameter", "\x1b[2J", "14"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Invalid);
    EXPECT_EQ(cl.problem.find('\x1b'), std::string::npos) << cl.problem;
    EXPECT_NE(cl.problem.find("\\x1b[2J"), std::string::npos) << cl.problem;
}

} // namespace
} // namespace antena
