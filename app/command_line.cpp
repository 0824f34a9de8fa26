/*
 * Turns the argument list into a CommandLine, stopping at the first problem. The loop sorts
 * arguments into entries and options, and takeOption finds an option's row in the table and lets
 * it store the value. Only when the list is done is the mode chosen, from the flags gathered, so
 * the order of different options does not matter.
 */
#include "app/command_line.h"

#include "portable/escaped_text.h"

#include <cctype>

namespace antena {

// ANTENA_VERSION has to be a string literal, since it is joined with its neighbours at compile
// time.
const char* const versionText = "antena " ANTENA_VERSION "\n"
                                "Copyright (c) 2026 the antena developers\n"
                                "License MIT: <https://opensource.org/licenses/MIT>\n"
                                "This is free software: you are free to change and redistribute "
                                "it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

// Keeps "-14.2" or "-,5" from being looked up as options. The cast is needed because isdigit is
// undefined for negative char values.
bool looksLikeNumber(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.' || arg[1] == ',');
}

// The option at arguments[index] taken through its row, moving index past its value; false
// when no row has it.
bool takeOption(const std::vector<std::string_view>& arguments, std::size_t& index,
                CommandLine& cl) {
    const std::string_view arg = arguments[index];
    for (const OptionRow& row : optionTable()) {
        // A row without a value matches only exactly, so "--csv=1" finds no row and is an unknown
        // option.
        if (row.value.empty()) {
            if (arg != row.name && (row.alias.empty() || arg != row.alias)) continue;
            row.take({}, cl, cl.problem);
            return true;
        }
        std::string_view value;
        if (arg == row.name) {
            if (index + 1 >= arguments.size()) {
                cl.problem =
                    "antena: " + std::string(row.name) + " needs a value (try 'antena --help')";
                return true;
            }
            // The next argument is the value even when it begins with a dash.
            value = arguments[++index];
        } else if (arg.size() > row.name.size() && arg.starts_with(row.name) &&
                   arg[row.name.size()] == '=') {
            value = arg.substr(row.name.size() + 1);
        } else {
            continue;
        }
        row.take(value, cl, cl.problem);
        return true;
    }
    return false;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine cl;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || looksLikeNumber(arg)) {
            cl.entries.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!takeOption(arguments, i, cl)) {
            cl.mode = CommandLine::Mode::Invalid;
            cl.problem =
                "antena: unknown option '" + escapeControlBytes(arg) + "' (try 'antena --help')";
            return cl;
        }
        // takeOption also returns true for an option with a bad or absent value; the text in
        // problem is what tells that case apart.
        if (!cl.problem.empty()) {
            cl.mode = CommandLine::Mode::Invalid;
            return cl;
        }
    }
    // Order matters here: help and version win over conflicting options, and the analysis modes
    // come before --csv, which only changes their format.
    if (cl.help) {
        cl.mode = CommandLine::Mode::Help;
    } else if (cl.version) {
        cl.mode = CommandLine::Mode::Version;
    } else if (auto problem = analysisProblem(cl.analysis, cl.csv, cl.entries.size())) {
        cl.mode = CommandLine::Mode::Invalid;
        cl.problem = *problem + " (try 'antena --help')";
    } else if (cl.analysis.deck || cl.analysis.analyze || cl.analysis.buildSheet ||
               cl.analysis.optimize) {
        cl.mode = CommandLine::Mode::Analysis;
    } else if (cl.csv && cl.entries.empty()) {
        cl.mode = CommandLine::Mode::Invalid;
        cl.problem = "antena: --csv needs at least one FREQ (try 'antena --help')";
    } else if (cl.csv) {
        cl.mode = CommandLine::Mode::PrintCsv;
    } else if (!cl.entries.empty()) {
        cl.mode = CommandLine::Mode::PrintScreens;
    }
    return cl;
}

} // namespace antena
