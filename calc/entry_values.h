// An entry to the values it stores: the frequency it reads as and the nine dimensions, by the
// same steps as a typed entry (the line editor's rule, the field rule, the number reading and
// the computing steps), with nothing drawn. Print mode's CSV, the deck, the analysis and the
// build sheet all start here.
#pragma once

#include "calc/antenna_dimensions.h"
#include "calc/result.h"
#include "console/numeric_types.h"
#include "console/run_errors.h"

#include <string>
#include <string_view>

namespace antena {

struct EntryValues {
    Single frequencyMHz = 0;
    AntennaResults results;
};

// The entry as it is read: up to its first CR or LF, as typing Enter would end it.
std::string_view entryAsRead(std::string_view entry);

// What an entry that stores no values says, on standard error after its entry.
constexpr std::string_view readsAsZero = "reads as zero, not a frequency";
// "error 6 (overflow)": the error the steps raised, its number and a few words.
std::string runErrorText(const RunError& error);

// Reads one entry after another, each on its own (a batch keeps one reader and its room).
class EntryReader {
  public:
    // The stored values, or why there are none ("reads as zero, not a frequency", or the
    // run-time error the steps raised).
    Result<EntryValues> read(std::string_view entry);

  private:
    StringValue line_;
};

// One entry, read on its own.
Result<EntryValues> entryValues(std::string_view entry);

} // namespace antena
