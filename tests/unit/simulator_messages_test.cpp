// The lines every host's simulator adapter gives for a run with nothing to read.
#include "analysis/simulator_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace antena {
namespace {

TEST(SimulatorMessages, LastLineWithText) {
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
        // Cut at 200 bytes: the start of the last line, whatever its length.
        {"a\n" + std::string(201, 'x'), std::string(200, 'x') + "..."},
        {"a\n" + std::string(1000000, 'z') + "\n", std::string(200, 'z') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastSimulatorLine(c.text), c.line) << c.text.substr(0, 40);
}

TEST(SimulatorMessages, FailureLines) {
    EXPECT_EQ(timeLimitFailure("nec2c", 10),
              "nec2c did not finish within 10 s and was ended (--timeout SECONDS allows longer)");
    EXPECT_EQ(timeLimitFailure("nec2c", 1.5), "nec2c did not finish within 1.5 s and was ended "
                                              "(--timeout SECONDS allows longer)");
    EXPECT_EQ(timeLimitFailure("nec2c", 123.456), "nec2c did not finish within 123 s and was "
                                                  "ended (--timeout SECONDS allows longer)");
    EXPECT_EQ(timeLimitFailure("nec2c", 100, 0.25),
              "nec2c did not finish within 100 s and was ended, having run for 0.25 s of it "
              "(--timeout SECONDS allows longer)");
    EXPECT_EQ(processorTimeFailure("nec2c", 10),
              "nec2c did not finish within 10 s of processor time and was ended (--timeout "
              "SECONDS allows longer)");
    EXPECT_EQ(exitStatusFailure("nec2c", "3", "ERROR IN DECK"),
              "nec2c failed (exit status 3): ERROR IN DECK");
    EXPECT_EQ(exitStatusFailure("nec2c", "255", ""), "nec2c failed (exit status 255)");
    EXPECT_EQ(tooLargeReason(32u << 20), "it is larger than 32 MiB");
    EXPECT_EQ(tooLargeReason(1000), "it is larger than 1000 bytes");
}

} // namespace
} // namespace antena
