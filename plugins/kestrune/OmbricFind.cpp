// Find articulation and find expression: the next use of one definition after the last match (or
// after the selection), continuing from the document's start after its end, is scrolled into
// view and selected. The first use asks for the definition; with the Option key held a search
// under way goes on without asking. Nothing in the document changes.
#include "Ombric.h"

#include "OmbricGlobalPositionTracker.h"
#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "host/score_expressions.h"
#include "markings/TaviScoreExpr.h"
#include "records/TaviGfhold.h"
#include "runtime/FinMenus.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <optional>
#include <vector>

OmbricGlobalPositionTracker Ombric::g_lastArtic{0};
OmbricGlobalPositionTracker Ombric::g_lastExpr{1};
twobyte Ombric::g_lastExpressionIsText = 1;

namespace {

constexpr fourbyte kArticulationTitleID = 21482;
constexpr fourbyte kExpressionTitleID = 21483;
constexpr fourbyte kArticulationNotFoundID = 21428;
constexpr fourbyte kArticulationNotShownID = 21429;
constexpr fourbyte kExpressionNotFoundID = 21430;
constexpr fourbyte kExpressionNotShownID = 21431;

// A cell with this flag is not searched.
constexpr utwobyte kCellNotSearched = 0x40;
// Walks over slots, articulations of an entry and assignments of a measure stop here.
constexpr twobyte kMaxCount = 0x7FFF;
constexpr size_t kLocationBytes = 4096;

// One occurrence: where it is and which of the records there it is.
struct Occurrence {
    twobyte measure = 0;
    twobyte slot = 0;
    twobyte staff = 0;
    fourbyte position = 0;
    twobyte index = 0;
};

// Measures in search order: from start to the document's last, then from 1 up to the one before start.
std::vector<twobyte> SearchOrder(twobyte start, twobyte last) {
    std::vector<twobyte> order;
    if (last < 1) return order;
    if (start < 1 || start > last) start = 1;
    for (twobyte measure = start; measure <= last && measure > 0; ++measure)
        order.push_back(measure);
    for (twobyte measure = 1; measure < start; ++measure)
        order.push_back(measure);
    return order;
}

bool HostHasSelection() {
    EREGION selection{}, whole{};
    return FX_GetCurERegions(&selection, &whole, kHostInterfaceVersion) != 0;
}

// The text as 8-bit UTF-8 for an alert's argument.
std::vector<char> Utf8Of(const TaviVarStringUtf16& text) {
    std::vector<char> bytes(kLocationBytes, 0);
    TaviUniStringUtil::UniChar_Utf8encode(bytes.data(), text.GetText(), bytes.size());
    return bytes;
}

// Brings the occurrence into view and makes it the selection (with the host's selection tool
// first when nothing is selected); answers the region in view of its staff.
void Show(OpaqueCocoaWindow* window, const Occurrence& found, TaviRegion& view) {
    if (!HostHasSelection()) FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuTOEd, Tavi::FinaleVersion, window, 0);
    TaviMeas(utwobyte(found.measure), 0).GetRegionCurrentlyInView(view, found.staff);
    view.SetFirstDuraPos(found.position, found.staff);
    view.ScrollInView(1);
}

// ---- Articulations ----

// Ordered as the tracker orders matches: slot, then position, then index.
bool IsBefore(const Occurrence& a, const Occurrence& b) {
    if (a.slot != b.slot) return a.slot < b.slot;
    if (a.position != b.position) return a.position < b.position;
    return a.index < b.index;
}

// Keeps in best the earliest articulation of the tracker's definition among the entries of the
// frame that lies after the tracker's last match.
void SearchFrame(const TaviTGFPtr& frame, const Occurrence& cell, const OmbricGlobalPositionTracker& tracker,
                 std::optional<Occurrence>& best) {
    const twobyte count = frame.EntryCount();
    for (twobyte slotInFrame = 0; slotInFrame < count; ++slotInFrame) {
        const TaviEntryPtr entry = frame.Entry(slotInFrame);
        const fourbyte position = entry.GetGlobalEllDur();
        for (twobyte index = 0; index < kMaxCount; ++index) {
            TaviArticulation articulation(entry, index);
            if (!articulation.Load()) break;
            if (articulation.DefinitionNumber() != tracker.definition) continue;
            if (!tracker.IsPastPrevious(cell.measure, cell.slot, position, index)) continue;
            const Occurrence here{cell.measure, cell.slot, cell.staff, position, index};
            if (!best || IsBefore(here, *best)) best = here;
        }
    }
}

// The first articulation of definition in measure after the tracker's last match. Every layer of
// every cell is looked at, so that an earlier use in a later layer is not passed over.
std::optional<Occurrence> FindArticulationIn(twobyte measure, const OmbricGlobalPositionTracker& tracker) {
    std::optional<Occurrence> best;
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte slot = 1; slot < kMaxCount; ++slot) {
        const twobyte staff = FX_SlotToInst(slot, 0, kHostInterfaceVersion);
        if (staff == 0) break;
        TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
        if (!cell.Load() || (cell.Flag() & kCellNotSearched)) continue;
        for (twobyte layer = 0; layer < layers; ++layer)
            if (cell.FrameID(layer) != 0)
                SearchFrame(TaviTGFPtr(staff, measure, layer, 0), Occurrence{measure, slot, staff, 0, 0}, tracker,
                            best);
    }
    return best;
}

// The articulation at the occurrence, with the entry it belongs to.
void ArticulationDescription(const Occurrence& found, const TaviRegion& view, TaviVarStringUtf16& text) {
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer) {
        const TaviTGFPtr frame(found.staff, found.measure, layer, 0);
        const twobyte count = frame.EntryCount();
        for (twobyte slotInFrame = 0; slotInFrame < count; ++slotInFrame) {
            const TaviEntryPtr entry = frame.Entry(slotInFrame);
            if (entry.GetGlobalEllDur() != found.position) continue;
            TaviArticulation articulation(entry, found.index);
            if (!articulation.Load()) continue;
            articulation.GetLocationDescription(text, &view);
            return;
        }
    }
}

// ---- Expressions ----

// The first assignment of definition and kind in measure after the tracker's last match.
std::optional<Occurrence> FindExpressionIn(twobyte measure, const OmbricGlobalPositionTracker& tracker,
                                           twobyte textKind) {
    const TaviMeas inView(utwobyte(measure), 0);
    const utwobyte list = inView.GetIUListCurrentlyInView();
    const TaviRegion listRegion(0, list, measure, 0);
    for (twobyte incidence = 0; incidence < kMaxCount; ++incidence) {
        TaviScoreExpr assignment(nullptr, nullptr, utwobyte(measure), incidence);
        if (!assignment.Load()) break;
        const bool shape = (assignment.assignFlags & kExprAssignShape) != 0;
        if (assignment.expressionID != utwobyte(tracker.definition) || shape == (textKind != 0)) continue;
        const twobyte staff = assignment.EffectiveInst(listRegion);
        TaviRegion view;
        inView.GetRegionCurrentlyInView(view, staff);
        if (assignment.staffList != 0) view.MaximizeVertical(list);
        const twobyte slot = view.LastScrollViewSlot();
        const fourbyte position = assignment.EDUPosition();
        if (tracker.IsPastPrevious(measure, slot, position, incidence))
            return Occurrence{measure, slot, staff, position, incidence};
    }
    return std::nullopt;
}

// Whether a search under way goes on without asking: the Option key was held at invocation or is
// held now.
bool ContinuesWithoutAsking(const OmbricGlobalPositionTracker& tracker, twobyte skipOptions) {
    return tracker.IsViewCurrent() && (skipOptions || TaviUtil::ZEPH_OptionStateRealtime());
}

} // namespace

twobyte Ombric::FindArticulation() {
    OmbricGlobalPositionTracker& tracker = g_lastArtic;
    TaviRegion work;
    work.Init(&WorkRegion());
    twobyte result = 0;
    if (!ContinuesWithoutAsking(tracker, SkipOptions())) {
        utwobyte chosen = tracker.IsViewCurrent() ? utwobyte(tracker.definition) : 0;
        if (!TaviUtil::ZEPH_SelectArticulationDialog(Window(), &chosen, kArticulationTitleID) || chosen == 0) return 1;
        tracker.Initialize(twobyte(chosen));
        result = 1;
    }
    tracker.SetCurrent(work);

    const TaviPartView remembered(FX_GetCurrentPartID(kHostInterfaceVersion));
    TaviScoreView().MakeCurrentInFinale();
    std::optional<Occurrence> found;
    for (const twobyte measure : SearchOrder(work.start.meas, TaviDoc::Current().LastMeas()))
        if ((found = FindArticulationIn(measure, tracker))) break;
    remembered.MakeCurrentInFinale();
    if (!found) {
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kArticulationNotFoundID);
        return result;
    }

    TaviRegion view;
    Show(Window(), *found, view);
    tracker.SetCurrent(found->measure, found->slot, found->position, found->index);
    if (view.Inst2Slot(found->staff) == 0) {
        TaviVarStringUtf16 location;
        ArticulationDescription(*found, view, location);
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kArticulationNotShownID,
                                        static_cast<const char*>(Utf8Of(location).data()));
    }
    return 1;
}

twobyte Ombric::FindExpression() {
    OmbricGlobalPositionTracker& tracker = g_lastExpr;
    TaviRegion work;
    work.Init(&WorkRegion());
    twobyte result = 0;
    if (!ContinuesWithoutAsking(tracker, SkipOptions())) {
        const bool underWay = tracker.IsViewCurrent();
        utwobyte chosen = underWay ? utwobyte(tracker.definition) : 0;
        twobyte textKind = underWay ? g_lastExpressionIsText : 1;
        if (!TaviUtil::ZEPH_SelectExpressionDialog(Window(), &chosen, &textKind, kExpressionTitleID) || chosen == 0)
            return 1;
        tracker.Initialize(twobyte(chosen));
        g_lastExpressionIsText = textKind;
        result = 1;
    }
    tracker.SetCurrent(work);

    std::optional<Occurrence> found;
    for (const twobyte measure : SearchOrder(work.start.meas, TaviDoc::Current().LastMeas()))
        if ((found = FindExpressionIn(measure, tracker, g_lastExpressionIsText))) break;
    if (!found) {
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kExpressionNotFoundID);
        return result;
    }

    TaviRegion view;
    Show(Window(), *found, view);
    tracker.SetCurrent(found->measure, found->slot, found->position, found->index);
    TaviScoreExpr assignment(nullptr, nullptr, utwobyte(found->measure), found->index);
    const bool loaded = assignment.Load();
    if (view.Inst2Slot(found->staff) == 0 || (loaded && !assignment.VisibleInCurrentStaffView(view))) {
        TaviVarStringUtf16 location;
        if (loaded) assignment.GetLocationDescription(location, &view);
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kExpressionNotShownID,
                                        static_cast<const char*>(Utf8Of(location).data()));
    }
    return 1;
}
