// Text as nec2c might print it, through the reading of its output, the figures and the
// report: what comes out is a report and CSV rows, or one failure line, and never holds a
// byte that could act on a terminal nor a figure that is not finite, whatever the simulator
// printed.
#include "analysis/analyze.h"
#include "analysis/report.h"
#include "app/output.h"
#include "calc/entry_values.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace antena;

namespace {

// Prints the same text for every deck; the reader takes it as the simulator's output.
class PrintedOutput final : public AntennaSimulator {
  public:
    explicit PrintedOutput(std::string text) : text_(std::move(text)) {}
    Result<NecOutput> simulate(const NecDeck& deck) override { return readNecOutput(text_, deck); }

  private:
    std::string text_;
};

// Well-formed UTF-8 in which LF ends lines, with nothing else below 32, no DEL and no C1
// control (U+0080 to U+009F).
bool safeForATerminal(std::string_view text) {
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = at(i);
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return false;
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((at(i + k) & 0xC0) != 0x80) return false;
        if (lead == 0xC2 && at(i + 1) <= 0x9F) return false;
        i += length;
    }
    return true;
}

// Whether a figure in the text is not finite: the figures refuse such a run.
bool holdsNonFinite(std::string_view text) {
    for (std::string_view word : {"nan", "inf", "NaN", "Inf"})
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const EntryValues design = entryValues("14.2").value();
    PrintedOutput simulator(std::string(reinterpret_cast<const char*>(data), size));
    // Eight directions a plane, as the seeds' decks ask for.
    const DeckOptions options{defaultDiameterMm(design.frequencyMHz), defaultSegments, 8};
    static JobScheduler jobs(2);
    auto analysed =
        analyseDesign("14.2", design.frequencyMHz, design.results, options, simulator, jobs);
    if (!analysed) {
        const std::string line = failureLine("14.2", analysed.message());
        FUZZ_CHECK(!line.empty() && line.back() == '\n');
        FUZZ_CHECK(line.find('\n') == line.size() - 1); // one line, whatever was quoted
        FUZZ_CHECK(safeForATerminal(line));
        return 0;
    }
    const AnalysedDesign& result = *analysed;
    const std::string report = formatReport(result);
    const std::string rows = formatCsvRows(result);
    FUZZ_CHECK(safeForATerminal(report));
    FUZZ_CHECK(safeForATerminal(rows));
    FUZZ_CHECK(!holdsNonFinite(report));
    FUZZ_CHECK(!holdsNonFinite(rows));
    return 0;
}
