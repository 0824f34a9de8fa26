#include "app/print_mode.h"

#include "app/batch_entries.h"
#include "app/output.h"
#include "app/print_adapters.h"
#include "calc/entry_values.h"
#include "calc/program.h"
#include "portable/csv_text.h"
#include "portable/escaped_text.h"
#include "portable/screen_renderer.h"

#include <array>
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

    // The whole screen: the drawing, the entry and the twelve outputs; or why not.
    Result<void> runScreen(std::string_view entry) {
        return guarded([&] {
            program_.flow().step(FlowState::ShowDrawing);
            if (!ask(entry)) return false;
            program_.flow().step(FlowState::ComputeAndShow);
            return true;
        });
    }

    const TextScreen& screen() const { return program_.screen(); }

  private:
    bool ask(std::string_view entry) {
        keys_.type(entry);
        return program_.flow().step(FlowState::AskFrequency) == FlowState::ComputeAndShow;
    }

    template <class Steps> Result<void> guarded(Steps steps) {
        try {
            if (!steps()) return Failure{std::string(readsAsZero)};
        } catch (RunError& error) {
            program_.runTime().takeError(error);
            return Failure{runErrorText(error)};
        }
        return {};
    }

    TypedEntry keys_;
    InstantSound driver_{sound_};
    Sound sound_{&driver_};
    NoProcesses none_;
    Program program_;
};

} // namespace

PrintOutcome printScreens(EntrySource& entries, FileReader& files, std::optional<ColorMode> colors,
                          Output& out, std::FILE* err, const OutputCharset& charset) {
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
        if (entries.mayWait()) out.flush(); // each screen seen before the next line
        if (out.failed()) return outcome;
        const auto given = entries.next();
        if (!given) break;
        EntryRun run(drawing);
        if (Result<void> shown = run.runScreen(entryAsRead(entries.typed(*given))); !shown) {
            reportFailure(err, *given, shown.message());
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
        if (!out.write(text)) return outcome;
    }
    if (out.flush() && reportReadError(entries, err)) outcome.allPrinted = false;
    return outcome;
}

PrintOutcome printScreens(const std::vector<std::string_view>& entries, FileReader& files,
                          std::optional<ColorMode> colors, Output& out, std::FILE* err,
                          const OutputCharset& charset) {
    ListedEntries listed(entries);
    return printScreens(listed, files, colors, out, err, charset);
}

PrintOutcome printCsv(EntrySource& entries, Output& out, std::FILE* err) {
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
        const bool written = out.write(std::string_view(rows.data(), used));
        used = 0;
        return written;
    };
    EntryReader reader;
    for (;;) {
        // Rows typed at a terminal (or sent slowly down a pipe) come out as their lines end.
        if (used > 0 && entries.mayWait()) {
            if (!putRows() || !out.flush()) return outcome;
        }
        const auto given = entries.next();
        if (!given) break;
        const std::string_view entry = entryAsRead(*given);
        const Result<EntryValues> read = reader.read(entries.typed(*given));
        if (!read) {
            // In order with the rows before it, when both go to the same place.
            if (!putRows() || !out.flush()) return outcome;
            reportFailure(err, *given, read.message());
            outcome.allPrinted = false;
            continue;
        }
        const std::size_t room = csvFieldRoom(entry) + values * (1 + shortestRoom) + 1;
        if (used + room > rows.size()) {
            if (!putRows()) return outcome;
            if (room > rows.size()) rows.resize(room); // an entry longer than any line
        }
        const EntryValues& v = *read;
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
    if (putRows() && out.flush() && reportReadError(entries, err)) outcome.allPrinted = false;
    return outcome;
}

PrintOutcome printCsv(const std::vector<std::string_view>& entries, Output& out, std::FILE* err) {
    ListedEntries listed(entries);
    return printCsv(listed, out, err);
}

} // namespace antena
