/*
 * Words the messages for a simulator run that failed, each as a single piece of text. The line
 * that lastSimulatorLine picks out can serve as the reason exitStatusFailure puts after its colon.
 */
#include "analysis/simulator_messages.h"

#include "analysis/nec_output.h"

#include <cstdio>

namespace antena {

std::string lastSimulatorLine(std::string_view text) {
    // From the last visible character the search goes back to the newline before it, so blank
    // lines at the end are passed over. Text that is empty or all whitespace gives an empty
    // string.
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return {};
    const std::size_t start = text.find_last_of('\n', end);
    return quotedLine(text.substr(start == std::string_view::npos ? 0 : start + 1));
}

namespace {

// Three significant digits: 0.25 stays 0.25 and 12.345 becomes 12.3.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", seconds);
    return text;
}

} // namespace

std::string timeLimitFailure(std::string_view program, double seconds, std::optional<double> used) {
    std::string line(program);
    line += " did not finish within " + secondsText(seconds) + " s and was ended";
    if (used) line += ", having run for " + secondsText(*used) + " s of it";
    line += " (--timeout SECONDS allows longer)";
    return line;
}

std::string processorTimeFailure(std::string_view program, double seconds) {
    std::string line(program);
    line += " did not finish within " + secondsText(seconds) +
            " s of processor time and was ended (--timeout SECONDS allows longer)";
    return line;
}

std::string exitStatusFailure(std::string_view program, std::string_view status,
                              std::string_view why) {
    std::string line(program);
    line.append(" failed (exit status ").append(status).append(")");
    if (!why.empty()) line.append(": ").append(why);
    return line;
}

std::string tooLargeReason(std::size_t most) {
    constexpr std::size_t mega = 1024 * 1024;
    std::string reason = "it is larger than ";
    // A whole number of mebibytes reads as such, 67108864 as 64 MiB; other limits are given in
    // bytes.
    if (most % mega == 0) return reason + std::to_string(most / mega) + " MiB";
    return reason + std::to_string(most) + " bytes";
}

} // namespace antena
