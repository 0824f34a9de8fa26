/*
 * Reads the simulator's printed output in one pass and returns either the figures by frequency or
 * a sentence saying what went wrong. Known heading phrases steer the main loop, and each table's
 * rows are then taken from the same line reader up to a blank line. Impedances and patterns go to
 * the latest frequency, so a frequency line must come before its tables. A run counts as complete
 * only if its closing run time line was seen.
 */
#include "analysis/nec_output.h"

#include <charconv>
#include <optional>

namespace antena {
namespace {

// Hands out views into the text without copying, so the text must outlive them. The number is that
// of the line last returned, counted from 1, which is what the error messages quote.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        // A newline at the very end yields no extra empty line, and a last line without one is
        // still returned.
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        // With the carriage return gone, an empty line from a Windows-style file still counts as
        // blank and ends its table.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    int number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The numbers at the start of a line, as many as read; the simulator's fixed-width fields
// may touch when a minus sign fills the gap, which the reading takes apart.
std::vector<double> numbers(std::string_view line, std::size_t wanted) {
    std::vector<double> out;
    const char* p = line.data();
    const char* end = line.data() + line.size();
    while (out.size() < wanted) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p == end) break;
        double value = 0;
        // The reading stops where the number does, so "1.50-2.30" gives 1.5 and then -2.3 without
        // a space between them. Text that is no number ends the list early, and callers find that
        // out by its size.
        auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc{}) break;
        out.push_back(value);
        p = result.ptr;
    }
    return out;
}

std::string lineProblem(std::string_view what, int number) {
    return "the simulator's output does not read: " + std::string(what) + " at line " +
           std::to_string(number);
}

} // namespace

std::variant<NecOutput, std::string> parseNecOutput(std::string_view text) {
    NecOutput out;
    Lines lines(text);
    std::string_view line;
    std::string_view lastText;
    bool ended = false;
    // Looked up afresh at each table heading, because adding a frequency may move the list and
    // leave an older pointer dangling.
    auto current = [&]() -> FrequencyOutput* {
        return out.frequencies.empty() ? nullptr : &out.frequencies.back();
    };
    while (lines.next(line)) {
        if (!blank(line)) lastText = line;
        if (line.find("TOTAL RUN TIME") != std::string_view::npos) {
            ended = true;
        } else if (std::size_t at = line.find("FREQUENCY :"); at != std::string_view::npos) {
            // The 11 skips "FREQUENCY :" itself. The test is written as not above zero so that a
            // NaN is refused too.
            std::vector<double> f = numbers(line.substr(at + 11), 1);
            if (f.size() != 1 || !(f[0] > 0)) return lineProblem("a frequency", lines.number());
            out.frequencies.push_back({f[0], {}, {}});
        } else if (line.find("ANTENNA INPUT PARAMETERS") != std::string_view::npos) {
            FrequencyOutput* freq = current();
            if (!freq) return lineProblem("input parameters before any frequency", lines.number());
            // Two heading lines, then one line per source up to a blank line.
            for (int heading = 0; heading < 2; ++heading)
                if (!lines.next(line)) return lineProblem("input parameters", lines.number());
            while (lines.next(line) && !blank(line)) {
                // A source line has tag, segment, then voltage, current and impedance as pairs, so
                // the seventh and eighth numbers are the impedance's real and imaginary parts.
                std::vector<double> v = numbers(line, 8);
                if (v.size() != 8) return lineProblem("an input parameter line", lines.number());
                freq->feedImpedances.emplace_back(v[6], v[7]);
            }
            if (freq->feedImpedances.empty())
                return lineProblem("input parameters without a source", lines.number());
        } else if (line.find("RADIATION PATTERNS") != std::string_view::npos) {
            FrequencyOutput* freq = current();
            if (!freq) return lineProblem("a pattern before any frequency", lines.number());
            // A blank line and three heading lines, then one line per direction.
            for (int heading = 0; heading < 4; ++heading)
                if (!lines.next(line)) return lineProblem("a pattern table", lines.number());
            // Each heading opens a new table, so patterns keep the order in which the deck asked
            // for them.
            std::vector<PatternPoint>& table = freq->patterns.emplace_back();
            while (lines.next(line) && !blank(line)) {
                // The two angles come first and the total gain fifth. Stopping at five leaves the
                // rest of the line, which includes words, unread.
                std::vector<double> v = numbers(line, 5);
                if (v.size() != 5) return lineProblem("a pattern line", lines.number());
                table.push_back({v[0], v[1], v[4]});
            }
            if (table.empty()) return lineProblem("an empty pattern table", lines.number());
        }
    }
    // Tested before the lack of frequencies, so a run that broke off early is reported by its own
    // last words. Output of nothing but blanks counts as nothing written.
    if (!ended) {
        if (lastText.empty()) return std::string("the simulator wrote nothing");
        std::size_t first = lastText.find_first_not_of(" \t");
        return "the simulator stopped: " + std::string(lastText.substr(first));
    }
    if (out.frequencies.empty()) return std::string("the simulator's output has no frequency");
    return out;
}

} // namespace antena
