// The skip-marker members of TaviTextExpression: a definition's marker bits, the rehearsal-mark
// test, whether its category places it on a staff list, and the search for the marker that
// Quiravel places.
#include "markings/TaviTextExpressionMarkers.h"

#include "markings/TaviMarkingCategory.h"
#include "markings/TaviTextExpression.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

struct MarkerText {
    unsigned bit;
    const char* text;
};

// In the order in which the descriptions are tested.
constexpr MarkerText kMarkerTexts[] = {
    {kExpFlagYarrowenSkip, "Yarrowen: skip"},
    {kExpFlagPalvorinSkipMeasure, "Palvorin: skip measure"},
    {kExpFlagPalvorinUseScoreSpacing, "Palvorin: use score spacing"},
    {kExpFlagPalvorinMatchScoreSystem, "Palvorin: match score system"},
    {kExpFlagPalvorinIgnoreGraceNotes, kIgnoreGraceNotesMarkerText},
    {kExpFlagPalvorinIgnoreClefs, "Palvorin: ignore clefs"},
    {kExpFlagCorvathSkipBeam, "Corvath: skip beam"},
    {kExpFlagCorvathSkipStem, "Corvath: skip stem"},
    {kExpFlagCorvathIgnorePattern, "Corvath: ignore pattern"},
    {kExpFlagSorrendelSkipTies, "Sorrendel: skip ties"},
    {kExpFlagSorrendelSkipTieEnds, "Sorrendel: skip tie ends"},
    {kExpFlagDosquenSkip, "Dosquen: skip"},
};

constexpr char16_t kOpeningParenthesis = u'(';
constexpr utwobyte kRehearsalKind6 = 6;
constexpr utwobyte kRehearsalTopFlag = 0x8000;

// The ASCII text widened unit by unit, compared whole and case-sensitively.
bool EqualsWidened(const std::u16string& description, std::string_view text) {
    if (description.size() != text.size()) return false;
    for (size_t at = 0; at < text.size(); ++at)
        if (description[at] != char16_t(static_cast<unsigned char>(text[at]))) return false;
    return true;
}

// The bit of the first requested marker text that the description is; 0 when none.
unsigned DescriptionMarker(const std::u16string& description, unsigned mask) {
    if (description.empty() || description[0] == kOpeningParenthesis) return 0;
    for (const MarkerText& marker : kMarkerTexts)
        if ((mask & marker.bit) && EqualsWidened(description, marker.text)) return marker.bit;
    return 0;
}

// Whether the definition's marking category places it on a staff list; nullopt when the category
// is 0 or does not load.
std::optional<bool> CategoryUsesStaffList(const TaviTextExpression& definition) {
    const utwobyte category = definition.GetCategoryID();
    if (category == 0) return std::nullopt;
    const TaviDocSwitch inDocument(definition);
    TaviMarkingCategory marking(category);
    if (!marking.Load()) return std::nullopt;
    return (marking.flags & kCatUsesStaffList) != 0;
}

} // namespace

unsigned TaviTextExpression::ActionFlags(unsigned mask) const {
    unsigned result = DescriptionMarker(GetDescription(), mask);
    const EDTTextExpression2012* fixed = Record();
    if (!fixed || !IsRehearsalMark()) return result;
    result |= fixed->rehearsal == kRehearsalKind6 ? kExpFlagRehearsalMark | kExpFlagRehearsalMarkKind6
                                                  : kExpFlagRehearsalMark;
    if (fixed->flags & kRehearsalTopFlag) result |= kExpFlagRehearsalMarkTopFlag;
    return result;
}

tbool TaviTextExpression::IsRehearsalMark() const {
    const utwobyte category = GetCategoryID();
    if (category == utwobyte(kCatTypeRehearsalMarks)) return 1;
    if (category == 0) return 0;
    const TaviDocSwitch inDocument(*this);
    TaviMarkingCategory marking(category);
    return marking.Load() && marking.GetType() == kCatTypeRehearsalMarks;
}

tbool TaviTextExpression::UsesStaffList() const {
    const std::optional<bool> uses = CategoryUsesStaffList(*this);
    if (!uses)
        return TaviLoadEDataFailed("tbool TaviTextExpression::UsesStaffList() const", tag::MarkingCategory).Raise();
    return *uses;
}

tbool TaviTextExpression::LoadForExpFlagIgnoreGraceNotes() {
    SetCmper1(0);
    Init(0);
    // A marker without a category (0, or one the document lacks) is on no staff list: it is the
    // one, and nothing went wrong.
    while (LoadNextWhole())
        if (EqualsWidened(GetDescription(), kIgnoreGraceNotesMarkerText) &&
            !CategoryUsesStaffList(*this).value_or(false))
            return 1;
    SetCmper1(0);
    Init(0);
    return 0;
}
