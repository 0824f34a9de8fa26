/*
 * Holds the options, environment variables and synopsis as tables, and builds the help text from
 * them. The parser walks the option table and calls a row's function, which checks the value with
 * one of the readers here and then stores it in the CommandLine or writes a message into problem.
 * The readers give nullopt for text they refuse, and refused words the message. The host's feature
 * bits choose which rows the help shows; they do not limit what the parser accepts.
 */
#include "app/option_table.h"

#include "app/command_line.h"
#include "portable/escaped_text.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace antena {
namespace {

// A number that is the whole text, above zero and finite.
std::optional<double> readPositive(std::string_view text) {
    // from_chars ignores the locale and takes no leading space or plus sign. It stops at the first
    // character that does not fit, so "14,2" ends at the comma and the pointer test refuses it.
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan". The negated comparison turns away NaN as well as zero
    // and negative numbers, and isfinite turns away infinity.
    if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> readMillimetres(std::string_view text) {
    return readPositive(text);
}

std::optional<double> readMetres(std::string_view text) {
    return readPositive(text);
}

// A time in seconds above zero, up to about eleven days (a limit, not a schedule).
std::optional<double> readSeconds(std::string_view text) {
    const std::optional<double> value = readPositive(text);
    // 1e6 seconds is about 11.6 days, and the limit itself is still accepted.
    if (!value || !(*value <= 1e6)) return std::nullopt;
    return value;
}

// EPS,SIGMA: a dielectric constant of 1 or more and a conductivity of 0 or more, in S/m.
std::optional<std::pair<double, double>> readGround(std::string_view text) {
    // Splits at the first comma: "13,0.005" gives 13 and 0.005. With "13,5,2" the second number
    // stops at the next comma, short of the end, and the text is refused.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    double eps = 0, sigma = 0;
    const char* end = text.data() + text.size();
    auto a = std::from_chars(text.data(), text.data() + comma, eps);
    auto b = std::from_chars(text.data() + comma + 1, end, sigma);
    // Each number must fill its side of the comma exactly, so an empty side or trailing text
    // fails.
    if (a.ec != std::errc{} || a.ptr != text.data() + comma || b.ec != std::errc{} || b.ptr != end)
        return std::nullopt;
    // Written as negated comparisons so that NaN fails too. "1,0" passes here; the --ground row
    // deals with it.
    if (!(eps >= 1) || !(sigma >= 0) || !std::isfinite(eps) || !std::isfinite(sigma))
        return std::nullopt;
    return std::pair{eps, sigma};
}

// LOW-HIGH in MHz: two numbers above zero, the first the lower.
std::optional<std::pair<double, double>> readBand(std::string_view text) {
    // The dash after the first character: neither number has a sign.
    const std::size_t dash = text.find('-', 1);
    // For "14-14.35" the dash is at 2, giving 14 and 14.35. For "-14-15" the search starts past
    // the sign and finds the dash at 3, so the low part is "-14", which readPositive refuses.
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<double> low = readPositive(text.substr(0, dash));
    const std::optional<double> high = readPositive(text.substr(dash + 1));
    // The comparison is strict, so a band of no width such as "14-14" is refused.
    if (!low || !high || !(*low < *high)) return std::nullopt;
    return std::pair{*low, *high};
}

// A whole number of runs, 1 to a million.
std::optional<int> readRuns(std::string_view text) {
    // Read as an integer, so "2.5" stops at the point and is refused, and a number too big for int
    // comes back as an error code.
    int value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > 1000000) return std::nullopt;
    return value;
}

// What a bad value is told: the option's rule, and the value as given (escaped).
std::string refused(std::string_view rule, std::string_view value) {
    // The value is whatever was typed; escaping keeps its control bytes from acting on the
    // terminal that shows the message.
    return "antena: " + std::string(rule) + ", not '" + escapeControlBytes(value) + "'";
}

// No bits at all: as a need it is met by every host, and as something to lack it rules out none.
constexpr HostFeatures any = 0;
// Both bits are required together, because optimising works by running the simulator.
constexpr HostFeatures optimising = hostSimulates | hostOptimises;

// Each row gives the name, the short alias, the value's placeholder, the fixed words a value may
// be, the features needed, the help, the help used instead on a simulating host, and the function
// that takes the value. An empty placeholder is what makes an option a flag. The functions capture
// nothing and reach the result only through their parameters. Row order is the order of the help;
// it does not affect matching, which compares whole names.
constexpr OptionRow options[] = {
    {"--csv",
     {},
     {},
     {},
     any,
     "print the exact stored values, one CSV row per entry",
     "print the exact stored values, one CSV row per entry;\nwith --analyze, its figures as CSV",
     [](std::string_view, CommandLine& cl, std::string&) { cl.csv = true; }},
    {"--mute",
     {},
     {},
     {},
     any,
     "no sound",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.mute = true; }},
    {"--no-color",
     {},
     {},
     {},
     any,
     "no colours, as NO_COLOR",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.noColor = true; }},
    {"--ascii",
     {},
     {},
     {},
     any,
     "box drawing, arrows and shading in ASCII characters",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.ascii = true; }},
    {"--nec",
     {},
     {},
     {},
     any,
     "write a NEC-2 input deck of the antenna for FREQ",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.analysis.deck = true; }},
    {"--analyze",
     {},
     {},
     {},
     hostSimulates,
     "simulate each antenna with nec2c (FREQ from 1 MHz up):\ngain, front-to-back ratio, feed "
     "impedance, SWR and\nbeamwidths at FREQ and 1 % and 2 % around it",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.analysis.analyze = true; }},
    {"--diameter",
     {},
     "MM",
     {},
     any,
     "element diameter (by band: 20 mm from 10 to 30 MHz)",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // Given twice, the later diameter replaces the earlier one. A refused value stores
         // nothing, and the problem text ends the parse.
         if (auto mm = readMillimetres(value))
             cl.analysis.diameterMm = mm;
         else
             problem = refused("--diameter needs a diameter in millimetres above zero", value);
     }},
    {"--pattern",
     {},
     "FILE.svg",
     {},
     hostSimulates,
     "with --analyze: the radiation patterns as polar plots",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // An empty name arrives from "--pattern=" or from an empty argument after the option.
         if (value.empty())
             problem = "antena: --pattern needs a file name";
         else
             cl.analysis.patternFile = value;
     }},
    {"--swr-plot",
     {},
     "FILE.svg",
     {},
     hostSimulates,
     "with --analyze: the SWR against frequency over the\nsweep, plain and through each match form",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         if (value.empty())
             problem = "antena: --swr-plot needs a file name";
         else
             cl.analysis.swrPlotFile = value;
     }},
    {"--height",
     {},
     "M",
     {},
     hostSimulates,
     "with --analyze: also horizontal at M metres over ground\n(take-off angle, gain there, feed "
     "impedance); with\n--nec: the deck over that ground",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // Zero is refused too: free space is asked for by leaving --height out.
         if (auto m = readMetres(value))
             cl.analysis.heightM = m;
         else
             problem = refused("--height needs a height in metres above zero", value);
     }},
    {"--ground",
     {},
     "EPS,SIGMA|perfect",
     "perfect",
     hostSimulates,
     "with --height: the ground's dielectric constant and\nconductivity in S/m (default "
     "13,0.005), or perfect",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // One ground: the last --ground given stands, whichever form each has.
         if (value == "perfect") {
             // Clearing the other form keeps at most one ground set: "--ground 13,0.005 --ground
             // perfect" ends as perfect alone.
             cl.analysis.perfectGround = true;
             cl.analysis.groundEps.reset();
         } else if (auto g = readGround(value); g && g->first == 1 && g->second == 0) {
             // Only the exact pair is turned away; "1,0.005" still conducts and goes on to the
             // next branch.
             problem = "antena: --ground of dielectric constant 1 and no conductivity reflects "
                       "nothing: that is free space, which --analyze gives without --height";
         } else if (g) {
             // The reverse of the first branch: an earlier "perfect" is dropped, so the numbers
             // take effect.
             cl.analysis.groundEps = g;
             cl.analysis.perfectGround = false;
         } else
             problem = refused("--ground needs EPS,SIGMA (a dielectric constant of 1 or more and "
                               "a conductivity in S/m of 0 or more) or 'perfect'",
                               value);
     }},
    {"--match",
     {},
     {},
     {},
     hostSimulates,
     "with --analyze: design a match to 50 ohm coax and\nsimulate it",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.analysis.match = true; }},
    {"--bandwidth",
     {},
     {},
     {},
     hostSimulates,
     "with --analyze: the SWR < 2 and < 1.5 bands from a sweep",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.analysis.bandwidth = true; }},
    {"--timeout",
     {},
     "SECONDS",
     {},
     hostSimulates,
     "with --analyze: the processor time each nec2c run may\ntake (default 10 s, plus 20 s per "
     "frequency for each\n1000 segments cubed); one that sleeps is ended at ten\ntimes that",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // When the option is absent the limit stays unset, and the simulator applies its own.
         if (auto seconds = readSeconds(value))
             cl.analysis.timeoutSeconds = seconds;
         else
             problem = refused("--timeout needs a number of seconds above zero", value);
     }},
    {"--optimize",
     {},
     {},
     {},
     optimising,
     "retune the five elements on the same boom with nec2c:\nSWR at most 1.5 against 50 ohm at "
     "the driven element\nand F/B at least 20 dB over FREQ +-1 %, the gain at\nFREQ at most 0.5 "
     "dB below the design's; with\n--build-sheet, --nec or --analyze those of the retuned\n"
     "antenna (exit status 1 when a goal is missed)",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.analysis.optimize = true; }},
    {"--band",
     {},
     "LOW-HIGH",
     {},
     optimising,
     "with --optimize: the band in MHz instead of FREQ +-1 %",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // Kept as a pair, low first; readBand has already made sure of that order.
         if (auto band = readBand(value))
             cl.analysis.bandMHz = band;
         else
             problem = refused("--band needs LOW-HIGH in MHz, LOW below HIGH", value);
     }},
    {"--budget",
     {},
     "N",
     {},
     optimising,
     "with --optimize: at most N nec2c runs for each FREQ\n(default 2000)",
     {},
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // The reader's range and the numbers in this message have to be changed together.
         if (auto runs = readRuns(value))
             cl.analysis.budget = runs;
         else
             problem = refused("--budget needs a whole number of runs from 1 to 1000000", value);
     }},
    {"--build-sheet",
     {},
     {},
     {},
     any,
     "the cut list (alone, or with --nec)",
     "the cut list (alone, or with --nec or --analyze)",
     [](std::string_view, CommandLine& cl, std::string&) { cl.analysis.buildSheet = true; }},
    {"--units",
     {},
     "metric|imperial",
     "metric imperial",
     any,
     "lengths of the cut list (default metric)",
     "lengths of the cut list and the match (default metric)",
     [](std::string_view value, CommandLine& cl, std::string& problem) {
         // The words are compared exactly, so "Metric" or a shortened form is refused.
         if (value == "metric")
             cl.analysis.units = Units::Metric;
         else if (value == "imperial")
             cl.analysis.units = Units::Imperial;
         else
             problem = refused("--units is metric or imperial", value);
     }},
    {"--help",
     "-h",
     {},
     {},
     any,
     "show this help and exit",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.help = true; }},
    {"--version",
     "-V",
     {},
     {},
     any,
     "show the version and licence and exit",
     {},
     [](std::string_view, CommandLine& cl, std::string&) { cl.version = true; }},
};

// Used for the help and through variableTable; the variables are not read here. usageText looks
// for the COMSPEC row by its name to add the default interpreter, so renaming that row would lose
// the addition.
constexpr VariableRow variables[] = {
    {"ANTENA_MUTE", any, "no sound when set to anything but empty or 0"},
    // The host's default interpreter follows, when it has one.
    {"COMSPEC", any, "the command interpreter that runs datos.com at the end"},
    {"NO_COLOR", any, "no colours when set and not empty"},
    {"COLORTERM", any, "truecolor or 24bit: the exact palette in 24-bit colour"},
    {"TERM", hostTerminal,
     "the terminal type; one that cannot place the cursor gets\nplain text and no interactive "
     "screen"},
    {"LANG, LC_ALL, LC_CTYPE", hostTerminal, "the character set of the output"},
    {"TMPDIR", hostTemporaryDirectory, "where nec2c runs (/tmp when not set)"},
    {"TMP, TEMP", hostTempFolder, "the user's temporary folder, where nec2c.exe runs"},
};

// The synopsis: each form of the command on a host with all of `needs` and none of `lacks`.
struct SynopsisLine {
    // Every bit of needs must be present, but a single bit of lacks is enough to hide the line.
    HostFeatures needs, lacks;
    std::string_view text;
};
// The first two rows are opposites on hostTerminal, so a host gets exactly one of them. Line
// breaks inside a text are indented further by usageText, on top of the spaces written here.
constexpr SynopsisLine synopsis[] = {
    {hostTerminal, any, "antena [--mute] [--no-color] [--ascii]"},
    {any, hostTerminal, "antena [--mute]"},
    {any, any, "antena [--csv] [--no-color] [--ascii] FREQ..."},
    {any, any,
     "antena --nec [--diameter MM]\n"
     "             [--height M [--ground EPS,SIGMA|perfect]] FREQ"},
    {hostSimulates, any,
     "antena --analyze [--csv] [--diameter MM] [--pattern FILE.svg]\n"
     "                 [--height M [--ground EPS,SIGMA|perfect]]\n"
     "                 [--swr-plot FILE.svg] [--timeout SECONDS] FREQ..."},
    {hostSimulates, any,
     "antena --analyze --match [--bandwidth] [--build-sheet]\n"
     "                 [--units imperial] FREQ..."},
    {optimising, any,
     "antena --optimize [--band LOW-HIGH] [--budget N] [--diameter MM]\n"
     "                  [--build-sheet | --nec | --analyze] [--csv] FREQ..."},
    {any, any, "antena --build-sheet [--csv] [--units imperial] FREQ..."},
};

bool has(HostFeatures features, HostFeatures needs) {
    // Compares with the whole mask, so a host that simulates but cannot optimise does not pass for
    // optimising.
    return (features & needs) == needs;
}

// A row of the help: its label in the first 19 columns after two spaces (on a line of its own
// when longer), then its text, further lines two columns further in.
void appendRow(std::string& out, std::string_view label, std::string_view text) {
    constexpr std::size_t labelWidth = 19;
    out += "  ";
    out += label;
    // "-h, --help" has 10 characters and gets 9 spaces. "--ground=EPS,SIGMA|perfect" is too long,
    // so the text starts on the next line after 21 spaces, the same column. A label of exactly 19
    // also takes its own line, as no gap would be left.
    if (label.size() < labelWidth)
        out.append(labelWidth - label.size(), ' ');
    else
        out.append(1, '\n').append(2 + labelWidth, ' ');
    for (std::size_t line = 0;; ++line) {
        const std::size_t end = text.find('\n');
        // 23 spaces, two more than the first line of text, which marks the line as a continuation.
        if (line > 0) out.append(2 + labelWidth + 2, ' ');
        // On the last line end is npos, and substr then gives all that remains. Each line ends
        // with a newline, so rows can simply follow one another.
        out += text.substr(0, end);
        out += '\n';
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

} // namespace

// The span refers to a static table, so it and the rows stay valid for the whole run.
std::span<const OptionRow> optionTable() {
    return options;
}

std::span<const VariableRow> variableTable() {
    return variables;
}

// Builds the help from top to bottom: synopsis, introduction, options, environment and exit
// status. The same feature test filters every table, so the parts agree on what the host can do.
std::string usageText(HostFeatures features, std::string_view defaultInterpreter) {
    const bool simulates = has(features, hostSimulates);
    // The host's word for its screen, used in the introduction and again under the exit status.
    const std::string_view screen = has(features, hostTerminal) ? "terminal" : "console";
    std::string out;
    for (const SynopsisLine& line : synopsis) {
        if (!has(features, line.needs) || (features & line.lacks) != 0) continue;
        // An empty out means no line has been shown yet, so "Usage: " goes to the first one that
        // passes the filter, whichever row that is.
        out += out.empty() ? "Usage: " : "  or:  ";
        std::string_view text = line.text;
        // Copies each line with its newline and then adds seven spaces, the width of "Usage: " and
        // "  or:  ", so continuations line up. The last piece has no newline and is added after
        // the loop.
        for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
            out += text.substr(0, end + 1);
            out += "       ";
            text.remove_prefix(end + 1);
        }
        out += text;
        out += '\n';
    }
    out += "\nCompute the dimensions of a five-element Yagi antenna for a frequency in MHz.\n\n";
    out.append("With no FREQ, run the interactive calculator in the ").append(screen);
    out += ". With FREQs,\n"
           "print for each the screen with its results as the calculator shows it. A FREQ\n"
           "is read as a typed entry: 14,2 reads as 14, &H1C as 28; a FREQ of - reads the\n"
           "entries from standard input, one per line.\n";
    if (simulates)
        out += "With --analyze, several FREQs are simulated at once, one per processor.\n";
    if (has(features, optimising))
        out += "With --optimize, a report of the best so far comes on Ctrl-C.\n";
    out += '\n';
    for (const OptionRow& row : options) {
        if (!has(features, row.needs)) continue;
        // With an alias the label becomes "-h, --help"; without one it is the name alone. A
        // placeholder follows an equals sign, as in "--diameter=MM".
        std::string label(row.alias);
        if (!label.empty()) label += ", ";
        label += row.name;
        if (!row.value.empty()) label.append("=").append(row.value);
        // The fuller text mentions --analyze, so it is used only where the host simulates and the
        // row has one.
        appendRow(out, label,
                  simulates && !row.simulatingHelp.empty() ? row.simulatingHelp : row.help);
    }
    out += "\nEnvironment:\n";
    for (const VariableRow& row : variables) {
        if (!has(features, row.needs)) continue;
        std::string help(row.help);
        // Added after a line break, so appendRow sets it as a continuation line. The help is
        // copied into a string first because the table's text is constant.
        if (row.name == "COMSPEC" && !defaultInterpreter.empty())
            help.append("\n(").append(defaultInterpreter).append(" when not set)");
        appendRow(out, row.name, help);
    }
    out += "\nExit status:\n"
           "  0  success\n"
           "  1  an entry read as zero or failed, the run ended on a run-time error, or the\n"
           "     ";
    out.append(screen).append(" could not be used");
    // The line about status 1 was left open above; this ends it in either case.
    out += has(features, optimising) ? ", or --optimize missed a goal\n" : "\n";
    out += "  2  a usage error\n";
    if (has(features, hostTerminal))
        out += "  129, 130, 131, 143  ended by a hang-up, Ctrl-C, Ctrl-\\ or a termination\n";
    out += "\nReport bugs on the antena project's issue tracker.\n";
    return out;
}

} // namespace antena
