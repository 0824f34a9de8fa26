// The command line as it was typed. Windows keeps a program's arguments in UTF-16; the narrow
// argv is their conversion to the ANSI code page, which turns what that page lacks into a
// look-alike or "?" ("Ω7" would reach the line editor as "O7"). The wide arguments, in UTF-8,
// are the bytes the terminal edition gets for the same typing, and reach the CSV as they do
// there.
#pragma once

#include <string>
#include <vector>

namespace antena {

// The arguments after the program's name, each in UTF-8 (a lone surrogate as U+FFFD).
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);

} // namespace antena
