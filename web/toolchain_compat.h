// Included before every source of the web build. Debian's emscripten 3.1.6 ships a C++
// library older than its compiler: std::bit_cast is missing from <bit>, though the compiler
// has the builtin it is made of, <compare> lacks std::is_eq and std::is_neq, and <charconv>
// converts integers only (web/decimal_text.h gives the floating-point forms). Nothing here
// changes what the program computes.
#pragma once

#include <bit>
#include <charconv>
#include <compare>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
constexpr bool is_eq(partial_ordering order) noexcept {
    return order == 0;
}
constexpr bool is_neq(partial_ordering order) noexcept {
    return order != 0;
}
} // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include "web/decimal_text.h"
namespace std {
inline to_chars_result to_chars(char* first, char* last, double value) {
    return antena::decimal::shortestText(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return antena::decimal::shortestText(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return antena::decimal::readDecimal(first, last, value);
}
} // namespace std
#endif
