// Further runs of the designed antenna: the design's own deck, its structure and settings
// kept as they are, its frequency, source and pattern requests replaced by others.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace antena {

// What a further run needs to know of the design's deck.
struct DeckLayout {
    int feedTag = 0, feedSegment = 0; // the source of the design run
    int lastTag = 0;                  // the highest wire tag
    double feedHeight = 0;            // z of the fed wire's first end, metres
};
std::optional<DeckLayout> deckLayout(std::string_view deck);

// The deck with `wires` (GW cards) added before GE, every FR, EX, RP and XQ card and the EN
// dropped, and `cards` and EN appended.
std::string rewrittenDeck(std::string_view deck, std::string_view wires, std::string_view cards);

} // namespace antena
