// TindleDeleteDlg: Tindle's modal range dialog. It chooses the regions the range actions work on
// (all, the last one, or a chosen run of them) and the measures they are held to. It changes the
// plug-in's options only when closed with OK.
#pragma once

#include "runtime/TaviDialog.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"

class Tindle;

class TindleDeleteDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 20102;

    TindleDeleteDlg(Tindle& owner, twobyte resourceID, const eUniChar16* title);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The range mode, the chosen regions (mode 2 only) and the measure filters into the options.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // Items 13 and 15; any other item is an application error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const override;
    // The region numbers of the chosen range (in use with its radio button): what their options
    // words hold; the measure of each filter that is on: a measure.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;

private:
    // A region number typed in item 7 or 9: a new one selects the chosen-range mode.
    void OnRegionNumber(OpaqueCocoaWindow* window, long item);
    // A region chosen in popup 10 or 11 goes into item 7 or 9 and selects the chosen-range mode.
    void OnRegionChosen(OpaqueCocoaWindow* window, long item);

    Tindle* m_owner;
    int m_firstShown = 0;  // the first region number shown (item 7)
    int m_lastShown = 0;   // the last region number shown (item 9)
    int m_fromMeasure = 0; // item 13
    int m_upToMeasure = 0; // item 15
    TaviEditMeasText m_fromEdit{13};
    TaviEditMeasText m_upToEdit{15};
    TaviPopupMeasNumRegionsList m_firstPopup{10};
    TaviPopupMeasNumRegionsList m_lastPopup{11};
};
