// TextScreen cells to terminal bytes: differential frames for the interactive console and a
// whole-screen text rendering for print mode. Every cell byte is written as the glyph of its
// code-page-437 value in the output's character set (UTF-8 unless told otherwise), so no cell
// ever reaches the terminal as a control code.
#pragma once

#include "console/text_screen.h"
#include "portable/output_charset.h"
#include "portable/shown_cells.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace antena {

enum class ColorMode {
    ansi16,    // SGR 30-37/90-97 and 40-47
    truecolor, // SGR 38;2;r;g;b and 48;2;r;g;b with the exact palette values
    // No colour (NO_COLOR): the terminal's own colours, bold for a bright foreground, reverse
    // video for a coloured background, blink; every text stays readable.
    monochrome
};

// True when COLORTERM announces 24-bit colour ("truecolor" or "24bit"); null when unset.
bool announcesTruecolor(const char* colorterm);
// The colours of a screen on a terminal with `terminalColors` colours: monochrome when colour
// is turned off or the terminal has fewer than 8; the exact palette where 24-bit colour is
// announced; the 16 ANSI colours otherwise.
ColorMode colorModeFor(bool colorOff, int terminalColors, bool truecolor);

// Appends the SGR sequence that changes the terminal's attributes from `from` to `to`, or
// nothing when they are equal. With no `from` (attributes unknown) it resets and sets all.
void appendAttributeChange(std::string& out, std::optional<TextAttribute> from, TextAttribute to,
                           ColorMode mode);

// Appends the absolute cursor move to row and column (from 1).
void appendCursorMove(std::string& out, int row, int column);

// Remembers what the terminal shows and writes only what differs. Runs of blank cells are
// erased (the terminal paints an erase with the current background, as xterm, VTE, tmux and
// the Linux console do) where that is shorter than writing them, a screen mostly changed is
// cleared with one erase, and the cursor goes by the shortest move whose outcome is certain.
class ScreenRenderer {
  public:
    explicit ScreenRenderer(ColorMode mode = ColorMode::ansi16,
                            const OutputCharset& charset = OutputCharset::utf8())
        : mode_(mode), charset_(charset) {
        forgetScreen();
    }

    // Appends the bytes that make rows 1..visibleRows (24 or 25) of the terminal show the
    // screen's cells, then show its cursor there when it is visible, or hide the terminal's
    // cursor. A row is entered by an absolute cursor move; within a row, relative moves are
    // used only from a place known for certain (after such a move and plain ASCII), so a
    // glyph drawn at another width cannot shift the rest of the screen. The bytes leave the
    // terminal with the last attribute written set; nothing else is assumed about it.
    void frame(const TextScreen& screen, int visibleRows, std::string& out);

    // The terminal's size in cells. Erases that would reach beyond the 80 x 25 screen (to the
    // end of a longer line, or over rows below it) are used only when they reach nothing more.
    void setTerminalSize(int columns, int rows);

    // The terminal's content is unknown (start, resize, resume): the next frame writes every
    // visible cell, beginning with a clear so nothing stale stays beside or below it.
    void forgetScreen();
    // Another program has written to the terminal: its cells are taken to be as they were,
    // but attributes, cursor position and cursor visibility are unknown.
    void forgetCursorAndAttributes();

    ColorMode colorMode() const { return mode_; }

  private:
    // Where the terminal's cursor is, as far as it is known for certain.
    struct Cursor {
        int row = 0, column = 0; // from 1
        bool rowKnown = false, columnKnown = false;
        int reach = 0; // the furthest column it can be at (wide glyphs counted twice)
    };
    struct State;

    void paint(const TextScreen& screen, int visibleRows, std::string& out, int& moves);
    void paintRow(const TextScreen& screen, int row, std::string& out, int& moves);
    void moveTo(std::string& out, int row, int column, int& moves);
    std::size_t moveLength(int row, int column) const;
    void setAttribute(std::string& out, TextAttribute attribute);
    void put(std::string& out, const TextScreen& screen, int index);
    void clearWith(std::string& out, TextAttribute attribute, int visibleRows);

    ColorMode mode_;
    OutputCharset charset_;
    bool cleared_ = false; // the next frame starts with a clear
    int terminalColumns_ = TextScreen::columns, terminalRows_ = TextScreen::rows;
    ShownCells shown_;
    std::optional<TextAttribute> attribute_;
    std::optional<bool> cursorShown_;
    Cursor cursor_;
};

// The whole screen as 25 lines of text, each ending in "\n", trailing blanks trimmed.
// With colours, SGR sequences set each cell's attribute, trailing blanks are trimmed only
// where their background is black, and each line that set colours ends with a reset.
std::string renderScreenText(const TextScreen& screen, std::optional<ColorMode> colors,
                             const OutputCharset& charset = OutputCharset::utf8());
// The same, appended to `out`; and one row of it (from 1), with its "\n".
void appendScreenText(std::string& out, const TextScreen& screen, std::optional<ColorMode> colors,
                      const OutputCharset& charset = OutputCharset::utf8());
void appendScreenRowText(std::string& out, const TextScreen& screen, int row,
                         std::optional<ColorMode> colors,
                         const OutputCharset& charset = OutputCharset::utf8());

} // namespace antena
