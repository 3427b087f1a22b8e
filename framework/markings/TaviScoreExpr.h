// TaviScoreExpr: one placement of an expression definition in a measure ('SODY', keyed {measure,
// inci}): on one staff, or on a staff list so that linked copies (one link group) show on several
// staves, at an EDU position or aligned to a note. The measure's flag bit 0x4000 (flag word 0)
// tells whether it has any placement; it is kept in step on every commit and delete.
//
// Load also computes facts about the definition (bytes 24-43 of the record, which the host
// ignores): whether it supports EDU positioning, is note-based, its category and a flag of it.
//
// The copy-filter mask (set by the measure-item engine) says which placements the engine copies,
// clears and relinks: 0x1 note-attached placements landing on a matching entry, 0x2 staff-list
// (and not note-based single-staff) placements, 0x4 note-attached placements landing elsewhere.
#pragma once

#include "host/records_score.h"
#include "host/score_expressions.h"
#include "host/tags.h"
#include "records/TaviMeasOther.h"

#include <map>
#include <optional>

class TaviEntryPtr;
class TaviScoreExprStaffList;
class TaviVarStringUtf16;

class TaviScoreExpr
    : public TaviMeasOtherTemplate<MyExpressionAssign, tag::ScoreExpr, kMeas0Expressions, MEAS_OTHER_FLAG_FIELD_0> {
public:
    static constexpr twobyte kAllCopyFilters = 0x7;

    // The placement of measure at inci (-1: none yet) in the current document; region and cache
    // as for every measure-attached item (both may be null).
    TaviScoreExpr(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci);

    // ---- Record operations ----

    // The record, then its definition's facts (LoadCachedItems); both must succeed.
    tbool Load() override;
    // Deletes the record and, for a linked copy, every copy of its link group in the measure
    // (setting the linked-copies-deleted flag).
    tbool Delete() override;
    // The base Init; the separate position and the linked-copies-deleted flag cleared.
    void Init(twobyte inci) override;
    // A single-staff placement (or one with a link group) is one record. A staff-list placement
    // gets a new link group and one linked copy per staff of its list (placeholders first, then
    // the score's staves in slot order); this placement becomes the copy on its own staff (or the
    // last one made).
    tbool Create() override;
    tbool IsEmpty() const override { return expressionID == 0; }
    // With incidence -1, the last placement of the measure; then Load.
    tbool TestLoad() override;

    // ---- Visibility ----

    tbool IsVisible() const override { return (assignFlags & kExprAssignHidden) == 0; }
    tbool ExistsInScoreView() const override { return (assignFlags & kExprAssignViewMask) != kExprAssignPartsOnly; }
    tbool ExistsInPartView() const override { return (assignFlags & kExprAssignViewMask) != kExprAssignScoreOnly; }
    void SetHide() override { assignFlags = utwobyte(assignFlags | kExprAssignHidden); }
    void SetShow() override { assignFlags = utwobyte(assignFlags & ~kExprAssignHidden); }
    tbool ShowOnPartOnly() const { return (assignFlags & kExprAssignViewMask) == kExprAssignPartsOnly; }
    tbool ShowOnScoreOnly() const { return (assignFlags & kExprAssignViewMask) == kExprAssignScoreOnly; }
    tbool ShowOnBothScoreAndParts() const { return (assignFlags & kExprAssignViewMask) == 0; }
    // Clear both view bits, set the one named; answer the new flags word.
    utwobyte SetShowOnPartOnly();
    utwobyte SetShowOnScoreOnly();
    // The layer field is 0 (all layers) or layer + 1 (layer 0-based).
    tbool IsForLayer(twobyte layer) const;
    // Whether the placement shows in the current staff view; a linked copy counts as shown when a
    // copy of its group shows there on a staff of the region's list.
    tbool VisibleInCurrentStaffView(const TaviRegion& inRegion) const;

    // ---- Staves and positions ----

    // The staff of a single-staff placement (negative values 0); 0 on a staff list.
    twobyte SingleInst() const;
    // The staff shown: on a staff list -2 the bottom and -1 the top staff of region's list.
    twobyte EffectiveInst(const TaviRegion& inRegion) const;
    // The 32-bit EDU position when the definition supports EDU positioning, else 0.
    fourbyte EDUPosition() const;
    fourbyte EDUStartPos() const override { return EDUPosition(); }
    tbool IsAtEDUPosition(fourbyte position) const;
    // Into the two halves when supported; else a position of 0 or more into the separate one.
    void SetEDUPosition(fourbyte position);
    // A single-staff placement of a text definition whose first font is fixed size keeps its
    // text where it was meant to be when the host scales the measure: the definition's
    // correction for the staff and measure is subtracted from the horizontal offset.
    void SetHAdjustmentForFixedFont();

    // ---- Descriptions (TaviScoreExprDescription.cpp) ----

    // The staff's instrument name, or for a staff-list placeholder "top" / "bottom staff".
    void GetStaffAssignmentDescription(TaviVarStringUtf16& text) const;
    // Empty when not loaded; else the staff, " - ", the start point in inRegion (or in the region
    // of the measure in view) at the placement's position, and the views it is limited to.
    void GetLocationDescription(TaviVarStringUtf16& text, const TaviRegion* inRegion = nullptr) const;

    // ---- The measure-item engine ----

    // Whether the copy filter lets this placement through.
    tbool DoesNoteBasedFlagMatch() const;
    tbool IsForCurrent() const override;
    // Flag 0x2000 in bit 31, grace index (15 bits) in bits 16-30, the definition in the low word;
    // then the EDU start position.
    tbool IdentityKey(TaviMeasOtherIdentityKey& key) const override;
    tbool UseFudgeFactor() const override { return !cachedNoteBased; }
    tbool ResetInciAfterDelete() const override { return linkedCopiesDeleted; }
    tbool SkipOnClear() const override;
    // Of the copies of one link group only the first met is copied.
    tbool SkipOnCopyFrom() const override;
    tbool SkipOnCopyTo() const override;
    void OnCopyPreCommit() override { UpdateStaffListFromCategory(); }
    // The same definition (through the cache across documents), kind, staff-list use and grace use.
    tbool IsSameMeasOther(const TaviMeasOther& source, fourbyte fudge) const override;
    // Takes source's placement at the target point (found: keep this placement's definition and
    // link group, and on a staff list its list and staff).
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    tbool CacheDependentStructs(TaviEnigmaCache& withCache) override;
    // Copies source's definition into this document; a placement on a staff list reusing an
    // existing definition must land on a staff of the category's list.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& withCache, twobyte forceCopy) override;

    // ---- Facts and staff lists ----

    // Computes the cached facts from the definition (from the bound cache, or the document).
    tbool LoadCachedItems();
    // Makes the linked copy of this placement for staff when the list holds it; its view bits
    // follow the lists that hold it. inciOut: the copy's incidence.
    tbool CreateStaffListAssignment(const TaviScoreExprStaffList& list, twobyte staff, twobyte& inciOut);
    // A placement not yet loaded takes its category's staff list (or none).
    void UpdateStaffListFromCategory();
    // The entry a single-staff, note-based placement is attached to: the first entry it tracks
    // in the layers it is for, loaded from its document into found; false when there is none.
    tbool GetTrackingNote(TaviEntryPtr& found) const;

    twobyte GetCopyFilter() const { return copyFilter; }
    void SetCopyFilter(twobyte mask) { copyFilter = mask; }
    fourbyte GetSeparatePosition() const { return separatePosition; }
    tbool LinkedCopiesDeleted() const { return linkedCopiesDeleted; }

private:
    // The record alone, without the definition's facts.
    tbool LoadRecordOnly(twobyte atInci);
    // Placements of the measure that load (incidences 0, 1, ...).
    twobyte CountInMeasure() const;
    // One more than the largest link group of the measure's placements (a number no placement
    // uses when that is the largest number there is).
    utwobyte NewLinkGroup() const;
    // Creates the linked copies of a staff-list placement while the score view is current.
    tbool CreateLinkedCopies(const TaviScoreExprStaffList& list, twobyte& lastInci);
    void ClearCachedFacts();
    // The facts of the entry a note-based placement tracks, when it finds one.
    void CacheTrackedEntryFacts();
    // The staff of the region's current slot.
    twobyte RegionCurrentInst() const;
    // The grace offset of the entry this placement tracks, read in the view viewOf came from
    // (the current view when null); none when it tracks no entry.
    std::optional<fourbyte> TrackedGraceOffset(const TaviEnigmaCache* viewOf) const;
    // Whether entry agrees with the cached facts on rest-or-note and on grace.
    bool MatchesCachedEntry(const TaviEntryPtr& entry) const;
    // A copied grace-note placement: the grace note at the target (cached grace offset, layer and
    // voice) gives its grace number and its measure and position; without one the grace index is 0.
    void LandOnGraceNote(TaviRegion& target, twobyte& measure, fourbyte& position);

    twobyte copyFilter = kAllCopyFilters;       // copy-filter mask: 0x1, 0x2, 0x4 (set by the item engine)
    fourbyte separatePosition = 0;              // EDU: where a copy landed when EDU positions are not supported
    tbool linkedCopiesDeleted = 0;              // Delete removed other copies of the link group
    mutable std::map<utwobyte, twobyte> linked; // link group -> copies met while a source is walked
};
