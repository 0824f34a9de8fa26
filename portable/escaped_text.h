// Text from outside (an entry as typed or read) made safe for a message line on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace antena {

// Printable ASCII and well-formed UTF-8 stay; control bytes (C0, DEL and the C1 controls,
// raw or UTF-8 encoded) and malformed bytes become escapes such as \r, \t and \x1b, so that
// no byte of the text can act on the terminal. A backslash is doubled, so every escape
// reads back to one byte.
std::string escapeControlBytes(std::string_view text);

} // namespace antena
