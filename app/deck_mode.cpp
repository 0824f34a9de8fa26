/*
 * Reads typed entries, computes their dimensions and writes them as one deck or a series of cut
 * lists. Both functions take an entry through the same steps: read, check, then build and format.
 * Entry failures go to err and make the status 1, while a failed write stays recorded in the
 * Output for the caller to report.
 */
#include "app/deck_mode.h"

#include "analysis/build_sheet.h"
#include "analysis/nec_text.h"
#include "calc/entry_values.h"

#include <optional>
#include <string>

namespace antena {

int writeDeck(EntrySource& entries, const AnalysisRequest& request, Output& out, std::FILE* err) {
    const std::optional<std::string_view> first = entries.next();
    if (!first) {
        if (!reportReadError(entries, err))
            std::fprintf(err, "antena: --nec: standard input holds no FREQ\n");
        return 1;
    }
    // Copied because the failure messages below still need the text after the source has moved on
    // to the next entry.
    const std::string entry(*first);
    const Result<EntryValues> values = EntryReader().read(entries.typed(*first));
    // Asked before the first entry's own result is looked at, so a surplus entry is reported ahead
    // of a bad value.
    if (entries.next()) {
        std::fprintf(err, "antena: --nec needs exactly one FREQ: standard input holds more\n");
        return 1;
    }
    if (reportReadError(entries, err)) return 1;
    if (!values) {
        reportFailure(err, entry, values.message());
        return 1;
    }
    const DeckOptions options = deckOptionsFor(*values, request);
    // Nothing has been written yet, so a refused design leaves the output empty.
    if (Result<void> check = checkDesignDeck(values->frequencyMHz, values->results, options);
        !check) {
        reportFailure(err, entry, check.message());
        return 1;
    }
    NecDeck deck = designDeck(values->frequencyMHz, values->results, options);
    if (request.buildSheet)
        deck = withSheet(
            std::move(deck),
            formatBuildSheet(buildSheet(values->frequencyMHz, values->results), unitsOf(request)));
    out.write(deckText(deck));
    return 0;
}

int writeBuildSheets(EntrySource& entries, const AnalysisRequest& request, bool csv, Output& out,
                     std::FILE* err) {
    const Units units = unitsOf(request);
    int status = 0;
    bool written = false;
    EntryReader reader;
    if (csv) out.write(buildSheetCsvHeader(units));
    while (!out.failed()) {
        // What is written so far reaches its reader before the input is waited for.
        if (entries.mayWait() && !out.flush()) break;
        // An end of input and a read error both end the loop here; reportReadError tells them
        // apart afterwards.
        const auto next = entries.next();
        if (!next) break;
        const std::string_view entry = *next;
        const Result<EntryValues> values = reader.read(entries.typed(entry));
        Result<void> check = values ? checkBuildSheet(values->frequencyMHz) : values.failure();
        if (!check) {
            // In order with the sheets before it, when both go to the same place.
            if (!out.flush()) break;
            // A bad entry is reported and passed over; the later ones are still written, but the
            // status stays 1.
            reportFailure(err, entry, check.message());
            status = 1;
            continue;
        }
        const BuildSheet sheet = buildSheet(values->frequencyMHz, values->results);
        if (csv) {
            out.write(formatBuildSheetCsv(entry, sheet, units));
        } else {
            // The blank line goes between sheets, so none precedes the first, even after failed
            // entries.
            if (written) out.write("\n");
            out.write(formatBuildSheet(sheet, units));
            written = true;
        }
    }
    if (out.flush() && reportReadError(entries, err)) status = 1;
    return status;
}

} // namespace antena
