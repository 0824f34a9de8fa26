// font_tool: turns a fixed-cell Unicode bitmap font in PCF form (as X11 font packages ship it)
// into the code-page-437 glyph table of the web console, and writes the code page itself for
// the page's key mapping. Every one of the 256 glyphs must exist in the font and fit the cell.
//
//   font_tool FONT.pcf GLYPHS.bin [CODEPAGE.js]
//
// GLYPHS.bin: 256 glyphs of the font's cell height in rows, each row (cell width + 7) / 8
// bytes, the leftmost pixel in the top bit of the first. The cell is the font's own: its
// ascent plus descent high, its widest advance wide (at most 16).

#include "portable/cp437.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int widestCell = 16;

constexpr std::uint32_t pcfAccelerators = 1u << 1;
constexpr std::uint32_t pcfMetrics = 1u << 2;
constexpr std::uint32_t pcfBitmaps = 1u << 3;
constexpr std::uint32_t pcfEncodings = 1u << 5;
constexpr std::uint32_t pcfBdfAccelerators = 1u << 8;
// Same value as pcfBdfAccelerators without a clash: this one is a flag in a table's format word,
// the other a table type in the directory.
constexpr std::uint32_t pcfCompressedMetrics = 0x100;
// Byte order of a table's numbers and bit order within a bitmap byte are separate flags, and a
// font may mix them.
constexpr std::uint32_t pcfMsbByte = 1u << 2;
constexpr std::uint32_t pcfMsbBit = 1u << 3;

// A glyph's box around its origin: columns left to right, ascent rows above the baseline and
// descent rows below it. The bitmap is therefore right - left pixels wide and ascent + descent
// rows high.
struct Metric {
    int left = 0, right = 0, ascent = 0, descent = 0;
};

// A cursor over the font's bytes in one byte order. Each read goes through byteAt(), so running
// past the end throws instead of reading outside the data. It keeps a reference, so the vector
// must outlive it.
class Reader {
  public:
    Reader(const std::vector<std::uint8_t>& data, std::size_t at, bool msb)
        : data_(data), at_(at), msb_(msb) {}
    std::uint32_t u8() { return byteAt(at_++); }
    std::uint32_t u16() {
        // Separate initialisers fix the order of the two reads; within a single expression the
        // order would be unspecified. Bytes 01 02 give 0x0102 with msb set and 0x0201 without.
        std::uint32_t a = u8(), b = u8();
        return msb_ ? (a << 8) | b : (b << 8) | a;
    }
    // Narrowing to 16 bits first restores the sign: 0xFFFE becomes -2, not 65534.
    std::int32_t s16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        std::uint32_t a = u16(), b = u16();
        return msb_ ? (a << 16) | b : (b << 16) | a;
    }
    std::size_t position() const { return at_; }

  private:
    std::uint32_t byteAt(std::size_t i) const {
        if (i >= data_.size()) throw std::runtime_error("the font file is cut short");
        return data_[i];
    }
    const std::vector<std::uint8_t>& data_;
    std::size_t at_;
    bool msb_;
};

struct Table {
    std::uint32_t format = 0;
    std::size_t offset = 0;
};

class PcfFont {
  public:
    explicit PcfFont(std::vector<std::uint8_t> data) : data_(std::move(data)) {
        // The directory is least significant byte first whatever order the tables use, hence the
        // fixed false.
        Reader header(data_, 0, false);
        if (header.u32() != 0x70636601u) throw std::runtime_error("not a PCF font");
        const std::uint32_t count = header.u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t type = header.u32();
            const std::uint32_t format = header.u32();
            header.u32(); // size
            const std::uint32_t offset = header.u32();
            // The size is dropped because reads are bounded by the end of the file, not by the
            // table.
            tables_.push_back({type, {format, offset}});
        }
        readAscent();
        readMetrics();
        readBitmaps();
        readEncodings();
    }

    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return fontAscent_ + fontDescent_; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(cellWidth_ + 7) / 8; }

    // The glyph of a Unicode character drawn into the cell, or false when the font has none
    // or it does not fit.
    bool glyph(char32_t c, std::vector<std::uint8_t>& rows) const {
        const std::uint32_t b1 = static_cast<std::uint32_t>(c) >> 8, b2 = c & 0xFF;
        if (b1 < minByte1_ || b1 > maxByte1_ || b2 < minByte2_ || b2 > maxByte2_) return false;
        // Slots run through the second byte first. With both minimums 0 and a largest second byte
        // of 255, U+2500 is slot 37 * 256 + 0 = 9472.
        const std::size_t slot = (b1 - minByte1_) * (maxByte2_ - minByte2_ + 1) + (b2 - minByte2_);
        const std::uint32_t index = glyphIndex_.at(slot);
        // 0xFFFF is the format's mark for a character without a glyph.
        if (index == 0xFFFF || index >= metrics_.size()) return false;
        const Metric& m = metrics_[index];
        const int width = m.right - m.left;
        // Blank rows above the glyph, which line up the baselines: a font ascent of 12 and a glyph
        // ascent of 9 start the drawing in row 3.
        const int top = fontAscent_ - m.ascent;
        // The pixel loop relies on this test: once the box lies inside the cell, each row and
        // column it computes falls within rows.
        if (m.left < 0 || m.right > cellWidth_ || top < 0 || fontAscent_ + m.descent > cellHeight())
            return false;
        const std::size_t stride = rowStride(width);
        // Clears the buffer as well as sizing it, so the cell around the glyph's box is blank. The
        // refusals above return before this and leave rows untouched.
        rows.assign(rowBytes() * static_cast<std::size_t>(cellHeight()), 0);
        for (int y = 0; y < m.ascent + m.descent; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = bitmapStart_ + glyphOffset_[index] +
                                       static_cast<std::size_t>(y) * stride +
                                       static_cast<std::size_t>(x / 8);
                // The font's bit order matters only for reading; the output below puts the
                // leftmost pixel in the top bit either way.
                const int bit = msbBit_ ? 7 - x % 8 : x % 8;
                // An offset beyond the file makes at() throw, which main() reports like the other
                // errors.
                if ((data_.at(at) >> bit) & 1) {
                    const int column = m.left + x;
                    // From the glyph's column to the cell's: left 1 and x 8 give column 9, which
                    // is byte 1 with mask 0x40.
                    rows[static_cast<std::size_t>(top + y) * rowBytes() +
                         static_cast<std::size_t>(column / 8)] |=
                        static_cast<std::uint8_t>(0x80u >> (column % 8));
                }
            }
        }
        return true;
    }

  private:
    const Table& table(std::uint32_t type) const {
        for (const auto& [t, table] : tables_)
            if (t == type) return table;
        throw std::runtime_error("the font lacks a table it needs");
    }
    bool has(std::uint32_t type) const {
        for (const auto& entry : tables_)
            if (entry.first == type) return true;
        return false;
    }
    // Gives a cursor placed just after the table's format word and switched to the byte order that
    // the format names.
    Reader reader(const Table& t) const {
        Reader r(data_, t.offset, false);
        r.u32(); // the format word, always least significant byte first
        return Reader(data_, r.position(), (t.format & pcfMsbByte) != 0);
    }
    std::size_t rowStride(int width) const {
        // The low two bits are a power of two, so rows are padded to 1, 2, 4 or 8 bytes. A glyph 9
        // pixels wide needs 2 bytes and takes 4 when the padding is 4.
        const std::size_t pad = std::size_t{1} << (pad_ & 3);
        const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
        return (bytes + pad - 1) / pad * pad;
    }

    void readAscent() {
        // The BDF accelerators take precedence when the font has both tables; either one is read
        // with the same layout.
        const Table& t = table(has(pcfBdfAccelerators) ? pcfBdfAccelerators : pcfAccelerators);
        Reader r = reader(t);
        // The fields have no index, so each unused one must still be read, at its right size, to
        // reach the next.
        for (int i = 0; i < 8; ++i) r.u8(); // flags
        fontAscent_ = static_cast<int>(r.u32());
        fontDescent_ = static_cast<int>(r.u32());
        r.u32();                             // largest overlap
        for (int i = 0; i < 6; ++i) r.s16(); // the smallest bounds
        r.s16();                             // the largest bounds: left bearing
        r.s16();                             // right bearing
        cellWidth_ = r.s16();
        // Checked before the other tables are read, since rowBytes() and the glyph buffers are
        // sized from these values.
        if (cellWidth_ < 1 || cellWidth_ > widestCell || cellHeight() < 1 || cellHeight() > 64)
            throw std::runtime_error("the font's cell is not one the console can use");
    }
    void readMetrics() {
        const Table& t = table(pcfMetrics);
        Reader r = reader(t);
        if (t.format & pcfCompressedMetrics) {
            const std::uint32_t count = r.u16();
            for (std::uint32_t i = 0; i < count; ++i) {
                Metric m;
                // Compressed metrics are single bytes offset by 0x80: 0x7E means -2 and 0x88 means
                // 8.
                m.left = static_cast<int>(r.u8()) - 0x80;
                m.right = static_cast<int>(r.u8()) - 0x80;
                r.u8(); // width
                m.ascent = static_cast<int>(r.u8()) - 0x80;
                m.descent = static_cast<int>(r.u8()) - 0x80;
                metrics_.push_back(m);
            }
        } else {
            // The count is 32 bits wide here but 16 in the compressed form.
            const std::uint32_t count = r.u32();
            for (std::uint32_t i = 0; i < count; ++i) {
                Metric m;
                m.left = r.s16();
                m.right = r.s16();
                r.s16(); // width
                m.ascent = r.s16();
                m.descent = r.s16();
                r.u16(); // attributes
                metrics_.push_back(m);
            }
        }
    }
    void readBitmaps() {
        const Table& t = table(pcfBitmaps);
        Reader r = reader(t);
        const std::uint32_t count = r.u32();
        // Offsets count from bitmapStart_ and share their index with metrics_.
        for (std::uint32_t i = 0; i < count; ++i) glyphOffset_.push_back(r.u32());
        for (int i = 0; i < 4; ++i) r.u32(); // sizes for each padding
        // Correct only after the offsets and the four sizes have been read, as the bitmap data
        // follows them directly.
        bitmapStart_ = r.position();
        pad_ = t.format & 3;
        msbBit_ = (t.format & pcfMsbBit) != 0;
    }
    void readEncodings() {
        Reader r = reader(table(pcfEncodings));
        minByte2_ = r.u16();
        maxByte2_ = r.u16();
        minByte1_ = r.u16();
        maxByte1_ = r.u16();
        r.u16(); // default character
        const std::size_t slots = (maxByte2_ - minByte2_ + 1) * (maxByte1_ - minByte1_ + 1);
        // Stored in file order, which is the order glyph() assumes when it computes a slot.
        for (std::size_t i = 0; i < slots; ++i) glyphIndex_.push_back(r.u16());
    }

    std::vector<std::uint8_t> data_;
    std::vector<std::pair<std::uint32_t, Table>> tables_;
    int fontAscent_ = 0;
    int fontDescent_ = 0;
    int cellWidth_ = 0;
    std::vector<Metric> metrics_;
    std::vector<std::uint32_t> glyphOffset_;
    std::size_t bitmapStart_ = 0;
    std::uint32_t pad_ = 0;
    bool msbBit_ = true;
    std::uint32_t minByte2_ = 0, maxByte2_ = 0, minByte1_ = 0, maxByte1_ = 0;
    std::vector<std::uint32_t> glyphIndex_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: font_tool FONT.pcf GLYPHS.bin [CODEPAGE.js]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot open ") + argv[1]);
        PcfFont font(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));

        std::vector<std::uint8_t> glyphs;
        std::string missing;
        for (int b = 0; b < 256; ++b) {
            // Starts as a blank cell, so a missing glyph still adds its full size and the loop can
            // go on to collect the others for one message.
            std::vector<std::uint8_t> rows(font.rowBytes() *
                                           static_cast<std::size_t>(font.cellHeight()));
            const char32_t c = antena::cp437ToUnicode(static_cast<std::uint8_t>(b));
            if (!font.glyph(c, rows)) {
                char name[32];
                std::snprintf(name, sizeof name, " %02X (U+%04X)", static_cast<unsigned>(b),
                              static_cast<unsigned>(c));
                missing += name;
            }
            glyphs.insert(glyphs.end(), rows.begin(), rows.end());
        }
        // Comes before the output is opened, so an incomplete font does not replace an existing
        // glyph file.
        if (!missing.empty()) {
            std::fprintf(stderr, "font_tool: %s lacks a %dx%d glyph for:%s\n", argv[1],
                         font.cellWidth(), font.cellHeight(), missing.c_str());
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(glyphs.data()),
                  static_cast<std::streamsize>(glyphs.size()));

        if (!out) throw std::runtime_error("cannot write the output");
        if (argc == 3) return 0;
        std::ofstream js(argv[3]);
        js << "// Generated by font_tool: the character of every code-page-437 byte.\n"
              "export const codePage437 = [";
        for (int b = 0; b < 256; ++b) {
            js << (b % 16 == 0 ? "\n    " : " ")
               << static_cast<std::uint32_t>(antena::cp437ToUnicode(static_cast<std::uint8_t>(b)))
               << ",";
        }
        js << "\n];\n";
        if (!out || !js) throw std::runtime_error("cannot write the output");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "font_tool: %s\n", e.what());
        return 1;
    }
    return 0;
}
