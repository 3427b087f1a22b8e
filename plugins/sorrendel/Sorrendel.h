// Sorrendel: the tie adjuster.
//
// A modeless plug-in that walks every note of the selection (or of the whole document, of every
// linked part, or of every open document), picks the ties that pass its filters and changes them:
// direction, placement, avoiding staff lines, the offsets of their ends per placement type,
// height, or a revert to the default shape. Independently of the filters it fixes up the ends of
// ties that arrive at a note: at a system's start (accidental shown, optionally in parentheses,
// placement and a vertical offset) and inside a system (those accidental flags removed again,
// position and placement reverted). Errors never throw: they go into the pending-error slot, and
// a shown error stops the run.
#pragma once

#include "SorrendelConfig.h"

#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

#include <vector>

class TaviNotePtr;
class TaviTie;

class Sorrendel : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 20300;
    static constexpr twobyte kWholeDocAlertID = 20301;
    // Marker bits of the skip markers the walk gathers ("Sorrendel: skip ties" / "... tie ends").
    static constexpr ufourbyte kSkipTies = 0x20;
    static constexpr ufourbyte kSkipTieEnds = 0x40;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Sorrendel(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    // Reads the stored record (older layouts converted); see the base for what is read.
    void ReadConfig() override;
    // Stores the record when the window's controls were copied into it; after the system-start
    // sub-dialog was confirmed alone, only its settings reach the store; else nothing is written.
    void WriteConfig() override;
    twobyte ProcessNote(EXTGF2005a* frame, EXENTRY* entry, EXNOTE* note, twobyte* changed, utwobyte system) override;
    // One note walk over the region with the skip-marker bits of the tie adjuster gathered.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    twobyte GetWholeDocAlertID() const override { return kWholeDocAlertID; }
    // Every open document / every linked part: only without a selection, when the options say so.
    twobyte DoAllDocuments() override;
    twobyte DoAllParts() const override;
    // The framework's tick, then the window's enabled states.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;

    // ---- The window (SorrendelWindow.cpp) ----

    // Fills every control from the record and starts the keep-alive timer; answers 1.
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // Answers 1 for a handled item.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // Every control into the record, the offset boxes through the working copy.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The offset boxes and the height box shown again in the new unit.
    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    // The offset boxes, the height and its percentage: what their options words hold.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    void CheckBoxTrigger(OpaqueCocoaWindow*, long, twobyte) override {}
    // Switches that revert greys out, the tie kinds that exclude other filters, and the
    // all-parts / all-documents boxes that need no selection.
    void EnableDisable(OpaqueCocoaWindow* window);
    // Shows the working copy's entry of the offset-entry popup in the four offset boxes.
    void SetOffsetBoxesFor(OpaqueCocoaWindow* window);
    // Stores the four offset boxes (EVPU) into the working copy's entry last shown.
    void GetOffsetBoxesFor(OpaqueCocoaWindow* window);
    // Whether offset box item differs from its working-copy word.
    tbool EditValueChanged(OpaqueCocoaWindow* window, long item) const;
    // A height value changed to value: remembered in last, revert cleared, and a non-zero value
    // ticks the set-height box.
    void OnAdjustEdit(OpaqueCocoaWindow* window, int value, int& last);
    // Clears the revert box and refreshes the enabled states.
    void SetNoRevertToDefault(OpaqueCocoaWindow* window);
    // Every layer, every staff position, direction and tie kind; no staff, dotted or slur filter.
    void OnResetForAllTies(OpaqueCocoaWindow* window);
    void OnSlurOptions(OpaqueCocoaWindow* window);
    void OnAcciSettings(OpaqueCocoaWindow* window);

    const TaviTieOffsetRecord& WorkingOffsets() const { return m_workingOffsets; }

    // The stored size the last read found (0: nothing stored).
    utwobyte ReadConfigSize() const { return m_storedSize; }

    // ---- Filters and changes ----
    tbool IsATieToAffect(const TaviTie& tie) const;
    tbool AnyMovingToDo(const TaviTie& tie) const;
    tbool SetTieDirection(TaviTie& tie, twobyte choice) const;
    tbool SetTiePlacement(TaviTie& tie, twobyte choice) const;
    tbool SetAvoidStaffLines(TaviTie& tie, twobyte choice) const;
    tbool NoteheadMatchesFilter(const TaviNotePtr& note) const;
    // Changes (or reverts) one tie object of note; false only when its commit failed.
    tbool ChangeTieOnNote(TaviNotePtr& note, TaviTie& tie, twobyte* changed);
    // The tie-end fix-ups; a failed commit of the tie's record leaves TaviAppError and answers false.
    tbool FixUpBegSysTieEnd(TaviNotePtr& note, twobyte* changed);
    tbool FixUpMidSysTieEnd(TaviNotePtr& note, twobyte* changed);

    // Whether the host reports a selection in the current document.
    static tbool HostHasSelection();

    SorrendelConfig& Config() { return m_config; }
    const SorrendelConfig& Config() const { return m_config; }
    // Set by the window: its controls were copied into the record / the system-start sub-dialog
    // was closed with OK.
    void SetOptionsFromWindow(twobyte value) { m_optionsFromWindow = value; }
    void SetAccidentalSettingsConfirmed(twobyte value) { m_accidentalSettingsConfirmed = value; }

private:
    // The tie-kind filter on the tie object at hand.
    tbool PassesTieKind(const TaviTie& tie) const;
    // The slur filter: a slur found at the tie's notes by the chosen tests, on a suitable note.
    tbool PassesSlurFilter(const TaviTie& tie) const;
    // The offsets of the record for this tie object, notes that fail the notehead filter
    // contributing no words, applied when there is anything to apply.
    void ApplyOffsets(TaviTie& tie) const;
    // Step 3 of the per-note walk: false when the note is to be passed over (or the run stops,
    // with *stop set).
    tbool MetricsForSpanFilter(EXTGF2005a* frame, tbool* stop) const;
    // Ends the whole run after a shown error: answers 0 for the walk.
    twobyte StopRun();
    // The vertical system-start offset for the tie end's direction and staff position.
    tbool SysStartOffset(const TaviNotePtr& note, const TaviTie& tie, twobyte* offset) const;

    // The popup (item) moved off *last: remembers the new value; false when it did not move.
    static tbool PopupMoved(OpaqueCocoaWindow* window, long item, int& last);
    // The working copy's row of the offset entry (1-6); null outside that range.
    TaviTieOffsetRow* OffsetRow(int entry);
    const TaviTieOffsetRow* OffsetRow(int entry) const;
    // Handles the items that only set a check box or only refresh the enabled states.
    tbool OnSimpleItem(OpaqueCocoaWindow* window, long item);
    // Handles the popups and edit boxes that turn revert off.
    tbool OnValueItem(OpaqueCocoaWindow* window, long item);

    SorrendelConfig m_config{};             // the options
    TaviVarStringUtf16 m_name;              // localized plug-in name (string of the base id)
    TaviTieOffsetRecord m_workingOffsets{}; // the offset entries the window's boxes edit
    // Last seen values of the offset-entry, direction, placement and notehead popups, the height
    // (EVPU) and the height percentage (2048ths).
    int m_lastOffsetEntry = 0;
    int m_lastDirection = 0;
    int m_lastPlacement = 0;
    int m_lastHeight = 0;
    int m_lastHeightPercent = 0;
    int m_lastNoteheadFilter = 0;
    twobyte m_accidentalSettingsConfirmed = 0; // the system-start sub-dialog was closed with OK
    twobyte m_optionsFromWindow = 0;           // the window's controls were copied into the record
    utwobyte m_storedSize = 0;                 // stored size found by the last ReadConfig
};
