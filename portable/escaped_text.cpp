#include "portable/escaped_text.h"

#include <cstdint>

namespace antena {
namespace {

void appendHex(std::string& out, std::uint8_t byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// The marks that reorder the text around them on a terminal that follows the bidirectional
// algorithm (embeddings, overrides, isolates, the direction marks), so that a quoted entry
// could show other than what it holds.
bool isBidirectionalControl(std::uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The length of the well-formed UTF-8 character at the start of text that is no C1 control
// and no bidirectional control, or 0.
std::size_t printableUtf8Length(std::string_view text) {
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = at(0);
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    if (lead == 0xC2 && at(1) <= 0x9F) return 0; // U+0080-U+009F: C1 controls
    std::uint32_t c = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (at(i) & 0x3Fu);
    if (isBidirectionalControl(c)) return 0;
    return length;
}

} // namespace

std::string escapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (byte == '\\') out += '\\';
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        switch (byte) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (std::size_t n = byte >= 0x80 ? printableUtf8Length(text.substr(i)) : 0; n > 0) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
            appendHex(out, byte);
        }
        ++i;
    }
    return out;
}

} // namespace antena
