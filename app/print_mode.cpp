#include "app/print_mode.h"

#include "app/escaped_text.h"
#include "app/print_adapters.h"
#include "calc/program.h"
#include "platform/screen_renderer.h"

#include <cerrno>
#include <charconv>
#include <string>

namespace antena {
namespace {

// One entry through the program's own steps, on a fresh screen.
class EntryRun {
  public:
    explicit EntryRun(FileReader& files)
        : program_({keys_, nullptr, sound_, files, none_, none_, {}}) {}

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

    // Only the values: the entry is typed and read the same way and the same computing
    // steps run, but nothing needs to be drawn or written onto the screen.
    std::optional<std::string> runValues(std::string_view entry) {
        return guarded([&] {
            if (!ask(entry)) return false;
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

void appendShortest(std::string& out, Single value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// An entry with a comma or a quote in it is quoted, its quotes doubled.
void appendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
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

PrintOutcome printScreens(const std::vector<std::string_view>& entries, FileReader& files,
                          std::optional<ColorMode> colors, std::FILE* out, std::FILE* err) {
    PrintOutcome outcome;
    for (std::string_view given : entries) {
        EntryRun run(files);
        if (auto problem = run.runScreen(entryAsRead(given))) {
            reportFailure(err, given, *problem);
            outcome.allPrinted = false;
            continue;
        }
        if (!put(out, renderScreenText(run.screen(), colors), outcome)) return outcome;
    }
    flush(out, outcome);
    return outcome;
}

std::variant<EntryValues, std::string> entryValues(std::string_view entry) {
    NoFiles noFiles;
    EntryRun run(noFiles);
    if (auto problem = run.runValues(entry)) return *problem;
    return EntryValues{run.variables().frequencyMHz, run.variables().results};
}

PrintOutcome printCsv(const std::vector<std::string_view>& entries, std::FILE* out,
                      std::FILE* err) {
    PrintOutcome outcome;
    if (!put(out,
             "entry,frequency_mhz,length150_m,length143_m,length138_m,length134_m,"
             "length132_m,gap588_m,gap70_m,overall_length_m,length066_m\n",
             outcome))
        return outcome;
    NoFiles noFiles;
    EntryRun run(noFiles);
    std::string row;
    for (std::string_view given : entries) {
        std::string_view entry = entryAsRead(given);
        if (auto problem = run.runValues(entry)) {
            reportFailure(err, given, *problem);
            outcome.allPrinted = false;
            continue;
        }
        const ProgramVariables& v = run.variables();
        const AntennaResults& r = v.results;
        row.clear();
        appendCsvField(row, entry);
        for (Single value : {v.frequencyMHz, r.length150, r.length143, r.length138, r.length134,
                             r.length132, r.gap588, r.gap70, r.overallLength, r.length066}) {
            row += ',';
            appendShortest(row, value);
        }
        row += '\n';
        if (!put(out, row, outcome)) return outcome;
    }
    flush(out, outcome);
    return outcome;
}

} // namespace antena
