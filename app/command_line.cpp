#include "app/command_line.h"

#include "portable/escaped_text.h"

#include <cctype>

namespace antena {

// What this edition does, and nothing it does not: the Windows edition runs no simulator and
// reads no terminal description.
const char* const usageText =
#ifdef _WIN32
    "Usage: antena [--mute]\n"
    "  or:  antena [--csv] [--no-color] [--ascii] FREQ...\n"
    "  or:  antena --nec [--diameter MM] FREQ\n"
    "  or:  antena --build-sheet [--csv] [--units imperial] FREQ...\n"
#else
    "Usage: antena [--mute] [--no-color] [--ascii]\n"
    "  or:  antena [--csv] [--no-color] [--ascii] FREQ...\n"
    "  or:  antena --nec [--diameter MM] FREQ\n"
    "  or:  antena --analyze [--csv] [--diameter MM] [--pattern FILE.svg]\n"
    "                        [--height M [--ground EPS,SIGMA|perfect]]\n"
    "                        [--timeout SECONDS] FREQ...\n"
    "  or:  antena --analyze --match [--bandwidth] [--build-sheet] FREQ...\n"
    "  or:  antena --build-sheet [--csv] [--units imperial] FREQ...\n"
#endif
    "\n"
    "Compute the dimensions of a five-element Yagi antenna for a frequency in MHz.\n"
    "\n"
#ifdef _WIN32
    "With no FREQ, run the interactive calculator in the console. With FREQs,\n"
#else
    "With no FREQ, run the interactive calculator in the terminal. With FREQs,\n"
#endif
    "print for each the screen with its results as the calculator shows it. A FREQ\n"
    "is read as a typed entry: 14,2 reads as 14, &H1C as 28; a FREQ of - reads the\n"
    "entries from standard input, one per line.\n"
#ifndef _WIN32
    "With --analyze, several FREQs are simulated at once, one per processor.\n"
#endif
    "\n"
#ifdef _WIN32
    "  --csv              print the exact stored values, one CSV row per entry\n"
#else
    "  --csv              print the exact stored values, one CSV row per entry;\n"
    "                       with --analyze, its figures as CSV\n"
#endif
    "  --mute             no sound\n"
    "  --no-color         no colours, as NO_COLOR\n"
    "  --ascii            box drawing, arrows and shading in ASCII characters\n"
    "  --nec              write a NEC-2 input deck of the antenna for FREQ\n"
#ifndef _WIN32
    "  --analyze          simulate each antenna with nec2c (FREQ from 1 MHz up):\n"
    "                       gain, front-to-back ratio, feed impedance, SWR and\n"
    "                       beamwidths at FREQ and 1 % and 2 % around it\n"
#endif
    "  --diameter=MM      element diameter (by band: 20 mm from 10 to 30 MHz)\n"
#ifndef _WIN32
    "  --pattern=FILE.svg with --analyze: the radiation patterns as polar plots\n"
    "  --height=M         with --analyze: also horizontal at M metres over ground\n"
    "                       (take-off angle, gain there, feed impedance)\n"
    "  --ground=EPS,SIGMA|perfect\n"
    "                     with --height: the ground's dielectric constant and\n"
    "                       conductivity in S/m (default 13,0.005), or perfect\n"
    "  --match            with --analyze: design a match to 50 ohm coax and\n"
    "                       simulate it\n"
    "  --bandwidth        with --analyze: the SWR < 2 and < 1.5 bands from a sweep\n"
    "  --timeout=SECONDS  with --analyze: the time limit of each nec2c run\n"
    "                       (default 10 s, plus 20 s per frequency for each 1000\n"
    "                       segments cubed)\n"
#endif
#ifdef _WIN32
    "  --build-sheet      the cut list (alone, or with --nec)\n"
    "  --units=metric|imperial\n"
    "                     lengths of the cut list (default metric)\n"
#else
    "  --build-sheet      the cut list (alone, or with --nec or --analyze)\n"
    "  --units=metric|imperial\n"
    "                     lengths of the cut list and the match (default metric)\n"
#endif
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and licence and exit\n"
    "\n"
    "Environment:\n"
    "  ANTENA_MUTE        no sound when set to anything but empty or 0\n"
    "  COMSPEC            the command interpreter that runs datos.com at the end\n"
#ifndef _WIN32
    "                       (/bin/sh when not set)\n"
#endif
    "  NO_COLOR           no colours when set and not empty\n"
    "  COLORTERM          truecolor or 24bit: the exact palette in 24-bit colour\n"
#ifndef _WIN32
    "  TERM               the terminal type; one that cannot place the cursor gets\n"
    "                       plain text and no interactive screen\n"
    "  LANG, LC_ALL, LC_CTYPE\n"
    "                     the character set of the output\n"
    "  TMPDIR             where nec2c runs (/tmp when not set)\n"
#endif
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  an entry read as zero or failed, the run ended on a run-time error, or the\n"
#ifdef _WIN32
    "     console could not be used\n"
#else
    "     terminal could not be used\n"
#endif
    "  2  a usage error\n"
#ifndef _WIN32
    "  129, 130, 131, 143  ended by a hang-up, Ctrl-C, Ctrl-\\ or a termination\n"
#endif
    "\n"
    "Report bugs on the antena project's issue tracker.\n";

const char* const versionText = "antena " ANTENA_VERSION "\n"
                                "Copyright (c) 2026 the antena developers\n"
                                "License MIT: <https://opensource.org/licenses/MIT>\n"
                                "This is free software: you are free to change and redistribute "
                                "it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {
bool looksLikeNumber(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.' || arg[1] == ',');
}
} // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine cl;
    bool csv = false;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || looksLikeNumber(arg)) {
            cl.entries.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--csv") {
            csv = true;
        } else if (arg == "--mute") {
            cl.mute = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--no-color") {
            cl.noColor = true;
        } else if (arg == "--ascii") {
            cl.ascii = true;
        } else if (arg == "--version" || arg == "-V") {
            version = true;
        } else if (takeAnalysisOption(arguments, i, cl.analysis, cl.problem)) {
            if (!cl.problem.empty()) {
                cl.mode = CommandLine::Mode::Invalid;
                return cl;
            }
        } else {
            cl.mode = CommandLine::Mode::Invalid;
            cl.problem =
                "antena: unknown option '" + escapeControlBytes(arg) + "' (try 'antena --help')";
            return cl;
        }
    }
    if (help) {
        cl.mode = CommandLine::Mode::Help;
    } else if (version) {
        cl.mode = CommandLine::Mode::Version;
    } else if (auto problem = analysisProblem(cl.analysis, csv, cl.entries.size())) {
        cl.mode = CommandLine::Mode::Invalid;
        cl.problem = *problem + " (try 'antena --help')";
    } else if (cl.analysis.deck || cl.analysis.analyze || cl.analysis.buildSheet) {
        cl.mode = CommandLine::Mode::Analysis;
        cl.csv = csv;
    } else if (csv && cl.entries.empty()) {
        cl.mode = CommandLine::Mode::Invalid;
        cl.problem = "antena: --csv needs at least one FREQ (try 'antena --help')";
    } else if (csv) {
        cl.mode = CommandLine::Mode::PrintCsv;
    } else if (!cl.entries.empty()) {
        cl.mode = CommandLine::Mode::PrintScreens;
    }
    return cl;
}

} // namespace antena
