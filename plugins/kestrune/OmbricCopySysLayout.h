// OmbricCopySysLayout: the system layout and baselines copy window. Copies the layout of a range of
// staff systems of a source document and view (and their lyric, expression and chord baselines)
// onto the systems of a target from a given system on, optionally repeated; in baselines mode only
// the baselines go. Every apply runs one copy inside one undoable edit that the window opens.
//
// OmbricLayoutCopyControls: the controls the system and the page layout copy windows share
// (source and target documents and views, the range, the first target unit, the repeat), counting
// systems or pages.
//
// OmbricLayoutCopyDlg: the base of both windows: the shared controls, the instrument-match group
// with its label, the name of every edit, and what both windows do alike (the shared items, Apply
// and Close, the follow-ups of the popups, the copy onto the target view inside one edit).
#pragma once

#include "OmbricModelessDialog.h"

#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"
#include "score/TaviPartView.h"

#include <functional>
#include <initializer_list>
#include <vector>

class OmbricLayoutCopyControls {
public:
    // Items of both windows.
    static constexpr twobyte kApplyItem = 1;
    static constexpr twobyte kCloseItem = 2;
    static constexpr twobyte kFromDocItem = 3;
    static constexpr twobyte kFromPartItem = 4;
    static constexpr twobyte kAllItem = 6;
    static constexpr twobyte kOneItem = 7;
    static constexpr twobyte kRangeItem = 8;
    static constexpr twobyte kExtentItem = 9;
    static constexpr twobyte kOneNumberItem = 10;
    static constexpr twobyte kFirstNumberItem = 11;
    static constexpr twobyte kLastNumberItem = 13;
    static constexpr twobyte kToDocItem = 14;
    static constexpr twobyte kToPartItem = 15;
    static constexpr twobyte kStartingAtItem = 17;
    static constexpr twobyte kReplicateItem = 18;
    static constexpr twobyte kCountItem = 19;

    // The last unit (staff system or page) of a view; 0 when it has none.
    using LastUnitOf = twobyte (*)(const TaviStaffView& view);

    // The choices the controls show and give back (the windows keep them in their statics).
    struct Choices {
        twobyte fromDoc = 0;
        twobyte fromPartID = 0;
        twobyte toDoc = 0;
        twobyte toPartID = 0;
        fourbyte rangeType = 0;
        twobyte from = 1;
        twobyte to = 0;
        twobyte startingAt = 1;
        twobyte replicate = 0;
        twobyte numReplications = 0;
    };

    explicit OmbricLayoutCopyControls(LastUnitOf lastUnitOf) : m_lastUnitOf(lastUnitOf) {}

    // A remembered document that is no longer open (or none) gives way to the current document
    // and view.
    static void ReplaceClosedDocuments(Choices& choices);
    // Shows the choices; then the views, the range limits and the matching state follow the popups.
    void Initialize(OpaqueCocoaWindow* window, const Choices& choices);
    // Reads the controls back; the all-units range runs from 1 to the source view's last unit.
    void Read(Choices& choices) const;
    // The number fields in use (the range kind's, the first target unit, the count while repeating):
    // what the 16-bit choices hold.
    std::vector<TaviEditRange> RangesInUse() const;

    // A source popup changed: a new document refills the view popup; the range fields are held to
    // the source view's last unit and the extent text shows it.
    void AfterFromMenuChange();
    // The same for the target: the first target unit is held to the target view's last unit.
    void AfterToMenuChange();
    // The open documents changed: both document popups are filled again.
    void RepopulateDocuments();
    // Handles the shared items (notification: the item's event); false for any other item.
    // fromChanged / toChanged: a popup of that side really changed (the caller runs its follow-up).
    bool OnCommand(long item, long notification, bool& fromChanged, bool& toChanged);
    // Source and target documents differ (an empty popup counts as document 0).
    bool DocumentsDiffer() const;
    // The item getting the focus: the first range field for a range, else the one-unit field.
    void FocusRange();

    TaviStaffView SourceView() const;
    TaviStaffView TargetView() const;

private:
    // Refills a view popup with the views of document, selecting part.
    static void FillViews(TaviPopupPartList& popup, OpaqueCocoaWindow* window, twobyte document, twobyte part);

    LastUnitOf m_lastUnitOf;
    OpaqueCocoaWindow* m_window = nullptr;
    TaviPopupDocList m_fromDoc{kFromDocItem};
    TaviPopupPartList m_fromPart{kFromPartItem};
    TaviRadioButton m_range{kAllItem, kRangeItem};
    TaviGenericControl m_extent{kExtentItem};
    TaviEditNumber m_one{kOneNumberItem};
    TaviEditNumber m_first{kFirstNumberItem};
    TaviEditNumber m_last{kLastNumberItem};
    TaviPopupDocList m_toDoc{kToDocItem};
    TaviPopupPartList m_toPart{kToPartItem};
    TaviEditNumber m_startingAt{kStartingAtItem};
    TaviCheckBox m_replicate{kReplicateItem};
    TaviEditReplicateNumber m_count{kCountItem};
    twobyte m_shownFromDoc = 0; // the document the source view popup was filled for
    twobyte m_shownToDoc = 0;   // the same for the target
};

// The base of the two layout copy windows.
class OmbricLayoutCopyDlg : public OmbricModelessDialog {
public:
    // The items of the instrument-match group and its label.
    struct MatchItems {
        twobyte label;
        twobyte first;
        twobyte last;
    };

    // The shared items, Apply (the window's statics are read, then one copy runs), Close and the
    // match buttons; any other item goes to OnOwnItem.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void OnOpenDocumentsChanged(OpaqueCocoaWindow* window) override;
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;

    // The match group and its label are enabled when source and target documents differ.
    virtual void EnableDisable();
    void AfterFromMenuChange();
    void AfterToMenuChange();
    // Reads every control into the window's statics.
    virtual void CopyDialogToGlobals() = 0;

protected:
    OmbricLayoutCopyDlg(Ombric& owner, twobyte resourceID, const eUniChar16* name, const eUniChar16* undoText,
                        twobyte titleFlag, OmbricLayoutCopyControls::LastUnitOf lastUnitOf, MatchItems match);

    // An item of the window's own (none of the shared ones) was hit.
    virtual void OnOwnItem(long item) = 0;
    // The one of boxes whose item this is takes the state it shows; false when none is.
    static bool TakeShownState(std::initializer_list<TaviCheckBox*> boxes, long item);

    // Shows the choices in the shared controls and the match option in its group.
    void InitializeShared(OpaqueCocoaWindow* window, const OmbricLayoutCopyControls::Choices& choices,
                          fourbyte matchOption);
    // The end of every window's initialization: enabled states, the focus, the timer. Answers 1.
    tbool FinishInitialize(OpaqueCocoaWindow* window);
    // The match option the group shows: 0, 1 or 2 (no button on counts as 0).
    fourbyte MatchOption() const;

    // The copy onto the target view (toPartID of toDoc): the view is made current and copy runs
    // inside one edit of the target document named by the undo text; the view current before
    // comes back. A target whose last unit (lastUnit) comes before startingAt is refused with
    // tooShortAlertID. copy gets the target view and its last unit. Answers 1 when the edit was kept.
    using TargetCopy = std::function<tbool(const TaviPartView& target, twobyte last)>;
    twobyte CopyOntoTarget(twobyte toDoc, twobyte toPartID, twobyte startingAt, fourbyte tooShortAlertID,
                           const TargetCopy& copy);

    OmbricLayoutCopyControls m_controls; // items 1-19

private:
    TaviVarStringUtf16 m_undoText;                     // the name of every edit the window opens
    OmbricLayoutCopyControls::LastUnitOf m_lastUnitOf; // the last system or page of a view
    TaviGenericControl m_matchLabel;
    TaviRadioButton m_match;
};

class OmbricCopySysLayout : public OmbricLayoutCopyDlg {
public:
    static constexpr twobyte kResourceID = 21402;
    static constexpr twobyte kMarginsItem = 21;
    static constexpr twobyte kMatchLabelItem = 22;
    static constexpr twobyte kMatchFirstItem = 23;
    static constexpr twobyte kMatchLastItem = 25;
    static constexpr twobyte kLyricsItem = 27;
    static constexpr twobyte kExpressionsItem = 28;
    static constexpr twobyte kChordsItem = 29;
    // The first host version whose chord baselines are copied.
    static constexpr ufourbyte kChordBaselinesVersion = 0x12000000;

    // The choices, kept for the life of the process.
    static twobyte g_fromDoc, g_fromPartID, g_toDoc, g_toPartID;
    static fourbyte g_sysRangeType;
    static twobyte g_from, g_to, g_startingAt, g_replicate, g_numReplications;
    static twobyte g_doIncludeMargins;
    static fourbyte g_matchOpt;
    static twobyte g_doLyrics, g_doExpressions, g_doChords;

    // baselines: the window copies baselines only (command 6).
    OmbricCopySysLayout(Ombric& owner, const eUniChar16* name, const eUniChar16* undoText, twobyte baselines);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // One copy onto the target inside its own edit; 1 when it was kept.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    void CopyDialogToGlobals() override;

    // The last staff system of a view (0 when none).
    static twobyte LastSystemOf(const TaviStaffView& view);

private:
    void OnOwnItem(long item) override;
    // The statics as the shared controls take them, and back.
    static OmbricLayoutCopyControls::Choices StoredChoices();
    static void StoreChoices(const OmbricLayoutCopyControls::Choices& choices);
    // In layout mode with source and target the current view: the previous system copied onto the
    // current one (the first system of the current page, else the one holding the selection).
    void ProposePreviousSystem();
    // The copies onto systems from g_startingAt on, up to last; false when a copy failed.
    tbool CopySystems(twobyte last) const;

    twobyte m_baselines;                  // 1: baselines only
    twobyte m_startMeasure;               // the invocation's first selected measure
    TaviCheckBox m_margins{kMarginsItem}; // item 21
    TaviCheckBox m_lyrics{kLyricsItem};
    TaviCheckBox m_expressions{kExpressionsItem};
    TaviCheckBox m_chords{kChordsItem};
};
