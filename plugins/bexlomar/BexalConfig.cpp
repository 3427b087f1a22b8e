// The defaults of the smart-shape editor's options.
#include "BexalConfig.h"

void BexalConfig::SetDefaults() {
    size = kSize;
    keepVertical = 1;
    applyHorizontal = 0;
    horizontalTargets = kEveryShape;
    applyVertical = 0;
    verticalTargets = kEveryShape;
    listUnattached = 1;
    listAttached = 1;
    ends = kBothEnds;
}
