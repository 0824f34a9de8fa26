// Reading the simulator's printed output: only the frequency headers, the antenna input
// parameters and the radiation pattern tables. Anything else is passed over.
#pragma once

#include <complex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace antena {

struct PatternPoint {
    double theta = 0;  // degrees
    double phi = 0;    // degrees
    double gainDb = 0; // total power gain, dBi (-999.99 stands for none at all)
};

struct FrequencyOutput {
    double frequencyMHz = 0;
    std::vector<std::complex<double>> feedImpedances; // ohms, one per source
    std::vector<std::vector<PatternPoint>> patterns;  // one table per RP card, in order
};

struct NecOutput {
    std::vector<FrequencyOutput> frequencies;
};

// The run's results, or what is wrong with the text: the simulator's own error message when
// the run stopped on one, or the part that does not read.
std::variant<NecOutput, std::string> parseNecOutput(std::string_view text);

} // namespace antena
