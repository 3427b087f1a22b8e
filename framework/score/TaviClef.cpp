/*
 * Loads, saves and copies clef definitions, and keeps a staff's clef changes in step across two
 * kinds of record: the cell and the list a cell can point to. A change first lets LoadClefCmper
 * decide which of the two applies, and its loads and commits then branch on HasList, so an item
 * goes stale if the cell is altered behind its back. The first list record is created before the
 * cell names it and deleted after the cell has let go of it. Positions are converted between staff
 * time and list time when the list is searched. Copies find their span with GetTargetRegion and
 * then push the clef into later cells with CarryForward.
 */
#include "score/TaviClef.h"

#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

namespace {

// Incidences of one mid-measure list a walk reads at most (the host's incidence word is signed).
constexpr twobyte kMaxListInci = 0x7FFF;

// G clefs by character: in the older music fonts, and among the SMuFL code points.
const std::set<ufourbyte>& MaestroGClefs() {
    static const std::set<ufourbyte> clefs{38, 86, 160};
    return clefs;
}

const std::set<ufourbyte>& SmuflGClefs() {
    // Built on first use and then shared. Both loops include their upper bound, so the first adds
    // 12 code points and the second 61.
    static const std::set<ufourbyte> clefs = [] {
        std::set<ufourbyte> built;
        for (ufourbyte c = 0xE050; c <= 0xE05B; ++c)
            built.insert(c);
        built.insert(0xF472);
        for (ufourbyte c = 0xF533; c <= 0xF56F; ++c)
            built.insert(c);
        return built;
    }();
    return clefs;
}

// The display flags of a clef change from the flags of a cell.
utwobyte ChangeFlagsOfCell(utwobyte cellFlags) {
    // Cell flags and change flags use different bits, so each one is translated by name; cell
    // flags not listed here are dropped.
    utwobyte flags = 0;
    if (cellFlags & kGfholdClefFlag10) flags |= kClefExtraFlag2;
    if (cellFlags & kGfholdClefPercent) flags |= kClefExtraFlag8;
    if (cellFlags & kGfholdClefFlag1) flags |= kClefExtraFlag10;
    return flags;
}

// position x to / from, rounded to the nearest EDU, in 64 bits (positions up to 0x7FFFFFFF).
fourbyte Scale(fourbyte position, fourbyte to, fourbyte from) {
    // A zero or negative duration cannot be a divisor, so the position comes back unscaled.
    if (to == from || from <= 0) return position;
    // Half the divisor is added before dividing: position 1000 from 3072 to 4096 gives (4096000 +
    // 1536) / 3072 = 1333. The product needs 64 bits because it can exceed 32 long before the
    // quotient does.
    const int64_t scaled = (int64_t(position) * to + from / 2) / from;
    // A result too large for 32 bits stops at the limit instead of wrapping to a negative
    // position, which LoadEffectiveAt would refuse.
    return fourbyte(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

// The dependents of a clef definition in a serialization.
constexpr twobyte kShapeDependent = 2;
constexpr twobyte kFontNameDependent = 3;
// The dependent numbers must stay contiguous from kShapeDependent to this one, because
// PutSerializedDependentStruct tests them as a range.
constexpr twobyte kLastDependent = 4;
// Layouts up to this one stored no dependents.
constexpr ufourbyte kLastVersionWithoutDependents = 0x10FFFFFF;

tbool CommitError(const char* text) {
    return TaviAppError("TaviClefChange::Commit", text).Raise();
}

tbool DeleteError(const char* text) {
    return TaviAppError("TaviClefChange::Delete", text).Raise();
}

} // namespace

// ---- TaviClef ----

TaviClef::TaviClef(utwobyte index) : TaviPrefTemplate(index) {}

// The base needs the index at construction, so a temporary staff at that place is asked for its
// current clef inside the initialiser; the definition can be loaded only afterwards.
TaviClef::TaviClef(twobyte staff, twobyte measure, fourbyte position)
    : TaviPrefTemplate(utwobyte(TaviStaff(utwobyte(staff), measure, position).CurrClef(nullptr))) {
    Load();
}

TaviFont TaviClef::CalcFont() const {
    TaviFont font(0);
    // The font choice is a field of several bits, so the masked value is compared as a whole. The
    // own font is complete with the three copied members, while the default has to be loaded.
    if ((flags & kClefDefFontMask) == kClefDefOwnFont) {
        font.font = fontID;
        font.size = fontSize;
        font.effects = fontEffects;
        return font;
    }
    font.Load();
    return font;
}

tbool TaviClef::IsGClef() const {
    // The same character number means different glyphs in the two font families, so the font has
    // to be worked out before the character is looked up.
    const auto& clefs = CalcFont().IsSMuFL() ? SmuflGClefs() : MaestroGClefs();
    const ufourbyte shown = character; // a copy: the packed field is not aligned for a reference
    return clefs.count(shown) ? 1 : 0;
}

tbool TaviClef::Save() {
    TaviClefArrayRaw array;
    if (!array.Load()) return 0;
    // An index with the top bit set is refused as well, being negative when read as a signed
    // number. With 18 elements, index 17 is the last one accepted.
    if ((cmper1 & 0x8000) || cmper1 >= array.Count())
        return TaviAppError("virtual tbool TaviClef::Save()", "Array element out of range").Raise();
    // The cast narrows the copy to the plain definition bytes, leaving out the wrapper's own
    // members; the array is then committed as a whole.
    std::memcpy(&array.Element(cmper1), static_cast<const EDTClefDef2012*>(this), sizeof(EDTClefDef2012));
    return array.Commit();
}

tbool TaviClef::CopyButSaveIDs(const void* source, fourbyte n) {
    // The shape number must be saved before the base copy overwrites it, since it refers to a
    // shape of this document and not of the source's.
    const utwobyte shape = shapeID;
    const tbool copied = TaviPrefTemplate::CopyButSaveIDs(source, n);
    shapeID = shape;
    return copied;
}

fourbyte TaviClef::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    switch (n) {
    case kShapeDependent: {
        // A clef that is not a shape clef serializes shape 0, so a leftover shapeID does not
        // travel with it.
        TaviShape shape(utwobyte(flags & kClefDefIsShape ? shapeID : 0));
        return shape.LoadAndGetValueForSerialization(out, size);
    }
    case kFontNameDependent:
        return GetFontNameForSerialization(fontID, out, size);
    case kLastDependent:
        // With a null buffer or no room nothing is written, but the length 1 is still answered.
        if (out && size > 0) *static_cast<unsigned char*>(out) = 0;
        return 1;
    default:
        return 0;
    }
}

tbool TaviClef::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (GetVersion() <= kLastVersionWithoutDependents)
        return TaviSerialVersionFinaleError("virtual tbool TaviClef::PutSerializedDependentStruct(const twobyte, const "
                                            "utwobyte, const void *, const fourbyte)")
            .Raise();
    if (n == kShapeDependent) {
        TaviShape shape(0), scratch(0);
        // This depends on flags already holding the incoming definition, so the record has to be
        // read before its dependents. The stored shape number is replaced by the one the commit
        // answers, or by 0 for other clefs.
        shapeID = flags & kClefDefIsShape ? shape.PutAndCommitValueForSerialization(in, size, scratch, 0, 0) : 0;
    } else if (n == kFontNameDependent) {
        // Font 0 is the document's default music font and keeps its number; other own fonts are
        // matched by name because font numbers differ between documents.
        if ((flags & kClefDefFontMask) == kClefDefOwnFont && fontID != 0)
            fontID = GetFontNumFromSerializedName(in, size, GetVersion());
    }
    return n >= kShapeDependent && n <= kLastDependent ? 1 : 0;
}

TaviClefArrayRaw::TaviClefArrayRaw() : TaviEnigmaVarArrayTemplate(tag::ClefArray, kClefArrayNumber, 0, 0) {}

// ---- TaviClefChange: the cell and the list ----

TaviClefChange::TaviClefChange(const TaviRegion* boundRegion, TaviEnigmaCache* boundCache, twobyte onStaff,
                               twobyte inMeasure, twobyte newInci)
    : TaviMeasOtherTemplate(boundRegion, boundCache, kNoList, newInci), staff(onStaff), measure(inMeasure) {
    // Init reads the cell of this staff and measure, so both members must be set before it runs;
    // the initialiser list sees to that.
    Init(newInci);
}

void TaviClefChange::Init(twobyte newInci) {
    TaviMeasOtherTemplate::Init(newInci);
    percent = ClefChangePercent();
    LoadClefCmper();
}

void TaviClefChange::SetMeasNum(twobyte value) {
    // A list number belongs to one measure, so moving the item means reading the new measure's
    // cell. The clef and position already in the item stay as they are.
    measure = value;
    LoadClefCmper();
}

TaviDoc TaviClefChange::SourceDoc() const {
    return TaviDoc(EffectiveEnigmaDocID());
}

bool TaviClefChange::LoadCell(TaviGfhold& cell) const {
    return (cache ? cell.LoadCheckCache(*cache) : cell.Load()) != 0;
}

void TaviClefChange::LoadClefCmper() {
    TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
    LoadEffectiveGfhold(cell);
    // The measure is compared because the effective cell may be an earlier one, whose list number
    // must not be adopted: that list describes the changes of its own measure.
    if (cell.GetCmper2() == utwobyte(measure) && (cell.Flag() & kGfholdClefList)) {
        cmper1 = utwobyte(cell.Clef());
        cellClef = kNoList;
        cellFlags = 0;
        cellPercent = 0;
        return;
    }
    if (cell.GetCmper2() == utwobyte(measure)) {
        cellClef = utwobyte(cell.Clef());
        cellFlags = cell.Flag();
        cellPercent = cell.ClefPercent();
    } else {
        // From an earlier cell the clef that counts is the last one of its measure. If measure 3
        // ends in clef 3 and measures 4 and 5 have no cell, measure 5 starts with clef 3.
        cellClef = utwobyte(cell.LastClef(cache, &cellFlags, &cellPercent));
    }
    // A clef index with the top bit clear is a plain clef, so the item is marked as having no
    // list; otherwise cmper1 keeps its former value.
    if (!(cellClef & 0x8000)) cmper1 = kNoList;
}

tbool TaviClefChange::LoadEffectiveGfhold(TaviGfhold& cell) const {
    // The nearest existing cell going backwards wins: with cells at measures 1 and 4, measure 6
    // reads the one at 4.
    for (twobyte m = measure; m >= 1; --m) {
        TaviGfhold candidate{utwobyte(staff), utwobyte(m)};
        if (LoadCell(candidate)) {
            cell = candidate;
            return 1;
        }
    }
    // Measure 0 is the key of the made-up cell below. CacheDependentStructs can store such a cell
    // in a cache, and this lookup finds it again there.
    TaviGfhold first{utwobyte(staff), 0};
    if (IsFromCache() && first.LoadCheckCache(*cache)) {
        cell = first;
        return 1;
    }
    // No cell anywhere: the staff's first clef, read in the document the item reads.
    TaviDocSwitch current(SourceDoc());
    const TaviStaff atStart(utwobyte(staff), 1, 0);
    first.SetClef(twobyte(atStart.firstClef));
    cell = first;
    return 1;
}

fourbyte TaviClefChange::Staff2GlobalEDU(fourbyte staffPosition) const {
    const TaviDoc document = SourceDoc();
    // If the common measure lasts 4096 and the staff's own 3072, staff position 1536 becomes 2048;
    // Global2StaffEDU swaps the two durations and turns 2048 back into 1536.
    return Scale(staffPosition, document.GetMeasureDuration(0, measure), document.GetMeasureDuration(staff, measure));
}

fourbyte TaviClefChange::Global2StaffEDU(fourbyte globalPosition) const {
    const TaviDoc document = SourceDoc();
    return Scale(globalPosition, document.GetMeasureDuration(staff, measure), document.GetMeasureDuration(0, measure));
}

// ---- TaviClefChange: loads ----

tbool TaviClefChange::Load() {
    if (HasList()) return TaviMeasOther::Load();
    // Without a list just the start of the measure exists, so a higher incidence fails and clears
    // loaded. Incidence -1 passes and loads the start clef too.
    if (inci > 0) return loaded = 0;
    clef = twobyte(cellClef);
    position = 0;
    percent = cellPercent;
    flags = ChangeFlagsOfCell(cellFlags);
    return loaded = 1;
}

tbool TaviClefChange::LoadEffectiveAt(fourbyte staffPosition) {
    if (!HasList()) return LoadInci(0);
    const fourbyte global = Staff2GlobalEDU(staffPosition);
    if (global < 0 || !LoadInci(0)) return 0;
    twobyte found = -1;
    // The last incidence at or before the position wins, which relies on the list being in
    // position order. For positions 0, 1024 and 2048, a search at 1500 finds incidence 1; an exact
    // hit ends the scan early.
    for (twobyte i = 0; i < kMaxListInci && LoadInci(i); ++i) {
        if (position > global) continue;
        found = i;
        if (position == global) break;
    }
    if (found < 0) {
        // The scan has overwritten this item with other records, so it is reset instead of being
        // left on a change that does not apply.
        Init(-1);
        return 0;
    }
    // The scan usually ends on a later record or a failed load, so the one found has to be read
    // again.
    if (!LoadInci(found)) return TaviLoadEDataFailed("TaviClef::SearchMidMeasure", tag::ClefChange).Raise();
    return 1;
}

tbool TaviClefChange::LoadNextMidMeasClefChange(fourbyte globalPosition) {
    twobyte best = -1;
    fourbyte bestPosition = 0;
    // Incidence 0 is the start clef and not a change inside the measure, so the search begins at
    // 1; without a list it finds nothing.
    for (twobyte i = 1; HasList() && i < kMaxListInci && LoadInci(i); ++i) {
        // The smallest later position is sought without trusting the list's order, and among equal
        // positions the lowest incidence is kept.
        if (position <= globalPosition || (best >= 0 && position >= bestPosition)) continue;
        best = i;
        bestPosition = position;
    }
    if (best < 0) {
        Init(-1);
        return 0;
    }
    return LoadInci(best);
}

tbool TaviClefChange::LoadLastInci() {
    if (!HasList()) return Load();
    twobyte last = 0;
    // The run ends at the first incidence that fails to load. That failed probe spoils the item,
    // hence the reload below.
    while (last < kMaxListInci && LoadInci(twobyte(last + 1)))
        ++last;
    return LoadInci(last);
}

tbool TaviClefChange::LoadNextClefChange(const TaviClefChange& after) {
    *this = after;
    // Positions are compared with after, since this item's own position changes with each record
    // it loads.
    if (after.HasList() && LoadNextMidMeasClefChange(after.position)) return 1;
    EREGION whole{};
    if (!region) TaviUtil::ZEPH_GetDocRegion(whole);
    const twobyte lastMeasure = region ? region->end.meas : whole.end.meas;
    // The test against after.measure ends the loop if the measure number wraps to a negative value
    // past 32767.
    for (twobyte m = twobyte(after.measure + 1); m > after.measure && m <= lastMeasure; ++m) {
        TaviGfhold cell{utwobyte(staff), utwobyte(m)};
        if (!LoadCell(cell)) continue;
        *this = TaviClefChange(region, cache, staff, m, 0);
        if (!Load()) return 0;
        // A start clef that repeats the clef of after is no change; the search then goes on to the
        // changes inside that measure, or to later cells.
        if (clef != after.clef) return 1;
        if (HasList()) return LoadNextMidMeasClefChange(0);
    }
    return 0;
}

TaviClefChange TaviClefChange::Working() const {
    // Built anew instead of copied, so the cell is read again; InsertIntoList needs this to see a
    // list that StartList has just made.
    return TaviClefChange(region, cache, staff, measure, -1);
}

bool TaviClefChange::ClefAtEndOfPreviousMeasure(twobyte& previousClef, twobyte& previousPercent) const {
    if (measure <= 1) return false;
    TaviClefChange previous(region, cache, staff, twobyte(measure - 1), -1);
    if (!previous.LoadEffectiveAt(kEndOfMeasure)) return false;
    previousClef = previous.clef;
    previousPercent = previous.percent;
    return true;
}

// ---- TaviClefChange: writes ----

tbool TaviClefChange::Commit() {
    if (!HasList()) return CommitWithoutList();
    // A change at position 0 is the start clef, which a list already holds as incidence 0, so it
    // is saved over that record and not inserted.
    if (inci == -1 && position == 0) {
        inci = 0;
        loaded = 1;
    }
    // A known incidence is written in place without moving it, so whoever changes its position
    // must keep the list in position order.
    if (inci != -1) return TaviMeasOther::Commit();
    return InsertIntoList();
}

tbool TaviClefChange::CommitWithoutList() {
    TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
    if (!cell.Load()) {
        TaviGfhold earlier{utwobyte(staff), utwobyte(measure)};
        LoadEffectiveGfhold(earlier);
        twobyte earlierPercent = 0;
        const twobyte earlierClef = earlier.LastClef(cache, nullptr, &earlierPercent);
        // Without a cell the clef is inherited, so a start clef equal to the inherited one needs
        // no new cell and counts as done.
        if (position <= 0 && earlierClef == clef) return 1;
        cell.Init(0);
        cell.SetClef(earlierClef);
        cell.SetClefPercent(earlierPercent);
        cell.ClearFlag(kGfholdClefList);
    }
    // The item took the cell for a plain clef, but it now holds a list number. Writing a clef over
    // it would cut the list's records off from the measure.
    if (cell.Flag() & kGfholdClefList) return CommitError("Clef is already a list, but we didn't know about it.");
    return position <= 0 ? CommitStartClef(cell) : StartList(cell);
}

tbool TaviClefChange::CommitStartClef(TaviGfhold& cell) {
    cell.SetClef(clef);
    cell.SetClefPercent(percent);
    return cell.Commit();
}

tbool TaviClefChange::StartList(TaviGfhold& cell) {
    TaviClefChange first = Working();
    // The clef in force at the start of the measure, possibly inherited, becomes incidence 0, so
    // the music before the new change keeps its clef.
    if (!first.LoadEffectiveAt(0)) return CommitError("Unable to load effective first clef.");
    first.SetCmper1(kNoList);
    first.inci = -1;
    first.position = 0;
    if (!first.CreateRaw()) return CommitError("Unable to create first clef.");
    // The record was created without a list number; the one it holds afterwards becomes this
    // item's list and goes into the cell's clef field, where kGfholdClefList marks it as a list.
    cmper1 = first.GetCmper1();
    cell.SetClef(twobyte(cmper1));
    cell.SetClefPercent(percent);
    cell.SetFlag(kGfholdClefList);
    if (!cell.Commit()) return CommitError("Unable to commit gfHold.");
    // The cell members are set to what LoadClefCmper would give for a list, without reading the
    // cell again.
    cellClef = kNoList;
    cellFlags = 0;
    cellPercent = 0;
    return InsertIntoList();
}

tbool TaviClefChange::InsertIntoList() {
    TaviClefChange before = Working();
    // position is on the common time line but LoadEffectiveAt expects staff time, hence the
    // conversion.
    if (!before.LoadEffectiveAt(Global2StaffEDU(position))) return 0;
    // The new change goes right after the one in force. With positions 0, 1024 and 3072, inserting
    // 2048 gives incidence 2 and the change at 3072 moves to 3; inserting 3500 simply appends.
    inci = twobyte(before.inci + 1);
    TaviClefChange last = Working();
    if (!last.LoadLastInci() || last.inci < inci) {
        loaded = 0;
        return Create();
    }
    if (!ShiftTailUp(last.inci)) return 0;
    loaded = 1;
    return Save();
}

tbool TaviClefChange::ShiftTailUp(twobyte lastInci) const {
    // The host creates only free keys: the tail from this incidence on moves up by one, last
    // first, and this change is then saved over its old place.
    TaviClefChange appended = Working();
    if (!appended.LoadInci(lastInci)) return 0;
    // Incidence -1 makes this a new record at the end of the list, which gives the last change its
    // second, higher place before anything is overwritten.
    appended.inci = -1;
    appended.loaded = 0;
    if (!appended.Create()) return 0;
    // For incidences 0 to 4 and a new change at 2, the old 4 has become 5; then 3 is saved over 4
    // and 2 over 3. Going upwards instead would overwrite changes not yet copied.
    for (twobyte i = lastInci; i > inci; --i) {
        TaviClefChange lower = Working();
        if (!lower.LoadInci(twobyte(i - 1))) return 0;
        lower.inci = i;
        if (!lower.Save()) return 0;
    }
    return 1;
}

tbool TaviClefChange::Delete() {
    if (HasList() && inci > 0) {
        const twobyte deleted = inci;
        if (!TaviEnigmaData::Delete()) return 0;
        // Removing a higher incidence leaves incidence 1 in place, so only the removal of 1 can
        // leave the start clef alone in the list.
        if (deleted != 1 || Working().LoadInci(1)) return 1;
        return DissolveList();
    }
    if (HasList() && inci == 0 && position != 0) return TaviEnigmaData::Delete();
    return DeleteStartClef();
}

tbool TaviClefChange::DissolveList() {
    TaviClefChange first = Working();
    if (!first.LoadInci(0)) return DeleteError("Unable to load first clef.");
    TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
    if (!cell.Load()) return DeleteError("Unable to load gfHold.");
    cell.SetClef(first.clef);
    cell.SetClefPercent(first.percent);
    cell.ClearFlag(kGfholdClefList);
    if (!cell.Commit()) return DeleteError("Unable to commit gfHold.");
    // The cell already holds the plain clef again, so at no point does it name a list whose record
    // is gone.
    if (!first.DeleteRaw()) return DeleteError("Unable to delete first clef.");
    Init(-1);
    return 1;
}

tbool TaviClefChange::DeleteStartClef() {
    // The first measure has no earlier clef to fall back on, so its start clef stays and the call
    // still succeeds.
    if (measure <= 1) return 1;
    twobyte previousClef = 0, previousPercent = 0;
    if (!ClefAtEndOfPreviousMeasure(previousClef, previousPercent)) return 0;
    if (HasList()) {
        clef = previousClef;
        // The start clef is replaced by the previous measure's last clef rather than removed,
        // since a list needs its incidence 0. The base Commit writes that record directly.
        return TaviMeasOther::Commit();
    }
    TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
    if (!cell.Load()) return 0;
    cell.SetClef(previousClef);
    cell.ClearClefPercent();
    return cell.Commit();
}

// ---- TaviClefChange: questions ----

tbool TaviClefChange::IsEmpty() const {
    return inci == 0 ? 0 : TaviMeasOtherTemplate::IsEmpty();
}

tbool TaviClefChange::IsCacheable() const {
    // Without a list there is no record of its own to load, but incidence 0 can still be cached
    // through its cell.
    return loaded || (!HasList() && inci == 0);
}

tbool TaviClefChange::CacheThis(TaviEnigmaCache& toCache, twobyte withDependents, twobyte) {
    if (!HasList()) return CacheDependentStructs(toCache);
    // The caller's last argument is ignored and 1 is passed in its place.
    return TaviMeasOtherTemplate::CacheThis(toCache, withDependents, 1);
}

tbool TaviClefChange::CacheDependentStructs(TaviEnigmaCache& toCache) {
    TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
    // The cell stored may be an earlier measure's or the made-up one; LoadEffectiveGfhold finds
    // either when it later reads from that cache.
    LoadEffectiveGfhold(cell);
    return cell.CacheThis(toCache, 1, 1);
}

tbool TaviClefChange::IsSameMeasOther(const TaviMeasOther& source, fourbyte) const {
    const auto* other = dynamic_cast<const TaviClefChange*>(&source);
    if (!other)
        return TaviAppError(
                   "virtual tbool TaviClefChange::IsSameMeasOther(const TaviMeasOther &, const TimeEdu32) const",
                   "dynamic_cast failed.")
            .Raise();
    return other->clef == clef;
}

tbool TaviClefChange::SkipOnRelink() const {
    return !HasList() || inci == 0;
}

tbool TaviClefChange::SkipOnCopyTo() const {
    if (position <= 0 || (HasList() && inci != -1)) return 0;
    TaviClefChange before = Working();
    // Looking one EDU before the change shows whether it alters anything: a clef 3 at staff
    // position 1024 is skipped if clef 3 is already in force at 1023.
    return before.LoadEffectiveAt(Global2StaffEDU(position) - 1) && before.clef == clef;
}

tbool TaviClefChange::SkipOnClear() const {
    // Changes inside a measure are not skipped. A start clef is skipped unless the previous
    // measure is known to end in a different clef.
    if (HasList() && !(inci == 0 && position == 0)) return 0;
    if (measure <= 1) return 1;
    twobyte previousClef = 0, previousPercent = 0;
    return !(ClefAtEndOfPreviousMeasure(previousClef, previousPercent) && previousClef != clef);
}

tbool TaviClefChange::MeasHasThisOther(const TaviMeas&) const {
    // The region's first measure reports a clef even if it repeats the previous one, as do measure
    // 1 and measures with a list.
    if ((region && region->start.meas == measure) || measure < 2 || HasList()) return 1;
    twobyte previousClef = 0, previousPercent = 0;
    return ClefAtEndOfPreviousMeasure(previousClef, previousPercent) && previousClef != twobyte(cellClef);
}

// ---- TaviClefChange: copies ----

tbool TaviClefChange::GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const {
    const auto* from = dynamic_cast<const TaviClefChange*>(&source);
    if (!from || !region || !from->region)
        return TaviAppError("virtual tbool TaviClefChange::GetTargetRegion(const TaviMeasOther &, const TimeEdu32, "
                            "TaviRegion &) const",
                            "dynamic_cast failed.")
            .Raise();
    const TaviRegion& sourceRegion = *from->region;
    // Slots and measure durations below must come from the source's document, which need not be
    // the current one.
    TaviDocSwitch current(sourceRegion);
    TaviRegion span(sourceRegion);
    span.start =
        EMUSICPOINT{sourceRegion.start.iuList, sourceRegion.Inst2Slot(staff), from->measure, fourbyte(from->position)};
    span.end = span.start;
    TaviClefChange next(*from);
    if (next.LoadNextClefChange(*from)) {
        span.end.meas = next.measure;
        span.end.pos = next.position;
        if (next.position == 0) {
            // A next change at the start of a measure ends the span at the last EDU before it: for
            // measure 6 position 0, with measure 5 lasting 4096, the end is measure 5 position
            // 4095.
            span.end.meas = twobyte(next.measure - 1);
            span.end.pos = sourceRegion.DuraOfMeas(span.end.meas) - 1;
        }
    } else {
        span.end.meas = sourceRegion.end.meas;
        span.end.pos = sourceRegion.DuraOfMeas(sourceRegion.end.meas) - 1;
    }
    out = span;
    // The span is still in the source's measures; this moves it into this item's region, with the
    // change's own position added to the offset.
    return out.ShiftRegionToStartAt(*region, offset + from->position, 1);
}

tbool TaviClefChange::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) {
    const auto* from = dynamic_cast<const TaviClefChange*>(&source);
    if (!from)
        return TaviAppError("virtual tbool TaviClefChange::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                            "TimeEdu32, const tbool, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    TaviRegion target;
    if (!GetTargetRegion(source, offset, target)) return 0;
    // The copy covers the record's bytes alone, so the staff, measure, region and cache stay this
    // item's; measure and position are then set from the target. The item itself is not committed
    // here.
    CopyEnigmaData(static_cast<const EDTClefExtra*>(from), sizeof(EDTClefExtra));
    if (target.start.meas != measure) SetMeasNum(target.start.meas);
    position = twobyte(target.start.pos);
    TaviClefChange last = Working();
    if (!last.LoadEffectiveAt(kEndOfMeasure))
        return TaviAppError("TaviClefChange::CopyMeasOtherAttributes", "Unable to find last in measure.").Raise();
    // Without a list, the start clef found here is made up from the cell and does not come after
    // this change, so it must not stop the carrying forward.
    const bool madeUpStart = !last.HasList() && last.position == 0;
    // Another change at or after this position governs the end of the measure, so the following
    // measures do not depend on this clef.
    if (last.inci != inci && last.position >= position && !madeUpStart) return 1;
    CarryForward(target.end.meas);
    return 1;
}

void TaviClefChange::CarryForward(twobyte lastMeasure) const {
    if (region) lastMeasure = std::min<twobyte>(lastMeasure, region->end.meas);
    for (twobyte m = twobyte(measure + 1); m > measure && m <= lastMeasure; ++m) {
        TaviGfhold cell{utwobyte(staff), utwobyte(m)};
        // Measures without a cell inherit the clef by themselves; only stored start clefs have to
        // be rewritten.
        if (!cell.Load()) continue;
        TaviClefChange start(region, cache, staff, m, 0);
        if (start.Load()) {
            start.clef = clef;
            start.Commit();
        }
        // From here on this measure's own inner changes decide what later measures inherit, so the
        // carried clef must not go past them.
        if (start.HasList()) return;
    }
}
