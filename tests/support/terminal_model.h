// A model of a terminal of the xterm family, for checking what a byte stream shows: UTF-8
// glyphs one cell wide, auto-wrap with the pending-wrap state at the last column, the CSI
// sequences the renderer may send (cursor moves CUP/CHA/CUF/CUB, erases ED/EL/ECH that paint
// the current background and nothing else, SGR colours and blink, cursor visibility), and BS
// and CR. Anything else, and any scroll, is reported as a test failure.
#pragma once

#include "console/text_screen.h"
#include "portable/cp437.h"
#include "portable/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace antena::test {

// Replays a byte stream onto a grid of cells, so that a test can compare what a terminal would
// show with what a TextScreen holds. Feeding bytes sorts them into escape sequences, BS, CR and
// glyphs; these move one cursor, change one pen or write cells in the current pen. Cursor, pen,
// pending wrap and cells persist between feeds, so successive frames build on each other as on a
// real terminal. Unsupported input is reported through gtest and reading then goes on, so the
// comparison should follow the feeds it is meant to judge.
class TerminalModel {
  public:
    // Lies outside the PC colours 0-15, so a cell whose background was never painted cannot match
    // a wanted background of 0-7, not even black.
    static constexpr int defaultColor = -1;

    struct Cell {
        char32_t glyph = U' ';
        int foreground = defaultColor; // a PC colour 0-15, or the terminal's default
        int background = defaultColor; // a PC colour 0-7, or the terminal's default
        bool blink = false;
    };

    TerminalModel(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Rows and columns are not range-checked: they must lie within the size given to the
    // constructor.
    const Cell& cell(int row, int column) const { // from 1
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    Cell& cell(int row, int column) {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    int cursorRow() const { return row_ + 1; }
    int cursorColumn() const { return column_ + 1; }
    bool cursorVisible() const { return cursorVisible_; }

    // What another program may have left: attributes and cursor anywhere.
    void scramble(int row, int column, int foreground, int background) {
        // Only cursor, pen and pending wrap change; the cells and the cursor's visibility stay as
        // they were.
        row_ = row - 1;
        column_ = column - 1;
        pendingWrap_ = false;
        pen_ = {U' ', foreground, background, false};
    }

    // Each call must hold whole sequences: a UTF-8 character or CSI sequence cut at the end is
    // reported as a failure, not kept for the next call.
    void feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = escape(bytes, i);
            } else if (b == '\b') {
                // Going back cancels the deferred wrap. With the last column just filled, the
                // cursor is still on that column, so BS moves it to the one before.
                pendingWrap_ = false;
                if (column_ > 0) --column_;
                ++i;
            } else if (b == '\r') {
                pendingWrap_ = false;
                column_ = 0;
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                ADD_FAILURE() << "control byte " << int(b) << " at " << i;
                ++i;
            } else {
                i = print(bytes, i);
            }
        }
    }

    // Compares rows 1..visibleRows with the screen's cells: the glyph, and the colours that
    // can be seen (a blank shows only its background). Then the cursor.
    void expectShows(const TextScreen& screen, int visibleRows, const std::string& context) const {
        int mismatches = 0;
        // The model must be at least TextScreen::columns wide and visibleRows high, since cells
        // are fetched without a range check.
        for (int row = 1; row <= visibleRows; ++row) {
            for (int column = 1; column <= TextScreen::columns; ++column) {
                const ScreenCell want = screen.cell(row, column);
                const Cell& got = cell(row, column);
                const char32_t glyph = cp437ToUnicode(want.character);
                // The attribute holds blink in bit 7, background in bits 4-6 and foreground in
                // bits 0-3: 0x9E is blinking colour 14 on background 1.
                const int background = (want.attribute >> 4) & 7;
                bool same = got.glyph == glyph && got.background == background;
                if (same && glyph != U' ')
                    same = got.foreground == (want.attribute & 0x0F) &&
                           got.blink == ((want.attribute & 0x80) != 0);
                // Every mismatch is counted but only the first five are described, so a wholly
                // wrong screen does not flood the log.
                if (!same && ++mismatches <= 5)
                    ADD_FAILURE() << context << ": cell " << row << "," << column << " shows U+"
                                  << std::hex << static_cast<std::uint32_t>(got.glyph) << std::dec
                                  << " fg " << got.foreground << " bg " << got.background
                                  << (got.blink ? " blink" : "") << ", wanted U+" << std::hex
                                  << static_cast<std::uint32_t>(glyph) << " attribute 0x"
                                  << int(want.attribute) << std::dec;
            }
        }
        EXPECT_EQ(mismatches, 0) << context;
        const bool shown = screen.cursorVisible() && screen.cursorRow() <= visibleRows;
        EXPECT_EQ(cursorVisible_, shown) << context;
        if (shown) {
            EXPECT_EQ(cursorRow(), screen.cursorRow()) << context;
            EXPECT_EQ(cursorColumn(), screen.cursorColumn()) << context;
            // With a wrap pending the column still reads as the last one, yet the next glyph would
            // land on the row below, so the position alone would not show the difference.
            EXPECT_FALSE(pendingWrap_) << context;
        }
    }

  private:
    std::size_t print(std::string_view bytes, std::size_t i) {
        // UTF-8
        const auto b = static_cast<unsigned char>(bytes[i]);
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1   ? b
                     : length == 2 ? (b & 0x1F)
                     : length == 3 ? (b & 0x0F)
                                   : (b & 7);
        for (int k = 1; k < length; ++k) {
            if (i + static_cast<std::size_t>(k) >= bytes.size()) {
                ADD_FAILURE() << "cut UTF-8 sequence at " << i;
                return bytes.size();
            }
            c = c << 6 |
                (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        if (c >= 0x80 && c < 0xA0) ADD_FAILURE() << "C1 control at " << i;
        // The wrap happens only when another glyph arrives. Filling the bottom right cell
        // therefore does not scroll; one more glyph after it would.
        if (pendingWrap_) {
            pendingWrap_ = false;
            column_ = 0;
            if (++row_ >= rows_) {
                ADD_FAILURE() << "the terminal would scroll at byte " << i;
                // Stays on the last row after the report, which keeps the cell index below inside
                // the grid.
                row_ = rows_ - 1;
            }
        }
        Cell& target = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
        target = pen_;
        target.glyph = c;
        if (column_ == columns_ - 1)
            pendingWrap_ = true;
        else
            ++column_;
        return i + static_cast<std::size_t>(length);
    }

    // Erased cells take the pen's background but the default foreground and no blink, whatever the
    // pen holds. The cursor does not move.
    void erase(int row, int from, int to) { // 0-based, `to` excluded
        for (int c = from; c < to; ++c)
            cells_[static_cast<std::size_t>(row * columns_ + c)] = {U' ', defaultColor,
                                                                    pen_.background, false};
    }

    // Returns the index at which feed resumes, just past the final byte of a complete sequence.
    std::size_t escape(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ADD_FAILURE() << "escape that is not CSI at " << i;
            return i + 1;
        }
        std::size_t j = i + 2;
        bool isPrivate = j < bytes.size() && bytes[j] == '?';
        if (isPrivate) ++j;
        std::vector<int> p;
        // -1 marks a parameter left out, which differs from a written 0: ";5" gives -1 and 5.
        int value = -1;
        for (; j < bytes.size(); ++j) {
            const char ch = bytes[j];
            if (ch >= '0' && ch <= '9') {
                value = (value < 0 ? 0 : value * 10) + (ch - '0');
            } else if (ch == ';') {
                p.push_back(value);
                value = -1;
            } else {
                break;
            }
        }
        if (j >= bytes.size()) {
            ADD_FAILURE() << "cut CSI sequence at " << i;
            return bytes.size();
        }
        // The last parameter has no semicolon after it, so it is added here. The list is thus
        // never empty, and a bare "CSI m" reaches sgr as one omitted value, a reset.
        p.push_back(value);
        const char final = bytes[j];
        auto arg = [&](std::size_t k, int otherwise) {
            return k < p.size() && p[k] >= 0 ? p[k] : otherwise;
        };
        // A count of 0 moves or erases one cell, the same as an omitted count.
        auto n = [&] { return std::max(1, arg(0, 1)); };
        if (isPrivate) {
            if (arg(0, 0) == 25 && (final == 'h' || final == 'l'))
                cursorVisible_ = final == 'h';
            else
                ADD_FAILURE() << "private mode " << arg(0, 0) << final;
            return j + 1;
        }
        switch (final) {
        case 'H':
            row_ = std::clamp(arg(0, 1), 1, rows_) - 1;
            column_ = std::clamp(arg(1, 1), 1, columns_) - 1;
            break;
        case 'G': column_ = std::clamp(arg(0, 1), 1, columns_) - 1; break;
        case 'C': column_ = std::min(columns_ - 1, column_ + n()); break;
        case 'D': column_ = std::max(0, column_ - n()); break;
        case 'J':
            if (arg(0, 0) != 2) ADD_FAILURE() << "ED " << arg(0, 0);
            for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
            break;
        case 'K':
            if (arg(0, 0) != 0) ADD_FAILURE() << "EL " << arg(0, 0);
            erase(row_, column_, columns_);
            break;
        case 'X': erase(row_, column_, std::min(columns_, column_ + n())); break;
        case 'm': sgr(p); break;
        default: ADD_FAILURE() << "CSI final " << final << " at " << i;
        }
        // Moves and erases drop a pending wrap. SGR keeps it, so a colour change between the last
        // column's glyph and the next one still wraps.
        if (final != 'm') pendingWrap_ = false;
        return j + 1;
    }

    // Swaps bits 0 and 2 and keeps bit 1: ANSI 1 (red) becomes 4, and 3 (yellow) becomes 6.
    static int fromAnsi(int ansi) { // ANSI has red in bit 0, blue in bit 2; the PC the reverse
        return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
    }
    // Needs an exact match and gives the palette index as the PC colour; if two entries were
    // equal, the lower index would win.
    static int fromRgb(int r, int g, int b) {
        for (std::size_t k = 0; k < textPalette.size(); ++k) {
            const Rgb& c = textPalette[k];
            if (c.r == r && c.g == g && c.b == b) return static_cast<int>(k);
        }
        ADD_FAILURE() << "colour outside the palette: " << r << "," << g << "," << b;
        return defaultColor;
    }

    void sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k] < 0 ? 0 : p[k];
            if (v == 0) {
                // The reset restores the terminal's default colours, not black and light grey, so
                // a background must be set again before cells can match.
                pen_ = {};
            } else if (v >= 30 && v <= 37) {
                pen_.foreground = fromAnsi(v - 30);
            } else if (v >= 90 && v <= 97) {
                pen_.foreground = 8 + fromAnsi(v - 90);
            } else if (v >= 40 && v <= 47) {
                pen_.background = fromAnsi(v - 40);
            } else if (v == 5 || v == 25) {
                pen_.blink = v == 5;
            } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                const int c = fromRgb(p[k + 2], p[k + 3], p[k + 4]);
                (v == 38 ? pen_.foreground : pen_.background) = c;
                // Skips the mode and the three components, which would otherwise be read as SGR
                // codes of their own.
                k += 4;
            } else {
                ADD_FAILURE() << "SGR " << v;
            }
        }
    }

    int columns_, rows_;
    std::vector<Cell> cells_;
    // Counted from 0 here, while the public accessors and CSI parameters count from 1.
    int row_ = 0, column_ = 0;
    bool pendingWrap_ = false;
    bool cursorVisible_ = true;
    Cell pen_;
};

} // namespace antena::test
