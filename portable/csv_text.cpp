/*
 * Escapes a field's text first, then quotes the result if needed.
 */
#include "portable/csv_text.h"

namespace antena {

char* putEscapedCsvField(char* at, std::string_view text) {
    const std::string shown = escapeControlBytes(text);
    // Line ends are already escaped here, so only a comma or quote forces quoting.
    if (!needsQuotes(shown)) return at + shown.copy(at, shown.size());
    *at++ = '"';
    for (char c : shown) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

} // namespace antena
