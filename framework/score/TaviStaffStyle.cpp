// TaviStaffStyle: the style record and the records that hang on it.
#include "score/TaviStaffStyle.h"

#include "markings/TaviText.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviNameText.h"

#include <cstring>

namespace {

// Counted in 16-bit units, not bytes; it bounds each loop over the name, which need not have a
// terminator when it fills the field.
constexpr size_t kNameUnits = sizeof(EDTStaffStyle2012::name) / sizeof(uint16_t);
// The word at +10 of a name position record.
constexpr size_t kNamePosFlagsOffset = 10;

tbool CastFailed(const char* where) {
    return TaviAppError(where, "dynamic_cast failed.").Raise();
}

// The record as IsSame compares it: the fields it leaves out zeroed and the name cut at its
// terminator.
EDTStaffStyle2014 ComparedFields(const EDTStaffStyle2014& record) {
    // Works on a copy, so the style itself is untouched. Two styles can refer to equal names or
    // instruments under different ids, so those ids are zeroed here and SameDependents compares
    // what they refer to.
    EDTStaffStyle2014 fields = record;
    fields.altNotation = 0;
    fields.fontID = 0;
    fields.fullNameID = 0;
    fields.abbrvNameID = 0;
    fields.fretInstID = 0;
    fields.reserved72 = 0;
    size_t end = 0;
    while (end < kNameUnits && fields.name[end] != 0)
        ++end;
    // Units after the terminator can be left over from a longer name: "Solo" written over
    // "Soprano" leaves "no" behind its terminator, and the memcmp in SameRecordFields would tell
    // it from a clean "Solo".
    for (; end < kNameUnits; ++end)
        fields.name[end] = 0;
    return fields;
}

// Whether the style's name (bounded by its field) is exactly name.
bool NameIs(const EDTStaffStyle2012& record, const eUniChar16* name) {
    for (size_t i = 0; i < kNameUnits; ++i) {
        const uint16_t unit = record.name[i];
        // Comparing before the test for the terminator also catches a name that ends earlier than
        // the other, since 0 then meets a letter.
        if (unit != uint16_t(name[i])) return false;
        if (unit == 0) return true;
    }
    // Reached only when the stored name fills its field without a terminator; the name looked for
    // must then end at exactly this length.
    return name[kNameUnits] == 0;
}

bool SameBytes(const TaviEnigmaData& mine, const TaviEnigmaData& theirs) {
    // The sizes are compared first, so that memcmp cannot read past the end of the shorter record.
    return mine.DataSize() == theirs.DataSize() &&
           std::memcmp(mine.DataBuffer(), theirs.DataBuffer(), size_t(mine.DataSize())) == 0;
}

} // namespace

// The eight dependents share the style's id as their cmper1. Their tags are then replaced by the
// style's own kinds, so that later loads, commits and deletes address the records of styles.
TaviStaffStyle::TaviStaffStyle(utwobyte style)
    : TaviOtherTemplate(style, 0), fullNamePos(style, 0), abbrvNamePos(style, 0), doubleWholeShape(style),
      wholeShape(style), halfShape(style), quarterShape(style), shapeAttributes(style), drumStaff(style, 0) {
    fullNamePos.SetTag(tag::StyleNamePos);
    abbrvNamePos.SetTag(tag::StyleAbbreviatedNamePos);
    for (twobyte value = 0; value < 4; ++value)
        ShapeNote(value).SetTag(tag::StyleShapeNotes);
    shapeAttributes.SetTag(tag::StyleShapeNoteAttributes);
    drumStaff.SetTag(tag::StyleDrumStaff);
}

// Both overloads must keep the same order, because CopyAttributes pairs the dependents of two
// styles by position. The name texts and the tab instrument are not in the list: the style refers
// to them by id and they are handled separately.
std::array<TaviEnigmaData*, TaviStaffStyle::kDependents> TaviStaffStyle::Dependents() {
    return {&fullNamePos, &abbrvNamePos, &doubleWholeShape, &wholeShape,
            &halfShape,   &quarterShape, &shapeAttributes,  &drumStaff};
}

std::array<const TaviEnigmaData*, TaviStaffStyle::kDependents> TaviStaffStyle::Dependents() const {
    return {&fullNamePos, &abbrvNamePos, &doubleWholeShape, &wholeShape,
            &halfShape,   &quarterShape, &shapeAttributes,  &drumStaff};
}

TaviEnigmaData& TaviStaffStyle::ShapeNote(twobyte value) {
    TaviEnigmaData* shapes[] = {&doubleWholeShape, &wholeShape, &halfShape, &quarterShape};
    // A value outside 0 to 3 falls back to the double whole shape, so -1 and 4 both give the same
    // record as 0.
    return *shapes[value < 0 || value > 3 ? 0 : value];
}

const TaviEnigmaData& TaviStaffStyle::ShapeNote(twobyte value) const {
    return const_cast<TaviStaffStyle*>(this)->ShapeNote(value);
}

// ---- Dependents ----

void TaviStaffStyle::InitDependents(utwobyte id) {
    // The id is set as well as the values, since one wrapper can move from style to style.
    for (TaviEnigmaData* dependent : Dependents()) {
        dependent->SetCmper1(id);
        dependent->Init(0);
    }
}

// Changes only the key and keeps the values, unlike InitDependents, so edited dependents can
// follow the style to another id before they are written.
void TaviStaffStyle::SetStyleID(utwobyte id) {
    for (TaviEnigmaData* dependent : Dependents())
        dependent->SetCmper1(id);
}

tbool TaviStaffStyle::LoadDependentsCheckCache(TaviEnigmaCache& cache) {
    // Without this reset, a dependent that the new style does not have could keep the values of
    // the style loaded before.
    InitDependents(cmper1);
    // A dependent that does not load is no error, as a style need not have all of them; IsLoaded
    // tells the other methods which ones are there.
    for (TaviEnigmaData* dependent : Dependents())
        dependent->LoadCheckCache(cache);
    return 1;
}

tbool TaviStaffStyle::DeleteDependentStructs() {
    tbool all = 1;
    // Id 0 means no name and is passed over, while a non-zero id whose text does not load counts
    // as a failure. The work goes on after a failure, and the result tells whether everything
    // went. The tab instrument is left alone.
    for (const utwobyte id : {fullNameID, abbrvNameID}) {
        if (id == 0) continue;
        TaviText name(tag::BlockText, id, 1);
        if (!name.IsLoaded() || !name.Delete()) all = 0;
    }
    for (TaviEnigmaData* dependent : Dependents())
        if (dependent->IsLoaded() && !dependent->Delete()) all = 0;
    return all;
}

// ---- Record operations ----

void TaviStaffStyle::InitNew(twobyte newInci) {
    // The dependents start at incidence 0 whatever newInci is. Commit gives them the style's id
    // later.
    TaviOtherTemplate::InitNew(newInci);
    for (TaviEnigmaData* dependent : Dependents())
        dependent->InitNew(0);
}

tbool TaviStaffStyle::Load() {
    // The record has to come first, because its cmper1 is the key under which the dependents are
    // looked up.
    if (!TaviEnigmaData::Load()) return 0;
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    LoadDependentsCheckCache(cache);
    return 1;
}

tbool TaviStaffStyle::LoadNext() {
    // The step changes cmper1, so the dependents must be loaded anew for the style reached. When
    // there is no next style they are not touched.
    if (!TaviEnigmaData::LoadNext()) return 0;
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    LoadDependentsCheckCache(cache);
    return 1;
}

tbool TaviStaffStyle::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    if (!TaviEnigmaData::LoadFromCache(cache, target, copied)) return 0;
    // The caller's cache is handed on, not one for the current document, so that the dependents
    // are looked for where the style was.
    LoadDependentsCheckCache(cache);
    return 1;
}

tbool TaviStaffStyle::Commit() {
    if (!TaviEnigmaData::Commit()) return 0;
    // Done after the record's commit, so that the dependents are written under the id the record
    // has by then. The first dependent that fails ends the commit with 0.
    SetStyleID(cmper1);
    for (TaviEnigmaData* dependent : Dependents())
        if (!dependent->Commit()) return 0;
    return 1;
}

tbool TaviStaffStyle::Delete() {
    // The dependents go first, while the record still holds the name ids. Their result is not
    // used: the answer is that of the record's own deletion.
    DeleteDependentStructs();
    return TaviEnigmaData::Delete();
}

tbool TaviStaffStyle::CopyAttributes(const TaviEnigmaData& source) {
    const auto* style = dynamic_cast<const TaviStaffStyle*>(&source);
    if (!style) return CastFailed("virtual tbool TaviStaffStyle::CopyAttributes(const TaviEnigmaData &)");
    // The copy below overwrites the whole record, ids included. With the source's ids left in, two
    // styles would share one name text, and deleting either style would delete the name of the
    // other.
    const utwobyte keptFull = fullNameID;
    const utwobyte keptAbbrv = abbrvNameID;
    const utwobyte keptTab = fretInstID;
    tbool all = CopyEnigmaData(style->DataBuffer(), size_t(style->DataSize()));
    fullNameID = keptFull;
    abbrvNameID = keptAbbrv;
    fretInstID = keptTab;
    const auto mine = Dependents();
    const auto theirs = style->Dependents();
    // A dependent that the source does not have leaves this style's own one as it is. A failed
    // copy is remembered in the result, but the rest are still copied.
    for (size_t i = 0; i < kDependents; ++i)
        if (theirs[i]->IsLoaded() && !mine[i]->CopyAttributes(*theirs[i])) all = 0;
    return all;
}

// ---- Comparison ----

TaviText TaviStaffStyle::NameText(utwobyte id) {
    return TaviText(tag::BlockText, id, 1);
}

tbool TaviStaffStyle::SameNameText(utwobyte id, utwobyte otherId, TaviEnigmaCache& cache) {
    TaviText mine(tag::BlockText, id, 0);
    TaviText theirs(tag::BlockText, otherId, 0);
    return mine.IsSameItem(theirs, cache);
}

tbool TaviStaffStyle::SameRecordFields(const TaviStaffStyle& other) const {
    const EDTStaffStyle2014 mine = ComparedFields(*this);
    const EDTStaffStyle2014 theirs = ComparedFields(other);
    return std::memcmp(&mine, &theirs, sizeof mine) == 0;
}

tbool TaviStaffStyle::SameDependents(const TaviStaffStyle& other, TaviEnigmaCache& cache) const {
    // A dependent counts only when the style's masks say that it applies, and for some the staff
    // flags must agree too. Testing this style's masks and flags is enough, because IsSame has by
    // then found the compared record fields of both styles equal.
    if ((mask2 & kStyleMask2FullName) && !SameNameText(fullNameID, other.fullNameID, cache)) return 0;
    if ((mask2 & kStyleMask2AbbrvName) && !SameNameText(abbrvNameID, other.abbrvNameID, cache)) return 0;
    const bool notation = mask1 & kStyleMask1NotationStyle;
    if (notation && (staffFlags & kStaffTab)) {
        TaviFretInstrument mine(fretInstID);
        TaviFretInstrument theirs(other.fretInstID);
        if (!mine.IsSameItem(theirs, cache)) return 0;
    }
    if ((mask2 & kStyleMask2FullNamePos) && !SameBytes(fullNamePos, other.fullNamePos)) return 0;
    if ((mask2 & kStyleMask2AbbrvNamePos) && !SameBytes(abbrvNamePos, other.abbrvNamePos)) return 0;
    if ((mask3 & kStyleMask3ShapeNotes) && (staffFlags & kStaffCustomShapeNotes)) {
        for (twobyte value = 0; value < 4; ++value)
            if (!SameBytes(ShapeNote(value), other.ShapeNote(value))) return 0;
        if (!SameBytes(shapeAttributes, other.shapeAttributes)) return 0;
    }
    if (notation && (staffFlags & kStaffPercussion) && !SameBytes(drumStaff, other.drumStaff)) return 0;
    return 1;
}

tbool TaviStaffStyle::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* style = dynamic_cast<const TaviStaffStyle*>(&other);
    if (!style)
        return CastFailed("virtual tbool TaviStaffStyle::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
    // The order matters: the cheap record comparison runs first, and SameDependents builds on its
    // result.
    return SameRecordFields(*style) && SameDependents(*style, cache);
}

tbool TaviStaffStyle::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* style = dynamic_cast<const TaviStaffStyle*>(&other);
    if (!style)
        return CastFailed("virtual tbool TaviStaffStyle::IsSameExact(const TaviEnigmaData &, TaviEnigmaCache &) const");
    // An id identifies a style only within one document. For a cache of another document the
    // contents decide; within the current one an equal cmper1 settles it, and otherwise the base
    // comparison is used.
    if (!cache.IsFromCurrentDocument()) return IsSame(other, cache);
    if (style->cmper1 == cmper1) return 1;
    return TaviEnigmaData::IsSame(other, cache);
}

// ---- Copies between documents ----

tbool TaviStaffStyle::CacheDependentStructs(TaviEnigmaCache& cache) {
    TaviText fullName(tag::BlockText, fullNameID, 0);
    TaviText abbrvName(tag::BlockText, abbrvNameID, 0);
    TaviFretInstrument tab(fretInstID);
    // The names and the tab instrument are not members of the style, so they are loaded here by id
    // before they are cached. The dependents below are already in memory and need only be cached,
    // if loaded.
    for (TaviEnigmaData* referred : std::initializer_list<TaviEnigmaData*>{&fullName, &abbrvName, &tab})
        if (!referred->LoadAndCacheThis(cache, 1, 1, 0)) return 0;
    for (TaviEnigmaData* dependent : Dependents())
        if (dependent->IsLoaded() && !dependent->CacheThis(cache, 1, 1)) return 0;
    return 1;
}

tbool TaviStaffStyle::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) {
    const auto* style = dynamic_cast<const TaviStaffStyle*>(&source);
    if (!style)
        return CastFailed("virtual tbool TaviStaffStyle::CopyDependentStructs(const TaviEnigmaData &, "
                          "TaviEnigmaCache &, const tbool)");
    // The ids in the source style are meaningful only in its own document. What they refer to is
    // therefore copied through the cache, each copy being given the matching id field of this
    // style; the first failure ends the work with 0.
    TaviText sourceFull(tag::BlockText, style->fullNameID, 0);
    TaviText sourceAbbrv(tag::BlockText, style->abbrvNameID, 0);
    TaviFretInstrument sourceTab(style->fretInstID);
    TaviText fullCopy;
    TaviText abbrvCopy;
    TaviFretInstrument tabCopy(kNewRecord);
    if (!fullCopy.CopyThis(sourceFull, cache, forceCopy, fullNameID, 0)) return 0;
    if (!abbrvCopy.CopyThis(sourceAbbrv, cache, forceCopy, abbrvNameID, 0)) return 0;
    if (!tabCopy.CopyThis(sourceTab, cache, forceCopy, fretInstID, 0)) return 0;
    // Font ids also belong to a document, so the source's id is translated rather than copied.
    fontID = twobyte(GetTargetFontID(utwobyte(style->fontID), cache.GetSourceDocument()));
    return 1;
}

// ---- Questions and changes ----

tbool TaviStaffStyle::LoadByName(const eUniChar16* name, utwobyte excludeId) {
    // Starts the walk before the first style, and also leaves the wrapper reset when name is null.
    InitZero();
    if (!name) return 0;
    // With a style's own id as excludeId, only a different style of the same name is found. On
    // success the wrapper stays on the match with its dependents loaded, since LoadNext loads
    // them.
    while (LoadNext())
        if (cmper1 != excludeId && NameIs(*this, name)) return 1;
    // Clears what the walk left behind, so a failed search does not look like a loaded style.
    InitZero();
    return 0;
}

tbool TaviStaffStyle::IsInstrument() const {
    // Every bit of each mask must be set; a test for non-zero would also accept a style that sets
    // just one of the attributes.
    return (mask1 & kStyleInstrumentMask1) == kStyleInstrumentMask1 &&
           (mask2 & kStyleInstrumentMask2) == kStyleInstrumentMask2 &&
           (mask3 & kStyleInstrumentMask3) == kStyleInstrumentMask3;
}

tbool TaviStaffStyle::IsWholeMeasure() const {
    // The value counts only when the style applies it: a transposition of 0, or one whose mask bit
    // is clear, leaves the decision to the percussion test.
    if ((mask1 & kStyleMask1Transposition) && transposition != 0) return 1;
    return (mask1 & kStyleMask1NotationStyle) && (staffFlags & kStaffPercussion) ? 1 : 0;
}

tbool TaviStaffStyle::SetAbrvName(const TaviText& text) {
    TaviText name = NameText(abbrvNameID);
    // Kept in a local variable so that the pointer passed on the next line stays valid during the
    // call.
    const std::u16string raw = text.RawText().Text();
    name.RawText().SetRawText(reinterpret_cast<const eUniChar16*>(raw.c_str()));
    if (!name.Commit()) return 0;
    // The id is read after the commit, since a new text may get its id only there. Id and mask bit
    // change in memory only; the style itself must still be committed to store them.
    abbrvNameID = name.PrimaryID();
    mask2 |= kStyleMask2AbbrvName;
    return 1;
}

tbool TaviStaffStyle::SetAbrvNamePos(const TaviNamePos& pos, twobyte flag) {
    abbrvNamePos.SetCmper1(cmper1);
    abbrvNamePos.Init(0);
    // The result is not tested: without a stored record the freshly initialized one is used.
    // Either way the values of pos then replace the contents.
    abbrvNamePos.Load();
    abbrvNamePos.CopyEnigmaData(pos.DataBuffer(), size_t(pos.DataSize()));
    auto* bytes = static_cast<unsigned char*>(abbrvNamePos.DataBuffer());
    utwobyte word = 0;
    std::memcpy(&word, bytes + kNamePosFlagsOffset, sizeof word);
    // A flag of 0 does not clear the bit, so one already set in pos stays set.
    if (flag) word |= kNamePosFlagAt10;
    std::memcpy(bytes + kNamePosFlagsOffset, &word, sizeof word);
    if (!abbrvNamePos.Commit()) return 0;
    // The mask follows the word as written, not the argument: with flag 0 and the bit set in pos,
    // the style still applies the position. The position record is already stored here, but mask2
    // waits for the style's own commit.
    if (word & kNamePosFlagAt10)
        mask2 |= kStyleMask2AbbrvNamePos;
    else
        mask2 &= utwobyte(~kStyleMask2AbbrvNamePos);
    return 1;
}
