// What a host's simulator adapter says of a run that gave nothing to read: the same lines on
// every host, whatever runs the simulator there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace antena {

// Far above the output of any real run (about 0.5 MB for the largest, a sweep with its
// patterns): reading stops here, so that a simulator gone wrong cannot fill the memory.
inline constexpr std::size_t largestSimulatorOutput = std::size_t{64} << 20;

// How much of the end of a stream is read for its last line.
inline constexpr std::size_t simulatorTailBytes = 4096;

// The last line with text in it, as the program wrote it (whoever shows it escapes it),
// without the blanks around it, cut to 200 bytes and "..." when longer.
std::string lastSimulatorLine(std::string_view text);

// The run outlasted its limit and was ended.
std::string timeLimitFailure(std::string_view program, double seconds);

// The run ended with a status other than 0 (as the host writes it): why is the last line of
// its output, or else that of its error stream.
std::string exitStatusFailure(std::string_view program, std::string_view status,
                              std::string_view output, std::string_view errors);

// The output outgrew largestSimulatorOutput.
std::string outputTooLargeFailure(std::string_view program);

} // namespace antena
