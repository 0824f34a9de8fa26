// The dialogue without a dialogue: each frequency is typed into the same steps the
// interactive program runs, and its screen (or its stored values) is printed.
#pragma once

#include "calc/entry_values.h"
#include "console/screen_image.h"
#include "portable/output_charset.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace antena {

enum class ColorMode;

struct PrintOutcome {
    bool allPrinted = true; // false when an entry read as zero or raised an error
};

class EntrySource;
class Output;

// The screen as it stands once each entry's results are written, as 25 lines of text. The
// drawing is read once for all the entries. The glyphs are written in `charset`.
PrintOutcome printScreens(EntrySource& entries, FileReader& files, std::optional<ColorMode> colors,
                          Output& out, std::FILE* err,
                          const OutputCharset& charset = OutputCharset::utf8());
PrintOutcome printScreens(const std::vector<std::string_view>& entries, FileReader& files,
                          std::optional<ColorMode> colors, Output& out, std::FILE* err,
                          const OutputCharset& charset = OutputCharset::utf8());

// A header, then one row of the exact stored values per entry.
PrintOutcome printCsv(EntrySource& entries, Output& out, std::FILE* err);
PrintOutcome printCsv(const std::vector<std::string_view>& entries, Output& out, std::FILE* err);

} // namespace antena
