// Every option of the command line in one table, its help text beside it: the parser takes
// options through it, --help is written from it for what the host can do, and a test holds
// the man page and the shell completions to it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace antena {

// What a host's edition can do beyond the calculator, as far as its options and its help say.
enum HostFeature : unsigned {
    // It runs the antenna simulator: --analyze and what goes with it.
    hostSimulates = 1u << 0,
    // Its screen is a terminal: described by TERM, written in the locale's character set, with
    // --no-color and --ascii for the interactive screen too, and ended by signals.
    hostTerminal = 1u << 1,
    // The simulator runs in a private directory under TMPDIR.
    hostTemporaryDirectory = 1u << 2,
    // The simulator runs in a private folder of the user's temporary folder (TMP, TEMP).
    hostTempFolder = 1u << 3,
    // The build has the optimiser (NLopt): --optimize, on a host that simulates.
    hostOptimises = 1u << 4,
};
using HostFeatures = unsigned;

struct CommandLine;

struct OptionRow {
    std::string_view name;  // "--diameter"
    std::string_view alias; // "-h", or empty
    // The value, as the help names it ("MM"); empty for a switch.
    std::string_view value;
    // The words the value may be, space-separated, as the completions offer them; empty: any.
    std::string_view choices;
    // Shown and described only on a host with all of these.
    HostFeatures needs;
    // Its help, lines separated by LF; where the host simulates and the option does more
    // there, that help instead (if not empty).
    std::string_view help;
    std::string_view simulatingHelp;
    // Takes the option (and its value) into the command line; a bad value sets `problem`.
    void (*take)(std::string_view value, CommandLine& line, std::string& problem);
};

std::span<const OptionRow> optionTable();

// A variable of the environment the program reads, as the help describes it.
struct VariableRow {
    std::string_view name;
    HostFeatures needs;
    std::string_view help;
};
std::span<const VariableRow> variableTable();

// The whole --help for a host with these features, whose interpreter is `defaultInterpreter`
// when COMSPEC is not set (empty: none).
std::string usageText(HostFeatures features, std::string_view defaultInterpreter);

} // namespace antena
