// OmbricMoveExpsDlg: the expression move window. Moves the expressions and smart-shape ends that
// stand at one point of the music (a measure and an EDU position) to another point; with the
// all-in-range option, everything of the source measure inside the selection moves by the
// distance between the two points. Score view only.
#pragma once

#include "OmbricModelessDialog.h"

#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"
#include "score/TaviRegion.h"

class OmbricMoveExpsDlg : public OmbricModelessDialog {
public:
    static constexpr twobyte kResourceID = 21404;
    static constexpr twobyte kApplyItem = 1;
    static constexpr twobyte kCloseItem = 2;
    static constexpr twobyte kFromMeasureItem = 5;
    static constexpr twobyte kFromUnitItem = 6;
    static constexpr twobyte kFromPositionItem = 7;
    static constexpr twobyte kToMeasureItem = 10;
    static constexpr twobyte kToUnitItem = 11;
    static constexpr twobyte kToPositionItem = 12;
    static constexpr twobyte kExpressionsItem = 14;
    static constexpr twobyte kSmartShapesItem = 15;
    static constexpr twobyte kAllInRangeItem = 16;
    static constexpr twobyte kPartNoteItem = 17;

    // The choices, kept for the life of the process.
    static twobyte g_doExpressions;
    static twobyte g_doSmartShapes;
    static twobyte g_doAllInRange;

    OmbricMoveExpsDlg(Ombric& owner, const eUniChar16* name);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    void OnSelectionChanged(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // Moves what stands at the from point; 1 when the move ran, 0 when there was nothing to do.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;

    void EnableDisable();
    // The to measure exists; otherwise alert 21426 and false.
    bool Validate();
    void CopyDialogToMembers();

    // The points and the selection the move works with (set by the window; tests set them too).
    void SetPoints(twobyte fromMeasure, fourbyte fromPos, twobyte toMeasure, fourbyte toPos);
    void SetSelection(const EREGION& selection, bool real, bool allInRangeEnabled);

private:
    // The points from a selection: its start, and its end measure at the position after its end.
    void PointsFrom(const TaviRegion& selection);
    // Shows the points in the measure and position fields.
    void ShowPoints();
    // The all-in-range box may be used: a real selection in one measure that holds the from point.
    bool AllInRangeAllowed() const;
    // Where (measure, position) of staff lands: the to point shifted by offset EDU.
    bool Target(twobyte staff, fourbyte offset, bool keepMeasureEnd, twobyte& measure, fourbyte& position) const;
    void MoveExpressions(bool rangeMode);
    void MoveSmartShapeEnds(bool rangeMode);

    twobyte m_fromMeasure = 1;
    fourbyte m_fromPos = 0;
    twobyte m_toMeasure = 1;
    fourbyte m_toPos = 0;
    twobyte m_allInRangeEnabled = 0; // the all-in-range box was enabled at apply
    TaviRegion m_selection;          // the selection the window last saw
    bool m_realSelection = false;    // it was a real selection (not the whole document)

    TaviEditMeasText m_fromMeasureEdit{kFromMeasureItem};
    TaviPopupListInt<int> m_fromUnit;
    TaviEditTimeEDU m_fromPosition{kFromPositionItem};
    TaviEditMeasText m_toMeasureEdit{kToMeasureItem};
    TaviPopupListInt<int> m_toUnit;
    TaviEditTimeEDU m_toPosition{kToPositionItem};
    TaviCheckBox m_expressions{kExpressionsItem};
    TaviCheckBox m_smartShapes{kSmartShapesItem};
    TaviCheckBox m_allInRange{kAllInRangeItem};
    TaviGenericControl m_partNote{kPartNoteItem};
    TaviGenericControl m_apply{kApplyItem};
};
