// TaviSmartShapeAssign and TaviSmartShapeLyricAssign: entry marks of smart shapes with the shape
// they name, as the entry-detail engine copies, clears, relinks and caches them.
#include "markings/TaviSmartShapeAssign.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"

namespace {

// The tag of a frame in save errors.
constexpr ufourbyte kFrameTag = MakeTag("aTGF");

// A mark without its shape under tag, on entry.
TaviSmartShapeAssignSimple SimpleMark(const TaviEntryPtr& entry, ufourbyte markTag) {
    // Only the lyric tag switches the mark. Under any other tag it stays the ordinary mark that
    // the constructor makes.
    TaviSmartShapeAssignSimple mark(entry);
    if (markTag == tag::SmartShapeLyricAssign) mark.UseLyricTag();
    return mark;
}

// The frame fields of an entry (copied: the frame record is packed).
struct FramePlace {
    twobyte staff = 0;
    twobyte measure = 0;
    twobyte layer = 0;
};

// An entry without a frame gives staff, measure and layer 0, so callers need no null check of
// their own.
FramePlace PlaceOf(const TaviEntryPtr& entry) {
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    if (!frame) return {};
    return {frame->staff, frame->measure, frame->layer};
}

// Shows the save failure of a frame at once: the caller's frame is in an unknown state.
tbool FrameSaveFailed(const char* where) {
    // Always answers 0, so a caller can return the result directly as its own failure.
    TaviSaveEDataFailed(where, kFrameTag).Raise();
    Tavi::HandleException();
    return 0;
}

// The note id an end takes on target: 0 stays 0; else the note of target that matches noteID of
// source, or 1 when none does.
twobyte TargetNoteID(const TaviEntryPtr& target, const TaviEntryPtr& source, twobyte noteID) {
    // With noteID 3, a matching note 2 on target gives 2 and no match gives 1. A 0 stays 0 and is
    // not turned into a note.
    if (noteID == 0) return 0;
    const twobyte equivalent = target.EquivalentNoteID(source, noteID);
    return equivalent > 0 ? equivalent : twobyte(1);
}

} // namespace

// The measure is read from the owner's frame once, here. The shape starts under the new-record
// number, so it belongs to no stored shape until LoadShape or Commit gives it one.
TaviSmartShapeAssign::TaviSmartShapeAssign(const TaviEntryPtr& owner, twobyte incidence, twobyte shapeRequired)
    : TaviEntDetTemplate(owner, incidence), shapeRequired(shapeRequired), measure(PlaceOf(owner).measure),
      shape(TaviEnigmaData::kNewRecord) {}

TaviSmartShapeLyricAssign::TaviSmartShapeLyricAssign(const TaviEntryPtr& owner, twobyte incidence,
                                                     twobyte shapeRequired)
    : TaviSmartShapeAssign(owner, incidence, shapeRequired) {
    SetTagAndFlag(tag::SmartShapeLyricAssign, 0);
}

// ---- Records ----

void TaviSmartShapeAssign::Init(twobyte incidence) {
    TaviEntDetTemplate::Init(incidence);
    // The number is dropped along with the contents. Otherwise the member would still carry the
    // old shape's number, which Save compares with shapeID.
    shape.SetCmper1(TaviEnigmaData::kNewRecord);
    shape.Init(0);
}

void TaviSmartShapeAssign::LoadShape() {
    // shapeID is a signed field but shape numbers are unsigned. A stored -25536 means shape 40000,
    // and without the cast the comparison below would miss it.
    const utwobyte number = utwobyte(shapeID);
    // A shape already held is not read again, so changes made to the member in memory survive a
    // second load of the mark.
    if (shape.IsLoaded() && shape.GetCmper1() == number) return;
    shape.Init(0);
    shape.SetCmper1(number);
    // A mark met through a cache takes its shape from that same cache. The two output arguments
    // are required by the call but not used here.
    if (IsFromCache()) {
        EDataID target{};
        twobyte copied = 0;
        shape.LoadFromCache(*entry.GetCache(), target, copied);
        return;
    }
    // A shape number has meaning only within one document, so the entry's document is made current
    // before the shape is read.
    const TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    shape.Load();
}

// LoadShape answers nothing, so success is judged by shape.IsLoaded(). With shapeRequired 0 this
// can answer 1 while the shape is not loaded, which is why other methods test the shape
// separately.
tbool TaviSmartShapeAssign::Load() {
    if (!TaviEntDetTemplate::Load()) return 0;
    if (!HasEntries()) return 1;
    LoadShape();
    if (!shapeRequired || shape.IsLoaded()) return 1;
    TaviLoadEDataFailed("virtual tbool TaviSmartShapeAssign::Load()", tag::SmartShape).Raise();
    // The mark is reset after the error is raised, so that it does not go on naming a shape it
    // does not hold.
    Init(-1);
    return 0;
}

tbool TaviSmartShapeAssign::Save() {
    if (utwobyte(shapeID) != shape.GetCmper1())
        return TaviAppError("TaviSmartShapeAssign::Save", "Attempted to Save with wrong Shape ID.").Raise();
    return TaviEntDetTemplate::Save();
}

// The end mark is a copy of this record, so shapeID must already be set when this is called.
tbool TaviSmartShapeAssign::Create() {
    if (!TaviEntDetTemplate::Create()) return 0;
    return CreateEndMark();
}

tbool TaviSmartShapeAssign::CreateEndMark() {
    TaviEntryPtr end = shape.RightEntry();
    if (!end.IsValid()) return TaviAppError("TaviSmartShapeAssign::Create", "Can't get end entry.").Raise();
    // A shape that starts and ends on one entry has one mark there, as the shape itself writes it.
    if (end.IsSameEntry(entry)) return 1;
    // Copies just the record part of this object. The size passed below is therefore that of the
    // stored record, not of the whole class with its shape member.
    EDTSmartShapeEntMark record = *this;
    const ufourbyte endTag = EndEntryExTag();
    if (!end.CreateEntryDetail(endTag, &record, fourbyte(sizeof record), -1, version))
        return TaviCreateEDataFailed("TaviSmartShapeAssign::Create (endpoint)", endTag).Raise();
    return 1;
}

tbool TaviSmartShapeAssign::Commit(TaviEntryPtr& owner) {
    // A shape that did not load would be written as an empty shape in no measure.
    if (IsLoaded() && !shape.IsLoaded())
        return TaviAppError("TaviSmartShapeAssign::Commit", "Attempted to Commit shape without loading it.").Raise();
    // The shape is committed before the mark because a new shape gets its number there. The next
    // line puts that number into a new mark, while a loaded mark keeps the one it has. Only then
    // can the mark be written and the end entry flagged.
    if (!shape.Commit()) return 0;
    if (!IsLoaded()) shapeID = twobyte(shape.GetCmper1());
    if (!TaviEntDetTemplate::Commit(owner)) return 0;
    return FlagEndEntry(owner);
}

tbool TaviSmartShapeAssign::FlagEndEntry(TaviEntryPtr& owner) {
    constexpr const char* kWhere = "TaviSmartShapeAssign::Commit";
    TaviEntryPtr end = shape.RightEntry();
    if (!end.IsValid()) return TaviAppError(kWhere, "End entry for shape does not exist").Raise();
    // An end entry in another frame is flagged and that frame is saved here, since the caller
    // handles only the owner's frame.
    if (!end.HasSameTGF(owner)) {
        SetEndFlag(end);
        return end.GetTGFPtr().SaveTGF() ? tbool(1) : FrameSaveFailed(kWhere);
    }
    // In the shared frame the entry is looked up again by number through the owner's own frame
    // object. A flag set through end could land in a different copy of the frame and be lost when
    // the caller saves its own.
    const twobyte slot = owner.GetTGFPtr().EntrySlot(fourbyte(end.GetEntryNumber()));
    if (slot < 0) return TaviAppError(kWhere, "Can't find entnum in this TGF").Raise();
    TaviEntryPtr inOwnersFrame = owner.GetTGFPtr().Entry(slot);
    SetEndFlag(inOwnersFrame);
    return 1;
}

// The flag tracks ordinary marks: the end entry gets it when its mark is one, also for a lyric
// shape of type 39, whose end mark is ordinary.
void TaviSmartShapeAssign::SetEndFlag(TaviEntryPtr& end) const {
    // An entry without a record is passed over silently, as is an end mark under the lyric tag.
    EXENTRY* record = end.GetEntry();
    if (!record || EndEntryExTag() != tag::SmartShapeAssign) return;
    // The bit is added with OR, so the other flags of the entry stay as they are. The cast narrows
    // the promoted int back to the field's width.
    record->flags2 = utwobyte(record->flags2 | kEntry2SmartShapeMarks);
}

tbool TaviSmartShapeAssign::Delete(TaviEntryPtr& owner) {
    // The number, end tag and right entry are all read from the shape, so they must be taken
    // before shape.Delete().
    const utwobyte number = shape.GetCmper1();
    const ufourbyte endTag = EndEntryExTag();
    TaviEntryPtr end = shape.RightEntry();
    if (!shape.Delete()) return 0;
    TaviSmartShapeAssignSimple own = SimpleMark(owner, ExTag(0));
    // A mark that is not found counts as done. Only a mark that is found and cannot be deleted
    // makes this fail.
    if (own.LoadForShapeID(number) && !own.Delete(owner)) return 0;
    if (end.IsValid()) {
        const bool otherFrame = !end.HasSameTGF(owner);
        // The end entry's flag goes in the frame that is saved: its own, or the caller's.
        TaviEntryPtr inOwnersFrame =
            otherFrame ? TaviEntryPtr()
                       : owner.GetTGFPtr().Entry(owner.GetTGFPtr().EntrySlot(fourbyte(end.GetEntryNumber())));
        // When both ends lie on one entry under one tag, the step above has already removed the
        // mark, so this lookup finds nothing more to delete for it.
        TaviSmartShapeAssignSimple endMark = SimpleMark(end, endTag);
        if (endMark.LoadForShapeID(number) && !endMark.Delete(otherFrame ? end : inOwnersFrame)) return 0;
        // Only a foreign frame is saved here. Changes to the owner's frame are left for the caller
        // to save.
        if (otherFrame && !end.GetTGFPtr().SaveTGF()) return FrameSaveFailed("TaviSmartShapeAssign::Delete");
    }
    Init(-1);
    return 1;
}

// The mark itself is relinked too: that moves it behind the entry's other marks, so that a walk
// relinking an entry's marks one by one reaches each of them once.
tbool TaviSmartShapeAssign::Relink() {
    if (!shape.Relink()) return 0;
    return TaviEntDetTemplate::Relink();
}

tbool TaviSmartShapeAssign::IsEmpty() const {
    return shapeID == 0 ? 1 : 0;
}

// ---- Comparison and copy ----

tbool TaviSmartShapeAssign::IsSame(const TaviEntryDetail& other) const {
    const auto* mark = dynamic_cast<const TaviSmartShapeAssign*>(&other);
    if (!mark)
        return TaviAppError("virtual tbool TaviSmartShapeAssign::IsSame(const TaviEntryDetail &) const",
                            "dynamic_cast failed.")
            .Raise();
    // A start mark and an end mark differ even when their shapes are alike. Two marks that are
    // both not start marks pass on to the shape comparison.
    if (IsStartMark() != mark->IsStartMark()) return 0;
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    return shape.IsSame(mark->shape, cache);
}

tbool TaviSmartShapeAssign::CopyAttributes(const TaviEntryDetail& source, twobyte found) {
    const auto* mark = dynamic_cast<const TaviSmartShapeAssign*>(&source);
    if (!mark)
        return TaviAppError("virtual tbool TaviSmartShapeAssign::CopyAttributes(const TaviEntryDetail &, twobyte)",
                            "dynamic_cast failed.")
            .Raise();
    // This leaves the target shape's own ends in place. A mark that was found therefore keeps its
    // anchoring, and only a new one goes on to SetTargetEnds.
    if (!shape.CopyAttributes(mark->shape)) return 0;
    if (found) return 1;
    return SetTargetEnds(*mark);
}

// Measures the source shape as a region, shifts that region to start at this entry, and looks up
// the note at the matching place near its end. The shape's ends are set only after every check has
// passed, so a refusal leaves them as they were.
tbool TaviSmartShapeAssign::SetTargetEnds(const TaviSmartShapeAssign& source) {
    if (!entry.IsNote()) return 0;
    const TaviRegion* sourceRegion = source.entry.GetRegion();
    if (!sourceRegion)
        return TaviAppError("TaviSmartShapeAssign::CopyAttributes", "Entry has no region pointer.").Raise();
    const TaviSmartShape& from = source.shape;
    TaviRegion span;
    if (!from.ShapeSpansRegion(span, *sourceRegion, 1)) return 0;
    const FramePlace here = PlaceOf(entry);
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    const utwobyte list = frame ? utwobyte(frame->list) : utwobyte(0);
    if (!span.ShiftRegionToStartAt(entry, list, 0)) return 0;

    const TaviEntryPtr sourceLeft = from.LeftEntry();
    const TaviEntryPtr sourceRight = from.RightEntry();
    if (!sourceLeft.IsValid() || !sourceRight.IsValid()) return 0;
    // Keeps the layer distance between the ends. A source from layer 1 to 2 copied to layer 0 ends
    // on 2 + 0 - 1 = 1. A source from layer 2 to 0 copied to layer 1 gives -1 and is refused
    // below.
    const int layer = int(PlaceOf(sourceRight).layer) + here.layer - PlaceOf(sourceLeft).layer;
    if (layer < 0 || layer >= FX_GetMaxLayers(kHostInterfaceVersion)) return 0;

    const fourbyte duration = from.GlobalDura();
    // Moves the start of the region up to its last measure, because the right entry is to be
    // sought there and not in the measures before it.
    if (!span.MoveFirstMeas(span.end.slot)) return 0;
    const TaviEntryPtr end =
        span.EntryAt(duration, sourceRight.GraceEllDur(), twobyte(layer), sourceRight.IsVoice2() ? 1 : 0, 1);
    // The right end must be a note, as the left end must be at the top of this method. Landing on
    // anything else refuses the copy.
    if (!end.IsNote()) return 0;

    const FramePlace there = PlaceOf(end);
    // Note ids are translated for each end separately, because the notes of the target entries can
    // be numbered differently from those of the source.
    shape.SetLeftEntryEndpoint(here.staff, here.measure, entry.GetEntryNumber(),
                               TargetNoteID(entry, sourceLeft, from.leftNoteID));
    shape.SetRightEntryEndpoint(there.staff, there.measure, end.GetEntryNumber(),
                                TargetNoteID(end, sourceRight, from.rightNoteID));
    return 1;
}

tbool TaviSmartShapeAssign::CacheDetail(TaviEnigmaCache& cache) {
    if (!TaviEntDetTemplate::CacheDetail(cache)) return 0;
    // An end mark caches just itself. The start mark is the one that brings in the other end, so
    // the work is not repeated from both sides.
    if (!IsStartMark()) return 1;
    const TaviEntryPtr end = shape.RightEntry();
    if (!end.IsValid()) return 0;
    if (end.IsSameEntry(entry)) return 1;
    TaviSmartShapeAssignSimple marks = SimpleMark(end, EndEntryExTag());
    return marks.CacheEveryInci(cache);
}

tbool TaviSmartShapeAssign::CacheDependentStructs(TaviEnigmaCache& cache) {
    // A shape that is not loaded has nothing to cache, and that counts as success.
    if (!shape.IsLoaded()) return 1;
    return shape.CacheThis(cache, 1, 1);
}

tbool TaviSmartShapeAssign::CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache,
                                                 twobyte forceCopy) {
    const auto* mark = dynamic_cast<const TaviSmartShapeAssign*>(&source);
    // Within one document the numbers taken over by CopyAttributes remain valid, so dependents
    // need no copy.
    if (!mark || cache.IsFromCurrentDocument() || !mark->shape.IsLoaded()) return 1;
    return shape.CopyDependentStructs(mark->shape, cache, forceCopy);
}

// ---- Engine policy ----

tbool TaviSmartShapeAssign::SkipOnCopyDetailFrom() const {
    // This test comes first because the ones below read fields of the shape, which mean nothing
    // before it is loaded.
    if (IsLoaded() && !shape.IsLoaded()) return 1;
    if (shape.flags & kSmartShapeEntryAttached2) return 1;
    if (shape.shapeType == kSmartShapeEntryOnly38 || shape.shapeType == kSmartShapeEntryOnly39) return 1;
    // The start test comes first, so an end mark is skipped without asking for the entry's region,
    // which would raise an error if there were none.
    return !IsStartMark() || !IsShapeInEntryRegion();
}

tbool TaviSmartShapeAssign::SkipOnCopyDetailTo() const {
    // Unlike the source side, end marks are not ruled out here.
    return !IsShapeInEntryRegion();
}

tbool TaviSmartShapeAssign::SkipOnClearDetail() const {
    return !IsStartMark() || !IsShapeInEntryRegion();
}

tbool TaviSmartShapeAssign::SkipOnRelinkDetail() const {
    // Relinking works from the start mark as clearing does, because one call handles the whole
    // shape with both of its marks.
    return SkipOnClearDetail();
}

// ---- Questions ----

tbool TaviSmartShapeAssign::IsShapeInEntryRegion() const {
    const TaviRegion* region = entry.GetRegion();
    if (!region) return TaviAppError("TaviSmartShapeAssign::IsShapeInEntryRegion", "Entry has no region.").Raise();
    // Answers 0 for a shape that failed to load, so the skip methods above pass over such a mark.
    if (IsLoaded() && !shape.IsLoaded()) return 0;
    return shape.IsShapeInRegion(*region);
}

ufourbyte TaviSmartShapeAssign::EndEntryExTag() const {
    // Creating, flagging, caching and deleting the end mark all take the tag from here. A change
    // to this rule must suit marks that are already stored.
    return shape.shapeType == kSmartShapeEntryOnly39 ? tag::SmartShapeAssign : ExTag(0);
}

tbool TaviSmartShapeAssign::IsStartMark() const {
    // The shape must be loaded, so a new mark with an empty shape is not a start mark.
    return shape.IsLoaded() && shape.left.value == entry.GetEntryNumber() ? 1 : 0;
}

// ---- TaviSmartShapeAssignSimple ----

void TaviSmartShapeAssignSimple::UseLyricTag() {
    tag = tag::SmartShapeLyricAssign;
    flag = 0;
}

tbool TaviSmartShapeAssignSimple::IsSame(const TaviEntryDetail& other) const {
    const auto* mark = dynamic_cast<const TaviSmartShapeAssignSimple*>(&other);
    if (!mark)
        return TaviAppError("virtual tbool TaviSmartShapeAssignSimple::IsSame(const TaviEntryDetail &) const",
                            "dynamic_cast failed.")
            .Raise();
    // Compares numbers alone, without loading a shape, so the answer has meaning only for marks of
    // one document.
    return shapeID == mark->shapeID ? 1 : 0;
}

tbool TaviSmartShapeAssignSimple::CopyAttributes(const TaviEntryDetail& source, twobyte) {
    const auto* mark = dynamic_cast<const TaviSmartShapeAssignSimple*>(&source);
    if (!mark)
        return TaviAppError(
                   "virtual tbool TaviSmartShapeAssignSimple::CopyAttributes(const TaviEntryDetail &, twobyte)",
                   "dynamic_cast failed.")
            .Raise();
    // Takes over just the number. The new mark names the same shape as the source, and no shape is
    // copied.
    shapeID = mark->shapeID;
    return 1;
}

tbool TaviSmartShapeAssignSimple::MoveEndpoint(TaviSmartShapeAssignSimple& source, TaviEntryPtr& sourceEntry,
                                               TaviEntryPtr& destEntry, twobyte& keep) {
    // This object becomes the new mark. It is cleared to a new incidence first, then given the
    // source's shape number.
    Init(-1);
    shapeID = source.shapeID;
    const TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    TaviSmartShape shape{utwobyte(shapeID)};
    if (!shape.IsLoaded()) return 0;
    // Set only once the shape has loaded. The return above leaves the caller's value untouched.
    keep = 0;
    // Only the ends of a shape anchored to entries hold entry numbers; a measure position that
    // happens to equal the number stays where it is.
    const ufourbyte from = sourceEntry.GetEntryNumber();
    const FramePlace here = PlaceOf(entry);
    bool moved = false;
    // The two ends are tested independently, so a shape that starts and ends on the source entry
    // has both ends moved. The note ids are carried over unchanged.
    if (shape.IsEntryAnchored() && shape.left.value == from) {
        shape.SetLeftEntryEndpoint(here.staff, here.measure, entry.GetEntryNumber(), shape.leftNoteID);
        moved = true;
    }
    if (shape.IsEntryAnchored() && shape.right.value == from) {
        shape.SetRightEntryEndpoint(here.staff, here.measure, entry.GetEntryNumber(), shape.rightNoteID);
        moved = true;
    }
    // The shape is written only if an end changed. The source mark is deleted last, so a failure
    // in either commit leaves it in place.
    if (moved && !shape.Commit()) return 0;
    if (!Commit(destEntry)) return 0;
    return source.Delete(sourceEntry);
}
