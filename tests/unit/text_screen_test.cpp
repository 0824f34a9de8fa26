/*
 * Pins down how TextScreen, an 80-column, 25-row screen of character and attribute cells, moves
 * its cursor, wraps, scrolls, colours and clears. The tests drive it through writes and cursor
 * moves, then read the result back with cell(), rowText() and the cursor getters. Rows and columns
 * count from 1, while the strings from rowText() count from 0, so column 50 is index 49. Rows 1 to
 * 24 scroll together and row 25 stays put, which explains most of the expected positions.
 */
#include "console/run_errors.h"
#include "console/text_screen.h"
#include "tests/support/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace antena {
namespace {

struct CountingBell : Beeper {
    int beeps = 0;
    void beep() override { ++beeps; }
};

using test::rowText;

// Gives 0 when the call returns normally, so a missing error shows up as a mismatch with the
// expected number. An exception other than RunError passes through and fails the test.
int errorOf(auto&& f) {
    try {
        f();
    } catch (const RunError& e) {
        return e.number;
    }
    return 0;
}

// The item has 31 characters, and 50 + 31 - 1 = 80, so it just fits. The cursor wraps to row 20 at
// once, and the endLine() after it still moves down one more row, to 21.
TEST(TextScreen, ChoiceTextAtColumn50FillsRowAndWrapsWithoutScrolling) {
    TextScreen s;
    s.moveCursor(20, 1);
    s.writeText("keep");
    s.moveCursor(19, 50);
    s.writeItem("( S:Seguir  T:Terminar )...    ");
    EXPECT_EQ(s.cursorRow(), 20);
    EXPECT_EQ(s.cursorColumn(), 1);
    s.endLine();
    EXPECT_EQ(s.cursorRow(), 21);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(rowText(s, 20).substr(0, 4), "keep");
    EXPECT_EQ(rowText(s, 19).substr(49), "( S:Seguir  T:Terminar )...    ");
}

// One column further right, 31 characters would need column 81, so the whole item moves down and
// row 19 stays blank. An item wider than a row moves down too, even from column 1: 80 characters
// fill row 6 and the last goes to row 7.
TEST(TextScreen, ItemThatDoesNotFitStartsOnNextRow) {
    TextScreen s;
    s.moveCursor(19, 51);
    s.writeItem(std::string(31, 'x'));
    EXPECT_EQ(rowText(s, 19), std::string(80, ' '));
    EXPECT_EQ(rowText(s, 20).substr(0, 31), std::string(31, 'x'));

    TextScreen t;
    t.moveCursor(5, 1);
    t.writeItem(std::string(81, 'y'));
    EXPECT_EQ(rowText(t, 5), std::string(80, ' '));
    EXPECT_EQ(rowText(t, 6), std::string(80, 'y'));
    EXPECT_EQ(rowText(t, 7)[0], 'y');
}

// Each row starts with its own letter, A in row 1 to Y in row 25, so the first column tells how
// far the text has scrolled.
TEST(TextScreen, LineEndsAndScrolling) {
    TextScreen s;
    for (int r = 1; r <= 25; ++r) {
        s.moveCursor(r, 1);
        s.writeText(std::string(1, static_cast<char>('A' + r - 1)));
    }
    s.moveCursor(23, 5);
    s.endLine();
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(rowText(s, 1)[0], 'A'); // no scroll from row 23

    s.endLine(); // row 24 scrolls and stays
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(rowText(s, 1)[0], 'B');
    EXPECT_EQ(rowText(s, 23)[0], 'X');
    EXPECT_EQ(rowText(s, 24), std::string(80, ' '));
    EXPECT_EQ(rowText(s, 25)[0], 'Y');

    s.moveCursor(25, 3);
    s.endLine(); // row 25 scrolls rows 1-24, keeps itself, goes to row 24
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(rowText(s, 1)[0], 'C');
    EXPECT_EQ(rowText(s, 25)[0], 'Y');
}

// The scroll comes with the character in column 80, not with the next one. From row 24 the
// character itself moves up to row 23; from row 25 it stays, because that row is outside the
// scrolled area.
TEST(TextScreen, WritingColumn80OfLastRowsScrollsAtOnce) {
    TextScreen s;
    s.moveCursor(24, 80);
    s.writeText("z");
    EXPECT_EQ(s.cell(23, 80).character, 'z');
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorColumn(), 1);

    TextScreen t;
    t.moveCursor(1, 1);
    t.writeText("top");
    t.moveCursor(25, 80);
    t.writeText("w");
    EXPECT_EQ(t.cell(25, 80).character, 'w');
    EXPECT_EQ(t.cell(1, 1).character, ' '); // rows 1-24 scrolled
    EXPECT_EQ(t.cursorRow(), 24);
}

TEST(TextScreen, ControlCodes) {
    CountingBell bell;
    TextScreen s(&bell);
    s.moveCursor(3, 10);
    s.writeText("\a");
    EXPECT_EQ(bell.beeps, 1);
    EXPECT_EQ(s.cursorColumn(), 10);
    EXPECT_EQ(s.cell(3, 10).character, ' ');

    struct Case {
        int row, column;
        char code;
        int wantRow, wantColumn;
    };
    // Tab stops are 8 columns apart: column 9 goes to 17, and 73 has no stop left in its row, so
    // it goes to the next one. Codes 28 to 31 move right, left, up and down; 28 and 29 wrap at row
    // ends, but 28 stays at column 80 of rows 24 and 25, and 29 at the top left corner.
    const Case cases[] = {
        {3, 10, 9, 3, 17},    {3, 9, 9, 3, 17},     {3, 73, 9, 4, 1},   {3, 80, 9, 4, 1},
        {3, 10, 10, 4, 1},    {3, 10, 13, 4, 1},    {3, 10, 11, 1, 1},  {3, 80, 28, 4, 1},
        {24, 80, 28, 24, 80}, {25, 80, 28, 25, 80}, {3, 10, 28, 3, 11}, {3, 1, 29, 2, 80},
        {1, 1, 29, 1, 1},     {1, 5, 30, 1, 5},     {3, 5, 30, 2, 5},   {24, 5, 31, 24, 5},
        {25, 5, 31, 25, 5},   {23, 5, 31, 24, 5},   {3, 5, 12, 1, 1},
    };
    for (const Case& c : cases) {
        TextScreen t;
        t.moveCursor(c.row, c.column);
        t.writeText(std::string(1, c.code));
        EXPECT_EQ(t.cursorRow(), c.wantRow)
            << "code " << int(c.code) << " at " << c.row << "," << c.column;
        EXPECT_EQ(t.cursorColumn(), c.wantColumn)
            << "code " << int(c.code) << " at " << c.row << "," << c.column;
    }

    // Other low codes and 127-255 are glyphs.
    TextScreen g;
    g.writeText(std::string("\x01\x08\x1b\x7f\xa4", 5));
    EXPECT_EQ(g.cell(1, 2).character, 8);
    EXPECT_EQ(g.cell(1, 5).character, 0xA4);
    EXPECT_EQ(g.cursorColumn(), 6);
}

TEST(TextScreen, TabWritesBlanksInCurrentAttribute) {
    TextScreen s;
    s.setColors(10, 0);
    s.moveCursor(2, 3);
    s.writeText("\t");
    for (int c = 3; c <= 8; ++c) EXPECT_EQ(s.cell(2, c).attribute, 10);
    EXPECT_EQ(s.cell(2, 9).attribute, 7);
}

TEST(TextScreen, ColorsAndCursorArguments) {
    TextScreen s;
    s.setColors(3, 0);
    EXPECT_EQ(s.attribute(), 3);
    s.setColors(11);
    EXPECT_EQ(s.attribute(), 11);
    // 27 is 16 + 11: the 16 becomes bit 7 of the attribute and 11 stays in the low four bits, 0x80
    // + 0x0B = 0x8B.
    s.setColors(27);
    EXPECT_EQ(s.attribute(), 0x8B);
    s.setColors(std::nullopt, 9);
    EXPECT_EQ(s.attribute(), 0x9B);

    TextScreen t;
    EXPECT_EQ(errorOf([&] { t.setColors(32); }), errIllegalCall);
    EXPECT_EQ(errorOf([&] { t.setColors(-1); }), errIllegalCall);
    // The valid foreground is applied before the background is refused, so a failed call can still
    // change the attribute.
    EXPECT_EQ(errorOf([&] { t.setColors(4, 16); }), errIllegalCall);
    EXPECT_EQ(t.attribute(), 4); // the foreground stays in force

    t.moveCursor(25, 1);
    // Each pair has one value out of range. With {5, 0} and {5, 81} the row is valid, yet it must
    // not be applied: unlike setColors, a refused move changes nothing.
    for (auto place : {std::pair{26, 1}, {0, 1}, {5, 0}, {5, 81}}) {
        EXPECT_EQ(errorOf([&] { t.moveCursor(place.first, place.second); }), errIllegalCall);
        EXPECT_EQ(t.cursorRow(), 25);
        EXPECT_EQ(t.cursorColumn(), 1);
    }
    t.moveCursor(std::nullopt, 7);
    EXPECT_EQ(t.cursorRow(), 25);
    EXPECT_EQ(t.cursorColumn(), 7);
}

TEST(TextScreen, ClearUsesCurrentAttributeEverywhere) {
    TextScreen s;
    s.writeText("text");
    s.setCursorVisible(true);
    s.setColors(11);
    s.moveCursor(12, 40);
    s.clearScreen();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cell(r, c), (ScreenCell{' ', 11}));
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.attribute(), 11);
}

TEST(TextScreen, ShorterTextLeavesLongerTail) {
    TextScreen s;
    s.writeText("123456");
    s.moveCursor(1, 1);
    s.writeText("ab");
    EXPECT_EQ(rowText(s, 1).substr(0, 6), "ab3456");
}

TEST(TextScreen, StoreBytesStopsAtEndOfStorage) {
    TextScreen s;
    std::uint8_t bytes[] = {'x', 0x1F, 'y'};
    // A cell takes two bytes, character then attribute, so row 25, column 80 starts at 24 * 160 +
    // 79 * 2 = 3998. The third byte would land at 4000, past the end, and is dropped; a start at
    // 5000 stores nothing.
    s.storeBytes(3998, bytes);
    EXPECT_EQ(s.cell(25, 80), (ScreenCell{'x', 0x1F}));
    s.storeBytes(5000, bytes);
    EXPECT_EQ(s.cursorRow(), 1);
}

} // namespace
} // namespace antena
