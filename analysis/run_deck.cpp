/*
 * Reads and rewrites a NEC deck line by line, telling cards apart by their first two letters.
 * deckLayout finds the fed segment, the highest wire tag and the height of the fed wire, which a
 * caller needs to place further wires and sources. rewrittenDeck then builds the new deck around
 * the kept structure.
 */
#include "analysis/run_deck.h"

#include <charconv>
#include <vector>

namespace antena {
namespace {

// A final newline does not produce an extra empty line, and empty text gives no visit at all.
template <class Visit> void eachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        visit(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Reads the numbers after the two-letter name, so the line must have at least two characters,
// which card() has checked. Reading stops at the first field that is not a number; callers
// therefore test the count before indexing.
std::vector<double> fields(std::string_view line) {
    std::vector<double> out;
    const char* p = line.data() + 2;
    const char* end = line.data() + line.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == ',')) ++p;
        if (p == end) break;
        double v = 0;
        auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc{}) break;
        out.push_back(v);
        p = r.ptr;
    }
    return out;
}

bool card(std::string_view line, std::string_view name) {
    return line.size() >= 2 && line.substr(0, 2) == name;
}

} // namespace

std::optional<DeckLayout> deckLayout(std::string_view deck) {
    DeckLayout layout;
    bool fed = false;
    std::vector<std::pair<int, double>> heights;
    eachLine(deck, [&](std::string_view line) {
        if (card(line, "GW")) {
            auto f = fields(line);
            // A full GW card has nine numbers: tag, segments, two end points and the radius. f[4]
            // is thus z of the first end.
            if (f.size() >= 9) {
                layout.lastTag = std::max(layout.lastTag, static_cast<int>(f[0]));
                heights.emplace_back(static_cast<int>(f[0]), f[4]);
            }
        } else if (card(line, "EX") && !fed) {
            auto f = fields(line);
            // Only a type 0 source, a voltage source, counts, and the first one wins; other types
            // leave the search open.
            if (f.size() >= 3 && f[0] == 0) {
                layout.feedTag = static_cast<int>(f[1]);
                layout.feedSegment = static_cast<int>(f[2]);
                fed = true;
            }
        }
    });
    if (!fed || layout.feedTag < 1 || layout.feedSegment < 1) return std::nullopt;
    // The heights are searched after the whole deck is read, so the order of GW and EX cards does
    // not matter. If a tag repeats, its first wire gives the height.
    for (auto [tag, z] : heights)
        if (tag == layout.feedTag) {
            layout.feedHeight = z;
            return layout;
        }
    return std::nullopt;
}

std::string rewrittenDeck(std::string_view deck, std::string_view wires, std::string_view cards) {
    std::string out;
    bool added = false;
    eachLine(deck, [&](std::string_view line) {
        if (card(line, "FR") || card(line, "EX") || card(line, "RP") || card(line, "XQ") ||
            card(line, "EN") || line.empty())
            return;
        if (card(line, "GE") && !added) {
            // The wires go in once, before the first GE, because that card ends the geometry. They
            // are copied as given, so each needs its own newline, as do the cards appended before
            // EN.
            out += wires;
            added = true;
        }
        out += line;
        out += '\n';
    });
    out += cards;
    out += "EN\n";
    return out;
}

} // namespace antena
