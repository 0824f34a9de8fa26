#include "app/print_mode.h"

#include "app/batch_entries.h"
#include "app/print_adapters.h"
#include "calc/csv_text.h"
#include "calc/program.h"
#include "portable/escaped_text.h"
#include "portable/screen_renderer.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace antena {
namespace {

// One entry through the program's own steps, on a fresh screen.
class EntryRun {
  public:
    explicit EntryRun(FileReader& files)
        : program_({.keys = keys_,
                    .display = nullptr,
                    .sound = sound_,
                    .files = files,
                    .processes = none_,
                    .handover = none_,
                    .environment = {}}) {}

    // Empty when the results are written; otherwise the message for standard error.
    // The whole screen: the drawing, the entry and the twelve outputs.
    std::optional<std::string> runScreen(std::string_view entry) {
        return guarded([&] {
            program_.flow().step(FlowState::ShowDrawing);
            if (!ask(entry)) return false;
            program_.flow().step(FlowState::ComputeAndShow);
            return true;
        });
    }

    // Only the values: the entry goes through the line editor's rule, the field rule, the
    // number reading and the computing steps as typed, but nothing is drawn or echoed.
    std::optional<std::string> runValues(std::string_view entry) {
        return guarded([&] {
            program_.keyboard().takeTypedLine(entry);
            if (program_.flow().readFrequency() != FlowState::ComputeAndShow) return false;
            ProgramVariables& vars = program_.variables();
            computeDimensions(vars.frequencyMHz, vars.results, program_.runTime());
            return true;
        });
    }

    const TextScreen& screen() const { return program_.screen(); }
    const ProgramVariables& variables() const { return program_.variables(); }

  private:
    bool ask(std::string_view entry) {
        keys_.type(entry);
        return program_.flow().step(FlowState::AskFrequency) == FlowState::ComputeAndShow;
    }

    template <class Steps> std::optional<std::string> guarded(Steps steps) {
        try {
            if (!steps()) return "reads as zero, not a frequency";
        } catch (RunError& error) {
            program_.runTime().takeError(error);
            return "error " + std::to_string(error.number) + " (" +
                   std::string(errorMeaning(error.number)) + ")";
        }
        return std::nullopt;
    }

    TypedEntry keys_;
    InstantSound driver_{sound_};
    Sound sound_{&driver_};
    NoProcesses none_;
    Program program_;
};

// The entry's own bytes never reach the terminal raw: a control byte in it could act there.
void reportFailure(std::FILE* err, std::string_view entry, const std::string& message) {
    std::string shown = escapeControlBytes(entry);
    std::fprintf(err, "antena: entry '%s': %s\n", shown.c_str(), message.c_str());
}

// Writes all of the text or records why not; false once a write has failed.
bool put(std::FILE* out, std::string_view text, PrintOutcome& outcome) {
    if (std::fwrite(text.data(), 1, text.size(), out) == text.size()) return true;
    outcome.writeError = errno != 0 ? errno : EIO;
    return false;
}

// Everything buffered reaches the file, or the failure is recorded.
void flush(std::FILE* out, PrintOutcome& outcome) {
    if (outcome.writeError == 0 && std::fflush(out) != 0)
        outcome.writeError = errno != 0 ? errno : EIO;
}

} // namespace

std::string_view entryAsRead(std::string_view entry) {
    return entry.substr(0, entry.find_first_of("\r\n"));
}

PrintOutcome printScreens(EntrySource& entries, FileReader& files, std::optional<ColorMode> colors,
                          std::FILE* out, std::FILE* err, const OutputCharset& charset) {
    PrintOutcome outcome;
    ReadOnceFiles drawing(files);
    // Most rows (the drawing's) are the same from one entry to the next: each row's text is
    // kept with its cells and used again while they do not change.
    constexpr std::size_t rowBytes = 2 * TextScreen::columns;
    std::array<std::array<std::uint8_t, rowBytes>, TextScreen::rows> lastCells{};
    std::array<std::string, TextScreen::rows> lastText;
    bool anyLast = false;
    std::string text;
    for (;;) {
        if (entries.mayWait()) flush(out, outcome); // each screen seen before the next line
        if (outcome.writeError != 0) return outcome;
        const auto given = entries.next();
        if (!given) break;
        EntryRun run(drawing);
        if (auto problem = run.runScreen(entryAsRead(*given))) {
            reportFailure(err, *given, *problem);
            outcome.allPrinted = false;
            continue;
        }
        text.clear();
        const auto& storage = run.screen().storage();
        for (std::size_t row = 0; row < TextScreen::rows; ++row) {
            const std::uint8_t* cells = storage.data() + row * rowBytes;
            if (!anyLast || std::memcmp(cells, lastCells[row].data(), rowBytes) != 0) {
                std::memcpy(lastCells[row].data(), cells, rowBytes);
                lastText[row].clear();
                appendScreenRowText(lastText[row], run.screen(), static_cast<int>(row) + 1, colors,
                                    charset);
            }
            text += lastText[row];
        }
        anyLast = true;
        if (!put(out, text, outcome)) return outcome;
    }
    flush(out, outcome);
    if (outcome.writeError == 0 && reportReadError(entries, err)) outcome.allPrinted = false;
    return outcome;
}

PrintOutcome printScreens(const std::vector<std::string_view>& entries, FileReader& files,
                          std::optional<ColorMode> colors, std::FILE* out, std::FILE* err,
                          const OutputCharset& charset) {
    ListedEntries listed(entries);
    return printScreens(listed, files, colors, out, err, charset);
}

std::variant<EntryValues, std::string> entryValues(std::string_view entry) {
    NoFiles noFiles;
    EntryRun run(noFiles);
    if (auto problem = run.runValues(entry)) return *problem;
    return EntryValues{run.variables().frequencyMHz, run.variables().results};
}

PrintOutcome printCsv(EntrySource& entries, std::FILE* out, std::FILE* err) {
    PrintOutcome outcome;
    constexpr std::string_view header =
        "entry,frequency_mhz,length150_m,length143_m,length138_m,length134_m,length132_m,"
        "gap588_m,gap70_m,overall_length_m,length066_m\n";
    // Rows are built in place and go out in blocks of about `block` bytes.
    constexpr std::size_t block = 1 << 16;
    constexpr std::size_t values = 10;
    std::vector<char> rows(block + 1024);
    std::size_t used = header.copy(rows.data(), header.size());
    // False once a write has failed.
    auto putRows = [&] {
        const bool written = put(out, std::string_view(rows.data(), used), outcome);
        used = 0;
        return written;
    };
    NoFiles noFiles;
    EntryRun run(noFiles);
    for (;;) {
        // Rows typed at a terminal (or sent slowly down a pipe) come out as their lines end.
        if (used > 0 && entries.mayWait()) {
            if (!putRows()) return outcome;
            flush(out, outcome);
            if (outcome.writeError != 0) return outcome;
        }
        const auto given = entries.next();
        if (!given) break;
        const std::string_view entry = entryAsRead(*given);
        if (auto problem = run.runValues(entry)) {
            // In order with the rows before it, when both go to the same place.
            if (!putRows()) return outcome;
            flush(out, outcome);
            if (outcome.writeError != 0) return outcome;
            reportFailure(err, *given, *problem);
            outcome.allPrinted = false;
            continue;
        }
        const std::size_t room = csvFieldRoom(entry) + values * (1 + shortestRoom) + 1;
        if (used + room > rows.size()) {
            if (!putRows()) return outcome;
            if (room > rows.size()) rows.resize(room); // an entry longer than any line
        }
        const ProgramVariables& v = run.variables();
        const AntennaResults& r = v.results;
        char* at = putCsvField(rows.data() + used, entry);
        for (Single value : {v.frequencyMHz, r.length150, r.length143, r.length138, r.length134,
                             r.length132, r.gap588, r.gap70, r.overallLength, r.length066}) {
            *at++ = ',';
            at = putShortest(at, value);
        }
        *at++ = '\n';
        used = static_cast<std::size_t>(at - rows.data());
        if (used >= block && !putRows()) return outcome;
    }
    if (putRows()) flush(out, outcome);
    if (outcome.writeError == 0 && reportReadError(entries, err)) outcome.allPrinted = false;
    return outcome;
}

PrintOutcome printCsv(const std::vector<std::string_view>& entries, std::FILE* out,
                      std::FILE* err) {
    ListedEntries listed(entries);
    return printCsv(listed, out, err);
}

} // namespace antena
