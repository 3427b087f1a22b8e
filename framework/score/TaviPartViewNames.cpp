// Names of views and the part list shown in dialogs.
#include "score/TaviPartView.h"

#include "host/functions.h"
#include "markings/TaviText.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPopupList.h"

#include <algorithm>
#include <vector>

namespace {

// Hosts up to this version keep part names only in the parts' name blocks.
constexpr ufourbyte kLastNameBlockVersion = 0x1204FFFF;
constexpr uint64_t kNameUnits = 1024;

constexpr twobyte kListWithScore = 0x1;
constexpr twobyte kListAllParts = 0x2;
constexpr twobyte kListAllPartsAndScore = 0x4;
constexpr fourbyte kAllPartsStringID = 20076;
constexpr fourbyte kAllPartsAndScoreStringID = 20077;

struct ListedView {
    twobyte position; // list position of the view's part definition
    twobyte part;
};

// The views of the current document that load, in the host's walk from the score (withScore) or
// from the first part. A part whose definition does not load is passed over.
std::vector<ListedView> ListedViews(bool withScore) {
    std::vector<ListedView> views;
    TaviPartView walker(withScore ? kNewPartID : 0);
    for (;;) {
        const tbool found = walker.LoadNext();
        if (!found && walker.GetInci() == -1) break; // the walk ended
        if (found) views.push_back({walker.listPosition, walker.GetPartID()});
    }
    std::stable_sort(views.begin(), views.end(), [](const ListedView& a, const ListedView& b) {
        return a.position != b.position ? a.position < b.position : a.part < b.part;
    });
    return views;
}

} // namespace

TaviVarStringUtf16 TaviStaffView::Name(twobyte flags) const {
    TaviVarStringUtf16 name;
    const TaviDocSwitch here(*this);
    if (Tavi::FinaleVersion <= kLastNameBlockVersion && nameBlock != 0) {
        const TaviText block(tag::BlockText, nameBlock, 1);
        if (block.IsLoaded()) name = block.GetPlainText(flags);
        if (!name.GetText()) name.Cpy(reinterpret_cast<const eUniChar16*>(u""));
        return name;
    }
    std::vector<eUniChar16> text(kNameUnits, 0);
    FX_GetPartName_UTF16(GetPartID(), text.data(), ufourbyte(text.size()), kHostInterfaceVersion);
    name.Cpy(text.data());
    return name;
}

void TaviStaffView::SetAndCommitName(const eUniChar16* const text) {
    if (!IsLoaded()) {
        TaviAppError("void TaviStaffView::SetAndCommitName(const eUniChar16 *const)",
                     "Cannot save name if Part isn't loaded.")
            .Raise();
        return;
    }
    // Names belong to the document: written with its score current, so that no part keeps a copy.
    const TaviViewSwitch inScore(TaviScoreView(*this));
    const bool newBlock = nameBlock == 0;
    TaviText block(tag::BlockText, nameBlock, newBlock ? 0 : 1);
    block.RawText().SetRawTextAllowEmpty(text ? text : reinterpret_cast<const eUniChar16*>(u""));
    if (!block.Commit() || !newBlock) return;
    nameBlock = block.GetCmper1();
    Commit();
}

twobyte TaviStaffView::PopulatePartList(TaviSequenceControlTemplate<twobyte>& control, const TaviStaffView& currentView,
                                        twobyte flags) {
    twobyte selected = 0;
    {
        const TaviDocSwitch here(currentView);
        const bool withScore = (flags & kListWithScore) && currentView.GetDocumentID() != 0;
        const std::vector<ListedView> views = ListedViews(withScore);
        control.m_dataValues.clear();
        control.ClearControl();
        for (const ListedView& view : views) {
            const TaviPartView named(currentView, view.part);
            control.AddItemToControl(named.Name(0).GetText());
            control.m_dataValues.push_back(view.part);
            if (view.part == currentView.GetPartID()) selected = twobyte(control.NumItemsInControl());
        }
    }
    if (control.NumItemsInControl() > 0 && (flags & (kListAllParts | kListAllPartsAndScore))) {
        control.AddItemToControl(reinterpret_cast<const eUniChar16*>(u"-"));
        control.m_dataValues.push_back(kNewPartID);
        if (flags & kListAllParts) {
            const int position = control.AddItem(kAllPartsStringID, kPartIDAllParts);
            if (currentView.GetPartID() == kPartIDAllParts) selected = twobyte(position);
        }
        if (flags & kListAllPartsAndScore) {
            const int position = control.AddItem(kAllPartsAndScoreStringID, kPartIDAllPartsAndScore);
            if (currentView.GetPartID() == kPartIDAllPartsAndScore) selected = twobyte(position);
        }
    }
    if (selected < 1 && control.NumItemsInControl() > 0) selected = 1;
    return selected;
}
