// Staff styles: TaviStaffStyle, a named set of staff attributes ('SOSY', keyed by the style id)
// with the records that hang on it (name texts, name positions, shape notes, drum staff, tab
// instrument), and TaviStaffStyleAssign, one assignment of a style to a staff over a range of
// measures and EDU positions ('O\x02Sy' {staff, inci}), which is also a kind of the measure-item
// engine.
//
// Storing an assignment keeps a staff's assignments tidy: assignments it covers whole are
// removed, those it overlaps (of styles that change the same attributes) are cut back to what
// lies outside it, and in a part the assignments of the same style right before and after it are
// merged into it. Removing an assignment over a region leaves the parts outside the region.
#pragma once

#include "host/staff_styles.h"
#include "host/tags.h"
#include "records/TaviMeasOther.h"
#include "records/TaviOther.h"
#include "score/TaviFretInstrument.h"
#include "score/TaviStaff.h"

#include <array>

class TaviEnigmaCache;
class TaviRegion;
class TaviStaffGroup;
class TaviText;

class TaviStaffStyle : public TaviOtherTemplate<EDTStaffStyle2014, tag::StaffStyle> {
public:
    // The style and its dependents keyed by style, nothing loaded.
    explicit TaviStaffStyle(utwobyte style);
    TaviStaffStyle(const TaviStaffStyle& other) = default;
    TaviStaffStyle& operator=(const TaviStaffStyle& other) = default;

    // ---- Record operations ----

    // The record and every dependent get number 0xFFFF and are initialised.
    void InitNew(twobyte inci) override;
    // The record; when it loads, the dependents too (through a cache of the current document).
    // Answers whether the record loaded, whatever the dependents did.
    tbool Load() override;
    tbool LoadNext() override;
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // The record (a new style gets its id), then the dependents under that id: name positions,
    // shape notes, attributes, drum staff. 0 at the first failure.
    tbool Commit() override;
    // The dependents (their answer is not looked at), then the record.
    tbool Delete() override;
    // Keeps this style's name text ids and tab instrument id, takes the rest of source's record
    // and the attributes of source's loaded dependents. source must be a staff style (else
    // TaviAppError and 0). True when every copy succeeded.
    tbool CopyAttributes(const TaviEnigmaData& source) override;
    // Instrument styles are never serialized.
    tbool ValidForSerilization() const override { return !IsInstrument(); }
    // The record's fields but the notation word, font, name ids, tab instrument id and the word
    // at 72, and the dependents the masks bring into play (names through cache). other must be a
    // staff style (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // In the cache's own document the same id (else the plain record comparison); across
    // documents IsSame.
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    // The name texts and the tab instrument, then every loaded dependent.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Copies source's name texts and tab instrument into the current document (their new ids into
    // this record) and takes the target document's number for source's font.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Dependent structures of the serialization (TaviStaffStyleSerialization.cpp): 2 / 3 the
    // full / abbreviated name text, 4 the tab instrument, 5 / 6 the name positions, 7-10 the shape
    // notes, 11 the drum staff, 12 the font by name, 13 the shape-note attributes.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;
    // The record's own Load (without dependents).
    tbool TestLoad() override { return TaviEnigmaData::Load(); }

    // ---- Dependents ----

    // InitDependents (the style's id), then each dependent read through cache. Always 1.
    tbool LoadDependentsCheckCache(TaviEnigmaCache& cache);
    // Every dependent keyed by id and initialised / only re-keyed.
    void InitDependents(utwobyte id);
    void SetStyleID(utwobyte id);
    // Deletes the name texts (ids not 0) and every loaded dependent; all are tried. True when
    // every delete succeeded.
    tbool DeleteDependentStructs();

    // ---- Questions and changes ----

    // Loads the first style (by id) named exactly name whose id is not excludeId; none: the
    // wrapper zeroed and false.
    tbool LoadByName(const eUniChar16* name, utwobyte excludeId);
    // A style that sets every instrument attribute (kStyleInstrumentMask1..3).
    tbool IsInstrument() const;
    // A style that transposes, or makes a percussion staff, applies to whole measures only.
    tbool IsWholeMeasure() const;
    // Writes text into the abbreviated name's text (made when the style has none) and commits
    // it; the style takes its id and overrides the abbreviated name. False when the commit fails.
    tbool SetAbrvName(const TaviText& text);
    // The abbreviated name position takes pos's record (with flag: bit 0x0008 of its word at 10
    // set) and is committed; the style overrides it exactly when that bit is set. 0 when the
    // commit fails.
    tbool SetAbrvNamePos(const TaviNamePos& pos, twobyte flag);

    utwobyte StyleID() const { return cmper1; }
    TaviNamePos& FullNamePos() { return fullNamePos; }
    TaviNamePos& AbbreviatedNamePos() { return abbrvNamePos; }
    TaviDrumStaff& DrumStaff() { return drumStaff; }
    TaviShapeNoteAttributes& ShapeNoteAttributes() { return shapeAttributes; }
    // The shape-note record of notated value 0 (double whole) to 3 (quarter).
    TaviEnigmaData& ShapeNote(twobyte value);
    const TaviEnigmaData& ShapeNote(twobyte value) const;

private:
    static constexpr size_t kDependents = 8;
    // Every dependent, in commit order: name positions, shape notes, attributes, drum staff.
    std::array<TaviEnigmaData*, kDependents> Dependents();
    std::array<const TaviEnigmaData*, kDependents> Dependents() const;
    // The dependent record that serialized dependent structure n carries (null for the name
    // texts, the tab instrument, the font and unknown numbers).
    TaviEnigmaData* SerializedDependent(twobyte n);
    // The text block of a name id (0: a new block), read.
    static TaviText NameText(utwobyte id);
    // Whether the name texts of two styles read the same (through cache).
    static tbool SameNameText(utwobyte id, utwobyte otherId, TaviEnigmaCache& cache);
    // Whether the record fields compared by IsSame agree.
    tbool SameRecordFields(const TaviStaffStyle& other) const;
    tbool SameDependents(const TaviStaffStyle& other, TaviEnigmaCache& cache) const;

    TaviNamePos fullNamePos;                      // 'otNy', cmper = style
    TaviNamePos abbrvNamePos;                     // 'otNY', cmper = style
    TaviShapeNoteDoubleWhole doubleWholeShape{0}; // 'D\x15HY', cmper1 = style, cmper2 = 0
    TaviShapeNoteWhole wholeShape{0};             // ... cmper2 = 1
    TaviShapeNoteHalf halfShape{0};               // ... cmper2 = 2
    TaviShapeNoteQuarter quarterShape{0};         // ... cmper2 = 3
    TaviShapeNoteAttributes shapeAttributes{0};   // 'dtHY', cmper1 = style, cmper2 = 4
    TaviDrumStaff drumStaff;                      // 'otFY', cmper = style
};

class TaviStaffStyleAssign
    : public TaviStaffOtherTemplate<EDTStaffStyleAssign, tag::StaffStyleAssign, kStaffStyleAssigns> {
public:
    // Selection modes (kind bits 4-5 of the measure-item engine): which styles copies take.
    static constexpr utwobyte kModeAll = 3;
    static constexpr utwobyte kModeClassSet = 1;   // only styles with the class bit
    static constexpr utwobyte kModeClassClear = 2; // only styles without it

    // Assignment inci of staff; region and cache bound for the object's life (either may be null).
    TaviStaffStyleAssign(utwobyte staff, twobyte inci, utwobyte mode, tbool allViews, const TaviRegion* region,
                         TaviEnigmaCache* cache);

    // ---- Record operations ----

    // CommitInCurrentView; with all views then in every other view where the staff exists. The
    // view current before is current again afterwards.
    tbool Commit() override;
    // Without all views DeleteInCurrentView. With all views the assignment's kind is first
    // cleared from its start measure in every other view where the staff exists.
    tbool Delete() override;
    // The staff has a slot in the current view.
    tbool ExistsInCurrentStaffView() const override;
    // The raw staff record and the style, each with dependents.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // source's style copied into the current document with its dependents; this assignment names
    // the copy. source must be an assignment (else TaviAppError and 0).
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Marks the record loaded without reading it.
    tbool TestLoad() override;

    // ---- Measure-item engine ----

    // The start measure of the effective region trimmed to the bound region.
    twobyte MeasNum() const override;
    fourbyte EDUStartPos() const override { return range.startPos; }
    // Assignments never match one another: a copy always stores its own assignment, and storing
    // it trims what it overlaps.
    tbool IsSameMeasOther(const TaviMeasOther&, fourbyte) const override { return 0; }
    // source's record, the range of the target region (an end reaching the measure's last EDU
    // becomes 0x7FFFFFFF). False when GetTargetRegion fails.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    // Without a bound region, or when the trimmed effective region does not overlap it.
    tbool IsOutOfRange() const override;
    // source's range on its region's list and current slot, trimmed to the source region, moved
    // to the target region at offset + its trimmed start, and trimmed to the target region.
    tbool GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const override;
    tbool SkipOnCopyFrom() const override { return !CanBeProcessedByMeasOtherFunctions(); }
    // With a style filter every assignment of another style; else as SkipOnCopyFrom.
    tbool SkipOnClear() const override;

    // ---- Own operations ----

    // The staff over the record's range in this document, on the bound region's list (0 without
    // one); with trim, cut to the bound region.
    void GetEffectiveRegion(TaviRegion& out, tbool trim) const;
    // The style loads (29998 otherwise), is not an instrument style, and fits the mode.
    tbool CanBeProcessedByMeasOtherFunctions() const;
    // Whether storing this assignment must trim other (same document required): same style, or
    // another style record (given: this one's) sharing an override bit.
    tbool RequiresTrimOnCreate(const TaviStaffStyleAssign& other, const TaviStaffStyle* style) const;
    // Stores the assignment in the current view (see the file comment).
    tbool CommitInCurrentView();
    // Removes the part of the assignment that lies in the bound region; what lies before and after
    // it stays as assignments of their own.
    tbool DeleteInCurrentView();
    // Loads the first of the staff's assignments that covers group's measures whole with an
    // instrument style. False when none does.
    tbool LoadForMatchingMultiInstGroup(const TaviStaffGroup& group);

    utwobyte StyleID() const { return styleID; }
    void SetStyleID(utwobyte style) { styleID = style; }
    const EXMEASRANGE& Range() const { return range; }
    void SetRange(const EXMEASRANGE& newRange) { range = newRange; }
    utwobyte Mode() const { return mode; }
    tbool AllViews() const { return allViews; }
    utwobyte StyleFilter() const { return styleFilter; }
    void SetStyleFilter(utwobyte style) { styleFilter = style; }

private:
    // The style of this assignment read through the bound cache (or the current document).
    tbool LoadStyle(TaviStaffStyle& style) const;
    // Deletes or cuts back the staff's assignments that the region r of this assignment touches.
    tbool TrimOthers(const TaviRegion& r, const TaviStaffStyle& style, const char* where);
    // In a part: takes in the adjacent assignments of the same style.
    tbool MergeNeighbours(const TaviRegion& r, const char* where);
    // Stores a shoulder: record (this assignment as it was) over shoulderRegion's range. A failed
    // commit leaves TaviAppError (what).
    tbool CommitShoulder(const TaviRegion& shoulderRegion, const EDTStaffStyleAssign& record, const char* what);
    // Whether other is this assignment's own stored record (walks over the staff pass it by).
    tbool IsThisStored(const TaviStaffStyleAssign& other) const;
    // A record of the staff at deletedInci was deleted: this stored record moves down with the
    // later ones.
    void DeletedBefore(twobyte deletedInci);
    // Runs step in every view of the document but the current one where the staff exists; the
    // current view is current again afterwards. False as soon as step fails.
    template <class Step> tbool InOtherViews(Step step) const;

    utwobyte mode = kModeAll; // selection mode 0-3 (0 and 3: every style)
    tbool allViews = 0;       // commit and delete in every view of the document
    utwobyte styleFilter = 0; // 0, or a style id: clearing passes over other styles
};
