/*
 * Turns a finished match study into text and simulates nothing itself. formatMatchReport writes
 * the report to be read: the forms with their dimensions, a table of SWR, the bands, the notes and
 * the balun's warning. matchCsvColumns and matchCsvFields write the header and one row of a CSV;
 * both go through allForms in the same order and must stay in step, column for column. The report
 * takes the presence of the balun's advice as the sign that forms were designed, while the CSV
 * pair is told by withMatches. The helpers in the first unnamed namespace word single figures,
 * those in the second write CSV cells.
 */
#include "analysis/match_report.h"

#include "analysis/formatted_text.h"
#include "portable/csv_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace antena {
namespace {

std::string impedance(std::complex<double> z) {
    // A reactance tuned out within the last digit is shown as +0.0, not -0.0.
    const double x = std::fabs(z.imag()) < 0.05 ? 0.0 : z.imag();
    // The plus flag makes the sign of the reactance join the two parts: 27.6 and -53 give "27.6
    // -53.0j ohm".
    return formattedText("%.1f %+.1fj ohm", z.real(), x);
}

// The sign of the difference goes into the word and the figure is printed without it: -0.033 m
// gives "33 mm shorter" or "1.30 in shorter". A difference of exactly zero reads as longer.
std::string change(double metres, Units units) {
    const char* way = metres < 0 ? "shorter" : "longer";
    return units == Units::Metric
               ? formattedText("%.0f mm %s", std::fabs(metres) * 1000, way)
               : formattedText("%.2f in %s", std::fabs(metres) / metresPerInch, way);
}

char letter(MatchForm form) {
    switch (form) {
    case MatchForm::TransformerWithCapacitor: return 'A';
    case MatchForm::TransformerTrimmed: return 'B';
    case MatchForm::Hairpin: return 'C';
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new form is not given its letter.
    return '?';
}

// The pointer leads into the study's own vector, so it holds only while the study lives and its
// matches are not changed. Null means that the form was not designed for this feed.
const ProvenMatch* find(const MatchStudy& s, MatchForm form) {
    for (const ProvenMatch& m : s.matches)
        if (m.form == form) return &m;
    return nullptr;
}

// A "<" or ">" before an edge says that the sweep ended there with the SWR still below the limit,
// so the true band reaches further.
std::string bandText(const std::optional<Band>& b, double designMHz) {
    if (!b) return "none in the sweep";
    std::string out = formattedText("%s%.3f-%s%.3f MHz", b->lowAtSweepEnd ? "<" : "", b->lowMHz,
                                    b->highAtSweepEnd ? ">" : "", b->highMHz);
    // The width is given only for a band that holds the design frequency: 14.000 to 14.350 adds
    // "(350 kHz)", and a band 12.5 MHz wide adds "(12.5 MHz)".
    if (b->holdsDesign)
        out += b->highMHz - b->lowMHz < 10
                   ? formattedText(" (%.0f kHz)", (b->highMHz - b->lowMHz) * 1000)
                   : formattedText(" (%.1f MHz)", b->highMHz - b->lowMHz);
    else
        out += formattedText(", not at %g", designMHz);
    return out;
}

// A capacitance in whole pF; below smallestCapacitorPf (no part to build) two digits, never 0.
std::string capacitorText(double pf) {
    // 0.347 gives "0.35 pF" and 47.3 gives "47 pF".
    return pf < smallestCapacitorPf ? formattedText("%.2g pF", pf) : formattedText("%.0f pF", pf);
}

// A hairpin's spacing: millimetres, or inches.
std::string spacingText(double mm, Units units) {
    return units == Units::Metric ? formattedText("%g mm", mm)
                                  : fixedText(mm / 1000 / metresPerInch, 2) + " in";
}

std::string transformerText(const ProvenMatch& m, Units units) {
    // 37.5 squared over 50 is 28.125 ohm. The SWR below is taken from the feed's resistance alone,
    // because the capacitor or the trimming has removed the reactance before the line begins; a
    // feed of 22.5 ohm would leave 28.125 / 22.5 = 1.25.
    const double matched = quarterWaveMatchedLoad(transformerImpedance);
    return "a quarter wave of two 75-ohm coax lines in parallel (37.5 ohm), each " +
           lengthText(m.transformerMetres, units) +
           formattedText(" long, velocity factor %g (solid PE); it matches %.1f ohm to 50, so this "
                         "feed leaves SWR %.2f",
                         coaxVelocityFactor, matched, standingWaveRatio(m.feed.real(), matched));
}

// Words to lines of at most `width`, the first after `first`, the others indented.
std::string wrapped(std::string_view first, std::string_view words, std::size_t width = 92) {
    std::string out(first);
    std::size_t column = first.size();
    // The indent is as wide as the label, so continued lines start under the first word of the
    // text.
    const std::size_t indent = first.size();
    while (!words.empty()) {
        std::size_t end = words.find(' ');
        std::string_view word = words.substr(0, end);
        words = end == std::string_view::npos ? std::string_view() : words.substr(end + 1);
        // Two blanks in a row give an empty word; skipping it reduces them to one.
        if (word.empty()) continue;
        // A figure stays on the line of its unit ("0.343 m", "(33 mm)", "27.6 +53.0j").
        const bool afterFigure =
            !out.empty() && std::isdigit(static_cast<unsigned char>(out.back()));
        // The width counts the joining blank: at column 85 a word of six letters still fits in 92,
        // one of seven goes to the next line. A line without a word yet is not broken, so an
        // overlong word does not leave an empty line before it. A unit kept with its figure may
        // run past the width.
        if (column > indent && column + 1 + word.size() > width && !afterFigure) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + '\n';
}

} // namespace

// The plain sweep must hold at least one step, as its first and last frequencies are printed. The
// rows for the design and for each form come from the same two lambdas, so they share one layout.
std::string formatMatchReport(const MatchStudy& s, double designMHz,
                              const std::vector<double>& frequencies, Units units) {
    std::string out;
    // The study carries the balun's advice together with the matches. Testing it, and not whether
    // the list of matches is empty, keeps the heading when no form applied to the feed.
    const bool forms = s.balun.has_value();
    if (forms) {
        out += wrapped("",
                       formattedText("Match to 50 ohm coax at %g MHz, the feed being ", designMHz) +
                           impedance(s.feed) + "; each form simulated again with it in the model:");
        for (const ProvenMatch& m : s.matches) {
            std::string line;
            // In form A the current follows from I = sqrt(P / R): a feed of 25 +30j ohm carries 2
            // A at 100 W, which puts 60 V rms across the capacitor. The feed's resistance must
            // therefore be above zero.
            switch (m.form) {
            case MatchForm::TransformerWithCapacitor:
                // What the capacitor must take: the feed current at 100 W across its reactance.
                line = capacitorText(m.capacitorPf) +
                       formattedText(" in series at the feed (%.0f V rms across it at 100 W",
                                     std::sqrt(100 / m.feed.real()) * std::fabs(m.feed.imag())) +
                       (m.buildable ? std::string("), then ")
                                    : formattedText("; below %g pF, less than the feed's own "
                                                    "stray capacitance, it is no part to build), "
                                                    "then ",
                                                    smallestCapacitorPf)) +
                       transformerText(m, units);
                break;
            case MatchForm::TransformerTrimmed:
                // The feed given here is that of the trimmed element, not the design's feed in the
                // heading.
                line = "the driven element trimmed to resonance at " +
                       lengthText(m.drivenMetres, units) + ", " +
                       change(m.drivenMetres - s.designedDriven, units) + ", feed " +
                       impedance(m.feed) + ", then " + transformerText(m, units);
                break;
            case MatchForm::Hairpin:
                line =
                    "the driven element shortened to " + lengthText(m.drivenMetres, units) + ", " +
                    change(m.drivenMetres - s.designedDriven, units) + ", feed " +
                    impedance(m.feed) +
                    (m.hairpinAsLine ? ", and a hairpin across the feed: "
                                     : " without the hairpin, and a hairpin across the feed "
                                       "gap: ") +
                    formattedText("%g mm rod, legs ", hairpinRodMm) +
                    spacingText(m.hairpinSpacingMm, units) +
                    formattedText(" apart centre to centre (a %.0f ohm line), ", m.hairpinLineOhm) +
                    lengthText(m.hairpinMetres, units) + " from the element to the shorting bar";
                // Only a hairpin modelled as wires has a simulated length to set beside the
                // formula's, so hairpinLineMetres is quoted in that case alone.
                if (m.hairpinAsLine)
                    line += formattedText(", as a line in the model (beside %g mm elements the %d "
                                          "mm feed gap is too narrow for its wires)",
                                          s.diameterMm, feedGapMillimetres);
                else
                    line += ", both lengths found with the hairpin's wires in the model (the "
                            "line's formula gives " +
                            lengthText(m.hairpinLineMetres, units) + ")";
                break;
            }
            // The remark names the other of A and B and why it is preferred. A form A whose
            // capacitor is too small to build reads "(not proposed: B can be built)"; one that
            // merely matches worse reads "(not proposed: B matches better)".
            if (!m.proposed)
                line = formattedText("(not proposed: %c %s) ",
                                     m.form == MatchForm::TransformerTrimmed ? 'A' : 'B',
                                     m.buildable ? "matches better" : "can be built") +
                       line;
            out += wrapped(formattedText("  %c  ", letter(m.form)), line);
        }
    }
    out += "  SWR against 50 ohm ";
    // Index size / 2 is the middle of an odd count: the third of five, which is where
    // sweepFrequencies puts the design frequency. The ">" is joined to the number before padding,
    // so it stands directly against it.
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        out += formattedText(
            " %8s", formattedText("%s%.3f", i == frequencies.size() / 2 ? ">" : "", frequencies[i])
                        .c_str());
    out += '\n';
    auto swrRow = [&](const std::string& name, const SwrSweep& sweep) {
        out += "  " + padded(name, 18);
        for (double f : frequencies) {
            auto swr = swrAt(sweep, f);
            // A dash as wide as a figure stands where the sweep has no value at this frequency or
            // the SWR is infinite, so the later columns keep their places.
            out += swr && std::isfinite(*swr) ? formattedText(" %8.2f", *swr)
                                              : std::string("        -");
        }
        out += '\n';
    };
    swrRow("as designed", s.plain.steps);
    for (const ProvenMatch& m : s.matches)
        swrRow(formattedText("through %c", letter(m.form)), m.proof.steps);
    out += formattedText("  bandwidth (sweep of %.3f-%.3f MHz)\n", s.plain.steps.mhz.front(),
                         s.plain.steps.mhz.back());
    auto bandRow = [&](const std::string& name, const Bandwidth& b) {
        out += "  " + padded(name, 18) + "SWR < 2: " + bandText(b.below2, designMHz) +
               "; SWR < 1.5: " + bandText(b.below15, designMHz) + '\n';
    };
    bandRow("as designed", s.plain.bands);
    for (const ProvenMatch& m : s.matches)
        bandRow(formattedText("through %c", letter(m.form)), m.proof.bands);
    // Notes are not wrapped: each stays on one line, whatever its length.
    for (const std::string& note : s.notes) out += "note: " + note + '\n';
    if (s.balun) {
        const BalunAdvice& a = *s.balun;
        out += formattedText(
            "warning: the screen's 4:1 balun needs %.0f ohm at the element: the feed's "
            "%.1f ohm (its reactance tuned out) needs a step-up of %.1f; a folded driven "
            "element (4x) gives SWR %.1f through the balun, a three-wire one (9x) %.1f\n",
            balunFeedImpedance, a.resistance, a.stepUp, a.swrFolded, a.swrThreeWire);
    }
    return out;
}

namespace {

// This order is the order of the CSV columns and of the fields under them. A new form has to be
// added here as well as to letter and formKey.
constexpr MatchForm allForms[] = {MatchForm::TransformerWithCapacitor,
                                  MatchForm::TransformerTrimmed, MatchForm::Hairpin};

const char* formKey(MatchForm form) {
    switch (form) {
    case MatchForm::TransformerWithCapacitor: return "match_a";
    case MatchForm::TransformerTrimmed: return "match_b";
    case MatchForm::Hairpin: return "match_c";
    }
    return "match";
}

// For "plain" this gives plain_swr2_low_mhz, plain_swr2_high_mhz, then the same two for swr15.
// appendBandFields must write its four values in this order.
void appendBandColumns(std::string& out, const char* key) {
    for (const char* band : {"swr2", "swr15"})
        for (const char* edge : {"low", "high"})
            out += formattedText(",%s_%s_%s_mhz", key, band, edge);
}

// A null sweep stands for a form that was not designed; the default Bandwidth then leaves the four
// fields empty.
void appendBandFields(std::string& out, const SweptSwr* sweep) {
    Bandwidth b;
    if (sweep) b = sweep->bands;
    // The commas are written whether or not there is a band, otherwise the later fields would
    // slide under the wrong names. An edge that is merely the sweep's end is written as a plain
    // number, without the report's "<" or ">".
    for (const std::optional<Band>* band : {&b.below2, &b.below15}) {
        out += ',';
        if (*band) out += formattedText("%.4f", (*band)->lowMHz);
        out += ',';
        if (*band) out += formattedText("%.4f", (*band)->highMHz);
    }
}

// The comma comes first, so a missing or infinite value leaves an empty cell and the row keeps its
// count of fields.
void appendNumber(std::string& out, std::optional<double> value, const char* pattern = "%.4g") {
    out += ',';
    if (value && std::isfinite(*value)) out += formattedText(pattern, *value);
}

} // namespace

// The text begins with a comma because it is appended to columns already there. Units change the
// suffix of the length columns, and matchCsvFields must be called with the same units and
// withMatches.
std::string matchCsvColumns(bool withMatches, Units units) {
    std::string out;
    const char* u = lengthSuffix(units);
    if (withMatches) {
        for (MatchForm f : allForms) out += formattedText(",swr_%s", formKey(f));
        out +=
            formattedText(",match_a_capacitor_pf,match_a_line_%s,match_b_driven_%s,match_b_line_%s,"
                          "match_c_driven_%s,match_c_hairpin_%s,match_c_hairpin_ohm",
                          u, u, u, u, u);
    }
    appendBandColumns(out, "plain");
    if (withMatches)
        for (MatchForm f : allForms) appendBandColumns(out, formKey(f));
    return out;
}

// Only the SWR fields depend on frequencyMHz; the dimensions and the bands repeat on each row of
// the same study.
std::string matchCsvFields(const MatchStudy& s, bool withMatches, double frequencyMHz,
                           Units units) {
    std::string out;
    if (withMatches) {
        for (MatchForm f : allForms) {
            const ProvenMatch* m = find(s, f);
            appendNumber(out, m ? swrAt(m->proof.steps, frequencyMHz) : std::nullopt);
        }
        const ProvenMatch* a = find(s, MatchForm::TransformerWithCapacitor);
        const ProvenMatch* b = find(s, MatchForm::TransformerTrimmed);
        const ProvenMatch* c = find(s, MatchForm::Hairpin);
        // The member pointer picks the dimension, so one lambda serves the three forms and turns a
        // form that is absent into an empty cell.
        auto length = [&](const ProvenMatch* m, double ProvenMatch::*field) {
            return m ? std::optional<double>(lengthFigure(m->*field, units)) : std::nullopt;
        };
        // Below 1 pF two significant digits, never a 0.0.
        appendNumber(out, a ? std::optional<double>(a->capacitorPf) : std::nullopt,
                     a && a->capacitorPf < smallestCapacitorPf ? "%.2g" : "%.1f");
        appendNumber(out, length(a, &ProvenMatch::transformerMetres), "%.5g");
        appendNumber(out, length(b, &ProvenMatch::drivenMetres), "%.5g");
        appendNumber(out, length(b, &ProvenMatch::transformerMetres), "%.5g");
        appendNumber(out, length(c, &ProvenMatch::drivenMetres), "%.5g");
        appendNumber(out, length(c, &ProvenMatch::hairpinMetres), "%.5g");
        appendNumber(out, c ? std::optional<double>(c->hairpinLineOhm) : std::nullopt, "%.1f");
    }
    appendBandFields(out, &s.plain);
    if (withMatches)
        for (MatchForm f : allForms) {
            const ProvenMatch* m = find(s, f);
            appendBandFields(out, m ? &m->proof : nullptr);
        }
    return out;
}

} // namespace antena
