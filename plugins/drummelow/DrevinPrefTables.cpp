// Drevin: the preference item and group tables and the questions asked of them.
#include "Drevin.h"
#include "DrevinItems.h"

#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <string_view>

namespace {

using namespace DrevinItems;

using Item = Drevin::PrefItem;
using Group = Drevin::PrefGroup;

// The top byte carries the major version number, so 0x11 reads as 17 and 0x19 as 25, and plain
// unsigned comparison puts versions in order. The lower bytes order releases within one major
// version.
constexpr ufourbyte kV9 = 0x09000000;
constexpr ufourbyte kV12 = 0x0C000000;
constexpr ufourbyte kV17 = 0x11000000;
constexpr ufourbyte kV18 = 0x12000000;
constexpr ufourbyte kV25 = 0x19400000;
constexpr ufourbyte kV26 = 0x1A200000;
// 0x7FFF, the highest record number that still fits a signed 16-bit value. The bookmark row is the
// one that starts above it, at 0x8000.
constexpr utwobyte kLast = 32767;

// Short names for the table's kind column. Kinds kOt, kPf and kGb build the same key, with the
// record number in word 0; kDt puts a first key there and moves the number to word 1.
constexpr utwobyte kOt = Drevin::kKeyOther;
constexpr utwobyte kPf = Drevin::kKeyPref;
constexpr utwobyte kGb = Drevin::kKeyGlobal;
constexpr utwobyte kDt = Drevin::kKeyDetail;

// Tags whose second character is not printable.
constexpr ufourbyte kTupletMetatoolTag = MakeTag('O', '\x03', '&', 'u');
constexpr ufourbyte kPiecesTag = MakeTag('O', '\x02', 'o', 'c');
constexpr ufourbyte kPerStaffTag = MakeTag('O', '\x02', 'P', 'L');
// Differs from kPerStaffTag in the second character alone. FixUpPrefItems puts it into row 16
// together with a larger record size.
constexpr ufourbyte kPerStaffTagLater = MakeTag('O', '\x04', 'P', 'L');
constexpr ufourbyte kShapeTag26 = MakeTag('O', '\x0f', '2', '6');
constexpr ufourbyte kShapeTag90 = MakeTag('O', '\x09', '9', '0');
constexpr ufourbyte kShapeTag98 = MakeTag('O', '\x04', '9', '8');
constexpr ufourbyte kDetailHITag = MakeTag('D', '\x15', 'H', 'I');
constexpr ufourbyte kArticulationTag = MakeTag('O', '\x04', 'I', 'X');
constexpr ufourbyte kShapeExpressionTag = MakeTag('O', '\x03', 'D', 'O');
constexpr ufourbyte kFretInstrumentTag = MakeTag('O', '\x15', 'f', 'I');

// One item row; flags names the switches S, K, R, W and D that are set.
constexpr Item Row(twobyte size, ufourbyte tag, ufourbyte version, utwobyte kind, std::string_view flags,
                   utwobyte first, utwobyte last, twobyte firstKey = 0) {
    // Gives 1 when the letter occurs anywhere in flags, otherwise 0. The order of letters is free
    // but case matters, and a letter that is not asked for below is silently ignored. "SKRW" gives
    // 1, 1, 1, 1 and 0 for D.
    const auto has = [flags](char c) { return twobyte(flags.find(c) != std::string_view::npos ? 1 : 0); };
    // The values follow the member order of Item, where firstKey stands before the number range
    // although it is the last parameter here. The two orders must not be mixed up, since integer
    // constants would fit either place without a compile error.
    return Item{size, tag, version, kind, has('S'), has('K'), has('R'), has('W'), has('D'), firstKey, first, last};
}

// An item's number is its position here, and the group table, kLayerItem and FixUpPrefItems refer
// to it by that number, so a row inserted in the middle would shift every reference after it. Rows
// may share a tag and differ in range: 24 and 25 both use pfPF, one for number 1 and the other for
// number 0. A size of 0 goes with both R and W in every such row, while rows with a size carry at
// most one of the two.
constexpr std::array<Item, Drevin::kItemCount> kItems = {{
    Row(0, MakeTag("gbcf"), kV9, kGb, "RW", 0, kLast),         // 0 clef definitions
    Row(0, MakeTag("pfcp"), kV9, kOt, "RW", 0, 0),             // 1 chord options
    Row(0, MakeTag("pfTP"), kV9, kOt, "RW", 0, 0),             // 2 tuplet options
    Row(0, MakeTag("pfdf"), kV9, kPf, "SRW", 1, 39),           // 3 document fonts
    Row(4, MakeTag("pfLA"), kV9, kPf, "S", 0, 3),              // 4 layer options
    Row(0, MakeTag("pfmc"), kV9, kOt, "RW", 0, 0),             // 5 music characters
    Row(36, kTupletMetatoolTag, kV9, kOt, "SW", 0, kLast),     // 6 tuplet metatools
    Row(0, MakeTag("SOMN"), kV9, kOt, "RW", 1, kLast),         // 7 measure-number regions
    Row(0, MakeTag("SOBK"), kV17, kOt, "SRW", 0x8000, 0xFFFF), // 8 bookmarks
    Row(0, MakeTag("SOHE"), kV18, kOt, "RW", 1, 1),            // 9 file information
    Row(0, MakeTag("otMP"), kV9, kOt, "RW", 0, 0),             // 10 multi-piece record
    Row(12, MakeTag("otOC"), kV9, kOt, "S", 1, kLast),         // 11
    Row(24, kPiecesTag, kV9, kOt, "SR", 1, kLast),             // 12
    Row(0, MakeTag("SOIS"), kV9, kOt, "SRW", 1, kLast),        // 13 staves
    Row(0, MakeTag("SOIu"), kV9, kOt, "RW", 1, kLast),         // 14 staff list 0
    Row(0, MakeTag("SDNG"), kV9, kOt, "SRW", 1, kLast),        // 15 staff groups
    Row(24, kPerStaffTag, kV9, kOt, "SW", 1, kLast),           // 16 per-staff records
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 17 text options
    Row(108, MakeTag("pfTX"), kV9, kPf, "", 0, 0),             // 18
    Row(14, MakeTag("pfSN"), kV9, kPf, "", 1, 128),            // 19
    Row(24, MakeTag("pfSC"), kV9, kPf, "", 0, 0),              // 20
    Row(44, MakeTag("pfPB"), kV9, kPf, "", 0, 0),              // 21
    Row(40, MakeTag("pfRP"), kV9, kPf, "", 0, 0),              // 22
    Row(132, MakeTag("pfGG"), kV9, kPf, "W", 0, 0),            // 23 grids and guides
    Row(0, MakeTag("pfPF"), kV9, kOt, "RW", 1, 1),             // 24 page format, parts
    Row(0, MakeTag("pfPF"), kV9, kOt, "RW", 0, 0),             // 25 page format, score
    Row(36, MakeTag("pfSP"), kV9, kPf, "", 0, 0),              // 26
    Row(12, MakeTag("otDA"), kV9, kOt, "SD", 0, 0xFFFF),       // 27 cleared before pasting
    Row(0, MakeTag("pfTI"), kV9, kOt, "RW", 0, 0),             // 28 tie options
    Row(0, MakeTag("pfMM"), kV9, kOt, "RW", 0, 0),             // 29 multimeasure rests
    Row(0, MakeTag("pfSS"), kV9, kOt, "RW", 0, 0),             // 30 smart shape options
    Row(180, kShapeTag26, kV9, kOt, "", 0xFFFE, 0xFFFE),       // 31
    Row(108, kShapeTag90, kV9, kOt, "", 0xFFFE, 0xFFFE),       // 32
    Row(12, MakeTag("ot91"), kV9, kOt, "", 0xFFFE, 0xFFFE),    // 33
    Row(48, kShapeTag98, kV9, kOt, "", 0xFFFE, 0xFFFE),        // 34
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 35 accidentals
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 36 augmentation dots
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 37 barlines
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 38 beams
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 39 clefs
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 40 grace notes
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 41 key signatures
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 42 lines
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 43 notes and rests
    Row(410, kDetailHITag, kV17, kDt, "", 0, 3, 0),            // 44 detail records
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 45 stems
    Row(0, 0, kV9, kOt, "RW", 0, 0),                           // 46 time signatures
    Row(0, 0, kV9, kOt, "SRW", 1, kLast),                      // 47 custom lines
    Row(1036, MakeTag("SOFN"), kV17, kOt, "SR", 1, kLast),     // 48 read in 12-byte pieces
    Row(0, kArticulationTag, kV9, kOt, "SRW", 1, kLast),       // 49 articulation definitions
    Row(0, MakeTag("SODT"), kV9, kOt, "SRW", 1, kLast),        // 50 text expressions
    Row(0, kShapeExpressionTag, kV9, kOt, "SRW", 1, kLast),    // 51 shape expressions
    Row(0, MakeTag("ot&a"), kV9, kOt, "SKRW", 0, 255),         // 52 articulation metatools
    Row(0, MakeTag("ot&d"), kV9, kOt, "SKRW", 0, 255),         // 53 expression metatools
    Row(12, MakeTag("ot04"), kV9, kOt, "", 0xFFFE, 0xFFFE),    // 54
    Row(12, MakeTag("ot66"), kV9, kOt, "", 0xFFFE, 0xFFFE),    // 55
    Row(12, MakeTag("ot79"), kV9, kOt, "", 0xFFFE, 0xFFFE),    // 56
    Row(12, MakeTag("ot80"), kV9, kOt, "", 0xFFFE, 0xFFFE),    // 57
    Row(0, MakeTag("osDL"), kV12, kOt, "SRW", 1, kLast),       // 58 never copied
    Row(0, kFretInstrumentTag, kV12, kOt, "SRW", 1, kLast),    // 59 fret instruments
    Row(0, MakeTag("SOSY"), kV12, kOt, "SKRW", 1, kLast),      // 60 staff styles
    Row(0, MakeTag("SOMC"), kV25, kOt, "SRW", 1, kLast),       // 61 marking categories
    Row(0, MakeTag("SOIS"), kV9, kOt, "RW", 1, kLast),         // 62 staff names by slot
    Row(0, MakeTag("otMG"), kV9, kOt, "SRW", 1, kLast),        // 63 multi-staff groups
    Row(0, MakeTag("ot&t"), kV25, kOt, "SKRW", 1, kLast),      // 64 time signature metatools
    Row(0, MakeTag("ot&f"), kV25, kOt, "SKRW", 1, kLast),      // 65 clef metatools
    Row(0, MakeTag("ot&h"), kV25, kOt, "SKRW", 1, kLast),      // 66 smart shape metatools
    Row(0, 0, kV26, kOt, "RW", 0, 0),                          // 67 no reader
    Row(0, MakeTag("otKA"), kV25, kOt, "SKRW", 2, kLast),      // 68 non-standard keys
    Row(0, MakeTag("ot&k"), kV25, kOt, "SKRW", 0, kLast),      // 69 key signature metatools
    Row(12, MakeTag("dtHI"), kV17, kDt, "", 4, 4, 0),          // 70 detail record
    Row(0, MakeTag("ot&s"), kV25, kOt, "SKRW", 0, kLast),      // 71 staff style metatools
}};

// These bounds serve the group table, whereas the constants further up date the item rows too. A
// group's lower and upper bound are both inclusive.
constexpr ufourbyte kOld = 0x03800300;
constexpr ufourbyte kV5 = 0x05000005;
constexpr ufourbyte kV8 = 0x08000000;
constexpr ufourbyte kV11 = 0x0B000000;
constexpr ufourbyte kV14 = 0x0E000000;
constexpr ufourbyte kV15 = 0x0F000000;
constexpr ufourbyte kV16 = 0x10000000;
// Lies just below kV26 (0x1A200000), so the group with this upper bound, menu number 43, is
// already closed at the version where the group of item 67 opens.
constexpr ufourbyte kV26Max = 0x1A100000;
constexpr ufourbyte kAlways = 0x7FFFFFFF;

// The groups as the tables read before the start-up fix.
std::array<Group, Drevin::kGroupCount> InitialGroups() {
    // Each row starts with the lowest version, the highest version (0 for no upper limit) and the
    // menu number, and ends with the member items. A group's number is its position, which differs
    // from its menu number: the first row is group 0 but menu number 9. Menu numbers must stay
    // unique, because the lookup stops at the first match, and each item stands in one group only
    // for the same reason.
    return {{
        {kV5, 0, 9, 0, 0, 1, {0}},
        {kOld, 0, 8, 0, 0, 1, {1}},
        {kOld, 0, 57, 0, 0, 1, {2}},
        {kOld, 0, 13, 0, 0, 1, {3}},
        {kOld, 0, 28, 0, 0, 1, {4}},
        {kOld, 0, 35, 0, 0, 1, {5}},
        {kOld, 0, 56, 0, 0, 1, {6}},
        {kOld, 0, 31, 0, 0, 1, {7}},
        {kOld, 0, 7, 0, kAlways, 1, {8}},
        {kV18, 0, 20, 0, 0, 1, {9}},
        {kOld, kV14, 32, 0, 0, 1, {10, 11, 12}},
        {kOld, kV15, 49, 0, 0, 1, {13, 14}},
        {kV17, 0, 46, 1, 0, 1, {15}},
        {kOld, kV14, 33, 0, 0, 1, {16}},
        {kV8, 0, 52, 0, 0, 1, {17, 18}},
        {kV8, kV16, 50, 0, 0, 1, {19}},
        {kV8, kV26Max, 43, 0, 0, 1, {20}},
        {kV8, 0, 41, 0, 0, 1, {21}},
        {kV8, 0, 42, 0, 0, 1, {22}},
        {kV8, 0, 23, 0, 0, 1, {23}},
        {kV8, 0, 38, 0, 0, 1, {24}},
        {kV8, 0, 39, 0, 0, 1, {25}},
        {kV8, 0, 36, 0, 0, 1, {26, 27}},
        {kV8, 0, 53, 0, 0, 1, {28}},
        {kV8, 0, 34, 0, 0, 1, {29}},
        {kV8, 0, 45, 0, 0, 1, {30, 31, 32, 33, 34}},
        {kV8, 0, 1, 0, 0, 1, {35}},
        {kV8, 0, 4, 0, 0, 1, {36}},
        {kV8, 0, 5, 0, 0, 1, {37}},
        {kV8, 0, 6, 0, 0, 1, {38}},
        {kV8, 0, 11, 0, 0, 1, {39}},
        {kV8, 0, 22, 0, 0, 1, {40}},
        {kV8, 0, 25, 0, 0, 1, {41}},
        {kV8, 0, 29, 0, 0, 1, {42}},
        {kV8, 0, 37, 0, 0, 1, {43, 44, 70}},
        {kV8, 0, 51, 0, 0, 1, {45}},
        {kV8, 0, 55, 0, 0, 1, {46}},
        {kV25, 0, 12, 0, 0, 1, {47}},
        {kOld, 0, 15, 0, kAlways, 0, {48}},
        {kOld, 0, 2, 0, 0, 1, {49}},
        {kV25, 0, 19, 0, 0, 1, {50}},
        {kV25, 0, 18, 0, 0, 1, {51}},
        {kOld, 0, 3, 0, 0, 1, {52}},
        {kV25, 0, 17, 0, 0, 1, {53}},
        {kV8, 0, 14, 0, 0, 1, {54, 55, 56, 57}},
        {kV8, kV14, 40, 0, 0, 0, {58}},
        {kV8, kV16, 21, 0, 0, 0, {59}},
        {kV25, 0, 47, 0, 0, 1, {60}},
        {kV25, 0, 16, 0, 0, 0, {61}},
        {kV25, 0, 24, 1, 0, 1, {62, 63}},
        {kV25, 0, 54, 0, 0, 1, {64}},
        {kV25, 0, 10, 0, 0, 1, {65}},
        {kV25, 0, 44, 0, 0, 1, {66}},
        {kV26, 0, 30, 0, 0, 1, {67}},
        {kV25, 0, 26, 0, 0, 1, {68}},
        {kV25, 0, 27, 0, 0, 1, {69}},
        {kV25, 0, 48, 0, 0, 1, {71}},
    }};
}

// The items whose layer numbers follow the host, and the host's layer count held to what a
// 16-bit record number can name.
constexpr twobyte kLayerItem = 4;
// Keeps the highest layer number, the count less one, at 0x7FFE or below.
constexpr twobyte kMaxLayerCount = 0x7FFF;
// A menu number that has to be looked up, unlike kSmartShapeGroup below, which is used directly as
// a position in the table.
constexpr twobyte kPiecesMenuNumber = 32;
// Must follow the row holding items 30 to 34 if groups are inserted or removed before it, or
// FixUpPrefItems would overwrite another group's members.
constexpr twobyte kSmartShapeGroup = 25;

} // namespace

// A writable copy of the constant rows, since FixUpPrefItems changes some of them at run time.
std::array<Drevin::PrefItem, Drevin::kItemCount> Drevin::prefItem = kItems;
// Filled by a function call during static initialization, so static initializers in other source
// files cannot count on it being ready.
std::array<Drevin::PrefGroup, Drevin::kGroupCount> Drevin::prefGroup = InitialGroups();
// Empty until FixUpPrefItems runs.
std::vector<twobyte> Drevin::kSmartShapePrefList;

// Adjusts both tables to the host. It has to run before code relies on the layer range, the pieces
// group, items 11 and 16 or kSmartShapePrefList. Running it again is harmless, because it assigns
// fixed results and does not add to what is there.
void Drevin::FixUpPrefItems() {
    // The lower bound of 1 matters for the subtraction that follows: a count of 0 would give -1,
    // which becomes 65535 as an unsigned last number. With 4 layers the range is 0 to 3, and with
    // 0 reported it is just 0.
    const twobyte layers = std::clamp<twobyte>(FX_GetMaxLayers(kHostInterfaceVersion), 1, kMaxLayerCount);
    prefItem[kLayerItem].lastNumber = utwobyte(layers - 1);

    // The lookup finds group 10. The test for a negative result covers the case where Raise
    // returns, as -1 converted to size_t would index far outside the array.
    const twobyte pieces = MenuItemToPrefGroup(kPiecesMenuNumber);
    if (pieces >= 0) {
        // The upper bound stays at kV14, so the group is now valid from 0x0B000000 through
        // 0x0E000000.
        prefGroup[size_t(pieces)].minVersion = kV11;
        // Item 10 drops out of the group, and PrefIndexToPrefGroup no longer finds a group for it.
        prefGroup[size_t(pieces)].members = {11, 12};
    }
    prefItem[11].layoutVersion = kV11;
    // Size, tag and layout version describe one record format and have to change together: 24
    // bytes under kPerStaffTag become 48 bytes under kPerStaffTagLater.
    prefItem[16].tableSize = 48;
    prefItem[16].tag = kPerStaffTagLater;
    prefItem[16].layoutVersion = kV11;

    // The same five items the group row already lists, so membership does not change; the
    // assignment below keeps the public list and the group in step.
    kSmartShapePrefList = {30, 31, 32, 33, 34};
    prefGroup[kSmartShapeGroup].members = kSmartShapePrefList;
}

// Searches from the front and returns the position of the first match, for example 10 for menu
// number 32 and 25 for menu number 45. An unknown number raises an error, with -1 as the result
// should Raise return.
twobyte Drevin::MenuItemToPrefGroup(twobyte menuNumber) {
    for (size_t group = 0; group < prefGroup.size(); ++group) {
        if (prefGroup[group].menuNumber == menuNumber) return twobyte(group);
    }
    TaviAppError("Drevin::MenuItemToPrefGroup", "Menu Item Not Found!").Raise();
    return -1;
}

// Searches the member lists in group order, so item 70 gives group 34, which it shares with items
// 43 and 44. The answer depends on the current member lists, including what FixUpPrefItems
// changed.
twobyte Drevin::PrefIndexToPrefGroup(twobyte item) {
    for (size_t group = 0; group < prefGroup.size(); ++group) {
        const auto& members = prefGroup[group].members;
        if (std::find(members.begin(), members.end(), item) != members.end()) return twobyte(group);
    }
    TaviAppError("Drevin::PrefIndexToPrefGroup", "Menu Item Not Found!").Raise();
    return -1;
}

tbool Drevin::IsGroupValidForFinaleVersion(twobyte group) {
    // A quiet 0 for numbers outside the table lets the -1 of a failed lookup be passed straight
    // in.
    if (group < 0 || group >= kGroupCount) return 0;
    const PrefGroup& g = prefGroup[size_t(group)];
    const ufourbyte running = Tavi::FinaleVersion;
    if (running < g.minVersion) return 0;
    // The comparison and the || bind tighter than the ?:, so the whole condition picks 1 or 0.
    // With an upper bound of 0x0E000000, that exact version passes and 0x0E000001 fails.
    return g.maxVersion == 0 || running <= g.maxVersion ? 1 : 0;
}

// An unknown menu number raises in the lookup; if that returns, the -1 ends as 0 here.
tbool Drevin::IsMenuItemValidForFinaleVersion(twobyte menuNumber) {
    return IsGroupValidForFinaleVersion(MenuItemToPrefGroup(menuNumber));
}

EDataID Drevin::GetEDataIDFor(twobyte item, utwobyte number) {
    // Starts zeroed, so word 1 stays 0 for the kinds that use a single number.
    EDataID key{};
    // Kind 0 stands for an item outside the table and leads to the default branch, which avoids
    // reading prefItem out of bounds.
    const utwobyte kind = IsItem(item) ? prefItem[size_t(item)].keyKind : 0;
    switch (kind) {
    case kKeyOther:
    case kKeyPref:
    case kKeyGlobal:
        key.word[0] = number;
        return key;
    case kKeyDetail:
        // Word 0 comes from the table and word 1 from the caller: item 70 with number 4 gives the
        // words 0 and 4.
        key.word[0] = utwobyte(prefItem[size_t(item)].firstKey);
        key.word[1] = number;
        return key;
    default:
        TaviAppError("Drevin::GetEDataIDFor", "1 Invalid EData ID type").Raise();
        return key;
    }
}

// The reverse of GetEDataIDFor for the record number: the same item must be given for both, since
// its kind decides which word is read. The first key of a detail record is not compared with the
// table.
utwobyte Drevin::GetPrefNumberFromEDataID(twobyte item, const EDataID& key) {
    const utwobyte kind = IsItem(item) ? prefItem[size_t(item)].keyKind : 0;
    switch (kind) {
    case kKeyOther:
    case kKeyPref:
    case kKeyGlobal:
        return key.word[0];
    case kKeyDetail:
        return key.word[1];
    default:
        TaviAppError("Drevin::GetPrefNextPrefItem", "2 Invalid EData ID type").Raise();
        // 0 is also a real record number for several items, so the result alone does not show a
        // failure.
        return 0;
    }
}
