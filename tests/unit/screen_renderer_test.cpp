#include "portable/screen_renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace antena {
namespace {

std::string sgr(std::optional<TextAttribute> from, TextAttribute to, ColorMode mode) {
    std::string out;
    appendAttributeChange(out, from, to, mode);
    return out;
}

std::string frameOf(ScreenRenderer& r, const TextScreen& s, int rows = 25) {
    std::string out;
    r.frame(s, rows, out);
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct ColorRow {
    int color;
    const char* ansiForeground;
    const char* ansiBackground; // colours 0-7 only
    const char* rgb;
};

const std::vector<ColorRow> colorRows = {
    {0, "30", "40", "0;0;0"},      {1, "34", "44", "0;0;170"},     {2, "32", "42", "0;170;0"},
    {3, "36", "46", "0;170;170"},  {4, "31", "41", "170;0;0"},     {5, "35", "45", "170;0;170"},
    {6, "33", "43", "170;85;0"},   {7, "37", "47", "170;170;170"}, {8, "90", "", "85;85;85"},
    {9, "94", "", "85;85;255"},    {10, "92", "", "85;255;85"},    {11, "96", "", "85;255;255"},
    {12, "91", "", "255;85;85"},   {13, "95", "", "255;85;255"},   {14, "93", "", "255;255;85"},
    {15, "97", "", "255;255;255"},
};

TEST(ScreenRenderer, ForegroundColorsInBothModes) {
    for (const ColorRow& row : colorRows) {
        auto a = static_cast<TextAttribute>(row.color);
        EXPECT_EQ(sgr(std::nullopt, a, ColorMode::ansi16),
                  std::string("\x1b[0;") + row.ansiForeground + ";40m")
            << row.color;
        EXPECT_EQ(sgr(std::nullopt, a, ColorMode::truecolor),
                  std::string("\x1b[0;38;2;") + row.rgb + ";48;2;0;0;0m")
            << row.color;
    }
}

TEST(ScreenRenderer, BackgroundColorsInBothModes) {
    for (const ColorRow& row : colorRows) {
        if (row.color > 7) continue;
        auto a = static_cast<TextAttribute>(row.color << 4 | 15);
        TextAttribute from = row.color == 0 ? 0x1F : 0x0F; // white on another background
        EXPECT_EQ(sgr(from, a, ColorMode::ansi16), std::string("\x1b[") + row.ansiBackground + "m")
            << row.color;
        EXPECT_EQ(sgr(from, a, ColorMode::truecolor), std::string("\x1b[48;2;") + row.rgb + "m")
            << row.color;
    }
}

TEST(ScreenRenderer, AttributeChangesAreDifferences) {
    struct Case {
        TextAttribute from, to;
        const char* bytes;
    } cases[] = {
        {3, 3, ""},
        {3, 11, "\x1b[96m"},
        {0x03, 0x13, "\x1b[44m"},
        {0x03, 0x83, "\x1b[5m"},
        {0x83, 0x03, "\x1b[25m"},
        {0x07, 0x9C, "\x1b[91;44;5m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sgr(c.from, c.to, ColorMode::ansi16), c.bytes)
            << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(sgr(std::nullopt, 0x8B, ColorMode::ansi16), "\x1b[0;96;40;5m");
}

TEST(ScreenRenderer, FirstFrameOfABlankScreenIsOneClear) {
    TextScreen s;
    ScreenRenderer r;
    // White on black everywhere: one clear in those colours, and the cursor hidden.
    EXPECT_EQ(frameOf(r, s), "\x1b[0;37;40m\x1b[2J\x1b[?25l");
}

TEST(ScreenRenderer, OnALargerTerminalEveryRowIsErasedFromItsStartAndNoFurther) {
    TextScreen s;
    ScreenRenderer r;
    r.setTerminalSize(100, 30);
    std::string out = frameOf(r, s);
    // A clear would paint the cells beside and below the screen too: the terminal's own
    // colours clear it, and each row's 80 cells are erased in the screen's colours.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[?25l\x1b[H\x1b[0;37;40m\x1b[80X", 0), 0u);
    for (int row = 2; row <= 25; ++row)
        EXPECT_EQ(count(out, "\x1b[" + std::to_string(row) + "H\x1b[80X"), 1u) << row;
    EXPECT_EQ(count(out, "\x1b[K"), 0u);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

TEST(ScreenRenderer, UnchangedScreenGivesNoBytes) {
    TextScreen s;
    s.moveCursor(3, 4);
    s.writeText("hello");
    ScreenRenderer r;
    frameOf(r, s);
    EXPECT_EQ(frameOf(r, s), "");
}

TEST(ScreenRenderer, EchoedKeyIsOneShortRun) {
    TextScreen s;
    s.setColors(3, 0);
    s.clearScreen();
    s.moveCursor(19, 50);
    s.writeText("Frecuencia en Mhz...? ");
    s.setCursorVisible(true);
    ScreenRenderer r;
    std::string first = frameOf(r, s);
    // After the prompt in plain ASCII the terminal's cursor is surely behind it: only shown.
    EXPECT_EQ(first.substr(first.size() - 6), "\x1b[?25h");
    s.writeText("7");
    EXPECT_EQ(frameOf(r, s), "7"); // and after the key, just where it should be again
}

TEST(ScreenRenderer, EchoInAnotherColorAddsOnlyTheDifference) {
    TextScreen s;
    ScreenRenderer r;
    frameOf(r, s);
    s.setColors(11, 0);
    s.moveCursor(5, 10);
    s.writeText("x");
    EXPECT_EQ(frameOf(r, s), "\x1b[5;10H\x1b[96mx");
}

TEST(ScreenRenderer, ShortGapsJoinRunsLongGapsDoNot) {
    TextScreen s;
    ScreenRenderer r;
    frameOf(r, s);
    s.moveCursor(2, 10);
    s.writeText("a");
    s.moveCursor(2, 12);
    s.writeText("b");
    s.moveCursor(2, 40);
    s.writeText("c");
    // From behind the "b" the cursor is known: 27 cells forward is shorter than 2;40.
    EXPECT_EQ(frameOf(r, s), "\x1b[2;10Ha b\x1b[27Cc");
}

TEST(ScreenRenderer, GapInAnotherColorIsNotRewritten) {
    TextScreen s;
    s.moveCursor(1, 11);
    s.setColors(2, 0);
    s.writeText("g");
    ScreenRenderer r;
    frameOf(r, s);
    s.setColors(7, 0);
    s.moveCursor(1, 10);
    s.writeText("a");
    s.moveCursor(1, 12);
    s.writeText("b");
    // The cursor stands behind the "g": two back, then one forward over it.
    EXPECT_EQ(frameOf(r, s), "\b\b\x1b[37ma\x1b[Cb");
}

// Splits terminal output into the text shown and checks that every escape is a well-formed
// CSI sequence of this renderer's kinds, and that the only control byte is its backspace.
std::string shownText(const std::string& out) {
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            EXPECT_EQ(out.at(i + 1), '[');
            std::size_t j = i + 2;
            while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) ||
                                      out[j] == ';' || out[j] == '?'))
                ++j;
            EXPECT_NE(std::string("HmJhlGCDXK").find(out.at(j)), std::string::npos);
            i = j;
            continue;
        }
        if (b == '\b') continue;
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " at " << i;
        text += out[i];
    }
    return text;
}

TEST(ScreenRenderer, ControlCodeCellsAreGlyphs) {
    TextScreen s;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
        bytes.push_back(7);
    }
    s.storeBytes(0, bytes);
    ScreenRenderer r;
    std::string text = shownText(frameOf(r, s));
    // Row 1 begins with NUL (a blank, left to the clear), smiley, black smiley ...; ESC is the
    // left arrow, LF the inverse circle, DEL the house, and 255 the no-break space.
    EXPECT_EQ(text.rfind("\u263A\u263B\u2665", 0), 0u);
    EXPECT_NE(text.find("\u2192\u2190\u221F"), std::string::npos); // 26, 27, 28
    EXPECT_NE(text.find("\u25D8\u25CB\u25D9"), std::string::npos); // 8, 9, 10
    EXPECT_NE(text.find("}~\u2302\u00C7"), std::string::npos);     // 125-128
    EXPECT_NE(text.find("\u25A0\u00A0"), std::string::npos);       // 254, 255
    // No C1 controls either: U+0080-U+009F would be C2 80-9F.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        EXPECT_FALSE(text[i] == '\xC2' && static_cast<unsigned char>(text[i + 1]) < 0xA0);
}

TEST(ScreenRenderer, BlinkingCellUsesTheBlinkAttribute) {
    TextScreen s;
    ScreenRenderer r;
    frameOf(r, s);
    s.setColors(16 + 14, 1); // yellow blinking on blue
    s.moveCursor(4, 4);
    s.writeText("!");
    EXPECT_EQ(frameOf(r, s), "\x1b[4;4H\x1b[93;44;5m!");
    s.setColors(14, 1);
    s.moveCursor(4, 5);
    s.writeText("?");
    EXPECT_EQ(frameOf(r, s), "\x1b[25m?"); // the cursor is there already
}

TEST(ScreenRenderer, TwentyFourRowsLeaveRow25Alone) {
    TextScreen s;
    s.moveCursor(25, 1);
    s.writeText("bottom");
    s.setCursorVisible(true);
    ScreenRenderer r;
    std::string out = frameOf(r, s, 24);
    EXPECT_EQ(out.find("bottom"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[25H"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos); // the cursor is off screen
    // Grown to 25 rows the row is written, and the cursor shown there.
    out = frameOf(r, s, 25);
    // Its blanks erased to the end of the line; the cursor is behind "bottom" already.
    EXPECT_EQ(out, "\x1b[25Hbottom\x1b[K\x1b[?25h");
}

TEST(ScreenRenderer, CursorFollowsTheScreensCursor) {
    TextScreen s;
    ScreenRenderer r;
    frameOf(r, s);
    s.moveCursor(5, 10);
    s.setCursorVisible(true);
    EXPECT_EQ(frameOf(r, s), "\x1b[5;10H\x1b[?25h");
    s.moveCursor(6, 1);
    EXPECT_EQ(frameOf(r, s), "\x1b[6H");
    s.setCursorVisible(false);
    EXPECT_EQ(frameOf(r, s), "\x1b[?25l");
}

TEST(ScreenRenderer, ForgettingTheScreenRepaintsEverything) {
    TextScreen s;
    ScreenRenderer r;
    s.moveCursor(3, 4);
    s.writeText("hello");
    const std::string first = frameOf(r, s);
    r.forgetScreen();
    // Nothing is assumed of the terminal any more: the same bytes as at the start.
    EXPECT_EQ(frameOf(r, s), first);
    EXPECT_EQ(first, "\x1b[0;37;40m\x1b[2J\x1b[3;4Hhello\x1b[?25l");
}

TEST(ScreenRenderer, AfterAnotherProgramOnlyChangedCellsAreWritten) {
    TextScreen s;
    ScreenRenderer r;
    frameOf(r, s);
    r.forgetCursorAndAttributes();
    EXPECT_EQ(frameOf(r, s), "\x1b[?25l");
    s.moveCursor(2, 2);
    s.writeText("z");
    EXPECT_EQ(frameOf(r, s), "\x1b[2;2H\x1b[0;37;40mz");
}

TEST(ScreenRenderer, TruecolorFrame) {
    TextScreen s;
    s.setColors(6, 0);
    s.clearScreen();
    ScreenRenderer r(ColorMode::truecolor);
    EXPECT_EQ(frameOf(r, s), "\x1b[0;38;2;170;85;0;48;2;0;0;0m\x1b[2J\x1b[?25l");
}

TEST(ScreenText, PlainLinesAreTrimmed) {
    TextScreen s;
    s.moveCursor(1, 1);
    s.writeText("Hola  ");
    s.moveCursor(3, 79);
    s.writeText("\xa4\x01");
    std::string text = renderScreenText(s, std::nullopt);
    std::string expected = "Hola\n\n" + std::string(78, ' ') + "\u00F1\u263A\n";
    for (int i = 4; i <= 25; ++i) expected += "\n";
    EXPECT_EQ(text, expected);
}

TEST(ScreenText, ColoredLinesResetAtTheirEnd) {
    TextScreen s;
    s.setColors(10, 0);
    s.moveCursor(2, 1);
    s.writeText("ab  ");
    s.setColors(14, 1);
    s.moveCursor(3, 1);
    s.writeText("c ");
    std::string text = renderScreenText(s, ColorMode::ansi16);
    std::string expected = "\n\x1b[0;92;40mab\x1b[0m\n\x1b[0;93;44mc \x1b[0m\n";
    for (int i = 4; i <= 25; ++i) expected += "\n";
    EXPECT_EQ(text, expected);
}

} // namespace
} // namespace antena
