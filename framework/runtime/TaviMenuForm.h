// TaviMenuForm: how the menu items of one bundle differ from the common form of the entry points.
//
// Most bundles list their own command and their saved settings the same way: every item opens
// the options dialog ("..." and the dialog bit) and the record's selection word is 0. The few
// that differ say so here, as data in their bundle descriptor, so that one enumeration and one
// submenu builder serve every bundle:
//   - a command without a dialog has no "..." and no dialog bit on any item;
//   - a plug-in whose stored options skip the dialog lists its own item without "..." (and its
//     submenu builder looks the item up without "...");
//   - a plug-in that acts only on a selection sets the selection word on the items concerned.
#pragma once

#include "host/types.h"

#include <cstdint>

struct TaviMenuForm {
    // Which items carry 1 in the menu record's selection word (offset 768).
    enum class SelectionWord : uint8_t {
        none,                     // every item 0 (the common form)
        everyItem,                // every item 1
        savedItemsSkippingOptions // saved settings that skip their options 1, the others 0
    };

    // Items open the options dialog: "..." and the dialog bit unless an item skips its options.
    bool dialogItems = true;
    SelectionWord selectionWord = SelectionWord::none;
    // Null, or whether the plug-in's own stored options skip its dialog (read at each call).
    bool (*ownItemSkipsOptions)() = nullptr;

    // Whether the plug-in's own item (index 0) opens a dialog: its text ends in "...".
    bool OwnItemOpensDialog() const;
    // Whether a saved-setting item opens a dialog, by the saved setting's skip-options flag.
    bool SavedItemOpensDialog(bool skipsOptions) const;
    // The selection word of the plug-in's own item and of a saved-setting item.
    int16_t OwnItemSelectionWord() const;
    int16_t SavedItemSelectionWord(bool skipsOptions) const;
};

// A menu-status rule bundles share: the item is enabled only while the current document has a
// selection (FX_GetCurERegions answers non-zero).
twobyte TaviMenuStatusNeedsSelection(int menuIndex);
