// Holmar: the staff-set keeper.
//
// The host offers eight staff sets, each showing a chosen list of staves in scroll view. Holmar
// keeps a named definition per set, per document and part, and recalls it: it writes the set's
// staff list into the host, switches to scroll view and that staff set, and can apply a view
// percentage. A definition takes the staves with entries in the selected measures, the selected
// staves, or a stored list. Built on the stack for each command (modal).
#pragma once

#include "HolmarConfig.h"

#include "runtime/Tavi.h"
#include "runtime/TaviVarString.h"

class Holmar : public Tavi {
public:
    static constexpr twobyte kNameID = 20700;
    static constexpr twobyte kSettingsID = 21600;
    static constexpr fourbyte kNotForThisDocAlertID = 20701;
    // Undo text of the plug-in's own item; + slot for the slot items.
    static constexpr fourbyte kUndoStringID = 20750;
    static constexpr twobyte kSlots = 8;
    // Host version from which the custom zoom applies.
    static constexpr ufourbyte kCustomZoomVersion = 0x1B300000;

    // The document and part the menu items were last named for.
    static twobyte m_lastDocID;
    static twobyte m_lastPartID;

    Holmar(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex);

    twobyte SettingsID() const override { return kSettingsID; }
    twobyte ConfigDataSize() override { return static_cast<twobyte>(m_config.Length()); }
    void* ConfigData() override { return m_config.Data(); }
    void ResetAlerts() const override;
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    twobyte MaxMenuIndex() const override { return kSlots; }
    twobyte DoDialog(EREGION* selection, EREGION* wholeDocument) override;
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;

    // Every stored staff exists in the current document; else whether the user goes on anyway.
    tbool HolmarIsForThisDoc();
    // The host command of a view percentage choice.
    static ufourbyte ViewPctgMenuItem(twobyte choice);
    // Writes slot position of list with staff at vertical and commits it (error pending on failure).
    static tbool CreateOneStaffInSet(twobyte list, twobyte position, twobyte staff, fourbyte vertical);
    // Writes the set's staves into its host list; the number written, -1 after a failure.
    twobyte ReplaceFinaleSet();
    // The slot the command works on: the record's (a slot item's own unless its dialog chose
    // another one).
    twobyte Slot() const;
    // Staff-list id of the host's staff set of slot.
    static twobyte ListOfSlot(twobyte slot) { return static_cast<twobyte>(slot - 37); }
    // Retitles the slot items after the sets of the current document and part: when forced, else
    // once the document or part changed since the last time and the stored options let it.
    static void UpdateMenuItemsAsNeeded(twobyte forced);

    // The stored options record as stored, its entries included (the empty defaults when nothing
    // is stored): what a write that changes none of its staves puts back.
    void ReadStoredConfig();

    CfgDataPtr& Config() { return m_config; }
    twobyte PartID() const { return m_partID; }
    twobyte RecallFlag() const { return m_recall; }

protected:
    // The staff-set dialog, titled title (null: its own title); answers whether the user
    // confirmed it.
    virtual twobyte RunDialog(const eUniChar16* title);

private:
    twobyte StavesChoice() const;
    twobyte WriteRegionStaves(twobyte list);
    twobyte WriteStoredStaves(twobyte list);
    static void DeleteFrom(twobyte list, twobyte position);
    void ReadEmptyDefaults();
    // The stored header (upgraded), or the empty defaults when nothing is stored; answers the
    // stored byte count, and in storedCount the entries the stored record claims.
    fourbyte ReadStoredHeader(twobyte& storedCount);
    // The whole stored record of storedCount entries, upgraded, in place of the header.
    void ReadWholeStored(twobyte storedCount);
    tbool ReadFromDocument();
    void BuildTitle(eUniChar16* out, size_t size) const;
    // Steps 2 of the command: the document record and the host list; false after a failure.
    tbool StoreAndWrite(twobyte& written);

    TaviVarStringUtf16 m_name; // localized plug-in name
    twobyte m_partID;          // the host's current part when the object was built
    twobyte m_recall = 0;      // recall the set without the dialog
    tbool m_readStopped = 0;   // reading the options ended at an error: the command does not run
    CfgDataPtr m_config;
};
