#include "windows/control_watch.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace antena {
namespace {

// What the console handler makes of each event while a stop is held, and without one. The
// end after a held key (ExitProcess) is the analysis test's, from the unpacked zip.
TEST(ControlStop, OnlyTheFirstKeyWhileHeldJustStops) {
    EXPECT_FALSE(ControlStop::heldOff(CTRL_C_EVENT)) << "no stop held";
    for (DWORD first : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
        std::atomic<bool> stop{false};
        {
            ControlStop hold(stop);
            for (DWORD other :
                 {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}})
                EXPECT_FALSE(ControlStop::heldOff(other)) << other;
            EXPECT_FALSE(stop.load());
            EXPECT_TRUE(ControlStop::heldOff(first)) << first;
            EXPECT_TRUE(stop.load());
            EXPECT_FALSE(ControlStop::heldOff(CTRL_C_EVENT)) << "a second key ends it";
            EXPECT_FALSE(ControlStop::heldOff(CTRL_BREAK_EVENT));
            // Taken here, so that the hold's end does not end this test's process.
            ASSERT_TRUE(ControlStop::takeKey());
        }
        EXPECT_FALSE(ControlStop::heldOff(first)) << "the hold is gone";
    }
}

} // namespace
} // namespace antena
