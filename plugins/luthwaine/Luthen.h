// Luthen: the layer merge.
//
// A modeless plug-in that moves the music of one layer, or of every other layer in turn, into a
// destination layer, measure by measure and staff by staff within the selection. A destination
// note and a source note of the same position and durations become one chord; a run of
// destination rests that the source fills exactly is replaced by copies of the source's entries.
// The source entries taken become rests (optionally hidden) and hand their entry details, tie
// ends and smart-shape ends to the entries that received them; expressions of the source layer
// that tracked them follow them into the destination layer. The selection can be rebeamed after
// each measure.
#pragma once

#include "LuthenConfig.h"

#include "entries/TaviPopupLayerList.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

class TaviRegion;
class TaviTGFPtr;
class TaviEntryPtr;

class Luthen : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 22000;
    static constexpr twobyte kSameLayersAlertID = 22002;
    static constexpr twobyte kNoSelectionAlertID = 22003;
    static constexpr twobyte kNothingSelectedTextID = 22004;
    // Details moved onto a chord's receiving entry (the source keeps its tuplets) and onto the
    // copies that fill a run of rests (tuplets too).
    static constexpr uint64_t kChordDetailMask = 0x30F6FFFE;
    static constexpr uint64_t kRestRunDetailMask = 0x30F6FFFF;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Luthen(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    // Once per document of a run: shows the destination layer through the host's layer commands
    // when the options ask for it.
    twobyte ProcessStartDocument() override;
    // Merges the chosen source layers of one cell into the destination, then rebeams.
    twobyte ProcessMeas(twobyte slot, twobyte staff, twobyte measure, utwobyte system) override;
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    twobyte DoAllDocuments() override { return 0; }
    twobyte DoAllParts() const override { return 0; }

    // ---- The window (LuthenWindow.cpp) ----
    enum Item : twobyte {
        kApply = 1,
        kClose = 2,
        kSelectionText = 3,
        kSourcePopup = 5,
        kDestinationPopup = 7,
        kNoPreparation = 8,
        kPrepareDocument = 9,
        kSaveSettings = 10,
        kRebeamBox = 11,
        kHideBox = 12,
    };
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Shows the selection in words and updates the apply button.
    void OnSelectionChanged(OpaqueCocoaWindow* window) override;
    // Apply is enabled only for two different layers and a selection.
    void EnableDisable(OpaqueCocoaWindow* window);
    // Takes the controls and runs the merge over the current document.
    void OnGo(OpaqueCocoaWindow* window, bool& dismissed);

    // The merge of one cell (staff, measure) of the work region from source into destination.
    tbool Luthwaine(twobyte staff, twobyte measure, twobyte sourceLayer, twobyte destinationLayer);
    // The next run of destination rests from slot from on (first slot, entry count and summed
    // duration; a run past the last entry starts at the entry count with count 0).
    tbool NextRestChunk(const TaviTGFPtr& destination, const TaviTGFPtr& source, twobyte from, twobyte& first,
                        twobyte& count, fourbyte& duration) const;
    // The source entries that start exactly at position and end exactly at position + duration.
    static tbool SourceChunk(const TaviTGFPtr& source, fourbyte position, fourbyte duration, twobyte& first,
                             twobyte& count);
    // 0 for the plug-in's own item, else whether the saved setting skips its options.
    static twobyte NeedSelRegion(twobyte menuIndex);

    LuthenConfig& Config() { return m_config; }
    const LuthenConfig& Config() const { return m_config; }

private:
    // What one cell's merge collects: the entry numbers that received music and the source
    // entries (grace notes) to delete.
    struct CellMerge;

    // The region the walk works on, in the current document.
    TaviRegion WorkTaviRegion() const;
    // Step by step through one cell; false stops the run.
    bool MergeChords(CellMerge& cell, TaviTGFPtr& source, TaviTGFPtr& destination) const;
    bool FillEmptyDestination(CellMerge& cell, const TaviTGFPtr& source, TaviTGFPtr& destination) const;
    bool FillRestRuns(CellMerge& cell, TaviTGFPtr& source, TaviTGFPtr& destination) const;
    bool ReplaceRestRun(CellMerge& cell, TaviTGFPtr& source, TaviTGFPtr& destination, twobyte first, twobyte count,
                        twobyte sourceFirst, twobyte sourceCount) const;
    // The taken source entry becomes a rest of its notated duration (hidden when asked); a grace
    // note goes into the set to delete.
    void TurnIntoRest(CellMerge& cell, TaviEntryPtr& entry) const;
    // Moves the source layer's expressions that track a receiving entry to the destination layer.
    bool MoveTrackingExpressions(const CellMerge& cell, const TaviTGFPtr& destination) const;

    TaviVarStringUtf16 m_name;                                // localized plug-in name
    TaviPopupLayerList m_sourcePopup{kSourcePopup};           // every other layer, then each layer
    TaviPopupLayerList m_destinationPopup{kDestinationPopup}; // each layer
    TaviRadioButton m_prepareRadios{kNoPreparation, kPrepareDocument};
    TaviCheckBox m_rebeamBox{kRebeamBox};
    TaviCheckBox m_hideBox{kHideBox};
    LuthenConfig m_config{}; // the options
};
