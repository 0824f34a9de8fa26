// The CSV form of results, shared by print mode and the analysis: numbers as the shortest
// decimal that reads back to the same value, text escaped as messages are, fields quoted only
// when they must be. The `put` forms write in place, for batches where a copy per field would
// cost more than the number itself; the `append` forms grow a string.
#pragma once

#include "portable/escaped_text.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace antena {

// Room for the shortest text of any float or double.
constexpr std::size_t shortestRoom = 32;

// Writes the shortest text at `at`, which has shortestRoom bytes; returns its end.
template <class Number> char* putShortest(char* at, Number value) {
    return std::to_chars(at, at + shortestRoom, value).ptr;
}

template <class Number> void appendShortest(std::string& out, Number value) {
    char buffer[shortestRoom];
    out.append(buffer, putShortest(buffer, value));
}

// A field's text as a CSV carries it: escaped as a message line is (escapeControlBytes: no
// control byte, no malformed byte, a backslash doubled), then quoted when a comma, a quote or
// a line end is in it, its quotes doubled.
inline bool needsQuotes(std::string_view text) {
    for (char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// A byte that goes into a field as it is: printable ASCII with nothing to escape or quote.
inline bool plainByte(char c) {
    return static_cast<unsigned char>(c) - 0x20u < 0x5Fu && c != '\\' && c != ',' && c != '"';
}

// The most a field can take once written: an escape takes four bytes for one, the quotes two.
inline std::size_t csvFieldRoom(std::string_view text) {
    return 4 * text.size() + 2;
}

// The field of a text that is not plain, at `at`; returns its end.
char* putEscapedCsvField(char* at, std::string_view text);

// Writes the field at `at`, which has csvFieldRoom(text) bytes; returns its end. A plain text
// (every entry a batch of numbers holds) is copied in the same pass that checks it.
inline char* putCsvField(char* at, std::string_view text) {
    char* const start = at;
    for (char c : text) {
        if (!plainByte(c)) return putEscapedCsvField(start, text);
        *at++ = c;
    }
    return at;
}

inline void appendCsvField(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + csvFieldRoom(text));
    out.resize(static_cast<std::size_t>(putCsvField(out.data() + start, text) - out.data()));
}

} // namespace antena
