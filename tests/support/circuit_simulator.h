// A NEC-2 simulator that reads a match's deck as a circuit, for tests without nec2c.
#pragma once

#include "analysis/match.h"

#include <complex>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace antena::test {

// The decks read as circuits: an antenna whose feed follows the driven element's length and
// the frequency, and the cards' capacitor and lines as NEC-2 takes them (a line's input by
// the lossless-line formula, a line on the source's segment in parallel with it). What the
// match then shows is what its cards say, so a wrong value or a line the wrong way round
// shows up without nec2c.
class CircuitSimulator : public AntennaSimulator {
  public:
    CircuitSimulator(double halfLength, double mhz) : half0_(halfLength), mhz0_(mhz) {}
    int runs = 0;

    std::complex<double> antenna(double half, double mhz) const {
        const double k = half / half0_;
        return {25 * k * k, 18 + 1080 * (k - 1) + 300 * (mhz / mhz0_ - 1)};
    }

    std::variant<std::string, SimulatorFailure> simulate(std::string_view deck) override {
        ++runs;
        double half = 0, capacitor = 0, start = 0, step = 0;
        int points = 0, source = 0;
        struct Line {
            int from, to;
            double ohm, metres, endAdmittance;
        };
        std::vector<Line> lines;
        std::istringstream in{std::string(deck)};
        for (std::string card; std::getline(in, card);) {
            std::istringstream f(card.substr(2));
            std::vector<double> v;
            for (double x; f >> x;) v.push_back(x);
            const std::string name = card.substr(0, 2);
            if (name == "GW" && v[0] == 2) half = v[6];
            if (name == "LD" && v[0] == 0 && v[1] == 2) capacitor = v[6];
            if (name == "TL") lines.push_back({int(v[0]), int(v[2]), v[4], v[5], v[8]});
            if (name == "FR") {
                points = int(v[1]);
                start = v[4];
                step = v[5];
            }
            if (name == "EX") source = int(v[1]);
        }
        std::string out;
        char text[200];
        for (int i = 0; i < points; ++i) {
            const double mhz = start + i * step;
            std::complex<double> feed = antenna(half, mhz);
            if (capacitor > 0)
                feed += 1.0 / std::complex<double>(0, 2 * std::numbers::pi * mhz * 1e6 * capacitor);
            std::complex<double> input = feed;
            for (const Line& l : lines)
                if (l.from == 2) { // a stub from the feed, its far end shorted
                    const std::complex<double> stub =
                        lineInput(1.0 / l.endAdmittance, l.ohm, l.metres, mhz);
                    feed = feed * stub / (feed + stub);
                    input = feed;
                }
            for (const Line& l : lines)
                if (l.to == 2 && l.from == source) input = lineInput(feed, l.ohm, l.metres, mhz);
            std::snprintf(text, sizeof text,
                          "  FREQUENCY : %.4E MHz\n  ANTENNA INPUT PARAMETERS\n  heading\n  "
                          "heading\n    %d     1  1.0000E+00  0.0000E+00  1.0E-02  0.0E+00  "
                          "%.6E %.6E  0 0 0\n\n",
                          mhz, source, input.real(), input.imag());
            out += text;
        }
        return out + "  TOTAL RUN TIME: 0 msec\n";
    }

  private:
    double half0_, mhz0_;
};

} // namespace antena::test
