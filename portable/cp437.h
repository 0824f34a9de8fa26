// Code page 437: the glyph of every byte of the cell storage, and back from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace antena {

// The glyph shown for a cell byte; 0-31 and 127 are their pictures, never control codes.
char32_t cp437ToUnicode(std::uint8_t byte);
// The byte 128-255 whose glyph is this character, if there is one.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);
void appendUtf8(std::string& out, char32_t character);

} // namespace antena
