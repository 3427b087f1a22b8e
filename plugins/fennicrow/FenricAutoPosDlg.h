// FenricAutoPosDlg: the tuplet positioner's modal sub-dialog for the automatic placement: the side
// choice, the clearances, the staff limits and the slope options. OK writes them into the
// plug-in's options; cancel leaves the options as they were.
#pragma once

#include "runtime/TaviDialog.h"

class Fenric;

class FenricAutoPosDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 20401;

    // Items.
    static constexpr long kOK = 1;
    static constexpr long kCancel = 2;
    static constexpr long kSideLabel = 3;
    static constexpr long kSide = 4;
    static constexpr long kStemClearance = 6;
    static constexpr long kNoteClearance = 8;
    static constexpr long kNoteSideMiddle = 9;
    static constexpr long kStaffLimit = 11;
    static constexpr long kNoteSideStaffClear = 13;
    static constexpr long kStemSideStaffClear = 15;
    static constexpr long kLimitSlope = 16;
    static constexpr long kMaxAngle = 17;
    static constexpr long kLimitOnlyJagged = 18;
    static constexpr long kOffsetPerDegree = 19;
    static constexpr long kPerDegree = 20;
    static constexpr long kOffsetOnlyJagged = 21;
    static constexpr long kFlatWithRest = 22;
    static constexpr long kSlopeOn = 23;

    // Titled with the plug-in's name; its position is kept under that name.
    explicit FenricAutoPosDlg(Fenric& owner);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // Every control into its word of the plug-in's options.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The remembered values of the angle and the per-degree box; any other item is an application
    // error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // The distances (what their words hold) and, while the slope is on, the angle (0-89 degrees)
    // and the offset per degree.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // The angle as a whole number; other items in EVPU.
    fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const override;
    // The slope options only while the slope is on.
    void EnableDisable(OpaqueCocoaWindow* window);

private:
    Fenric* m_fenric;
    int m_maxAngleValue = 0;  // whole degrees
    int m_perDegreeValue = 0; // EVPU
};
