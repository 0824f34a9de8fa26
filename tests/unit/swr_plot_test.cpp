// The SWR plot: a curve per sweep through its steps, the 1.5 and 2 lines, the edges where the
// study put them, one plot per design that was swept.
#include "analysis/swr_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace antena {
namespace {

// A sweep of 21 steps from 13.49 to 14.91 MHz whose feed is 50 ohm plus k ohm of reactance
// per MHz off `centre`: SWR = 1 + x^2 / 5000 + ... exactly (1 + G) / (1 - G).
SweptSwr vShaped(double centre, double k, double lowEdge, double highEdge, bool lowAtEnd) {
    SweptSwr s;
    for (int i = 0; i <= 20; ++i) {
        const double mhz = 13.49 + i * 0.071;
        const std::complex<double> z(50, k * (mhz - centre));
        s.steps.mhz.push_back(mhz);
        s.steps.feed.push_back(z);
        const double g = std::abs((z - 50.0) / (z + 50.0));
        s.steps.swr.push_back((1 + g) / (1 - g));
    }
    s.bands.below2 = Band{lowEdge, highEdge, lowAtEnd, false, true};
    return s;
}

struct Polyline {
    std::string cls;
    std::vector<std::pair<double, double>> points;
};

std::vector<Polyline> polylines(const std::string& svg) {
    std::vector<Polyline> out;
    for (std::size_t at = svg.find("<polyline "); at != std::string::npos;
         at = svg.find("<polyline ", at + 1)) {
        Polyline p;
        const std::size_t c = svg.find("class=\"", at) + 7;
        p.cls = svg.substr(c, svg.find('"', c) - c);
        const std::size_t q = svg.find("points=\"", at) + 8;
        std::istringstream in(svg.substr(q, svg.find('"', q) - q));
        for (std::string xy; in >> xy;)
            p.points.emplace_back(std::atof(xy.c_str()), std::atof(xy.c_str() + xy.find(',') + 1));
        out.push_back(p);
    }
    return out;
}

// The plot's scales: 70 to 670 across for 13.49 to 14.91 MHz, SWR 4 at 56 down to 1 at 424.
double xOf(double mhz) {
    return 70 + (mhz - 13.49) / 1.42 * 600;
}
double yOf(double swr) {
    return 56 + (4 - swr) / 3 * 368;
}

TEST(SwrPlot, CurvesLinesAndEdges) {
    AnalysedDesign d;
    d.designMHz = 14.2f;
    MatchStudy s;
    // 60 ohm of reactance per MHz: SWR 2 where |X| = 35.36 ohm, 0.589 MHz either side.
    s.plain = vShaped(14.2, 60, 13.611, 14.789, false);
    ProvenMatch b;
    b.form = MatchForm::TransformerTrimmed;
    b.proposed = false;
    b.proof = vShaped(14.0, 30, 13.49, 15.0, true);
    s.matches = {b};
    d.study = s;
    AnalysedDesign unswept;
    unswept.designMHz = 7.1f;
    const std::string svg = formatSwrSvg({d, unswept});
    EXPECT_NE(svg.find("height=\"480\""), std::string::npos); // one plot: the unswept has none
    EXPECT_NE(svg.find("SWR against 50 ohm, the 14.2 MHz design (nec2c)"), std::string::npos);
    EXPECT_NE(svg.find(">through B (not proposed)<"), std::string::npos);
    EXPECT_NE(svg.find(">SWR 2<"), std::string::npos);
    EXPECT_NE(svg.find(">SWR 1.5<"), std::string::npos);

    const std::vector<Polyline> curves = polylines(svg);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].cls, "curve plain");
    EXPECT_EQ(curves[1].cls, "curve match-b");
    for (const Polyline& c : curves) {
        ASSERT_EQ(c.points.size(), 1u + 20 * 8);
        EXPECT_NEAR(c.points.front().first, xOf(13.49), 0.01);
        EXPECT_NEAR(c.points.back().first, xOf(14.91), 0.01);
    }
    // Through the steps: the plain one's 50 ohm at 14.2 MHz (step 10) is SWR 1, at the bottom;
    // at 13.916 MHz (step 6) the reactance is 17.04 ohm, SWR 1.406.
    EXPECT_NEAR(curves[0].points[80].first, xOf(14.2), 0.01);
    EXPECT_NEAR(curves[0].points[80].second, yOf(1), 0.01);
    const double g = std::abs(std::complex<double>(0, 17.04) / std::complex<double>(100, 17.04));
    EXPECT_NEAR(curves[0].points[48].second, yOf((1 + g) / (1 - g)), 0.02);
    // Off the top: no higher than a little above SWR 4 (clipped there).
    for (const Polyline& c : curves)
        for (const auto& [x, y] : c.points) EXPECT_GE(y, yOf(4.5) - 0.01) << x;

    // The edges where the bands are, on the SWR 2 line; none where a band runs off the sweep.
    std::vector<std::pair<double, double>> edges;
    for (std::size_t at = svg.find("<circle class=\"edge "); at != std::string::npos;
         at = svg.find("<circle class=\"edge ", at + 1)) {
        const double cx = std::atof(svg.c_str() + svg.find("cx=\"", at) + 4);
        const double cy = std::atof(svg.c_str() + svg.find("cy=\"", at) + 4);
        edges.emplace_back(cx, cy);
    }
    ASSERT_EQ(edges.size(), 3u); // the plain band's two, B's high one
    EXPECT_NEAR(edges[0].first, xOf(13.611), 0.01);
    EXPECT_NEAR(edges[1].first, xOf(14.789), 0.01);
    EXPECT_NEAR(edges[2].first, xOf(15.0), 0.01);
    for (const auto& [x, y] : edges) EXPECT_NEAR(y, yOf(2), 0.01) << x;
    EXPECT_NE(svg.find("<title>as designed: SWR 2 at 13.611 MHz</title>"), std::string::npos);

    // The optimiser's antenna is named for what it is, not "as designed".
    d.retuned = true;
    const std::string retuned = formatSwrSvg({d});
    EXPECT_NE(retuned.find("the 14.2 MHz design retuned on its boom (nec2c)"), std::string::npos);
    EXPECT_NE(retuned.find(">retuned<"), std::string::npos);
    EXPECT_EQ(retuned.find("as designed"), std::string::npos);
}

} // namespace
} // namespace antena
