// Bexal: the numeric smart-shape editor.
//
// A modeless plug-in that lists the smart shapes of the selected measures (whole shapes, and in
// page view the pieces of shapes that cross system breaks), and applies typed anchors, positions
// and offsets to the chosen shape or, by choice, to every listed shape or those of its type. Two
// actions flip the chosen shape and make it horizontal.
#pragma once

#include "BexalConfig.h"

#include "markings/TaviSmartShape.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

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

    BexalConfig m_config{};
    BexalFields m_fields;
    std::vector<TaviSmartShape> m_shapes;
    size_t m_selected = 0;
    fourbyte m_leftG = 0; // the chosen shape's new ends in global EDU, during an apply
    fourbyte m_rightG = 0;
    TaviVarStringUtf16 m_name;
};
