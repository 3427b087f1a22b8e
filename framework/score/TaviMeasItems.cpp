// The measure-item engine of TaviMeas: copy, clear, relink and cache the records attached to one
// measure that a kind mask selects (TaviMeasItemKinds.h).
//
// One table says how each kind builds its item wrapper; each operation walks its own fixed order
// of kinds over that table and hands each item to the kind's generic step of TaviMeasOther. What
// an item does with its records is its class's business.
#include "entries/TaviBeatChartElement.h"
#include "entries/TaviChord.h"
#include "entries/TaviPalvorin.h"
#include "markings/TaviMeasureText.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviSmartShapeMeas.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviGfhold.h"
#include "score/TaviClef.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasAttributes.h"
#include "score/TaviMeasItemKinds.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffStyle.h"

#include <array>
#include <memory>
#include <span>
#include <utility>

namespace {

namespace K = TaviMeasItemKind;
// Item wrappers are deleted through the record base, whose destructor is the public virtual one.
struct DeleteItem {
    void operator()(TaviMeasOther* item) const { delete static_cast<TaviEnigmaData*>(item); }
};
using ItemPtr = std::unique_ptr<TaviMeasOther, DeleteItem>;

template <class Item, class... Args> std::unique_ptr<Item, DeleteItem> MakeItem(Args&&... args) {
    return std::unique_ptr<Item, DeleteItem>(new Item(std::forward<Args>(args)...));
}

// Which side of an operation an item stands on: the target of a copy, a clear and a relink act
// on the records (Acting); the source of a copy and a cache only read them (Reading).
enum class Role : uint8_t { Reading, Acting };

// Where one item is built and for what.
struct ItemPlace {
    const TaviRegion* region; // the region the item is walked in
    TaviEnigmaCache* cache;   // where the item's records are read
    twobyte measure;          // the measure the item is keyed by
    twobyte staff;            // the staff of staff-bound kinds
    ufourbyte mask;           // the kind mask (selection values of expressions and staff styles)
    Role role;
    tbool allViews; // staff styles are stored and deleted in every part view too
};

using Builder = ItemPtr (*)(const ItemPlace& place);

// A smart shape's record deletes its whole shape when it acts; read, a record whose shape does not
// load is passed over. Shapes anchored to entries are left to the entry-detail engine.
ItemPtr MakeSmartShapes(const ItemPlace& place) {
    auto item = MakeItem<TaviSmartShapeMeas>(place.region, place.cache, utwobyte(place.measure), -1);
    item->SetShapeRequired(place.role == Role::Acting ? 1 : 0);
    item->SetIncludeNoteAttached(0);
    return item;
}

// One item for all three expression bits: they make its copy filter.
ItemPtr MakeExpressions(const ItemPlace& place) {
    auto item = MakeItem<TaviScoreExpr>(place.region, place.cache, utwobyte(place.measure), -1);
    item->SetCopyFilter(TaviMeas::ScoreExprFlag(place.mask));
    return item;
}

// A clef change reads its cell when initialised: once more now that staff and measure are set.
ItemPtr MakeClefChanges(const ItemPlace& place) {
    auto item = MakeItem<TaviClefChange>(place.region, place.cache, place.staff, place.measure, -1);
    item->Init(-1);
    return item;
}

ItemPtr MakeMeasureText(const ItemPlace& place) {
    return MakeItem<TaviMeasureText>(place.region, place.cache, utwobyte(place.staff), utwobyte(place.measure), -1);
}

ItemPtr MakeStaffStyles(const ItemPlace& place) {
    return MakeItem<TaviStaffStyleAssign>(utwobyte(place.staff), -1, utwobyte(TaviMeas::StaffStyleFlag(place.mask)),
                                          place.allViews, place.region, place.cache);
}

ItemPtr MakeChords(const ItemPlace& place) {
    return MakeItem<TaviChord>(place.region, place.cache, utwobyte(place.staff), utwobyte(place.measure), -1);
}

ItemPtr MakeBeatChart(const ItemPlace& place) {
    return MakeItem<TaviBeatChartElement>(place.region, place.cache, utwobyte(place.measure), -1);
}

// Measure attributes and the note spacing (an attribute holding the whole chart) act on the
// measure record.
template <class Attribute> ItemPtr MakeAttribute(const ItemPlace& place) {
    return MakeItem<Attribute>(place.measure, place.region, place.cache);
}

// The rest that starts in the measure is its incidence 0.
ItemPtr MakeMultimeasureRest(const ItemPlace& place) {
    return MakeItem<TaviMultimeasureRest>(place.region, place.cache, utwobyte(place.measure), 0);
}

enum class Kind : uint8_t {
    SmartShapes,
    Expressions,
    ClefChanges,
    MeasureText,
    StaffStyles,
    Chords,
    MeasureWidth,
    NoteSpacing,
    BeatChart,
    ExtraSpaceFront,
    ExtraSpaceBack,
    MultimeasureRest,
    Count
};

struct KindRow {
    ufourbyte bits; // the kind runs when the mask holds any of them
    Builder build;
};

// Indexed by Kind.
constexpr std::array<KindRow, size_t(Kind::Count)> kKinds{{
    {K::kSmartShapes, MakeSmartShapes},
    {K::kExpressions, MakeExpressions},
    {K::kClefChanges, MakeClefChanges},
    {K::kMeasureText, MakeMeasureText},
    {K::kStaffStyles, MakeStaffStyles},
    {K::kChords, MakeChords},
    {K::kMeasureWidth, MakeAttribute<TaviMeasWidth>},
    {K::kNoteSpacing, MakeAttribute<TaviPalvorin>},
    {K::kBeatChart, MakeBeatChart},
    {K::kExtraSpace, MakeAttribute<TaviMeasExtraSpaceFront>},
    {K::kExtraSpace, MakeAttribute<TaviMeasExtraSpaceBack>},
    {K::kMultimeasureRest, MakeMultimeasureRest},
}};

// The orders the operations walk the kinds in.
constexpr Kind kCopyOrder[] = {Kind::SmartShapes, Kind::Expressions,     Kind::ClefChanges,    Kind::MeasureText,
                               Kind::StaffStyles, Kind::Chords,          Kind::MeasureWidth,   Kind::NoteSpacing,
                               Kind::BeatChart,   Kind::ExtraSpaceFront, Kind::ExtraSpaceBack, Kind::MultimeasureRest};
// The measure width is never cleared.
constexpr Kind kClearOrder[] = {Kind::SmartShapes, Kind::Expressions, Kind::ClefChanges,     Kind::MeasureText,
                                Kind::StaffStyles, Kind::Chords,      Kind::ExtraSpaceFront, Kind::ExtraSpaceBack,
                                Kind::NoteSpacing, Kind::BeatChart,   Kind::MultimeasureRest};
constexpr Kind kRelinkOrder[] = {Kind::SmartShapes, Kind::Expressions, Kind::MeasureText, Kind::Chords};
// Caching takes the measure-wide kinds once, then the staff-bound kinds per staff. Width and
// extra space live in the measure record, which the caller caches; the note spacing caches every
// element of the measure's chart itself.
constexpr Kind kCacheMeasureOrder[] = {Kind::SmartShapes, Kind::Expressions, Kind::NoteSpacing, Kind::BeatChart,
                                       Kind::MultimeasureRest};
constexpr Kind kCacheStaffOrder[] = {Kind::ClefChanges, Kind::MeasureText, Kind::StaffStyles, Kind::Chords};

// Runs step (const KindRow&) for each kind of order that mask selects, every one of them whatever
// the earlier ones answered; true when all succeeded.
template <class Step> bool ForEachSelected(std::span<const Kind> order, ufourbyte mask, Step step) {
    bool ok = true;
    for (const Kind kind : order) {
        const KindRow& row = kKinds[size_t(kind)];
        if ((mask & row.bits) == 0) continue;
        ok = step(row) && ok;
    }
    return ok;
}

twobyte CurrentStaff(const TaviRegion& region) {
    return region.Slot2Inst(region.IterSlot());
}

tbool InAllViews(ufourbyte mask) {
    return (mask & K::kStaffStylesInAllViews) ? 1 : 0;
}

} // namespace

tbool TaviMeas::CopyMeasOthers(ufourbyte kindMask, const TaviRegion& source, const TaviRegion& target,
                               TaviEnigmaCache& cache, fourbyte offset, fourbyte tolerance, twobyte create,
                               twobyte option) const {
    TaviMeas sourceMeasure(utwobyte(source.IterMeasure()), 0);
    if (!sourceMeasure.LoadCheckCache(cache)) return 0;
    TaviEnigmaCache local = TaviEnigmaCache::ForCurrentDocument();
    const ItemPlace to{&target, &local, MeasNum(), CurrentStaff(target), kindMask, Role::Acting, InAllViews(kindMask)};
    const ItemPlace from{&source, &cache, source.IterMeasure(), CurrentStaff(source), kindMask, Role::Reading, 0};
    return ForEachSelected(kCopyOrder, kindMask, [&](const KindRow& row) {
        const ItemPtr targetItem = row.build(to);
        const ItemPtr sourceItem = row.build(from);
        return targetItem->CopyMeasOther(*sourceItem, sourceMeasure, *this, offset, tolerance, create, option) != 0;
    });
}

tbool TaviMeas::ClearMeasOthers(ufourbyte kindMask, const TaviRegion& region) const {
    TaviEnigmaCache local = TaviEnigmaCache::ForCurrentDocument();
    const ItemPlace place{&region,  &local,       MeasNum(),           CurrentStaff(region),
                          kindMask, Role::Acting, InAllViews(kindMask)};
    return ForEachSelected(kClearOrder, kindMask,
                           [&](const KindRow& row) { return row.build(place)->ClearMeasOther(*this) != 0; });
}

tbool TaviMeas::RelinkMeasOthers(ufourbyte kindMask, const TaviRegion& region, twobyte option) const {
    TaviEnigmaCache local = TaviEnigmaCache::ForCurrentDocument();
    const ItemPlace place{&region, &local, MeasNum(), CurrentStaff(region), kindMask, Role::Acting, 0};
    return ForEachSelected(kRelinkOrder, kindMask,
                           [&](const KindRow& row) { return row.build(place)->RelinkMeasOther(*this, option) != 0; });
}

tbool TaviMeas::CacheMeasOthers(ufourbyte kindMask, const TaviRegion& region, TaviEnigmaCache& cache) const {
    ItemPlace place{&region, &cache, MeasNum(), 0, kindMask, Role::Reading, 0};
    const auto cacheItems = [&](const KindRow& row) { return row.build(place)->CacheEveryInci(cache) != 0; };
    bool ok = ForEachSelected(kCacheMeasureOrder, kindMask, cacheItems);
    // Slots are walked as ints: an end slot at the top of the range must not wrap the counter.
    for (int slot = region.start.slot; slot <= region.end.slot; ++slot) {
        place.staff = region.Slot2Inst(twobyte(slot));
        if (place.staff == 0) continue;
        TaviGfhold cell(utwobyte(place.staff), utwobyte(MeasNum()));
        ok = cell.LoadAndCacheThis(cache, 1, 1, 0) && ok;
        ok = ForEachSelected(kCacheStaffOrder, kindMask, cacheItems) && ok;
    }
    return ok;
}
