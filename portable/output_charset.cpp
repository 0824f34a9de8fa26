/*
 * Builds, once per character set, a table of 256 packed words giving the bytes for each cell
 * byte's glyph, so that writing a cell is one lookup. The cell goes through cp437ToUnicode, and
 * the result is then encoded as UTF-8 or offered to a set's encoder. Where the encoder has no
 * byte, or ASCII drawing covers the glyph, asciiFallback supplies the character.
 */
#include "portable/output_charset.h"

#include "portable/cp437.h"

#include <string>
#include <string_view>

namespace antena {
namespace {

// In code-page order: the faces, suits and symbols of 0-31 first, then 128-255.
constexpr std::string_view lowFallback = " \?\?\?\?\?\?*#o#\?\?\?\?*><|!\?\?-|^v><+-^v";
constexpr std::string_view highFallback = "CueaaaaceeeiiiAA"
                                          "EaAooouuyOUcLYPf"
                                          "aiounNao\?--\?\?!<>"
                                          "###|++++++|+++++"
                                          "++++-++++++++=++"
                                          "+++++++++++#####"
                                          "aBGpSsutFOOd\?fen"
                                          "=\?><\?\?/~o..\?n2# ";
// asciiFallback indexes both tables unchecked, so a lost or extra character must stop the build.
static_assert(lowFallback.size() == 32 && highFallback.size() == 128);

std::uint32_t packed(std::string_view bytes) {
    std::uint32_t word = static_cast<std::uint32_t>(bytes.size()) << 24;
    // For the bytes C3 A9 the word is 0x0200A9C3. The cast to unsigned char keeps a byte above
    // 0x7F from sign-extending over the count.
    for (std::size_t k = 0; k < bytes.size() && k < 3; ++k)
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    return word;
}

std::uint32_t packedByte(std::uint8_t byte) {
    return (1u << 24) | byte;
}

// The characters of ISO-8859-1 that ISO-8859-15 gives to others (the euro sign, S and Z
// with caron, the oe ligatures, Y with diaeresis).
bool replacedInLatin9(char32_t c) {
    switch (c) {
    case 0xA4:
    case 0xA6:
    case 0xA8:
    case 0xB4:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE: return true;
    default: return false;
    }
}

} // namespace

char asciiFallback(std::uint8_t cell) {
    if (cell < 32) return lowFallback[cell];
    // 127 lies in neither table, so it must be caught before the ASCII range below.
    if (cell == 127) return '?';
    if (cell < 128) return static_cast<char>(cell);
    // Cell 0xC4 reads index 68, a minus sign.
    return highFallback[cell - 128u];
}

bool isDrawingGlyph(std::uint8_t cell) {
    // 0x13 to 0x15 are left out, so ASCII drawing does not replace them.
    return (cell >= 0x10 && cell <= 0x12) || (cell >= 0x16 && cell <= 0x1F) ||
           (cell >= 0xB0 && cell <= 0xDF) || cell == 0xFE;
}

const OutputCharset& OutputCharset::utf8() {
    static const OutputCharset standard = utf8(false);
    return standard;
}

OutputCharset OutputCharset::utf8(bool asciiDrawing) {
    OutputCharset set;
    for (std::size_t c = 0; c < set.words_.size(); ++c) {
        const auto cell = static_cast<std::uint8_t>(c);
        std::string text;
        if (asciiDrawing && isDrawingGlyph(cell))
            text += asciiFallback(cell);
        else
            appendUtf8(text, cp437ToUnicode(cell));
        set.words_[c] = packed(text);
    }
    return set;
}

OutputCharset OutputCharset::singleByte(const Encoder& encode, bool asciiDrawing) {
    OutputCharset set;
    set.isUtf8_ = false;
    for (std::size_t c = 0; c < set.words_.size(); ++c) {
        const auto cell = static_cast<std::uint8_t>(c);
        const char32_t glyph = cp437ToUnicode(cell);
        std::optional<std::uint8_t> byte;
        // Printable ASCII bypasses the encoder, so a set passed here must agree with ASCII in this
        // range.
        if (glyph >= 0x20 && glyph < 0x7F) {
            byte = static_cast<std::uint8_t>(glyph);
        } else if (!(asciiDrawing && isDrawingGlyph(cell))) {
            byte = encode(glyph);
            // Never a control code of the set, whatever the encoder says.
            if (byte && (*byte < 0x20 || *byte == 0x7F)) byte.reset();
        }
        // An empty byte means the encoder declined, gave a control code or was skipped for ASCII
        // drawing.
        set.words_[c] = packedByte(byte ? *byte : static_cast<std::uint8_t>(asciiFallback(cell)));
    }
    return set;
}

OutputCharset OutputCharset::latin1(bool asciiDrawing) {
    return singleByte(
        [](char32_t c) -> std::optional<std::uint8_t> {
            if (c >= 0xA0 && c <= 0xFF) return static_cast<std::uint8_t>(c);
            return std::nullopt;
        },
        asciiDrawing);
}

OutputCharset OutputCharset::latin9(bool asciiDrawing) {
    return singleByte(
        [](char32_t c) -> std::optional<std::uint8_t> {
            // Cell 0xAB, the one-half sign U+00BD, is refused here and becomes a question mark,
            // while latin1 writes byte 0xBD.
            if (c >= 0xA0 && c <= 0xFF && !replacedInLatin9(c)) return static_cast<std::uint8_t>(c);
            return std::nullopt;
        },
        asciiDrawing);
}

OutputCharset OutputCharset::ascii() {
    return singleByte([](char32_t) { return std::optional<std::uint8_t>(); }, true);
}

} // namespace antena
