/*
 * Turns a design's stored dimensions into a list of pieces to cut, and prints that list as text,
 * as CSV rows or as comment cards in a deck. buildSheet fills the sheet in metres from the results
 * and any proven matches; retunedBuildSheet starts from the same sheet and replaces what the
 * optimiser changed. Units come in when the sheet is formatted, so both formatters work from one
 * set of figures. The `retuned` flag tells them to leave out the balun, and the text also prints
 * an extra digit for halves.
 */
#include "analysis/build_sheet.h"

#include "analysis/figures.h"
#include "analysis/formatted_text.h"
#include "portable/csv_text.h"

#include <cstdio>

namespace antena {
namespace {

std::string formName(MatchForm form) {
    switch (form) {
    case MatchForm::TransformerWithCapacitor: return "match A (transformer and capacitor)";
    case MatchForm::TransformerTrimmed: return "match B (trimmed element and transformer)";
    case MatchForm::Hairpin: return "match C (hairpin)";
    }
    return "match";
}

} // namespace

Result<void> checkBuildSheet(Single designMHz) {
    // The negated comparison also refuses a frequency that is not a number.
    if (!(designMHz > 0)) return Failure{"the frequency must be above zero to build an antenna"};
    return {};
}

// `study` may be null, which leaves the match list empty. The elements must come in boom order,
// since each spacing is taken from the one before.
BuildSheet buildSheet(Single designMHz, const AntennaResults& results, const MatchStudy* study) {
    BuildSheet sheet;
    sheet.designMHz = designMHz;
    double previous = 0;
    for (const YagiElement& e : yagiElements(results)) {
        sheet.elements.push_back({e.name, e.length, e.boomPosition, e.boomPosition - previous});
        previous = e.boomPosition;
    }
    const double driven = sheet.elements[drivenElement].length;
    // The gap is part of the tip-to-tip length, so it comes off before halving: with a gap of 0.01
    // m, an element of 1.01 m gives two halves of 0.5 m. An element no longer than the gap leaves
    // no halves.
    if (driven > feedGapMetres) sheet.drivenHalf = (driven - feedGapMetres) / 2;
    sheet.boom = results.overallLength;
    sheet.balun = results.length066;
    if (study) {
        for (const ProvenMatch& m : study->matches) {
            const std::string name = formName(m.form);
            // The transformer with a capacitor keeps the driven element already in the list; the
            // other forms change its length, so the new length and halves are listed with the
            // match.
            if (m.form != MatchForm::TransformerWithCapacitor) {
                sheet.match.push_back({name + ": driven element", m.drivenMetres, 1});
                if (m.drivenMetres > feedGapMetres)
                    sheet.match.push_back(
                        {name + ": driven element half", (m.drivenMetres - feedGapMetres) / 2, 2});
            }
            if (m.form == MatchForm::Hairpin) {
                sheet.match.push_back(
                    {name + ": hairpin, element to shorting bar", m.hairpinMetres, 1});
                // This spacing is kept in millimetres, unlike the other lengths, and the sheet
                // holds metres.
                sheet.match.push_back({name + ": hairpin legs apart, centre to centre",
                                       m.hairpinSpacingMm / 1000, 1});
            } else
                sheet.match.push_back(
                    {name + formattedText(": 75-ohm coax, velocity factor %g", coaxVelocityFactor),
                     m.transformerMetres, 2});
        }
    }
    return sheet;
}

// `retuned` must hold a length and a position for each element of the sheet, as they are read by
// index without a check, and `positionsM` must not be empty. No study is passed on, so the sheet
// has no match pieces.
BuildSheet retunedBuildSheet(Single designMHz, const AntennaResults& results,
                             const RetunedElements& retuned, int decimals) {
    BuildSheet sheet = buildSheet(designMHz, results);
    double previous = 0;
    for (std::size_t i = 0; i < sheet.elements.size(); ++i) {
        CutElement& e = sheet.elements[i];
        e.length = retuned.lengthsM[i];
        e.boomPosition = retuned.positionsM[i];
        e.spacing = e.boomPosition - previous;
        previous = e.boomPosition;
    }
    const double driven = sheet.elements[drivenElement].length;
    // buildSheet has already set the halves from the stored length. Without the reset they would
    // survive when the retuned element is no longer than the gap.
    sheet.drivenHalf.reset();
    if (driven > feedGapMetres) sheet.drivenHalf = (driven - feedGapMetres) / 2;
    sheet.boom = retuned.positionsM.back();
    // Nothing prints this zero: both formatters look at `retuned` before they mention the balun.
    sheet.balun = 0;
    sheet.retuned = true;
    sheet.decimals = decimals;
    return sheet;
}

std::string formatBuildSheet(const BuildSheet& s, Units units) {
    std::string out =
        formattedText("Cut list for %g MHz%s, in %s\n", s.designMHz,
                      s.retuned ? ", retuned on the same boom" : "",
                      units == Units::Metric ? "metres and millimetres" : "feet and inches");
    // A retuned length is cut to the last decimal, so its half takes one more.
    const int d = s.decimals, hd = s.retuned ? d + 1 : d;
    // The column widths are measured on a formatted zero, so the headings follow the units and the
    // number of decimals.
    const std::size_t w = lengthText(0, units, true, d).size();
    const std::size_t hw = lengthText(0, units, true, hd).size();
    out += "  " + padded("element", 15) + rightAligned("full length", w) + "  " +
           rightAligned("half", hw) + "  " + rightAligned("from the reflector", w) + '\n';
    for (const CutElement& e : s.elements) {
        // This half is plain tip to centre, with the feed gap still in it. For the driven element
        // the line below the table gives the pieces to cut, which are shorter by half the gap.
        out += "  " + padded(std::string(e.name), 15) + lengthText(e.length, units, true, d) +
               "  " + lengthText(e.length / 2, units, true, hd) + "  " +
               lengthText(e.boomPosition, units, true, d) + '\n';
    }
    // The screen's feed gap, in the sheet's units.
    const std::string gap = units == Units::Metric
                                ? formattedText("%d mm", feedGapMillimetres)
                                : fixedText(feedGapMetres / metresPerInch, 2) + " in";
    if (s.drivenHalf)
        out += "  driven element halves: 2 x " + lengthText(*s.drivenHalf, units, false, hd) +
               ", the " + gap + " feed gap between them\n";
    else
        out +=
            "  driven element halves: none, the " + gap + " feed gap is as long as the element\n";
    out += "  boom: " + lengthText(s.boom, units, false, d) + " from the reflector to director 3\n";
    if (s.retuned)
        out += formattedText("  feed: %g ohm coax straight across the feed gap, without the "
                             "%g:1 balun\n",
                             coaxImpedance, balunRatio);
    else
        out += "  balun: " + lengthText(s.balun, units) +
               formattedText(" of coax, velocity factor %g (half-wave %g:1 balun)\n",
                             coaxVelocityFactor, balunRatio);
    for (const CutPiece& p : s.match) {
        // Match pieces, like the balun, take lengthText's default precision and not the sheet's
        // decimals.
        out += "  " + p.what + ": ";
        if (p.count > 1) out += formattedText("%d x ", p.count);
        out += lengthText(p.length, units) + '\n';
    }
    return out;
}

std::string buildSheetCsvHeader(Units units) {
    return formattedText("entry,design_mhz,piece,count,length_%s\n", lengthSuffix(units));
}

std::string formatBuildSheetCsv(std::string_view entry, const BuildSheet& s, Units units) {
    std::string out;
    // The entry and the piece name go through the CSV quoting, as both can hold commas. The
    // frequency goes back to Single so that its shortest text is that of the stored value, without
    // the extra digits a double would show.
    auto row = [&](std::string_view what, int count, double metres) {
        appendCsvField(out, entry);
        out += ',';
        appendShortest(out, static_cast<Single>(s.designMHz));
        out += ',';
        appendCsvField(out, what);
        out += formattedText(",%d,", count);
        appendShortest(out, lengthFigure(metres, units));
        out += '\n';
    };
    for (const CutElement& e : s.elements) row(e.name, 1, e.length);
    if (s.drivenHalf) row("driven element half", 2, *s.drivenHalf);
    // Positions follow the lengths as rows of their own, with a suffix to the name, so that a row
    // carries a single length.
    for (const CutElement& e : s.elements)
        row(std::string(e.name) + " from the reflector", 1, e.boomPosition);
    row("boom", 1, s.boom);
    if (!s.retuned) row("balun", 1, s.balun);
    for (const CutPiece& p : s.match) row(p.what, p.count, p.length);
    return out;
}

NecDeck withSheet(NecDeck deck, std::string_view sheet) {
    for (std::size_t line = 0; line < sheet.size();) {
        // A last line without a newline runs to the end of the text. An empty line still becomes a
        // card, with empty text.
        std::size_t end = sheet.find('\n', line);
        if (end == std::string_view::npos) end = sheet.size();
        // Without the sheet's indent, so that the cards stay within 80 columns.
        std::string_view text = sheet.substr(line, end - line);
        // One indent of two spaces is taken off; any deeper spacing, as in the table's columns,
        // stays.
        if (text.substr(0, 2) == "  ") text.remove_prefix(2);
        deck.comments.emplace_back(text);
        line = end + 1;
    }
    return deck;
}

} // namespace antena
