// Tindle: options, preparing an action, the actions on the selected measures and on ranges of
// regions, forced numbers and the undo text.
#include "Tindle.h"
#include "TindleText.h"

#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviMassEditProgress.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using tindle_text::Localized;
using tindle_text::Number;
using tindle_text::PutCut;

// Walks are bounded: region and measure numbers never exceed this.
constexpr twobyte kMaxNumber = 0x7FFF;
// The question's buttons: Yes and No.
constexpr utwobyte kYesNoButtons = 4;
// Region flag bits set on a region the options make from scratch: parts show the score settings,
// positional digits.
constexpr uint16_t kNewRegionFlags = kMeasNumPartsUseScore | kMeasNumPositional;
// Base character and radix of a region the options make from scratch: decimal digits.
constexpr uint32_t kDecimalBase = u'0';
// Given only to a region whose radix is still 0; a radix already set is kept.
constexpr int16_t kDecimalRadix = 10;
// Display settings bits the options set (high byte of the settings word is display byte 91).
constexpr uint16_t kGroup1InUse = kMeasNumGroupBit6;
constexpr uint16_t kGroup2InUse = kMeasNumGroupBit7;
// Both bits are cleared, together with the two bracket fields, whenever the number settings are
// written.
constexpr uint16_t kMMRestFlags = 0x0200 | 0x0400;
constexpr uint16_t kEnclosureFlags = 0x0800 | 0x1000;
// The alignment field of the second group in the settings word.
constexpr int kGroup2AlignShift = 2;
// Regions of one range action reported per progress step.
constexpr fourbyte kRegionStep = 1;

// Copies a terminated text of at most units units (the last one always the terminator).
void CopyText(uint16_t* out, const uint16_t* in, size_t units) {
    // One unit is always kept for the terminator: with 4 units, ABCDE becomes ABC and a zero. The
    // rest of the field is zeroed too, so nothing of a longer earlier text remains behind a
    // shorter one.
    size_t n = 0;
    while (n + 1 < units && in[n] != 0) {
        out[n] = in[n];
        ++n;
    }
    std::fill(out + n, out + units, uint16_t(0));
}

// Takes the wider type so that callers can add before the value is cut: 32767 + 1 comes in as
// 32768 and goes out as 32767 instead of wrapping to a negative number.
twobyte Clamp(fourbyte value, fourbyte low) {
    return twobyte(std::clamp<fourbyte>(value, low, kMaxNumber));
}

// Calls visit for regions 1, 2, ... until one does not load or visit answers false.
template <class Visit> void ForEachNumberedRegion(Visit&& visit) {
    // The first number that does not load ends the walk, so a region behind a gap is not visited.
    // The upper bound stops the counter before it could overflow.
    for (twobyte number = 1; number > 0 && number < kMaxNumber; ++number) {
        TaviMeasNumberRegion region{utwobyte(number)};
        if (!region.Load() || !visit(region)) return;
    }
}

// The pending error, if any, is shown; answers whether one was shown.
bool ShowPendingError() {
    if (!Tavi::pException) return false;
    Tavi::HandleException();
    return true;
}

} // namespace

// The base constructor runs before m_name exists, which is why it gets its text from a temporary
// instead of from the member.
Tindle::Tindle(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

const eUniChar16* Tindle::PlugInName() {
    return m_name.GetText();
}

// Also removes the remembered answer to the no-selection question, so AcceptNoSelection can ask
// again.
void Tindle::ResetAlerts() const {
    Tavi::ResetAlerts();
    TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, kNoSelectionAlertID, TaviAlert::kRecordName);
}

// ---- Options ----

void Tindle::ReadConfig() {
    // Starts from the defaults, so no value from an earlier read is left over.
    m_config = TindleConfig{};
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    // A negative answer counts as nothing stored; ConvertFromStored then gets size 0.
    m_storedSize = std::max<fourbyte>(stored, 0);
    m_config.ConvertFromStored(m_storedSize, CommandIndex());
    // Stored texts are outside input: each stays within its field.
    m_config.text1[TindleConfig::kTextUnits - 1] = 0;
    m_config.text2[TindleConfig::kTextUnits - 1] = 0;
}

void Tindle::WriteConfig() {
    PutSettings(PlugInName());
}

// ---- Preparing an action ----

bool Tindle::AcceptNoSelection(twobyte ask) {
    // A remembered answer suppresses the question, and so does ask = 0. A Yes given now is enough
    // for this run, whether or not it is to be remembered.
    twobyte answer = 0;
    const bool remembered = TaviAlert::GetAlertCheckAgainResult(this, kYesNoButtons, kNoSelectionAlertID, &answer);
    if (ask && !remembered) {
        answer = TaviAlert::AlertStrIDCheckAgain(this, Window(), kYesNoButtons, kNoSelectionAlertID);
        if (answer == kAnswerYes) return true;
    }
    // Without the question (or after another answer) only a remembered Yes lets the action run.
    answer = 0;
    // Looked up again because the question may have just stored an answer. A remembered No, or no
    // remembered answer at all, refuses the action.
    return TaviAlert::GetAlertCheckAgainResult(this, kYesNoButtons, kNoSelectionAlertID, &answer) &&
           answer == kAnswerYes;
}

// Decides what DoPlugIn will do and leaves the result in m_modCode and m_region. Actions 1 to 4
// work on the selected measures, 5 to 8 on a range of existing regions. An answer of 0 means the
// action must not go on.
tbool Tindle::SetRegionAction(twobyte action, twobyte ask) {
    // Begins with an empty new record each time, so a region found by an earlier action cannot be
    // written again by mistake.
    m_region = TaviMeasNumberRegion(TaviEnigmaData::kNewRecord);
    m_region.InitNew(-1);
    // The question comes last in the condition, so it appears only for an action that needs a
    // selection when there is none.
    if (action >= 1 && action <= 4 && NoSelection() && !AcceptNoSelection(ask)) {
        m_modCode = REGION_MOD_NEEDS_SELECTION;
        return 0;
    }
    if (action >= 5 && action <= 8) {
        if (GetRegionCount() == 0) {
            m_modCode = REGION_MOD_NO_REGIONS;
            return 0;
        }
        m_modCode = REGION_MOD_RANGE;
        if (action == 6) CopyFirstInRangeToRegion(m_region);
        return 1;
    }
    switch (action) {
    case 2:
        m_modCode = REGION_MOD_NEW;
        return 1;
    case 4:
        m_modCode = REGION_MOD_NUMBER_REPEATED;
        return 1;
    case 1:
    case 3:
        m_modCode = FindExistingMeasNumRegion(action, m_region);
        // Codes from 990 up count as a refusal; the code itself stays in m_modCode.
        return m_modCode < 990;
    default:
        return 0;
    }
}

// One walk collects three candidates: the region ending nearest before the selection, one covering
// exactly the selection, and one touching it. The action then picks among them. Action 1 prefers
// the exact one, then the neighbour, then a new region; action 3 uses only the region before.
REGION_MOD_TYPE Tindle::FindExistingMeasNumRegion(twobyte action, TaviMeasNumberRegion& region) {
    const twobyte first = SelFirst(), last = SelLast();
    twobyte before = 0, beforeLast = 0, exact = 0, neighbour = 0, neighbourAnswer = 0;
    bool exactSame = false;
    ForEachNumberedRegion([&](const TaviMeasNumberRegion& candidate) {
        const twobyte number = twobyte(candidate.RegionNumber());
        // endMeas is the measure after the last one: a region over measures 1 to 8 has endMeas 9.
        const twobyte candidateLast = twobyte(candidate.endMeas - 1);
        // With regions ending at 8 and at 12 and a selection from 20, the one ending at 12 wins.
        // Of two that end at the same measure, the first found is kept.
        if (candidateLast < first && (before == 0 || candidateLast > beforeLast)) {
            before = number;
            beforeLast = candidateLast;
        }
        // Several regions can cover the same measures. The search goes on until one also has the
        // settings of the options; without such a match, the last exact one is used. For whole
        // measures, a region reaching beyond the selection's end also counts.
        if (!exactSame && candidate.startMeas == first &&
            (candidateLast == last || (WholeMeasures() && candidateLast >= last))) {
            exact = number;
            exactSame = AreCfgColumnsTheSame(candidate);
        }
        if (neighbour == 0) {
            neighbourAnswer = CanWeExtendThisRegion(candidate);
            if (neighbourAnswer != 0) neighbour = number;
        }
        // The walk is never cut short, as a later region may end nearer to the selection or match
        // it better.
        return true;
    });
    REGION_MOD_TYPE code = REGION_MOD_NEW;
    twobyte chosen = 0;
    if (action == 1 && exact != 0) {
        code = REGION_MOD_CHANGE_EXACT;
        chosen = exact;
    } else if (action == 1 && neighbour != 0) {
        // The answer 1 or 2 of CanWeExtendThisRegion is used directly as the code, so those
        // answers and the enum values have to stay in step.
        code = REGION_MOD_TYPE(neighbourAnswer);
        chosen = neighbour;
    } else if (action == 3) {
        code = before != 0 ? REGION_MOD_NEW_CONTINUING : REGION_MOD_NO_REGION_BEFORE;
        chosen = before;
    }
    // Done after the walk, so the caller gets an empty new record both when nothing was chosen and
    // when the chosen region does not load.
    region = TaviMeasNumberRegion(TaviEnigmaData::kNewRecord);
    region.InitNew(-1);
    if (chosen == 0) return code;
    TaviMeasNumberRegion found{utwobyte(chosen)};
    if (!found.Load()) return REGION_MOD_NEW;
    region = found;
    return code;
}

// With measures 5 to 8 selected, a region starting at 9 gives 1, to be extended at its start. A
// region ending at 4, with endMeas 5, gives 2, to be extended at its end. Unless extendDifferent
// is set, the settings must match as well.
twobyte Tindle::CanWeExtendThisRegion(const TaviMeasNumberRegion& region) const {
    if (!m_config.extendDifferent && !AreCfgColumnsTheSame(region)) return 0;
    if (region.startMeas == SelLast() + 1) return 1;
    if (region.endMeas - 1 == SelFirst() - 1) return 2;
    return 0;
}

// Builds a region from the options exactly as a new one would be made and compares the two.
// Passing 0 for loaded keeps the keep switches out of it, so the full settings are compared.
tbool Tindle::AreCfgColumnsTheSame(const TaviMeasNumberRegion& region) const {
    TaviMeasNumberRegion options(TaviEnigmaData::kNewRecord);
    options.InitNew(-1);
    CopyCfgDataToRegion(options, 0, 0);
    return region.ArePrimaryStaticColumnsTheSame(options, 0, 1, 1);
}

// ---- Options and regions ----

void Tindle::CopyCfgDataToRegion(TaviMeasNumberRegion& region, twobyte loaded, twobyte rangeAction) const {
    // The offset is one less than the first number shown: 1 is stored as 0. Action 6 leaves it
    // alone unless a start value was given, so a range of regions is not all set to the same
    // number.
    if (!(m_config.action == 6 && m_config.startValueGiven == 0))
        region.startOffset = int16_t(m_config.firstNumber - 1);
    CopyText(region.prefix, m_config.text1, kMeasNumTextUnits);
    CopyText(region.suffix, m_config.text2, kMeasNumTextUnits);
    const twobyte keepAny = m_config.keepFont || m_config.keepNumberSettings || m_config.keepEnclosures;
    // There are three ways from here. A range action changes only the current view. A loaded
    // region with any keep switch on gets both views, less the kept groups. Otherwise both views
    // are written in full, and the flags and base character are set as well.
    if (loaded && rangeAction) {
        CopyCfgDataToRegionView(region, MNVIEW_CURRENT, keepAny);
        return;
    }
    if (loaded && keepAny) {
        CopyCfgDataToRegionView(region, MNVIEW_SCORE, 1);
        CopyCfgDataToRegionView(region, MNVIEW_PARTS, 1);
        return;
    }
    region.flags = uint16_t(region.flags | kNewRegionFlags);
    region.baseChar = kDecimalBase;
    if (region.radix == 0) region.radix = kDecimalRadix;
    CopyCfgDataToRegionView(region, MNVIEW_SCORE, 0);
    CopyCfgDataToRegionView(region, MNVIEW_PARTS, 0);
}

// The keep switches count only when keep is not 0, so a region made from scratch gets every group
// of settings. Hiding the first number belongs to no group and is set in either case.
void Tindle::CopyCfgDataToRegionView(TaviMeasNumberRegion& region, MeasNumberViewSelection view, twobyte keep) const {
    region.SetResetViewFlagMask(m_config.hideFirst, kMeasNumHideFirst, view);
    EMeasNumberDisplay& display = region.View(view);
    if (!(keep && m_config.keepFont)) {
        region.SetFontNumAll(m_config.fontID, view);
        display.startFont.size = display.multipleFont.size = display.mmRestFont.size = m_config.fontSize;
        display.startFont.effects = display.multipleFont.effects = display.mmRestFont.effects = m_config.fontEffects;
    }
    if (!(keep && m_config.keepNumberSettings)) {
        // An incidence of 0 or less is raised to 1.
        display.incidence = std::max<int16_t>(m_config.incidence, 1);
        display.startXdisp = display.multipleXdisp = display.mmRestXdisp = m_config.horizOffset;
        display.startYdisp = display.multipleYdisp = display.mmRestYdisp = m_config.vertOffset;
        display.splitCleared = int16_t(m_config.numberingValue - 1);
        region.SetResetViewFlagMask(m_config.showOnTop, kMeasNumShowOnTop, view);
        region.SetResetViewFlagMask(m_config.showOnBottom, kMeasNumShowOnBottom, view);
        const bool group1 = m_config.placement == 1;
        // Exactly one of the two group bits is set: placement 1 uses the first group, any other
        // placement the second. Offsets and fonts were written to both, so the choice of group
        // does not change them.
        region.SetResetViewFlagMask(group1 ? 0 : 1, kGroup2InUse, view);
        region.SetResetViewFlagMask(group1 ? 1 : 0, kGroup1InUse, view);
        // Placements 1 and 2 both align left and differ only in the group bit. CopyRegionToCfgData
        // therefore tests that bit before it looks at the alignment.
        if (m_config.placement == 1 || m_config.placement == 2) region.SetAllLeftJustify(view);
        if (m_config.placement == 3) region.SetAllCenterJustify(view);
        if (m_config.placement == 4) region.SetAllRightJustify(view);
        region.SetResetViewFlagMask(0, kMMRestFlags, view);
        display.leftMMBracket = 0;
        display.rightMMBracket = 0;
    }
    if (!(keep && m_config.keepEnclosures)) {
        std::memset(display.startEnclosure, 0, sizeof display.startEnclosure);
        std::memset(display.multipleEnclosure, 0, sizeof display.multipleEnclosure);
        region.SetResetViewFlagMask(0, kEnclosureFlags, view);
    }
}

// The reverse of CopyCfgDataToRegionView, but for the current view alone. Where the two groups may
// differ, the values come from the group the region mainly uses.
void Tindle::CopyRegionToCfgData(const TaviMeasNumberRegion& region) {
    const EMeasNumberDisplay& display = region.View(MNVIEW_CURRENT);
    const bool group2 = region.GetPrimarySettingsGroup(MNVIEW_CURRENT);
    const EMeasNumberFont font = group2 ? display.multipleFont : display.startFont;
    m_config.fontID = font.fontID;
    m_config.fontSize = font.size;
    m_config.fontEffects = font.effects;
    m_config.incidence = region.Incidence(MNVIEW_CURRENT);
    m_config.firstNumber = int16_t(region.startOffset + 1);
    m_config.horizOffset = group2 ? display.multipleXdisp : display.startXdisp;
    m_config.vertOffset = group2 ? display.multipleYdisp : display.startYdisp;
    // Undoes the subtraction made when the options were written: numberingValue 1 is stored as 0
    // and read back as 1.
    m_config.numberingValue = int16_t(display.splitCleared + 1);
    CopyText(m_config.text1, region.prefix, TindleConfig::kTextUnits);
    CopyText(m_config.text2, region.suffix, TindleConfig::kTextUnits);
    const uint16_t settings = display.settings;
    m_config.showOnTop = (settings & kMeasNumShowOnTop) ? 1 : 0;
    m_config.showOnBottom = (settings & kMeasNumShowOnBottom) ? 1 : 0;
    m_config.hideFirst = (settings & kMeasNumHideFirst) ? 1 : 0;
    const int align2 = (settings >> kGroup2AlignShift) & 3;
    if (settings & kGroup1InUse) {
        m_config.placement = 1;
    } else {
        // The two-bit alignment field does not run in the order of the placements: 2 is placement
        // 3, centred; 1 is placement 4, right; the rest is placement 2, left.
        m_config.placement = align2 == 2 ? 3 : align2 == 1 ? 4 : 2;
    }
}

// ---- Regions of the document ----

twobyte Tindle::GetRegionCount() const {
    twobyte count = 0;
    ForEachNumberedRegion([&](const TaviMeasNumberRegion&) {
        ++count;
        return true;
    });
    return count;
}

// Mode 1 takes the last region, mode 2 the given numbers, any other mode all regions. The result
// is then fitted to the document: with 5 regions, 0 to 9 becomes 1 to 5. A first number of 7 stays
// 7 with last 5, an empty range that callers have to expect; with no regions, last is 0.
void Tindle::GetRegionRange(twobyte& first, twobyte& last) const {
    const twobyte count = GetRegionCount();
    first = 1;
    last = count;
    if (m_config.rangeMode == 1) first = count;
    if (m_config.rangeMode == 2) {
        first = m_config.rangeFirst;
        last = m_config.rangeLast;
    }
    first = std::max<twobyte>(first, 1);
    if (last <= 0 || last > count) last = count;
}

tbool Tindle::CopyFirstInRangeToRegion(TaviMeasNumberRegion& region) const {
    twobyte first = 0, last = 0;
    GetRegionRange(first, last);
    TaviMeasNumberRegion found{utwobyte(first)};
    if (!found.Load()) return 0;
    region = found;
    return 1;
}

// ---- The actions on the selected measures ----

twobyte Tindle::NewEndMark() const {
    // The mark lies one past the last measure: a selection up to 8 gives 9. For whole measures it
    // lies beyond kOpenEnd, which leaves the region open at its end.
    if (WholeMeasures()) return Clamp(fourbyte(std::max<twobyte>(SelLast(), kOpenEnd)) + 1, 1);
    return Clamp(fourbyte(SelLast()) + 1, 1);
}

// Carries out the codes that write a single region. The range and repeated-number codes end in the
// default branch, so DoPlugIn has to handle them before it calls this.
tbool Tindle::ApplyRegionCode() {
    const twobyte first = std::max<twobyte>(SelFirst(), 1);
    switch (m_modCode) {
    case REGION_MOD_NEW:
        CopyCfgDataToRegion(m_region, m_region.IsLoaded(), 0);
        m_region.startMeas = first;
        m_region.endMeas = NewEndMark();
        break;
    case REGION_MOD_EXTEND_START:
        // Only the start moves; the end mark stays as loaded, so the region grows backwards over
        // the selection.
        m_region.startMeas = first;
        CopyCfgDataToRegion(m_region, m_region.IsLoaded(), 0);
        break;
    case REGION_MOD_EXTEND_END:
        m_region.endMeas = SelLast() > 0 ? Clamp(fourbyte(SelLast()) + 1, 1) : 1;
        CopyCfgDataToRegion(m_region, m_region.IsLoaded(), 0);
        break;
    case REGION_MOD_CHANGE_EXACT:
        CopyCfgDataToRegion(m_region, m_region.IsLoaded(), 0);
        break;
    case REGION_MOD_NEW_CONTINUING: {
        const bool keepFound =
            m_region.IsLoaded() && (m_config.keepFont || m_config.keepNumberSettings || m_config.keepEnclosures);
        if (keepFound) {
            // A new record that starts from the found region's data.
            m_region.SetCmper1(TaviEnigmaData::kNewRecord);
            // Together with the new record number and the cleared loaded mark, this makes Commit
            // write a separate region and leave the found one unchanged.
            m_region.SetInci(-1);
            m_region.SetLoaded(0);
        } else {
            m_region = TaviMeasNumberRegion(TaviEnigmaData::kNewRecord);
            m_region.InitNew(-1);
        }
        // Says loaded although the record is now marked as new; otherwise the keep switches would
        // be ignored and the settings taken from the found region overwritten.
        CopyCfgDataToRegion(m_region, keepFound ? 1 : 0, 0);
        m_region.startMeas = first;
        m_region.endMeas = NewEndMark();
        break;
    }
    default:
        return 0;
    }
    if (m_region.Commit()) return 1;
    return TaviSaveEDataFailed("Tindle::DoPlugIn", tag::MeasNumberRegion).Raise();
}

twobyte Tindle::DoPlugIn(EREGION*, EREGION*) {
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) {
        TaviNoOpenDocumentError("").Raise();
        HandleException();
        return 0;
    }
    if (!SetRegionAction(m_config.action, 1)) return 0;
    if (m_modCode == REGION_MOD_RANGE) return ProcessRegionRange();
    if (m_modCode == REGION_MOD_NUMBER_REPEATED) return NumberRepeated();
    if (!ApplyRegionCode()) return 0;
    // The region has to be written first, since the forced numbers refer to it. With the selection
    // ending at 20 and forcedLast 3, the first forced measure is 18. A result below 1 becomes 1.
    if (m_config.forcedLast > 0) {
        const twobyte firstForced = Clamp(fourbyte(SelLast()) - m_config.forcedLast + 1, 1);
        ProcessEvery(PROCESS_EVERY_MEASURE, 1, 1, 0, firstForced, 0, 0);
    }
    return 1;
}

// ---- Forced numbers ----

twobyte Tindle::ProcessMeas(twobyte, twobyte staff, twobyte measure, utwobyte) {
    return ProcessForced(staff, measure, m_region);
}

tbool Tindle::ProcessForced(twobyte staff, twobyte measure, const TaviMeasNumberRegion& region) {
    TaviMeasNumberSeparate separate(staff, measure, 0);
    // A separate number already stored for this region keeps its other flags and has only its show
    // bits replaced. Otherwise a new one is set up for the region.
    if (separate.LoadForRegionWithFlag(region, 0, 0)) {
        separate.flags = uint16_t((separate.flags & ~kMeasNumSeparateShowMask) | kMeasNumSeparateShown);
    } else {
        separate.SetForRegion(region, 1);
    }
    if (separate.Commit()) return 1;
    return TaviLoadEDataFailed("Tindle::ProcessMeas", tag::MeasNumberSeparate).Raise();
}

// ---- Ranges of regions ----

bool Tindle::PassesRangeFilters(twobyte measure) const {
    // Both limits are inclusive, and a filter that is switched off lets any measure pass.
    if (m_config.fromFilter && measure < m_config.fromMeasure) return false;
    if (m_config.upToFilter && measure > m_config.upToMeasure) return false;
    return true;
}

// Each end is filtered by itself, so a region can change its length. For measures 5 to 8, a shift
// of 2 and a lower limit of 7, only the end moves and the region becomes 5 to 10, with endMeas 11.
// An end already in the open zone stays there.
bool Tindle::ShiftRegion(TaviMeasNumberRegion& region) const {
    const fourbyte shift = m_config.shift;
    const twobyte first = region.startMeas;
    const twobyte last = twobyte(region.endMeas - 1);
    const fourbyte newFirst = first < kOpenEnd && PassesRangeFilters(first) ? first + shift : first;
    const fourbyte newLast = last < kOpenEnd && PassesRangeFilters(last) ? last + shift : last;
    // An end moved into the open zone would turn the region into one over the whole document.
    const bool movedOpen = (newFirst != first && newFirst >= kOpenEnd) || (newLast != last && newLast >= kOpenEnd);
    // All tests come before the first write, so a refused region is unchanged. Measures 3 to 8
    // shifted by -5 would start at -2 and are refused.
    if (newFirst < 1 || newLast < newFirst || movedOpen) return false;
    region.startMeas = twobyte(newFirst);
    region.endMeas = twobyte(newLast + 1);
    // An offset of 0 or less stays as it is. An offset of 4 shifted by 2 becomes 6, so the first
    // number goes from 5 to 7.
    if (m_config.shiftStartValues && region.startOffset >= 1)
        region.startOffset = int16_t(std::clamp<fourbyte>(region.startOffset + shift, -kMaxNumber, kMaxNumber));
    return true;
}

// True means go on with the next region, also when this one was skipped; false ends the range.
// Shifting filters each end inside ShiftRegion, while the other actions need both ends of the
// region to pass.
bool Tindle::ProcessRangeRegion(TaviMeasNumberRegion& region) {
    const twobyte action = m_config.action;
    if (action == 7) {
        if (!ShiftRegion(region)) {
            ++m_unshifted;
            return true;
        }
    } else {
        if (!PassesRangeFilters(region.startMeas) || !PassesRangeFilters(twobyte(region.endMeas - 1))) return true;
        if (action == 5) {
            // A deleted region returns at once, because the Commit at the end would write it
            // again.
            if (region.Delete()) return true;
            TaviDeleteEDataFailed("Tindle::ProcessRegionRange", tag::MeasNumberRegion).Raise();
            return StopRangeForError();
        }
        if (action == 6) CopyCfgDataToRegion(region, region.IsLoaded(), 1);
        if (action == 8) region.CopyScoreSettingsToPart();
    }
    if (region.Commit()) return true;
    TaviSaveEDataFailed("Tindle::ProcessRegionRange", tag::MeasNumberRegion).Raise();
    return StopRangeForError();
}

// Answers true if no error was pending, so the range goes on. Once an error has been shown, the
// edit is cancelled and the range ends.
bool Tindle::StopRangeForError() {
    if (!ShowPendingError()) return true;
    CancelApplyEdit(); // a failed range action leaves every region as it was
    return false;
}

tbool Tindle::ProcessRegionRange() {
    twobyte first = 0, last = 0;
    GetRegionRange(first, last);
    if (last <= 0 || last < first) return 0;
    TaviMassEditProgress progress(nullptr, GetRegionCount());
    m_unshifted = 0;
    bool ok = true;
    // Runs from the last region down, so a deletion never touches a number below it that is still
    // to be visited. As first is at least 1, the counter stops at 0 at the latest.
    for (twobyte number = last; ok && number >= first; --number) {
        TaviMeasNumberRegion region{utwobyte(number)};
        if (!region.Load()) {
            TaviLoadEDataFailed("Tindle::ProcessRegionRange", tag::MeasNumberRegion).Raise();
            StopRangeForError();
            ok = false;
            break;
        }
        // A false answer from the progress display ends the loop just as an error does, but
        // without the call to CancelApplyEdit.
        ok = ProcessRangeRegion(region) && progress.Show(kRegionStep, 0, 0, -1);
    }
    progress.End(ok ? 0 : 1);
    // Once for the whole range, after the regions that did move were written.
    if (ok && m_unshifted > 0) TaviAlert::AlertStrIDWithParams(Window(), 0, kUnshiftedAlertID, int(m_unshifted));
    return ok ? 1 : 0;
}

// ---- The undo text ----

void Tindle::GetUndoString(eUniChar16* out, size_t size, const EREGION&, int) const {
    ActionName(out, size);
}

void Tindle::ActionName(eUniChar16* out, size_t size) const {
    if (!out || size == 0) return;
    EffectiveInstanceName(out, size, 0);
    // The name of a saved setting stands alone; action and range are added only to the general
    // name.
    if (SavedSettingIndex() > 0) return;
    std::u16string text(reinterpret_cast<const char16_t*>(out));
    // Asks for room for the separator, at least one more character and the terminator: with size
    // 10, a text of 7 may still grow, one of 8 may not. PutCut gets the full size for whatever is
    // too long.
    const auto roomFor3 = [&] { return text.size() + 3 <= size; };
    const twobyte action = m_config.action;
    if (action >= 1 && action <= 8 && roomFor3()) text += u"/" + Localized(action + kActionNameBase);
    if (roomFor3()) {
        eUniChar16 range[64] = {};
        GetStartEndValueString(range, std::size(range));
        text += u" " + std::u16string(reinterpret_cast<const char16_t*>(range));
    }
    PutCut(out, size, text);
}

// Gives text such as 3-7 for regions or measures, or the wording for the last region. It stays
// empty for whole measures, for all regions, and for a given range in which either number is 0.
void Tindle::GetStartEndValueString(eUniChar16* out, size_t size) const {
    const twobyte action = m_config.action;
    std::u16string text;
    if (action >= 5 && action <= 8) {
        if (m_config.rangeMode == 2 && m_config.rangeFirst != 0 && m_config.rangeLast != 0)
            text = Number(m_config.rangeFirst) + u"-" + Number(m_config.rangeLast);
        if (m_config.rangeMode == 1) text = Localized(kLastRegionStringID);
    } else if (action >= 1 && action <= 4 && !WholeMeasures()) {
        text = Number(SelFirst()) + u"-" + Number(SelLast());
    }
    PutCut(out, size, text);
}
