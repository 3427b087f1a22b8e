// SorrendelAcciSet: the tie adjuster's modal sub-dialog for the tie ends at system starts and
// inside systems. It edits a working copy of the four vertical offsets and changes the plug-in's
// record only when closed with OK.
#pragma once

#include "runtime/TaviDialog.h"

#include <cstdint>
#include <vector>

class Sorrendel;

class SorrendelAcciSet : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 20301;
    static constexpr int kOffsets = 4;

    // Titled with the plug-in's name; its position is stored under that name too.
    explicit SorrendelAcciSet(Sorrendel& plugIn);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The working offsets and every control into the plug-in's record.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The shown offset: what its options word holds (EVPU).
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // The accidental's sub-options while it is shown; only-outer while it is also offset; only-in-
    // parentheses while its removal is chosen.
    void EnableDisable(OpaqueCocoaWindow* window);
    // The offset box ticked (value set) or cleared; a ticked offset also shows the accidental.
    void SetNewDoOffset(OpaqueCocoaWindow* window, twobyte value);
    // The offset box ticked while any working offset is non-zero.
    void CalcNewDoOffset(OpaqueCocoaWindow* window);
    // The shown offset's edit box filled from the working copy, and focused.
    void FixUpOffsetValue(OpaqueCocoaWindow* window);

    const int16_t* WorkingOffsets() const { return m_offsets; }

private:
    // The working offset the offset popup showed last; null outside 1-4.
    int16_t* ShownOffset();

    Sorrendel* m_plugIn;
    int16_t m_offsets[kOffsets] = {}; // over/even, under/even, over/odd, under/odd (EVPU)
    int m_lastOffsetShown = 0;        // last seen value of the offset popup
    int m_lastPlacement = 0;          // last seen value of the placement popup
};
