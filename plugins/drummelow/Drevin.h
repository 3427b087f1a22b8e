// Drevin: the settings scrapbook.
//
// A modeless plug-in that keeps groups of document settings in the user's preferences and puts
// them back into documents. Its vocabulary is two static tables: the preference items (each one
// kind of host record, or one record wrapper, with its numbering) and the groups (each one entry
// of the window's pop-up, naming the items it copies). The records of one item are kept in one
// stored slot per saved-setting serial (DrevinSlot.h) under the preferences tag 'KQDV'.
//
// The window works directly from its buttons; which groups it shows is chosen in the group chooser
// (DrevinMenuDlg). Main thread only.
#pragma once

#include "DrevinSlot.h"

#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma pack(push, 2)

// The plug-in's options record (42 bytes, little-endian).
struct DrevinConfig {
    int16_t currentGroup;   // +0: index into Drevin::prefGroup
    int16_t recordSize;     // +2: forced to kSize on every read
    int16_t allDocuments;   // +4: paste into every open document
    uint16_t flags;         // +6: kMaskInitialised
    uint8_t reserved[18];   // +8: zero
    uint16_t visibility[8]; // +26: bit (g mod 16) of word (g / 16) set: group g is shown

    static constexpr int16_t kSize = 42;
    static constexpr uint16_t kMaskInitialised = 0x0001;
};

#pragma pack(pop)

static_assert(sizeof(DrevinConfig) == 42);
static_assert(offsetof(DrevinConfig, allDocuments) == 4);
static_assert(offsetof(DrevinConfig, flags) == 6);
static_assert(offsetof(DrevinConfig, visibility) == 26);

class Drevin : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 20200;
    // The group names are string kGroupNameBaseID + menu number.
    static constexpr twobyte kGroupNameBaseID = 20300;
    static constexpr twobyte kChooserDialogID = 20201;
    static constexpr twobyte kChooserEntryTextID = 20358;
    static constexpr twobyte kNewerSlotAlertID = 20207;
    static constexpr twobyte kEmptyChoiceAlertID = 20209;

    static constexpr twobyte kItemCount = 72;
    static constexpr twobyte kGroupCount = 57;
    // Menu numbers run from 1 to kGroupCount; kChooserMenuNumber stands for the chooser entry.
    static constexpr twobyte kChooserMenuNumber = 58;

    // Window items.
    static constexpr long kClose = 1;
    static constexpr long kCloseHidden = 2;
    static constexpr long kCopyButton = 3;
    static constexpr long kPasteButton = 4;
    static constexpr long kClearButton = 5;
    static constexpr long kGroupPopup = 6;
    static constexpr long kSourceLabel = 7;
    static constexpr long kSourceText = 8;
    static constexpr long kTargetLabel = 9;
    static constexpr long kTargetText = 10;
    static constexpr long kAllDocumentsBox = 11;
    static constexpr long kCopyAllButton = 12;
    static constexpr long kPasteAllButton = 13;
    static constexpr long kClearAllButton = 14;
    static constexpr long kSaveSettingsButton = 15;

    // Texts and alerts.
    static constexpr twobyte kSizeMismatchFormatID = 20201;
    static constexpr twobyte kStoredSizeAlertID = 20202;
    static constexpr twobyte kPasteWarningAlertID = 20206;
    static constexpr twobyte kNothingVisibleAlertID = 20210;
    static constexpr twobyte kUndoTextID = 20212;
    static constexpr twobyte kPasteAllUndoTextID = 20213;
    static constexpr twobyte kDescriptionID = 20214;

    // Key kinds of an item: ot, pf and gb records are keyed (number, 0), dt records
    // (first key, number).
    static constexpr utwobyte kKeyOther = 0x6F74;  // 'ot'
    static constexpr utwobyte kKeyPref = 0x7066;   // 'pf'
    static constexpr utwobyte kKeyGlobal = 0x6762; // 'gb'
    static constexpr utwobyte kKeyDetail = 0x6474; // 'dt'

    // One preference item: one kind of host record (or record wrapper) and its numbering.
    struct PrefItem {
        twobyte tableSize;       // record bytes for raw access; 0 for wrapper-only items
        ufourbyte tag;           // host record tag; 0 where the wrapper supplies it
        ufourbyte layoutVersion; // record layout version passed to the host for raw access
        utwobyte keyKind;        // kKeyOther, kKeyPref, kKeyGlobal or kKeyDetail
        twobyte sparse;          // S: records are found by walking to the next existing one
        twobyte skipInvalid;     // K: a record the wrapper cannot serialise is skipped
        twobyte readWrapper;     // R: read through a record wrapper (else raw)
        twobyte writeWrapper;    // W: written through a record wrapper (else raw)
        twobyte deleteFirst;     // D: every record of the tag is deleted before pasting
        twobyte firstKey;        // first half of the key of dt items
        utwobyte firstNumber;    // numbers compare as unsigned 16-bit values
        utwobyte lastNumber;
    };

    // One group: an entry of the window's pop-up and the items it copies, in copy order.
    struct PrefGroup {
        ufourbyte minVersion;       // lowest host version the group is valid for
        ufourbyte maxVersion;       // highest; 0: none
        twobyte menuNumber;         // 1..kGroupCount; the name is string kGroupNameBaseID + menuNumber
        twobyte partSpecific;       // pasted into the current part
        ufourbyte warningThreshold; // a paste on a host below it is followed by a warning
        twobyte pastePass;          // paste-all pass: 0 first, 1 second
        std::vector<twobyte> members;
    };

    static std::array<PrefItem, kItemCount> prefItem;
    static std::array<PrefGroup, kGroupCount> prefGroup;
    // The items of the smart-shape group, built by FixUpPrefItems.
    static std::vector<twobyte> kSmartShapePrefList;

    // name: the plug-in's localized name (UTF-8); the plug-in name itself is string kBaseID.
    Drevin(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    // ---- Options ----

    twobyte ConfigDataSize() override { return DrevinConfig::kSize; }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override { return m_name.GetText(); }
    void ReadConfig() override;
    void WriteConfig() override;
    twobyte DoAllDocuments() override { return m_config.allDocuments; }

    DrevinConfig& Config() { return m_config; }
    const DrevinConfig& Config() const { return m_config; }
    // The visibility bit of group g (0..kGroupCount - 1).
    bool IsGroupShown(twobyte group) const;
    void SetGroupShown(twobyte group, bool shown);

    // ---- Item and group tables (DrevinPrefTables.cpp) ----

    // Adapts the tables to the running host: the layer item's numbers follow the host's layer
    // count, the group of menu number 32 takes its later items and version.
    static void FixUpPrefItems();
    // The group index whose menu number matches; -1 (with an application error) when none does.
    static twobyte MenuItemToPrefGroup(twobyte menuNumber);
    // The first group that lists the item; -1 (with an application error) when none does.
    static twobyte PrefIndexToPrefGroup(twobyte item);
    // The running host version lies within the group's minimum and (non-zero) maximum.
    static tbool IsMenuItemValidForFinaleVersion(twobyte menuNumber);
    // The same for a group index.
    static tbool IsGroupValidForFinaleVersion(twobyte group);
    // The host key of record number of item; an unknown key kind raises an application error
    // and answers the zero key.
    static EDataID GetEDataIDFor(twobyte item, utwobyte number);
    // The record number back from a key; 0 (with an application error) for an unknown key kind.
    static utwobyte GetPrefNumberFromEDataID(twobyte item, const EDataID& key);

    // ---- Stored slots (DrevinSlots.cpp) ----

    // The preferences record number of item's slot under serial (16-bit). Serials whose number
    // for the item runs past 0xFFFF keep no slots: reads find none, writes fail.
    static twobyte SlotNumber(twobyte item, utwobyte serial);
    // The slot of item under serial in the current format; null when none is stored or it cannot
    // be read (the reason is shown).
    std::unique_ptr<DrevinSlot> GetPrefItemFromCfg(twobyte item, utwobyte serial);
    // Stores the slot's total size of bytes; answers the write's success.
    tbool PutPrefItemToCfg(twobyte item, const DrevinSlot& slot, utwobyte serial);
    void DelPrefItemFromCfg(twobyte item, utwobyte serial);

    // ---- The pop-up of groups ----

    // The group's mask bit is set and the group is valid for the running host.
    tbool IsMenuItemVisible(twobyte menuNumber) const;
    // Every item of the group has a stored slot under the current serial with at least one block.
    tbool IsItemPastable(twobyte menuNumber);
    // The pop-up text of a group: a bullet when pastable (and size > 1), then its name. At most
    // size - 1 units, terminated.
    void GetIDWhichText(twobyte menuNumber, eUniChar16* out, size_t size, tbool pastable) const;
    // Fills the pop-up: the chooser entry, a separator, then the visible groups in name order. A
    // current group that is no longer visible gives way to the first visible one.
    void BuildIDWhich(OpaqueCocoaWindow* window);
    // The pop-up position (from 1) of a group's entry; 0 when it is not in the pop-up.
    twobyte PopupPosition(twobyte menuNumber) const;
    // The current group's menu number; 0 when the options name no group.
    twobyte CurrentMenuNumber() const;

    // ---- The group chooser (DrevinMenuDlg.cpp) ----

    // Lets the user choose the shown groups; on OK the options are written and the pop-up rebuilt.
    void OnItemsInMenu(OpaqueCocoaWindow* window);

    // ---- The window (DrummelowWindow.cpp) ----

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // The timer: while the current group is pastable, item 10 shows the current document.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The pop-up's group and the all-documents box go into the options.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;

    // Replaces the group's pop-up entry when its text differs; the current group stays chosen.
    void SetIDWhichText(OpaqueCocoaWindow* window, twobyte menuNumber, tbool pastable);
    // The menu number of the pop-up's chosen entry: kChooserMenuNumber for the chooser entry, 0
    // for the separator or none (and, with an application error, for an entry of no group).
    twobyte GetIDWhichValue(OpaqueCocoaWindow* window);
    // Chooses the group's entry; a group without one raises an application error.
    void SetIDWhichValue(OpaqueCocoaWindow* window, twobyte menuNumber);
    // Works out whether the group has complete stored data that fit the running host and shows
    // the result: the source description, the Paste button, the labels and the target text.
    void UpdateDialogText(OpaqueCocoaWindow* window, twobyte group);
    // The undo text of a paste of the group: the paste text (else the plug-in name), a blank and
    // the group's name. At most size - 1 units, terminated.
    void GetUndoTextForMenuItem(twobyte menuNumber, eUniChar16* out, size_t size) const;
    // True when a document is open; else the no-open-document error is shown.
    static tbool CheckDocsOpen();
    twobyte Pastable() const { return m_pastable; }

    // ---- The commands (DrummelowCommands.cpp) ----

    // Copies the group's records out of the current document into its slots; quiet (copy all)
    // passes over groups the document lacks without an alert. Answers 0 when the group's slots
    // were cleared instead.
    twobyte OnCopy(OpaqueCocoaWindow* window, twobyte group, tbool quiet);
    // Deletes the group's slots under the current serial.
    void OnClear(OpaqueCocoaWindow* window, twobyte group);
    // Pastes the group's slots into the current document, or (outside a batch, with the
    // all-documents choice) into every open document, each in its own undoable edit unless
    // inBatch (the caller's edit). Answers 0 when a slot could not be written, and outside a batch
    // also when a slot of the group is stored without records (nothing is written then).
    twobyte OnPaste(OpaqueCocoaWindow* window, twobyte group, tbool inBatch);
    void OnCopyAll(OpaqueCocoaWindow* window);
    // Every visible group in two passes, one edit per document; a failed document ends it.
    void OnPasteAll(OpaqueCocoaWindow* window);
    void OnClearAll(OpaqueCocoaWindow* window);

    // ---- Saved settings and alerts ----

    void ResetAlerts() const override;
    // The window position, then every slot stored under serial, go.
    void OnSavedSettingDelete(utwobyte serial) override;
    // Every slot under the current serial is copied to serial.
    void OnCopyToSavedSetting(utwobyte serial) override;
    // Opens the window when some group can be shown (see IsMenuValidForVersion).
    twobyte DoDialog(EREGION* selection, EREGION* wholeDocument) override;
    // True when some group is visible; else the user is asked to show every group.
    tbool IsMenuValidForVersion();

    // ---- Copy engine (DrevinCopy.cpp) ----

    // The current document's description, with " - " and the current part's name when withPart;
    // empty when no document is open. At most size - 1 units, terminated.
    void GetCurDocName(eUniChar16* out, size_t size, tbool withPart) const;
    // Reads every record of item out of the current document into slot: its header and, unless
    // sizeOnly, its blocks (which must fit the slot's bytes: a record that does not fit ends the
    // walk). maxCount < 1 reads them all. Answers the number of records found; 0 with an error or
    // alert when the group is not valid for the host or (outside quiet mode) nothing was found;
    // 1 with a zero header in quiet mode when nothing was found.
    twobyte GetPrefItemFromDoc(twobyte item, DrevinSlot& slot, tbool sizeOnly, tbool quiet, twobyte maxCount);
    // Reads record number of item (or, for sparse 'ot' items past the first number, the one after
    // key). With a destination of capacity bytes, writes the block header and the data there.
    // Answers the data length (0: none); key, outNumber and skipped (the record exists but cannot
    // be serialised) describe the record.
    fourbyte GetPrefNextPrefItem(twobyte item, utwobyte number, uint8_t* destination, size_t capacity, EDataID& key,
                                 utwobyte& outNumber, twobyte& skipped);

    // ---- Paste engine (DrevinPaste.cpp) ----

    // Writes the slot's blocks into the current document. 1: every block written, or some with the
    // partial-paste message shown; 0: refused (a damaged slot, with the not-pastable alert, before
    // anything is written), nothing written, or a block failed with an error pending (the caller
    // cancels the paste).
    tbool PutPrefItemToDoc(twobyte item, const DrevinSlot& slot) const;
    // Deletes every record of the item's tag in the current document; answers 1.
    static tbool DeletePrefItemInDoc(twobyte item);
    // The highest number of the item's definitions in the current document for the definition
    // items that reuse equal records (0 when there are none); 0xFFFF for every other item.
    static utwobyte MaxCmperInDoc(twobyte item);

private:
    // Whether a stored slot holds records to paste on their own: at least one block. An item whose
    // records are cleared before pasting is stored also without any (standing for "no records");
    // only Paste All, which pastes every group, uses such a slot.
    static bool SlotHoldsCopy(const DrevinSlot& slot);
    // The pop-up's new choice: a group becomes current, the chooser entry opens the chooser.
    void OnGroupChosen(OpaqueCocoaWindow* window);
    // Whether every item of the group has a stored slot with blocks of the size the item's records
    // have on the running host; source: the last slot's source description.
    tbool StoredGroupFits(twobyte group, std::string& source);
    // A stored slot whose records are of another size than the running host's: an error when the
    // host versions hardly differ, else (once per item and window) a message naming both.
    void ReportStoredSizeMismatch(twobyte item, ufourbyte storedVersion);
    // The copy of one group into its slots (see OnCopy); errors met on the way stay pending.
    twobyte CopyGroup(OpaqueCocoaWindow* window, twobyte group, tbool quiet);
    // Reads the item out of the current document into a slot of the size found before and
    // stores it under the current serial; false when either step fails.
    tbool CopyItemToCfg(twobyte item, const DrevinSlotHeader& sized, tbool quiet);
    // Whether a slot of the group is stored without records (see SlotHoldsCopy).
    bool HoldsEmptySlot(twobyte group);
    // Pastes the group's slots into the current document (see OnPaste); written: something was.
    twobyte PasteIntoDocument(twobyte group, tbool& written);
    // One document of a paste: its edit (unless inBatch), the group's slots written in the view
    // the group belongs to (the score when allDocuments), the warning when something was written
    // and it was not given yet.
    twobyte PasteInView(OpaqueCocoaWindow* window, twobyte group, tbool inBatch, bool allDocuments, bool& warned);
    // The check-again warning after a paste of a group the running host may need to adjust.
    void WarnAfterPaste(OpaqueCocoaWindow* window, twobyte group);
    // Both passes of paste-all over the current document in one edit; false when a group failed.
    tbool PasteAllIntoDocument(OpaqueCocoaWindow* window);

    twobyte m_pastable = 1;                                 // the current group has complete stored data
    twobyte m_buildingPopup = 0;                            // 1 while BuildIDWhich fills the pop-up
    DrevinConfig m_config = {};                             // the options
    std::array<twobyte, kItemCount> m_sizeAlertShown{};     // the stored-size warning was shown for the item
    std::array<twobyte, kGroupCount + 1> m_popupPosition{}; // by menu number: 1-based position, 0 none
    TaviVarStringUtf16 m_name;                              // the plug-in name (string kBaseID)
};
