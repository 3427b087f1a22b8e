/*
 * Turns measures into displayed measure numbers and back, and keeps the number regions and the
 * per-staff separate numbers that refer to them consistent. A measure passes through
 * EffectiveMeasNum, which drops uncounted measures, then NumberText for the digits and
 * DisplayNumString for prefix and suffix; ReadDisplayed and RawNum go the other way. Display
 * settings exist once for the score and once for parts, and View picks between them. Splitting,
 * inserting and deleting regions work on stored records, so they switch to the region's document
 * first. Separate numbers point to their region by regionID, which is why a split must save the
 * new region before it moves them.
 */
#include "score/TaviMeasNumberRegion.h"

#include "host/functions.h"
#include "host/records_score.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

constexpr ufourbyte kVersionSplit = 0x19400000;
constexpr ufourbyte kLastVersionWithoutFontNames = 0x10FFFFFF;
constexpr uint64_t kShownUnits = 40;
// These are the bits that decide how digits are formed. InsertRegionAt clears all of them before
// it sets the inserted region's own style, so nothing of the copied style remains.
constexpr uint16_t kStyleFlags = kMeasNumRepeatChars | kMeasNumInserted | kMeasNumPositional;

// A host text field of n units: up to its terminator or its end.
std::u16string FieldText(const uint16_t* field, size_t n) {
    // A field filled to its last unit has no terminator, so the scan is bounded by n and must test
    // the length before it reads the unit.
    size_t length = 0;
    while (length < n && field[length] != 0)
        ++length;
    return std::u16string(field, field + length);
}

// A caller's text: length units, or fewer up to a terminator.
std::u16string CallerText(const eUniChar16* text, uint64_t length) {
    // A null text gives an empty string. A caller that knows its text is terminated may pass
    // UINT64_MAX as the length, as IsNumMultiDisplay does, because the terminator then ends the
    // loop.
    std::u16string result;
    for (uint64_t i = 0; text && i < length && text[i]; ++i)
        result.push_back(char16_t(text[i]));
    return result;
}

// A terminated text as a string.
std::u16string Units(const eUniChar16* text) {
    return std::u16string(text, text + TaviUniStringUtil::UniChar_strlen(text));
}

std::u16string Encoded(ufourbyte character) {
    // Three units hold a surrogate pair and its terminator, the longest result one character can
    // have in UTF-16.
    eUniChar16 units[3];
    TaviUniStringUtil::UniChar_Utf16encode(units, character);
    return Units(units);
}

// text cut to size - 1 units and terminated; size 0 writes nothing.
void CopyCut(const std::u16string& text, eUniChar16* out, uint64_t size) {
    if (!out || size == 0) return;
    const uint64_t length = std::min<uint64_t>(text.size(), size - 1);
    std::copy_n(text.begin(), length, out);
    out[length] = 0;
}

std::string Utf8(const std::u16string& text) {
    return TaviVarString(reinterpret_cast<const eUniChar16*>(text.c_str()), 0).GetText();
}

// Calls visit for each region of the current document in number order until it answers false.
void ForEachRegion(const std::function<bool(TaviMeasNumberRegion&)>& visit) {
    // One object is reloaded for every step, so a visitor must copy what it needs from the region;
    // a reference kept after it returns would show the next region's data.
    TaviMeasNumberRegion region(TaviEnigmaData::kNewRecord);
    region.InitNew(-1);
    while (region.LoadNext())
        if (!visit(region)) return;
}

// Calls visit for every staff of the score's staff list, in slot order, until it answers false.
void ForEachScoreStaff(const TaviDoc& document, const std::function<bool(twobyte)>& visit) {
    // The first slot without a staff ends the walk. The test slot > 0 ends it too if the 16-bit
    // counter wraps to a negative value.
    for (twobyte slot = 1; slot > 0; ++slot) {
        const twobyte staff = document.SlotToInst(slot, 0);
        if (staff == 0 || !visit(staff)) return;
    }
}

// A measure that cannot be loaded answers true with loaded set to false. Callers must look at
// loaded first, since it is their sign that the document has no more measures to walk.
bool IsCounted(twobyte measure, bool& loaded) {
    TaviMeas record(utwobyte(measure), 0);
    loaded = record.Load();
    return !loaded || !(record.measFlags0 & kMeas0NotCounted);
}

// A region made by splitting begins in the middle of a numbering, so its first number must show.
// With the hide-first bit left on, ApplyEquivalentExpression would skip that measure.
void MarkAsSplit(EMeasNumberDisplay& view) {
    view.settings &= utwobyte(~kMeasNumHideFirst);
    view.splitCleared = 0;
}

const EMeasNumberFont& GroupFont(const EMeasNumberDisplay& view, tbool second) {
    return second ? view.multipleFont : view.startFont;
}

const uint8_t* GroupEnclosure(const EMeasNumberDisplay& view, tbool second) {
    return second ? view.multipleEnclosure : view.startEnclosure;
}

// The displacements of a group: start of system (66/68) or inside systems (70/72).
std::pair<twobyte, twobyte> GroupDisplacement(const EMeasNumberDisplay& view, tbool second) {
    return second ? std::pair<twobyte, twobyte>(view.multipleXdisp, view.multipleYdisp)
                  : std::pair<twobyte, twobyte>(view.startXdisp, view.startYdisp);
}

// Whether a multimeasure rest of the current document starts at measure.
bool RestStartsAt(twobyte measure) {
    // The rest is looked up in whatever document is current, so each caller puts a TaviDocSwitch
    // in force before it asks.
    TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(measure));
    return rest.Load();
}

bool SameFont(const EMeasNumberFont& a, const EMeasNumberFont& b) {
    return a.fontID == b.fontID && a.size == b.size && a.effects == b.effects;
}

} // namespace

// ---- Display settings ----

EMeasNumberDisplay& TaviMeasNumberRegion::View(MeasNumberViewSelection selection) {
    // Shares the selection rule with the const overload. Casting const away is allowed here
    // because this overload runs on a non-const object.
    return const_cast<EMeasNumberDisplay&>(std::as_const(*this).View(selection));
}

// An explicit request for the parts settings gets them even when the region is flagged to use the
// score's. The flag counts for MNVIEW_CURRENT alone, which gives the parts settings when a part is
// being viewed and the flag is off. Anything else falls through to the score.
const EMeasNumberDisplay& TaviMeasNumberRegion::View(MeasNumberViewSelection selection) const {
    if (selection == MNVIEW_PARTS) return partsView;
    if (selection == MNVIEW_CURRENT && !(flags & kMeasNumPartsUseScore) &&
        FX_GetCurrentPartID(kHostInterfaceVersion) > 0)
        return partsView;
    return scoreView;
}

// The second group is primary when bit 7 is set and bit 6 is clear; in the other three
// combinations the answer is 0, the start-of-system group. The result is the selector that
// GroupFont, GroupEnclosure and GroupDisplacement take.
tbool TaviMeasNumberRegion::GetPrimarySettingsGroup(MeasNumberViewSelection selection) const {
    const utwobyte settings = View(selection).settings;
    return (settings & kMeasNumGroupBit7) && !(settings & kMeasNumGroupBit6) ? 1 : 0;
}

// A stored incidence of 0 or less is read as 1, so a caller can step or divide by the result.
twobyte TaviMeasNumberRegion::Incidence(MeasNumberViewSelection selection) const {
    return std::max<twobyte>(View(selection).incidence, 1);
}

// Changes the font id of all three number fonts of the chosen view, the multimeasure rest's
// included. Sizes and effects stay as they were.
void TaviMeasNumberRegion::SetFontNumAll(twobyte font, MeasNumberViewSelection selection) {
    EMeasNumberDisplay& view = View(selection);
    view.startFont.fontID = view.multipleFont.fontID = view.mmRestFont.fontID = font;
}

void TaviMeasNumberRegion::SetResetViewFlagMask(twobyte set, utwobyte mask, MeasNumberViewSelection selection) {
    EMeasNumberDisplay& view = View(selection);
    view.settings = utwobyte(set ? view.settings | mask : view.settings & ~mask);
}

// The new bits are not cut to their masks. A caller must keep justBits inside justMask and
// alignBits inside alignMask, or neighbouring settings are switched on.
void TaviMeasNumberRegion::SetJustiAndAlignBits(utwobyte justMask, utwobyte justBits, utwobyte alignMask,
                                                utwobyte alignBits, MeasNumberViewSelection selection) {
    EMeasNumberDisplay& view = View(selection);
    view.justification = utwobyte((view.justification & ~justMask) | justBits);
    view.settings = utwobyte((view.settings & ~alignMask) | alignBits);
}

void TaviMeasNumberRegion::SetAllJustify(utwobyte choice, MeasNumberViewSelection selection) {
    // Justification fields at bits 2-3, 4-5, 6-7; alignment fields at bits 0-1, 2-3, 4-5.
    const utwobyte justBits = utwobyte(choice << 2 | choice << 4 | choice << 6);
    // The choice must fit in two bits, 0 to 3, or it spills into the next field. For choice 2
    // (centre), justBits is 8 + 32 + 128 = 0xA8 and alignBits is 2 + 8 + 32 = 0x2A, which the
    // masks 0xFC and 0x3F cover exactly.
    const utwobyte alignBits = utwobyte(choice | choice << 2 | choice << 4);
    SetJustiAndAlignBits(0x00FC, justBits, 0x003F, alignBits, selection);
}

void TaviMeasNumberRegion::SetAllLeftJustify(MeasNumberViewSelection selection) {
    SetAllJustify(0, selection);
}

void TaviMeasNumberRegion::SetAllCenterJustify(MeasNumberViewSelection selection) {
    SetAllJustify(2, selection);
}

void TaviMeasNumberRegion::SetAllRightJustify(MeasNumberViewSelection selection) {
    SetAllJustify(1, selection);
}

// ---- Numbers ----

twobyte TaviMeasNumberRegion::EffectiveMeasNum(twobyte measure) const {
    // The first measure gets startOffset + 1, and each uncounted measure up to and including this
    // one takes one off. With startMeas 5, startOffset 0 and measure 6 uncounted, measure 8 starts
    // at 4 and ends at 3. Measure 6 itself gets 1, the same number as measure 5. Outside the
    // region the plain difference is returned without looking at any measure.
    fourbyte number = fourbyte(measure) - startMeas + startOffset + 1;
    if (!Holds(measure)) return twobyte(number);
    const TaviDocSwitch current(*this);
    for (fourbyte m = startMeas; m <= measure; ++m) {
        bool loaded = false;
        const bool counted = IsCounted(twobyte(m), loaded);
        if (!loaded) break;
        if (!counted) --number;
    }
    return twobyte(number);
}

twobyte TaviMeasNumberRegion::RawNum(twobyte number) const {
    // Inverse of EffectiveMeasNum: begins with the measure the number would have if all were
    // counted, then moves one further for each uncounted measure passed. With startMeas 5,
    // startOffset 0 and measure 6 uncounted, number 3 starts at 7 and becomes 8. The limit grows
    // while the loop runs, so uncounted measures reached by the shift are seen too. The result can
    // lie outside the region, so callers test it with Holds.
    fourbyte measure = fourbyte(number) + startMeas - startOffset - 1;
    const TaviDocSwitch current(*this);
    for (fourbyte m = startMeas; measure >= m && m < endMeas; ++m) {
        bool loaded = false;
        const bool counted = IsCounted(twobyte(m), loaded);
        if (!loaded) break;
        if (!counted) ++measure;
    }
    return twobyte(measure);
}

std::u16string TaviMeasNumberRegion::NumberText(twobyte number) const {
    // A radix of 1 or less has no digits to work with, and returning here also keeps the divisions
    // below from dividing by zero.
    if (radix <= 1) return Encoded(baseChar);
    const bool positional = flags & kMeasNumPositional;
    const fourbyte r = radix;
    // The value is widened before abs, so -32768 has a positive magnitude.
    fourbyte f = std::abs(fourbyte(number));
    std::u16string digits;
    if (flags & kMeasNumRepeatChars) {
        // One character, repeated once for every time the value passes the radix.
        fourbyte g = f;
        // Without a zero digit, an exact multiple of the radix still belongs to the shorter run.
        // With radix 26 and base A, 26 lowers g to 25 and gives one Z, while 28 gives 1 + 28 / 26
        // = 2 copies of B, so BB.
        if (!positional && g != 0 && g % r == 0) --g;
        const fourbyte count = g < r ? 1 : 1 + g / r;
        const std::u16string digit = Encoded(ufourbyte(fourbyte(baseChar) + (positional ? f : f - 1) % r));
        for (fourbyte i = 0; i < count; ++i)
            digits += digit;
    } else {
        // Least significant digit first; bijective digits have no zero (1 = base character).
        do {
            digits.insert(0, Encoded(ufourbyte(fourbyte(baseChar) + (positional ? f : f - 1) % r)));
            // A multiple of the radix has used up its last digit as the highest character, so the
            // carry must be one less. With radix 26 and base A, 52 gives Z, drops to 51, and 51 /
            // 26 = 1 gives A, so AZ. Without this step the result would be BZ.
            if (!positional && f != 0 && f % r == 0) --f;
            f /= r;
        } while (f > 0);
    }
    return number < 0 ? u"-" + digits : digits;
}

void TaviMeasNumberRegion::DisplayNumString(eUniChar16* out, uint64_t size, twobyte number) const {
    if (!out || size == 0) return;
    out[0] = 0;
    // Letters count from 1: below that a lettered style has no character to show.
    if (radix > 1 && !(flags & kMeasNumPositional) && number < 1) return;
    std::u16string text = FieldText(prefix, kMeasNumTextUnits);
    // A prefix that does not fit with its terminator is dropped whole instead of being cut, which
    // leaves the room to the number.
    if (text.size() >= size) text.clear();
    const std::u16string digits = NumberText(number);
    if (radix <= 1) {
        if (text.size() + digits.size() < size) text += digits;
    } else if (text.size() + digits.size() + 1 > size) {
        // The digits are shown in full or not at all, since a shortened number would read as a
        // different one. With size 4 and a one-unit prefix, 12 fits exactly (1 + 2 + 1), while 123
        // needs 5 units and becomes this sign, without prefix or suffix.
        CopyCut(u"#", out, size);
        return;
    } else {
        text += digits;
    }
    // The suffix is added last and is the one part that may be cut to fit.
    CopyCut(text + FieldText(suffix, kMeasNumTextUnits), out, size);
}

void TaviMeasNumberRegion::DisplayNumString(TaviVarStringUtf16& out, twobyte number) const {
    eUniChar16 text[kDisplayUnits];
    DisplayNumString(text, kDisplayUnits, number);
    out.Cpy(text);
}

std::u16string TaviMeasNumberRegion::ShownText(twobyte measure) const {
    eUniChar16 text[kShownUnits + 1];
    DisplayNumString(text, kShownUnits + 1, EffectiveMeasNum(measure));
    return Units(text);
}

void TaviMeasNumberRegion::Description(eUniChar16* out, uint64_t size) const {
    if (!out || size == 0) return;
    std::string number = std::to_string(cmper1);
    // A region not yet stored has no number to print, so a text from the string resources takes
    // its place.
    if (cmper1 == kNewRecord) {
        char none[256];
        number = TaviUtil::ZEPH_GetStringFromID(none, sizeof none, kNoNumberStringID);
    }
    TaviVarStringUtf16 text;
    // endMeas is the measure after the region's last one, so the description names endMeas - 1.
    text.CreateFromFormatStrID(kDescriptionStringID, number, int(startMeas), int(endMeas - 1),
                               Utf8(ShownText(startMeas)), Utf8(ShownText(twobyte(endMeas - 1))));
    CopyCut(Units(text.GetText()), out, size);
}

void TaviMeasNumberRegion::MultimeasRestDesc(eUniChar16* out, uint64_t size, twobyte first, twobyte last,
                                             twobyte withBrackets, MeasNumberViewSelection selection) const {
    if (!out || size == 0) return;
    // Both ends are numbered by this region, even if one of them lies outside it; EffectiveMeasNum
    // then returns the plain difference.
    std::u16string text = ShownText(first) + u"-" + ShownText(last);
    if (withBrackets) text = Encoded(View(selection).leftMMBracket) + text + Encoded(View(selection).rightMMBracket);
    CopyCut(text, out, size);
}

ufourbyte TaviMeasNumberRegion::LeftMultimeasBracket(MeasNumberViewSelection selection, eUniChar16* out) const {
    const ufourbyte character = View(selection).leftMMBracket;
    if (out) TaviUniStringUtil::UniChar_Utf16encode(out, character);
    return character;
}

ufourbyte TaviMeasNumberRegion::RightMultimeasBracket(MeasNumberViewSelection selection, eUniChar16* out) const {
    const ufourbyte character = View(selection).rightMMBracket;
    if (out) TaviUniStringUtil::UniChar_Utf16encode(out, character);
    return character;
}

// ---- Reading displayed texts ----

bool TaviMeasNumberRegion::ReadDisplayed(const eUniChar16* text, uint64_t length, fourbyte& value) const {
    // Undoes DisplayNumString: strips this region's prefix and suffix, which must match exactly,
    // and reads what lies between with the region's own radix, base character and digit style. On
    // failure value is 0, so the return value and not value tells whether a number was read.
    value = 0;
    // A region of radix 1 or less shows one character for every number: no number can be read.
    if (radix <= 1) return false;
    const std::u16string whole = CallerText(text, length);
    const std::u16string head = FieldText(prefix, kMeasNumTextUnits);
    const std::u16string tail = FieldText(suffix, kMeasNumTextUnits);
    // The extra 1 asks for at least one unit of number. It also stops prefix and suffix from
    // matching the same units, and guarantees that middle[0] exists below.
    if (whole.size() < head.size() + tail.size() + 1) return false;
    if (whole.compare(0, head.size(), head) != 0) return false;
    if (whole.compare(whole.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::u16string middle = whole.substr(head.size(), whole.size() - head.size() - tail.size());
    const twobyte zeroBased = (flags & kMeasNumPositional) ? 1 : 0;
    int64_t number = 0;
    if (!(flags & kMeasNumRepeatChars)) {
        fourbyte read = 0;
        if (!TaviUtil::ZEPH_ConvertChar2Bin(read, reinterpret_cast<const eUniChar16*>(middle.data()), middle.size(),
                                            ufourbyte(radix), baseChar, zeroBased))
            return false;
        number = read;
    } else {
        fourbyte digit = 0;
        if (!TaviUtil::ZEPH_EffectiveDigit(digit, middle[0], ufourbyte(radix), baseChar, zeroBased)) return false;
        // Mirrors the repeat count of NumberText: each further character stands for one radix.
        // With radix 26, two characters of digit 2 give (2 - 1) * 26 + 2 = 28. The product is
        // taken in 64 bits so that a long text cannot overflow before the range test.
        number = int64_t(middle.size() - 1) * radix + digit;
    }
    // Numbers are 16-bit: a longer one is no number a region shows (it would wrap onto one).
    if (number < SHRT_MIN || number > SHRT_MAX) return false;
    value = fourbyte(number);
    return true;
}

// A text can be readable and still belong to another region, so the number is turned back into a
// measure and that measure must lie in this region. The value is set even when the answer is false
// for that reason.
bool TaviMeasNumberRegion::ShowsInside(const eUniChar16* text, uint64_t length, fourbyte& value) const {
    return ReadDisplayed(text, length, value) && Holds(RawNum(twobyte(value)));
}

// A 0 result may mean an unreadable text or a displayed 0. A number that reads well but falls
// outside the region is still returned, with inRegion set to 0.
fourbyte TaviMeasNumberRegion::GetDisplayNumValue(const eUniChar16* text, uint64_t length, twobyte* inRegion) const {
    if (inRegion) *inRegion = 0;
    fourbyte value = 0;
    if (!ReadDisplayed(text, length, value)) return 0;
    if (inRegion) *inRegion = Holds(RawNum(twobyte(value))) ? 1 : 0;
    return value;
}

tbool TaviMeasNumberRegion::GetRawNumFromDescription(twobyte& out, const eUniChar16* text, uint64_t length,
                                                     twobyte region) {
    out = 0;
    bool found = false;
    // Answers true to continue the search and false once a match is found. Regions come in number
    // order, so when several show the same text the lowest-numbered one wins.
    const auto tryRegion = [&](TaviMeasNumberRegion& candidate) {
        fourbyte value = 0;
        if (!candidate.ShowsInside(text, length, value)) return true;
        out = candidate.RawNum(twobyte(value));
        found = true;
        return false;
    };
    if (region != 0) {
        TaviMeasNumberRegion only{utwobyte(region)};
        if (only.Load()) tryRegion(only);
        return found ? 1 : 0;
    }
    ForEachRegion(tryRegion);
    return found ? 1 : 0;
}

tbool TaviMeasNumberRegion::GetDisplayNum(twobyte measure, eUniChar16* out, uint64_t size, twobyte* region) {
    const std::string plain = std::to_string(measure);
    // The plain measure number is written first and stays as the result when no region holds the
    // measure; the 0 answer tells that case apart. If a region does hold it, its own text replaces
    // this one, and that text may be empty for a lettered number below 1.
    CopyCut(std::u16string(plain.begin(), plain.end()), out, size);
    if (region) *region = 0;
    bool found = false;
    ForEachRegion([&](TaviMeasNumberRegion& candidate) {
        if (!candidate.Holds(measure)) return true;
        candidate.DisplayNumString(out, size, candidate.EffectiveMeasNum(measure));
        if (region) *region = twobyte(candidate.RegionNumber());
        found = true;
        return false;
    });
    return found ? 1 : 0;
}

tbool TaviMeasNumberRegion::IsNumMultiDisplay(const eUniChar16* text, twobyte region) {
    tbool answer = region != 0 ? 1 : 0;
    // Once another region shows the text the answer stays 1: this flag stops a later match on the
    // given region itself from overwriting it. With region 0, any region that shows the text
    // counts as another.
    bool otherMatched = false;
    ForEachRegion([&](TaviMeasNumberRegion& candidate) {
        fourbyte value = 0;
        if (!candidate.ShowsInside(text, UINT64_MAX, value)) return true;
        if (candidate.RegionNumber() != utwobyte(region)) {
            answer = 1;
            otherMatched = true;
        } else if (!otherMatched) {
            eUniChar16 plain[kShownUnits + 1];
            answer = GetDisplayNum(twobyte(value), plain, kShownUnits + 1, nullptr) ? 0 : 1;
        }
        return true;
    });
    return answer;
}

// ---- Positions ----

twobyte TaviMeasNumberRegion::EffectiveSettingsGroupNonMM(twobyte measure, const TaviStaffSystem& system) {
    return measure != system.FirstMeas() ? 1 : 0;
}

twobyte TaviMeasNumberRegion::EffectiveNonMMXDisp(twobyte measure, const TaviStaffSystem& system,
                                                  MeasNumberViewSelection selection) const {
    const EMeasNumberDisplay& view = View(selection);
    return EffectiveSettingsGroupNonMM(measure, system) ? view.multipleXdisp : view.startXdisp;
}

twobyte TaviMeasNumberRegion::EffectiveNonMMYDisp(twobyte measure, const TaviStaffSystem& system,
                                                  MeasNumberViewSelection selection) const {
    const EMeasNumberDisplay& view = View(selection);
    return EffectiveSettingsGroupNonMM(measure, system) ? view.multipleYdisp : view.startYdisp;
}

twobyte TaviMeasNumberRegion::EffectiveXDisp(twobyte measure, const TaviStaffSystem& system,
                                             MeasNumberViewSelection selection) const {
    const TaviDocSwitch inDocument(*this);
    // A multimeasure rest takes precedence over the position in the system: a rest that opens a
    // system uses the rest displacement, not the start-of-system one.
    if (RestStartsAt(measure)) return View(selection).mmRestXdisp;
    return EffectiveNonMMXDisp(measure, system, selection);
}

twobyte TaviMeasNumberRegion::EffectiveYDisp(twobyte measure, const TaviStaffSystem& system,
                                             MeasNumberViewSelection selection) const {
    const TaviDocSwitch inDocument(*this);
    if (RestStartsAt(measure)) return View(selection).mmRestYdisp;
    return EffectiveNonMMYDisp(measure, system, selection);
}

tbool TaviMeasNumberRegion::IsDefaultNumVisibleOnThisStaff(const TaviStaff& staff, const TaviStaffSystem& system,
                                                           MeasNumberViewSelection selection) const {
    const utwobyte settings = View(selection).settings;
    // The top and bottom settings are tested before the staff's own hide flag, so they show the
    // number even on a staff that hides its measure numbers. Slot 1 of the system's own list is
    // its top staff.
    if ((settings & kMeasNumShowOnTop) && system.SlotToInst(1, system.Number()) == staff.StaffID()) return 1;
    if ((settings & kMeasNumShowOnBottom) && system.IsBottomStaff(staff.StaffID())) return 1;
    if (staff.displayFlags & kStaffDisplayHideMeasureNumbers) return 0;
    return (settings & kMeasNumHideByDefault) ? 0 : 1;
}

// ---- Ranges ----

tbool TaviMeasNumberRegion::Overlaps(const TaviRegion& region) const {
    // Asks that both end measures are held. A range that only partly reaches into this region
    // answers 0.
    return Holds(region.start.meas) && Holds(region.end.meas) ? 1 : 0;
}

tbool TaviMeasNumberRegion::CanInsertAt(twobyte measure) const {
    // endMeas is accepted although it lies after the last measure, so a region can be inserted
    // directly behind this one. SplitAt then finds nothing to split and succeeds.
    return (measure > startMeas && measure < endMeas) || measure == startMeas || measure == endMeas ? 1 : 0;
}

// ---- Edits ----

tbool TaviMeasNumberRegion::Create() {
    // The object may still carry the id of a region it was loaded from. Separate numbers refer to
    // a region by this id, so it is cleared before the new record is made.
    regionID = 0;
    return TaviOtherTemplate::Create();
}

// ---- Expressions ----

utwobyte TaviMeasNumberRegion::ApplyEquivalentExpression(twobyte staff, twobyte measure, utwobyte categoryId) const {
    const EMeasNumberDisplay view = View(MNVIEW_CURRENT);
    // A hidden first number needs no expression, so this counts as success with nothing created. A
    // measure that does not load answers 0 below.
    if ((view.settings & kMeasNumHideFirst) && measure == startMeas) return 1;
    const TaviMeas target(utwobyte(measure), 1);
    if (!target.IsLoaded()) return 0;
    TaviVarStringUtf16 text;
    DisplayNumString(text, EffectiveMeasNum(measure));
    twobyte alignment = 0;
    fourbyte start = 0;
    const utwobyte justify = view.settings & kMeasNumJustifyMask;
    if (justify == kMeasNumJustifyCenter) {
        alignment = 5;
        start = target.AdjustmentForCenteredExpressions(0);
    } else if (justify == kMeasNumJustifyRight) {
        alignment = 6;
    } else if (view.settings & kMeasNumGroupBit7) {
        alignment = 2;
    }
    const twobyte effects = GroupFont(view, GetPrimarySettingsGroup(MNVIEW_CURRENT)).effects;
    const twobyte inPart = FX_GetCurrentPartID(kHostInterfaceVersion) > 0 ? 1 : 0;
    return target.CreateNewExp(staff, text.GetText(), nullptr, view.multipleFont.fontID, view.multipleFont.size,
                               effects, alignment, 3, start + view.multipleXdisp, view.multipleYdisp, inPart, nullptr,
                               categoryId);
}

tbool TaviMeasNumberRegion::Delete() {
    const TaviDocSwitch current(*this);
    const twobyte last = LastMeas();
    bool ok = true;
    // The walk covers the document's measures from 1 on, not just the region's range, so separate
    // numbers outside its present bounds go too. The test measure > 0 ends the loop if the 16-bit
    // counter wraps.
    for (twobyte measure = 1; ok && measure <= last && measure > 0; ++measure) {
        ForEachScoreStaff(*this, [&](twobyte staff) {
            // Mask 0 with value 0 accepts any flags. Each search starts again at the first
            // incidence, and the loop ends because a found record is deleted before the next
            // search.
            TaviMeasNumberSeparate separate(staff, measure, 0);
            while (ok && separate.LoadForRegionWithFlag(*this, 0, 0))
                ok = separate.Delete();
            return ok;
        });
    }
    // The region's own record goes last and only if all separate numbers were deleted, so a
    // failure does not leave numbers pointing to a region that is gone.
    return ok && TaviOtherTemplate::Delete() ? 1 : 0;
}

tbool TaviMeasNumberRegion::CopyAttributes(const TaviEnigmaData& other) {
    // The base copy overwrites the id along with the rest. Restoring it keeps the copy from
    // sharing the source's id and so laying claim to its separate numbers.
    const twobyte ownID = regionID;
    TaviOtherTemplate::CopyAttributes(other);
    regionID = ownID;
    return 1;
}

tbool TaviMeasNumberRegion::CanChangeToStruct(ufourbyte newVersion) const {
    // A change is allowed when the running version and the new one lie on the same side of the
    // split, both below it or both at or above it.
    return (Tavi::FinaleVersion < kVersionSplit) == (newVersion < kVersionSplit) ? 1 : 0;
}

void TaviMeasNumberRegion::CopyScoreSettingsToPart() {
    // The flag that makes parts use the score's settings is not touched; while it is set, View
    // still gives the score settings for the current view.
    partsView = scoreView;
}

// Makes an unsaved copy that runs from firstMeasure to the source's end. startOffset is still the
// source's, so callers must set it, and where needed endMeas, before they commit.
TaviMeasNumberRegion TaviMeasNumberRegion::SplitCopy(twobyte firstMeasure) const {
    TaviMeasNumberRegion copy(kNewRecord);
    copy.CopyAttributes(*this);
    copy.startMeas = std::max<twobyte>(firstMeasure, 1);
    MarkAsSplit(copy.scoreView);
    MarkAsSplit(copy.partsView);
    return copy;
}

// Moves the separate numbers inside target's range from this region to target. The target must
// already be committed, because its regionID is what gets written into them.
tbool TaviMeasNumberRegion::RebindSeparates(const TaviMeasNumberRegion& target) const {
    // Records already naming the target's id need nothing (and would be found again and again).
    if (target.regionID == regionID) return 1;
    const TaviViewSwitch score{TaviScoreView()};
    bool ok = true;
    for (fourbyte measure = target.startMeas; ok && measure < target.endMeas; ++measure) {
        ForEachScoreStaff(*this, [&](twobyte staff) {
            // A cell may hold several numbers of the region (boxed and plain): every one moves.
            TaviMeasNumberSeparate separate(staff, twobyte(measure), 0);
            // A committed record no longer matches this region, so the next search from incidence
            // 0 finds the next one and the loop comes to an end.
            while (ok && separate.LoadForRegionWithFlag(*this, 0, 0)) {
                separate.regionID = target.regionID;
                ok = separate.Commit();
            }
            return ok;
        });
    }
    return ok ? 1 : 0;
}

tbool TaviMeasNumberRegion::SplitAt(twobyte measure) {
    // A split at or before the first measure, or at or after the end, would leave one side empty.
    // It counts as done and changes nothing.
    if (measure <= startMeas || measure >= endMeas) return 1;
    const TaviDocSwitch current(*this);
    TaviMeasNumberRegion split = SplitCopy(measure);
    // Read before endMeas changes, while this region still holds the measure. With startMeas 5,
    // startOffset 0 and measure 6 uncounted, a split at the counted measure 8 reads 3 and stores
    // offset 2, so measure 8 is again 8 - 8 + 2 + 1 = 3 in the new region.
    split.startOffset = twobyte(EffectiveMeasNum(measure) - 1);
    if (!split.Commit()) return 0;
    if (!RebindSeparates(split)) return 0;
    // A measure number that leaves no room for a previous measure ends the region at 1.
    endMeas = utwobyte(measure - 2) >= 0x7FFF ? twobyte(1) : measure;
    return Commit();
}

// Puts a region of count measures at measure, numbered from 1 in a contrasting style, and splits
// this region there. Returns the new region's number, 0 when saving or splitting fails, and 1 with
// nothing changed when the measure is not a place to insert at.
twobyte TaviMeasNumberRegion::InsertRegionAt(twobyte measure, twobyte count, ufourbyte letterChar) {
    if (!CanInsertAt(measure)) return 1;
    const TaviDocSwitch current(*this);
    TaviMeasNumberRegion inserted = SplitCopy(measure);
    const fourbyte end = fourbyte(measure) + count;
    // The sum is taken in 32 bits, so a count that runs past the 16-bit range, or below 1, is
    // caught here and the end set to 1 instead of wrapping.
    inserted.endMeas = end > 0x7FFF || end < 1 ? twobyte(1) : twobyte(end);
    inserted.startOffset = 0;
    // The text shown just before the insertion becomes the new prefix: after a measure shown as
    // 12, letters from a give 12a, 12b and so on. When that number is 0 or less, as at the start
    // of a region with offset 0, the copied prefix stays.
    const twobyte previous = EffectiveMeasNum(twobyte(measure - 1));
    if (previous > 0) {
        eUniChar16 text[kDisplayUnits];
        DisplayNumString(text, kDisplayUnits, previous);
        std::fill(std::begin(inserted.prefix), std::end(inserted.prefix), 0);
        // The field was zeroed above and one unit is held back, so the prefix stays terminated
        // however long the text is.
        std::copy_n(text, std::min<size_t>(TaviUniStringUtil::UniChar_strlen(text), kMeasNumTextUnits - 1),
                    inserted.prefix);
    }
    const bool letters = flags & kMeasNumPositional;
    // The inserted region takes the opposite style: letters without a zero digit inside a region
    // with positional digits, and decimal digits from 0 inside any other.
    inserted.radix = letters ? 26 : 10;
    inserted.baseChar = letters ? letterChar : ufourbyte(u'0');
    inserted.flags = utwobyte((inserted.flags & ~kStyleFlags) | (letters ? kMeasNumInserted : kMeasNumPositional));
    if (!inserted.Commit()) return 0;
    if (!SplitAt(measure)) return 0;
    return twobyte(inserted.RegionNumber());
}

// Reloads this object with the region that starts next after it and looks the same in enclosure,
// font, displacement and static settings; texts and numbering may differ. If there is none, the
// object is reset to a new, empty region and the answer is 0.
tbool TaviMeasNumberRegion::LoadNextInSequence() {
    utwobyte best = kNewRecord;
    fourbyte bestStart = 0;
    ForEachRegion([&](TaviMeasNumberRegion& candidate) {
        if (candidate.startMeas <= startMeas) return true;
        // Keeps the nearest start found so far. On equal starts the region met first, the one with
        // the lower number, is kept.
        if (best != kNewRecord && candidate.startMeas >= bestStart) return true;
        if (!ArePrimaryStaticColumnsTheSame(candidate, 1, 0, 0)) return true;
        best = candidate.RegionNumber();
        bestStart = candidate.startMeas;
        return true;
    });
    if (best == kNewRecord) {
        InitNew(-1);
        return 0;
    }
    cmper1 = best;
    Init(0);
    return Load();
}

// Compares each region through its own primary group, so one region's start-of-system settings may
// be matched against the other's inside-system settings. The three switches add enclosure, texts
// and numbering to the comparison.
tbool TaviMeasNumberRegion::ArePrimaryStaticColumnsTheSame(const TaviMeasNumberRegion& other, twobyte withEnclosure,
                                                           twobyte withTexts, twobyte withNumbering) const {
    const EMeasNumberDisplay& mine = View(MNVIEW_CURRENT);
    const EMeasNumberDisplay& theirs = other.View(MNVIEW_CURRENT);
    const tbool myGroup = GetPrimarySettingsGroup(MNVIEW_CURRENT);
    const tbool theirGroup = other.GetPrimarySettingsGroup(MNVIEW_CURRENT);
    if (withEnclosure && std::memcmp(GroupEnclosure(mine, myGroup), GroupEnclosure(theirs, theirGroup), 24) != 0)
        return 0;
    if (!SameFont(GroupFont(mine, myGroup), GroupFont(theirs, theirGroup))) return 0;
    if (withNumbering && (baseChar != other.baseChar || radix != other.radix)) return 0;
    if (GroupDisplacement(mine, myGroup) != GroupDisplacement(theirs, theirGroup)) return 0;
    constexpr utwobyte kStatic = kMeasNumStatic0800 | kMeasNumStatic1000 | kMeasNumMMBrackets | kMeasNumStatic0400;
    if ((mine.settings & kStatic) != (theirs.settings & kStatic)) return 0;
    // The bracket flag has just been found equal on both sides, so testing one is enough. Bracket
    // characters that are not in use do not make the regions differ.
    if ((mine.settings & kMeasNumMMBrackets) &&
        (mine.leftMMBracket != theirs.leftMMBracket || mine.rightMMBracket != theirs.rightMMBracket))
        return 0;
    // The fields are compared as texts up to their terminators, so leftover units behind a
    // terminator do not count as a difference.
    if (withTexts && (FieldText(prefix, kMeasNumTextUnits) != FieldText(other.prefix, kMeasNumTextUnits) ||
                      FieldText(suffix, kMeasNumTextUnits) != FieldText(other.suffix, kMeasNumTextUnits)))
        return 0;
    return 1;
}

// ---- Serialization ----

EMeasNumberFont* TaviMeasNumberRegion::DependentFont(twobyte n) const {
    auto* self = const_cast<TaviMeasNumberRegion*>(this);
    EMeasNumberFont* fonts[] = {&self->scoreView.startFont, &self->scoreView.multipleFont, &self->scoreView.mmRestFont,
                                &self->partsView.startFont, &self->partsView.multipleFont, &self->partsView.mmRestFont};
    // Numbers 2 to 4 are the score's start, multiple and rest fonts, 5 to 7 the same for parts; 5,
    // for example, gives index 3, the parts' start font. Reading and writing both rely on this
    // order, so it must not change.
    if (n < 2 || n > 7) return nullptr;
    return fonts[n - 2];
}

fourbyte TaviMeasNumberRegion::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    const EMeasNumberFont* font = DependentFont(n);
    if (!font) return 0;
    return GetFontNameForSerialization(utwobyte(font->fontID), out, size);
}

tbool TaviMeasNumberRegion::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    EMeasNumberFont* font = DependentFont(n);
    if (!font) return 0;
    if (GetVersion() <= kLastVersionWithoutFontNames)
        return TaviSerialVersionFinaleError("virtual tbool TaviMeasNumberRegion::PutSerializedDependentStruct(const "
                                            "twobyte, const uonebyte, const void *, const fourbyte)")
            .Raise();
    // The stored id is replaced by the one found for the serialized name. An id of 0 is left alone
    // and its name is not looked up.
    if (font->fontID != 0) font->fontID = twobyte(GetFontNumFromSerializedName(in, size, GetVersion()));
    return 1;
}

// ---- Separate numbers ----

tbool TaviMeasNumberSeparate::LoadForRegionWithFlag(const TaviMeasNumberRegion& region, utwobyte mask, utwobyte value) {
    // Looks through the incidences of this cell from 0 and stops at the first that does not load.
    // It does not continue from an earlier match, so a caller that loops must delete or change the
    // found record, or it will get the same one again.
    for (twobyte incidence = 0; incidence >= 0; ++incidence) {
        if (!LoadInci(incidence)) break;
        if (IsForRegion(region) && (flags & mask) == value) return 1;
    }
    Init(0);
    return 0;
}

void TaviMeasNumberSeparate::SetForRegion(const TaviMeasNumberRegion& region, twobyte show) {
    regionID = region.regionID;
    // Only the show bits are replaced; other flags, such as the boxed one, survive. The record is
    // changed in memory and still has to be committed.
    flags = utwobyte((flags & ~kMeasNumSeparateShowMask) | (show ? kMeasNumSeparateShown : kMeasNumSeparateHidden));
}

void TaviMeasNumberSeparate::SetHide() {
    flags = utwobyte((flags & ~kMeasNumSeparateShowMask) | kMeasNumSeparateHidden);
}

twobyte TaviMeasNumberSeparate::RegionXDisp(const TaviMeasNumberRegion& region, const TaviStaffSystem& system,
                                            MeasNumberViewSelection selection) const {
    return region.EffectiveXDisp(Measure(), system, selection);
}

twobyte TaviMeasNumberSeparate::RegionYDisp(const TaviMeasNumberRegion& region, const TaviStaffSystem& system,
                                            MeasNumberViewSelection selection) const {
    return region.EffectiveYDisp(Measure(), system, selection);
}

void TaviMeasNumberSeparate::MoveTo(fourbyte x, fourbyte y, const TaviMeasNumberRegion& region,
                                    const TaviStaffSystem& system) {
    // The arguments are full displacements, while the record keeps just the difference from the
    // region's own. With x 50 and a region displacement of 12, xdisp becomes 38. The region's part
    // depends on the system and on whether a rest starts here.
    xdisp = twobyte(x - RegionXDisp(region, system, MNVIEW_CURRENT));
    ydisp = twobyte(y - RegionYDisp(region, system, MNVIEW_CURRENT));
}

tbool TaviMeasNumberSeparate::Commit() {
    if (!TaviDetailTemplate::Commit()) return 0;
    // A record that is loaded after the commit proves that the measure has a separate number, so
    // the flag is simply set. Otherwise the staves are searched.
    SetMeasureFlag(IsLoaded() ? 0 : 1);
    return 1;
}

tbool TaviMeasNumberSeparate::Delete() {
    if (!TaviDetailTemplate::Delete()) return 0;
    // Other staves may still have separate numbers in this measure, so the flag is checked and not
    // just cleared.
    SetMeasureFlag(1);
    return 1;
}

// Keeps the measure's separate-numbers flag in step with its records. With check 0 the flag is
// set; otherwise it is cleared if no staff of the score's list has a separate number left. An
// unchanged flag is not committed again and answers 1.
tbool TaviMeasNumberSeparate::SetMeasureFlag(twobyte check) {
    TaviMeas measure(utwobyte(Measure()), 0);
    if (!measure.Load()) return 0;
    if (!check) {
        measure.measFlags1 |= kMeas1SeparateNumbers;
        return measure.Commit();
    }
    bool anyLeft = false;
    ForEachScoreStaff(measure, [&](twobyte staff) {
        anyLeft = TaviMeasNumberSeparate(staff, Measure(), 0).Load();
        return !anyLeft;
    });
    if (anyLeft) return 1;
    measure.measFlags1 &= utwobyte(~kMeas1SeparateNumbers);
    return measure.Commit();
}

tbool TaviMeasNumberSeparate::IsSameInThisView(const TaviPartView& view) const {
    // Both sides are loaded afresh into copies, so unsaved changes in this object do not affect
    // the answer. A record missing from either view counts as the same.
    TaviMeasNumberSeparate here(*this);
    here.SetLoaded(0);
    if (!here.Load()) return 1;
    TaviMeasNumberSeparate there(*this);
    {
        // The switch lasts for this block alone, so the earlier view is back in force before the
        // comparison.
        const TaviViewSwitch other(view);
        there.SetLoaded(0);
        if (!there.Load()) return 1;
    }
    return std::memcmp(static_cast<const EDTMeasNumberSeparate25_4*>(&here),
                       static_cast<const EDTMeasNumberSeparate25_4*>(&there), sizeof(EDTMeasNumberSeparate25_4)) == 0
               ? 1
               : 0;
}

utwobyte TaviMeasNumberSeparateBoxed::FlagMaskForBoxed(const TaviMeasNumberRegion& region) const {
    // The boxed flag applies when the current view uses multimeasure brackets and a rest starts in
    // this measure. Otherwise the answer is 0, which as a mask for LoadForRegionWithFlag leaves
    // the boxed bit out of the test.
    if (!(region.View(MNVIEW_CURRENT).settings & kMeasNumMMBrackets)) return 0;
    const TaviDocSwitch inDocument(*this);
    return RestStartsAt(Measure()) ? kMeasNumSeparateBoxed : 0;
}
