/*
 * Loads, creates, deletes and copies the expression placements of a measure. Load reads the record
 * and then derives cached facts from its definition and the entry it tracks; the copy filters, the
 * positions and the matching rely on those facts. A staff-list placement becomes one record for
 * each staff its list shows, tied together by a link group number within the measure, and deleting
 * one record deletes its group. For a copy, the skip tests choose the placements,
 * CopyMeasOtherAttributes moves the fields to the target and CopyDependentStructs supplies the
 * definition.
 */
#include "markings/TaviScoreExpr.h"

#include "entries/TaviEntryPtr.h"
#include "host/expressions.h"
#include "host/frames.h"
#include "host/functions.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviScoreExprStaffList.h"
#include "markings/TaviShapeExpression.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

// Copy-filter bits.
constexpr twobyte kFilterNoteOnMatch = 0x1;
constexpr twobyte kFilterStaffList = 0x2;
constexpr twobyte kFilterNoteElsewhere = 0x4;
// A definition aligned to a note has an alignment point above this.
constexpr int16_t kNoteBasedAlignment = 8;
// Placeholders of a staff-list placement.
constexpr twobyte kTopStaff = -1;
constexpr twobyte kBottomStaff = -2;
// The identity key's bit of shape definitions and its grace-index bits.
constexpr ufourbyte kIdentityShapeBit = 0x80000000u;
constexpr utwobyte kIdentityGraceMask = 0x7FFF;

constexpr const char* kCopyDependentsWhere =
    "virtual tbool TaviScoreExpr::CopyDependentStructs(const TaviEnigmaData &, TaviEnigmaCache &, const tbool)";

// The definition a placement names, text or shape, as one record.
std::unique_ptr<TaviEnigmaData> MakeDefinition(bool shape, utwobyte number) {
    if (shape) return std::make_unique<TaviShapeExpression>(number);
    return std::make_unique<TaviTextExpression>(number);
}

} // namespace

TaviScoreExpr::TaviScoreExpr(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci)
    : TaviMeasOtherTemplate(region, cache, measure, inci) {}

void TaviScoreExpr::Init(twobyte newInci) {
    TaviMeasOtherTemplate::Init(newInci);
    // Cleared so that a wrapper reused for another incidence does not carry over the position or
    // the deletion mark of the one before.
    separatePosition = 0;
    linkedCopiesDeleted = 0;
}

void TaviScoreExpr::ClearCachedFacts() {
    // Zeroes everything from the offset to the end of the struct, so a cached fact must be
    // declared behind that offset and a stored field before it.
    std::memset(reinterpret_cast<unsigned char*>(static_cast<MyExpressionAssign*>(this)) + kExprAssignCachedOffset, 0,
                sizeof(MyExpressionAssign) - kExprAssignCachedOffset);
}

// ---- Record operations ----

tbool TaviScoreExpr::LoadRecordOnly(twobyte atInci) {
    // Leaves the cached facts unfilled, so the walks over a measure do not stop at a placement
    // whose definition fails to load. Use stored fields only after this call.
    Init(atInci);
    return TaviMeasOther::Load();
}

tbool TaviScoreExpr::Load() {
    if (!TaviMeasOther::Load()) return 0;
    return LoadCachedItems();
}

tbool TaviScoreExpr::LoadCachedItems() {
    // Cleared first, so that facts of an earlier definition do not survive when this one fails to
    // load. Such a failure also fails Load, even though the record itself was read.
    ClearCachedFacts();
    TaviEnigmaCache fresh = TaviEnigmaCache::ForCurrentDocument();
    TaviEnigmaCache& from = cache ? *cache : fresh;
    const bool shape = (assignFlags & kExprAssignShape) != 0;
    if (shape) {
        TaviShapeExpression definition(expressionID);
        if (!definition.LoadCheckCache(from))
            return TaviLoadEDataFailed("tbool TaviScoreExpr::LoadCachedItems()", definition.GetTag()).Raise();
        cachedEduPos = definition.SupportsEDUPositioning();
        cachedNoteBased = definition.hAlign > kNoteBasedAlignment;
        cachedCategory = definition.GetCategoryID();
        cachedDefFlag = (definition.flags & kShapeExprCachedByScore) != 0;
        CacheTrackedEntryFacts();
        return 1;
    }
    TaviTextExpression definition(expressionID);
    const EDTTextExpression2012* fixed = definition.LoadCheckCache(from) ? definition.Record() : nullptr;
    if (!fixed) return TaviLoadEDataFailed("tbool TaviScoreExpr::LoadCachedItems()", definition.GetTag()).Raise();
    cachedEduPos = definition.SupportsEDUPositioning();
    cachedNoteBased = fixed->hAlign > kNoteBasedAlignment;
    cachedCategory = definition.GetCategoryID();
    cachedDefFlag = (fixed->flags & kExprCachedByScore) != 0;
    CacheTrackedEntryFacts();
    return 1;
}

void TaviScoreExpr::CacheTrackedEntryFacts() {
    // A placement that is not note-based, or whose entry is not found, keeps the zeros that
    // LoadCachedItems set.
    if (!cachedNoteBased) return;
    TaviEntryPtr tracked;
    if (!GetTrackingNote(tracked)) return;
    const ufourbyte flags = tracked.GetFlags();
    cachedRest = (flags & kEntryNote) == 0;
    cachedGrace = (flags & kEntryGrace) != 0;
    cachedGraceOffset = tracked.GraceEllDur();
    const EXTGF2005a* frame = tracked.GetTGFPtr().GetTGF();
    cachedLayer = frame ? frame->layer : twobyte(-1);
    cachedVoice2 = (flags & kEntryVoice2) != 0;
}

twobyte TaviScoreExpr::CountInMeasure() const {
    TaviScoreExpr probe(region, cache, cmper1, 0);
    twobyte count = 0;
    // Tries incidences from 0 until one does not load: records at 0, 1 and 2 give 3. The bound
    // keeps the twobyte from overflowing.
    while (count < 0x7FFF && probe.LoadRecordOnly(count))
        ++count;
    return count;
}

utwobyte TaviScoreExpr::NewLinkGroup() const {
    TaviScoreExpr probe(region, cache, cmper1, 0);
    std::set<utwobyte> used;
    for (twobyte at = 0; at < 0x7FFF && probe.LoadRecordOnly(at); ++at)
        used.insert(probe.linkGroup);
    // Groups 0, 3 and 5 give 6; the gaps stay unused until 0xFFFF is taken. A measure without
    // groups gives 1, so the answer is not 0, which means no group.
    const utwobyte largest = used.empty() ? 0 : *used.rbegin();
    if (largest != 0xFFFF) return utwobyte(largest + 1);
    // After the largest number the count would wrap to 0 (no group): take the first number no
    // placement uses (a measure holds fewer placements than numbers).
    utwobyte free = 1;
    while (used.count(free))
        ++free;
    return free;
}

tbool TaviScoreExpr::TestLoad() {
    // Incidence -1 stands for the last placement of the measure: with three placements, incidence
    // 2 is loaded.
    if (inci == -1) {
        const twobyte count = CountInMeasure();
        if (count == 0) return 0;
        Init(twobyte(count - 1));
    }
    return Load();
}

tbool TaviScoreExpr::Create() {
    // A staff list without a group marks a placement still to be expanded. The copies already
    // carry the new group when their own Create runs, so they take this short road and the
    // recursion ends after one level.
    if (staffList == 0 || linkGroup != 0) return TaviMeasOtherTemplate::Create();
    linkGroup = NewLinkGroup();
    TaviScoreExprStaffList list(nullptr, staffList);
    twobyte lastInci = -1;
    if (list.Load() && !CreateLinkedCopies(list, lastInci)) return 0;
    // Still -1 when no copy was made for this record's own staff; the wrapper then stands on the
    // last copy created, and with no copy at all the creation fails.
    if (inci == -1) {
        if (lastInci == -1) return 0;
        inci = lastInci;
    }
    return TestLoad();
}

tbool TaviScoreExpr::CreateLinkedCopies(const TaviScoreExprStaffList& list, twobyte& lastInci) {
    // The slots walked below are those of the score, so staves the current part leaves out get
    // their copies too.
    const TaviViewSwitch inScore{TaviScoreView()};
    if (!CreateStaffListAssignment(list, kTopStaff, lastInci)) return 0;
    if (!CreateStaffListAssignment(list, kBottomStaff, lastInci)) return 0;
    for (twobyte slot = 1;; ++slot) {
        const twobyte staff = FX_SlotToInst(slot, 0, kHostInterfaceVersion);
        if (staff == 0) return 1;
        if (!CreateStaffListAssignment(list, staff, lastInci)) return 0;
    }
}

tbool TaviScoreExpr::CreateStaffListAssignment(const TaviScoreExprStaffList& list, twobyte forStaff, twobyte& inciOut) {
    // The answer tells both whether the staff is in the list and where it shows there. A staff
    // outside the list is no failure, it just gets no copy.
    const twobyte bits = list.IsInstInList(forStaff, nullptr);
    if (bits == 0) return 1;
    TaviScoreExpr copy(*this); // record, cached facts, copy filter and link counts
    // The copy has to become a new record, so the incidence and loaded mark that came along with
    // the fields are reset.
    copy.SetInci(-1);
    copy.SetLoaded(0);
    copy.staff = forStaff;
    // The copy on the placement's own staff keeps its view flags. The others take theirs from the
    // list: the score bit alone gives score only, the parts bit alone gives parts only, and both
    // bits leave the copy without a restriction.
    if (forStaff != staff) {
        const twobyte views =
            twobyte(bits & (TaviScoreExprStaffListData::kScoreList | TaviScoreExprStaffListData::kPartsList));
        copy.assignFlags = utwobyte(copy.assignFlags & ~kExprAssignViewMask);
        if (views == TaviScoreExprStaffListData::kScoreList) copy.SetShowOnScoreOnly();
        if (views == TaviScoreExprStaffListData::kPartsList) copy.SetShowOnPartOnly();
    }
    if (!copy.Create()) return 0;
    inciOut = copy.inci;
    if (forStaff == staff) inci = copy.inci;
    return 1;
}

tbool TaviScoreExpr::Delete() {
    // Kept aside because the walk over the group needs them after this record is deleted.
    const utwobyte group = linkGroup;
    const utwobyte measure = cmper1;
    if (!TaviMeasOtherTemplate::Delete()) return 0;
    if (group == 0) return 1;
    TaviScoreExpr other(region, cache, measure, 0);
    // The index stays put after a delete, because the walk counts on later placements moving down:
    // with members at 1 and 2, deleting 1 brings the other to 1.
    for (twobyte at = 0; other.LoadRecordOnly(at);) {
        if (other.linkGroup != group) {
            ++at;
            continue;
        }
        other.linkGroup = 0; // its own delete must not walk the group again
        if (!other.Delete()) return 0;
        linkedCopiesDeleted = 1;
    }
    return 1;
}

// ---- Visibility ----

utwobyte TaviScoreExpr::SetShowOnPartOnly() {
    // Clearing the whole view mask first keeps parts only and score only from being set together.
    assignFlags = utwobyte((assignFlags & ~kExprAssignViewMask) | kExprAssignPartsOnly);
    return assignFlags;
}

utwobyte TaviScoreExpr::SetShowOnScoreOnly() {
    assignFlags = utwobyte((assignFlags & ~kExprAssignViewMask) | kExprAssignScoreOnly);
    return assignFlags;
}

tbool TaviScoreExpr::IsForLayer(twobyte layer) const {
    // The field holds the layer plus one, and 0 stands for every layer: a field of 3 fits layer 2.
    const twobyte field = twobyte(assignFlags & kExprAssignLayerMask);
    return field == 0 || field == layer + 1;
}

tbool TaviScoreExpr::VisibleInCurrentStaffView(const TaviRegion& inRegion) const {
    // A grouped staff-list placement counts as visible when some member of its group exists in
    // this view and its staff has a slot in the region's staff list. A placement outside a group
    // answers for itself.
    if (staffList == 0 || linkGroup == 0) return ExistsInCurrentStaffView();
    TaviScoreExpr other(region, cache, cmper1, 0);
    for (twobyte at = 0; other.LoadRecordOnly(at); ++at) {
        if (other.linkGroup != linkGroup || !other.ExistsInCurrentStaffView()) continue;
        // Lasts for the slot lookup alone; it ends with each pass, so the next record is again
        // loaded from the document that was current before.
        const TaviDocSwitch inDocument(inRegion);
        if (FX_InstToSlot(other.EffectiveInst(inRegion), inRegion.start.iuList, kHostInterfaceVersion) != 0) return 1;
    }
    return 0;
}

// ---- Staves and positions ----

twobyte TaviScoreExpr::SingleInst() const {
    if (staffList != 0) return 0;
    // The negative placeholders answer 0, as a staff-list placement does.
    return std::max<twobyte>(staff, 0);
}

twobyte TaviScoreExpr::EffectiveInst(const TaviRegion& inRegion) const {
    // Without a staff list the stored staff is taken as it is; the placeholders get a meaning only
    // through the region, -2 as its bottom staff and -1 as the staff in slot 1.
    if (staffList == 0) return staff;
    if (staff == kBottomStaff) return inRegion.BotListInst();
    if (staff == kTopStaff) return inRegion.Slot2Inst(1);
    return staff;
}

fourbyte TaviScoreExpr::EDUPosition() const {
    if (!cachedEduPos) return 0;
    // Joins the two stored halves: high 1 and low 0x1170 give 70000. Working unsigned keeps the
    // bits of a negative position intact.
    return fourbyte((ufourbyte(eduPosHigh) << 16) | eduPosLow);
}

tbool TaviScoreExpr::IsAtEDUPosition(fourbyte position) const {
    return cachedEduPos && EDUPosition() == position;
}

void TaviScoreExpr::SetEDUPosition(fourbyte position) {
    if (cachedEduPos) {
        eduPosHigh = utwobyte(ufourbyte(position) >> 16);
        eduPosLow = utwobyte(ufourbyte(position) & 0xFFFF);
        return;
    }
    // The definition has no EDU positioning, so the position is put aside instead of going into
    // the record. SkipOnCopyTo later turns down a placement with more than 0 here; a negative
    // position is ignored.
    if (position >= 0) separatePosition = position;
}

void TaviScoreExpr::SetHAdjustmentForFixedFont() {
    if (staffList != 0 || (assignFlags & kExprAssignShape)) return;
    TaviTextExpression definition(expressionID);
    if (!definition.Load()) return;
    // Each call subtracts the adjustment again, so a placement must go through here once.
    horzOffset = twobyte(horzOffset - definition.GetAdjustmentForAbsFonts(staff, MeasNum()));
}

// ---- The measure-item engine ----

tbool TaviScoreExpr::DoesNoteBasedFlagMatch() const {
    // With filter 0x2, staff-list placements and those not based on a note pass, while note-based
    // ones fail. With 0x1 or 0x4 and no 0x2, note-based placements are the only ones to pass.
    if ((copyFilter & kAllCopyFilters) == kAllCopyFilters) return 1;
    if (staffList != 0) return (copyFilter & kFilterStaffList) != 0;
    if (cachedNoteBased) return (copyFilter & kFilterStaffList) == 0;
    return (copyFilter & (kFilterNoteOnMatch | kFilterNoteElsewhere)) == 0;
}

twobyte TaviScoreExpr::RegionCurrentInst() const {
    return region ? region->Slot2Inst(region->IterSlot()) : 0;
}

tbool TaviScoreExpr::IsForCurrent() const {
    if (!region || MeasNum() != region->IterMeasure() || !ExistsInCurrentStaffView()) return 0;
    const twobyte current = RegionCurrentInst();
    // A placeholder does not equal a real staff number, so the region decides whether the current
    // staff is the one it stands for.
    return staff == current || region->DoesInstMatchTopBotPlaceHolder(current, staff);
}

tbool TaviScoreExpr::IdentityKey(TaviMeasOtherIdentityKey& key) const {
    // The first word packs kind, grace index and definition number: shape 5 with grace index 2
    // gives 0x80020005. The mask keeps the top bit of the grace index out of the shape bit.
    const ufourbyte words[3] = {(assignFlags & kExprAssignShape ? kIdentityShapeBit : 0u) |
                                    (ufourbyte(graceIndex & kIdentityGraceMask) << 16) | expressionID,
                                ufourbyte(EDUStartPos()), 0};
    std::memcpy(key.bytes, words, sizeof key.bytes);
    return 1;
}

tbool TaviScoreExpr::SkipOnClear() const {
    return !DoesNoteBasedFlagMatch() || !ExistsInCurrentStaffView();
}

tbool TaviScoreExpr::SkipOnCopyFrom() const {
    if (SkipOnClear()) return 1;
    if (staffList == 0 || linkGroup == 0) return 0;
    // Lets the first member of a link group through and skips the rest, so a group is copied once.
    // Each call counts, so asking twice about the same record would skip it.
    return ++linked[linkGroup] > 1;
}

tbool TaviScoreExpr::SkipOnCopyTo() const {
    if ((separatePosition > 0 && !cachedEduPos) || !ExistsInCurrentStaffView()) return 1;
    if (staffList != 0 || !cachedNoteBased) return 0;
    // A note-attached placement: bit 0x1 lets it onto an entry like the one it tracked at the
    // source (rest or note, grace or not), 0x4 anywhere else.
    TaviEntryPtr landing;
    // Finding no entry counts as elsewhere: a filter of 0x1 alone skips the placement there, 0x4
    // alone takes it.
    const bool matching = GetTrackingNote(landing) && MatchesCachedEntry(landing);
    return (copyFilter & (matching ? kFilterNoteOnMatch : kFilterNoteElsewhere)) == 0;
}

tbool TaviScoreExpr::IsSameMeasOther(const TaviMeasOther& source, fourbyte) const {
    const auto* other = dynamic_cast<const TaviScoreExpr*>(&source);
    if (!other) return TaviAppError("TaviScoreExpr::IsSameMeasOther", "Invalid source input.").Raise();
    const bool shape = (assignFlags & kExprAssignShape) != 0;
    if (shape != ((other->assignFlags & kExprAssignShape) != 0)) return 0;
    // Only having a staff list or not is compared, not which list.
    if ((staffList != 0) != (other->staffList != 0)) return 0;
    if ((graceIndex != 0) != (other->graceIndex != 0)) return 0;
    // Two grace placements are compared by the offset of the grace note they track, not by their
    // index.
    if (graceIndex != 0 && TrackedGraceOffset(nullptr) != other->TrackedGraceOffset(other->GetCache())) return 0;
    // Definition numbers identify a definition within one document only. Across documents the
    // definitions themselves are compared, through the source's cache or, when it has none, this
    // wrapper's.
    if (other->EffectiveEnigmaDocID() == EffectiveEnigmaDocID()) return expressionID == other->expressionID;
    TaviEnigmaCache* through = other->GetCache() ? other->GetCache() : cache;
    if (!through)
        return TaviAppError("TaviScoreExpr::IsSameMeasOther", "Different docs called without an Enigma cache.").Raise();
    const auto mine = MakeDefinition(shape, expressionID);
    const auto theirs = MakeDefinition(shape, other->expressionID);
    return mine->CheckIsSame(*theirs, *through);
}

tbool TaviScoreExpr::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool) {
    const auto* other = dynamic_cast<const TaviScoreExpr*>(&source);
    if (!other) return TaviAppError("TaviScoreExpr::CopyMeasOtherAttributes", "Invalid source input.").Raise();
    // Within one document the list number is valid here, so a list that leaves out the current
    // staff refuses the copy at once. A list that does not load refuses nothing. For another
    // document CopyDependentStructs makes this test later.
    if (region && other->staffList != 0 && other->EffectiveEnigmaDocID() == EffectiveEnigmaDocID()) {
        TaviScoreExprStaffList list(nullptr, other->staffList);
        if (list.Load() && !list.IsInstInList(RegionCurrentInst(), nullptr)) return 0;
    }
    TaviRegion target;
    if (!GetTargetRegion(source, offset, target)) return 0;
    // Taken before CopyAttributes overwrites the record, because an existing placement keeps its
    // own definition, group and staff list below.
    const MyExpressionAssign kept = *static_cast<const MyExpressionAssign*>(this);
    CopyAttributes(source);
    if (found) {
        expressionID = kept.expressionID;
        linkGroup = kept.linkGroup;
        if (staffList != 0) {
            staffList = kept.staffList;
            staff = kept.staff;
        }
    } else {
        // The source's group ties records at the source; with 0, Create gives a new staff-list
        // placement a group of its own.
        linkGroup = 0;
    }
    twobyte measure = target.start.meas;
    fourbyte position = target.start.pos;
    // A grace note can settle the landing place differently, so measure and position are stored
    // after this step. Without one, the index copied from the source has no meaning and is
    // cleared.
    if (cachedGrace)
        LandOnGraceNote(target, measure, position);
    else
        graceIndex = 0;
    if (measure != MeasNum()) SetMeasNum(measure);
    SetEDUPosition(position);
    // A staff-list placement keeps its placeholder; a real staff becomes the staff at the target
    // slot.
    if (staffList == 0 || staff > 0) staff = target.Slot2Inst(target.start.slot);
    return 1;
}

tbool TaviScoreExpr::CacheDependentStructs(TaviEnigmaCache& withCache) {
    // A placement without a definition depends on nothing, which counts as success.
    if (expressionID == 0) return 1;
    const auto definition = MakeDefinition((assignFlags & kExprAssignShape) != 0, expressionID);
    return definition->Load() && definition->CacheThis(withCache, 1, 0);
}

tbool TaviScoreExpr::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& withCache, twobyte forceCopy) {
    const auto* other = dynamic_cast<const TaviScoreExpr*>(&source);
    if (!other) return TaviAppError(kCopyDependentsWhere, "dynamic_cast failed.").Raise();
    const bool sameDocument = withCache.IsFromCurrentDocument() != 0;
    tbool created = 0;
    if (other->expressionID != 0) {
        const bool shape = (other->assignFlags & kExprAssignShape) != 0;
        const auto from = MakeDefinition(shape, other->expressionID);
        // Both kinds are built because the copy goes through the common base while the category is
        // read from the concrete type afterwards.
        TaviTextExpression text(kNewRecord);
        TaviShapeExpression drawn(kNewRecord);
        TaviEnigmaData& to = shape ? static_cast<TaviEnigmaData&>(drawn) : text;
        text.SetFromOtherDocument(!sameDocument);
        drawn.SetFromOtherDocument(!sameDocument);
        if (!to.CopyWithDependents(*from, withCache, forceCopy, 1, nullptr, 1)) return 0;
        // From here on the placement names the definition by its number in this document, not the
        // source's.
        expressionID = to.GetCmper1();
        cachedCategory = shape ? drawn.GetCategoryID() : text.GetCategoryID();
        created = to.WasCreated();
    }
    // What goes on from here comes from another document, did not create its definition and is not
    // on a single real staff. Its staff list is taken anew from the category.
    if (sameDocument || created || (staffList == 0 && staff > 0)) return 1;
    if (!region) return 1;
    UpdateStaffListFromCategory();
    if (staffList == 0) return 1;
    TaviScoreExprStaffList list(nullptr, staffList);
    // Answers 0 when the list leaves out the current staff; a list that does not load does not
    // stop the copy.
    return !(list.Load() && !list.IsInstInList(RegionCurrentInst(), nullptr));
}

void TaviScoreExpr::UpdateStaffListFromCategory() {
    // A loaded record keeps the staff list it was stored with.
    if (IsLoaded() || cachedCategory == 0) return;
    TaviMarkingCategory category(cachedCategory);
    if (!category.Load()) {
        // Without its category the placement loses both numbers and goes on without a staff list,
        // as it also does when the category does not use one.
        cachedCategory = 0;
        staffList = 0;
        return;
    }
    staffList = (category.flags & kCatUsesStaffList) ? category.staffList : 0;
}
