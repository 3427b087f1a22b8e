// Views of a document: the score (part id 0) or a linked part (part id > 0).
//
// TaviStaffView wraps a view's part definition record ('otpD', keyed by the part id) and carries
// the current-part protocol, part names, the part list shown in dialogs and the matching of staves
// between views. TaviPartView is a view built from a part id (of the current document, or of a
// given document or region); TaviScoreView is the score's view, whose walk ends at once.
//
// The host shows one current part per current document. Operations that must act in a certain
// view save the current one, make theirs current and restore the saved one at the end (TaviViewSwitch
// below does this for a scope):
//     const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
//     view.MakeCurrentInFinale();
//     ... work ...
//     saved.MakeCurrentInFinale(); // also restores the document that was current
#pragma once

#include "host/parts.h"
#include "host/tags.h"
#include "records/TaviOther.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"

#include <map>

class TaviRegion;
class TaviPartView;
template <typename T> class TaviSequenceControlTemplate;

// Data values of the special items of part lists (and of plug-in options that name views).
constexpr twobyte kNewPartID = -1;                // the separator item; also "no view yet"
constexpr twobyte kPartIDAllParts = -100;         // every linked part
constexpr twobyte kPartIDAllPartsAndScore = -101; // the score and every linked part

// How the staves of one view are matched to those of another.
enum enumInstMatchOption : twobyte {
    INSTMATCH_BYNAME = 0, // the staff at the same slot of staff list 0 when its full name is the same, else the
                          // first staff of that name
    INSTMATCH_BYSLOT = 1, // the staff at a given slot of staff list 0
    INSTMATCH_SAMEID = 2, // the same staff id
};

class TaviStaffView : public TaviOtherTemplate<EDTPartDefinition, tag::StaffView> {
public:
    // The view partID of the current document.
    explicit TaviStaffView(twobyte partID);
    // The view partID of document.
    TaviStaffView(const TaviDoc& document, twobyte partID);

    const TaviDoc& GetDocument() const { return *this; }
    twobyte GetPartID() const { return twobyte(cmper1); }

    // Loads the part definition. The score counts as loaded (answer 1) also when it has none; a
    // part without one answers 0.
    tbool Load() override;

    // Makes the view's document current (not restored), then makes the view's part the host's
    // current part when it is not already.
    void MakeCurrentInFinale() const;
    // Makes the view's document current (not restored) and shows the view's part in its window.
    void MakeCurrentInView() const;

    // Whether the view's document is still open and has the view.
    tbool DoesThisPartExist() const;
    // The view of doc's current part, asked with doc current (the previous document restored);
    // the score when the host has no current window, or when the current window shows another
    // document and the part's definition does not load.
    static TaviPartView CurrPartForDoc(twobyte doc);

    // The view's name as plain text: the host's part name, or (hosts up to 0x1204FFFF) the text of
    // the view's name block (empty when that does not load); flags is the plain-text conversion's
    // upper-case switch.
    TaviVarStringUtf16 Name(twobyte flags) const;
    // Writes text into the view's name block (a new block when it has none; an empty text is kept
    // as an empty text) and commits it, in the score view of the view's document; a new block's
    // number goes into the part definition, which is committed too. A view that is not loaded
    // leaves a TaviAppError and changes nothing.
    void SetAndCommitName(const eUniChar16* const text);

    // Fills control with the views of currentView's document, ordered by list position (then part
    // id), each titled with its name and carrying its part id; flags bit 0 puts the score first,
    // bit 1 adds a separator and "all parts" (kPartIDAllParts), bit 2 a separator and "score and
    // all parts" (kPartIDAllPartsAndScore). Answers the 1-based position of currentView's entry (or
    // of the special entry its part id names), 1 when none matches, 0 for an empty control.
    static twobyte PopulatePartList(TaviSequenceControlTemplate<twobyte>& control, const TaviStaffView& currentView,
                                    twobyte flags);

    // The staff of this view that matches staff of sourceView: staff itself within one view; with
    // slot != 0 the staff at that slot of staff list 0; else the staff at staff's slot when its
    // full name is the same, else the first staff of list 0 with that name; 0 when none. The part
    // current before is current again afterwards.
    twobyte FindSameInst(const TaviStaffView& sourceView, twobyte staff, twobyte slot) const;
    // Maps each source staff of map (source staff -> target staff) to its staff in this view by
    // option (INSTMATCH_BYSLOT takes the entry's value as the slot; two parts of one document are
    // always matched by slot). A staff without match, or one that is not in staff list 0, stops
    // with TaviStaffMappingError and 0. The part current before is current again afterwards.
    tbool MapSourceInsts(std::map<twobyte, twobyte>& map, const TaviStaffView& sourceView, twobyte option) const;

    // Whether staff is voiced in this view (its voicing record 'otVD' loads, with this view
    // current, and has the voicing flag).
    tbool IsVoicedStaff(twobyte staff) const;

    // Layout of the view, asked with the view current (the part current before is current again
    // afterwards; TaviPartViewLayout.cpp): the blank pages before the first page with a system;
    // the number of the last staff system (0 when none); the last page (TaviPage::LastPageInView).
    twobyte CountLeadingBlankPages() const;
    twobyte LastSystemInView() const;
    twobyte LastPageInView() const;
};

class TaviPartView : public TaviStaffView {
public:
    // The view partID of the current document.
    explicit TaviPartView(twobyte partID) : TaviStaffView(partID) {}
    TaviPartView(const TaviDoc& document, twobyte partID) : TaviStaffView(document, partID) {}
    // The region's document and part view.
    explicit TaviPartView(const TaviRegion& region);

    // The walk over the views of the current document in the host's order: from part id -1 the
    // score (0), then each part the host names after the current one. The walk ends (the wrapper
    // new, answer 0) when the host's next id is not larger than the current one; an id with the
    // sign bit set (the host has no further part) hands over to the record walk.
    tbool LoadNext() override;
};

class TaviScoreView : public TaviStaffView {
public:
    TaviScoreView() : TaviStaffView(0) {}
    explicit TaviScoreView(const TaviDoc& document) : TaviStaffView(document, 0) {}

    // The score is the only view of its walk: resets the wrapper and answers 0.
    tbool LoadNext() override;
};

// Makes a view current for a scope; the part view current before (with its document) is current
// again at its end.
class TaviViewSwitch {
public:
    explicit TaviViewSwitch(const TaviStaffView& view);
    ~TaviViewSwitch();
    TaviViewSwitch(const TaviViewSwitch&) = delete;
    TaviViewSwitch& operator=(const TaviViewSwitch&) = delete;

private:
    TaviPartView saved; // the view current before the switch
};

// The voicing record of a staff in the current view.
class TaviPartVoicing : public TaviOtherTemplate<__XEDTVoicingDef, tag::PartVoicing> {
public:
    explicit TaviPartVoicing(twobyte staff) : TaviOtherTemplate(utwobyte(staff), 0) {}
    tbool IsVoiced() const { return IsLoaded() && (flags & kPartVoicedStaff) ? 1 : 0; }
};
