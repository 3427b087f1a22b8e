// Count numbers: the plug-in's marking category, the count placed as a text expression on each
// staff of the rest's system, and measure-number region numbers centred over a rest.
#include "TaviMeasNumberSeparateMMRest.h"
#include "Yarlo.h"

#include "host/functions.h"
#include "host/tags.h"
#include "markings/TaviFont.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffSystem.h"

#include <array>
#include <string>

namespace {

// Positioning defaults of the count-number category's expressions.
constexpr std::array<int16_t, 6> kCategoryPositioning = {1, 5, 0, 3, 0, 0};
constexpr int kCategoryVerticalWord = 5; // the category's vertical offset (record +288)
// SMuFL places the time signature digits 0 to 9 in a row from this code point, so a digit's value
// can be added to it: 7 becomes U+E087.
constexpr char16_t kSMuFLDigitZero = 0xE080;
constexpr fourbyte kEvpuPerStep = 12;
constexpr fourbyte kStaffSpace = 24; // two steps
constexpr fourbyte kHalfStep = 6;
// A measure-number region's numbers are centred over rests when the view's settings have these
// bits (bytes 91 and 92 of the view block).
constexpr utwobyte kCentredSettingsBits = 0x0600;
constexpr utwobyte kCentredJustificationBit = 0x0080;
// Where the centred number goes below a staff's bottom line (EVPU).
constexpr fourbyte kNumberBelowBottom = 96;
// With the bottom line at step -8 the sum is -96 + 96 = 0, while a bottom line at -4 takes this
// value and gives -48 + 72 = 24.
constexpr fourbyte kNumberBelowShortStaff = 72;
constexpr twobyte kShortStaffBottom = -4;

constexpr const char* kUseExpressionWhere = "tbool Yarlo::UseExpression(const TaviMultimeasureRest &) const";
constexpr const char* kCentredWhere = "tbool Yarlo::AdjCenteredRangesFor(const TaviMultimeasureRest &) const";

// Facts of a staff at the rest's first measure that place the count.
struct StaffLines {
    fourbyte top = 0;     // top line (steps)
    fourbyte bottom = 0;  // bottom line (steps)
    fourbyte high = 0;    // the signed high byte of the staff's word at +24
    bool noLines = false; // neither standard nor custom lines

    explicit StaffLines(const TaviStaff& staff) {
        top = staff.GetTopStaffLine();
        bottom = staff.GetBotStaffLine();
        const utwobyte word = staff.restPositions[0];
        // The cast through int8_t keeps the sign: a word of 0xFC00 gives -4, not 252.
        high = int8_t(word >> 8);
        const utwobyte mask = staff.lineMask;
        const utwobyte lines = staff.lines;
        noLines = mask <= 1 && lines == 0;
    }
};

} // namespace

// Finds the category by its localized name and creates it only when create is set; otherwise a
// missing category returns 0. It must run before CountText, because it sets m_smufl, which decides
// how the digits are written.
tbool Yarlo::LoadCreateMarkingCategory(twobyte create) {
    m_smufl = 0;
    if (!m_category.IsLoaded()) {
        std::array<eUniChar16, 256> name{};
        TaviUtil::ZEPH_GetUtf16StringFromID(name.data(), name.size(), kCategoryNameID);
        if (!m_category.LoadName(name.data())) {
            if (!create || !m_category.CreateWithName(name.data(), kCategoryTemplate)) return 0;
            // Font and positioning are set only on a category made here, and before Commit so that
            // they are stored with it. A category found by name keeps the settings it has in the
            // document.
            m_category.SetTextFontToMatchFontDefault(kCategoryFontPreference);
            for (size_t word = 0; word < kCategoryPositioning.size(); ++word)
                m_category.positioning[word] = kCategoryPositioning[word];
            if (!m_category.Commit()) return 0;
        }
    }
    // This part also runs for a category that was loaded earlier, since m_smufl was reset at the
    // top and has to be worked out again.
    TaviFont font(0);
    m_category.GetTextFont(font);
    m_smufl = font.IsSMuFL() ? 1 : 0;
    return 1;
}

// Turns the count into digits one by one. A count of 12 gives U+E081 U+E082 with a SMuFL font and
// plain "12" otherwise; a character that is not a digit is copied as it is.
std::u16string Yarlo::CountText(twobyte count) const {
    const std::string digits = std::to_string(count);
    std::u16string text;
    for (char digit : digits) {
        const bool isDigit = digit >= '0' && digit <= '9';
        text.push_back(m_smufl && isDigit ? char16_t(kSMuFLDigitZero + (digit - '0')) : char16_t(digit));
    }
    return text;
}

// Works in EVPU from the top line, less the category's own offset and the rest's look4. With the
// top line at 0, both offsets 0 and a high byte of -2, the extra step applies and the result is
// 12.
fourbyte Yarlo::VerticalOnStaff(const TaviMultimeasureRest& rest, const TaviStaff& staff) const {
    const StaffLines lines(staff);
    fourbyte vertical = lines.top * kEvpuPerStep - m_category.positioning[kCategoryVerticalWord] - rest.look4;
    if (lines.top == lines.high + 2) vertical += kEvpuPerStep;
    return vertical;
}

// Starts from the midpoint between the two staves and corrects it for each staff in turn. The
// upper staff is judged by its bottom line and the lower by its top line, as those are the edges
// that face the gap.
fourbyte Yarlo::VerticalBetween(const TaviMultimeasureRest& rest, twobyte staffNumber, const TaviStaff& staff,
                                twobyte next, TaviStaffSystem& system) const {
    const twobyte first = rest.FirstMeas();
    const StaffLines lines(staff);
    fourbyte vertical = TaviMeas(utwobyte(first), 1).CalcVertDistanceToMidpointBetween(staffNumber, next, system, 0) +
                        lines.top * kEvpuPerStep;
    // For a staff without lines, half the distance between the bottom line and the position from
    // the high byte is taken off. High byte -4 and bottom 0 give (-48 + 24 - 0) >> 1 = -12, so
    // vertical grows by 12.
    if (lines.noLines) vertical -= ((lines.high * kEvpuPerStep + kStaffSpace) - lines.bottom * kEvpuPerStep) >> 1;
    if (lines.bottom == lines.high + 2) vertical -= kHalfStep;
    const StaffLines below(TaviStaff(utwobyte(next), first, 0));
    if (below.noLines) vertical -= (below.top * kEvpuPerStep - (below.high * kEvpuPerStep + kStaffSpace)) >> 1;
    if (below.top == below.high + 2) vertical += kHalfStep;
    return vertical;
}

// Places one count per staff, at the first measure of the rest. Returns 0 when an expression
// cannot be created, which CommitOwnNumbered turns into an error.
tbool Yarlo::UseExpression(const TaviMultimeasureRest& rest) {
    if (!LoadCreateMarkingCategory(1)) return TaviLoadEDataFailed(kUseExpressionWhere, tag::MarkingCategory).Raise();
    const std::u16string text = CountText(rest.Length());
    const twobyte first = rest.FirstMeas();
    TaviStaffSystem system(first, 0, 1);
    const bool between = m_config.ownNumbersBetween && system.HasMultipleVisibleStaves(first, 0);
    const TaviMeas measure(utwobyte(first), 1);
    utwobyte definition = 0;
    // Slots count from 1 and the host's 0 ends the walk. The test slot > 0 also ends it should the
    // 16-bit counter wrap to a negative number.
    for (twobyte slot = 1; slot > 0; ++slot) {
        const twobyte staffNumber = FX_SlotToInst(slot, system.Number(), kHostInterfaceVersion);
        if (staffNumber == 0) break;
        const fourbyte horizontal = rest.AdjustmentForCenteredExpressions(staffNumber, 1) + rest.look14;
        const TaviStaff staff(utwobyte(staffNumber), first, 0);
        fourbyte vertical = 0;
        if (between) {
            const twobyte next = system.Slot2NextVisibleInst(slot, first, 0);
            // A count between staves needs a visible staff below, so the walk ends successfully at
            // the last one: three visible staves get two counts.
            if (next == 0) return 1;
            vertical = VerticalBetween(rest, staffNumber, staff, next, system);
        } else {
            vertical = VerticalOnStaff(rest, staff);
        }
        // The first staff creates the text definition and later staves reuse its number, so the
        // counts of one rest share a single definition.
        definition = definition ? measure.CreateNewExp(definition, staffNumber, horizontal, vertical, 1)
                                : measure.CreateNewExp(staffNumber, m_category,
                                                       reinterpret_cast<const eUniChar16*>(text.c_str()), nullptr,
                                                       horizontal, vertical, 1, 1, nullptr);
        if (definition == 0) return 0;
    }
    return 1;
}

// Visits the measure-number regions from 1 up to the first that does not load, and stores a
// separate placement on each visible staff for those that hold the rest's first measure and are
// set to be centred. The rest's bar adjustments must be final by now, as they give the horizontal
// offset.
tbool Yarlo::AdjCenteredRangesFor(const TaviMultimeasureRest& rest) const {
    const twobyte first = rest.FirstMeas();
    const fourbyte horizontal = rest.DrawnWithSymbols() ? 0 : fourbyte(rest.barAdjust1) + rest.barAdjust2;
    for (utwobyte number = 1; number < 0x7FFF; ++number) {
        TaviMeasNumberRegion region(number);
        if (!region.Load()) return 1;
        const EMeasNumberDisplay& view = region.View(MNVIEW_CURRENT);
        const utwobyte settings = view.settings;
        const utwobyte justification = view.justification;
        // Both bits of the mask are needed: settings of 0x0400 alone fail the comparison with
        // 0x0600.
        if (!region.Holds(first) || (settings & kCentredSettingsBits) != kCentredSettingsBits ||
            (justification & kCentredJustificationBit) == 0)
            continue;
        const TaviStaffSystem system(first, 0, 1);
        for (twobyte slot = 1; slot > 0; ++slot) {
            const twobyte staffNumber = FX_SlotToInst(slot, system.Number(), kHostInterfaceVersion);
            if (staffNumber == 0) break;
            const TaviStaff staff(utwobyte(staffNumber), first, 0);
            if (staff.IsHidden() || !region.IsDefaultNumVisibleOnThisStaff(staff, system, MNVIEW_CURRENT)) continue;
            const fourbyte bottom = staff.GetBotStaffLine();
            const fourbyte vertical =
                bottom * kEvpuPerStep + (bottom == kShortStaffBottom ? kNumberBelowShortStaff : kNumberBelowBottom);
            TaviMeasNumberSeparateMMRest separate(staffNumber, first, 0);
            // No new record is made when both offsets are 0, but one that already exists is still
            // rewritten so that its old offset does not stay behind.
            if (!separate.LoadFor(region) && horizontal == 0 && vertical == 0) continue;
            separate.regionID = region.regionID;
            separate.xdisp = int16_t(horizontal + separate.RegionXDisp(region, system, MNVIEW_CURRENT));
            // Only a staff that is not standard gets the computed height; on a standard staff
            // ydisp keeps the value the record holds.
            if (!staff.IsStandardStaff()) separate.ydisp = int16_t(vertical);
            if (!separate.Commit()) return TaviLoadEDataFailed(kCentredWhere, tag::MeasNumberSeparate).Raise();
        }
    }
    return 1;
}
