// The modal sub-dialogs of the selective copy's window: the note options, the stem and beam
// options and the general options. Each shows a part of the plug-in's options; OK writes the
// controls into them and cancel leaves them as they were (the options dialog's tolerance box
// excepted: a changed value is stored at once).
#pragma once

#include "GlemmothConfig.h"

#include "runtime/TaviDialog.h"

#include <cstddef>

class Glemmoth;

// One check box of a dialog and the options word it shows.
struct GlemmothBoxWord {
    long item;
    int16_t GlemmothConfig::*word;
};

namespace GlemmothBoxes {
// Sets each box from its word.
void Show(OpaqueCocoaWindow* window, const GlemmothConfig& config, const GlemmothBoxWord* boxes, size_t count);
// Reads each box into its word (0 or 1).
void Read(OpaqueCocoaWindow* window, GlemmothConfig& config, const GlemmothBoxWord* boxes, size_t count);
// Whether any of the words is set.
bool AnySet(const GlemmothConfig& config, const GlemmothBoxWord* boxes, size_t count);
// The box's state as 0 or 1.
twobyte Checked(OpaqueCocoaWindow* window, long item);
void Enable(OpaqueCocoaWindow* window, long item, bool enable);
} // namespace GlemmothBoxes

// The common part of the three: the plug-in they serve, OK and cancel.
class GlemmothSubDialog : public TaviDialog {
public:
    static constexpr long kOK = 1;
    static constexpr long kCancel = 2;

    // title: the plug-in's name, also the key of the dialog's stored position.
    GlemmothSubDialog(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title);

protected:
    Glemmoth& PlugIn() const { return m_plugIn; }

private:
    Glemmoth& m_plugIn;
};

// Accidental, cross-staff, dot and notehead alterations, ties and the tie modifier.
class GlemmothNoteAltDlg : public GlemmothSubDialog {
public:
    static constexpr long kTies = 7;
    static constexpr long kTieModifier = 8;
    static constexpr long kCheckAll = 9;
    static constexpr long kClearAll = 10;

    GlemmothNoteAltDlg(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Box 7 changed: box 8 follows it.
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    void EnableDisable(OpaqueCocoaWindow* window);
    void ChangeAllCheckBoxVals(OpaqueCocoaWindow* window, twobyte value);

    // Whether any note option the group box stands for is set (the tie modifier does not count).
    static bool StemBeamOptsRequested(const Glemmoth* plugIn);
    // Turns on every note option but the tie modifier.
    static void SetAllItemsInConfig(Glemmoth* plugIn);
};

// Beam, stem and flag alterations of entries.
class GlemmothStemBeamDlg : public GlemmothSubDialog {
public:
    static constexpr long kCheckAll = 16;
    static constexpr long kClearAll = 17;

    GlemmothStemBeamDlg(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Boxes 3-14; the last engine option (15) keeps its state.
    void ChangeAllCheckBoxVals(OpaqueCocoaWindow* window, twobyte value);

    // Whether any stem and beam option the group box stands for is set (not the last one).
    static bool StemBeamOptsRequested(const Glemmoth* plugIn);
    // Turns on every stem and beam option but the last engine option.
    static void SetAllItemsInConfig(Glemmoth* plugIn);
};

// Closing, re-choosing, tolerance, attribute, cells, expressions, clear-first, relink and rebeam
// options, with a save-settings button.
class GlemmothOptionsDlg : public GlemmothSubDialog {
public:
    static constexpr long kUseTolerance = 7;
    static constexpr long kTolerance = 8;
    static constexpr long kToleranceTrailer = 9;
    static constexpr long kAttributeOption = 10;
    static constexpr long kSaveSettings = 14;
    static constexpr long kRelinkOption = 15;
    // The host versions after which the attribute option is offered.
    static constexpr ufourbyte kAttributeOptionAfter = 0x7FFFFFF;

    GlemmothOptionsDlg(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title);

    // Box 7 and the trailer fitted to their captions, the edit placed between them.
    void OnInitializeWindowSize(OpaqueCocoaWindow* window) override;
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Checking box 7 by hand moves the focus to the tolerance.
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // The tolerance's holder; any other item is an application error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    // The tolerance as a whole number; other items in EVPU.
    fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const override;
    // The tolerance: what its options word holds, not below 0.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;

    // The save-settings button ended the dialog.
    bool SaveRequested() const { return m_saveRequested; }

private:
    int m_tolerance = 0;          // the tolerance box's last value
    bool m_saveRequested = false; // the save-settings button was used
};
