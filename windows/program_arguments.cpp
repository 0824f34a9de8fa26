/*
 * Builds a command line in one pass over each argument, holding back each run of backslashes until
 * what follows shows how many to write.
 */
#include "windows/program_arguments.h"

namespace antena {

std::wstring quotedArgument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring out = L"\"";
    // Backslashes read but not yet written: with one pending, a quote gets 2 * 1 + 1 = 3 before
    // it, a letter just 1.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote escape it and themselves; before anything else they are
        // plain.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The loop leaves a final run unwritten; one pending backslash becomes two here.
    out.append(2 * backslashes, L'\\'); // before the closing quote
    out += L'"';
    return out;
}

std::optional<std::wstring> programCommandLine(std::wstring_view program,
                                               const std::vector<std::wstring>& arguments) {
    if (program.find(L'"') != std::wstring_view::npos) return std::nullopt;
    std::wstring line = L"\"";
    line.append(program).append(L"\"");
    for (const std::wstring& argument : arguments)
        line.append(L" ").append(quotedArgument(argument));
    return line;
}

} // namespace antena
