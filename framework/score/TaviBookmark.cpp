// Bookmarks: the record with its name, where a bookmark leads in the current view, moving it with
// its measure, the last bookmark before a measure, and the name in settings copies.
#include "score/TaviBookmark.h"

#include "entries/TaviEntryMetrics.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPage.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr twobyte kNameDependent = 2;
constexpr twobyte kReservedDependent = 3;
constexpr fourbyte kReservedBytes = 72;
constexpr twobyte kMaxSystem = 0x7FFF;
constexpr twobyte kFirstSlot = 1;
constexpr eUniChar16 kEmptyText[] = {0};

bool IsRealNumber(utwobyte number) {
    return number != TaviEnigmaData::kNoRecord && number != TaviEnigmaData::kNewRecord;
}

// A metrics value times the system's scale word (1/10000), to the nearest integer.
fourbyte ScaledBySystem(fourbyte value, fourbyte scale14) {
    return TaviRoundHalfAway(double(value) * double(scale14) / 10000.0);
}

// The staff's height and a measure's horizontal position in the host's metrics; nullopt when the
// host has no metrics for the staff and measure.
std::optional<fourbyte> StaffHeight(twobyte staff, twobyte measure) {
    TaviMeasureMetrics metrics(staff, measure);
    if (!metrics.GetTryNoRebuild(0)) return std::nullopt;
    return ScaledBySystem(metrics.Block().value34, metrics.Block().scale14);
}

std::optional<fourbyte> MeasurePosition(twobyte staff, twobyte measure) {
    TaviMeasureMetrics metrics(staff, measure);
    if (!metrics.GetTryNoRebuild(0)) return std::nullopt;
    return ScaledBySystem(metrics.Block().value68, metrics.Block().scale14);
}

// Where the vertical search stopped: a staff and the system that shows it.
struct FoundStaff {
    twobyte staff = 0;
    TaviStaffSystem system;
};

// The first staff, system by system from the page's first to its last and slot by slot in each,
// whose height in the system's first measure is at or below target. Staves without metrics are
// passed over.
std::optional<FoundStaff> FindStaffAtOrBelow(const TaviPage& page, fourbyte target) {
    const twobyte last = std::min(page.EffectiveLastSystemNum(), kMaxSystem);
    for (twobyte number = page.firstSystem; number > 0 && number <= last; ++number) {
        FoundStaff found;
        found.system.SetCmper1(utwobyte(number));
        if (!found.system.Load()) continue;
        const twobyte slots = found.system.NumSlots();
        for (twobyte slot = kFirstSlot; slot <= slots; ++slot) {
            found.staff = found.system.SlotToInst(slot, found.system.Number());
            const auto height = StaffHeight(found.staff, found.system.FirstMeas());
            if (height && *height <= target) return found;
        }
    }
    return std::nullopt;
}

// The first measure of the system whose position on staff is at or right of position; the
// system's last measure when none is.
twobyte FindMeasureAtOrRight(const FoundStaff& found, fourbyte position) {
    const twobyte last = twobyte(found.system.EndMeas() - 1);
    for (twobyte measure = found.system.FirstMeas(); measure > 0 && measure <= last; ++measure) {
        const auto left = MeasurePosition(found.staff, measure);
        if (left && *left >= position) return measure;
    }
    return last;
}

// The bookmark's page, or the last page when that one does not load; nullopt when there is none.
// Nothing is raised either way.
std::optional<TaviPage> BookmarkPage(twobyte number) {
    TaviPage page(TaviPage::kNoPage);
    page.SetCmper1(utwobyte(number));
    page.Init(0);
    if (number > 0 && page.Load()) return page;
    if (page.LoadPrevPage(TaviPage::kNoPage)) return page;
    return std::nullopt;
}

// The page that holds measure, without raising when no system holds it.
bool LoadPageForMeasure(TaviPage& page, twobyte measure) {
    TaviStaffSystem system;
    return system.LoadForMeas(measure) && page.LoadForSystem(system.Number(), 0);
}

} // namespace

TaviBookmark::TaviBookmark(utwobyte number) : TaviOtherTemplate(number, 0), name(tag::BookmarkName, 0) {
    name.SetKeepIfEmpty(1);
}

TaviBookmark::TaviBookmark(ufourbyte recordTag, utwobyte number) : TaviBookmark(number) {
    SetTag(recordTag);
}

// ---- The record and its name ----

void TaviBookmark::LoadName() {
    if (GetTag() != tag::Bookmark) return;
    name.SetCmper1(nameID);
    name.Init(0);
    name.Load();
}

tbool TaviBookmark::Load() {
    if (!TaviOtherTemplate::Load()) return 0;
    LoadName();
    return 1;
}

tbool TaviBookmark::LoadNext() {
    if (!TaviOtherTemplate::LoadNext()) return 0;
    LoadName();
    return 1;
}

tbool TaviBookmark::TestLoad() {
    return TaviOtherTemplate::Load();
}

tbool TaviBookmark::Create() {
    if (!TaviOtherTemplate::Create()) return 0;
    name.SetCmper1(nameID);
    name.SetLoaded(1);
    return 1;
}

tbool TaviBookmark::Commit() {
    if (!TaviOtherTemplate::Commit()) return 0;
    if (GetTag() != tag::Bookmark) return 1;
    // A record that names no text has no name to write: a text under number 0 or a new number
    // would be one that no bookmark refers to.
    if (!IsRealNumber(nameID)) return 1;
    name.SetCmper1(nameID);
    // An emptied name is written as an empty text: deleting it would leave the record naming a
    // text that is gone.
    if (!name.DataBuffer()) name.SetRawTextAllowEmpty(kEmptyText);
    name.SetKeepIfEmpty(1);
    return name.Commit();
}

tbool TaviBookmark::CopyButSaveIDs(const void* source, fourbyte n) {
    // The name number refers to this document's text: a copy of another bookmark's bytes keeps it.
    const utwobyte ownName = nameID;
    const tbool copied = TaviOtherTemplate::CopyButSaveIDs(source, n);
    nameID = ownName;
    return copied;
}

// ---- Where the bookmark leads ----

twobyte TaviBookmark::MeasureBookmarkStaff() const {
    const utwobyte flagWord = flags;
    if (flagWord & kBookmarkFirst) return staffOrHPos;
    if (flagWord & kBookmarkSecond) {
        const twobyte staff = SlotToInst(kFirstSlot, utwobyte(listOrVPos));
        if (staff != 0) return staff;
    }
    if (!TaviUtil::ZEPH_GetPageView()) return SlotToInst(kFirstSlot, TaviUtil::ZEPH_GetCurrentIUListForDoc());
    TaviPage page(TaviPage::kNoPage);
    EMUSICPOINT point{};
    if (!LoadPageForMeasure(page, measureOrPage) || !page.EffectiveFirstMusicPoint(point)) return 0;
    return SlotToInst(point.slot, point.iuList);
}

twobyte TaviBookmark::PageBookmarkMeasOrInst(twobyte wantStaff) const {
    const auto page = BookmarkPage(measureOrPage);
    if (!page) return 0;
    const utwobyte flagWord = flags;
    TaviStaffSystem first;
    first.SetCmper1(utwobyte(page->firstSystem));
    if ((flagWord & kBookmarkSecond) && page->firstSystem > 0 && first.Load()) {
        const fourbyte target = TaviRoundHalfAway(double(page->height * page->Scale())) - listOrVPos;
        if (const auto found = FindStaffAtOrBelow(*page, target)) {
            if (wantStaff) return found->staff;
            if (!(flagWord & kBookmarkFirst)) return found->system.FirstMeas();
            return FindMeasureAtOrRight(*found, staffOrHPos);
        }
    }
    EMUSICPOINT point{};
    if (!page->EffectiveFirstMusicPoint(point)) return 0;
    return wantStaff ? SlotToInst(point.slot, point.iuList) : point.meas;
}

twobyte TaviBookmark::GetMeasOrInst(twobyte wantStaff) const {
    if (!IsMeasureBookmark()) return PageBookmarkMeasOrInst(wantStaff);
    return wantStaff ? MeasureBookmarkStaff() : measureOrPage;
}

void TaviBookmark::SetMeas(twobyte measure) {
    if (IsMeasureBookmark()) {
        measureOrPage = measure;
        return;
    }
    TaviPage page(TaviPage::kNoPage);
    if (LoadPageForMeasure(page, measure)) measureOrPage = twobyte(page.Number());
}

utwobyte TaviBookmark::GetLastBookMarkForMeasure(twobyte measure) {
    utwobyte best = kNoBookmark;
    twobyte bestMeasure = 0;
    TaviBookmark bookmark(0);
    // The host walks bookmarks in ascending number; a number that does not rise ends the walk.
    for (utwobyte previous = 0; bookmark.LoadNext() && bookmark.GetCmper1() > previous;) {
        previous = bookmark.GetCmper1();
        const twobyte stored = bookmark.StoredMeasureOrPage();
        if (!bookmark.IsMeasureBookmark() || stored > measure) continue;
        if (best == kNoBookmark || stored > bestMeasure) {
            best = previous;
            bestMeasure = stored;
        }
    }
    return best;
}

// ---- Settings copies ----

fourbyte TaviBookmark::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n == kNameDependent) return name.GetPlainTextForSerialization(out, size);
    if (n != kReservedDependent) return 0;
    if (out && size > 0) std::memset(out, 0, size_t(std::min(size, kReservedBytes)));
    return kReservedBytes;
}

tbool TaviBookmark::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n == kReservedDependent) return 1;
    if (n != kNameDependent) return 0;
    // The text stops at its terminator or at the end of the data, whichever comes first.
    std::u16string text;
    const auto* bytes = static_cast<const unsigned char*>(in);
    for (fourbyte at = 0; bytes && at + 1 < size; at += 2) {
        char16_t unit = 0;
        std::memcpy(&unit, bytes + at, sizeof unit);
        if (unit == 0) break;
        text.push_back(unit);
    }
    name.SetKeepIfEmpty(1);
    return name.SetRawTextAllowEmpty(reinterpret_cast<const eUniChar16*>(text.c_str()));
}

tbool TaviBookmark::PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                                        TaviEnigmaCache&) {
    return PutSerializedDependentStruct(n, version, in, size);
}

// ---- The plain record ----

TaviBookmarkRaw::TaviBookmarkRaw(utwobyte number) : TaviBookmark(tag::BookmarkRaw, number) {}

tbool TaviBookmarkRaw::Create() {
    return TaviAppError("virtual tbool TaviBookmarkRaw::Create()",
                        "Create not supported with TaviBookmarkRaw. Use TaviBookmark.")
        .Raise();
}

tbool TaviBookmarkRaw::Delete() {
    return TaviAppError("virtual tbool TaviBookmarkRaw::Delete()",
                        "Delete not supported with TaviBookmarkRaw. Use TaviBookmark.")
        .Raise();
}
