// The position of every step of the program that can fail, as the fatal report shows it.
// Positions grow in the order in which the steps stand in the program.
#pragma once

namespace antena {

enum ProgramPosition : int {
    posLoadDrawing = 92,
    posStoreFrequency = 211,
    posLength132 = 262,
    posLength134 = 281,
    posLength138 = 300,
    posLength143 = 319,
    posLength150 = 338,
    posGap588 = 357,
    posGap70 = 376,
    posOverallLength = 397,
    posLength066 = 422,
    posLaunchCompanion = 1186,
};

} // namespace antena
