// printf-style text of whatever length it comes to: no line of a report is ever cut short.
#pragma once

#include <cstdio>
#include <string>

namespace antena {

template <class... Values> std::string formattedText(const char* pattern, Values... values) {
    const int n = std::snprintf(nullptr, 0, pattern, values...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, values...);
    return out;
}

} // namespace antena
