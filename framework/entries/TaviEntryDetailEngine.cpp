// The entry-detail engine of TaviEntryPtr: copy, clear, relink and cache the kinds of records
// attached to an entry that a kind mask selects (TaviEntryDetailKinds.h).
//
// One table lists the wrappers of every kind in the order the operations walk them; each row
// names the operations that take it and how a copy treats notes and rests. The entry's own
// fields (notated duration, horizontal offset) and the frozen stem, which the operations place
// apart from the others, are handled around the walk.
//
// The wrappers are built on sharing handles of the entries' frames, so that every kind sees the
// flag bits the kinds before it changed in the frame, saved or not.
#include "entries/TaviArticulation.h"
#include "entries/TaviBeamAlt.h"
#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPartFieldDetail.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLyricAssign.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviSecondaryBeamBreak.h"
#include "entries/TaviStemAlt.h"
#include "entries/TaviTie.h"
#include "entries/TaviTuplet.h"
#include "markings/TaviSmartShapeAssign.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"

#include <cstring>
#include <memory>

namespace {

namespace K = TaviEntryDetailKind;
using DetailPtr = std::unique_ptr<TaviEntryDetail>;

// How a copy treats a note and a rest.
enum class CopyRule : uint8_t {
    NotesAndRests, // copied between a note and a rest as well
    SameKindOnly,  // skipped unless both entries are notes or both are rests
    NoteDetail,    // copied note by note
};

// The operations a row takes part in.
enum Operation : uint8_t { kCopy = 1, kClear = 2, kRelink = 4, kCache = 8, kAll = 15 };

// Which wrapper a row builds: the source of a copy and every other use read the records
// (Reading); the target of a copy is written from the source (CopyTarget).
enum class Role : uint8_t { Reading, CopyTarget };

using Builder = DetailPtr (*)(const TaviEntryPtr& entry, uint64_t mask, Role role);

struct KindStep {
    uint64_t bits;      // the row runs when the mask holds all of them (a kind, or a kind and its modifier)
    CopyRule rule;      // how a copy treats notes and rests
    uint8_t operations; // Operation bits
    Builder build;
    bool needsRegion = false; // the kind's skip rules ask the entry's region: passed over without one
};

template <class Detail> DetailPtr Make(const TaviEntryPtr& entry, uint64_t, Role) {
    return std::make_unique<Detail>(entry, twobyte(-1));
}

// The target tuplet gives the target entry the source entry's duration when the mask asks.
DetailPtr MakeTuplet(const TaviEntryPtr& entry, uint64_t mask, Role) {
    auto tuplet = std::make_unique<TaviTuplet>(entry, -1);
    tuplet->SetCopyEntryDuration((mask & K::kTupletCopiesDuration) ? 1 : 0);
    return tuplet;
}

// A kind whose tag is chosen at construction.
template <class Detail, ufourbyte Tag> DetailPtr MakeTagged(const TaviEntryPtr& entry, uint64_t, Role) {
    return std::make_unique<Detail>(entry, -1, Tag);
}

// A smart-shape mark must find its shape when it is read; the target of a copy gets a new one.
template <class Mark> DetailPtr MakeMark(const TaviEntryPtr& entry, uint64_t, Role role) {
    return std::make_unique<Mark>(entry, -1, role == Role::Reading ? 1 : 0);
}

// With kTieFlagOnly the tie details alter only notes that carry the tie flag.
template <class Tie> DetailPtr MakeTie(const TaviEntryPtr& entry, uint64_t mask, Role) {
    return std::make_unique<Tie>(entry, -1, (mask & K::kTieFlagOnly) ? 1 : 0);
}

// Rows in the order of the walks. The frozen stem takes part in the walk of the cache only: a
// copy handles it first and a clear last (kFrozenStemStep).
constexpr KindStep kSteps[] = {
    {K::kTuplets, CopyRule::NotesAndRests, kAll, MakeTuplet},
    {K::kArticulations, CopyRule::SameKindOnly, kAll, Make<TaviArticulation>},
    {K::kLyrics, CopyRule::SameKindOnly, kAll, MakeTagged<TaviLyricAssign, tag::LyricVerseAssign>},
    {K::kLyrics, CopyRule::SameKindOnly, kAll, MakeTagged<TaviLyricAssign, tag::LyricChorusAssign>},
    {K::kLyrics, CopyRule::SameKindOnly, kAll, MakeTagged<TaviLyricAssign, tag::LyricSectionAssign>},
    {K::kLyrics, CopyRule::SameKindOnly, kAll, Make<TaviLyricEntryInfo>},
    {K::kLyrics | K::kLyricSmartShapes, CopyRule::SameKindOnly, kCopy | kClear | kCache,
     MakeMark<TaviSmartShapeLyricAssign>, true},
    {K::kCrossStaff, CopyRule::NoteDetail, kAll, Make<TaviCrossStaff>},
    {K::kPrimaryBeamBreaks, CopyRule::NotesAndRests, kAll, Make<TaviPrimaryBeamBreak>},
    {K::kPrimaryBeamAlts, CopyRule::SameKindOnly, kAll, MakeTagged<TaviBeamAlt, tag::BeamAltDown>},
    {K::kPrimaryBeamAlts, CopyRule::SameKindOnly, kAll, MakeTagged<TaviBeamAlt, tag::BeamAlt>},
    {K::kSecondaryBeamAlts, CopyRule::SameKindOnly, kAll, MakeTagged<TaviBeamAlt, tag::SecondaryBeamAltDown>},
    {K::kSecondaryBeamAlts, CopyRule::SameKindOnly, kAll, MakeTagged<TaviBeamAlt, tag::SecondaryBeamAlt>},
    {K::kSecondaryBeamBreaks, CopyRule::NotesAndRests, kAll, Make<TaviSecondaryBeamBreak>},
    {K::kBeamExtensions, CopyRule::SameKindOnly, kAll, Make<TaviBeamExtension>},
    {K::kStemAlts, CopyRule::SameKindOnly, kAll, MakeTagged<TaviStemAlt, tag::StemAlt>},
    {K::kStemAlts2, CopyRule::SameKindOnly, kAll, MakeTagged<TaviStemAlt, tag::StemAlt2>},
    {K::kCustomStems, CopyRule::SameKindOnly, kAll, Make<TaviCustomStem>},
    {K::kBeamStubDirections, CopyRule::SameKindOnly, kAll, Make<TaviBeamStubDirection>},
    {K::kFrozenStems, CopyRule::SameKindOnly, kCache, Make<TaviFrozenStemDetail>},
    {K::kEntryBits, CopyRule::SameKindOnly, kAll, Make<TaviEntryBit10Detail>},
    {K::kEntryBits, CopyRule::SameKindOnly, kAll, Make<TaviEntryBit08Detail>},
    {K::kAccidentalMods, CopyRule::NoteDetail, kAll, Make<TaviAccidentalMods>},
    {K::kNoteheadMods, CopyRule::NoteDetail, kAll, Make<TaviNoteheadMods>},
    {K::kNoteAlts, CopyRule::SameKindOnly, kAll, Make<TaviNoteAlts>},
    {K::kSmartShapeMarks, CopyRule::SameKindOnly, kAll, MakeMark<TaviSmartShapeAssign>, true},
    {K::kTieStarts, CopyRule::NoteDetail, kAll, MakeTie<TaviTieStartRaw>},
    {K::kTieEnds, CopyRule::NoteDetail, kAll, MakeTie<TaviTieEndRaw>},
    {K::kDotMods, CopyRule::NoteDetail, kAll, Make<TaviDotAlts>},
    {K::kPercussionNoteCodes, CopyRule::NoteDetail, kCopy | kClear, Make<TaviPercNoteCode>},
};

constexpr KindStep kFrozenStemStep = {K::kFrozenStems, CopyRule::SameKindOnly, kCopy | kClear,
                                      Make<TaviFrozenStemDetail>};

bool Selected(const KindStep& step, uint64_t mask) {
    return (mask & step.bits) == step.bits;
}

// Runs fn on every row of the operation that the mask selects; false when any row failed.
template <class Fn> tbool ForEachKind(uint64_t mask, Operation operation, Fn&& fn) {
    tbool result = 1;
    for (const KindStep& step : kSteps)
        if ((step.operations & operation) && Selected(step, mask) && !fn(step)) result = 0;
    return result;
}

// A sharing handle on the entry's frame with the entry's cache and region.
TaviEntryPtr SharingHandle(const TaviEntryPtr& entry) {
    TaviEntryPtr shared = entry.GetTGFPtr().Entry(entry.GetSlot());
    shared.SetCache(entry.GetCache());
    shared.SetRegion(entry.GetRegion());
    return shared;
}

// The kind's skip rules would leave an error for an entry without region and skip anyway.
bool PassedOver(const KindStep& step, const TaviEntryPtr& entry) {
    return step.needsRegion && !entry.GetRegion();
}

// Both are notes or both are rests.
bool SameKind(const TaviEntryPtr& a, const TaviEntryPtr& b) {
    return a.IsValid() && b.IsValid() && a.IsNote() == b.IsNote();
}

void Mark(twobyte* flag) {
    if (flag) *flag = 1;
}

struct CopyJob {
    const TaviEntryPtr& source;
    TaviEntryPtr& target;
    uint64_t mask;
    twobyte createMissing;
    twobyte alwaysNewDependents;
    twobyte mirrorMissing;
    twobyte changed = 0;
    twobyte durationChanged = 0;
};

tbool CopyKindDetails(const KindStep& step, CopyJob& job);

// A step may change the target's entry record without reporting it (a copy that deletes the
// target's record clears its flag): the caller saves the frame only when changed is set.
tbool CopyKind(const KindStep& step, CopyJob& job) {
    if (PassedOver(step, job.source) || PassedOver(step, job.target)) return 1;
    const EXENTRY* record = job.target.GetEntry();
    if (!record) return CopyKindDetails(step, job);
    EXENTRY before;
    std::memcpy(&before, record, sizeof before);
    const tbool result = CopyKindDetails(step, job);
    if (std::memcmp(&before, job.target.GetEntry(), sizeof before) != 0) job.changed = 1;
    return result;
}

tbool CopyKindDetails(const KindStep& step, CopyJob& job) {
    const DetailPtr to = step.build(job.target, job.mask, Role::CopyTarget);
    const DetailPtr from = step.build(job.source, job.mask, Role::Reading);
    if (step.rule != CopyRule::NoteDetail)
        return to->CopyDetail(*from, job.target, job.createMissing, step.rule == CopyRule::SameKindOnly ? 1 : 0,
                              job.alwaysNewDependents, &job.changed, job.mirrorMissing);
    auto* note = dynamic_cast<TaviNoteDetail*>(to.get());
    if (!note) return TaviAppError("TaviEntryPtr::CopyEntryDetails", "dynamic_cast failed.").Raise();
    return note->CopyNoteDetail(*from, job.target, job.createMissing, (job.mask & K::kNotesByPitch) ? 1 : 0,
                                job.alwaysNewDependents, &job.changed);
}

void CopyDuration(CopyJob& job) {
    if (!SameKind(job.source, job.target)) return;
    job.target.GetEntry()->duration = job.source.GetDuration();
    job.changed = 1;
    job.durationChanged = 1;
}

// The offset only moves the entry when its measure's positioning takes note adjustments in.
void CopyHorizontalOffset(CopyJob& job) {
    if (!SameKind(job.source, job.target)) return;
    const EXENTRY* from = job.source.GetEntry();
    job.target.GetEntry()->hOffset = from->hOffset;
    job.changed = 1;
    const TaviDocSwitch current(job.target.GetTGFPtr().GetDoc());
    TaviMeas measure(utwobyte(job.target.GetTGFPtr().GetTGF()->measure), 1);
    if (!measure.IsLoaded()) return;
    measure.SetPositioningToIncludeNotePosAdjustments();
    measure.Commit();
}

tbool ClearKind(const KindStep& step, TaviEntryPtr& entry, uint64_t mask, twobyte& deleted, twobyte& changed) {
    if (PassedOver(step, entry)) return 1;
    twobyte kindDeleted = 0;
    const tbool result = step.build(entry, mask, Role::Reading)->ClearDetail(entry, &changed, kindDeleted);
    if (kindDeleted) deleted = 1;
    return result;
}

} // namespace

tbool TaviEntryPtr::CopyEntryDetails(uint64_t mask, const TaviEntryPtr& source, twobyte createMissing,
                                     twobyte alwaysNewDependents, twobyte* durationChanged, twobyte* changed,
                                     twobyte mirrorMissing) {
    const TaviEntryPtr from = SharingHandle(source);
    TaviEntryPtr to = SharingHandle(*this);
    CopyJob job{from, to, mask, createMissing, alwaysNewDependents, mirrorMissing};
    tbool result = Selected(kFrozenStemStep, mask) ? CopyKind(kFrozenStemStep, job) : tbool(1);
    if (mask & K::kNotatedDurations) CopyDuration(job);
    if (!ForEachKind(mask, kCopy, [&job](const KindStep& step) {
            const tbool copied = CopyKind(step, job);
            // A tuplet written on the entry changes the duration it plays.
            if (step.bits == K::kTuplets && job.changed) job.durationChanged = 1;
            return copied;
        }))
        result = 0;
    if (mask & K::kHorizontalOffsets) CopyHorizontalOffset(job);
    if (job.changed) Mark(changed);
    if (job.durationChanged) Mark(durationChanged);
    return result;
}

tbool TaviEntryPtr::ClearEntryDetails(uint64_t mask, twobyte& deleted, twobyte* tupletChanged, twobyte* entryChanged) {
    deleted = 0;
    TaviEntryPtr entry = SharingHandle(*this);
    twobyte changed = 0;
    tbool result = ForEachKind(mask, kClear, [&](const KindStep& step) {
        twobyte kindChanged = 0;
        const tbool cleared = ClearKind(step, entry, mask, deleted, kindChanged);
        if (kindChanged && step.bits == K::kTuplets) Mark(tupletChanged);
        if (kindChanged) changed = 1;
        return cleared;
    });
    if ((mask & K::kHorizontalOffsets) && entry.IsValid()) {
        entry.GetEntry()->hOffset = 0;
        changed = 1;
    }
    if (Selected(kFrozenStemStep, mask) && !ClearKind(kFrozenStemStep, entry, mask, deleted, changed)) result = 0;
    if (changed) Mark(entryChanged);
    return result;
}

tbool TaviEntryPtr::RelinkEntryDetails(uint64_t mask, twobyte inScoreView) {
    TaviEntryPtr entry = SharingHandle(*this);
    tbool result = ForEachKind(mask, kRelink, [&](const KindStep& step) {
        return PassedOver(step, entry) || step.build(entry, mask, Role::Reading)->RelinkDetail(inScoreView);
    });
    // The part's own frozen stem and offset go back into the score's entry.
    if ((mask & (K::kFrozenStems | K::kHorizontalOffsets)) &&
        !TaviEntryPartFieldDetail(entry, 0).RelinkDetail(inScoreView))
        result = 0;
    return result;
}

tbool TaviEntryPtr::TransferEntryDetails(TaviEntryPtr& source, uint64_t mask) {
    if (!IsValid() || !source.IsValid()) return 0;
    if (!CopyEntryDetails(mask | K::kNotesByPitch, source, 1, 1, nullptr, nullptr, 0)) return 0;
    twobyte deleted = 0;
    // The source keeps its tuplets: they span its neighbours as well.
    const tbool cleared = source.ClearEntryDetails(mask & ~K::kTuplets, deleted, nullptr, nullptr);
    const tbool moved = MoveSmartShapeEndpoints(source);
    return cleared && moved;
}

tbool TaviEntryPtr::CacheEntryDetails(uint64_t mask, TaviEnigmaCache& cache) const {
    const TaviEntryPtr entry = SharingHandle(*this);
    return ForEachKind(mask, kCache, [&](const KindStep& step) {
        return step.build(entry, mask, Role::Reading)->CacheEveryInci(cache);
    });
}
