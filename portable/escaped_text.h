// Text from outside (an entry as typed or read) made safe for a message line on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace antena {

// Printable ASCII and well-formed UTF-8 stay; control bytes (C0, DEL and the C1 controls,
// raw or UTF-8 encoded), the bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069, each of their bytes) and malformed bytes become escapes such as \r, \t and
// \x1b, so that no byte of the text can act on the terminal or reorder the line it is in. A
// backslash is doubled, so every escape reads back to one byte.
std::string escapeControlBytes(std::string_view text);

} // namespace antena
