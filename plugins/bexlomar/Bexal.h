// Bexal: the numeric smart-shape editor.
//
// A modeless plug-in that lists the smart shapes of the selected measures (whole shapes, and in
// page view the pieces of shapes that cross system breaks), and applies typed anchors, positions
// and offsets to the chosen shape or, by choice, to every listed shape or those of its type. Two
// actions flip the chosen shape and make it horizontal.
#pragma once

#include "BexalConfig.h"
#include "BexalControls.h"

#include "markings/TaviSmartShape.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <vector>

class TaviRegion;

class BexalBase : public TaviModeless {
public:
    // The framework opens no host edit around the apply action: the editor opens its own.
    BexalBase(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* unused, const eUniChar16* name);
};

// The values the window shows for the chosen shape; the window keeps them current and the apply
// engine reads them when it uses them.
struct BexalFields {
    twobyte leftMeasure = 0;  // left anchoring measure
    fourbyte leftPos = 0;     // left position (staff EDU)
    twobyte leftX = 0;        // left end's horizontal offset
    twobyte leftY = 0;        // left end's vertical offset
    twobyte rightMeasure = 0; // right anchoring measure
    fourbyte rightPos = 0;    // right position (staff EDU)
    twobyte rightX = 0;
    twobyte rightY = 0;
};

class Bexal : public BexalBase {
public:
    static constexpr twobyte kBaseID = 21900;
    static constexpr twobyte kDescriptionID = 21902;
    static constexpr fourbyte kFlipUndoID = 21904;
    static constexpr fourbyte kMakeHorizontalUndoID = 21905;
    // The search stops before the next measure once the list holds this many shapes.
    static constexpr size_t kMaxListed = 100;

    Bexal(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return BexalConfig::kSize; }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    twobyte DoPlugIn(EREGION*, EREGION*) override;
    twobyte DoAllDocuments() override { return 0; }
    void OnSelectionChanged(OpaqueCocoaWindow* window) override;
    void OnUndoOcurred(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;

    // ---- The window (BexalWindow.cpp) ----

    // Window items.
    enum Item : twobyte {
        kApply = 1,
        kClose = 2,
        kShapePopup = 4,
        kLeftMeasure = 7,
        kLeftFormat = 8,
        kLeftPos = 9,
        kLeftX = 11,
        kLeftY = 13,
        kRightMeasure = 16,
        kRightFormat = 17,
        kRightPos = 18,
        kRightX = 20,
        kRightY = 22,
        kMakeHorizontal = 24,
        kApplyHorizontal = 25,
        kListUnattached = 26,
        kListAttached = 27,
        kApplyVertical = 28,
        kHorizontalTargets = 29,
        kVerticalTargets = 30,
        kKeepVertical = 31,
        kEditableMark = 32,
        kEndsFirst = 33, // radio items 33-35: both ends, the left end, the right end
        kEndsLast = 35,
        kFlip = 36,
    };
    static constexpr fourbyte kMakeHorizontalCaptionID = 21930;
    static constexpr fourbyte kNoteAttachedWarningID = 21903;

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // Close keeps the window's settings (SaveWindowSettings).
    void StoreOnClose(OpaqueCocoaWindow* window) override;
    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    // The chosen shape's boxes in use: its offsets while it is editable (what their record words
    // hold), its positions typed in EDU while its anchors may change (not before the measure).
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // Shows the chosen shape, reloaded from the document when it still loads.
    void OnShapeSelect(OpaqueCocoaWindow* window);
    void EnableDisable(OpaqueCocoaWindow* window);
    // Refills the popup from the list and selects position (held to the list).
    void OnPopulateShapeList(OpaqueCocoaWindow* window, size_t position);
    // Takes the options shown, searches again and refills the popup at its position.
    void RebuildShapeList(OpaqueCocoaWindow* window);
    // The option controls into the options record.
    void SaveWindowSettings(OpaqueCocoaWindow* window);
    void SetMakeHorzCaption(OpaqueCocoaWindow* window);
    // The warning that shapes anchored to notes take only some changes: once per run of the host.
    void DoNoteAttachedWarning();

    // Rebuilds the list from the stored selection; empty without a real selection.
    void FindSmartShapes();
    // Applies the window's values; answers whether it succeeded.
    tbool ApplyChanges(tbool reload, fourbyte undoStringID);
    // The two buttons; each answers whether its apply succeeded.
    tbool OnFlip();
    tbool OnMakeHorizontal();

    BexalConfig& Config() { return m_config; }
    BexalFields& Fields() { return m_fields; }
    // The listed shapes (copies, each with its object kind), numbered from 1 by the window.
    std::vector<TaviSmartShape>& Shapes() { return m_shapes; }
    const std::vector<TaviSmartShape>& Shapes() const { return m_shapes; }
    // The chosen listed position, from 1 (0: none).
    size_t Selected() const { return m_selected; }
    void Select(size_t position) { m_selected = position; }

private:
    // The search over one measure of the region at the iterator's slot.
    void FindInMeasure(const TaviRegion& region);
    // Appends the pieces of a shape that spans systems the region covers (page view).
    void FindPieces(const TaviRegion& region, const TaviSmartShape& shape, tbool outOfRange);
    tbool CoversFirstSystemPiece(const TaviRegion& region, const TaviSmartShape& shape) const;
    tbool CoversLastSystemPiece(const TaviRegion& region, const TaviSmartShape& shape) const;
    tbool CoversMiddlePiece(const TaviRegion& region, const TaviSmartShape& shape, TaviSmartShape& piece) const;
    tbool Listable(const TaviSmartShape& shape) const;

    // The apply engine, one listed shape at a time (BexalApply.cpp).
    enum class Outcome { skipped, committed, failed };
    Outcome ApplyTo(size_t position, tbool reload, const TaviSmartShape& chosen);
    void SetAnchors(TaviSmartShape& shape, bool left, bool right) const;
    void ApplyHorizontalSelected(TaviSmartShape& shape) const;
    void ApplyEnds(TaviSmartShape& shape) const;
    void ApplyVertical(TaviSmartShape& shape, bool selected) const;
    tbool FinishApply(twobyte previous, tbool ok);
    // Redraws and rebuilds the list, keeping the chosen position, after a button's apply.
    tbool AfterButton(tbool ok);

    // The values the edits show into the fields the apply engine reads.
    void ReadFields();
    void OnMeasureEdited(TaviEditMeasText& measure, TaviEditTimeEDU& position, twobyte staff);
    void OnFormatChosen(TaviPopupListInt<int>& format, TaviEditTimeEDU& position);
    void OnLeftYEdited(OpaqueCocoaWindow* window);
    // A targets popup's real change turns its apply check box on.
    void OnTargetsChosen(OpaqueCocoaWindow* window, TaviPopupListInt<int>& targets, TaviCheckBox& apply);
    void OnButtonAction(OpaqueCocoaWindow* window, long item);
    // The listed shape at the popup's position, prepared for editing; false when none.
    bool ChosenShape(TaviSmartShape& shape) const;
    // The eight edits of the chosen shape's values.
    std::array<TaviGenericControl*, 8> Edits() {
        return {&m_leftMeasure, &m_leftPos, &m_leftX, &m_leftY, &m_rightMeasure, &m_rightPos, &m_rightX, &m_rightY};
    }

    TaviShapePopupList m_popup{kShapePopup};
    TaviEditMeasText m_leftMeasure{kLeftMeasure};
    TaviPopupListInt<int> m_leftFormat{kLeftFormat, 0, 0, nullptr, 0, 0};
    TaviEditTimeEDU m_leftPos{kLeftPos};
    TaviEditEVPUUnits m_leftX{kLeftX};
    TaviEditEVPUUnits m_leftY{kLeftY};
    TaviEditMeasText m_rightMeasure{kRightMeasure};
    TaviPopupListInt<int> m_rightFormat{kRightFormat, 0, 0, nullptr, 0, 0};
    TaviEditTimeEDU m_rightPos{kRightPos};
    TaviEditEVPUUnits m_rightX{kRightX};
    TaviEditEVPUUnits m_rightY{kRightY};
    TaviCheckBox m_applyHorizontal{kApplyHorizontal};
    TaviCheckBox m_listUnattached{kListUnattached};
    TaviCheckBox m_listAttached{kListAttached};
    TaviCheckBox m_applyVertical{kApplyVertical};
    TaviPopupListInt<int> m_horizontalTargets{kHorizontalTargets, 0, 0, nullptr, 0, 0};
    TaviPopupListInt<int> m_verticalTargets{kVerticalTargets, 0, 0, nullptr, 0, 0};
    TaviCheckBox m_keepVertical{kKeepVertical};
    TaviRadioButton m_ends{kEndsFirst, kEndsLast};
    twobyte m_leftStaff = 0; // staves in whose context the positions are shown
    twobyte m_rightStaff = 0;

    BexalConfig m_config{};
    BexalFields m_fields;
    std::vector<TaviSmartShape> m_shapes;
    size_t m_selected = 0;
    fourbyte m_leftG = 0; // the chosen shape's new ends in global EDU, during an apply
    fourbyte m_rightG = 0;
    TaviVarStringUtf16 m_name;
};
