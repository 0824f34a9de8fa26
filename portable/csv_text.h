// The CSV form of results, shared by print mode and the analysis: numbers as the shortest
// decimal that reads back to the same value, fields quoted only when they must be. The
// `put` forms write in place, for batches where a copy per field would cost more than the
// number itself; the `append` forms grow a string.
#pragma once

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

// A field with a comma, a quote or a line end in it is quoted, its quotes doubled.
inline bool needsQuotes(std::string_view text) {
    for (char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// The most a field can take once quoted.
inline std::size_t csvFieldRoom(std::string_view text) {
    return 2 * text.size() + 2;
}

// Writes the field at `at`, which has csvFieldRoom(text) bytes; returns its end.
inline char* putCsvField(char* at, std::string_view text) {
    if (!needsQuotes(text)) return at + text.copy(at, text.size());
    *at++ = '"';
    for (char c : text) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

inline void appendCsvField(std::string& out, std::string_view text) {
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + csvFieldRoom(text));
    out.resize(static_cast<std::size_t>(putCsvField(out.data() + start, text) - out.data()));
}

} // namespace antena
