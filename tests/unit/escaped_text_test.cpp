/*
 * Checks that escapeControlBytes turns text into something a terminal can show without obeying it.
 * A table pairs inputs with their exact output, a second test takes the direction marks together
 * with their neighbours, and a third tries each of the 256 single bytes. Valid UTF-8 letters must
 * come through unchanged, while control characters and broken sequences become visible escapes.
 */
#include "portable/escaped_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace antena {
namespace {

struct EscapeCase {
    const char* name;
    std::string text, shown;
};

TEST(EscapedText, ControlBytesNeverStayRaw) {
    // A doubled backslash keeps a typed "\x1b" apart from a real escape byte. In the malformed
    // case the bracket can't continue \xc3, so that byte alone is escaped and the bracket stays;
    // \xe2\x82 lacks its third byte, so both go.
    const EscapeCase cases[] = {
        {"plain entry", "14.2", "14.2"},
        {"carriage return and line feed", "14\r\n2", "14\\r\\n2"},
        {"tab", "1\t4", "1\\t4"},
        {"title-setting sequence", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"backslash doubled", "a\\x1b", "a\\\\x1b"},
        {"UTF-8 letters stay", "\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"raw 8-bit CSI",
         "\x9b"
         "31m",
         "\\x9b31m"},
        {"UTF-8 encoded CSI",
         "\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"malformed and cut UTF-8", "\xc3(\xe2\x82", "\\xc3(\\xe2\\x82"},
        {"overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        // Its bytes one by one: a literal holding it would reorder this very line.
        {"right-to-left override", std::string{'\xe2', '\x80', '\xae'} + "cba",
         "\\xe2\\x80\\xae"
         "cba"},
        {"isolate around an entry",
         "\xe2\x81\xa7"
         "14.2\xe2\x81\xa9",
         "\\xe2\\x81\\xa7"
         "14.2\\xe2\\x81\\xa9"},
        {"Arabic letter mark", "7\xd8\x9c", "7\\xd8\\x9c"},
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.name;
}

// UTF-8 of a code point below U+10000.
std::string utf8(std::uint32_t c) {
    // Meant for 0x80 and up. 0x061C gives d8 9c, and 0x200E takes the three-byte branch to e2 80
    // 8e.
    if (c < 0x800)
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// Every mark that embeds, overrides, isolates or sets the direction is escaped byte by byte;
// the characters on either side of each range stay as they are.
TEST(EscapedText, BidirectionalControlsAreEscaped) {
    const std::uint32_t escaped[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                     0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    // Includes 0x05D0 and 0x0627, right-to-left letters: being written that way is no reason to
    // escape.
    const std::uint32_t kept[] = {0x061B, 0x061D, 0x200D, 0x2010, 0x2029,
                                  0x202F, 0x2065, 0x206A, 0x05D0, 0x0627};
    for (std::uint32_t c : escaped) {
        const std::string text = utf8(c);
        std::string shown;
        for (char b : text) {
            char hex[8];
            // Without the cast a signed char such as e2 would be widened to a negative int and
            // print as ffffffe2.
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(b));
            shown += hex;
        }
        EXPECT_EQ(escapeControlBytes("a" + text + "b"), "a" + shown + "b") << std::hex << c;
    }
    for (std::uint32_t c : kept) EXPECT_EQ(escapeControlBytes(utf8(c)), utf8(c)) << std::hex << c;
}

TEST(EscapedText, NoByteBelowSpaceOrAControlSurvives) {
    for (int b = 0; b < 256; ++b) {
        std::string shown = escapeControlBytes(std::string(1, static_cast<char>(b)));
        for (char c : shown) {
            auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 0x20 && u < 0x7F) << b; // a lone byte above 7F is no character
        }
    }
}

} // namespace
} // namespace antena
