// The completion of stored options: each older layout ended earlier, so a record of n bytes lacks
// every field the layouts after it added, and gets their defaults.
#include "GlemmothConfig.h"

#include <cstring>

void GlemmothConfig::CompleteFromStored(fourbyte storedSize) {
    if (storedSize <= 0) {
        std::memset(this, 0, sizeof *this);
        tuplets = 1;
    }
    if (storedSize <= 22) {
        useTolerance = 1;
        tolerance = 256;
    }
    if (storedSize <= 56 && crossStaff) noteGroup = 1;
    if (storedSize <= 76) onlyIntoCellsWithMusic = 1;
    if (storedSize <= 100) rebeam = 1;
    if (storedSize <= 104) noteAlts = noteheadMods;
    // A tolerance below 0 would let no item match, not even at its own position: none is used.
    if (tolerance < 0) tolerance = 0;
    recordSize = int16_t(sizeof(GlemmothConfig));
}
