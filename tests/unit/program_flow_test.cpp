/*
 * Plays whole sessions of Program against scripted keys, files in memory, a runner that records
 * launches and a sound driver that does not wait. A test queues its keys, calls FlowRun::run once
 * and then inspects screen, variables and counters. When the script ends while the program still
 * wants a key, OutOfKeys stops it there, which lets a test look at the screen in the middle of the
 * dialogue. The error tests rely on one rule: the first error beeps and starts a new pass, the
 * second ends the program with a report.
 */
#include "app/print_adapters.h"
#include "calc/program.h"
#include "calc/program_positions.h"
#include "tests/support/memory_files.h"
#include "tests/support/no_processes.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/sound_events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace antena {
namespace {

using test::MemoryFiles;
using test::OutOfKeys;
using test::ScriptedKeys;

// The drawing: a recognisable full image with a dot in every cell.
std::vector<std::uint8_t> drawing(std::uint8_t tag = 0xFD) {
    // The last two header bytes are the data length, low byte first: 0xA0 + 0x0F * 256 = 4000,
    // which is 2000 cells of a character and an attribute.
    std::vector<std::uint8_t> bytes = {tag, 0, 0xB8, 0, 0, 0xA0, 0x0F};
    for (int i = 0; i < 2000; ++i) {
        bytes.push_back('.');
        bytes.push_back(0x05);
    }
    bytes.push_back(0x1A);
    return bytes;
}

// Owns the adapters and the program of one session. Members are destroyed in reverse order, so
// program goes before the adapters it refers to. It is built in run, not in the constructor, so a
// test can still change files or environment first.
struct FlowRun {
    ScriptedKeys keys;
    test::SoundEvents events;
    InstantSound driver{sound}; // every note played the moment it is queued
    Sound sound{&driver, &events};
    MemoryFiles files;
    test::NothingRuns runner;
    std::vector<StringValue> environment{"PATH=/bin", "COMSPEC=/bin/sh"};
    std::optional<Program> program;
    bool ranOutOfKeys = false;

    FlowRun() { files.files["antena1.cdr"] = drawing(); }

    void run() {
        program.emplace(ProgramAdapters{.keys = keys,
                                        .display = nullptr,
                                        .sound = sound,
                                        .files = files,
                                        .processes = runner,
                                        .handover = runner,
                                        .environment = environment});
        try {
            // Only the end of the script is caught here; another exception would leave run and
            // fail the test. The program object stays in place either way.
            program->run();
        } catch (const OutOfKeys&) {
            ranOutOfKeys = true;
        }
    }

    int beeps() const { return events.beeps.load(); }
    // Like vars and text, this dereferences program and may be called only after run.
    const TextScreen& screen() const { return program->screen(); }
    const ProgramVariables& vars() const { return program->variables(); }

    std::string text(int row, int column, std::size_t length) const {
        // rowText takes an inclusive last column, hence the - 1: length 5 at column 70 reads
        // columns 70 to 74.
        return test::rowText(screen(), row, column, column + static_cast<int>(length) - 1);
    }
};

TEST(ProgramFlow, WholeDialogueRestartThenFinish) {
    FlowRun f;
    // Two passes: 14.2 and Enter, k for the wait after the results, S to start again, then 144, k
    // and T to finish.
    f.keys.ahead("14.2\rkS144\rkT");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_EQ(f.beeps(), 0);
    ASSERT_EQ(f.runner.launched.size(), 1u);
    EXPECT_EQ(f.runner.launched[0], "/bin/sh -c datos.com");
    EXPECT_EQ(f.text(1, 1, 19), "73 Dx de QX7RB.... ");
    EXPECT_EQ(f.screen().cursorRow(), 2);
    EXPECT_EQ(f.screen().cursorColumn(), 1);
    EXPECT_EQ(f.files.opens, 2); // the drawing is read at every pass
    // The variables hold the second pass: the expected length is 99 / 144 = 0.6875.
    EXPECT_EQ(f.vars().frequencyMHz, 144.0f);
    EXPECT_EQ(f.vars().results.length066, 0.6875f);
    EXPECT_EQ(f.vars().creditName, "Ramiro Quintal");
    EXPECT_EQ(f.vars().creditCallSign, "QX7RB");
    EXPECT_EQ(f.vars().chime.chimeRound, 11.0f);
    EXPECT_EQ(f.vars().chime.chimeOffset, 2401.0f);
}

TEST(ProgramFlow, ScreenAfterResultsAndChoicePrompt) {
    FlowRun f;
    // The script has no key for the choice, so the screen is caught with the prompt showing.
    f.keys.ahead("14.2\rk");
    f.run(); // stops in the choice wait
    EXPECT_TRUE(f.ranOutOfKeys);
    EXPECT_EQ(f.text(22, 54, 14), "Ramiro Quintal");
    EXPECT_EQ(f.text(22, 70, 5), "QX7RB");
    EXPECT_EQ(f.screen().cell(22, 54).attribute, 11);
    EXPECT_EQ(f.text(19, 50, 31), "( S:Seguir  T:Terminar )...    ");
    EXPECT_EQ(f.screen().cell(19, 50).attribute, 11);
    EXPECT_EQ(f.text(19, 49, 1), "."); // the drawing around is kept
    EXPECT_EQ(f.text(20, 1, 80), std::string(80, '.'));
    // The expected figures follow from the entry: 150 / 14.2 = 10.563 here and 99 / 14.2 = 6.97 on
    // row 23.
    EXPECT_EQ(f.text(1, 58, 12), "  10.563  m.");
    EXPECT_EQ(f.screen().cell(1, 58).attribute, 3);
    EXPECT_EQ(f.screen().cell(3, 58).attribute, 10);
    EXPECT_EQ(f.text(21, 37, 9), "17.352  m");
    EXPECT_EQ(f.text(22, 38, 5), "56 mm");
    EXPECT_EQ(f.text(23, 38, 6), "6.97 m");
    EXPECT_EQ(f.screen().cursorRow(), 21);
    EXPECT_FALSE(f.screen().cursorVisible());
}

TEST(ProgramFlow, EntriesThatReadAsZeroBeepAndAskAgain) {
    FlowRun f;
    // Five refused entries come first: three spellings of zero, an empty one and one without
    // digits. Then 14.2 is accepted and kT ends the session.
    f.keys.ahead("0\r-0\r0.000\r\rabc\r14.2\rkT");
    f.run();
    EXPECT_EQ(f.beeps(), 5);
    EXPECT_EQ(f.runner.launched.size(), 1u);
    EXPECT_EQ(f.files.opens, 1); // the prompt comes again without a new drawing
}

TEST(ProgramFlow, EntriesAreReadByTheFieldRule) {
    // A comma ends the number, so "14,2" reads as 14 and gives 150 / 14 = 10.714. Leading blanks
    // are skipped, and a negative entry passes because it is not zero.
    const struct {
        const char* typed;
        Single frequency;
        const char* row1;
    } cases[] = {
        {"14,2", 14.0f, "  10.714  m"},
        {"  14.2", 14.2f, "  10.563  m"},
        {"-14.2", -14.2f, " -10.563  m"},
        {"7.05", 7.05f, "  21.277  m"},
    };
    for (const auto& c : cases) {
        FlowRun f;
        f.keys.ahead(std::string(c.typed) + "\r");
        f.run();
        EXPECT_EQ(f.vars().frequencyMHz, c.frequency) << c.typed;
        EXPECT_EQ(f.text(1, 58, 11), c.row1) << c.typed;
    }
    FlowRun low;
    low.keys.ahead("7.05\r");
    low.run();
    // 99 / 7.05 = 14.04 has two digits before the point where 6.97 had one. It no longer fits the
    // field and is printed in full behind a percent sign.
    EXPECT_EQ(low.text(23, 38, 21), "%14.04255294799805  m");
}

TEST(ProgramFlow, ChoiceKeys) {
    struct Case {
        std::string keys;
        bool extendedAtChoice;
        int beeps;
        int launches;
        int opens;
    };
    // The key after Enter serves the wait before the choice, whatever it is. In "Tx0T" the first T
    // is used up there, x and 0 beep, and the last T finishes; in "TT" the second T is the choice.
    // Small letters count as well, and s leads to a second pass that reads the drawing again.
    for (const Case& c : {Case{"14.2\rkt", false, 0, 1, 1}, Case{"14.2\rkT", true, 1, 1, 1},
                          Case{"14.2\rTx0T", false, 2, 1, 1}, Case{"14.2\rks", false, 0, 0, 2},
                          Case{"14.2\rTT", false, 0, 1, 1}}) {
        FlowRun f;
        if (c.extendedAtChoice) {
            f.keys.ahead(c.keys.substr(0, c.keys.size() - 1));
            // The extended key goes in just before the last character, so it meets the choice
            // wait, where it must beep and choose nothing.
            f.keys.ahead(Key{0, 72});
            f.keys.ahead(c.keys.substr(c.keys.size() - 1));
        } else {
            f.keys.ahead(c.keys);
        }
        f.run();
        EXPECT_EQ(f.beeps(), c.beeps) << c.keys;
        EXPECT_EQ(static_cast<int>(f.runner.launched.size()), c.launches) << c.keys;
        EXPECT_EQ(f.files.opens, c.opens) << c.keys;
    }
}

TEST(ProgramFlow, OverflowIsTrappedOnceThenFatal) {
    FlowRun f;
    // Dividing by 1E-37 gives lengths beyond the largest Single, about 3.4E38. The first overflow
    // costs a beep and a new pass, hence two entries and two opens; the second is fatal.
    f.keys.ahead("1E-37\r1E-37\r");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.files.opens, 2);
    std::string report = "Error 6  at pgm-ctr: " + std::to_string(posLength132) + " ";
    EXPECT_EQ(f.text(21, 1, report.size()), report);
    EXPECT_EQ(f.screen().cell(21, 1).attribute, 7);
    EXPECT_EQ(f.screen().cursorRow(), 21);
    EXPECT_EQ(f.screen().cursorColumn(), static_cast<int>(report.size()) + 1);
    EXPECT_TRUE(f.runner.launched.empty());
}

TEST(ProgramFlow, EachOverflowingStepReportsItsOwnPosition) {
    // 1E39 does not fit a Single, so storing the entry already fails. The other entries grow from
    // row to row: the steps before the expected one still fit, and that one is the first to
    // overflow.
    const struct {
        const char* entry;
        int position;
    } cases[] = {{"1E39", posStoreFrequency},
                 {"1E-37", posLength132},
                 {"3.9E-37", posLength134},
                 {"6E-37", posOverallLength}};
    for (const auto& c : cases) {
        FlowRun f;
        // The entry is typed twice because the first failure is trapped and the report comes with
        // the second.
        f.keys.ahead(std::string(c.entry) + "\r" + c.entry + "\r");
        f.run();
        std::string report = "Error 6  at pgm-ctr: " + std::to_string(c.position) + " ";
        EXPECT_EQ(f.text(21, 1, report.size()), report) << c.entry;
    }
}

TEST(ProgramFlow, TrapStaysEngagedAcrossRestarts) {
    FlowRun f;
    // Two good passes lie between the failures. They do not release the trap, so the second 1E-37
    // is fatal although it comes much later.
    f.keys.ahead("1E-37\r14.2\rkS14.2\rkS1E-37\r");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.text(21, 1, 8), "Error 6 ");
}

TEST(ProgramFlow, DrawingMissingOrNotAnImage) {
    // 53 stands for the missing file and 54 for a file whose first byte is not the expected tag;
    // the empty vector of the first case is not stored.
    for (auto [bytes, number] :
         {std::pair{std::vector<std::uint8_t>{}, 53}, std::pair{drawing(0x00), 54}}) {
        FlowRun f;
        if (number == 53)
            f.files.files.clear();
        else
            f.files.files["antena1.cdr"] = bytes;
        f.keys.ahead("14.2\r");
        f.run();
        EXPECT_FALSE(f.ranOutOfKeys); // it ends, it does not loop
        EXPECT_EQ(f.beeps(), 1);
        EXPECT_EQ(f.files.opens, 2);
        std::string report = "Error " + std::to_string(number) +
                             "  at pgm-ctr: " + std::to_string(posLoadDrawing) + " ";
        EXPECT_EQ(f.text(2, 1, report.size()), report);
        EXPECT_EQ(f.text(1, 1, 80), std::string(80, ' '));
    }
}

TEST(ProgramFlow, NoCommandInterpreterIsTrappedThenFatal) {
    FlowRun f;
    // Neither near miss may count as COMSPEC: one differs in case, the other merely begins with
    // the name.
    f.environment = {"PATH=/bin", "comspec=/bin/sh", "COMSPECX=/bin/sh"};
    // Two full passes are needed, since the first failed launch is trapped and leads back to the
    // entry.
    f.keys.ahead("14.2\rkT14.2\rkT");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_TRUE(f.runner.launched.empty());
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.text(1, 1, 18), "73 Dx de QX7RB....");
    std::string report = "Error 5  at pgm-ctr: " + std::to_string(posLaunchCompanion) + " ";
    EXPECT_EQ(f.text(3, 1, report.size()), report);
}

} // namespace
} // namespace antena
