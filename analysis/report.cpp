/*
 * Turns an analysed design into text, either a table for reading or CSV rows. formatReport writes
 * the free-space sweep row by row, then the warnings, and hands on to formatGroundReport and
 * formatMatchReport when the design carries those results. formatCsvRows puts the same sweep on
 * one line per frequency, with the ground figures and match fields at the end of that line. Its
 * field order has to agree with analysisCsvHeader and analysisCsvHeaderWith, because nothing in
 * the code ties rows and header together.
 */
#include "analysis/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "analysis/formatted_text.h"
#include "analysis/match_report.h"
#include "console/numeric_types.h"
#include "portable/csv_text.h"

namespace antena {
namespace {

// Five characters with or without a width, so the columns to the right stay in line; a missing
// width shows as a dash.
std::string widthText(const std::optional<double>& width) {
    return width ? formattedText("%5.0f", *width) : std::string("    -");
}

// A value that is not finite prints as inf, padded to the same six characters as a finite one.
std::string swrText(double swr) {
    return std::isfinite(swr) ? formattedText("%6.2f", swr) : std::string("   inf");
}

} // namespace

// The ground section needs only d.ground; the match section needs both a study and a request that
// wants it reported.
std::string formatReport(const AnalysedDesign& d) {
    std::string out = formattedText(
        "Five-element Yagi for %g MHz%s: %g mm aluminium elements, %d segments "
        "each, free space (nec2c)\n",
        d.designMHz, d.retuned ? ", retuned on the same boom" : "", d.diameterMm, d.segments);
    bool marked = false;
    out += "      MHz   gain    F/B   feed impedance   SWR    SWR via  -3 dB width, deg\n"
           "             dBi     dB              ohm   50 ohm 4:1 balun  azim.  elev.\n";
    // The > goes to the middle row by position, index 2 of five, and not by comparing frequencies.
    for (std::size_t i = 0; i < d.sweep.size(); ++i) {
        const AnalysisFigures& a = d.sweep[i];
        // The sign is printed apart from the magnitude to keep the column aligned: -12.34 shows as
        // a minus, a gap and 12.3j.
        const double x = a.feedImpedance.imag();
        out +=
            formattedText("%c %8.3f %6.2f %6.2f  %6.1f %c %5.1fj",
                          i == d.sweep.size() / 2 ? '>' : ' ', a.frequencyMHz, a.forwardGainDbi,
                          a.frontToBackDb, a.feedImpedance.real(), x < 0 ? '-' : '+', std::fabs(x));
        out += ' ' + swrText(a.swr50) + "    " + swrText(a.swrBalun) + "  " +
               widthText(a.horizontal.beamwidth) + "  " + widthText(a.vertical.beamwidth);
        const std::vector<std::string> marks = rowMarks(a);
        for (std::size_t m = 0; m < marks.size(); ++m) out += (m ? ", " : "  ! ") + marks[m];
        // Remembered across the rows, so the legend under the table appears once, and only if some
        // row has a mark.
        marked = marked || !marks.empty();
        out += '\n';
    }
    if (marked)
        out += "  (! marks a row whose main lobe is not forward, whose gain forward is below a "
               "dipole's or whose radiation efficiency is low)\n";
    for (const std::string& w : designWarnings(atDesign(d), !d.retuned))
        out += "warning: " + w + '\n';
    if (d.ground) out += formatGroundReport(d);
    if (d.study && d.studyRequest.reported()) {
        std::vector<double> frequencies;
        for (const AnalysisFigures& a : d.sweep) frequencies.push_back(a.frequencyMHz);
        out += formatMatchReport(*d.study, d.designMHz, frequencies, d.studyRequest.units);
    }
    return out;
}

namespace {
std::string groundHeading(const GroundModel& g) {
    // The constants have no meaning for perfect ground, so they are neither read nor printed.
    if (g.perfect) return formattedText("%g m over perfect ground", g.heightM);
    // An exact comparison: the heading says average only when both values equal the constants to
    // the last bit.
    const bool average = g.relativePermittivity == averageGroundPermittivity &&
                         g.conductivity == averageGroundConductivity;
    return formattedText("%g m over %sground (dielectric constant %g, %g S/m)", g.heightM,
                         average ? "average " : "", g.relativePermittivity, g.conductivity);
}
} // namespace

// Reads d.ground without testing it, so the caller must make sure it is set, as formatReport does.
// An empty groundSweep still gives the headings and the closing note.
std::string formatGroundReport(const AnalysedDesign& d) {
    std::string out = "Horizontal at " + groundHeading(*d.ground) + ":\n";
    out += "      MHz   gain  take-off   F/B   feed impedance   SWR   -3 dB\n"
           "             dBi  elev. deg   dB              ohm   50 ohm  el. deg\n";
    bool marked = false;
    for (std::size_t i = 0; i < d.groundSweep.size(); ++i) {
        const GroundFigures& g = d.groundSweep[i];
        const double x = g.feedImpedance.imag();
        out += formattedText("%c %8.3f %6.2f    %5.1f  %6.2f  %6.1f %c %5.1fj ",
                             i == d.groundSweep.size() / 2 ? '>' : ' ', g.frequencyMHz,
                             g.takeOffGainDbi, g.takeOffDeg, g.frontToBackDb,
                             g.feedImpedance.real(), x < 0 ? '-' : '+', std::fabs(x));
        // Over a tall mast the lobes are narrow: a tenth of a degree.
        out += swrText(g.swr50) + "  " +
               (g.beamwidth ? formattedText("%5.1f", *g.beamwidth) : std::string("    -"));
        // One mast height can be marked at the low end of the sweep and not at the high end, since
        // an eighth of a wavelength gets shorter as the frequency rises.
        const std::vector<std::string> marks = groundRowMarks(g, d.ground->heightM);
        for (std::size_t m = 0; m < marks.size(); ++m) out += (m ? ", " : "  ! ") + marks[m];
        marked = marked || !marks.empty();
        out += '\n';
    }
    out += "  (gain and F/B at the take-off elevation, the peak of the forward lobe above the "
           "ground)\n";
    if (marked)
        out += "  (! marks a row whose antenna is lower than an eighth of a wavelength, whose "
               "take-off angle is above 45 degrees or whose gain there is below a dipole's)\n";
    return out;
}

const char* const analysisCsvHeader =
    "entry,design_mhz,diameter_mm,segments,frequency_mhz,gain_dbi,front_to_back_db,"
    "feed_r_ohm,feed_x_ohm,swr_50,swr_balun_4to1,beamwidth_azimuth_deg,"
    "beamwidth_elevation_deg,lobe_azimuth_deg,lobe_elevation_deg,efficiency_pct,marks,"
    "height_m,ground_permittivity,ground_conductivity_s_m,takeoff_deg,takeoff_gain_dbi,"
    "ground_front_to_back_db,ground_feed_r_ohm,ground_feed_x_ohm,ground_swr_50\n";

std::string analysisCsvHeaderWith(const StudyRequest& study) {
    std::string header = analysisCsvHeader;
    if (!study.reported()) return header;
    // Takes off the newline so that the study's columns continue the same line; it is put back
    // after them. No comma is added here, so matchCsvColumns has to begin with one.
    header.pop_back();
    return header + matchCsvColumns(study.match, study.units) + '\n';
}

std::string formatCsvRows(const AnalysedDesign& d) {
    std::string out;
    for (std::size_t row = 0; row < d.sweep.size(); ++row) {
        const AnalysisFigures& a = d.sweep[row];
        appendCsvField(out, d.entry);
        // Frequencies as the singles they are; the simulator's own figures as it printed them.
        out += ',';
        appendShortest(out, static_cast<Single>(d.designMHz));
        for (double v : {d.diameterMm, static_cast<double>(d.segments)}) {
            out += ',';
            appendShortest(out, v);
        }
        out += ',';
        appendShortest(out, static_cast<Single>(a.frequencyMHz));
        for (double v : {a.forwardGainDbi}) {
            out += ',';
            appendShortest(out, v);
        }
        out += formattedText(",%.2f", a.frontToBackDb);
        for (double v : {a.feedImpedance.real(), a.feedImpedance.imag()}) {
            out += ',';
            appendShortest(out, v);
        }
        // An infinite SWR is written as inf, whereas a missing beamwidth leaves its field empty
        // between the commas.
        out += formattedText(",%.4g,%.4g,", a.swr50, a.swrBalun);
        if (a.horizontal.beamwidth) out += formattedText("%.1f", *a.horizontal.beamwidth);
        out += ',';
        if (a.vertical.beamwidth) out += formattedText("%.1f", *a.vertical.beamwidth);
        out += formattedText(",%g,%g,", a.horizontal.peakAngle, a.vertical.peakAngle);
        if (a.efficiency) out += percentText(*a.efficiency);
        out += ',';
        // The marks share one CSV field, so semicolons join them, as in
        // lobe_not_forward;low_efficiency. The separator is added only when a mark already stands
        // there.
        std::string marks;
        if (lobeNotForward(a)) marks += "lobe_not_forward";
        if (gainCollapsed(a)) marks += std::string(marks.empty() ? "" : ";") + "gain_collapsed";
        if (efficiencyLow(a)) marks += std::string(marks.empty() ? "" : ";") + "low_efficiency";
        // Ground figures are paired with the row by index, not by frequency, so groundSweep has to
        // run in the same order as sweep. Rows beyond its end are written without them.
        if (d.ground && row < d.groundSweep.size()) {
            const GroundFigures& g = d.groundSweep[row];
            if (heightLow(g, d.ground->heightM))
                marks += std::string(marks.empty() ? "" : ";") + "low_height";
            if (takeOffHigh(g)) marks += std::string(marks.empty() ? "" : ";") + "high_takeoff";
            if (groundGainCollapsed(g))
                marks += std::string(marks.empty() ? "" : ";") + "ground_gain_collapsed";
        }
        out += marks;
        if (d.ground && row < d.groundSweep.size()) {
            const GroundFigures& g = d.groundSweep[row];
            // INFINITY means no value here: over perfect ground both constants come out as empty
            // fields, while the height is still written.
            for (double v :
                 {d.ground->heightM, d.ground->perfect ? INFINITY : d.ground->relativePermittivity,
                  d.ground->perfect ? INFINITY : d.ground->conductivity}) {
                out += ',';
                if (std::isfinite(v)) appendShortest(out, v);
            }
            out += formattedText(",%g", g.takeOffDeg);
            for (double v : {g.takeOffGainDbi}) {
                out += ',';
                appendShortest(out, v);
            }
            out += formattedText(",%.2f", g.frontToBackDb);
            for (double v : {g.feedImpedance.real(), g.feedImpedance.imag()}) {
                out += ',';
                appendShortest(out, v);
            }
            out += formattedText(",%.4g", g.swr50);
        } else {
            // Nine commas for the nine columns from height_m to ground_swr_50, as many as the
            // branch above writes, so the match fields that follow stay under their own headings.
            out += ",,,,,,,,,";
        }
        // The text so far ends without a comma, so matchCsvFields has to bring its own, as the
        // header's columns do.
        if (d.study && d.studyRequest.reported())
            out += matchCsvFields(*d.study, d.studyRequest.match, a.frequencyMHz,
                                  d.studyRequest.units);
        out += '\n';
    }
    return out;
}

} // namespace antena
