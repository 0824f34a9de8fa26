// printf-style text of whatever length it comes to: no line of a report is ever cut short.
#pragma once

#include <cstdio>
#include <string>

namespace antena {

template <class... Values> std::string formattedText(const char* pattern, Values... values) {
    // Most texts are short: one formatting into room at hand, a second only for a long one.
    char room[256];
    const int n = std::snprintf(room, sizeof room, pattern, values...);
    if (n <= 0) return {};
    const auto size = static_cast<std::size_t>(n);
    if (size < sizeof room) return std::string(room, size);
    std::string out(size, '\0');
    std::snprintf(out.data(), size + 1, pattern, values...);
    return out;
}

// A table's cell: the text filled out with blanks to `width`, after it or before it.
inline std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

inline std::string rightAligned(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

} // namespace antena
