/*
 * Keeps an 80-column screen as pairs of bytes, the character at an even offset and its attribute
 * right after it. writeText sends control codes to cursor moves and other bytes to putCharacter,
 * which stores a cell and calls lineEnd after column 80. lineEnd moves down or scrolls, so between
 * calls the cursor stays within the grid and index() needs no check here. Colour changes affect
 * only cells written, scrolled in or cleared afterwards.
 */
#include "console/text_screen.h"

#include "console/run_errors.h"

#include <algorithm>
#include <cstring>

namespace antena {

constexpr std::array<std::uint8_t, TextScreen::storageBytes> TextScreen::blankStorage = [] {
    std::array<std::uint8_t, storageBytes> cells{};
    for (std::size_t i = 0; i < storageBytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = initialAttribute;
    }
    return cells;
}();

void TextScreen::setColors(std::optional<int> foreground, std::optional<int> background) {
    // The foreground is applied before the background is examined.
    if (foreground) {
        int f = *foreground;
        if (f < 0 || f > 31) raiseRunError(errIllegalCall);
        int b = f;
        if (f & 0x10) b = (f & 0x0F) | 0x80; // 16-31: colours 0-15 blinking
        attribute_ = static_cast<TextAttribute>((attribute_ & 0x70) | b);
    }
    if (background) {
        int g = *background;
        if (g < 0 || g > 15) raiseRunError(errIllegalCall);
        // The mask drops the top bit of the background, which would otherwise land on blink: 9 *
        // 16 = 0x90 becomes 0x10, the same as background 1.
        attribute_ = static_cast<TextAttribute>((attribute_ & 0x8F) | ((g * 16) & 0x70));
    }
}

void TextScreen::moveCursor(std::optional<int> row, std::optional<int> column) {
    // Both arguments are checked before either is stored, so a bad column cannot leave the row
    // already moved.
    if (row && (*row < 1 || *row > rows)) raiseRunError(errIllegalCall);
    if (column && (*column < 1 || *column > columns)) raiseRunError(errIllegalCall);
    if (row) row_ = *row;
    if (column) column_ = *column;
}

void TextScreen::putCharacter(std::uint8_t character) {
    std::size_t i = index(row_, column_);
    cells_[i] = character;
    cells_[i + 1] = attribute_;
    // The wrap happens at once, not at the next character: filling column 80 of row 24 scrolls
    // immediately.
    if (++column_ > columns) lineEnd();
}

void TextScreen::scroll() {
    constexpr std::size_t rowBytes = 2 * columns;
    // Source and target overlap, hence memmove; 23 rows of 160 bytes move up.
    std::memmove(cells_.data(), cells_.data() + rowBytes, rowBytes * (scrollRows - 1));
    std::uint8_t* last = cells_.data() + rowBytes * (scrollRows - 1);
    for (std::size_t i = 0; i < rowBytes; i += 2) {
        last[i] = ' ';
        last[i + 1] = attribute_;
    }
}

void TextScreen::lineEnd() {
    column_ = 1;
    if (row_ < scrollRows) {
        ++row_;
    } else {
        scroll(); // row 24 stays; row 25 goes up to 24 and is itself left alone
        row_ = scrollRows;
    }
}

void TextScreen::writeText(std::string_view bytes) {
    for (char byte : bytes) {
        auto c = static_cast<std::uint8_t>(byte);
        switch (c) {
        case 7:
            if (bell_) bell_->beep();
            break;
        case 9:
            // Tab stops are at columns 1, 9, 17 and so on: from column 5, 8 - 4 % 8 gives 4
            // blanks, which overwrite what was there.
            for (int n = 8 - (column_ - 1) % 8; n > 0; --n) putCharacter(' ');
            break;
        case 10:
        // Each code ends a line by itself, so a 13, 10 pair moves down two lines.
        case 13: lineEnd(); break;
        case 11: row_ = column_ = 1; break;
        case 12: clearScreen(); break;
        case 28:
            if (column_ < columns) {
                ++column_;
            } else if (row_ < scrollRows) {
                column_ = 1;
                ++row_;
            }
            break;
        case 29:
            if (column_ > 1) {
                --column_;
            } else if (row_ > 1) {
                column_ = columns;
                --row_;
            }
            break;
        case 30:
            if (row_ > 1) --row_;
            break;
        case 31:
            if (row_ < scrollRows) ++row_;
            break;
        default: putCharacter(c); break;
        }
    }
}

void TextScreen::writeItem(std::string_view bytes) {
    // Ten bytes at column 71 fit exactly (70 + 10 = 80), while at column 72 they start a new line.
    if (static_cast<std::size_t>(column_ - 1) + bytes.size() > columns) endLine();
    writeText(bytes);
}

void TextScreen::endLine() {
    lineEnd();
}

void TextScreen::clearScreen() {
    for (std::size_t i = 0; i < storageBytes; i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = attribute_;
    }
    row_ = column_ = 1;
}

void TextScreen::storeBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
    // This test must come first, as the unsigned subtraction below would wrap for a larger offset.
    if (offset >= storageBytes) return;
    std::size_t n = std::min(bytes.size(), storageBytes - offset);
    std::memcpy(cells_.data() + offset, bytes.data(), n);
}

} // namespace antena
