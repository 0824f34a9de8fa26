// The editable text form of a full-screen image and the screen image file built from it.
//
// A source is UTF-8 text in three sections, each introduced by a line holding only its
// marker, in any order and each exactly once:
//
//   @palette     one line per colour key: the key (one printable ASCII character other than
//                '#', '@' and '|'), blanks, two hex digits of the cell attribute (bits 0-3
//                foreground, 4-6 background, 7 blink), optionally blanks and a comment.
//   @text        exactly 25 rows of the form |...|, 80 characters between the bars. Each
//                character is the code-page-437 glyph of its cell, typed as itself (box
//                drawing, ░▒▓, ☺, ▲, ·, accented letters...). Byte 0 has no glyph of its own:
//                a blank is byte 32.
//   @attributes  exactly 25 rows of the form |...|, 80 palette keys between the bars.
//
// Outside the two grids, blank lines and lines starting with '#' are comments. The bars keep
// trailing blanks safe from editors and make a wrong width visible in a diff. A carriage
// return at the end of a line is ignored.
#pragma once

#include "console/screen_image.h"
#include "console/text_screen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace antena::cdr {

// The program's own screen and screen image file.
constexpr int rows = TextScreen::rows;
constexpr int columns = TextScreen::columns;
constexpr std::size_t cellCount = TextScreen::storageBytes / 2;
constexpr std::size_t dataBytes = TextScreen::storageBytes;
constexpr std::uint8_t imageTag = screenImageTag;
constexpr std::size_t headerBytes = screenImageHeaderBytes;
// What ends a saved image (the loader needs no end: it reads what fits the screen).
constexpr std::uint8_t closingByte = 0x1A;
// Colour text memory, where such images are traditionally saved from.
constexpr std::uint16_t defaultSegment = 0xB800;

using Cell = ScreenCell;

// Row-major, row 1 column 1 first.
using Screen = std::array<Cell, cellCount>;

inline const Cell& cellAt(const Screen& s, int row, int column) {
    return s[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

// A malformed source; line is 1-based, 0 when the fault is not on one line.
class SourceError : public std::runtime_error {
  public:
    SourceError(int line, const std::string& message);
    int line() const { return line_; }

  private:
    int line_;
};

// A file that is not a screen image.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The code-page-437 byte whose glyph is this character; ASCII 32-126 are themselves.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);

// Throws SourceError naming the line of the first fault.
Screen parseSource(std::string_view text);

// Tag, segment, offset 0, length 4000 (little-endian words), the cells, the closing byte.
std::vector<std::uint8_t> buildImage(const Screen& screen, std::uint16_t segment = defaultSegment);

struct ImageHeader {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
};

struct LoadedImage {
    ImageHeader header;
    Screen screen;          // cells the data does not reach stay blanks in attribute 7
    std::size_t stored = 0; // data bytes that reached the cells
};

// Reads any screen image as a program loads it at offset 0: a short file stores what it
// holds, bytes beyond the screen are ignored. Throws ImageError when the tag is missing.
LoadedImage readImage(std::span<const std::uint8_t> file);

// A source that parses back to the same screen; keys are given to the attributes in order
// of first appearance. Throws ImageError when there are more attributes than keys.
std::string writeSource(const Screen& screen);

} // namespace antena::cdr
