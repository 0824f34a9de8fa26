// The lines every host's simulator adapter gives for a run with nothing to read.
#include "analysis/simulator_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace antena {
namespace {

TEST(SimulatorMessages, LastLineWithText) {
    const std::string long201(201, 'x');
    struct Case {
        std::string text, line;
    } cases[] = {
        {"", ""},
        {" \t\r\n\n", ""},
        {"ONE", "ONE"},
        {"first\nsecond\n", "second"},
        {"first\n  second  \r\n\n \t\n", "second"},
        {"a\r\nb\r\n", "b"},
        {"\n\t  ERROR: NO SUCH TAG \t\n", "ERROR: NO SUCH TAG"},
        // Text as the program wrote it: control bytes stay for whoever shows it to escape.
        {"x\n\x1b[2J gone\x07\n", "\x1b[2J gone\x07"},
        {std::string(200, 'y') + "\n", std::string(200, 'y')},
        {"a\n" + long201, std::string(200, 'x') + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(lastSimulatorLine(c.text), c.line) << c.text;
}

TEST(SimulatorMessages, FailureLines) {
    EXPECT_EQ(timeLimitFailure("nec2c", 10),
              "nec2c did not finish within 10 s and was ended (--timeout SECONDS allows longer)");
    EXPECT_EQ(timeLimitFailure("nec2c", 1.5), "nec2c did not finish within 1.5 s and was ended "
                                              "(--timeout SECONDS allows longer)");
    EXPECT_EQ(timeLimitFailure("nec2c", 123.456), "nec2c did not finish within 123 s and was "
                                                  "ended (--timeout SECONDS allows longer)");
    struct Case {
        std::string output, errors, line;
    } cases[] = {
        {"  ERROR IN DECK\n", "noise\n", "nec2c failed (exit status 3): ERROR IN DECK"},
        {"\n\n", "nec2c: cannot open\n", "nec2c failed (exit status 3): nec2c: cannot open"},
        {"", "", "nec2c failed (exit status 3)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exitStatusFailure("nec2c", "3", c.output, c.errors), c.line);
    EXPECT_EQ(outputTooLargeFailure("nec2c"), "nec2c wrote more than 64 MB of output, more than "
                                              "any antenna needs; it was not read");
}

} // namespace
} // namespace antena
