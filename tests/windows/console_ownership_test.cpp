#include "windows/console_ownership.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

// Only a window the program has to itself closes with it; a console shared with cmd or
// PowerShell stays, and a pipe or a file has nobody to read a notice.
TEST(ConsoleOwnership, WaitsOnlyWhenTheWindowClosesWithTheProgram) {
    const struct {
        unsigned long processes;
        bool unixTerminal, input, output, waits;
    } cases[] = {
        {1, false, true, true, true},    // a double click
        {2, false, true, true, false},   // started from cmd
        {3, false, true, true, false},   // cmd started from another console program
        {1, true, true, true, false},    // Wine on a Unix terminal: the terminal stays
        {1, false, false, true, false},  // input from a pipe
        {1, false, true, false, false},  // output to a pipe or a file
        {1, false, false, false, false}, // neither
        {0, false, true, true, false},   // no console at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(consoleClosesWithProgram(c.processes, c.unixTerminal, c.input, c.output), c.waits)
            << c.processes << " " << c.unixTerminal << " " << c.input << " " << c.output;
}

} // namespace
} // namespace antena
