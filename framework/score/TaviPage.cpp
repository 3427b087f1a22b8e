/*
 * Works out which staff systems and measures a page holds, where they lie on it, and how the page
 * changes when it is resized. A page stores just its first system, so the end of its systems is
 * found by walking on to later pages in NextSystemNum, and the measure, edge and scaling methods
 * build on that. Resizing alters the page in memory, while systems and page texts scaled with it
 * are committed at once. Searches read the current view, which GetPageInfoForViews switches and
 * puts back. The page format preferences give new blank pages their size and margins.
 */
#include "score/TaviPage.h"

#include "host/functions.h"
#include "markings/TaviPageText.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

struct PaperSize {
    fourbyte narrow, wide;
};
// A size's number is its position here plus one, so inserting or reordering entries renumbers the
// sizes. Inches convert at 288 EVPU: 8.5 x 288 = 2448 and 11 x 288 = 3168.
constexpr std::array<PaperSize, 15> kPaperSizes = {{
    {2448, 3168}, // 8.5 x 11 in
    {2448, 4032}, // 8.5 x 14 in
    {3168, 4896}, // 11 x 17 in
    {1678, 2380}, // 148 x 210 mm
    {1994, 2834}, // 176 x 250 mm
    {2380, 3366}, // 210 x 297 mm
    {2920, 4127}, // 257.5 x 364 mm
    {3366, 4761}, // 297 x 420 mm
    {1584, 2448}, // 5.5 x 8.5 in
    {1656, 2376}, // 5.75 x 8.25 in
    {1944, 3024}, // 6.75 x 10.5 in
    {2160, 2880}, // 7.5 x 10 in
    {2448, 3110}, // 8.5 x 10.8 in
    {2448, 3744}, // 8.5 x 13 in
    {2592, 3456}, // 9 x 12 in
}};

constexpr twobyte kNoSystemAfter = 0x7FFF; // NextSystemNum of a view without systems
constexpr twobyte kNoMeasure = 0x7FFF;     // FirstMeasOnOrAfter when the system does not load
constexpr twobyte kFullPercent = 100;
constexpr twobyte kMaxPage = 0x7FFF;

// Numbers start at 1, so 0 and anything past the table give a null pointer, which the dimension
// getters turn into 0.
const PaperSize* PaperAt(twobyte index) {
    if (index < 1 || index > twobyte(kPaperSizes.size())) return nullptr;
    return &kPaperSizes[size_t(index - 1)];
}

fourbyte Nearest(long double value) {
    return fourbyte(std::lround(value));
}

twobyte NearestShort(long double value) {
    return twobyte(Nearest(value));
}

constexpr twobyte kMaxIncidence = 0x7FFF;

} // namespace

// ---- Paper sizes ----

fourbyte TaviPageSize::NarrowDimension(twobyte index) {
    const PaperSize* size = PaperAt(index);
    return size ? size->narrow : 0;
}

fourbyte TaviPageSize::WideDimension(twobyte index) {
    const PaperSize* size = PaperAt(index);
    return size ? size->wide : 0;
}

twobyte TaviPageSize::WhatPageSize(twobyte portrait, fourbyte width, fourbyte height) {
    // The orientation is taken from the caller, not from the numbers: 3168 x 2448 is size 1 when
    // portrait is 0, but 16 when portrait is 1, because 3168 is then looked up as the narrow side.
    // The match is exact, so one EVPU off also gives 16.
    const fourbyte narrow = portrait ? width : height, wide = portrait ? height : width;
    for (twobyte index = 1; index <= twobyte(kPaperSizes.size()); ++index)
        if (NarrowDimension(index) == narrow && WideDimension(index) == wide) return index;
    return kCustom;
}

// ---- Finding pages ----

TaviPage::TaviPage(utwobyte page) : TaviOtherTemplate(page, 0) {
    // kNoPage gives an unloaded wrapper without an error; the walks below start from such a
    // wrapper and set its key themselves.
    if (page != kNoPage && !Load()) TaviLoadEDataFailed("TaviPage::TaviPage", tag::Page).Raise();
}

TaviPage::TaviPage(utwobyte system, twobyte updateLayout) : TaviPage(SearchForSystem(system, updateLayout)) {}

utwobyte TaviPage::SearchForSystem(utwobyte system, twobyte updateLayout) {
    if (updateLayout) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    // The pages are read without raising: the walk ends at the first page that does not load,
    // and an error that was pending before stays as it was.
    utwobyte found = kNoPage;
    TaviPage page(kNoPage);
    for (utwobyte number = 1; number <= kMaxPage; ++number) {
        page.SetCmper1(number);
        page.Init(0);
        // With first systems 1, -1, 4, 7 on pages 1 to 4, system 5 passes page 2, because -1 is
        // neither above 5 nor counted as found, and stops at page 4, which leaves page 3. There is
        // no upper check: a number past the view's last system still gives the last page with
        // systems.
        if (!page.Load() || page.firstSystem > twobyte(system)) break;
        if (page.firstSystem >= 0) found = number;
    }
    return found;
}

tbool TaviPage::LoadForSystem(utwobyte system, twobyte updateLayout) {
    const utwobyte found = SearchForSystem(system, updateLayout);
    // Leaving before the key is set keeps this wrapper on its former page when no page holds the
    // system.
    if (found == kNoPage) return 0;
    cmper1 = found;
    Init(0);
    return Load();
}

// A measure that no system holds answers false and leaves no error pending.
tbool TaviPage::LoadForMeas(twobyte measure, twobyte updateLayout) {
    TaviStaffSystem system;
    if (!system.LoadForMeas(measure, updateLayout)) return 0;
    // The layout request goes to the measure lookup alone, so the page search passes 0 and does
    // not ask for a second layout.
    return LoadForSystem(system.Number(), 0);
}

tbool TaviPage::LoadPrevPage(utwobyte page) {
    // Walking down from page: a page with systems ends the walk; the answer is the highest page of
    // the run of consecutive numbers that reaches down to it (blank pages directly above it belong
    // to the music, blank pages after a gap do not).
    TaviPage walk(kNoPage);
    utwobyte candidate = kNoPage, previous = kNoPage;
    for (utwobyte below = page; walk.LoadPrevCmper1(below); below = walk.Number()) {
        // With systems on page 3 and blank pages 4, 5 and 8, the walk from the end first takes 8,
        // drops it for 5 because 5 + 1 is not 8, keeps 5 through page 4, and answers 5 on reaching
        // page 3.
        if (candidate == kNoPage || walk.Number() + 1 != previous) candidate = walk.Number();
        previous = walk.Number();
        if (walk.IsBlank()) continue;
        cmper1 = candidate;
        Init(0);
        return Load();
    }
    cmper1 = kNoPage;
    Init(0);
    return 0;
}

tbool TaviPage::LoadLast() {
    return LoadPrevPage(kNoPage);
}

utwobyte TaviPage::LastPageInView() {
    TaviPage page(kNoPage);
    // 0 stands for no page, which lets GetPageInfoForViews take a plain maximum and DeleteOrphans
    // test for an empty result.
    return page.LoadPrevPage(kNoPage) ? page.Number() : 0;
}

utwobyte TaviPage::LastSystemNum() {
    TaviStaffSystem system;
    return system.LoadPrevCmper1(TaviStaffSystem::kNoSystem) ? system.Number() : 0;
}

void TaviPage::GetPageInfoForViews(twobyte& maxPages, twobyte& leadingBlankCurrent, twobyte& maxLeadingBlank) {
    maxPages = leadingBlankCurrent = maxLeadingBlank = 0;
    // The view in use is remembered first, because the loop makes other views current and the page
    // lookups read whichever view is current. An early return added below would have to restore it
    // too.
    const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
    for (twobyte part = 0; part >= 0;) {
        const TaviPartView view(saved.GetDocument(), part);
        view.MakeCurrentInFinale();
        maxPages = std::max(maxPages, twobyte(LastPageInView()));
        const twobyte leading = view.CountLeadingBlankPages();
        maxLeadingBlank = std::max(maxLeadingBlank, leading);
        // The score is part 0 and is visited first. The current view's own count is picked up as
        // the walk passes it, and stays 0 if the walk never reaches that id.
        if (part == saved.GetPartID()) leadingBlankCurrent = leading;
        const twobyte next = FX_GetNextPartID(part, kHostInterfaceVersion);
        // Past the last part the host answers an id with the sign bit set; an order that does not
        // move on ends the walk too.
        part = next > part ? next : twobyte(-1);
    }
    saved.MakeCurrentInFinale();
}

tbool TaviPage::DeleteOrphans() {
    // A view whose pages are all blank has no last page to stop at: its pages are kept.
    const utwobyte last = LastPageInView();
    if (last == 0) return 1;
    for (;;) {
        TaviPage page(kNoPage);
        // Each round starts again from the end, since the record found before has been deleted.
        // With last page 5 and a stray page 8, the first round deletes 8 and the second finds 5
        // and stops. A failed delete ends the walk, so the same record is not tried forever.
        if (!page.LoadPrevCmper1(kNoPage)) return 0;
        if (page.Number() <= last) return 1;
        if (!page.Delete()) return 0;
    }
}

tbool TaviPage::CopyAttributes(const TaviEnigmaData& source) {
    const auto* page = dynamic_cast<const TaviPage*>(&source);
    if (!page)
        return TaviAppError("virtual tbool TaviPage::CopyAttributes(const TaviEnigmaData &)", "dynamic_cast failed.")
            .Raise();
    // The assignment below overwrites the whole record, so the first system is put aside and
    // restored; without that, this page would claim the source page's systems.
    const twobyte keptFirst = firstSystem;
    *static_cast<EDTPageSpec*>(this) = *static_cast<const EDTPageSpec*>(page);
    firstSystem = keptFirst;
    return 1;
}

tbool TaviPage::InitForNewBlankPage(utwobyte page) {
    TaviPageFormatPrefs format(TaviPageFormatPrefs::kScore);
    // The format is loaded before anything is changed, so a failure leaves this wrapper as it was.
    if (!format.Load()) return 0;
    cmper1 = page;
    Init(0);
    // The page number has to be set by now, because its parity chooses the margin set when facing
    // pages are on.
    format.UpdateToPage(*this);
    firstSystem = kBlankPage;
    return 1;
}

// ---- Systems and measures of the page ----

twobyte TaviPage::NextSystemNum() const {
    const TaviDocSwitch inDocument(*this);
    TaviPage later(kNoPage);
    // The test against Number() catches the wrap at 0xFFFF: for kNoPage the next number would be
    // 0, and the walk would otherwise run over the view from there.
    for (utwobyte number = utwobyte(Number() + 1); number > Number() && number <= kMaxPage; ++number) {
        later.SetCmper1(number);
        later.Init(0);
        if (!later.Load()) break;
        // Blank pages are passed over. With first systems 1, -1, 4 on pages 1 to 3 and last system
        // 6, page 1 answers 4, and page 3 answers 7 through the fallback below. Thus the result
        // minus one is the last system of a page that has any.
        if (later.firstSystem > 0) return later.firstSystem;
    }
    const utwobyte last = LastSystemNum();
    return last ? twobyte(last + 1) : kNoSystemAfter;
}

twobyte TaviPage::PrevSystemNum() const {
    return twobyte((IsBlank() ? NextSystemNum() : firstSystem) - 1);
}

twobyte TaviPage::EffectiveFirstSystemNum() const {
    if (firstSystem > 0) return firstSystem;
    // A blank page before system 4 answers 3. A leading blank page has nothing before system 1, so
    // 0 is raised to 1.
    return std::max<twobyte>(twobyte(NextSystemNum() - 1), 1);
}

twobyte TaviPage::EffectiveLastSystemNum() const {
    return std::max<twobyte>(twobyte(NextSystemNum() - 1), 1);
}

twobyte TaviPage::FirstMeasOnOrAfter() const {
    const TaviDocSwitch inDocument(*this);
    // For a blank page after the last system this is one past that system, or 0x7FFF in a view
    // without systems; when no such system loads, the answer is kNoMeasure.
    const utwobyte first = utwobyte(IsBlank() ? NextSystemNum() : firstSystem);
    TaviStaffSystem system;
    system.SetCmper1(first);
    return system.Load() ? system.FirstMeas() : kNoMeasure;
}

twobyte TaviPage::LastMeasOnOrBefore() const {
    const TaviDocSwitch inDocument(*this);
    TaviStaffSystem system;
    system.SetCmper1(utwobyte(NextSystemNum() - 1));
    // EndMeas is one past the system's last measure, hence the subtraction.
    return system.Load() ? twobyte(system.EndMeas() - 1) : 0;
}

tbool TaviPage::EffectiveFirstMusicPoint(EMUSICPOINT& point) const {
    const TaviDocSwitch inDocument(*this);
    TaviStaffSystem system;
    system.SetCmper1(utwobyte(EffectiveFirstSystemNum()));
    if (!system.Load()) return 0;
    point = {system.Number(), 1, system.FirstMeas(), IsBlank() ? kEndOfMeasure : 0};
    return 1;
}

TaviRegion TaviPage::SpansRegion() const {
    const twobyte first = FirstMeasOnOrAfter();
    // A blank page gets an end one measure before its start, such as 12 to 11, so the span covers
    // no measure.
    const twobyte last = IsBlank() ? twobyte(first - 1) : LastMeasOnOrBefore();
    TaviRegion span;
    span.SetDocumentID(GetDocumentID());
    span.start = {0, 1, first, 0};
    span.end = {0, 1, last, kEndOfMeasure};
    span.MaximizeVertical(0);
    return span;
}

// ---- Absolute positions ----

long double TaviPage::Scale() const {
    // With held margins the stored size and margins are already the reduced ones, so applying the
    // percentage again would shrink them twice.
    if (percent == kFullPercent || HoldsMargins()) return 1;
    return percent / 100.0L;
}

fourbyte TaviPage::AbsLeft() const {
    return Nearest(Scale() * left);
}

fourbyte TaviPage::AbsRight() const {
    // The right margin is a negative offset: width 2448 and right -144 give 2304, or 1152 at 50 %
    // without held margins.
    return Nearest(Scale() * (fourbyte(width) + right));
}

fourbyte TaviPage::AbsHorzCenter() const {
    return Nearest(Scale() * (left + (fourbyte(width) - left + right) / 2));
}

fourbyte TaviPage::AbsHeightOfMargTop() const {
    return Nearest(Scale() * (fourbyte(height) + top));
}

bool TaviPage::HoldsSystem(utwobyte system) const {
    return !IsBlank() && twobyte(system) >= firstSystem && twobyte(system) <= NextSystemNum() - 1;
}

bool TaviPage::SystemEdge(utwobyte number, bool right, fourbyte& edge) const {
    if (!HoldsSystem(number)) return false;
    const TaviDocSwitch inDocument(*this);
    TaviStaffSystem system;
    system.SetCmper1(number);
    if (!system.Load()) return false;
    // The parameter named right picks the side and hides the member of that name, so the page's
    // margin has to be reached through this.
    const fourbyte pageEdge = right ? fourbyte(width) + this->right : fourbyte(left);
    // At 50 % with a page margin of 144 and a system margin of 100, held margins give 144 + 50 =
    // 194. Without them the edge stays 244 here, and AbsSysLeft halves it to 122.
    const fourbyte margin = right ? system.right : system.left;
    // With held margins only the system's own margin shrinks with the page's contents; without,
    // the whole edge does (the caller scales it).
    edge =
        percent != kFullPercent && HoldsMargins() ? pageEdge + Nearest(percent / 100.0L * margin) : pageEdge + margin;
    return true;
}

fourbyte TaviPage::AbsSysLeft(utwobyte system) const {
    fourbyte edge;
    if (!SystemEdge(system, false, edge)) return AbsLeft();
    // At full size or with held margins SystemEdge has already given the final edge; scaling here
    // is for the remaining case.
    return percent == kFullPercent || HoldsMargins() ? edge : Nearest(percent / 100.0L * edge);
}

fourbyte TaviPage::AbsSysRight(utwobyte system) const {
    fourbyte edge;
    if (!SystemEdge(system, true, edge)) return AbsRight();
    return percent == kFullPercent || HoldsMargins() ? edge : Nearest(percent / 100.0L * edge);
}

fourbyte TaviPage::AbsSysHorzCenter(utwobyte system) const {
    fourbyte a, b;
    if (!SystemEdge(system, false, a) || !SystemEdge(system, true, b)) return AbsHorzCenter();
    // The centre is taken from the edges as SystemEdge returns them and scaled once afterwards, so
    // a page without held margins is not rounded separately for each side.
    const fourbyte center = a + (b - a) / 2;
    return percent == kFullPercent || HoldsMargins() ? center : Nearest(percent / 100.0L * center);
}

// ---- Scaling ----

tbool TaviPage::AreSystemsScalable() const {
    if (IsBlank()) return 1;
    const TaviDocSwitch inDocument(*this);
    const twobyte last = twobyte(NextSystemNum() - 1);
    for (twobyte number = firstSystem; number <= last; ++number) {
        TaviStaffSystem system;
        system.SetCmper1(utwobyte(number));
        // A system that does not load ends the check, and the answer then rests on the systems
        // before it.
        if (!system.Load()) break;
        // The size combines the system's percentage with its staff height: 80 % of a staff a
        // quarter taller than standard comes to 100 and counts as full size. Rounding keeps tiny
        // floating-point differences from failing the comparison.
        const fourbyte size = Nearest(system.percent / 100.0L * system.staffHeight / kStandardStaffHeight * 100);
        if (size != kFullPercent && !(system.flags & kSystemScaleHorzMargins)) return 0;
    }
    return 1;
}

void TaviPage::ConvertToHoldMarginPercentage() {
    // The flag set at the end makes a second call return here, so the page is not reduced twice.
    // Width 2448 and left 144 at 50 % become 1224 and 72; the percentage stays 50 for the
    // contents, and AbsLeft still answers 72 because Scale is now 1.
    if (percent == kFullPercent || HoldsMargins()) return;
    const long double p = percent / 100.0L;
    height = Nearest(p * height);
    width = Nearest(p * width);
    ScaleMargins(p);
    flags |= kPageHoldMargins;
}

void TaviPage::ScaleMargins(long double factor) {
    top = twobyte(Nearest(factor * top));
    left = twobyte(Nearest(factor * left));
    bottom = twobyte(Nearest(factor * bottom));
    right = twobyte(Nearest(factor * right));
}

void TaviPage::ScaleSystems(long double factor) {
    if (IsBlank()) return;
    // The end is fixed before the loop, so the commits below do not move it.
    const twobyte last = twobyte(NextSystemNum() - 1);
    for (twobyte number = firstSystem; number <= last; ++number) {
        TaviStaffSystem system;
        system.SetCmper1(utwobyte(number));
        if (!system.Load()) return;
        system.ScaleToPage(double(factor));
        if (!system.Commit()) TaviSaveEDataFailed("TaviPage::ScaleSystems", tag::StaffSystem).Raise();
    }
}

void TaviPage::ScalePageAttachedItemsForPage(twobyte firstPage, twobyte lastPage, utwobyte page, long double factor) {
    // A commit that moves a range text onto one page leaves the wrapper one incidence lower, so
    // the walk goes on with the record that followed it.
    TaviPageText text(page, -1);
    // The start at -1 makes incidence 0 the first one sought, and the limit is tested before the
    // load so that the walk does not ask for an incidence past the largest.
    while (text.GetInci() < kMaxIncidence && text.LoadNextInci()) {
        if (text.GetCmper1() != 0 || text.IsInPageRangeOnThisView(firstPage, lastPage)) text.ScaleByPercent(factor);
        // The commit also runs for a range text that was left unscaled.
        if (!text.Commit()) TaviSaveEDataFailed("TaviPage::ScalePageAttachedItems", tag::PageText).Raise();
    }
}

void TaviPage::ScaleContents(long double factor) {
    ScaleSystems(factor);
    // The empty range 0 to 0 has no effect here: the texts of a numbered page have a non-zero key,
    // so the range test is skipped.
    ScalePageAttachedItemsForPage(0, 0, Number(), factor);
}

void TaviPage::ScalePercent(long double factor) {
    percent = NearestShort(factor * percent);
    // Coming back to 100, as 80 times 1.25 does, leaves the flag as it was rather than clearing
    // it.
    if (percent != kFullPercent) flags |= kPageHoldMargins;
}

void TaviPage::ScaleToSize(fourbyte newWidth, fourbyte newHeight, twobyte keepBottom, twobyte usePercent) {
    // The width gives the factor: a page read without one has none to give.
    const fourbyte oldWidth = width;
    if (newWidth == oldWidth || oldWidth <= 0) return;
    const long double f = static_cast<long double>(newWidth) / oldWidth;
    left = NearestShort(f * left);
    right = NearestShort(f * right);
    // This needs the old top and bottom, so it comes before either is changed. Height 3168 with
    // top -144 and bottom 144 at f = 0.5 gives 1440. For a new height of 2016, keepBottom yields
    // bottom 72 and top 1440 + 72 - 2016 = -504; otherwise top is -72 and bottom 504.
    const fourbyte printable = Nearest(f * (fourbyte(height) + top - bottom));
    if (keepBottom) {
        bottom = NearestShort(f * bottom);
        top = twobyte(printable + bottom - newHeight);
    } else {
        top = NearestShort(f * top);
        bottom = twobyte(newHeight + top - printable);
    }
    // The percentage route changes this page's record alone. The other route commits the systems
    // and page texts right away, although the page itself is still waiting for the caller to
    // commit it.
    if (usePercent)
        ScalePercent(f);
    else
        ScaleContents(f);
    width = newWidth;
    height = newHeight;
}

void TaviPage::ShiftToSize(fourbyte newWidth, fourbyte newHeight, twobyte marginIsLeft, twobyte margin, twobyte useTop,
                           twobyte topMargin, long double contentFactor, long double percentFactor) {
    const long double scale = contentFactor * percentFactor;
    // Both printable sizes are measured from the old margins and must be taken before the margins
    // are replaced. Width 2448 with margins of 144 on each side leaves 2160 at scale 1.
    const fourbyte printableWidth = Nearest(scale * (fourbyte(width) - left + right));
    const fourbyte printableHeight = Nearest(scale * (fourbyte(height) + top - bottom));
    if (useTop) top = twobyte(-topMargin);
    // This uses the top margin just chosen, so it must follow the line above. A printable height
    // of 2880 on a new height of 4896 with top -144 gives bottom 1872.
    bottom = twobyte(newHeight - printableHeight + top);
    // For a new width of 3168, margin 288 and printable width 2160 the rest is 720. An odd page
    // gets left 288 and right -720, an even one left 720 and right -288 unless marginIsLeft is
    // set.
    const twobyte rest = twobyte(newWidth - margin - printableWidth);
    if (marginIsLeft || (Number() & 1)) {
        left = margin;
        right = twobyte(-rest);
    } else {
        left = rest;
        right = twobyte(-margin);
    }
    // A factor of exactly 1 is skipped, which also avoids committing systems and texts that would
    // not change.
    if (contentFactor != 1) ScaleContents(contentFactor);
    if (percentFactor != 1) ScalePercent(percentFactor);
    width = newWidth;
    height = newHeight;
}

// ---- Page format preferences ----

namespace {

// Where the three system values of a page format live: 'pfDP' and 'pfMS' fields by variant.
struct SystemValueFields {
    int16_t EDTDistancePrefs::*distance;
    int16_t EDTMiscDocPrefs::*misc1;
    int16_t EDTMiscDocPrefs::*misc2;
};

// Load and Commit both take their fields from here, so a value is written back to the place it was
// read from. A variant other than kParts is treated as the score.
SystemValueFields FieldsFor(twobyte variant) {
    if (variant == TaviPageFormatPrefs::kParts)
        return {&EDTDistancePrefs::partsSystemDistance, &EDTMiscDocPrefs::partsSystem1, &EDTMiscDocPrefs::partsSystem2};
    return {&EDTDistancePrefs::scoreSystemDistance, &EDTMiscDocPrefs::scoreSystem1, &EDTMiscDocPrefs::scoreSystem2};
}

using TaviDistancePrefs = TaviPrefTemplate<EDTDistancePrefs, tag::DistancePrefs>;

} // namespace

tbool TaviPageFormatPrefs::Load() {
    cmper1 = utwobyte(variant);
    if (!TaviPrefTemplate::Load()) return 0;
    TaviDistancePrefs distance(0);
    TaviMiscDocPrefs misc;
    // The three values are assigned after both option records have loaded, so a failure here
    // leaves the former values beside a freshly loaded page format.
    if (!distance.Load() || !misc.Load()) return 0;
    const SystemValueFields fields = FieldsFor(variant);
    systemValues[0] = distance.*fields.distance;
    systemValues[1] = misc.*fields.misc1;
    systemValues[2] = misc.*fields.misc2;
    return 1;
}

tbool TaviPageFormatPrefs::Commit() {
    // A format filled by PutField or UpdateFromPage may never have been loaded; marking it loaded
    // makes the commit replace the stored record.
    SetLoaded(1);
    if (!TaviPrefTemplate::Commit()) return 0;
    TaviDistancePrefs distance(0);
    TaviMiscDocPrefs misc;
    // Both option records are read afresh, so the options beside these three fields are written
    // back as stored. By now the page format itself has been committed, and a false answer from
    // here on does not undo that.
    if (!distance.Load() || !misc.Load()) return 0;
    const SystemValueFields fields = FieldsFor(variant);
    distance.*fields.distance = systemValues[0];
    misc.*fields.misc1 = systemValues[1];
    misc.*fields.misc2 = systemValues[2];
    return distance.Commit() && misc.Commit() ? 1 : 0;
}

int16_t* TaviPageFormatPrefs::MarginsFor(utwobyte page) {
    return facingPages == 0 || (page & 1) ? margins : facingMargins;
}

const int16_t* TaviPageFormatPrefs::MarginsFor(utwobyte page) const {
    // The cast lets the choice of margin set live in one place; the other overload merely picks a
    // pointer and changes nothing.
    return const_cast<TaviPageFormatPrefs*>(this)->MarginsFor(page);
}

void TaviPageFormatPrefs::UpdateToPage(TaviPage& page) const {
    const int16_t* set = MarginsFor(page.Number());
    page.height = pageHeight;
    page.width = pageWidth;
    page.percent = pagePercent;
    // Each margin set is ordered top, left, bottom, right, and UpdateFromPage writes the same
    // order.
    page.top = set[0];
    page.left = set[1];
    page.bottom = set[2];
    page.right = set[3];
    page.flags |= kPageHoldMargins;
}

void TaviPageFormatPrefs::UpdateFromPage(const TaviPage& page, twobyte facing, twobyte thirdValue) {
    // This must precede the choice of margin set: with facing on, page 4 fills the facing margins,
    // otherwise the first set. The set not chosen keeps its values.
    facingPages = facing;
    int16_t* set = MarginsFor(page.Number());
    pageHeight = page.height;
    pageWidth = page.width;
    pagePercent = page.percent;
    set[0] = page.top;
    set[1] = page.left;
    set[2] = page.bottom;
    set[3] = page.right;
    // Zero means keep the present value, so a real zero has to go through SetSystemValue.
    if (thirdValue != 0) systemValues[2] = thirdValue;
}

// ---- Page format serialization ----

namespace {
constexpr twobyte kSystemValuesField = 1;
constexpr twobyte kRecordField = 2;
} // namespace

TaviPageFormatPrefs::Record TaviPageFormatPrefs::PlainRecord() const {
    Record plain{utwobyte(variant)};
    // Just the page format structure is copied, so the serialized form leaves out the three system
    // values, which travel as their own field.
    static_cast<EDTPageFormatPrefs&>(plain) = *this;
    return plain;
}

fourbyte TaviPageFormatPrefs::GetFieldSize(twobyte field, utwobyte) const {
    if (field == kSystemValuesField) return fourbyte(sizeof systemValues);
    if (field == kRecordField) return PlainRecord().GetSerializedSize();
    return 0;
}

tbool TaviPageFormatPrefs::GetField(twobyte field, utwobyte, void* out, fourbyte size) const {
    if (field == kSystemValuesField) {
        // Reading accepts a larger buffer and fills its first 6 bytes, while PutField insists on
        // exactly 6.
        if (size < fourbyte(sizeof systemValues)) return 0;
        std::memcpy(out, systemValues, sizeof systemValues);
        return 1;
    }
    if (field == kRecordField) return PlainRecord().GetSerialized(out, size, 0);
    return 0;
}

tbool TaviPageFormatPrefs::PutField(twobyte field, utwobyte, const void* in, fourbyte size) {
    if (field == kSystemValuesField) {
        if (size != fourbyte(sizeof systemValues)) return 0;
        std::memcpy(systemValues, in, sizeof systemValues);
        return 1;
    }
    if (field != kRecordField) return 0;
    // The bytes are decoded into a temporary record first, so refused input leaves this format
    // unchanged. An accepted one is held in memory until Commit.
    Record plain{utwobyte(variant)};
    if (!plain.PutSerialized(in, size)) return 0;
    static_cast<EDTPageFormatPrefs&>(*this) = plain;
    return 1;
}

tbool TaviPageFormatPrefs::PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                                           TaviEnigmaCache&) {
    // The cache is not used: the field goes straight into this object.
    return PutField(field, version, in, size);
}
