#include "analysis/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "analysis/match_report.h"
#include "calc/csv_text.h"
#include "console/numeric_types.h"

namespace antena {
namespace {

std::string format(const char* pattern, auto... values) {
    char text[256];
    int n = std::snprintf(text, sizeof text, pattern, values...);
    return std::string(
        text, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

std::string widthText(const std::optional<double>& width) {
    return width ? format("%5.0f", *width) : std::string("    -");
}

std::string swrText(double swr) {
    return std::isfinite(swr) ? format("%6.2f", swr) : std::string("   inf");
}

// Characters that would end an attribute or a text in the SVG.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters have no place in XML 1.0 text.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

} // namespace

const AnalysisFigures& atDesign(const AnalysedDesign& design) {
    return design.sweep[design.sweep.size() / 2];
}

std::string formatReport(const AnalysedDesign& d) {
    std::string out = format("Five-element Yagi for %g MHz: %g mm aluminium elements, %d segments "
                             "each, free space (nec2c)\n",
                             d.designMHz, d.diameterMm, d.segments);
    out += "      MHz   gain    F/B   feed impedance   SWR    SWR via   -3 dB width\n"
           "             dBi     dB              ohm   50 ohm 4:1 balun  azim.  elev.\n";
    for (std::size_t i = 0; i < d.sweep.size(); ++i) {
        const AnalysisFigures& a = d.sweep[i];
        const double x = a.feedImpedance.imag();
        out += format("%c %8.3f %6.2f %6.2f  %6.1f %c %5.1fj", i == d.sweep.size() / 2 ? '>' : ' ',
                      a.frequencyMHz, a.forwardGainDbi, a.frontToBackDb, a.feedImpedance.real(),
                      x < 0 ? '-' : '+', std::fabs(x));
        out += ' ' + swrText(a.swr50) + "    " + swrText(a.swrBalun) + "  " +
               widthText(a.horizontal.beamwidth) + "  " + widthText(a.vertical.beamwidth) + '\n';
    }
    for (const std::string& w : designWarnings(atDesign(d))) out += "warning: " + w + '\n';
    if (d.study) {
        std::vector<double> frequencies;
        for (const AnalysisFigures& a : d.sweep) frequencies.push_back(a.frequencyMHz);
        out += formatMatchReport(*d.study, d.designMHz, frequencies, d.studyRequest.units);
    }
    return out;
}

const char* const analysisCsvHeader =
    "entry,design_mhz,diameter_mm,segments,frequency_mhz,gain_dbi,front_to_back_db,"
    "feed_r_ohm,feed_x_ohm,swr_50,swr_balun_4to1,beamwidth_azimuth_deg,"
    "beamwidth_elevation_deg,lobe_azimuth_deg,lobe_elevation_deg\n";

std::string analysisCsvHeaderWith(const StudyRequest& study) {
    std::string header = analysisCsvHeader;
    if (!study.match && !study.bandwidth) return header;
    header.pop_back();
    return header + matchCsvColumns(study.match, study.units) + '\n';
}

std::string formatCsvRows(const AnalysedDesign& d) {
    std::string out;
    for (const AnalysisFigures& a : d.sweep) {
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
        out += format(",%.2f", a.frontToBackDb);
        for (double v : {a.feedImpedance.real(), a.feedImpedance.imag()}) {
            out += ',';
            appendShortest(out, v);
        }
        out += format(",%.4g,%.4g,", a.swr50, a.swrBalun);
        if (a.horizontal.beamwidth) out += format("%.1f", *a.horizontal.beamwidth);
        out += ',';
        if (a.vertical.beamwidth) out += format("%.1f", *a.vertical.beamwidth);
        out += format(",%g,%g", a.horizontal.peakAngle, a.vertical.peakAngle);
        if (d.study)
            out += matchCsvFields(*d.study, d.studyRequest.match, a.frequencyMHz,
                                  d.studyRequest.units);
        out += '\n';
    }
    return out;
}

namespace {

constexpr double plotRadius = 150;
constexpr double plotSize = 400;
constexpr double titleHeight = 40;

// One polar plot centred at (cx, cy), forward up.
std::string polarPlot(const PlaneCut& cut, double cx, double cy, std::string_view title,
                      std::string_view forwardLabel) {
    std::string out;
    out += format("<g class=\"plot\">\n<text x=\"%.1f\" y=\"%.1f\" class=\"title\">", cx,
                  cy - plotRadius - 30);
    out += xmlEscaped(title) + "</text>\n";
    for (int step = 0; step * 10 <= plotRangeDb; ++step) {
        const double ring = 10.0 * step;
        const double r = plotRadius * (1 - ring / plotRangeDb);
        if (r <= 0) continue;
        out += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" class=\"ring\"/>\n", cx, cy, r);
        out += format("<text x=\"%.1f\" y=\"%.1f\" class=\"label\">%s dB</text>\n", cx + 3,
                      cy - r + 12, ring == 0 ? "0" : format("-%g", ring).c_str());
    }
    for (int spoke = 0; spoke < 360; spoke += 30) {
        const double a = spoke * std::numbers::pi / 180;
        out += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" class=\"spoke\"/>\n",
                      cx, cy, cx + plotRadius * std::sin(a), cy - plotRadius * std::cos(a));
    }
    // The boom direction: an arrow past the outer ring, forward.
    out += format("<path d=\"M%.1f %.1fL%.1f %.1fM%.1f %.1fL%.1f %.1fL%.1f %.1f\" "
                  "class=\"boom\"/>\n",
                  cx, cy - plotRadius, cx, cy - plotRadius - 14, cx - 5, cy - plotRadius - 8, cx,
                  cy - plotRadius - 15, cx + 5, cy - plotRadius - 8);
    out += format("<text x=\"%.1f\" y=\"%.1f\" class=\"label\">", cx + 8, cy - plotRadius - 10);
    out += xmlEscaped(forwardLabel) + "</text>\n";
    double peak = -INFINITY;
    for (double g : cut.gainDb) peak = std::max(peak, g);
    out += "<polygon class=\"curve\" points=\"";
    const std::size_t n = cut.gainDb.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double rel = std::clamp(cut.gainDb[k] - peak, -plotRangeDb, 0.0);
        const double r = plotRadius * (1 + rel / plotRangeDb);
        const double a = static_cast<double>(k) * 2 * std::numbers::pi / static_cast<double>(n);
        out += format("%s%.1f,%.1f", k ? " " : "", cx + r * std::sin(a), cy - r * std::cos(a));
    }
    out += "\"/>\n</g>\n";
    return out;
}

} // namespace

std::string formatPatternSvg(const std::vector<AnalysedDesign>& designs) {
    const double width = 2 * plotSize;
    const double height = static_cast<double>(designs.size()) * (plotSize + titleHeight);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\">\n",
                  width, height, width, height);
    out += "<style>text{font:13px sans-serif;fill:#222}.title{font-weight:bold;text-anchor:middle}"
           ".ring,.spoke{fill:none;stroke:#bbb;stroke-width:1}.boom{fill:none;stroke:#222;"
           "stroke-width:2}.curve{fill:rgba(30,90,200,0.15);stroke:#1e5ac8;stroke-width:2}"
           "</style>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    double top = 0;
    for (const AnalysedDesign& d : designs) {
        const AnalysisFigures& a = atDesign(d);
        const double cy = top + titleHeight + plotSize / 2 + 10;
        out += polarPlot(
            d.horizontal, plotSize / 2, cy,
            format("Horizontal plane, %g MHz, %.2f dBi", d.designMHz, a.horizontal.peakGainDb),
            "boom, forward");
        out += polarPlot(
            d.vertical, plotSize * 1.5, cy,
            format("Vertical plane, %g MHz, %.2f dBi", d.designMHz, a.vertical.peakGainDb),
            "boom, forward");
        top += plotSize + titleHeight;
    }
    out += "</svg>\n";
    return out;
}

} // namespace antena
