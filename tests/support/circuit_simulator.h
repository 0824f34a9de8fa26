// A NEC-2 simulator that reads a match's deck as a circuit, for tests without nec2c.
#pragma once

#include "analysis/match.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <variant>
#include <vector>

namespace antena::test {

// The decks read as circuits: an antenna whose feed follows the driven element's length and
// the frequency, and the cards' capacitor and lines as NEC-2 takes them (a line's input by
// the lossless-line formula, a line on the source's segment in parallel with it), and a
// hairpin of wires across a feed gap as the shorted two-wire line its wires make (from the
// element back to its shorting bar, the bar's length apart). What the match then shows is
// what its cards say, so a wrong value or a line the wrong way round shows up without nec2c.
class CircuitSimulator : public AntennaSimulator {
  public:
    CircuitSimulator(double halfLength, double mhz) : half0_(halfLength), mhz0_(mhz) {}
    std::atomic<int> runs{0};
    std::atomic<int> sweepPieces{0}; // decks of sweepChunkPoints frequencies

    std::complex<double> antenna(double half, double mhz) const {
        const double k = half / half0_;
        return {25 * k * k, 18 + 1080 * (k - 1) + 300 * (mhz / mhz0_ - 1)};
    }

    Result<NecOutput> simulate(const NecDeck& deck) override {
        ++runs;
        double half = 0, capacitor = 0, start = 0, step = 0, drivenX = 0;
        int points = 0, source = 0;
        std::vector<TransmissionLineCard> lines;
        // The driven element whole (tag 2), or split at a feed gap: its right half, tag 7.
        for (const WireCard& w : deck.wires) {
            if (w.tag == 2) {
                half = w.y2;
                drivenX = w.x1;
            }
        }
        for (const WireCard& w : deck.wires)
            if (w.tag == 7) half = w.y2;
        // A hairpin of wires: its bar is the wire across the boom furthest behind the element.
        double barX = drivenX, barLength = 0;
        for (const WireCard& w : deck.wires)
            if (w.tag == 8 && w.x1 == w.x2 && w.x1 < barX) {
                barX = w.x1;
                barLength = std::fabs(w.y2 - w.y1);
            }
        for (const RunCard& card : deck.run) {
            if (const auto* load = std::get_if<SeriesLoadCard>(&card); load && load->tag == 2)
                capacitor = load->farads;
            if (const auto* line = std::get_if<TransmissionLineCard>(&card)) lines.push_back(*line);
            if (const auto* f = std::get_if<FrequencyCard>(&card)) {
                points = f->steps;
                start = f->startMHz;
                step = f->stepMHz;
            }
            if (const auto* ex = std::get_if<VoltageSourceCard>(&card)) source = ex->tag;
        }
        if (points == sweepChunkPoints) ++sweepPieces;
        NecOutput out;
        for (int i = 0; i < points; ++i) {
            const double mhz = start + i * step;
            std::complex<double> feed = antenna(half, mhz);
            if (capacitor > 0)
                feed += 1.0 / std::complex<double>(0, 2 * std::numbers::pi * mhz * 1e6 * capacitor);
            std::complex<double> input = feed;
            for (const TransmissionLineCard& l : lines)
                if (l.tag1 == 2) { // a stub from the feed, its far end shorted
                    const std::complex<double> stub =
                        lineInput(1.0 / l.shunt2Real, l.impedance, l.metres, mhz);
                    feed = feed * stub / (feed + stub);
                    input = feed;
                }
            if (barLength > 0) {
                const std::complex<double> stub = lineInput(
                    0, twoWireImpedance(barLength * 1000, hairpinRodMm), drivenX - barX, mhz);
                feed = feed * stub / (feed + stub);
                input = feed;
            }
            for (const TransmissionLineCard& l : lines)
                if (l.tag2 == 2 && l.tag1 == source)
                    input = lineInput(feed, l.impedance, l.metres, mhz);
            out.frequencies.push_back({mhz, {input}, {}, {}});
        }
        return out;
    }

  private:
    double half0_, mhz0_;
};

} // namespace antena::test
