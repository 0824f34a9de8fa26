/*
 * Turns a finished optimisation into text in three forms: a report with tables, a CSV header and
 * row, and a short summary. All three read the limits, figures and verdicts the optimiser left in
 * the RetunedDesign; the design's own verdicts are not stored there, so the report and the CSV row
 * get them by calling judge again with the same limits. The verdicts are used by position as SWR,
 * F/B, gain, the order judge returns. The band must hold at least one frequency, since its first
 * and last are read unchecked.
 */
#include "analysis/optimisation_report.h"

#include "analysis/figures.h"
#include "analysis/formatted_text.h"
#include "console/numeric_types.h"
#include "portable/csv_text.h"

#include <array>
#include <cmath>

namespace antena {
namespace {

// In the order of lengthsM and positionsM, whose index picks the name. The longest has 14
// characters, which fits the 15 of the report's first column.
constexpr std::array<std::string_view, yagiElementCount> elementNames = {
    "reflector", "driven element", "director 1", "director 2", "director 3"};

// An odd space left over goes in front: 4 characters in a width of 9 get 3 spaces before and 2
// after. Text as wide as the column or wider comes back unchanged.
std::string centred(const std::string& s, std::size_t width) {
    if (s.size() >= width) return s;
    const std::size_t before = (width - s.size() + 1) / 2;
    return std::string(before, ' ') + s + std::string(width - s.size() - before, ' ');
}

// A length in a table column: metres to the result's decimals, or feet and inches.
std::string lengthColumn(double metres, Units units, int decimals) {
    // The metric width leaves three characters before the point, so that values line up: with 3
    // decimals, 4.98 gives "  4.980 m".
    if (units == Units::Imperial) return lengthText(metres, units, true);
    return formattedText("%*.*f m", 4 + decimals, decimals, metres);
}

// A change of length: millimetres to what the decimals leave, or inches; no sign for none.
std::string changeText(double metres, Units units, int decimals) {
    const bool metric = units == Units::Metric;
    // Three of the decimals of a metre are used up by the step to millimetres: 3 decimals leave
    // whole millimetres, 4 leave one place, and fewer than 3 still give whole ones.
    const int places = metric ? std::max(0, decimals - 3) : 2;
    const double value = metric ? metres * 1000 : metres / metresPerInch;
    const double scale = std::pow(10.0, places);
    // Rounded before the sign is chosen, because %+ would print a change of -0.4 mm as "-0". Here
    // it becomes zero and takes the branch without a sign.
    const double shown = std::round(value * scale) / scale;
    const char* unit = metric ? "mm" : "in";
    if (shown == 0) return formattedText("%.*f %s", places, 0.0, unit);
    return formattedText("%+.*f %s", places, shown, unit);
}

// Both forms are six characters wide, so an infinite SWR keeps the table's last column aligned.
std::string swrText(double swr) {
    return std::isfinite(swr) ? formattedText("%6.2f", swr) : std::string("   inf");
}

double frontToBack(const BandPoint& p) {
    return p.forwardGainDbi - p.backGainDbi;
}

// The '>' marks the row whose frequency equals gainMHz exactly, with no tolerance.
std::string bandTable(const std::vector<BandPoint>& figures, double gainMHz, double lineOhm) {
    std::string out = "      MHz   gain    F/B   feed impedance   SWR\n"
                      "             dBi     dB              ohm   50 ohm\n";
    for (const BandPoint& p : figures) {
        // The reactance's sign is printed apart from its size, so that the size keeps its own
        // column: -12.3 appears as "- 12.3j".
        const double x = p.feedOhm.imag();
        out +=
            formattedText("%c %8.3f %6.2f %6.2f  %6.1f %c %5.1fj ",
                          p.frequencyMHz == gainMHz ? '>' : ' ', p.frequencyMHz, p.forwardGainDbi,
                          frontToBack(p), p.feedOhm.real(), x < 0 ? '-' : '+', std::fabs(x));
        out += swrText(swrAgainst(p.feedOhm, lineOhm)) + '\n';
    }
    return out;
}

const char* goalName(GoalKind kind) {
    switch (kind) {
    case GoalKind::Swr: return "SWR";
    case GoalKind::FrontToBack: return "F/B";
    case GoalKind::Gain: return "gain";
    }
    return "";
}

// The figure as a verdict gives it, with its unit.
std::string figureText(GoalKind kind, double value) {
    // Only the SWR needs its own word for infinity. An F/B or gain of -infinity, as judge gives
    // when it has no usable figure, goes through %.2f and reads "-inf".
    if (kind == GoalKind::Swr) return std::isfinite(value) ? formattedText("%.2f", value) : "inf";
    return formattedText(kind == GoalKind::Gain ? "%.2f dBi" : "%.2f dB", value);
}

std::string shortfallText(const GoalVerdict& v) {
    // An infinite SWR misses its limit by an infinite amount, which the text gives as "far".
    if (v.kind == GoalKind::Swr)
        return std::isfinite(v.shortfall) ? formattedText("%.2f", v.shortfall) : "far";
    return formattedText("%.2f dB", v.shortfall);
}

std::string runsText(int runs) {
    return formattedText("%d run%s", runs, runs == 1 ? "" : "s");
}

// The ends are rounded to a kilohertz. Front and back are the lowest and highest frequency because
// bandMHz is ascending.
std::string bandText(const OptimisationGoals& goals) {
    return formattedText("%g to %g MHz", std::round(goals.bandMHz.front() * 1000) / 1000,
                         std::round(goals.bandMHz.back() * 1000) / 1000);
}

} // namespace

// Goes through the verdicts in their stored order, so the goals are named as SWR, F/B, gain. The
// separator is added only once something stands before it.
std::string missedGoalsText(const RetunedDesign& d) {
    std::string out;
    for (const GoalVerdict& v : d.result.verdicts) {
        if (v.met()) continue;
        if (!out.empty()) out += ", ";
        out += std::string(goalName(v.kind)) + " by " + shortfallText(v);
    }
    return out;
}

std::string formatRetuneReport(const RetunedDesign& d, Units units) {
    const OptimisationResult& r = d.result;
    std::string out = formattedText(
        "Five-element Yagi for %g MHz, retuned on the same boom: %g mm aluminium elements, %d "
        "segments each, free space (nec2c, %s)\n",
        d.designMHz, r.design.diameterMm, d.segments, runsText(r.runs).c_str());

    // Widths are measured on sample texts, so they follow the units and decimals. In metres with 3
    // decimals, "  0.000 m" gives 9 + 2 = 11 and "-9999 mm" gives 8 + 2 = 10, so a group of three
    // columns is 32 wide.
    const std::size_t lw = lengthColumn(0, units, d.decimals).size() + 2;
    const std::size_t cw = changeText(-9.999, units, d.decimals).size() + 2;
    const std::string group =
        rightAligned("design", lw) + rightAligned("retuned", lw) + rightAligned("change", cw);
    std::string heading = "  " + padded("", 15) + centred("length", group.size()) +
                          centred("from the reflector", group.size());
    // centred pads on the right as well; the cut keeps trailing spaces out of the report.
    heading.erase(heading.find_last_not_of(' ') + 1);
    out += heading + '\n';
    out += "  " + padded("element", 15) + group + group + '\n';
    for (std::size_t i = 0; i < yagiElementCount; ++i) {
        out += "  " + padded(std::string(elementNames[i]), 15);
        // Lengths first, then places, under the two headings above. Both groups use the same three
        // widths, so one loop body serves for both.
        for (const auto& [design, retuned] :
             {std::pair(r.design.lengthsM[i], r.best.lengthsM[i]),
              std::pair(r.design.positionsM[i], r.best.positionsM[i])})
            out += rightAligned(lengthColumn(design, units, d.decimals), lw) +
                   rightAligned(lengthColumn(retuned, units, d.decimals), lw) +
                   rightAligned(changeText(retuned - design, units, d.decimals), cw);
        out += '\n';
    }

    const double line = r.limits.referenceOhm;
    out += "As designed:\n" + bandTable(r.designFigures, d.goals.gainMHz, line);
    out += "Retuned:\n" + bandTable(r.bestFigures, d.goals.gainMHz, line);

    // Judged against the limits the result was held to, not the search's stricter ones, so that
    // designVerdicts[k] and r.verdicts[k] are the same goal under the same limit. With no design
    // figures, after a stop before the first run, judge gives infinite worst values rather than
    // failing.
    const GoalVerdicts designVerdicts = judge(d.goals, r.limits, r.designFigures);
    out += "Goals from " + bandText(d.goals) + " (the SWR at the plain driven element):\n";
    for (std::size_t k = 0; k < r.verdicts.size(); ++k) {
        const GoalVerdict& v = r.verdicts[k];
        std::string goal, figure;
        switch (v.kind) {
        case GoalKind::Swr:
            goal = formattedText("SWR at most %g against %g ohm", v.limit, line);
            figure = formattedText("worst %s at %.3f MHz (as designed %s)",
                                   figureText(v.kind, v.worst).c_str(), v.worstAtMHz,
                                   figureText(v.kind, designVerdicts[k].worst).c_str());
            break;
        case GoalKind::FrontToBack:
            goal = formattedText("F/B at least %g dB", v.limit);
            figure = formattedText("worst %s at %.3f MHz (as designed %s)",
                                   figureText(v.kind, v.worst).c_str(), v.worstAtMHz,
                                   figureText(v.kind, designVerdicts[k].worst).c_str());
            break;
        case GoalKind::Gain:
            // The limit already follows from the design's gain, so no "as designed" figure is
            // added: 10.2 dBi with 0.5 dB allowed gives at least 9.70 dBi.
            goal = formattedText("gain at %g MHz at least %.2f dBi, %g dB below the design's",
                                 d.goals.gainMHz, v.limit, d.goals.maxGainLossDb);
            figure = figureText(v.kind, v.worst);
            break;
        }
        out += "  " + goal + ": " +
               (v.met() ? std::string("met") : "missed by " + shortfallText(v)) + ", " + figure +
               '\n';
    }
    // The order of these cases matters. A stopped run may also have met its goals, and being
    // stopped is reported first; before that comes the case where the best figures are from the
    // search's coarser model, told by a segment count other than the design's.
    if (r.stopped && r.bestSegments != d.segments)
        out += formattedText("warning: stopped after %s: the best so far, with the figures "
                             "of the search's %d-segment model (not checked on the full one)\n",
                             runsText(r.runs).c_str(), r.bestSegments);
    else if (r.stopped)
        out +=
            formattedText("warning: stopped after %s: the best so far\n", runsText(r.runs).c_str());
    else if (r.met)
        out += formattedText("Every goal met: feed it with %g ohm coax straight across the feed "
                             "gap, without the %g:1 balun.\n",
                             line, balunRatio);
    else
        out += formattedText("warning: not every goal was met (%s): this is the best of %s "
                             "(--budget %d)\n",
                             missedGoalsText(d).c_str(), runsText(r.runs).c_str(), d.budget);
    return out;
}

// The columns must stay in step with formatRetuneCsv, which writes its fields without names: 10
// for the entry and outcome, 5 lengths, 4 places and 8 figures, 27 in all. The reflector has no
// place column, as the places are measured from it.
std::string retuneCsvHeader(Units units) {
    const char* u = lengthSuffix(units);
    std::string header = "entry,design_mhz,diameter_mm,segments,band_low_mhz,band_high_mhz,"
                         "gain_mhz,runs,outcome,missed";
    for (const char* name : {"reflector", "driven", "director1", "director2", "director3"})
        header += formattedText(",%s_%s", name, u);
    for (const char* name : {"driven", "director1", "director2", "director3"})
        header += formattedText(",%s_from_reflector_%s", name, u);
    header += ",worst_swr_50,worst_swr_mhz,worst_front_to_back_db,worst_front_to_back_mhz,"
              "gain_dbi,design_worst_swr_50,design_worst_front_to_back_db,design_gain_dbi\n";
    return header;
}

std::string formatRetuneCsv(const RetunedDesign& d, Units units) {
    const OptimisationResult& r = d.result;
    std::string out;
    appendCsvField(out, d.entry);
    // Writes the comma before the value, even when there is no value to write: an infinite or NaN
    // figure leaves an empty field, and the columns after it do not shift.
    auto number = [&out](double v) {
        out += ',';
        if (std::isfinite(v)) appendShortest(out, v);
    };
    out += ',';
    appendShortest(out, static_cast<Single>(d.designMHz));
    number(r.design.diameterMm);
    number(d.segments);
    number(d.goals.bandMHz.front());
    number(d.goals.bandMHz.back());
    number(d.goals.gainMHz);
    number(r.runs);
    // Stopped outranks met, as in the report.
    out += r.stopped ? ",stopped" : r.met ? ",met" : ",missed";
    out += ',';
    bool first = true;
    for (const GoalVerdict& v : r.verdicts) {
        if (v.met()) continue;
        // Semicolons keep several missed goals in one CSV field, as in "swr;gain"; with none
        // missed the field is empty.
        out += first ? "" : ";";
        out += v.kind == GoalKind::Swr           ? "swr"
               : v.kind == GoalKind::FrontToBack ? "front_to_back"
                                                 : "gain";
        first = false;
    }
    for (double length : r.best.lengthsM) number(lengthFigure(length, units));
    // Starts after the reflector, to match the four place columns of the header.
    for (std::size_t i = 1; i < yagiElementCount; ++i)
        number(lengthFigure(r.best.positionsM[i], units));
    // As the analysis's CSV gives them: SWR to four digits, F/B to a hundredth of a dB, the
    // gains as the simulator printed them.
    auto swr = [&out](double v) {
        out += ',';
        if (std::isfinite(v)) out += formattedText("%.4g", v);
    };
    auto decibels = [&out](double v) {
        out += ',';
        if (std::isfinite(v)) out += formattedText("%.2f", v);
    };
    // The design's worst figures, from the same limits as the verdicts beside them. The indices
    // below are judge's order: 0 SWR, 1 F/B, 2 gain.
    const GoalVerdicts designVerdicts = judge(d.goals, r.limits, r.designFigures);
    swr(r.verdicts[0].worst);
    number(r.verdicts[0].worstAtMHz);
    decibels(r.verdicts[1].worst);
    number(r.verdicts[1].worstAtMHz);
    number(r.verdicts[2].worst);
    swr(designVerdicts[0].worst);
    decibels(designVerdicts[1].worst);
    number(designVerdicts[2].worst);
    out += '\n';
    return out;
}

// Each string is one line without a line break, so that it can become a single CM card; the goals
// are therefore split over two strings. The third gives the outcome, with a stop again taking
// precedence over goals met.
std::vector<std::string> retuneSummary(const RetunedDesign& d) {
    const OptimisationResult& r = d.result;
    std::vector<std::string> lines = {
        formattedText("Retuned on the same boom for %s: SWR at most %g against %g ohm",
                      bandText(d.goals).c_str(), r.limits.maxSwr, r.limits.referenceOhm),
        formattedText("at the driven element, F/B at least %g dB, at %g MHz a gain of at least "
                      "%.2f dBi",
                      r.limits.minFrontToBackDb, d.goals.gainMHz, r.limits.minGainDbi)};
    if (r.stopped)
        lines.push_back(formattedText("Stopped after %d runs: the best so far", r.runs));
    else if (r.met)
        lines.push_back(formattedText("Every goal met in %d runs", r.runs));
    else
        lines.push_back(
            formattedText("Not every goal met in %d runs: %s", r.runs, missedGoalsText(d).c_str()));
    return lines;
}

} // namespace antena
