#include "analysis/simulator_messages.h"

#include <cstdio>

namespace antena {

std::string lastSimulatorLine(std::string_view text) {
    constexpr std::size_t longest = 200;
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return {};
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string_view::npos ? 0 : start + 1;
    start = text.find_first_not_of(" \t", start);
    std::string line(text.substr(start, end + 1 - start));
    if (line.size() > longest) line = line.substr(0, longest) + "...";
    return line;
}

std::string timeLimitFailure(std::string_view program, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", seconds);
    std::string line(program);
    line.append(" did not finish within ").append(text);
    line += " s and was ended (--timeout SECONDS allows longer)";
    return line;
}

std::string exitStatusFailure(std::string_view program, std::string_view status,
                              std::string_view output, std::string_view errors) {
    std::string why = lastSimulatorLine(output);
    if (why.empty()) why = lastSimulatorLine(errors);
    std::string line(program);
    line.append(" failed (exit status ").append(status).append(")");
    if (!why.empty()) line.append(": ").append(why);
    return line;
}

std::string outputTooLargeFailure(std::string_view program) {
    std::string line(program);
    line.append(" wrote more than ")
        .append(std::to_string(largestSimulatorOutput >> 20))
        .append(" MB of output, more than any antenna needs; it was not read");
    return line;
}

} // namespace antena
