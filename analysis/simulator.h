// The antenna simulator as the analysis sees it: a deck in, its results read back.
#pragma once

#include "analysis/nec_cards.h"
#include "analysis/nec_output.h"
#include "calc/result.h"

namespace antena {

class AntennaSimulator {
  public:
    virtual ~AntennaSimulator() = default;
    // One run of the deck: what the simulator printed, read and checked against what the deck
    // asks for (readNecOutput), or why there is none. The failure may quote the simulator's
    // own text as it is (whoever shows it escapes it); it says whether the simulator is not
    // there at all. Runs may go at once, from any threads.
    virtual Result<NecOutput> simulate(const NecDeck& deck) = 0;
};

} // namespace antena
