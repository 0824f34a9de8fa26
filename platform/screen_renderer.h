// TextScreen cells to terminal bytes: differential frames for the interactive console and a
// whole-screen text rendering for print mode. Every cell byte is written as the Unicode glyph
// of its code-page-437 value, so no cell ever reaches the terminal as a control code.
#pragma once

#include "console/text_screen.h"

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

// Appends the SGR sequence that changes the terminal's attributes from `from` to `to`, or
// nothing when they are equal. With no `from` (attributes unknown) it resets and sets all.
void appendAttributeChange(std::string& out, std::optional<TextAttribute> from, TextAttribute to,
                           ColorMode mode);

// Appends the absolute cursor move to row and column (from 1).
void appendCursorMove(std::string& out, int row, int column);

// Remembers what the terminal shows and writes only what differs.
class ScreenRenderer {
  public:
    explicit ScreenRenderer(ColorMode mode = ColorMode::ansi16) : mode_(mode) { forgetScreen(); }

    // Appends the bytes that make rows 1..visibleRows (24 or 25) of the terminal show the
    // screen's cells, then show its cursor there when it is visible, or hide the terminal's
    // cursor. Each run of written cells begins with an absolute cursor move. The bytes leave
    // the terminal with the last attribute written set; nothing else is assumed about it.
    void frame(const TextScreen& screen, int visibleRows, std::string& out);

    // The terminal's content is unknown (start, resize, resume): the next frame writes every
    // visible cell, beginning with a clear so nothing stale stays beside or below it.
    void forgetScreen();
    // Another program has written to the terminal: its cells are taken to be as they were,
    // but attributes, cursor position and cursor visibility are unknown.
    void forgetCursorAndAttributes();

    ColorMode colorMode() const { return mode_; }

  private:
    static constexpr std::uint32_t unknownCell = 0xFFFFFFFF;

    ColorMode mode_;
    bool cleared_ = false; // the next frame starts with a clear
    std::array<std::uint32_t, TextScreen::rows * TextScreen::columns> shown_{};
    std::optional<TextAttribute> attribute_;
    std::optional<bool> cursorShown_;
    int cursorRow_ = 0, cursorColumn_ = 0; // where the terminal's cursor is; 0 when unknown
};

// The whole screen as 25 lines of text, each ending in "\n", trailing blanks trimmed.
// With colours, SGR sequences set each cell's attribute, trailing blanks are trimmed only
// where their background is black, and each line that set colours ends with a reset.
std::string renderScreenText(const TextScreen& screen, std::optional<ColorMode> colors);

} // namespace antena
