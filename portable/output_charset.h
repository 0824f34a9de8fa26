// How each cell's glyph is written in the terminal's character set: as UTF-8, or as one byte
// per cell of a single-byte set. Box drawing, arrows and shading that the set lacks (or all
// of them, when ASCII drawing is asked for) become the ASCII characters - | + = ^ v #, and
// any other glyph the set lacks its nearest ASCII letter or sign, so every cell stays one
// character wide and the drawing still reads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace antena {

// The ASCII character that stands for a cell byte's glyph where it cannot be shown.
char asciiFallback(std::uint8_t cell);
// Box drawing, arrows and shading: the glyphs that ASCII drawing replaces in every set.
bool isDrawingGlyph(std::uint8_t cell);

class OutputCharset {
  public:
    // A character's byte in a single-byte set, if the set has it.
    using Encoder = std::function<std::optional<std::uint8_t>(char32_t)>;

    // What the renderer writes by default: the UTF-8 glyph of every cell byte.
    static const OutputCharset& utf8();
    static OutputCharset utf8(bool asciiDrawing);
    static OutputCharset latin1(bool asciiDrawing = false); // ISO-8859-1
    static OutputCharset latin9(bool asciiDrawing = false); // ISO-8859-15
    static OutputCharset ascii();                           // US-ASCII, as the C locale has it
    static OutputCharset singleByte(const Encoder& encode, bool asciiDrawing);

    // The bytes of a cell's glyph, 1 to 3 of them, packed: the bytes in the low three bytes
    // of the word, first byte lowest, their count in the top byte.
    std::uint32_t word(std::uint8_t cell) const { return words_[cell]; }
    // The glyph is certain to take one column: ASCII, or any byte of a single-byte set.
    bool singleColumn(std::uint8_t cell) const { return !isUtf8_ || (words_[cell] >> 24) == 1; }
    bool isUtf8() const { return isUtf8_; }

  private:
    OutputCharset() = default;
    std::array<std::uint32_t, 256> words_{};
    bool isUtf8_ = true;
};

} // namespace antena
