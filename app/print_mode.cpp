#include "app/print_mode.h"

#include "app/escaped_text.h"

#include "calc/program_flow.h"
#include "platform/screen_renderer.h"

#include <charconv>
#include <deque>

namespace antena {
namespace {

// Types an entry as a user would: its bytes, then Enter.
class TypedEntry : public KeySource {
  public:
    void type(std::string_view text) {
        for (char c : text) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
        keys_.push_back(Key{13, 0});
    }
    std::optional<Key> pollKey() override {
        if (keys_.empty()) return std::nullopt;
        Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    // The line editor only waits inside a line, and every typed entry ends with Enter.
    Key waitKey() override { return pollKey().value_or(Key{13, 0}); }

  private:
    std::deque<Key> keys_;
};

// Nothing is heard here: every queued note is played out at once, so a request never waits.
class InstantSound : public SoundDriver {
  public:
    explicit InstantSound(Sound& sound) : sound_(sound) {}
    void playerStarted() override {
        while (sound_.playing()) sound_.advancePlayer(1u << 20);
    }

  private:
    Sound& sound_;
};

// Launching has no place in print mode.
class NoProcesses : public ProcessRunner, public ConsoleHandover {
  public:
    std::optional<PlatformFailure> run(const std::string&,
                                       const std::vector<std::string>&) override {
        return PlatformFailure{1};
    }
    void handOver(const TextScreen&) override {}
    void takeBack(const TextScreen&) override {}
};

std::string errorMeaning(int number) {
    switch (number) {
    case errOverflow: return "overflow";
    case errFileNotFound: return "file not found (antena1.cdr)";
    case errBadFileMode: return "antena1.cdr is not a screen image";
    case errPathNotFound: return "path not found";
    case errPermissionDenied: return "access denied";
    default: return "run-time error";
    }
}

// One entry through the program's own steps, on a fresh screen.
class EntryRun {
  public:
    explicit EntryRun(FileReader& files)
        : keyboard_(keys_, screen_), sound_(&driver_), driver_(sound_),
          launcher_({}, none_, none_, screen_),
          flow_({screen_, keyboard_, sound_, runTime_, format_, files, launcher_}, vars_) {
        screen_.setBell(&sound_);
    }

    // Empty when the results are written; otherwise the message for standard error.
    // The whole screen: the drawing, the entry and the twelve outputs.
    std::optional<std::string> runScreen(std::string_view entry) {
        return guarded([&] {
            flow_.step(FlowState::ShowDrawing);
            if (!ask(entry)) return false;
            flow_.step(FlowState::ComputeAndShow);
            return true;
        });
    }

    // Only the values: the entry is typed and read the same way and the same computing
    // steps run, but nothing needs to be drawn or written onto the screen.
    std::optional<std::string> runValues(std::string_view entry) {
        return guarded([&] {
            screen_.moveCursor(19, 50);
            if (!ask(entry)) return false;
            computeDimensions(vars_.frequencyMHz, vars_.results, runTime_);
            return true;
        });
    }

    const TextScreen& screen() const { return screen_; }
    const ProgramVariables& variables() const { return vars_; }

  private:
    bool ask(std::string_view entry) {
        keys_.type(entry);
        return flow_.step(FlowState::AskFrequency) == FlowState::ComputeAndShow;
    }

    template <class Steps> std::optional<std::string> guarded(Steps steps) {
        try {
            if (!steps()) return "reads as zero, not a frequency";
        } catch (RunError& error) {
            runTime_.takeError(error);
            return "error " + std::to_string(error.number) + " (" + errorMeaning(error.number) +
                   ")";
        }
        return std::nullopt;
    }

    TypedEntry keys_;
    TextScreen screen_;
    Keyboard keyboard_;
    Sound sound_;
    InstantSound driver_;
    RunTime runTime_;
    FieldFormat format_;
    NoProcesses none_;
    CommandLauncher launcher_;
    ProgramVariables vars_;
    ProgramFlow flow_;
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
    // The values do not depend on the drawing, so it is neither needed nor read here.
    class NoFiles : public FileReader {
        std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue&) override {
            return PlatformFailure{2};
        }
    } noFiles;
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
