// The CSV form of results, shared by print mode and the analysis: numbers as the shortest
// decimal that reads back to the same value, fields quoted only when they must be.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace antena {

template <class Number> void appendShortest(std::string& out, Number value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A field with a comma, a quote or a line end in it is quoted, its quotes doubled.
inline void appendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

} // namespace antena
