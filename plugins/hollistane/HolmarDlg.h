// HolmarDlg: the modal dialog in which a staff set is defined: its name, its slot, which staves it
// holds (those with entries in the selected measures, the selected staves, or staves picked in a
// list of the document's staves) and the view percentage applied when it is recalled. It edits
// the owner's record only when closed with OK.
#pragma once

#include "runtime/TaviDialog.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviListBox.h"

class Holmar;

class HolmarDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 20700;

    // title null keeps the resource's title.
    HolmarDlg(Holmar& owner, const eUniChar16* title);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    void OnInitializeAfterShowWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The name, slot, recall values and staves shown into the owner's record.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The custom zoom while it is shown: a percentage its word holds, 0 for none.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // Drawing and clicks of the list are the platform's own here.
    tbool OnPaint(OpaqueCocoaWindow* window) override;
    tbool OnLButtonDown(OpaqueCocoaWindow* window, long x, long y) override;

    // Slot popup entries "1" to "8", each with the name of the set the document keeps for it.
    void SetUpStaffListMenu(OpaqueCocoaWindow* window);
    // One row per staff of the document's staff list, the stored staves selected; false after an
    // error that stops (shown).
    tbool PopulateListBox();
    // The staves picked in the list into the owner's record (only when the list is the choice).
    void GetHolmarFromListBox();
    // The pick buttons and the list are usable only while the list is the choice.
    void EnableDisable(OpaqueCocoaWindow* window);
    // Picks the staves with entries in the selected measures (over every staff).
    void SetActiveStaves();
    // Picks the staves of the staff list the selection refers to.
    void SetCurrentStavesForIUList();
    void SetAllStaves(twobyte select);

private:
    // The record's staves as list rows (row = position in the document's list).
    void SelectStoredStaves();
    void OnSlotChosen(OpaqueCocoaWindow* window);
    void OnPercentageChosen(OpaqueCocoaWindow* window);
    // A save-settings dialog over this one, the owner's record kept as it was.
    void SaveSettings(OpaqueCocoaWindow* window);

    Holmar* m_owner;
    TaviListBoxInt<int> m_list{12, 1}; // the document's staves, data = staff id
    TaviEditUnicodeText m_nameEdit{4};
    TaviRadioButton m_staves{5, 7};
    TaviCheckBox m_applyPctg{15};
    TaviCheckBox m_showNames{17};
    TaviEditNumber m_customZoom{19};
    twobyte m_lastSlot = 0;   // item 14 as last chosen
    twobyte m_lastChoice = 0; // item 16 as last chosen
};
