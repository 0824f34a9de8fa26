#include "portable/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace antena {
namespace {

struct EscapeCase {
    const char* name;
    std::string text, shown;
};

TEST(EscapedText, ControlBytesNeverStayRaw) {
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
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.name;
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
