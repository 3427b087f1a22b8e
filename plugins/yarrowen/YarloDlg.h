// YarloDlg: the options dialog of the multimeasure rest commands (resource 21700).
//
// It shows every field of the options and writes them back on OK. Four buttons act on the
// document at once, each in an undoable edit of its own: reload the appearance from the
// document's rest preferences (into the dialog only), pick the rest shape, pick the count-number
// font, and save the shown options as a named saved setting.
#pragma once

#include "YarloConfig.h"
#include "YarloControls.h"

#include "runtime/TaviDialog.h"

#include <memory>
#include <vector>

class Yarlo;

class YarloDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 21700;
    static constexpr fourbyte kShapeTitleID = 21710;
    static constexpr fourbyte kNumberFontUndoID = 21711;
    static constexpr fourbyte kShapeToEveryRestID = 21712;

    YarloDlg(Yarlo& owner, twobyte resourceID, const eUniChar16* plugInName);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The edits that are not greyed, each with what its options field holds.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // Items 25 and 11 change which items are enabled.
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    twobyte ExtraDisplayBits() const override { return 0; }

    void EnableDisable(OpaqueCocoaWindow* window);
    // The appearance items from the document's rest preferences; the options change only on OK.
    void RevertSettingsFromDoc(OpaqueCocoaWindow* window);
    // The shape of new rests (and, when the user agrees, of every rest) in the document.
    tbool OnUpdateShape() const;
    // The count-number font in the document, its category and its count numbers.
    tbool OnUpdateNumberFont();

private:
    // A check box bound to a 16-bit field of the options.
    struct Box {
        twobyte item;
        int16_t YarloConfig::*field; // null: a flag bit of offset 18
        std::unique_ptr<TaviCheckBox> control;
    };
    // An edit bound to a 16-bit field of the options.
    struct Edit {
        twobyte item;
        int16_t YarloConfig::*field;
        std::unique_ptr<TaviEditNumber> control;
        TaviEditRange range; // the numbers the field holds, as the edit shows them
    };

    TaviCheckBox* FindBox(long item) const;
    TaviEditNumber* FindEdit(long item) const;
    bool IsOn(long item) const;
    // A disabled box shows off and shows its remembered value again when enabled.
    void EnableBox(long item, bool enable) const;
    void EnableEdit(long item, bool enable) const;
    // The box keeps the state its control shows now.
    void TakeShownState(long item) const;
    void SetEdit(long item, int value) const;

    Yarlo* m_owner;
    std::vector<Box> m_boxes;
    std::vector<Edit> m_edits;
};
