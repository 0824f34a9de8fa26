// What a host's simulator adapter says of a run that gave nothing to read: the same lines on
// every host, whatever runs the simulator there. (The bound on what is read and the cut of a
// quoted line are the reader's: analysis/nec_output.h.)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace antena {

// The last line with text in it, as a message quotes it (quotedLine); whoever shows it
// escapes it.
std::string lastSimulatorLine(std::string_view text);

// The run outlasted its limit of time and was ended; `used`, where the host knows it, is the
// processor time the run had had by then.
std::string timeLimitFailure(std::string_view program, double seconds,
                             std::optional<double> used = std::nullopt);

// The run used up its limit of processor time and was ended.
std::string processorTimeFailure(std::string_view program, double seconds);

// The run ended with a status other than 0 (as the host writes it); `why` is the line quoted
// from what it wrote (none: empty).
std::string exitStatusFailure(std::string_view program, std::string_view status,
                              std::string_view why);

// Why a file of the run is not read because it is larger than `most` bytes, in words to follow
// "cannot read ...: ".
std::string tooLargeReason(std::size_t most);

} // namespace antena
