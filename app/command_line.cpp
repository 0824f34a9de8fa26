#include "app/command_line.h"

#include "app/escaped_text.h"

#include <cctype>

namespace antena {

const char* const usageText =
    "Usage: antena [--mute]\n"
    "       antena [--csv] FREQ...\n"
    "       antena --nec FREQ [--diameter MM]\n"
    "       antena --analyze [--csv] [--diameter MM] [--pattern FILE.svg]\n"
    "                        [--height M [--ground EPS,SIGMA|perfect]]\n"
    "                        [--timeout SECONDS] FREQ...\n"
    "       antena --analyze --match [--bandwidth] [--build-sheet] FREQ...\n"
    "       antena --build-sheet [--csv] [--units imperial] FREQ...\n"
    "\n"
    "Computes the dimensions of a five-element Yagi antenna for a frequency in MHz.\n"
    "\n"
    "With no FREQ, runs the interactive calculator in the terminal.\n"
    "With FREQ arguments, prints for each the screen with its results, as the\n"
    "calculator shows it; FREQ is read as a typed entry (14,2 reads as 14).\n"
    "A FREQ of - reads the entries from standard input, one per line.\n"
    "With --analyze, several FREQs are simulated at once, one per processor.\n"
    "\n"
    "  --csv       print the exact stored values, one CSV row per entry\n"
    "  --mute      no sound (also ANTENA_MUTE=1)\n"
    "  --nec       write a NEC-2 input deck of the antenna for FREQ\n"
    "  --analyze   simulate each antenna with nec2c and report gain, front-to-back\n"
    "              ratio, feed impedance, SWR, beamwidths at FREQ, +-1 % and +-2 %;\n"
    "              FREQ from 1 MHz up\n"
    "  --csv       with --analyze: the same figures as CSV\n"
    "  --diameter MM\n"
    "              element diameter (default by band, 20 mm from 10 to 30 MHz)\n"
    "  --pattern FILE.svg\n"
    "              with --analyze: write the radiation patterns as polar plots\n"
    "  --match     with --analyze: design a match to 50 ohm coax and simulate it\n"
    "  --bandwidth with --analyze: the SWR < 2 and < 1.5 bands from a sweep\n"
    "  --build-sheet\n"
    "              the cut list (alone, or with --nec or --analyze)\n"
    "  --units metric|imperial\n"
    "              lengths of the cut list and the match (default metric)\n"
    "  --height M  with --analyze: also horizontal at M metres over average ground\n"
    "              (take-off angle, gain there, feed impedance)\n"
    "  --ground EPS,SIGMA|perfect\n"
    "              with --height: the ground's dielectric constant and conductivity\n"
    "              in S/m (default 13,0.005), or a perfect ground\n"
    "  --timeout SECONDS\n"
    "              with --analyze: the time limit of each nec2c run (default 10 s\n"
    "              plus 20 s per frequency for each 1000 segments cubed)\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "An entry that reads as zero or raises a run-time error is reported on standard\n"
    "error, and the exit status is then 1.\n";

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
        } else if (arg == "--version") {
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
