/*
 * Checks, without a real console, which calls ConsoleWriter makes to bring a console up to date
 * with a TextScreen. The tests change a screen, pass it to frame() together with a recording
 * implementation of ConsoleCells, and compare the recorded writes, cursor moves and show or hide
 * calls with the expected ones. The writer carries state from one frame to the next, so the order
 * of the frames matters: the first paints everything and later ones only what differs. The
 * recorder keeps adding to its lists, so tests clear the writes before a frame whose own output
 * they count.
 */
#include "windows/console_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace antena {
namespace {

// Records the console calls; keeps a model of the console's cells to check the result.
class RecordingConsole : public ConsoleCells {
  public:
    // One writeCells call, its run of cells split into two parallel sequences: index i in both
    // belongs to the cell at column + i.
    struct Write {
        int row, column;
        std::u16string glyphs;
        std::vector<std::uint16_t> attributes;
    };
    void writeCells(int row, int column, std::span<const ConsoleCell> cells) override {
        Write w{row, column, {}, {}};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            w.glyphs += cells[i].glyph;
            w.attributes.push_back(cells[i].attributes);
            // Columns count from 1, so a run starting at 60 may hold at most 21 cells. A failure
            // returns from this function at once, before the run is recorded.
            ASSERT_LE(column + static_cast<int>(i), TextScreen::columns);
            // Row and column start at 1, the array at 0: row 5, column 60 is index 4 * 80 + 59 =
            // 379.
            model[static_cast<std::size_t>((row - 1) * 80 + column - 1) + i] = cells[i];
        }
        writes.push_back(w);
    }
    void placeCursor(int row, int column) override { moves.emplace_back(row, column); }
    void showCursor(bool visible) override { shows.push_back(visible); }

    std::vector<Write> writes;
    std::vector<std::pair<int, int>> moves;
    std::vector<bool> shows;
    // 25 rows of 80 cells. Clearing the writes leaves this alone, so it holds the sum of the
    // frames so far and shows whether partial writes add up to the whole screen.
    std::array<ConsoleCell, 2000> model{};
};

TEST(ConsoleWriter, CellsBecomeCodePage437GlyphsWithThePcAttribute) {
    EXPECT_EQ(consoleCell({'A', 0x1E}), (ConsoleCell{u'A', 0x1E}));
    // Control-code values are pictures, not controls.
    EXPECT_EQ(consoleCell({0x01, 7}).glyph, u'\u263A');
    EXPECT_EQ(consoleCell({0x0D, 7}).glyph, u'\u266A');
    EXPECT_EQ(consoleCell({0x7F, 7}).glyph, u'\u2302');
    EXPECT_EQ(consoleCell({0xA4, 3}).glyph, u'\u00F1');
    EXPECT_EQ(consoleCell({0xBA, 3}).glyph, u'\u2551');
    EXPECT_EQ(consoleCell({0xDB, 3}).glyph, u'\u2588');
    // Blink (bit 7) is the console's bright-background bit.
    EXPECT_EQ(consoleCell({'x', 0x8B}).attributes, 0x8B);
}

TEST(ConsoleWriter, FirstFrameWritesEveryCellOnceAndHidesTheCursor) {
    TextScreen screen;
    screen.setColors(3, 0);
    screen.clearScreen();
    screen.moveCursor(22, 40);
    screen.writeText("Ramiro Quintal");
    ConsoleWriter writer;
    RecordingConsole console;
    writer.frame(screen, console);
    // One run per row, even where neighbouring rows are alike.
    ASSERT_EQ(console.writes.size(), 25u);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(console.writes[static_cast<std::size_t>(row - 1)].row, row);
        EXPECT_EQ(console.writes[static_cast<std::size_t>(row - 1)].column, 1);
        EXPECT_EQ(console.writes[static_cast<std::size_t>(row - 1)].glyphs.size(), 80u);
    }
    // Row 22 is the write at index 21, and column 40 is offset 39 in its glyphs.
    EXPECT_EQ(console.writes[21].glyphs.substr(39, 14), u"Ramiro Quintal");
    EXPECT_EQ(console.writes[21].attributes[39], 3);
    EXPECT_EQ(console.shows, std::vector<bool>{false});
    EXPECT_TRUE(console.moves.empty());
}

TEST(ConsoleWriter, AChangeWritesOnlyTheCellsThatDiffer) {
    TextScreen screen;
    ConsoleWriter writer;
    RecordingConsole console;
    writer.frame(screen, console);
    console.writes.clear();

    // Nothing changed: nothing written.
    writer.frame(screen, console);
    EXPECT_TRUE(console.writes.empty());

    screen.setColors(10, 0);
    screen.moveCursor(5, 60);
    screen.writeText("10.563");
    screen.moveCursor(7, 1);
    screen.writeText("ab");
    screen.moveCursor(7, 5);
    screen.writeText("c");
    // Over a text with the same cells: those cells are not written again.
    writer.frame(screen, console);
    // Row 5 gives one run. Row 7 gives two, because the unchanged columns 3 and 4 separate "ab"
    // from "c".
    ASSERT_EQ(console.writes.size(), 3u);
    EXPECT_EQ(console.writes[0].row, 5);
    EXPECT_EQ(console.writes[0].column, 60);
    EXPECT_EQ(console.writes[0].glyphs, u"10.563");
    EXPECT_EQ(console.writes[0].attributes, std::vector<std::uint16_t>(6, 10));
    EXPECT_EQ(console.writes[1].glyphs, u"ab");
    EXPECT_EQ(console.writes[2].column, 5);
    EXPECT_EQ(console.writes[2].glyphs, u"c");

    console.writes.clear();
    screen.moveCursor(5, 60);
    screen.writeText("10.999");
    writer.frame(screen, console);
    ASSERT_EQ(console.writes.size(), 1u);
    // "10." is already there at columns 60 to 62, so the run begins at the first differing digit,
    // column 63.
    EXPECT_EQ(console.writes[0].column, 63);
    EXPECT_EQ(console.writes[0].glyphs, u"999");

    // Only the attribute differs: the cell is written.
    console.writes.clear();
    // The "1" at column 60 stays the same glyph; only its colour goes from 10 to 11.
    screen.setColors(11, 0);
    screen.moveCursor(5, 60);
    screen.writeText("1");
    writer.frame(screen, console);
    ASSERT_EQ(console.writes.size(), 1u);
    EXPECT_EQ(console.writes[0].attributes, std::vector<std::uint16_t>{11});

    // The console shows what the screen holds.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(console.model[static_cast<std::size_t>((r - 1) * 80 + c - 1)],
                      consoleCell(screen.cell(r, c)));
}

// The two blank bytes (0 and 32) show the same glyph: a cell turning from one to the other
// is not written again; the no-break space (255) is another glyph and is.
TEST(ConsoleWriter, ACellIsWrittenOnlyWhenItsGlyphOrAttributeChanges) {
    TextScreen screen;
    ConsoleWriter writer;
    RecordingConsole console;
    writer.frame(screen, console);
    // Each step starts from the cell the previous one left, so the order counts: the second 0 is
    // written because it replaces 255. The first step writes nothing, since a new screen already
    // has a blank with attribute 7 there.
    const struct {
        std::uint8_t character, attribute;
        std::size_t writes;
    } steps[] = {{0, 7, 0}, {' ', 7, 0}, {0xFF, 7, 1}, {0, 7, 1}, {0, 0x17, 1}, {' ', 0x17, 0}};
    for (const auto& step : steps) {
        console.writes.clear();
        const std::uint8_t cell[2] = {step.character, step.attribute};
        // A cell takes two bytes, character then attribute, so this offset is row 5, column 10.
        screen.storeBytes(2 * (4 * 80 + 9), cell);
        writer.frame(screen, console);
        ASSERT_EQ(console.writes.size(), step.writes) << int{step.character};
        if (step.writes == 1) {
            EXPECT_EQ(console.writes[0].row, 5);
            EXPECT_EQ(console.writes[0].column, 10);
            EXPECT_EQ(console.writes[0].glyphs.size(), 1u);
        }
    }
}

TEST(ConsoleWriter, TheCursorIsShownOnlyWhileTheScreenShowsIt) {
    TextScreen screen;
    ConsoleWriter writer;
    RecordingConsole console;
    writer.frame(screen, console);
    screen.moveCursor(19, 72);
    screen.setCursorVisible(true);
    writer.frame(screen, console);
    EXPECT_EQ(console.moves, (std::vector<std::pair<int, int>>{{19, 72}}));
    EXPECT_EQ(console.shows, (std::vector<bool>{false, true}));
    screen.writeText("1");
    writer.frame(screen, console);
    // Writing the "1" at column 72 moved the screen's cursor on by one, and the writer follows it
    // while it is visible.
    EXPECT_EQ(console.moves.back(), (std::pair<int, int>{19, 73}));
    // Hidden: it is not moved about any more.
    screen.setCursorVisible(false);
    screen.moveCursor(1, 1);
    writer.frame(screen, console);
    // The two moves are those to columns 72 and 73; the one to (1, 1) was never passed on.
    EXPECT_EQ(console.moves.size(), 2u);
    EXPECT_EQ(console.shows, (std::vector<bool>{false, true, false}));
    // After another program the cursor's state is set again, the cells are not.
    console.writes.clear();
    writer.forgetCursor();
    writer.frame(screen, console);
    EXPECT_TRUE(console.writes.empty());
    EXPECT_EQ(console.shows.back(), false);
    // The fourth call repeats the hide, though the cursor was already hidden: forgetCursor() makes
    // the writer state it anew.
    EXPECT_EQ(console.shows.size(), 4u);
    writer.forgetScreen();
    writer.frame(screen, console);
    // forgetScreen() drops what the writer knows of the cells, so an unchanged screen is painted
    // again in full, one run per row.
    EXPECT_EQ(console.writes.size(), 25u);
}

} // namespace
} // namespace antena
