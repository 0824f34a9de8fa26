// The radiation patterns as SVG polar plots: in free space two whole circles per design,
// forward up; over ground a third plot, the elevation above the ground line as a half circle.
#include "analysis/pattern_plot.h"

#include "analysis/formatted_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace antena {
namespace {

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

constexpr double plotRadius = 150;
constexpr double plotSize = 400;
constexpr double rowHeight = 440;
constexpr double degree = std::numbers::pi / 180;

double peakOf(const std::vector<double>& gains) {
    double peak = -INFINITY;
    for (double g : gains) peak = std::max(peak, g);
    return peak;
}

// The peak on the outer ring, plotRangeDb below it and less at the centre.
double radiusOf(double gainDb, double peak) {
    const double relative = std::clamp(gainDb - peak, -plotRangeDb, 0.0);
    return plotRadius * (1 + relative / plotRangeDb);
}

// A plot's place on the page. Angles are the cut's, in degrees from forward going round:
// in free space forward is up and the angle runs clockwise; over ground forward is the right
// horizon and the angle (the elevation) runs up over the zenith to the back horizon.
struct Frame {
    double cx = 0, cy = 0;
    bool overGround = false;
    double x(double angle, double r) const {
        return overGround ? cx + r * std::cos(angle * degree) : cx + r * std::sin(angle * degree);
    }
    double y(double angle, double r) const {
        return overGround ? cy - r * std::sin(angle * degree) : cy - r * std::cos(angle * degree);
    }
};

std::string text(const Frame& f, double angle, double r, std::string_view cls,
                 std::string_view words) {
    return formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"%s\">", f.x(angle, r), f.y(angle, r),
                         std::string(cls).c_str()) +
           xmlEscaped(words) + "</text>\n";
}

// The gain at a direction of the cut (points evenly spread over `span` degrees).
double gainAt(const std::vector<double>& gains, double span, bool wraps, double angle) {
    const double n = static_cast<double>(wraps ? gains.size() : gains.size() - 1);
    double k = std::round(angle / span * n);
    if (wraps) k = std::fmod(std::fmod(k, n) + n, n);
    if (k < 0 || k > n) return -INFINITY;
    return gains[static_cast<std::size_t>(k)];
}

// The direction for the ring labels: where the curve stays lowest within 10 degrees either
// side, away from the forward and back (and the zenith over ground), so that the labels sit
// outside the main lobe.
double ringLabelAngle(const std::vector<double>& gains, bool overGround) {
    const double span = overGround ? 180 : 360;
    // Between two spokes, so that no label sits on a spoke's angle.
    double best = 135, lowest = INFINITY;
    for (int step = 15; step <= static_cast<int>(span) - 15; step += 30) {
        const auto a = static_cast<double>(step);
        if (std::fabs(a - 180) < 20 || (overGround && std::fabs(a - 90) < 20)) continue;
        double worst = -INFINITY;
        for (int d = -10; d <= 10; ++d)
            worst = std::max(worst, gainAt(gains, span, !overGround, a + d));
        if (worst < lowest) {
            lowest = worst;
            best = a;
        }
    }
    return best;
}

std::string rings(const Frame& f, const std::vector<double>& gains) {
    std::string out;
    const double labelAngle = ringLabelAngle(gains, f.overGround);
    for (int step = 0; step * 10 <= plotRangeDb; ++step) {
        const double ring = 10.0 * step;
        const double r = plotRadius * (1 - ring / plotRangeDb);
        if (r <= 0) continue;
        if (f.overGround)
            out +=
                formattedText("<path d=\"M%.1f %.1fA%.1f %.1f 0 0 1 %.1f %.1f\" class=\"ring\"/>\n",
                              f.cx - r, f.cy, r, r, f.cx + r, f.cy);
        else
            out += formattedText("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" class=\"ring\"/>\n",
                                 f.cx, f.cy, r);
        out +=
            text(f, labelAngle, r, "ringlabel", ring == 0 ? "0 dB" : formattedText("-%g dB", ring));
    }
    return out;
}

// Spokes every 30 degrees, each with its angle; the forward, back and zenith named.
std::string spokes(const Frame& f, bool verticalPlane) {
    std::string out;
    const int last = f.overGround ? 180 : 330;
    for (int a = 0; a <= last; a += 30) {
        out += formattedText(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" class=\"spoke\"/>\n", f.cx, f.cy,
            f.x(a, plotRadius), f.y(a, plotRadius));
        std::string label;
        if (f.overGround) {
            const int elevation = a <= 90 ? a : 180 - a;
            label = formattedText("%d\xc2\xb0", elevation);
            if (a == 90) label += " zenith";
            if (a == 0 || a == 180) continue; // on the ground line: named below it
        } else {
            if (a == 0) continue; // the boom's arrow and its label
            label = formattedText("%d\xc2\xb0", a <= 180 ? a : a - 360);
            if (a == 180) label += " back";
            if (verticalPlane && a == 90) label += " zenith";
            if (verticalPlane && a == 270) label += " nadir";
        }
        out += text(f, a, plotRadius + 16, "angle", label);
    }
    return out;
}

std::string curve(const Frame& f, const std::vector<double>& gains, double span, bool wraps) {
    const double peak = peakOf(gains);
    const double n = static_cast<double>(wraps ? gains.size() : gains.size() - 1);
    std::string out =
        formattedText("<polygon class=\"%s\" points=\"", f.overGround ? "curve ground" : "curve");
    for (std::size_t k = 0; k < gains.size(); ++k) {
        const double a = static_cast<double>(k) * span / n;
        const double r = radiusOf(gains[k], peak);
        out += formattedText("%s%.1f,%.1f", k ? " " : "", f.x(a, r), f.y(a, r));
    }
    return out + "\"/>\n";
}

// A -3 dB point: a dashed spoke to the outer ring and a dot on the curve.
std::string halfPowerMark(const Frame& f, double angle, bool labelled) {
    const double r = plotRadius * (1 - 3 / plotRangeDb);
    std::string out = formattedText(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" class=\"halfpower\"/>\n"
        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" class=\"halfpower-point\"/>\n",
        f.cx, f.cy, f.x(angle, plotRadius), f.y(angle, plotRadius), f.x(angle, r), f.y(angle, r));
    if (labelled)
        out += formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"halfpower-label\">-3 dB</text>\n",
                             f.x(angle, r) + 7, f.y(angle, r) + 4);
    return out;
}

std::string heading(double cx, double top, const std::string& title, const std::string& note) {
    return formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"title\">", cx, top + 22) +
           xmlEscaped(title) + "</text>\n" +
           formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"note\">", cx, top + 40) +
           xmlEscaped(note) + "</text>\n";
}

std::string peakNote(double peakDbi) {
    return formattedText("0 dB = peak, %.2f dBi", peakDbi);
}

// One free-space plane, forward up, at the centre of its square.
std::string polarPlot(const PlaneCut& cut, double cx, double top, const std::string& title,
                      bool verticalPlane) {
    const Frame f{cx, top + 250, false};
    std::string out =
        "<g class=\"plot\">\n" + heading(cx, top, title, peakNote(peakOf(cut.gainDb)));
    out += rings(f, cut.gainDb);
    out += spokes(f, verticalPlane);
    // The boom direction: an arrow past the outer ring, forward; the back a tick below.
    out += formattedText("<path d=\"M%.1f %.1fL%.1f %.1fM%.1f %.1fL%.1f %.1fL%.1f %.1f\" "
                         "class=\"boom\"/>\n",
                         cx, f.cy - plotRadius, cx, f.cy - plotRadius - 14, cx - 5,
                         f.cy - plotRadius - 8, cx, f.cy - plotRadius - 15, cx + 5,
                         f.cy - plotRadius - 8);
    out += formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"label\">boom, forward</text>\n",
                         cx + 8, f.cy - plotRadius - 18);
    out += formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"label end\">0\xc2\xb0</text>\n",
                         cx - 8, f.cy - plotRadius - 6);
    out += formattedText("<path d=\"M%.1f %.1fL%.1f %.1f\" class=\"back\"/>\n", cx,
                         f.cy + plotRadius, cx, f.cy + plotRadius + 6);
    out += curve(f, cut.gainDb, 360, true);
    if (auto half = halfPowerAngles(cut)) {
        out += halfPowerMark(f, half->first, false);
        out += halfPowerMark(f, half->second, true);
    }
    return out + "</g>\n";
}

// The elevation over ground: a half circle above the ground line, forward to the right.
std::string groundPlot(const AnalysedDesign& d, double cx, double top) {
    const Frame f{cx, top + 300, true};
    const GroundFigures& g = d.groundSweep[d.groundSweep.size() / 2];
    std::string out = "<g class=\"plot\">\n" +
                      heading(cx, top,
                              formattedText("Elevation over ground, %g m up, %g MHz",
                                            d.ground->heightM, d.designMHz),
                              peakNote(peakOf(d.elevation.gainDb)) +
                                  formattedText("; take-off %.0f\xc2\xb0", g.takeOffDeg));
    out += rings(f, d.elevation.gainDb);
    out += spokes(f, true);
    // The ground: a line through the centre, hatched below, forward and back named on it.
    out += formattedText(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" class=\"ground-line\"/>\n",
        cx - plotRadius - 30, f.cy, cx + plotRadius + 30, f.cy);
    std::string hatch;
    for (int i = 0; i * 12 <= 2 * plotRadius + 54; ++i)
        hatch += formattedText("M%.1f %.1fl-8 9", cx - plotRadius - 24 + 12 * i, f.cy);
    out += "<path d=\"" + hatch + "\" class=\"ground-hatch\"/>\n";
    out +=
        formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"label end\">forward, 0\xc2\xb0</text>\n",
                      cx + plotRadius + 30, f.cy + 26);
    out += formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"label\">back, 0\xc2\xb0</text>\n",
                         cx - plotRadius - 30, f.cy + 26);
    out += formattedText(
        "<text x=\"%.1f\" y=\"%.1f\" class=\"note\">ground: %s</text>\n", cx, f.cy + 48,
        d.ground->perfect ? "perfect"
                          : formattedText("dielectric constant %g, %g S/m",
                                          d.ground->relativePermittivity, d.ground->conductivity)
                                .c_str());
    out += curve(f, d.elevation.gainDb, 180, false);
    // The take-off angle: the peak of the forward lobe.
    out += formattedText(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" class=\"takeoff\"/>\n", f.cx, f.cy,
        f.x(g.takeOffDeg, plotRadius + 8), f.y(g.takeOffDeg, plotRadius + 8));
    out += formattedText("<text x=\"%.1f\" y=\"%.1f\" class=\"takeoff-label end\">take-off "
                         "%.0f\xc2\xb0</text>\n",
                         f.x(g.takeOffDeg, plotRadius + 8), f.y(g.takeOffDeg, plotRadius + 8) - 8,
                         g.takeOffDeg);
    if (g.halfPowerLow) out += halfPowerMark(f, *g.halfPowerLow, false);
    if (g.halfPowerHigh) out += halfPowerMark(f, *g.halfPowerHigh, false);
    return out + "</g>\n";
}

} // namespace

std::string formatPatternSvg(const std::vector<AnalysedDesign>& designs) {
    bool anyGround = false;
    for (const AnalysedDesign& d : designs) anyGround = anyGround || d.ground;
    const double width = (anyGround ? 3 : 2) * plotSize;
    const double height = static_cast<double>(designs.size()) * rowHeight;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += formattedText("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                         "viewBox=\"0 0 %.0f %.0f\">\n",
                         width, height, width, height);
    out += "<style>text{font:13px sans-serif;fill:#222}.title{font-weight:bold;text-anchor:middle}"
           ".note{text-anchor:middle;fill:#444}.end{text-anchor:end}"
           ".angle{text-anchor:middle;dominant-baseline:middle;font-size:12px;fill:#555}"
           ".ringlabel{font-size:11px;fill:#666;text-anchor:middle;dominant-baseline:middle;"
           "paint-order:stroke;stroke:white;stroke-width:3px}"
           ".ring,.spoke{fill:none;stroke:#bbb;stroke-width:1}.boom,.back{fill:none;stroke:#222;"
           "stroke-width:2}.curve{fill:rgba(30,90,200,0.15);stroke:#1e5ac8;stroke-width:2}"
           ".halfpower{stroke:#d2691e;stroke-width:1;stroke-dasharray:4 3}"
           ".halfpower-point{fill:#d2691e}.halfpower-label{fill:#d2691e;font-size:12px;"
           "paint-order:stroke;stroke:white;stroke-width:3px}"
           ".takeoff{stroke:#2a8f2a;stroke-width:1.5;stroke-dasharray:6 3}"
           ".takeoff-label{fill:#2a8f2a;font-weight:bold;paint-order:stroke;stroke:white;"
           "stroke-width:3px}"
           ".ground-line{stroke:#6b4f2a;stroke-width:2}.ground-hatch{stroke:#6b4f2a;"
           "stroke-width:1;fill:none}</style>\n<rect width=\"100%\" height=\"100%\" "
           "fill=\"white\"/>\n";
    double top = 0;
    for (const AnalysedDesign& d : designs) {
        out += polarPlot(d.horizontal, plotSize / 2, top,
                         formattedText("Horizontal plane, %g MHz", d.designMHz), false);
        out +=
            polarPlot(d.vertical, plotSize * 1.5, top,
                      formattedText("Vertical plane through the boom, %g MHz", d.designMHz), true);
        if (d.ground) out += groundPlot(d, plotSize * 2.5, top);
        top += rowHeight;
    }
    out += "</svg>\n";
    return out;
}

} // namespace antena
