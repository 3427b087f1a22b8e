// The wrapper of each scrapbook item.
#include "DrevinItemRecords.h"
#include "DrevinItems.h"

#include "TaviFileInfo.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviTie.h"
#include "markings/TaviCustomLine.h"
#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviMetatool.h"
#include "markings/TaviShapeExpression.h"
#include "markings/TaviSmartShapeMetatool.h"
#include "markings/TaviSmartShapePrefs.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviChordPrefs.h"
#include "records/TaviPseudoPref.h"
#include "score/TaviBookmark.h"
#include "score/TaviClef.h"
#include "score/TaviClefMetatool.h"
#include "score/TaviFretInstrument.h"
#include "score/TaviInstrumentUsed.h"
#include "score/TaviKeyNonStandard.h"
#include "score/TaviKeySigMetatool.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviPage.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffGroup.h"
#include "score/TaviStaffStyle.h"
#include "score/TaviStaffStyleMetatool.h"
#include "score/TaviTimeSigMetatool.h"

namespace DrevinItemRecords {

namespace {

// The option pages, items 35 to 46 (44 is a raw detail record).
std::unique_ptr<TaviEnigmaData> MakeOptionPage(twobyte item) {
    // No record number comes in here, since these wrappers are built without one. Item 44 falls to
    // the default and yields null; the paste's table of plain writes leaves it out for the same
    // reason.
    switch (item) {
    case 35:
        return std::make_unique<TaviAcciPrefs>();
    case 36:
        return std::make_unique<TaviDotPrefs>();
    case 37:
        return std::make_unique<TaviBarlinePrefs>();
    case 38:
        return std::make_unique<TaviBeamPrefs>();
    case 39:
        return std::make_unique<TaviClefPrefs>();
    case 40:
        return std::make_unique<TaviGraceNotePrefs>();
    case 41:
        return std::make_unique<TaviKeySigPrefs>();
    case 42:
        return std::make_unique<TaviLinesPrefs>();
    case 43:
        return std::make_unique<TaviNotesRestsPrefs>();
    case 45:
        return std::make_unique<TaviStemsPrefs>();
    case 46:
        return std::make_unique<TaviTimeSigPrefs>();
    default:
        return nullptr;
    }
}

// The numbered definitions and metatools, items 47 to 71.
std::unique_ptr<TaviEnigmaData> MakeDefinition(twobyte item, utwobyte number) {
    // Items 48, 58 and 62 are absent because the copy engine settles them before it would ask for
    // a wrapper: 48 is read in pieces or raw, 58 is not read at all, and 62 goes through the staff
    // name record.
    switch (item) {
    case 47:
        return std::make_unique<TaviCustomLineDefinition>(number);
    case 49:
        return std::make_unique<TaviArticulationDefinition>(number);
    case 50:
        return std::make_unique<TaviTextExpression>(number);
    case 51:
        // The filter is left for the caller to set: the copy turns it on before loading, the paste
        // turns it off on both of its records. Both cast the result to this class, so another type
        // here would break them.
        return std::make_unique<TaviShapeExpression>(number);
    case 52:
        return std::make_unique<TaviArticulationMetatool>(number);
    case 53:
        return std::make_unique<TaviExpressionMetatool>(number);
    case 59:
        return std::make_unique<TaviFretInstrument>(number);
    case 60:
        return std::make_unique<TaviStaffStyle>(number);
    case 61:
        return std::make_unique<TaviMarkingCategory>(number);
    case 63:
        // Only the copy gets this wrapper. The paste finds the target through the staff slots
        // stored in the block and writes with a putter of its own.
        return std::make_unique<TaviMultiStaffInstGroup>(number);
    case 64:
        // Used for reading only: the paste deletes the metatool of that number first and then
        // builds a fresh one itself.
        return std::make_unique<TaviTimeSigMetatool>(number);
    case 65:
        return std::make_unique<TaviClefMetatool>(number);
    case 66:
        return std::make_unique<TaviSmartShapeMetatool>(number);
    case 68:
        return std::make_unique<TaviKeyNonStandard>(number);
    case 69:
        return std::make_unique<TaviKeySigMetatool>(number);
    case 71:
        return std::make_unique<TaviStaffStyleMetatool>(number);
    default:
        return nullptr;
    }
}

} // namespace

// Each call makes a separate object owned by the caller. The paste relies on this when it asks
// twice for one item and number, to hold a target and a scratch record side by side. An item added
// here also needs an entry among the paste engine's write cases, or its blocks end in an error.
std::unique_ptr<TaviEnigmaData> MakeWrapper(twobyte item, utwobyte number) {
    switch (item) {
    case 0:
        return std::make_unique<TaviClef>(number);
    case 1:
        return std::make_unique<TaviChordPrefs>();
    case 2:
        return std::make_unique<TaviTupletPrefs>();
    case 3:
        return std::make_unique<TaviFont>(number);
    case 5:
        return std::make_unique<TaviMusicCharsPrefs>();
    case 7:
        return std::make_unique<TaviMeasNumberRegion>(number);
    case 8:
        return std::make_unique<TaviBookmark>(number);
    case 9:
        return std::make_unique<TaviFileInfo>();
    case 13:
        return std::make_unique<TaviStaff>(number, 0);
    case 14:
        // The list is fixed to the score's own, the one the staff items are also checked against.
        // The cast makes the number signed, so 0xFFFF arrives as -1.
        return std::make_unique<TaviInstrumentUsed>(DrevinItems::kScoreList, twobyte(number), 0);
    case 15:
        return std::make_unique<TaviStaffGroup>(twobyte(number), 0);
    case 17:
        return std::make_unique<TaviTextPrefs>();
    case 24:
    case 25:
        // Both items share one class and the item number is not passed on, so the record number
        // alone tells their records apart.
        return std::make_unique<TaviPageFormatPrefs>(twobyte(number));
    case 28:
        return std::make_unique<TaviTiePrefs>();
    case 29:
        return std::make_unique<TaviMultiMeasRestPrefs>();
    case 30:
        return std::make_unique<TaviSmartShapePrefs>();
    default:
        break;
    }
    // The range test must follow the switch, which has already taken the lower items. Item 36 goes
    // to the option pages, while 47 fails the test and goes to the definitions.
    if (item >= 35 && item <= 46) return MakeOptionPage(item);
    // Low items without a case above also end here: item 4 matches nothing in the definitions and
    // comes back null, which the copy engine reports as an error.
    return MakeDefinition(item, number);
}

} // namespace DrevinItemRecords
