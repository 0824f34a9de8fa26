// The shortest decimal text of a float or double, and a double read from text, as
// std::to_chars and std::from_chars give them, for a C++ library that has them for integers
// only (emscripten's). Built on the C library's exactly rounded printf and strtod, so the same
// digits come out as from any other C++ library: the decks, plots and CSV of the web build
// are byte for byte the terminal's.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace antena::decimal {

// The significant digits of a positive finite value, none of them trailing zeros, and the
// power of ten of the first: value ~ d.ddd x 10^exponent.
struct Digits {
    char digits[24] = {};
    int count = 0;
    int exponent = 0;
};

template <class Number> Number readBack(const char* text) {
    if constexpr (std::is_same_v<Number, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// `text` as printf's %.Ne writes a positive value: "d.ddde+XX".
inline Digits digitsOf(const char* text) {
    Digits d;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    d.exponent = std::atoi(p + 1);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

inline void writeScientific(const Digits& d, char* text, std::size_t room) {
    std::string s(1, d.digits[0]);
    if (d.count > 1) s.append(".").append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
    std::snprintf(text, room, "%se%+03d", s.c_str(), d.exponent);
}

// The same number of digits, one unit of the last digit up (a carry may add a digit).
inline Digits nextUp(Digits d, int precision) {
    d.count = precision;
    for (int i = 0; i < precision; ++i)
        if (d.digits[i] == '\0') d.digits[i] = '0';
    int i = precision - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
        ++d.digits[i];
    } else {
        d.digits[0] = '1';
        ++d.exponent;
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// The fewest significant digits that read back to the value, the nearest such decimal.
template <class Number> Digits shortestDigits(Number value) {
    constexpr int most = std::is_same_v<Number, float> ? 9 : 17;
    char text[48];
    for (int precision = 1;; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        const Digits nearest = digitsOf(text);
        if (readBack<Number>(text) == value || precision == most) return nearest;
        // Just above a power of two the gap below is half the gap above: the nearest decimal
        // may fall short below while the next one up is in reach.
        const Digits up = nextUp(nearest, precision);
        writeScientific(up, text, sizeof text);
        if (readBack<Number>(text) == value) return up;
    }
}

// std::to_chars(first, last, value): the shortest text that reads back, fixed or scientific,
// whichever is shorter (fixed on a tie); a whole number in fixed form is its exact value.
template <class Number> std::to_chars_result shortestText(char* first, char* last, Number value) {
    std::string out;
    if (std::signbit(value)) out += '-';
    const Number size = std::fabs(value);
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += "inf";
    } else if (size == 0) {
        out += '0';
    } else {
        const Digits d = shortestDigits(size);
        char scientific[48];
        writeScientific(d, scientific, sizeof scientific);
        std::string fixed;
        if (d.exponent >= d.count - 1) {
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(size));
            fixed = whole;
        } else if (d.exponent >= 0) {
            const auto point = static_cast<std::size_t>(d.exponent + 1);
            fixed.assign(d.digits, point)
                .append(".")
                .append(d.digits + point, static_cast<std::size_t>(d.count) - point);
        } else {
            fixed = "0.";
            fixed.append(static_cast<std::size_t>(-d.exponent - 1), '0')
                .append(d.digits, static_cast<std::size_t>(d.count));
        }
        out += fixed.size() <= std::strlen(scientific) ? fixed : std::string(scientific);
    }
    if (out.size() > static_cast<std::size_t>(last - first))
        return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc{}};
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool startsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word != '\0'; ++p, ++word) {
        if (p == last) return false;
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

// std::from_chars(first, last, value) in the general format: an optional minus, digits with an
// optional point, an optional exponent; inf, infinity, nan and nan(...). A value that does not
// fit leaves `value` as it was, with result_out_of_range.
inline std::from_chars_result readDecimal(const char* first, const char* last, double& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    if (startsWithNoCase(p, last, "inf")) {
        p += startsWithNoCase(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return {p, std::errc{}};
    }
    if (startsWithNoCase(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (isDigit(*q) || (*q >= 'a' && *q <= 'z') ||
                                 (*q >= 'A' && *q <= 'Z') || *q == '_'))
                ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        value = negative ? -std::nan("") : std::nan("");
        return {p, std::errc{}};
    }
    bool nonZero = false, anyDigit = false;
    for (; p != last && isDigit(*p); ++p) {
        anyDigit = true;
        nonZero = nonZero || *p != '0';
    }
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p) {
            anyDigit = true;
            nonZero = nonZero || *p != '0';
        }
    }
    if (!anyDigit) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q)) ++q;
            p = q;
        }
    }
    // strtod reads to a NUL: the number is copied out, on the stack unless it is long.
    const auto length = static_cast<std::size_t>(p - first);
    char shortText[64];
    std::string longText;
    const char* text = shortText;
    if (length < sizeof shortText) {
        std::memcpy(shortText, first, length);
        shortText[length] = '\0';
    } else {
        longText.assign(first, p);
        text = longText.c_str();
    }
    const double read = std::strtod(text, nullptr);
    if (std::isinf(read) || (read == 0 && nonZero)) return {p, std::errc::result_out_of_range};
    value = read;
    return {p, std::errc{}};
}

} // namespace antena::decimal
