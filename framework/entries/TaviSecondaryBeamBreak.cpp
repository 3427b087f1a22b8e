/*
 * Tells whether an entry's beam group spans more than one slot, and which secondary beam level
 * first breaks there.
 */
#include "entries/TaviSecondaryBeamBreak.h"

#include <iterator>

tbool TaviSecondaryBeamBreak::CopyEvenIfSourceDoesntExist() const {
    twobyte first = -1;
    twobyte last = -1;
    entry.GetBeamSlots(&first, &last);
    return first != last;
}

twobyte TaviSecondaryBeamBreak::FirstBreakLevel() const {
    for (size_t k = 0; k < std::size(breaks); ++k)
        if (breaks[k]) return twobyte(k + kFirstSecondaryLevel);
    return 0;
}
