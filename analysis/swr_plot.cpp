/*
 * Draws SWR against frequency as one SVG document, with a plot for each design that has a study.
 * formatSwrSvg counts those designs to size the page, writes the style sheet and calls plot with
 * an offset that grows by plotHeight each time. plot gathers the plain sweep and the matches into
 * Curve entries, maps megahertz and SWR to page coordinates with two lambdas, and writes grid,
 * frame, curves, band edges and key. SVG paints in document order, so what is written later lies
 * on top.
 */
#include "analysis/swr_plot.h"

#include "analysis/formatted_text.h"

#include <algorithm>
#include <cmath>

namespace antena {
namespace {

constexpr double plotWidth = 920, plotHeight = 480;
// The margins around the drawing area; the wide right one holds the key. They leave 920 - 70 - 250
// = 600 across and 480 - 56 - 56 = 368 down.
constexpr double left = 70, right = 250, top = 56, bottom = 56;
// Points of the drawn curve between two steps of the sweep.
constexpr int curvePointsPerStep = 8;
constexpr double innerWidth = plotWidth - left - right, innerHeight = plotHeight - top - bottom;

// A line of the plot and its entry in the key. The pointers own nothing: swept points into the
// design's study, which has to outlive the Curve.
struct Curve {
    const char* name;
    const char* cls;
    const char* colour;
    const SweptSwr* swept;
    // A match that is not proposed is still drawn; only its key entry says so.
    bool proposed = true;
};

// A round step for about eight ticks across the span.
double tickStep(double span) {
    // An eighth of the span is rounded up to a round step, so there are at most eight intervals. A
    // span of 1.2 gives 0.15, a decade of 0.1 and a step of 0.2. The span must be above zero for
    // the logarithm.
    const double raw = span / 8;
    const double decade = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * decade >= raw) return m * decade;
    // Reached when even five times the decade is too small: 0.875 has a decade of 0.1 and gets a
    // step of 1.
    return 10 * decade;
}

// Decimals enough to tell ticks of this step apart.
int decimalsFor(double step) {
    // The first part counts the decimals down to the leading digit, the second adds one if another
    // digit follows. So 0.2 needs 1, 0.25 needs 1 + 1 = 2, and 25 comes to -1 + 1 = 0. The 1e-9
    // keeps rounding in the logarithm from giving an exact power of ten an extra decimal.
    return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) +
                           (std::fmod(step / std::pow(10, std::floor(std::log10(step))), 1) > 0));
}

// Needs d.study set and a plain sweep whose first and last frequencies differ, since x divides by
// their distance. y0 is the top of this plot on the page.
std::string plot(const AnalysedDesign& d, double y0) {
    const MatchStudy& s = *d.study;
    const SwrSweep& plain = s.plain.steps;
    const double f0 = plain.mhz.front(), f1 = plain.mhz.back();
    auto x = [&](double mhz) { return left + (mhz - f0) / (f1 - f0) * innerWidth; };
    // Beyond the top the curve goes on a little, off the clipped area.
    auto y = [&](double swr) {
        // A value that is not finite is drawn at 4.5 as well, because SVG coordinates have to be
        // finite numbers. SWR 1 falls on y0 + 424, SWR 4 on y0 + 56, and 4.5 about 61 units above
        // that, where the clip path hides it.
        const double shown =
            std::isfinite(swr) ? std::min(swr, swrPlotTop + 0.5) : swrPlotTop + 0.5;
        return y0 + top + (swrPlotTop - shown) / (swrPlotTop - 1) * innerHeight;
    };
    // The plain sweep comes first, so it heads the key and the match curves are painted over it.
    std::vector<Curve> curves{
        {d.retuned ? "retuned" : "as designed", "plain", "#555555", &s.plain}};
    for (const ProvenMatch& m : s.matches) {
        // Letter, class and colour depend on the form alone, so a form looks the same in each
        // design's plot whatever other matches the study holds.
        switch (m.form) {
        case MatchForm::TransformerWithCapacitor:
            curves.push_back({"through A", "match-a", "#1e5ac8", &m.proof, m.proposed});
            break;
        case MatchForm::TransformerTrimmed:
            curves.push_back({"through B", "match-b", "#d2691e", &m.proof, m.proposed});
            break;
        case MatchForm::Hairpin:
            curves.push_back({"through C", "match-c", "#2a8f2a", &m.proof, m.proposed});
            break;
        }
    }
    std::string out = formattedText("<g class=\"swr-plot\">\n"
                                    "<text class=\"title\" x=\"%.1f\" y=\"%.1f\">SWR against 50 "
                                    "ohm, the %g MHz design%s (nec2c)</text>\n",
                                    left + innerWidth / 2, y0 + 28, d.designMHz,
                                    d.retuned ? " retuned on its boom" : "");
    // Ids are shared by the whole SVG document, so each plot derives its own from y0: swr-area-0,
    // swr-area-480 and so on. With a single id, lower plots could be clipped to the area of
    // another.
    const std::string clip = formattedText("swr-area-%.0f", y0);
    out += formattedText("<clipPath id=\"%s\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                         "height=\"%.1f\"/></clipPath>\n",
                         clip.c_str(), left, y0 + top, innerWidth, innerHeight);
    // The grid: SWR every half up to 2, then whole; the 1.5 and 2 lines marked.
    for (double swr : {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0}) {
        const bool marked = swr == 1.5 || swr == 2;
        out +=
            formattedText("<line class=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
                          marked ? "limit" : "grid", left, y(swr), left + innerWidth, y(swr));
        out += formattedText("<text class=\"axis end\" x=\"%.1f\" y=\"%.1f\">%g</text>\n", left - 8,
                             y(swr) + 4, swr);
        if (marked)
            out +=
                formattedText("<text class=\"limit-label\" x=\"%.1f\" y=\"%.1f\">SWR %g</text>\n",
                              left + innerWidth - 6, y(swr) - 5, swr);
    }
    const double step = tickStep(f1 - f0);
    const int decimals = decimalsFor(step);
    // Ticks are whole multiples of the step within the sweep. The 1e-9 keeps a tick lying on
    // either end when the division comes out a hair off; from 14 MHz with a step of 0.05 the first
    // is number 280.
    const auto firstTick = static_cast<long>(std::ceil(f0 / step - 1e-9));
    const auto lastTick = static_cast<long>(std::floor(f1 / step + 1e-9));
    for (long k = firstTick; k <= lastTick; ++k) {
        // Multiplied out from the tick's number each time, so rounding errors do not add up along
        // the axis.
        const double f = static_cast<double>(k) * step;
        out += formattedText(
            "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", x(f),
            y0 + top, x(f), y0 + top + innerHeight);
        out += formattedText("<text class=\"axis middle\" x=\"%.1f\" y=\"%.1f\">%.*f</text>\n",
                             x(f), y0 + top + innerHeight + 18, decimals, f);
    }
    out += formattedText("<text class=\"axis middle\" x=\"%.1f\" y=\"%.1f\">MHz</text>\n",
                         left + innerWidth / 2, y0 + top + innerHeight + 40);
    out +=
        formattedText("<text class=\"axis middle\" x=\"%.1f\" y=\"%.1f\" transform=\"rotate(-90 "
                      "%.1f %.1f)\">SWR</text>\n",
                      left - 44, y0 + top + innerHeight / 2, left - 44, y0 + top + innerHeight / 2);
    out += formattedText(
        "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", left,
        y0 + top, innerWidth, innerHeight);
    // The design frequency.
    out +=
        formattedText("<line class=\"design\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n"
                      "<text class=\"design-label\" x=\"%.1f\" y=\"%.1f\">%g MHz</text>\n",
                      x(d.designMHz), y0 + top, x(d.designMHz), y0 + top + innerHeight,
                      x(d.designMHz) + 4, y0 + top + 14, d.designMHz);
    // Each curve through the sweep's steps, between them on the feed's cubic (on which the
    // edges' further runs lie within a few hundredths of a per cent), clipped to the plot;
    // its bands' edges.
    for (const Curve& c : curves) {
        const SwrSweep& steps = c.swept->steps;
        out += formattedText("<polyline class=\"curve %s\" stroke=\"%s\" clip-path=\"url(#%s)\" "
                             "points=\"%.2f,%.2f",
                             c.cls, c.colour, clip.c_str(), x(steps.mhz[0]), y(steps.swr[0]));
        // The first point is already written and each interval adds eight, so 11 steps give 1 + 10
        // * 8 = 81 points.
        for (std::size_t k = 0; k + 1 < steps.mhz.size(); ++k)
            for (int i = 1; i <= curvePointsPerStep; ++i) {
                const double t = static_cast<double>(i) / curvePointsPerStep;
                const double mhz = steps.mhz[k] + t * (steps.mhz[k + 1] - steps.mhz[k]);
                // The last point of an interval takes the step's own SWR instead of the cubic's,
                // so the curve meets the sweep's figures at its steps.
                out += formattedText(
                    " %.2f,%.2f", x(mhz),
                    y(i == curvePointsPerStep ? steps.swr[k + 1] : cubicSwr(steps, k, t)));
            }
        out += "\"/>\n";
        const std::pair<const std::optional<Band>*, double> bands[] = {
            {&c.swept->bands.below2, 2}, {&c.swept->bands.below15, 1.5}};
        for (const auto& [band, ratio] : bands) {
            if (!*band) continue;
            // An end that is merely where the sweep stops is no crossing and gets no circle. The
            // others are placed at the ratio itself, so they sit on the 1.5 or 2 line.
            for (const auto& [mhz, atEnd] : {std::pair((*band)->lowMHz, (*band)->lowAtSweepEnd),
                                             std::pair((*band)->highMHz, (*band)->highAtSweepEnd)})
                if (!atEnd)
                    out +=
                        formattedText("<circle class=\"edge %s\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\" "
                                      "fill=\"%s\"><title>%s: SWR %g at %.3f MHz</title>"
                                      "</circle>\n",
                                      c.cls, x(mhz), y(ratio), c.colour, c.name, ratio, mhz);
        }
    }
    // The key, right of the plot.
    double keyY = y0 + top + 8;
    for (const Curve& c : curves) {
        out += formattedText("<line class=\"key\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                             "stroke=\"%s\"/>\n<text x=\"%.1f\" y=\"%.1f\">%s%s</text>\n",
                             left + innerWidth + 16, keyY, left + innerWidth + 44, keyY, c.colour,
                             left + innerWidth + 52, keyY + 4, c.name,
                             c.proposed ? "" : " (not proposed)");
        keyY += 22;
    }
    out += formattedText(
        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#555555\"/>\n<text x=\"%.1f\" "
        "y=\"%.1f\">band edges</text>\n",
        left + innerWidth + 30, keyY, left + innerWidth + 52, keyY + 4);
    out += "</g>\n";
    return out;
}

} // namespace

std::string formatSwrSvg(const std::vector<AnalysedDesign>& designs) {
    // Counted beforehand because the height stands in the opening tag: three studies give 3 * 480
    // = 1440.
    std::size_t plots = 0;
    for (const AnalysedDesign& d : designs)
        if (d.study) ++plots;
    const double height = static_cast<double>(plots) * plotHeight;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += formattedText("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                         "viewBox=\"0 0 %.0f %.0f\">\n",
                         plotWidth, height, plotWidth, height);
    // Style rules win over attributes, so curve and key set no stroke here and leave the colour to
    // each element. Order counts too: plain after curve widens the design's own line to 3, and
    // edge after plain keeps its circles' outline at 1.5.
    out += "<style>text{font:13px sans-serif;fill:#222}.title{font-weight:bold;text-anchor:middle}"
           ".axis{font-size:12px;fill:#444}.middle{text-anchor:middle}.end{text-anchor:end}"
           ".grid{stroke:#ddd;stroke-width:1}.limit{stroke:#888;stroke-width:1.5;"
           "stroke-dasharray:6 4}.limit-label{font-size:12px;fill:#666;text-anchor:end}"
           ".frame{fill:none;stroke:#888;stroke-width:1}.design{stroke:#222;stroke-width:1;"
           "stroke-dasharray:2 3}.design-label{font-size:12px;fill:#222}"
           ".curve{fill:none;stroke-width:2.5;stroke-linejoin:round}.plain{stroke-width:3}"
           ".key{stroke-width:3}.edge{stroke:white;stroke-width:1.5}</style>\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    double y0 = 0;
    for (const AnalysedDesign& d : designs) {
        // A skipped design leaves no gap, as y0 moves on only after a plot.
        if (!d.study) continue;
        out += plot(d, y0);
        y0 += plotHeight;
    }
    out += "</svg>\n";
    return out;
}

} // namespace antena
