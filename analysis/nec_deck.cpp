#include "analysis/nec_deck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace antena {
namespace {

void appendNumber(std::string& out, double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out += ' ';
    out.append(buffer, result.ptr);
}

// A single's shortest form: the deck shows the same digits as the stored value.
void appendSingle(std::string& out, Single value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out += ' ';
    out.append(buffer, result.ptr);
}

void appendCard(std::string& out, std::string_view name, std::initializer_list<double> fields) {
    out += name;
    for (double f : fields) appendNumber(out, f);
    out += '\n';
}

// With the extended thin-wire kernel, NEC holds while a segment is at least two radii long.
constexpr double minimumSegmentToRadius = 2;

} // namespace

std::array<YagiElement, 5> yagiElements(const AntennaResults& r) {
    const double gap = r.gap588;
    return {{
        {"reflector", r.length150, 0},
        {"driven element", r.length143, gap},
        {"director 1", r.length138, 2 * gap},
        {"director 2", r.length134, 3 * gap},
        {"director 3", r.length132, static_cast<double>(r.overallLength)},
    }};
}

std::vector<double> sweepFrequencies(Single designMHz) {
    // From the stored frequency's shortest decimal form, each step rounded to a single, so
    // the deck's cards read as short as the entry (14.2 gives 13.916, not 13.915999) and the
    // middle one is the stored frequency itself.
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, designMHz);
    double decimal = designMHz;
    std::from_chars(text, written.ptr, decimal);
    std::vector<double> out;
    for (int percent : {-2, -1, 0, 1, 2})
        out.push_back(static_cast<Single>(decimal * (1 + percent / 100.0)));
    return out;
}

double defaultDiameterMm(double f) {
    if (f < 10) return 40;  // 160-40 m: heavy tube
    if (f < 30) return 20;  // 30-10 m: the middle of a 25 to 16 mm telescoping tube
    if (f < 100) return 12; // 6 and 4 m
    if (f < 300) return 8;  // 2 m and 1.25 m
    if (f < 1000) return 5; // 70 cm rod
    return 2;               // 23 cm and up
}

std::optional<std::string> deckProblem(Single designMHz, const AntennaResults& results,
                                       const DeckOptions& options) {
    if (!(designMHz > 0)) return "the frequency must be above zero to model an antenna";
    if (options.segments < 1 || options.segments % 2 == 0)
        return "the number of segments must be odd";
    if (!(options.diameterMm > 0) || !std::isfinite(options.diameterMm))
        return "the element diameter must be above zero";
    const double radius = options.diameterMm / 2000;
    double shortest = results.length132;
    for (const YagiElement& e : yagiElements(results))
        shortest = std::min(shortest, static_cast<double>(e.length));
    const double segment = shortest / options.segments;
    if (!std::isfinite(segment) || segment < minimumSegmentToRadius * radius) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "elements of %g mm are too thick to model at %g MHz (at most %.3g mm)",
                      options.diameterMm, static_cast<double>(designMHz),
                      segment / minimumSegmentToRadius * 2000);
        return std::string(text);
    }
    return std::nullopt;
}

std::string writeNecDeck(Single designMHz, const AntennaResults& results,
                         const DeckOptions& options) {
    std::string deck;
    char line[160];
    std::snprintf(line, sizeof line, "CM Five-element Yagi for %g MHz, designed by antena %s\n",
                  static_cast<double>(designMHz), ANTENA_VERSION);
    deck += line;
    std::snprintf(line, sizeof line,
                  "CM %g mm aluminium elements, %d segments each, free space; metres\n",
                  options.diameterMm, options.segments);
    deck += line;
    deck += "CM Tags: 1 reflector, 2 driven element (fed at its centre), 3-5 directors\n";
    deck += "CE\n";
    const double radius = options.diameterMm / 2000;
    int tag = 1;
    for (const YagiElement& e : yagiElements(results)) {
        // Half a single is exact, so each end is the stored length split evenly.
        const Single half = e.length / 2;
        deck += "GW";
        appendNumber(deck, tag++);
        appendNumber(deck, options.segments);
        appendNumber(deck, e.boomPosition);
        appendSingle(deck, -half);
        appendNumber(deck, 0);
        appendNumber(deck, e.boomPosition);
        appendSingle(deck, half);
        appendNumber(deck, 0);
        appendNumber(deck, radius);
        deck += '\n';
    }
    appendCard(deck, "GE", {0});
    // Straight wires without junctions: the extended kernel keeps thick VHF rods in range.
    appendCard(deck, "EK", {0});
    // An upper-case exponent, as the Fortran readers of older front ends expect.
    std::snprintf(line, sizeof line, "LD 5 0 0 0 %G\n", aluminiumConductivity);
    deck += line;
    // Currents are not printed: only the feed and the patterns are read.
    appendCard(deck, "PT", {-1, 0, 0, 0});
    const double step = 360.0 / options.patternPoints;
    const int centre = options.segments / 2 + 1;
    const auto centreSegment = static_cast<double>(centre);
    for (double f : sweepFrequencies(designMHz)) {
        deck += "FR 0 1 0 0";
        appendSingle(deck, static_cast<Single>(f));
        deck += " 0\n";
        appendCard(deck, "EX", {0, drivenElement + 1, centreSegment, 0, 1, 0});
        appendCard(deck, "RP",
                   {0, 1, static_cast<double>(options.patternPoints), 1000, 90, 0, 0, step});
        appendCard(deck, "RP",
                   {0, static_cast<double>(options.patternPoints), 1, 1000, 90, 0, -step, 0});
    }
    appendCard(deck, "EN", {});
    return deck;
}

} // namespace antena
