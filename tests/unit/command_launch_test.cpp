/*
 * Checks how CommandLauncher finds the interpreter in the environment, builds its arguments and
 * runs it between giving the console away and taking it back. LoggingConsole and ScriptedRunner
 * append to the one log owned by LaunchTest, so the order of calls can be compared as plain
 * strings. Refusals are checked the other way round: the log has to stay empty.
 */
#include "console/command_launch.h"
#include "console/run_errors.h"
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace antena {
namespace {

using Strings = std::vector<StringValue>;

// Writes what happens, in order, to one shared log.
struct LoggingConsole : ConsoleHandover {
    std::vector<std::string>& log;
    explicit LoggingConsole(std::vector<std::string>& l) : log(l) {}
    static std::string where(const TextScreen& s) {
        return std::to_string(s.cursorRow()) + "," + std::to_string(s.cursorColumn()) +
               (s.cursorVisible() ? " shown" : " hidden");
    }
    void handOver(const TextScreen& s) override { log.push_back("handOver " + where(s)); }
    void takeBack(const TextScreen& s) override { log.push_back("takeBack " + where(s)); }
};

struct ScriptedRunner : ProcessRunner {
    std::vector<std::string>& log;
    // What run() reports back; empty stands for a launch without failure.
    std::optional<PlatformFailure> outcome;
    bool throws = false;
    explicit ScriptedRunner(std::vector<std::string>& l) : log(l) {}
    std::optional<PlatformFailure> run(const std::string& path, const Strings& args) override {
        std::string line = "run " + path;
        for (const auto& a : args) line += " [" + a + "]";
        // Logged before the throw below, so a run that breaks still leaves its entry.
        log.push_back(line);
        if (throws) throw std::runtime_error("runner broke");
        return outcome;
    }
};

struct LaunchTest : ::testing::Test {
    // Must stay declared before console and runner, which keep references to it: it is then built
    // before them and destroyed after them.
    std::vector<std::string> log;
    LoggingConsole console{log};
    ScriptedRunner runner{log};
    TextScreen screen;

    // Gives the position that the expected entries show as 2,1.
    LaunchTest() { screen.moveCursor(2, 1); }

    // Builds a new launcher at each call, so one test can launch with several environments while
    // the log keeps growing.
    CommandLauncher launcher(Strings environment) {
        return CommandLauncher(std::move(environment), runner, console, screen);
    }
    // Returns the number of the RunError raised, or 0 if the launch ends without one. Exceptions
    // of other types pass through to the test.
    int errorOf(Strings environment, const StringValue& command) {
        try {
            launcher(std::move(environment)).launchCommand(command);
        } catch (const RunError& e) {
            return e.number;
        }
        return 0;
    }
};

// The name must stand in capitals at the very start of an entry, with a blank or an equals sign
// after it. Blanks around that sign are skipped, but the path itself is kept as it is, with a
// trailing blank or a further equals sign. The first matching entry wins.
TEST(InterpreterPath, EntriesAreSearchedInOrder) {
    const struct {
        Strings environment;
        // No value means that no entry matched. That differs from an empty path, which "COMSPEC="
        // gives.
        std::optional<StringValue> path;
    } cases[] = {
        {{"COMSPEC=/bin/sh"}, "/bin/sh"},
        {{"HOME=/root", "COMSPEC=/bin/sh", "PATH=/bin"}, "/bin/sh"},
        {{"COMSPEC=   /bin/sh"}, "/bin/sh"},
        {{"COMSPEC =/bin/sh"}, "/bin/sh"},
        {{"COMSPEC  =  /bin/sh"}, "/bin/sh"},
        {{"COMSPEC /bin/sh"}, "/bin/sh"},
        {{"COMSPEC=/opt/my shell "}, "/opt/my shell "},
        {{"COMSPEC=/bin/a=b"}, "/bin/a=b"},
        {{"COMSPECX=/bin/x", "COMSPEC=/bin/sh"}, "/bin/sh"},
        {{"COMSPEC=/first", "COMSPEC=/second"}, "/first"},
        {{"COMSPEC="}, ""},
        {{"COMSPECX=/bin/x"}, std::nullopt},
        {{"comspec=/bin/sh"}, std::nullopt},
        {{"ComSpec=/bin/sh"}, std::nullopt},
        {{"XCOMSPEC=/bin/sh"}, std::nullopt},
        {{" COMSPEC=/bin/sh"}, std::nullopt},
        {{"PATH=/bin:COMSPEC=/bin/sh"}, std::nullopt},
        {{"COMSPEC"}, std::nullopt},
        {{"COMSPE=/bin/sh"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The brackets make blanks at either end of an entry visible in the failure message.
        for (const auto& e : c.environment) shown += "[" + e + "]";
        EXPECT_EQ(interpreterPath(c.environment), c.path) << shown;
    }
}

TEST(InterpreterArguments, DosTailBecomesShellArguments) {
    EXPECT_EQ(interpreterArguments(""), Strings{});
    EXPECT_EQ(interpreterArguments("datos.com"), (Strings{"-c", "datos.com"}));
    // 123 characters is the longest text accepted. One more gives no value at all, unlike the
    // empty command, which gives an empty list.
    const std::string longest(123, 'x');
    EXPECT_EQ(interpreterArguments(longest), (Strings{"-c", longest}));
    EXPECT_EQ(interpreterArguments(std::string(124, 'x')), std::nullopt);
}

TEST_F(LaunchTest, HandsOverRunsAndTakesBackInThatOrder) {
    launcher({"PATH=/bin", "COMSPEC=/bin/sh"}).launchCommand("datos.com");
    const std::vector<std::string> expected = {
        "handOver 2,1 hidden", "run /bin/sh [-c] [datos.com]", "takeBack 2,1 hidden"};
    EXPECT_EQ(log, expected);
}

TEST_F(LaunchTest, EmptyCommandStartsTheInterpreterWithoutArguments) {
    launcher({"COMSPEC=/bin/sh"}).launchCommand("");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "run /bin/sh");
}

TEST_F(LaunchTest, NoInterpreterNamedRaises5AndDoesNothingElse) {
    // None of these matches: the first is another variable, the second is in small letters and the
    // third has a letter too many.
    EXPECT_EQ(errorOf({"PATH=/bin", "comspec=/bin/sh", "COMSPECX=/bin/sh"}, "datos.com"),
              errIllegalCall);
    // An empty command needs an interpreter too.
    EXPECT_EQ(errorOf({}, ""), errIllegalCall);
    EXPECT_TRUE(log.empty());
}

TEST_F(LaunchTest, CommandTextLongerThan123IsRefusedBeforeAnythingRuns) {
    EXPECT_EQ(errorOf({"COMSPEC=/bin/sh"}, std::string(124, 'e')), errIllegalCall);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(errorOf({"COMSPEC=/bin/sh"}, std::string(123, 'e')), 0);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(LaunchTest, FailuresAreNumberedAfterTheConsoleIsTakenBack) {
    // The numbering itself is the failure map's; here only that it is applied, a device
    // failure first, once the console is back.
    const struct {
        // A failure can carry a general code and a device code together: the third case has both
        // and gives 71, not the 53 of its file code.
        PlatformFailure failure;
        int error;
    } cases[] = {
        {{FailureCode::fileNotFound}, 53},
        {{FailureCode::other, DeviceCode::outOfPaper}, 27},
        {{FailureCode::fileNotFound, DeviceCode::notReady}, 71},
    };
    for (const auto& c : cases) {
        // The log and the runner serve all the cases, so old entries must go before the next
        // launch is counted.
        log.clear();
        runner.outcome = c.failure;
        EXPECT_EQ(errorOf({"COMSPEC=/bin/sh"}, "datos.com"), c.error) << "error " << c.error;
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log.back(), "takeBack 2,1 hidden");
    }
}

TEST_F(LaunchTest, ConsoleIsTakenBackWhenTheRunnerThrows) {
    runner.throws = true;
    EXPECT_THROW(launcher({"COMSPEC=/bin/sh"}).launchCommand("x"), std::runtime_error);
    // Three entries despite the exception: the run is logged before it throws, the take-back
    // after.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "takeBack 2,1 hidden");
}

TEST_F(LaunchTest, ConsoleSeesTheProgramsCursor) {
    screen.moveCursor(20, 37);
    screen.setCursorVisible(true);
    launcher({"COMSPEC=/bin/sh"}).launchCommand("datos.com");
    EXPECT_EQ(log.front(), "handOver 20,37 shown");
    EXPECT_EQ(log.back(), "takeBack 20,37 shown");
}

} // namespace
} // namespace antena
