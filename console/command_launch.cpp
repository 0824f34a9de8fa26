/*
 * Finds the command interpreter in the environment and runs a command text through it.
 * launchCommand settles the path and the arguments first, so a refused command never touches the
 * console. From handOver on, every way out passes through takeBack.
 */
#include "console/command_launch.h"

namespace antena {

namespace {

constexpr std::string_view interpreterVariable = "COMSPEC";

std::size_t skipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
}

} // namespace

std::optional<StringValue> interpreterPath(std::span<const StringValue> environment) {
    for (std::string_view entry : environment) {
        if (!entry.starts_with(interpreterVariable)) continue;
        std::size_t i = interpreterVariable.size();
        // The name must end here, so an entry such as COMSPECX=a is passed over.
        if (i >= entry.size() || (entry[i] != '=' && entry[i] != ' ')) continue;
        i = skipBlanks(entry, i);
        // The equals sign may be absent: "COMSPEC = /bin/sh" and "COMSPEC /bin/sh" both give
        // "/bin/sh".
        if (i < entry.size() && entry[i] == '=') i = skipBlanks(entry, i + 1);
        return StringValue(entry.substr(i));
    }
    return std::nullopt;
}

std::optional<std::vector<StringValue>> interpreterArguments(std::string_view commandText) {
    if (commandText.empty()) return std::vector<StringValue>{};
    if (commandText.size() > maxCommandTextLength) return std::nullopt;
    // The "/C text" tail of a DOS interpreter, in the form a POSIX shell takes.
    return std::vector<StringValue>{"-c", StringValue(commandText)};
}

void CommandLauncher::launchCommand(const StringValue& commandText) {
    std::optional<StringValue> path = interpreterPath(environment_);
    if (!path && !defaultInterpreter_.empty()) path = defaultInterpreter_;
    if (!path || path->empty()) raiseRunError(errIllegalCall);
    std::optional<std::vector<StringValue>> arguments = interpreterArguments(commandText);
    if (!arguments) raiseRunError(errIllegalCall);

    console_.handOver(screen_);
    std::optional<PlatformFailure> failure;
    try {
        failure = runner_.run(*path, *arguments);
    } catch (...) {
        // An exception from the runner would otherwise leave the console handed over.
        console_.takeBack(screen_);
        throw;
    }
    // Taken back before the failure is raised, so whoever handles the error writes to a console in
    // the program's own mode.
    console_.takeBack(screen_);
    if (failure) raiseRunError(errorForFailure(*failure));
}

} // namespace antena
