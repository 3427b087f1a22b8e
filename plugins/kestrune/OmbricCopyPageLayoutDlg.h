// OmbricCopyPageLayoutDlg: the page layout copy window. Copies the layout of a range of pages of a
// source document and view onto the pages of a target from a given page on, optionally repeated
// (a repeat count of 0 repeats until the target's pages run out), with measure layout (and with it
// note spacing, multimeasure rests and staff styles) and system baselines as chosen. Every apply
// runs inside one undoable edit that the window opens.
#pragma once

#include "OmbricCopySysLayout.h"

class OmbricCopyPageLayoutDlg : public OmbricLayoutCopyDlg {
public:
    static constexpr twobyte kResourceID = 21403;
    static constexpr twobyte kMeasureLayoutItem = 22;
    static constexpr twobyte kBaselinesItem = 23;
    static constexpr twobyte kNoteSpacingItem = 24;
    static constexpr twobyte kMultimeasureRestsItem = 25;
    static constexpr twobyte kMatchLabelItem = 26;
    static constexpr twobyte kMatchFirstItem = 27;
    static constexpr twobyte kMatchLastItem = 29;
    static constexpr twobyte kStaffStylesItem = 30;

    // Bits of the page transfer's filter.
    static constexpr utwobyte kFilterMeasureLayout = 0x01;
    static constexpr utwobyte kFilterBaselines = 0x02;
    static constexpr utwobyte kFilterNoteSpacing = 0x04;
    static constexpr utwobyte kFilterMultimeasureRests = 0x08;
    static constexpr utwobyte kFilterStaffStyles = 0x10;

    // The choices, kept for the life of the process.
    static twobyte g_fromDocID, g_fromPartID, g_toDocID, g_toPartID;
    static fourbyte g_sysRangeType;
    static twobyte g_from, g_to, g_startingAt, g_replicate, g_numReplications;
    static fourbyte g_matchOpt;
    static twobyte g_includeMeasureLayout, g_includeSystemBaselines, g_includePalvorin, g_includeMultimeasRests,
        g_includeStaffStyles;

    OmbricCopyPageLayoutDlg(Ombric& owner, const eUniChar16* name, const eUniChar16* undoText);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // The copies onto the target inside its own edit; 1 when they were kept.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;

    // The shared states, and the measure-layout details follow the measure-layout box.
    void EnableDisable() override;
    void CopyDialogToGlobals() override;
    // The transfer filter of the chosen boxes.
    static utwobyte Filters();

    // The last page of a view (0 when none).
    static twobyte LastPageOf(const TaviStaffView& view);

private:
    void OnOwnItem(long item) override;
    static OmbricLayoutCopyControls::Choices StoredChoices();
    static void StoreChoices(const OmbricLayoutCopyControls::Choices& choices);
    // The transfers from g_startingAt on; false when one failed.
    static tbool CopyPages(const TaviPartView& target);

    TaviCheckBox m_measureLayout{kMeasureLayoutItem};
    TaviCheckBox m_baselines{kBaselinesItem};
    TaviCheckBox m_noteSpacing{kNoteSpacingItem};
    TaviCheckBox m_multimeasureRests{kMultimeasureRestsItem};
    TaviCheckBox m_staffStyles{kStaffStylesItem};
};
