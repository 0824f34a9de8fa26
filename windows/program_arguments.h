// A program's command line as Windows passes it: one string, which the program's C run time
// splits into its arguments again. Written so that every argument reads back as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace antena {

// One argument (after the program's name) as the C run time's start-up and CommandLineToArgvW
// read it back: as it is when it is not empty and has no blank and no quote; otherwise in
// quotes, where backslashes stand for themselves except before a quote: before a quote of
// the argument each is doubled and the quote escaped, before the closing quote each is
// doubled.
std::wstring quotedArgument(std::wstring_view argument);

// The whole command line: the program's name, then each argument quoted so, one space
// between them. The name is read by another rule (up to the next quote, no escapes), so it
// is always quoted and may hold no quote: none for such a name (Windows allows none in a
// path anyway).
std::optional<std::wstring> programCommandLine(std::wstring_view program,
                                               const std::vector<std::wstring>& arguments);

} // namespace antena
