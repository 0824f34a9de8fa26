/*
 * Writes a deck as text, one card a line, in the order NEC-2 reads them: comments closed by CE,
 * wires closed by GE, then the cards that set up and run the simulation, and EN. deckText builds
 * the whole string, writing the geometry and settings itself and passing each run card to
 * appendRunCard, which picks the fields by the card's type. Nothing in the text names a field, so
 * the order inside each braced list is what gives a number its meaning.
 */
#include "analysis/nec_text.h"

#include "analysis/formatted_text.h"

#include <charconv>
#include <initializer_list>
#include <type_traits>

namespace antena {
namespace {

// The space goes before the number, so a card's name and its fields simply follow one another. A
// double's shortest form takes at most 24 characters, so the buffer cannot run short and
// to_chars's error code is left unread; 14.20 gives " 14.2" in every locale.
void appendNumber(std::string& out, double value) {
    char buffer[32];
    out += ' ';
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendCard(std::string& out, const char* name, std::initializer_list<double> fields) {
    out += name;
    for (double f : fields) appendNumber(out, f);
    out += '\n';
}

void appendRunCard(std::string& out, const RunCard& card) {
    std::visit(
        [&](const auto& c) {
            using Card = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Card, SeriesLoadCard>) {
                appendCard(out, "LD",
                           {0, static_cast<double>(c.tag), static_cast<double>(c.firstSegment),
                            static_cast<double>(c.lastSegment), c.ohms, c.henries, c.farads});
            } else if constexpr (std::is_same_v<Card, TransmissionLineCard>) {
                appendCard(out, "TL",
                           {static_cast<double>(c.tag1), static_cast<double>(c.segment1),
                            static_cast<double>(c.tag2), static_cast<double>(c.segment2),
                            c.impedance, c.metres, c.shunt1Real, c.shunt1Imaginary, c.shunt2Real,
                            c.shunt2Imaginary});
            } else if constexpr (std::is_same_v<Card, FrequencyCard>) {
                appendCard(out, "FR",
                           {0, static_cast<double>(c.steps), 0, 0, c.startMHz, c.stepMHz});
            } else if constexpr (std::is_same_v<Card, VoltageSourceCard>) {
                appendCard(
                    out, "EX",
                    {0, static_cast<double>(c.tag), static_cast<double>(c.segment), 0, 1, 0});
            } else if constexpr (std::is_same_v<Card, PatternCard>) {
                appendCard(out, "RP",
                           {0, static_cast<double>(c.thetaPoints), static_cast<double>(c.phiPoints),
                            1000, c.theta, c.phi, c.thetaStep, c.phiStep});
            } else {
                // A type added to RunCard without a branch above stops the build here, instead of
                // being written as XQ.
                static_assert(std::is_same_v<Card, ExecuteCard>);
                out += "XQ\n";
            }
        },
        card);
}

} // namespace

std::string deckText(const NecDeck& deck) {
    std::string out;
    for (const std::string& comment : deck.comments) out += "CM " + comment + '\n';
    out += "CE\n";
    for (const WireCard& w : deck.wires)
        appendCard(out, "GW",
                   {static_cast<double>(w.tag), static_cast<double>(w.segments), w.x1, w.y1, w.z1,
                    w.x2, w.y2, w.z2, w.radius});
    appendCard(out, "GE", {deck.ground ? 1.0 : 0.0});
    // With no ground, GE has 0 and no GN card follows. A perfect ground needs only the first
    // field; its permittivity and conductivity are not read.
    if (deck.ground) {
        if (deck.ground->perfect)
            appendCard(out, "GN", {1});
        else
            appendCard(out, "GN",
                       {2, 0, 0, 0, deck.ground->relativePermittivity, deck.ground->conductivity});
    }
    if (deck.extendedKernel) appendCard(out, "EK", {0});
    // %G keeps six significant digits: 3.77e7 is written as 3.77E+07.
    if (deck.wireConductivity) out += formattedText("LD 5 0 0 0 %G\n", *deck.wireConductivity);
    if (!deck.printCurrents) appendCard(out, "PT", {-1, 0, 0, 0});
    for (const RunCard& card : deck.run) appendRunCard(out, card);
    out += "EN\n";
    return out;
}

} // namespace antena
