/*
 * Switches the host between the score and the parts of a document, walks those views and answers
 * questions that depend on which one is current. The host calls act on its current document and
 * part, so methods first make the right one current, mostly through a scoped switch that restores
 * the previous state on every return.
 */
#include "score/TaviPartView.h"

#include "host/functions.h"
#include "platform/url.h"
#include "score/TaviPage.h"
#include "score/TaviRegion.h"

namespace {

twobyte CurrentPartID() {
    return FX_GetCurrentPartID(kHostInterfaceVersion);
}

} // namespace

TaviStaffView::TaviStaffView(twobyte partID) : TaviOtherTemplate(utwobyte(partID), 0) {}

TaviStaffView::TaviStaffView(const TaviDoc& document, twobyte partID) : TaviOtherTemplate(utwobyte(partID), 0) {
    SetDocumentID(document.GetDocumentID());
}

tbool TaviStaffView::Load() {
    if (TaviEnigmaData::Load()) return 1;
    if (GetPartID() != 0) return 0;
    // The score may have no definition record, so the loaded flag is set by hand here.
    loaded = 1;
    return 1;
}

void TaviStaffView::MakeCurrentInFinale() const {
    SetFinaleToThisDocument();
    if (CurrentPartID() != GetPartID()) FX_SetCurrentPartID(GetPartID(), kHostInterfaceVersion);
}

void TaviStaffView::MakeCurrentInView() const {
    SetFinaleToThisDocument();
    FX_SetCurrentPartInView(GetPartID(), kHostInterfaceVersion);
}

tbool TaviStaffView::DoesThisPartExist() const {
    const twobyte doc = GetDocumentID();
    // Asking for the document after doc - 1 must give doc itself: for 3 it asks after 2, and an
    // answer of 4 means 3 is not open.
    if (doc <= 0 || FX_GetNextEnigmaDocument(twobyte(doc - 1), kHostInterfaceVersion) != doc) return 0;
    const twobyte part = GetPartID();
    if (part == 0) return 1;
    if (part < 0) return 0;
    const TaviDocSwitch here(*this);
    return FX_GetNextPartID(twobyte(part - 1), kHostInterfaceVersion) == part ? 1 : 0;
}

TaviPartView TaviStaffView::CurrPartForDoc(twobyte doc) {
    const TaviDocSwitch here{TaviDoc(doc)};
    TaviPartView view(TaviDoc(doc), CurrentPartID());
    EWINDOWINFO info{};
    const bool hasWindow = FX_GetCurrentWindowInfo(&info, kHostInterfaceVersion);
    // The window info can carry a URL reference, released here before either return.
    if (info.path.url) platform::UrlRelease(static_cast<platform::Url*>(info.path.url));
    if (!hasWindow || (info.document != doc && !view.Load())) return TaviPartView(TaviDoc(doc), 0);
    return view;
}

tbool TaviStaffView::IsVoicedStaff(twobyte staff) const {
    const TaviViewSwitch here(*this);
    TaviPartVoicing voicing(staff);
    voicing.Load();
    return voicing.IsVoiced();
}

TaviPartView::TaviPartView(const TaviRegion& region) : TaviStaffView(region, region.PartID()) {}

tbool TaviPartView::LoadNext() {
    const twobyte current = GetPartID();
    const twobyte next = current == kNewPartID ? 0 : FX_GetNextPartID(current, kHostInterfaceVersion);
    if (next < 0) return TaviEnigmaData::LoadNext();
    // Ids must grow, or the walk could loop. With parts 2 and 5 it goes from -1 to 0, 2 and 5.
    if (next <= current) {
        Init(-1);
        return 0;
    }
    cmper1 = utwobyte(next);
    Init(0);
    return Load();
}

tbool TaviScoreView::LoadNext() {
    Init(-1);
    return 0;
}

// The initializer captures the current view before the body replaces it, so nested switches unwind
// in reverse order.
TaviViewSwitch::TaviViewSwitch(const TaviStaffView& view) : saved(CurrentPartID()) {
    view.MakeCurrentInFinale();
}

TaviViewSwitch::~TaviViewSwitch() {
    saved.MakeCurrentInFinale();
}

// ---- Layout: the view's leading blank pages, last system and last page ----

twobyte TaviStaffView::CountLeadingBlankPages() const {
    const TaviViewSwitch inView(*this);
    TaviPage page(TaviPage::kNoPage);
    page.InitNew(-1);
    twobyte blank = 0;
    // Stops at the first page with a system or when no page loads; the limit keeps the counter
    // from overflowing. Two blank pages before a filled one give 2.
    while (page.LoadNext() && page.IsBlank() && blank < INT16_MAX)
        ++blank;
    return blank;
}

twobyte TaviStaffView::LastSystemInView() const {
    const TaviViewSwitch inView(*this);
    return twobyte(TaviPage::LastSystemNum());
}

twobyte TaviStaffView::LastPageInView() const {
    const TaviViewSwitch inView(*this);
    return twobyte(TaviPage::LastPageInView());
}
