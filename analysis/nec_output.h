// Reading the simulator's printed output: only the frequency headers, the antenna input
// parameters, the power budget and the radiation pattern tables (anything else is passed
// over), checked against what the deck asked for.
#pragma once

#include "analysis/nec_cards.h"
#include "calc/result.h"

#include <complex>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace antena {

struct PatternPoint {
    double theta = 0;  // degrees, as asked for (the output prints two decimals)
    double phi = 0;    // degrees, as asked for
    double gainDb = 0; // total power gain, dBi (-999.99 stands for none at all)
};

// Where the power the sources put in goes, in watts, as the simulator adds it up.
struct PowerBudget {
    double input = 0;
    double radiated = 0;
    double structureLoss = 0; // in the wires' loads and their conductivity
    double networkLoss = 0;   // in networks and lines
};

struct FrequencyOutput {
    double frequencyMHz = 0;
    std::vector<std::complex<double>> feedImpedances; // ohms, one per source
    std::vector<std::vector<PatternPoint>> patterns;  // one table per RP card, in order
    PowerBudget power;                                // where the deck has a source
};

struct NecOutput {
    std::vector<FrequencyOutput> frequencies;
};

// The most of a run's output a host's simulator reads: the largest of this program's decks
// print about half a megabyte (patterns of 360 directions at five frequencies); a run that
// printed more fails, and no more than this is ever held.
constexpr std::size_t longestSimulatorOutput = 32 * 1024 * 1024;

// The most a message quotes of a line the simulator wrote.
constexpr std::size_t longestQuotedLine = 200;

// A line of the simulator's text as a message quotes it: without the blanks around it, and
// cut after longestQuotedLine bytes (never inside a UTF-8 character), "..." marking the cut.
// The message's writer still escapes it.
std::string quotedLine(std::string_view line);

// The run's results, in the shape the deck asked for: each of its frequencies, with the feed
// of each source, the power budget, and one table per pattern request at the directions
// asked for (each point carries the angles of the request, exactly). Otherwise
// why not: the simulator's own error message when the run stopped on one, the part of the
// text that does not read, or what the simulator gave other than asked.
Result<NecOutput> readNecOutput(std::string_view text, const NecDeck& asked);

} // namespace antena
