#include "app/print_mode.h"

#include "app/print_adapters.h"
#include "calc/program.h"
#include "platform/screen_renderer.h"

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

void reportFailure(std::FILE* err, std::string_view entry, const std::string& message) {
    std::fprintf(err, "antena: entry '%.*s': %s\n", static_cast<int>(entry.size()), entry.data(),
                 message.c_str());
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

} // namespace

PrintOutcome printScreens(const std::vector<std::string_view>& entries, FileReader& files,
                          std::optional<ColorMode> colors, std::FILE* out, std::FILE* err) {
    PrintOutcome outcome;
    for (std::string_view entry : entries) {
        EntryRun run(files);
        if (auto problem = run.runScreen(entry)) {
            reportFailure(err, entry, *problem);
            outcome.allPrinted = false;
            continue;
        }
        std::string text = renderScreenText(run.screen(), colors);
        std::fwrite(text.data(), 1, text.size(), out);
    }
    return outcome;
}

PrintOutcome printCsv(const std::vector<std::string_view>& entries, std::FILE* out,
                      std::FILE* err) {
    PrintOutcome outcome;
    std::fputs("entry,frequency_mhz,length150_m,length143_m,length138_m,length134_m,"
               "length132_m,gap588_m,gap70_m,overall_length_m,length066_m\n",
               out);
    NoFiles noFiles;
    EntryRun run(noFiles);
    std::string row;
    for (std::string_view entry : entries) {
        if (auto problem = run.runValues(entry)) {
            reportFailure(err, entry, *problem);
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
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return outcome;
}

} // namespace antena
