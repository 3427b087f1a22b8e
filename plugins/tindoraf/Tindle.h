// Tindle: the measure-number region actions.
//
// A modeless plug-in that edits the document's measure-number regions. Its eight actions: make or
// change a region for the selected measures (extending a neighbour or changing the region that
// covers exactly the selection), always make a new one, make a new one continuing the region
// before the selection, number runs of repeated measures with text expressions, and, on a chosen
// range of existing regions, delete them, apply the options to them, shift their measures, or
// copy their score settings to the parts. Errors never throw: they go into the pending-error
// slot, and where a walk stops they are shown at once.
#pragma once

#include "TindleConfig.h"

#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeasNumberRegion.h"

#include <cstddef>

// What an action does with the document's regions.
enum REGION_MOD_TYPE : twobyte {
    REGION_MOD_NEW = 0,             // make a new region
    REGION_MOD_EXTEND_START = 1,    // a region right after the selection starts at its first measure
    REGION_MOD_EXTEND_END = 2,      // a region right before the selection ends at its last measure
    REGION_MOD_CHANGE_EXACT = 3,    // change the region that covers exactly the selection
    REGION_MOD_NEW_CONTINUING = 4,  // a new region continuing the one before the selection
    REGION_MOD_RANGE = 5,           // an action on a range of existing regions
    REGION_MOD_NUMBER_REPEATED = 6, // number runs of repeated measures
    REGION_MOD_NO_REGION_BEFORE = 991,
    REGION_MOD_NEEDS_SELECTION = 992,
    REGION_MOD_NO_REGIONS = 993,
};

class Tindle : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 20100;
    // The question asked before an action on the selected measures runs without a selection.
    static constexpr twobyte kNoSelectionAlertID = 20103;
    // The message of a shift that left regions where they were (their count is its argument).
    static constexpr twobyte kUnshiftedAlertID = 20126;
    // The name of the marking category of the repeated-measure numbers.
    static constexpr twobyte kCategoryNameID = 20109;
    // The undo text's range part of the "last region" range mode.
    static constexpr twobyte kLastRegionStringID = 20111;
    // Action names are strings action + kActionNameBase.
    static constexpr twobyte kActionNameBase = 49;
    // The category the repeated-measure numbers' category is made as a copy of.
    static constexpr utwobyte kCategoryTemplate = 4;
    // Measures at or beyond this are the open end of a region over the whole document.
    static constexpr twobyte kOpenEnd = 32757;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Tindle(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    // The framework's remembered answers, then that of the no-selection question.
    void ResetAlerts() const override;
    const eUniChar16* PlugInName() override;
    // Reads the stored record; older layouts are converted.
    void ReadConfig() override;
    void WriteConfig() override;
    // The undo text: ActionName.
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    twobyte ProcessMeasStack(twobyte measure, utwobyte system) override;
    twobyte ProcessMeas(twobyte slot, twobyte staff, twobyte measure, utwobyte system) override;
    // Runs the current action on the work region of the current document.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    twobyte DoAllDocuments() override { return 0; }

    // ---- The window (TindleWindow.cpp) ----

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // Items 8 (by the action shown), 17, 19 and 32; any other item is an application error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    // Items 8 and 32 as whole numbers; others in EVPU.
    fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const override;
    // The number boxes the shown action uses: what their options words hold.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    void EnableDisable(OpaqueCocoaWindow* window);
    void HideShowRange(OpaqueCocoaWindow* window, twobyte action);
    void HideShowCommandItems(OpaqueCocoaWindow* window, twobyte action);
    void HideShowConfigItems(OpaqueCocoaWindow* window, twobyte action);
    void CopyMeasNumConfigDataToDialog(OpaqueCocoaWindow* window, twobyte redraw);
    // Item 8's value stored for action (7: the shift, 4: the repeats).
    void RecoverCommandEditBox(OpaqueCocoaWindow* window, twobyte action);
    // Item 7 for actions 1-3: what the action will do, with the found region's description.
    void ShowPreviewLabel(OpaqueCocoaWindow* window, bool found);
    // The preview's region (found, continued, or the range's first for action 6) into the
    // options and onto the window.
    void ShowFoundRegion(OpaqueCocoaWindow* window, twobyte action);
    // Item 10: the description of the number font.
    void ShowFontDescription(OpaqueCocoaWindow* window);
    // Item 9: the host's font dialog on the number font; item 10 follows a confirmed choice.
    void OnChooseFont(OpaqueCocoaWindow* window);
    // Item 4: the range dialog, modal over the window; after OK the window shows the new range.
    void OnRangeDialog(OpaqueCocoaWindow* window);

    // ---- Preparing an action ----

    // Prepares the working region and the modification code for action; ask 0 asks nothing (the
    // window's preview). False when the action cannot run.
    tbool SetRegionAction(twobyte action, twobyte ask);
    REGION_MOD_TYPE FindExistingMeasNumRegion(twobyte action, TaviMeasNumberRegion& region);
    // 1: the region starts right after the selection, 2: it ends right before it; only when the
    // options allow extending regions that differ or the settings compare equal. Else 0.
    twobyte CanWeExtendThisRegion(const TaviMeasNumberRegion& region) const;
    tbool AreCfgColumnsTheSame(const TaviMeasNumberRegion& region) const;

    // ---- Options and regions ----

    void CopyCfgDataToRegion(TaviMeasNumberRegion& region, twobyte loaded, twobyte rangeAction) const;
    void CopyCfgDataToRegionView(TaviMeasNumberRegion& region, MeasNumberViewSelection view, twobyte keep) const;
    void CopyRegionToCfgData(const TaviMeasNumberRegion& region);

    // ---- Actions ----

    tbool ProcessRegionRange();
    tbool ProcessNumberRepeated(twobyte measure, twobyte slot);
    tbool AutoNumberSeparateStaves();
    tbool ProcessForced(twobyte staff, twobyte measure, const TaviMeasNumberRegion& region);
    tbool LoadCreateMarkingCategory();

    // ---- Regions of the document ----

    // Regions 1, 2, ... up to the first that does not load.
    twobyte GetRegionCount() const;
    // The range of regions of the range mode, within 1 .. the count.
    void GetRegionRange(twobyte& first, twobyte& last) const;
    tbool CopyFirstInRangeToRegion(TaviMeasNumberRegion& region) const;

    // ---- Texts ----

    // The undo text: the saved setting's name, or the plug-in name, "/" action name and " " the
    // range; cut to size - 1 units, terminated.
    void ActionName(eUniChar16* out, size_t size) const;
    void GetStartEndValueString(eUniChar16* out, size_t size) const;

    TindleConfig& Config() { return m_config; }
    const TindleConfig& Config() const { return m_config; }
    const TaviMeasNumberRegion& WorkingRegion() const { return m_region; }
    REGION_MOD_TYPE ModCode() const { return m_modCode; }
    fourbyte StoredSize() const { return m_storedSize; }

private:
    // The selection's first and last measure.
    twobyte SelFirst() const { return m_workRegion.start.meas; }
    twobyte SelLast() const { return m_workRegion.end.meas; }
    // The end mark of a new region over the selection.
    twobyte NewEndMark() const;
    // Whether the action on the selected measures may run without a selection.
    bool AcceptNoSelection(twobyte ask);
    // The region the modification code works on, committed; false (error pending) on failure.
    tbool ApplyRegionCode();
    // Whether the measure passes the range filters.
    bool PassesRangeFilters(twobyte measure) const;
    // One region of a range action; false (error shown) when the range action is to stop.
    bool ProcessRangeRegion(TaviMeasNumberRegion& region);
    // Shows the pending error of a range action at once and has the apply cancel its edit;
    // answers whether the action goes on (nothing was pending).
    bool StopRangeForError();
    // Moves the region by the shift: each end that is not open and passes the filters, and the
    // start value when asked. A region moves whole or not at all: false, the region unchanged,
    // when it would become empty or inverted or an end would leave measures 1 .. kOpenEnd - 1.
    bool ShiftRegion(TaviMeasNumberRegion& region) const;
    // Numbers the measures first .. last of a closed run on slot.
    tbool NumberRun(twobyte first, twobyte last, twobyte slot);
    // The repeated-measure numbering over the work region.
    tbool NumberRepeated();

    TindleConfig m_config{};  // the options
    fourbyte m_unshifted = 0; // regions the running shift left where they were (they would not fit)
    TaviMeasNumberRegion m_region{TaviEnigmaData::kNewRecord};  // the working region
    REGION_MOD_TYPE m_modCode = REGION_MOD_NEW;                 // what the action does with it
    twobyte m_runFirst = 0;                                     // first measure of the repeated run (0 none)
    twobyte m_runSlot = -1;                                     // slot of the run (-1 none)
    TaviMarkingCategory m_category{TaviEnigmaData::kNewRecord}; // category of the repeated-measure numbers
    TaviVarStringUtf16 m_name;                                  // localized plug-in name
    fourbyte m_storedSize = 0;                                  // stored size found by the last ReadConfig

    // The window's working copies (not stored).
    twobyte m_shownAction = 0;   // the action shown (0 before the first display)
    TaviFont m_font{0};          // the number font (options offsets 0-4)
    int m_shiftValue = 0;        // item 8 for action 7
    int m_repeatsValue = 0;      // item 8 for action 4
    int m_horizValue = 0;        // item 17 (EVPU)
    int m_vertValue = 0;         // item 19 (EVPU)
    int m_forcedValue = 0;       // item 32
    twobyte m_check38Repeat = 0; // check box 38 for action 4
    twobyte m_check38Shift = 0;  // check box 38 for action 7
    twobyte m_check38Other = 0;  // check box 38 for the other actions
};
