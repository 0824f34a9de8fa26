// A text in a CSV field: escaped as a message line is, then quoted as RFC 4180 has it where a
// comma or a quote is left; the in-place and the growing forms write the same bytes, within
// the room they are given.
#include "portable/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace antena {
namespace {

std::string put(std::string_view text) {
    std::string room(csvFieldRoom(text) + 8, '#');
    const char* end = putCsvField(room.data(), text);
    const auto used = static_cast<std::size_t>(end - room.data());
    EXPECT_LE(used, csvFieldRoom(text)) << text;
    EXPECT_EQ(room.substr(used), std::string(room.size() - used, '#')) << "written past its end";
    return room.substr(0, used);
}

TEST(CsvText, FieldsAreEscapedThenQuoted) {
    const struct {
        const char* what;
        std::string text, field;
    } cases[] = {
        {"plain", "14.2", "14.2"},
        {"empty", "", ""},
        {"comma", "14,2", "\"14,2\""},
        {"quotes doubled", "\"7,05\"", "\"\"\"7,05\"\"\""},
        {"a quote alone", "a\"b", "\"a\"\"b\""},
        {"what reads as 14.2 after its backspaces", "\x1b[2J\b\b\b14.2\a",
         "\\x1b[2J\\x08\\x08\\x0814.2\\x07"},
        {"line ends escaped, so no quotes", "14\r\n2", "14\\r\\n2"},
        {"tab", "\t14.2", "\\t14.2"},
        {"backslash doubled", "a\\b", "a\\\\b"},
        {"NUL and DEL", std::string("\0\x7f", 2), "\\x00\\x7f"},
        {"UTF-8 stays",
         "\xe2\x9c\x93"
         "14.2 \xce\xa9 \xc3\xb1",
         "\xe2\x9c\x93"
         "14.2 \xce\xa9 \xc3\xb1"},
        {"a lone Latin-1 byte",
         "\xf1"
         "14.2",
         "\\xf114.2"},
        {"right-to-left override", std::string{'\xe2', '\x80', '\xae'} + "14.2",
         "\\xe2\\x80\\xae14.2"},
        {"C1 control in UTF-8",
         "\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"comma and escape together", "\x1b,1", "\"\\x1b,1\""},
        {"a title-setting sequence with a quote", "\x1b]0;\"x\"\a", "\"\\x1b]0;\"\"x\"\"\\x07\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(put(c.text), c.field) << c.what;
        std::string appended = "a,";
        appendCsvField(appended, c.text);
        EXPECT_EQ(appended, "a," + c.field) << c.what;
    }
}

// The worst cases for the room: every byte an escape, every byte a doubled quote, and each
// single byte.
TEST(CsvText, TheRoomIsNeverExceeded) {
    std::vector<std::string> texts = {std::string(100, '\x1b'), std::string(100, '"'),
                                      std::string(100, '\xff'), std::string(50, ',') + "\x01"};
    for (int b = 0; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
    for (const std::string& text : texts) {
        const std::string field = put(text);
        for (char c : field) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 0x20 && u < 0x7F)
                << "raw byte " << int(u) << " from a text of " << text.size();
        }
    }
}

} // namespace
} // namespace antena
