// TaviPage copying the layout of pages onto the pages of another view or document: the page's
// attributes, its page texts, its systems' layouts (optionally rebuilt measure by measure), the
// measure items that belong to the layout and the systems' baselines.
#include "host/functions.h"
#include "markings/TaviBaseline.h"
#include "markings/TaviPageText.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasItemKinds.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

namespace {

namespace K = TaviMeasItemKind;

// Transfer flags.
constexpr utwobyte kRebuildSystems = 0x01;
constexpr utwobyte kBaselines = 0x02;
constexpr utwobyte kSpacing = 0x04;
constexpr utwobyte kRests = 0x08;
constexpr utwobyte kStaffStyles = 0x10;

// The measure flag (word 2) that the layout carries along with a system's first measure.
constexpr utwobyte kMeas2LayoutMark = 0x0800;

constexpr ufourbyte kStyleKinds = K::kStaffStyles;
constexpr ufourbyte kRestKinds = K::kMultimeasureRest;
constexpr ufourbyte kSpacingKinds = K::kMeasureWidth | K::kNoteSpacing | K::kExtraSpace;

// The measure-item kinds the flags carry.
ufourbyte KindsOf(utwobyte flags) {
    ufourbyte kinds = 0;
    if (flags & kStaffStyles) kinds |= kStyleKinds;
    if (flags & kRests) kinds |= kRestKinds;
    if (flags & kSpacing) kinds |= kSpacingKinds;
    return kinds;
}

bool IsCurrentView(const TaviStaffView& view) {
    return view.GetDocument().GetDocumentID() == TaviDoc::Current().GetDocumentID() &&
           view.GetPartID() == FX_GetCurrentPartID(kHostInterfaceVersion);
}

void UpdateLayout(twobyte page) {
    FX_UpdateLayout(page, 0, kHostInterfaceVersion);
}

// Loads system number of view (view made current); false when it does not load.
bool LoadSystemIn(const TaviStaffView& view, TaviStaffSystem& system, twobyte number) {
    view.MakeCurrentInFinale();
    system = TaviStaffSystem();
    system.SetCmper1(utwobyte(number));
    system.Init(0);
    return system.Load() != 0;
}

// Sets or clears the layout mark of a measure of the current view and commits it.
void MarkMeasure(twobyte measure, bool mark) {
    TaviMeas record(utwobyte(measure), 0);
    if (!record.Load()) return;
    record.measFlags2 =
        mark ? utwobyte(record.measFlags2 | kMeas2LayoutMark) : utwobyte(record.measFlags2 & ~kMeas2LayoutMark);
    record.Commit();
}

bool HasLayoutMark(twobyte measure) {
    TaviMeas record(utwobyte(measure), 0);
    return record.Load() && (record.measFlags2 & kMeas2LayoutMark) != 0;
}

// The views, the target page and the choices of one page's transfer.
struct PageTransferPlan {
    const TaviStaffView& source;
    const TaviStaffView& target;
    twobyte targetPage;
    utwobyte flags;
    ufourbyte kinds;
    enumInstMatchOption option;
};

// Rebuilds target (current view) to source's measures: each target measure loses a rest starting
// there (with rests selected) and takes the layout mark of source's first measure (the first) or
// none (the others); then the measure count, the layout and a freeze.
bool RebuildSystem(const PageTransferPlan& plan, const TaviStaffSystem& source, TaviStaffSystem& target) {
    const twobyte count = twobyte(source.EndMeas() - source.FirstMeas());
    plan.source.MakeCurrentInFinale();
    const bool firstMarked = HasLayoutMark(source.FirstMeas());
    plan.target.MakeCurrentInFinale();
    for (twobyte i = 0; i < count; ++i) {
        const twobyte measure = twobyte(target.FirstMeas() + i);
        if (plan.kinds & kRestKinds) {
            TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(measure));
            if (rest.Load()) rest.Delete();
        }
        MarkMeasure(measure, i == 0 && firstMarked);
    }
    target.SetMeasCount(count);
    if (!target.CopySystemLayout(source, 0, plan.option)) return false;
    target.Freeze();
    return true;
}

// Copies source systems first .. last onto the target's systems from ontoFirst on, until a system
// of either view does not load; the system after the page (last + 1) only passes on a tighter
// spacing. False when a layout copy fails.
bool CopySystems(const PageTransferPlan& plan, twobyte first, twobyte last, twobyte ontoFirst) {
    for (twobyte o = first; o > 0 && o <= last + 1; ++o) {
        TaviStaffSystem source, system;
        if (!LoadSystemIn(plan.source, source, o)) break;
        if (!LoadSystemIn(plan.target, system, twobyte(o - first + ontoFirst))) break;
        if (o == last + 1) {
            if (source.spacing < system.spacing) {
                system.spacing = source.spacing;
                system.Commit();
            }
            break;
        }
        const bool copied = (plan.flags & kRebuildSystems) ? RebuildSystem(plan, source, system)
                                                           : system.CopySystemLayout(source, 0, plan.option) != 0;
        if (!copied) return false;
        UpdateLayout(plan.targetPage);
    }
    return true;
}

// The measure items cached from sourceSpan onto the target page's measures: rests and spacing
// first (option 1), then staff styles (option 0).
bool CopyMeasureItems(const PageTransferPlan& plan, TaviRegion& sourceSpan, const TaviPage& onto,
                      TaviEnigmaCache& cache) {
    if (!plan.kinds) return true;
    plan.target.MakeCurrentInFinale();
    TaviRegion targetSpan = onto.SpansRegion();
    const ufourbyte measureKinds = plan.kinds & (kRestKinds | kSpacingKinds);
    if (measureKinds && !sourceSpan.TransferMeasOthersByMeasure(measureKinds, targetSpan, cache, 1)) return false;
    return !(plan.flags & kStaffStyles) || sourceSpan.TransferMeasOthersByMeasure(kStyleKinds, targetSpan, cache, 0);
}

// Reads page number of the current view into page; false when it does not load.
bool LoadPage(TaviPage& page, twobyte number) {
    page.SetCmper1(utwobyte(number));
    page.Init(0);
    return page.Load() != 0;
}

// onto (current view) takes source's attributes; its first system becomes -1 for a blank source,
// the view's next system when onto was blank, else stays. False (error pending) when it does not
// commit.
bool TakePageAttributes(TaviPage& onto, const TaviPage& source) {
    const bool wasBlank = onto.IsBlank();
    const twobyte kept = onto.firstSystem;
    onto.CopyAttributes(source);
    if (source.IsBlank())
        onto.firstSystem = kBlankPage;
    else
        onto.firstSystem = wasBlank ? onto.NextSystemNum() : kept;
    if (onto.Commit()) return true;
    TaviSaveEDataFailed("tbool TaviPage::TransferToDoc(const TaviStaffView &, const ePage, const FLAG_16, const "
                        "enumInstMatchOption) const",
                        tag::Page)
        .Raise();
    return false;
}

} // namespace

tbool TaviPage::TransferToDoc(const TaviStaffView& target, twobyte targetPage, utwobyte flags,
                              enumInstMatchOption option) const {
    if (IsCurrentView(target) && targetPage == twobyte(Number())) return 1;
    const TaviPartView sourceView(FX_GetCurrentPartID(kHostInterfaceVersion));
    // Every exit leaves the source view current.
    const TaviViewSwitch backToSource(sourceView);
    const PageTransferPlan plan{sourceView, target, targetPage, flags, KindsOf(flags), option};
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    TaviRegion sourceSpan = SpansRegion();
    if (plan.kinds && !sourceSpan.CacheMeasures(plan.kinds, cache)) return 0;

    target.MakeCurrentInFinale();
    UpdateLayout(targetPage);
    TaviPage onto(kNoPage);
    if (!LoadPage(onto, targetPage)) return 1;
    if (!TakePageAttributes(onto, *this)) return 0;
    UpdateLayout(targetPage);

    sourceView.MakeCurrentInFinale();
    const twobyte last = IsBlank() ? twobyte(0) : twobyte(NextSystemNum() - 1);
    if (!TaviPageText::TransferPageText(sourceView, twobyte(Number()), twobyte(Number()), targetPage, 0x68)) return 0;
    if (onto.IsBlank()) return 1;
    const twobyte first = firstSystem, ontoFirst = onto.firstSystem;
    if (!CopySystems(plan, first, last, ontoFirst)) return 0;
    if (!CopyMeasureItems(plan, sourceSpan, onto, cache)) return 0;
    if (!(flags & kBaselines)) return 1;
    return TaviBaseline::TransferSystemBaselines(sourceView, first, last, target, ontoFirst, 1, 1, 1, option);
}

tbool TaviPage::TransferPageLayout(const TaviStaffView& source, twobyte firstPage, twobyte lastPage,
                                   const TaviStaffView& target, twobyte targetPage, utwobyte flags,
                                   enumInstMatchOption option) {
    if (firstPage <= 0 || lastPage <= 0 || lastPage < firstPage) return 1;
    const TaviViewSwitch inSource(source);
    if (flags & kRebuildSystems) {
        const TaviPage firstOf{utwobyte(firstPage)}, lastOf{utwobyte(lastPage)};
        const twobyte from = firstOf.FirstMeasOnOrAfter(), to = lastOf.LastMeasOnOrBefore();
        target.MakeCurrentInFinale();
        const twobyte ontoFrom = TaviPage{utwobyte(targetPage)}.FirstMeasOnOrAfter();
        for (twobyte measure = from; measure > 0 && measure <= to; ++measure) {
            source.MakeCurrentInFinale();
            if (!HasLayoutMark(measure)) continue;
            target.MakeCurrentInFinale();
            MarkMeasure(twobyte(ontoFrom + (measure - from)), true);
        }
        target.MakeCurrentInFinale();
        UpdateLayout(targetPage);
    }
    for (twobyte page = firstPage; page <= lastPage; ++page) {
        source.MakeCurrentInFinale();
        TaviPage from(kNoPage);
        if (!LoadPage(from, page)) break;
        if (!from.TransferToDoc(target, twobyte(targetPage + (page - firstPage)), flags, option)) return 0;
    }
    return 1;
}
