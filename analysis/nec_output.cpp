/*
 * Turns the text a simulator run prints into one record per frequency, and accepts it only when it
 * has the shape the deck asked for. The work takes two passes: the first walks the text line by
 * line and hangs each section it recognises on the latest frequency header; the second compares
 * the records with the deck's cards by position and replaces the printed angles with the exact
 * ones. Both report trouble as a Failure with a message, and the first failure ends the reading.
 * The count of power budgets lives only between the passes and is not part of what the caller
 * gets.
 */
#include "analysis/nec_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace antena {
namespace {

// Hands out views into the text rather than copies, so the text must outlive them. The main loop
// and the section loops of the parser share one instance: a line a section has taken is not seen
// again by the main loop.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        // The position can be one past the size after a last line without a newline, hence >= and
        // not ==. A text that ends in a newline gives no extra empty line.
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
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
        // Touching fields need no separator: in "1.5-20.0" the first read stops at the minus sign,
        // and the next one starts there.
        if (p == end) break;
        double value = 0;
        auto result = std::from_chars(p, end, value);
        // Text that is no number, or a value out of range, ends the reading without an error;
        // callers compare the size with what they wanted.
        if (result.ec != std::errc{}) break;
        out.push_back(value);
        p = result.ptr;
    }
    return out;
}

// The number is that of the last line read, counted from 1; when the text ends inside a section it
// is the text's last line.
Failure lineProblem(std::string_view what, int number) {
    return Failure{"the simulator's output does not read: " + std::string(what) + " at line " +
                   std::to_string(number)};
}

// The text as it reads, frequency by frequency, and how many power budgets each has.
struct Parsed {
    NecOutput output;
    // Parallel to output.frequencies. A frequency record has room for one budget, so a second
    // would overwrite the first unnoticed without this count.
    std::vector<int> budgets;
};

Result<Parsed> parsed(std::string_view text) {
    Parsed result;
    NecOutput& out = result.output;
    Lines lines(text);
    std::string_view line;
    std::string_view lastText;
    bool ended = false;
    // Looked up afresh for each section, since adding a frequency may move the records and leave
    // an older pointer dangling.
    auto current = [&]() -> FrequencyOutput* {
        return out.frequencies.empty() ? nullptr : &out.frequencies.back();
    };
    while (lines.next(line)) {
        // Kept for the message when the run breaks off: the last line with text on it that this
        // loop saw.
        if (!blank(line)) lastText = line;
        if (line.find("TOTAL RUN TIME") != std::string_view::npos) {
            ended = true;
        } else if (std::size_t at = line.find("FREQUENCY :"); at != std::string_view::npos) {
            // The 11 skips the label "FREQUENCY :" itself. The negated comparison below refuses a
            // NaN along with zero and negative values.
            std::vector<double> f = numbers(line.substr(at + 11), 1);
            if (f.size() != 1 || !(f[0] > 0)) return lineProblem("a frequency", lines.number());
            out.frequencies.push_back({f[0], {}, {}, {}});
            result.budgets.push_back(0);
        } else if (line.find("ANTENNA INPUT PARAMETERS") != std::string_view::npos) {
            FrequencyOutput* freq = current();
            if (!freq) return lineProblem("input parameters before any frequency", lines.number());
            // Two heading lines, then one line per source up to a blank line.
            for (int heading = 0; heading < 2; ++heading)
                if (!lines.next(line)) return lineProblem("input parameters", lines.number());
            while (lines.next(line) && !blank(line)) {
                std::vector<double> v = numbers(line, 8);
                if (v.size() != 8) return lineProblem("an input parameter line", lines.number());
                // The first six numbers are the tag, the segment, and the voltage and current as
                // real and imaginary parts; the impedance follows as the seventh and eighth.
                freq->feedImpedances.emplace_back(v[6], v[7]);
            }
            if (freq->feedImpedances.empty())
                return lineProblem("input parameters without a source", lines.number());
        } else if (line.find("POWER BUDGET") != std::string_view::npos) {
            FrequencyOutput* freq = current();
            if (!freq) return lineProblem("a power budget before any frequency", lines.number());
            // One line each, in this order; the efficiency after them is their ratio.
            struct Entry {
                std::string_view label;
                double PowerBudget::*field;
            };
            constexpr Entry entries[] = {{"INPUT POWER   =", &PowerBudget::input},
                                         {"RADIATED POWER=", &PowerBudget::radiated},
                                         {"STRUCTURE LOSS=", &PowerBudget::structureLoss},
                                         {"NETWORK LOSS  =", &PowerBudget::networkLoss}};
            for (const Entry& entry : entries) {
                // A missing line, a wrong label and an unreadable number all leave v empty, so one
                // test below covers the three.
                std::size_t label = std::string_view::npos;
                if (lines.next(line)) label = line.find(entry.label);
                std::vector<double> v;
                if (label != std::string_view::npos)
                    v = numbers(line.substr(label + entry.label.size()), 1);
                if (v.size() != 1) return lineProblem("a power budget", lines.number());
                freq->power.*entry.field = v[0];
            }
            ++result.budgets.back();
        } else if (line.find("RADIATION PATTERNS") != std::string_view::npos) {
            FrequencyOutput* freq = current();
            if (!freq) return lineProblem("a pattern before any frequency", lines.number());
            // A blank line and three heading lines, then one line per direction.
            for (int heading = 0; heading < 4; ++heading)
                if (!lines.next(line)) return lineProblem("a pattern table", lines.number());
            std::vector<PatternPoint>& table = freq->patterns.emplace_back();
            while (lines.next(line) && !blank(line)) {
                std::vector<double> v = numbers(line, 5);
                if (v.size() != 5) return lineProblem("a pattern line", lines.number());
                // The third and fourth columns are the partial gains; the fifth is the total.
                table.push_back({v[0], v[1], v[4]});
            }
            if (table.empty()) return lineProblem("an empty pattern table", lines.number());
        }
    }
    // The run time line closes a complete run. Without it the results read so far are discarded,
    // however many there are.
    if (!ended) {
        if (lastText.empty()) return Failure{"the simulator wrote nothing"};
        return Failure{"the simulator stopped: " + quotedLine(lastText)};
    }
    if (out.frequencies.empty()) return Failure{"the simulator's output has no frequency"};
    return result;
}

// The tolerance is 0.001 up to a magnitude of 1 and a thousandth of b beyond: 0.09 at 90 degrees.
// A NaN is never near.
bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-3 * std::max(1.0, std::fabs(b));
}

// The one check of what the simulator gave against what the deck asked; the pattern points
// then take the angles asked for.
Result<void> asAsked(Parsed& parsed, const std::vector<AskedFrequency>& asked) {
    // Edited in place: a failure part way leaves some angles already replaced, which does no harm
    // as the caller then drops the whole result.
    NecOutput& out = parsed.output;
    if (out.frequencies.size() != asked.size())
        return Failure{"the simulator gave " + std::to_string(out.frequencies.size()) +
                       " frequencies, not " + std::to_string(asked.size())};
    for (std::size_t i = 0; i < asked.size(); ++i) {
        FrequencyOutput& f = out.frequencies[i];
        const AskedFrequency& a = asked[i];
        // The header carries five digits.
        if (!(std::fabs(f.frequencyMHz - a.mhz) <= 1e-4 * std::fabs(a.mhz)))
            return Failure{"the simulator ran at another frequency than asked for"};
        const auto sources = static_cast<std::size_t>(a.sources);
        if (f.feedImpedances.size() != sources) {
            if (sources == 1) return Failure{"the simulator's output has no single feed point"};
            return Failure{"the simulator gave " + std::to_string(f.feedImpedances.size()) +
                           " feed points at one frequency, not " + std::to_string(sources)};
        }
        // A voltage source's run ends with the budget of its power.
        if (parsed.budgets[i] != (sources > 0 ? 1 : 0))
            return Failure{"the simulator gave " + std::to_string(parsed.budgets[i]) +
                           " power budgets at one frequency, not " +
                           std::to_string(sources > 0 ? 1 : 0)};
        if (f.patterns.size() != a.patterns.size())
            return Failure{"the simulator gave " + std::to_string(f.patterns.size()) +
                           " pattern tables at one frequency, not " +
                           std::to_string(a.patterns.size())};
        for (std::size_t t = 0; t < a.patterns.size(); ++t) {
            const PatternCard& card = a.patterns[t];
            std::vector<PatternPoint>& table = f.patterns[t];
            // A count of zero or less on the card stands for one direction.
            const auto thetas = static_cast<std::size_t>(std::max(1, card.thetaPoints));
            const std::size_t points =
                thetas * static_cast<std::size_t>(std::max(1, card.phiPoints));
            if (table.size() != points)
                return Failure{"a pattern table has " + std::to_string(table.size()) +
                               " points, not " + std::to_string(points)};
            // Theta goes round first.
            for (std::size_t k = 0; k < points; ++k) {
                // With 3 thetas, point 4 is theta index 1 at phi index 1.
                const std::size_t thetaIndex = k % thetas, phiIndex = k / thetas;
                // Start plus index times step, not a running sum, so rounding does not build up
                // along the table.
                const double theta = card.theta + static_cast<double>(thetaIndex) * card.thetaStep;
                const double phi = card.phi + static_cast<double>(phiIndex) * card.phiStep;
                if (!near(table[k].theta, theta) || !near(table[k].phi, phi))
                    return Failure{"a pattern table is not at the angles asked for"};
                table[k].theta = theta;
                table[k].phi = phi;
            }
        }
    }
    return {};
}

} // namespace

std::string quotedLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    line = line.substr(first, line.find_last_not_of(" \t\r\n") + 1 - first);
    if (line.size() <= longestQuotedLine) return std::string(line);
    // line[cut] is the first byte dropped, and exists because the line is longer than the limit.
    // If it continues a character, the cut moves back to that character's first byte: one of three
    // bytes at 199 to 201 gives a cut at 199. Three steps suffice for UTF-8's four-byte maximum,
    // and the bound keeps a run of stray continuation bytes from eating the quote.
    std::size_t cut = longestQuotedLine;
    // Back to the start of a character cut in two: its first bytes alone would read as noise.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80 &&
           longestQuotedLine - cut < 3)
        --cut;
    return std::string(line.substr(0, cut)) + "...";
}

Result<NecOutput> readNecOutput(std::string_view text, const NecDeck& asked) {
    Result<Parsed> read = parsed(text);
    if (!read) return read.failure();
    // Must come before the move below, since it writes the exact angles into the very records that
    // are returned.
    if (Result<void> shape = asAsked(*read, askedFrequencies(asked)); !shape)
        return shape.failure();
    return std::move(read->output);
}

} // namespace antena
