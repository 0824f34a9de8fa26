/*
 * Answers questions about a deck held as a value: where its feed is, which frequencies it will
 * report and how long a run may take. furtherRun derives a new deck from an old one, and
 * deckLayout supplies the feed and the highest tag needed to number added wires and to place cards
 * on the old ones.
 */
#include "analysis/nec_cards.h"

#include <algorithm>
#include <type_traits>

namespace antena {

std::optional<DeckLayout> deckLayout(const NecDeck& deck) {
    DeckLayout layout;
    for (const WireCard& w : deck.wires) layout.lastTag = std::max(layout.lastTag, w.tag);
    const VoltageSourceCard* source = nullptr;
    // Stops at the first source; a card of another kind sets the pointer back to null.
    for (const RunCard& card : deck.run)
        if ((source = std::get_if<VoltageSourceCard>(&card))) break;
    // Tags and segments count from one, so zero cannot name a place on a wire.
    if (!source || source->tag < 1 || source->segment < 1) return std::nullopt;
    for (const WireCard& w : deck.wires)
        if (w.tag == source->tag) {
            layout.feedTag = source->tag;
            layout.feedSegment = source->segment;
            layout.feedHeight = w.z1;
            return layout;
        }
    return std::nullopt;
}

// The deck is taken by value, so the caller's own stays as it was.
NecDeck furtherRun(NecDeck deck, const std::vector<WireCard>& wires, std::vector<RunCard> run) {
    deck.wires.insert(deck.wires.end(), wires.begin(), wires.end());
    deck.run = std::move(run);
    return deck;
}

std::vector<AskedFrequency> askedFrequencies(const NecDeck& deck) {
    std::vector<AskedFrequency> asked;
    const FrequencyCard* frequency = nullptr;
    std::vector<PatternCard> patterns;
    bool requested = false;   // the current FR card has been run
    int sources = 0;          // in effect at the last request
    int newSources = 0;       // given since the last request, which replace those
    bool afterRequest = true; // no source given since the last request
    // An FR card without a request adds nothing. Three steps of 0.1 from 14 give 14.0, 14.1 and
    // 14.2.
    auto close = [&] {
        if (!frequency || !requested) return;
        for (int k = 0; k < std::max(1, frequency->steps); ++k)
            asked.push_back({frequency->startMHz + k * frequency->stepMHz, sources, patterns});
    };
    for (const RunCard& card : deck.run) {
        std::visit(
            [&](const auto& c) {
                using Card = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<Card, FrequencyCard>) {
                    close();
                    frequency = &c;
                    patterns.clear();
                    requested = false;
                } else if constexpr (std::is_same_v<Card, VoltageSourceCard>) {
                    // EX EX RP EX RP counts two sources at the first request and one at the
                    // second.
                    newSources = afterRequest ? 1 : newSources + 1;
                    afterRequest = false;
                } else if constexpr (std::is_same_v<Card, PatternCard> ||
                                     std::is_same_v<Card, ExecuteCard>) {
                    if (!afterRequest) sources = newSources;
                    afterRequest = true;
                    requested = true;
                    if constexpr (std::is_same_v<Card, PatternCard>) patterns.push_back(c);
                }
            },
            card);
    }
    // The last FR card has no successor to close it.
    close();
    return asked;
}

double defaultTimeLimitSeconds(const NecDeck& deck) {
    double segments = 0, frequencies = 0;
    for (const WireCard& w : deck.wires) segments += std::max(0, w.segments);
    for (const RunCard& card : deck.run)
        if (const auto* f = std::get_if<FrequencyCard>(&card))
            frequencies += static_cast<double>(std::max(1, f->steps));
    const double thousands = segments / 1000;
    // 2000 segments at one frequency get 10 + 20 * 8 = 170 s.
    return 10 + 20 * std::max(1.0, frequencies) * thousands * thousands * thousands;
}

} // namespace antena
