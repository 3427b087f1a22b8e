// OmbricResizeStavesDlg: the staff-resize window. Its apply sets the size of the selected staves
// in every staff system the selection touches.
#pragma once

#include "OmbricModelessDialog.h"

#include "runtime/TaviGenericControl.h"

#include <vector>

class OmbricResizeStavesDlg : public OmbricModelessDialog {
public:
    static constexpr twobyte kResourceID = 21405;
    static constexpr twobyte kNameID = 21481;

    // name: the localized window name.
    OmbricResizeStavesDlg(Ombric& owner, const eUniChar16* name);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // Keeps whether the host has a selection; with one, shows the size of its first staff in the
    // system that holds its first measure.
    void OnSelectionChanged(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The size: a percent the staff reduction's 16-bit word holds, above 0.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // Sets the size of the work region's staves in each system from the one that holds its first
    // measure to the one that holds its last; outside page view only after the user agreed.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;

    // Apply follows whether there is a selection.
    void EnableDisable(OpaqueCocoaWindow* window);
    // The size the number field shows, as a fraction (75 percent: 0.75).
    void CopyDialogToGlobals(OpaqueCocoaWindow* window);

    long double Size() const { return m_size; }

private:
    // Sets the size of the work region's staves in system number; false with an error pending.
    tbool ResizeSystem(twobyte number);

    long double m_size = 1.0L;    // the staff size as a fraction; 1.0 = 100 percent
    twobyte m_hasSelection = 0;   // the host had a selection at the last report
    TaviEditNumber m_sizeEdit{4}; // the size in percent
};
