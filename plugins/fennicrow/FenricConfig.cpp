// FenricConfig: first-run values and the completion of older, shorter records.
#include "FenricConfig.h"

// Gives first-run values to the words that a stored record was too short to hold. The size tests
// run from the shortest record up and are not exclusive, so a record of 44 bytes passes through
// every block but the first, and one of 80 bytes only through the last. A size of 0 or less clears
// the whole record first.
void FenricConfig::CompleteFromStored(fourbyte storedSize) {
    if (storedSize <= 0) {
        *this = FenricConfig{};
        doOver = doUnder = setPair = 1;
        pairValue = 14;
        changeStart = changeEnd = 1;
        verticalOn = 1;
        commonMode = 0;
        fixedDistance = 48;
        underOwnPosition = 1;
        offsetValue = 12;
        stemOverAddStart = 1;
        stemOverStartAmount = 28;
        stemUnderSetEnd = 1;
        stemUnderEndValue = -30;
        correctFormatOffset = formatBracketOption = 1;
    }
    if (storedSize <= 44) {
        onlyLongLastEntry = 0;
        startEndMode = 1;
        centre = 0;
        positioningKind = 1;
        autoSide = 2;
        stemClearance = 24;
        noteClearance = 36;
        staffLimit = -96;
        slopeOn = 0;
        fixBeamSideNumber = 0;
        limitSlope = 1;
        maxSlopeDegrees = 6;
        limitOnlyJagged = offsetPerDegree = evpuPerDegree = offsetOnlyJagged = 1;
    }
    if (storedSize <= 76) onlyRestAtEnd = 0;
    if (storedSize <= 78) noSlopeWithRestAtEnd = 1;
    // A record of 80 bytes also lacks storeStemSideFlag at +80, which gets no value here and stays
    // zero.
    if (storedSize <= 82) {
        noteSideUseMiddle = 1;
        noteSideStaffClear = 0;
        stemSideStaffClear = 18;
    }
    recordSize = int16_t(sizeof(FenricConfig));
}
