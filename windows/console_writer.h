// TextScreen cells to Win32 console cells, written only where they differ from what the
// console shows. A console cell holds a UTF-16 glyph and an attribute word whose low byte
// has the PC layout (foreground, background, and bit 7, which the console shows as a bright
// background in place of blinking), so the attribute passes unchanged and every byte of the
// cell storage appears as its code-page-437 glyph whatever the console's code page.
#pragma once

#include "console/text_screen.h"
#include "portable/shown_cells.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace antena {

struct ConsoleCell {
    char16_t glyph = u' ';
    std::uint16_t attributes = 7;
    friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

ConsoleCell consoleCell(ScreenCell cell);

// The console calls the writer drives (rows and columns from 1).
class ConsoleCells {
  public:
    virtual ~ConsoleCells() = default;
    virtual void writeCells(int row, int column, std::span<const ConsoleCell> cells) = 0;
    virtual void placeCursor(int row, int column) = 0;
    virtual void showCursor(bool visible) = 0;
};

class ConsoleWriter {
  public:
    ConsoleWriter() { forgetScreen(); }

    // Writes each run of cells that differ from what the console shows, one call per run,
    // then the cursor: shown and placed while the screen's cursor is visible, hidden else.
    void frame(const TextScreen& screen, ConsoleCells& console);
    // The console's content is unknown: the next frame writes every cell.
    void forgetScreen();
    // Another program has used the console: its cells stay as they are taken to be, the
    // cursor's place and look are unknown.
    void forgetCursor();

  private:
    ShownCells shown_;
    std::optional<bool> cursorShown_;
    int cursorRow_ = 0, cursorColumn_ = 0; // 0 when unknown
};

} // namespace antena
