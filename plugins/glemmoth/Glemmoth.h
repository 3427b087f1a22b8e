// Glemmoth: the selective copy.
//
// A modeless plug-in that copies chosen kinds of detail from a stored source region onto the
// current selection: entry details entry by entry onto the target entry at the same rhythmic
// position and layer, measure items measure by measure. The source repeats cyclically over the
// target, in time and across staves. Two further commands clear or relink the chosen kinds in the
// target alone. Each command is one undoable host edit with a mass-edit progress; a failure or a
// cancel stops the walk and cancels the edit.
#pragma once

#include "GlemmothConfig.h"

#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"
#include "score/TaviRegion.h"

#include <cstdint>
#include <functional>

class TaviEnigmaCache;
class TaviMassEditProgress;

class Glemmoth : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 20500;
    // Alerts: no source taken; source part gone or unreadable; source changed (continue?); no
    // document or selection to copy onto; chords with a source in another part; source changed
    // in a document with parts; no document or selection to clear or relink; clear and relink
    // undo names; relink choice mismatch.
    static constexpr twobyte kNoSourceAlertID = 20501;
    static constexpr twobyte kSourceGoneAlertID = 20502;
    static constexpr twobyte kSourceChangedAlertID = 20503;
    static constexpr twobyte kNoTargetAlertID = 20504;
    static constexpr twobyte kClearUndoID = 20505;
    static constexpr twobyte kChordsOtherPartAlertID = 20506;
    static constexpr twobyte kSourceChangedPartsAlertID = 20507;
    static constexpr twobyte kNoClearTargetAlertID = 20508;
    static constexpr twobyte kRelinkUndoID = 20511;
    static constexpr twobyte kRelinkMismatchAlertID = 20513;
    // Units of the source description, terminator excluded.
    static constexpr size_t kDescUnits = 512;

    enum ProcessTargetWithoutSourceCommand : twobyte { kClear = 0, kRelink = 1 };

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Glemmoth(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    // The framework's remembered answers, then those of the no-source, source-changed and chords
    // questions.
    void ResetAlerts() const override;
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    // The selection at invocation becomes the source, then the window opens.
    twobyte DoDialog(EREGION* selection, EREGION* wholeDocument) override;
    // Copies at once when the options say so and the copy succeeds (1); else brings the window back.
    twobyte ReInvoke() override;
    // Every command runs from the window.
    twobyte DoAllDocuments() override { return 0; }

    // ---- The window (GlemmothWindow.cpp) ----

    // Window items.
    static constexpr long kCopyButton = 1;
    static constexpr long kCloseButton = 2;
    static constexpr long kClearButton = 3;
    static constexpr long kCollapseButton = 4;
    static constexpr long kTakeSourceButton = 5;
    static constexpr long kSourceText = 6;
    static constexpr long kBeatChartBox = 7;
    static constexpr long kChordsBox = 18;
    static constexpr long kNoteGroupBox = 22;
    static constexpr long kStemBeamGroupBox = 24;
    static constexpr long kCheckAllButton = 28;
    static constexpr long kClearAllButton = 29;
    static constexpr long kOptionsButton = 30;
    static constexpr long kRelinkButton = 31;
    static constexpr long kStaffStylePopup = 36;
    // Captions of the collapse button while expanded / collapsed; the staff-style popup's texts.
    static constexpr twobyte kCollapseCaptionID = 20550;
    static constexpr twobyte kExpandCaptionID = 20551;
    static constexpr twobyte kStaffStyleTextsID = 20540;
    static constexpr twobyte kOptionsDialogID = 20501;
    static constexpr twobyte kStemBeamDialogID = 20502;
    static constexpr twobyte kNoteDialogID = 20503;

    void OnInitializeWindowSize(OpaqueCocoaWindow* window) override;
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // Every change of a control goes into the options at once.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Boxes 22 and 24 can stay checked only while some option of their group is set.
    tbool CheckBoxCanBeChecked(OpaqueCocoaWindow* window, long item) const override;
    // The note dialog for box 22, the stem and beam dialog for box 24; null (an application error)
    // for any other item.
    TaviDialog* CheckBoxDialog(OpaqueCocoaWindow* window, long item) override;
    // The framework's tick, then the enabled states.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;
    void EnableDisable(OpaqueCocoaWindow* window);
    // Sets every plain box of the window to value; checking all also turns on a whole group
    // whose options are all off.
    void ChangeAllCheckBoxVals(OpaqueCocoaWindow* window, twobyte value);
    // The window keeps its width and takes the height of its state; the collapse button's caption
    // follows.
    void CollapseExpandWindow(OpaqueCocoaWindow* window);
    // Shows the source's description in item 6 (empty without a source); then EnableDisable. A
    // null window means the object's shown window.
    void ShowSourceRegion(OpaqueCocoaWindow* window);
    twobyte Collapsed() const { return m_collapsed; }

    // ---- Kind masks ----
    ufourbyte MeasMoveFlags(twobyte pass) const;
    // pass -1: both passes.
    uint64_t EntryMoveFlags(twobyte pass) const;
    tbool SecondPassRequired() const;

    // ---- Copy steps ----
    tbool MoveEntry(const TaviEntryPtr& source, TaviEntryPtr& target, twobyte create, twobyte* changed);
    tbool MoveMeas(const TaviRegion& source, fourbyte sourceDuration, const TaviRegion& target, fourbyte offset,
                   twobyte create, TaviEnigmaCache& cache);

    // ---- Commands ----
    tbool ProcessTargetWithSource(twobyte create);
    tbool ProcessTargetWithoutSource(ProcessTargetWithoutSourceCommand command, twobyte ownEdit);
    tbool ProcessTargetEntry(ProcessTargetWithoutSourceCommand command, TaviEntryPtr& entry, twobyte* changed) const;
    tbool ProcessTargetMeas(ProcessTargetWithoutSourceCommand command, const TaviRegion& region) const;

    // ---- Source ----
    void SetSourceRegion(const EREGION* region);
    void GetSourceRegion(OpaqueCocoaWindow* window);
    tbool VerifyRegion(OpaqueCocoaWindow* window);
    tbool OnGo(OpaqueCocoaWindow* window, bool& dismissed);
    tbool OnClear(OpaqueCocoaWindow* window);
    tbool OnRelink(OpaqueCocoaWindow* window);

    GlemmothConfig& Config() { return m_config; }
    const GlemmothConfig& Config() const { return m_config; }
    const TaviRegion& SourceRegion() const { return m_source; }
    twobyte SourceStored() const { return m_sourceStored; }
    const eUniChar16* SourceDescription() const { return m_sourceDesc; }
    twobyte Pass() const { return m_pass; }

private:
    // One (target slot, layer) of a walk: the slot, the layer and whether it is the first shown one.
    using SlotLayerVisit = std::function<bool(twobyte slot, twobyte layer, bool firstLayer)>;
    // Visits every slot of target with each shown layer (only the first when allLayers is 0);
    // false at the first visit that fails.
    static tbool ForEachSlotLayer(const TaviRegion& target, tbool allLayers, const SlotLayerVisit& visit);
    // One (slot, layer) of the copy: the source repeated over the target slot.
    bool CopySlotLayer(TaviRegion& source, fourbyte sourceDura, TaviRegion& target, twobyte slot, twobyte layer,
                       bool firstLayer, TaviEnigmaCache& cache, TaviMassEditProgress& progress, twobyte create,
                       twobyte* changed);
    // The entries of the source's current frame of layer onto the target at accumulated.
    bool CopyFrameEntries(TaviRegion& source, TaviRegion& lookup, twobyte layer, fourbyte accumulated,
                          TaviEnigmaCache* cache, twobyte create, twobyte* changed);
    // One (slot, layer) of clear or relink.
    bool ClearSlotLayer(ProcessTargetWithoutSourceCommand command, TaviRegion& target, twobyte slot, twobyte layer,
                        bool firstLayer, TaviMassEditProgress& progress, twobyte* changed);
    // Steps one visit of a walk reports to the progress.
    twobyte ProgressStep() const;
    // The stored description is cleared and shown again.
    void ForgetSourceDescription(OpaqueCocoaWindow* window);
    // The source's long description read in its own part view (empty when that part is gone).
    void DescribeSource(eUniChar16* text, size_t units) const;
    // The source lies in the current document and part.
    bool SourceInCurrentView() const;
    // The options dialog, modal; its save-settings button then opens the save-settings dialog.
    void RunOptionsDialog(OpaqueCocoaWindow* window);
    // Fills the staff-style popup and selects the entry of the options.
    void InitStaffStylePopup(OpaqueCocoaWindow* window);
    // The relink choice mismatch question; false when answered No.
    bool AcceptRelinkChoice();

    GlemmothConfig m_config{};                    // the options
    TaviRegion m_source;                          // the source region with its document
    eUniChar16 m_sourceDesc[kDescUnits + 1] = {}; // its description; empty when none is known
    TaviVarStringUtf16 m_name;                    // localized plug-in name
    twobyte m_pass = 0;                           // 0 or 1 during a copy, read by the mask builders
    twobyte m_sourceStored = 0;                   // a source region has been taken
    twobyte m_chordsLeftOut = 0;                  // during a copy: chords were not cached from the source's view
    twobyte m_collapsed = 0;                      // the window shows its upper part only
    int m_collapsedHeight = 0;                    // window heights of the two states (title bar included)
    int m_expandedHeight = 0;
    fourbyte m_popupValue = 0; // the staff-style popup's entry last seen (from 1)
};
