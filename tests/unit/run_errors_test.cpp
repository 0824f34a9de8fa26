/*
 * Checks how run-time errors are recorded, raised, trapped and reported. RunTime::store and divide
 * note a failure as pending, checkPendingError raises it as a RunError, and takeError adds the
 * program position and hands out the armed continuation one time. writeFatalReport puts an error
 * on the screen as text. The last test covers the startup checks and settings.
 */
#include "console/run_errors.h"
#include "console/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace antena {
namespace {

TEST(RunTime, TrapTakesOneErrorThenStaysEngaged) {
    RunTime rt;
    RunError unarmed{53};
    EXPECT_EQ(rt.takeError(unarmed), std::nullopt); // not armed: fatal

    rt.armErrorTrap(9);
    rt.atStep(92);
    RunError first{53};
    // The result is the continuation given to armErrorTrap, and the position comes from the latest
    // atStep.
    EXPECT_EQ(rt.takeError(first), 9);
    EXPECT_EQ(first.programPosition, 92);
    EXPECT_TRUE(rt.trap().engaged);

    rt.armErrorTrap(9); // arming again does not disengage
    rt.atStep(262);
    RunError second{6};
    EXPECT_EQ(rt.takeError(second), std::nullopt);
    EXPECT_EQ(rt.lastError()->number, 6);
    EXPECT_EQ(rt.lastError()->programPosition, 262);

    Sound sound;
    rt.resetRunTime(sound);
    EXPECT_FALSE(rt.trap().engaged);
    EXPECT_FALSE(rt.trap().continuation);
}

TEST(RunTime, StoredOverflowIsPendingUntilTheEndOfTheStep) {
    // The second value needs 64 significant bits. Rounded to a double on the way, it would become
    // the midpoint and overflow, so the conversion to Single must be a single rounding.
    const struct {
        WorkingReal value;
        int pending;
    } cases[] = {
        {0x1.fffffep127L, 0},           // the largest Single
        {0x1.fffffefffffffffep127L, 0}, // just below the midpoint: rounds down
        {0x1.ffffffp127L, errOverflow}, // the midpoint rounds up to 2^128
        {-0x1.ffffffp127L, errOverflow},
        {1e-50L, 0}, // too small is no failure
        {std::nanl(""), errIllegalCall},
    };
    for (const auto& c : cases) {
        RunTime rt;
        // Starting from 1 shows whether a failed store left the variable alone.
        Single v = 1;
        rt.store(v, c.value);
        EXPECT_EQ(rt.pendingError(), c.pending) << "case " << &c - cases;
        if (c.pending) {
            EXPECT_EQ(v, 1.0f); // the variable keeps its value
            try {
                rt.checkPendingError();
                ADD_FAILURE() << "not raised";
            } catch (const RunError& e) {
                EXPECT_EQ(e.number, c.pending);
            }
        } else {
            EXPECT_NO_THROW(rt.checkPendingError());
        }
    }
}

TEST(RunTime, FirstArithmeticFailureWinsAndReplacesTheRaisedNumber) {
    RunTime rt;
    // A division by zero yields 0 and leaves its error pending; the overflow of the store after it
    // must not replace that.
    EXPECT_EQ(rt.divide(1, 0), 0);
    Single v = 0;
    rt.store(v, 1e39L);
    EXPECT_EQ(rt.pendingError(), errDivisionByZero);
    // The raised number 5 gives way to the pending one, and takeError clears the pending error so
    // that it cannot surface again.
    RunError e{5};
    rt.takeError(e);
    EXPECT_EQ(e.number, errDivisionByZero);
    EXPECT_EQ(rt.pendingError(), 0);
}

TEST(RunTime, FatalReportText) {
    TextScreen screen;
    // Colours other than the default prove that the report switches back to attribute 7.
    screen.setColors(11, 0);
    screen.moveCursor(1, 1);
    writeFatalReport(screen, RunError{53, 92});
    std::string row;
    // The report is 25 characters long, so its two parts fill columns 1 to 20 and 21 to 25 and the
    // cursor ends at 26.
    for (int c = 1; c <= 20; ++c) row += static_cast<char>(screen.cell(2, c).character);
    EXPECT_EQ(row, "Error 53  at pgm-ctr");
    std::string tail;
    for (int c = 21; c <= 25; ++c) tail += static_cast<char>(screen.cell(2, c).character);
    EXPECT_EQ(tail, ": 92 ");
    EXPECT_EQ(screen.cell(2, 1).attribute, 7);
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 26); // no line end after the report

    TextScreen bottom;
    // The report begins on a new line. From row 24 that scrolls the text up, so x moves to row 23.
    bottom.moveCursor(24, 5);
    bottom.writeText("x");
    writeFatalReport(bottom, RunError{6, 262});
    EXPECT_EQ(bottom.cell(23, 5).character, 'x'); // the report scrolled the screen
    EXPECT_EQ(bottom.cell(24, 1).character, 'E');
}

TEST(StartupChecks, MessagesAndSettings) {
    EXPECT_EQ(failedStartupCheck({}), std::nullopt);
    EXPECT_EQ(failedStartupCheck({.fixedAreasObtained = false}),
              "Program too big to fit in memory");
    const struct {
        const char* value;
        std::optional<bool> choice;
    } cases[] = {{nullptr, std::nullopt}, {"T", true},        {"yes", true}, {"f", false},
                 {"FALSE", false},        {"x", std::nullopt}};
    for (const auto& c : cases) {
        // The same text goes to one setting at a time, with null for the other; null and unknown
        // text leave the choice open.
        EXPECT_EQ(readStartupSettings(c.value, nullptr).useCoprocessor, c.choice);
        EXPECT_EQ(readStartupSettings(nullptr, c.value).waitForRetrace, c.choice);
    }
}

} // namespace
} // namespace antena
