#include "calc/entry_values.h"

#include "calc/program_flow.h"
#include "console/keyboard.h"

namespace antena {

std::string_view entryAsRead(std::string_view entry) {
    // A plain loop: find_first_of looks each byte up in the set, and batches read every entry.
    std::size_t end = 0;
    while (end < entry.size() && entry[end] != '\r' && entry[end] != '\n') ++end;
    return entry.substr(0, end);
}

std::string runErrorText(const RunError& error) {
    return "error " + std::to_string(error.number) + " (" +
           std::string(errorMeaning(error.number)) + ")";
}

Result<EntryValues> EntryReader::read(std::string_view entry) {
    RunTime runTime;
    EntryValues values;
    try {
        editTypedLine(entryAsRead(entry), line_);
        std::size_t position = 0;
        storeFrequency(nextFieldOf(line_, position), runTime, values.frequencyMHz);
        if (values.frequencyMHz == 0) return Failure{std::string(readsAsZero)};
        computeDimensions(values.frequencyMHz, values.results, runTime);
    } catch (RunError& error) {
        runTime.takeError(error); // a pending arithmetic error is the one reported
        return Failure{runErrorText(error)};
    }
    return values;
}

Result<EntryValues> entryValues(std::string_view entry) {
    return EntryReader().read(entry);
}

} // namespace antena
