/*
 * Runs a table of argument lists through parseCommandLine and compares the mode, the analysis
 * options and the problem text with what each row expects. Valid rows must leave the problem
 * empty, and mistaken ones must end in Mode::Invalid with a message containing the given piece.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace antena {
namespace {

using Mode = CommandLine::Mode;

// --build-sheet selects the analysis by itself, while --match and --bandwidth need --analyze
// beside them. --csv goes with a build sheet alone, but not once --analyze is there too.
TEST(AnalysisOptions, MatchBandwidthBuildSheetAndUnits) {
    const struct {
        std::vector<std::string_view> args;
        Mode mode;
        // Expected for mistaken rows as well: an option that was read stays set although the mode
        // is Invalid, as with --match without --analyze.
        bool match, bandwidth, sheet;
        // Empty when --units was not given, and also when its value is missing or unknown, such as
        // furlongs.
        std::optional<Units> units;
        const char* problem; // a piece of the message, for the mistakes
    } cases[] = {
        {{"--analyze", "--match", "14.2"}, Mode::Analysis, true, false, false, {}, ""},
        {{"--analyze", "--bandwidth", "14.2"}, Mode::Analysis, false, true, false, {}, ""},
        {{"--build-sheet", "14.2"}, Mode::Analysis, false, false, true, {}, ""},
        {{"--build-sheet", "--csv", "14.2"}, Mode::Analysis, false, false, true, {}, ""},
        {{"--build-sheet", "--units", "imperial", "14.2"},
         Mode::Analysis,
         false,
         false,
         true,
         Units::Imperial,
         ""},
        {{"--nec", "--build-sheet", "--units=metric", "14.2"},
         Mode::Analysis,
         false,
         false,
         true,
         Units::Metric,
         ""},
        {{"--analyze", "--match", "--units", "imperial", "--csv", "14.2"},
         Mode::Analysis,
         true,
         false,
         false,
         Units::Imperial,
         ""},
        {{"--analyze", "--match", "--build-sheet", "14.2", "144.3"},
         Mode::Analysis,
         true,
         false,
         true,
         {},
         ""},
        // Mistakes: one line each, never a run.
        {{"--match", "14.2"}, Mode::Invalid, true, false, false, {}, "go with --analyze"},
        {{"--nec", "--bandwidth", "14.2"}, Mode::Invalid, false, true, false, {}, "--analyze"},
        {{"--build-sheet"}, Mode::Invalid, false, false, true, {}, "at least one FREQ"},
        {{"--analyze", "--csv", "--build-sheet", "14.2"},
         Mode::Invalid,
         false,
         false,
         true,
         {},
         "--build-sheet --csv"},
        {{"--units", "imperial", "14.2"},
         Mode::Invalid,
         false,
         false,
         false,
         Units::Imperial,
         "--units goes with"},
        {{"--build-sheet", "--units", "furlongs", "14.2"},
         Mode::Invalid,
         false,
         false,
         true,
         {},
         "metric or imperial"},
        {{"--build-sheet", "--units"}, Mode::Invalid, false, false, true, {}, "needs a value"},
        {{"--build-sheet", "--diameter", "20", "14.2"},
         Mode::Invalid,
         false,
         false,
         true,
         {},
         "--diameter"},
    };
    for (const auto& c : cases) {
        CommandLine cl = parseCommandLine(c.args);
        std::string label;
        // The arguments joined by blanks name the failing row in the test output.
        for (auto a : c.args) label += std::string(a) + " ";
        EXPECT_EQ(cl.mode, c.mode) << label << cl.problem;
        EXPECT_EQ(cl.analysis.match, c.match) << label;
        EXPECT_EQ(cl.analysis.bandwidth, c.bandwidth) << label;
        EXPECT_EQ(cl.analysis.buildSheet, c.sheet) << label;
        EXPECT_EQ(cl.analysis.units, c.units) << label;
        // An empty piece is found at position 0 in any text, so for valid rows this passes
        // whatever the message. The next check is the one that requires their problem to be empty.
        EXPECT_NE(cl.problem.find(c.problem), std::string::npos) << label << cl.problem;
        EXPECT_EQ(cl.problem.empty(), c.mode != Mode::Invalid) << label;
    }
}

} // namespace
} // namespace antena
