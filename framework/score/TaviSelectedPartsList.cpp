/*
 * Fills a set of part ids from a standard choice, works out which choice a set amounts to, and
 * hands it on as an array, a list box selection or a text. The host's current part, part count and
 * walk of part views are asked for at each call, so the same set can read as another choice once
 * parts are added or the view changes. The text is picked by the recognised choice first, and part
 * names are loaded only when neither all-parts choice fits.
 */
#include "score/TaviSelectedPartsList.h"

#include "host/functions.h"
#include "runtime/TaviListBox.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPartView.h"

#include <vector>

namespace {

constexpr size_t kStringUnits = 1024;

twobyte CurrentPart() {
    return FX_GetCurrentPartID(kHostInterfaceVersion);
}

TaviVarStringUtf16 LocalizedText(fourbyte stringID) {
    std::vector<eUniChar16> text(kStringUnits, 0);
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
    TaviVarStringUtf16 result;
    result.Cpy(text.data());
    return result;
}

} // namespace

void TaviSelectedPartsList::GetParts(TaviVarArray<twobyte>& out) const {
    out.AllocPtr(0);
    for (const twobyte part : m_parts)
        if (!out.Append(part)) return;
}

void TaviSelectedPartsList::SelectPartsInListBox(TaviPartListBox& box, twobyte includeScore) const {
    for (const twobyte part : m_parts) {
        if (part == 0 && !includeScore) continue;
        box.SelectDataValue(part, 1);
    }
    box.ScrollToSelection();
}

void TaviSelectedPartsList::AddEveryPart() {
    TaviPartView walker(0);
    // A walk step that is neither a view nor the end (a part whose definition does not load) is
    // passed over; the host's part count bounds the walk as well.
    for (int steps = 0; steps <= 0x7FFF; ++steps) {
        const tbool found = walker.LoadNext();
        if (!found && walker.GetInci() == -1) return;
        // The score's id 0 is kept out here; the choice that wants the score adds it before the
        // walk.
        if (found && walker.GetPartID() > 0) m_parts.insert(walker.GetPartID());
    }
}

void TaviSelectedPartsList::InitializeForType(TaviSelectedPartsList& set, TaviScorePartSelectionType type) {
    switch (type) {
    case kTaviCurrentPart:
        set.Clear();
        set.Add(CurrentPart());
        return;
    case kTaviAllParts:
        set.Clear();
        set.AddEveryPart();
        return;
    case kTaviScoreAndAllParts:
        set.Clear();
        set.Add(0);
        set.AddEveryPart();
        return;
    default:
        return;
    }
}

TaviScorePartSelectionType TaviSelectedPartsList::SelectionType() const {
    const size_t count = m_parts.size();
    const twobyte partCount = FX_CountParts(kHostInterfaceVersion);
    const size_t parts = partCount > 0 ? size_t(partCount) : 0;
    // Sizes decide, so the order of the tests matters. With 3 linked parts, 4 ids mean the score
    // and all parts, {1, 2, 3} means all parts, and {0, 1, 2} falls through to selected parts.
    if (count > parts) return kTaviScoreAndAllParts;
    if (count == parts && !Contains(0)) return kTaviAllParts;
    if (count == 0) return kTaviCurrentPart;
    if (count == 1 && *m_parts.begin() == CurrentPart()) return kTaviCurrentPart;
    return kTaviSelectedParts;
}

TaviVarStringUtf16 TaviSelectedPartsList::Description() const {
    TaviVarStringUtf16 text;
    text.Cpy(reinterpret_cast<const eUniChar16*>(u""));
    // Tested before SelectionType, which has no answer of its own for an empty set.
    if (m_parts.empty()) return text;
    const TaviScorePartSelectionType type = SelectionType();
    if (type == kTaviAllParts) return LocalizedText(kAllPartsStringID);
    if (type == kTaviScoreAndAllParts) return LocalizedText(kScoreAndAllPartsStringID);
    bool first = true;
    for (const twobyte part : m_parts) {
        TaviPartView view(part);
        if (!view.Load()) continue;
        if (!first) text.Cat(reinterpret_cast<const eUniChar16*>(u", "));
        text.Cat(view.Name(0).GetText());
        // Cleared only once a name is in the text, so a view that does not load leaves no stray
        // separator.
        first = false;
    }
    return text;
}
