// The one place a deck becomes text: its cards as NEC-2 reads them, one a line.
#pragma once

#include "analysis/nec_cards.h"

#include <string>

namespace antena {

// Every number in the shortest form that reads back to the same double (a deck's numbers
// carry the digits its builder gave them), the wires' conductivity with an upper-case
// exponent, as the Fortran readers of older front ends expect.
std::string deckText(const NecDeck& deck);

} // namespace antena
