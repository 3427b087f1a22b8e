// Saved settings: a plug-in's options stored under a name, each one a further menu item of the
// plug-in. A saved setting is one preferences record (tag 'ZESC', number = settings id + saved
// index 1, 2, ..., name "Save Settings"): a 160-byte little-endian header, then the plug-in's
// options record.
//
//   offset  width  field
//   0       i16    total size of the record (header + options)
//   2       i16    header size, always 160
//   4       u32    host version when written
//   8       128    name, UTF-8, terminated
//   136     i16    command index (menu index of the command that saved it)
//   138     i16    skip options (run without showing the dialog)
//   140     u16    serial, unique among the plug-in's saved settings
//   142     i16    flags; bit 0: gather the plug-in's items in a submenu (saved setting 1 only)
//   144     16     zero
//   160            the options record
#pragma once

#include "host/types.h"
#include "runtime/TaviDialog.h"
#include "runtime/TaviGenericControl.h"

#include <cstdint>
#include <string>
#include <vector>

// Owns the bytes of one saved-setting record.
class SavedSettingPtr {
public:
    static constexpr twobyte kHeaderSize = 160;
    static constexpr size_t kNameBytes = 128; // name field, terminator included
    // Largest options record whose total size still fits the 16-bit total field.
    static constexpr twobyte kMaxOptionsSize = 0x7FFF - kHeaderSize;

    // A zeroed record for optionsSize bytes of options (cut to 0 .. kMaxOptionsSize) with a
    // fresh header: total, header size and the host version.
    explicit SavedSettingPtr(twobyte optionsSize);

    // Reads record number into the buffer (zero-filled beyond what is stored, cut to the
    // buffer); answers the stored length, 0 when the buffer is empty or nothing is stored. A
    // record whose header size is not 160 is shown as incompatible and answers 0.
    fourbyte GetFromFile(twobyte number);
    // Writes the buffer as record number, refreshing total, header size and version first when
    // refreshHeader is set. On failure a TaviConfigWriteError is left pending (not shown).
    tbool PutToFile(twobyte number, twobyte refreshHeader);
    void DeleteFromFile(twobyte number);
    // Frees the bytes; the length becomes 0.
    void DeleteSavedSetting();

    twobyte Length() const { return static_cast<twobyte>(m_buffer.size()); }
    twobyte Written() const { return m_written; }
    const uint8_t* Bytes() const { return m_buffer.data(); }

    twobyte TotalSize() const { return Read16(0); }
    twobyte HeaderSize() const { return Read16(2); }
    ufourbyte Version() const;
    // The name widened to UTF-16: at most units - 1 units, terminated.
    void GetName(eUniChar16* out, size_t units) const;
    // Stores name as UTF-8 cut to 127 bytes on a character boundary, terminated.
    void SetName(const eUniChar16* name);
    twobyte CommandIndex() const { return Read16(136); }
    void SetCommandIndex(twobyte value) { Write16(136, value); }
    twobyte SkipOptions() const { return Read16(138); }
    void SetSkipOptions(twobyte value) { Write16(138, value); }
    utwobyte Serial() const { return static_cast<utwobyte>(Read16(140)); }
    void SetSerial(utwobyte value) { Write16(140, static_cast<twobyte>(value)); }
    twobyte Flags() const { return Read16(142); }
    void SetFlags(twobyte value) { Write16(142, value); }

    // The options record after the header (null when the buffer holds no options).
    uint8_t* Options() { return m_buffer.size() > size_t(kHeaderSize) ? m_buffer.data() + kHeaderSize : nullptr; }
    twobyte OptionsSize() const { return m_buffer.size() > size_t(kHeaderSize) ? Length() - kHeaderSize : 0; }

private:
    void RefreshHeader();
    // Header fields; reads of a field past the buffer answer 0 and writes do nothing.
    twobyte Read16(size_t offset) const;
    void Write16(size_t offset, twobyte value);

    std::vector<uint8_t> m_buffer; // the record: header and options
    twobyte m_written = 0;         // 1 when the last PutToFile stored the record
};

// The saved-settings dialog (resource 20003), in which the user adds, renames, deletes and
// configures a plug-in's saved settings, and its record operations, which the menu enumeration and
// the command road use as well. The dialog is opened from a plug-in's own dialog
// (TaviDialog::DoSaveSettingsDialog); its window code is in TaviSaveSettingsDialog.cpp.
class TaviSaveSettingsDlg : public TaviDialog {
public:
    static constexpr size_t kSavedNameUnits = 128; // UTF-16 name of a saved setting, terminator excluded

    // Set once saved settings were written in this process: the host built its menus from the
    // records as they were at start-up, so saved-setting items refuse to run until a restart.
    static twobyte RestartNeededStorage;

    // Reads the header of record settingsID + index and fills each output that is given (name:
    // at least kSavedNameUnits + 1 units; useSubmenu: bit 0 of the flags); answers 1 when found.
    static twobyte GetSavedSettingsMenuItem(twobyte settingsID, twobyte index, eUniChar16* name, twobyte* commandIndex,
                                            twobyte* skipOptions, utwobyte* serial, twobyte* useSubmenu);
    // Copies size bytes of the saved options (zero beyond what is stored) and answers how many
    // were stored; 0, with options untouched, when the record holds no options.
    static twobyte GetSavedSettings(twobyte settingsID, twobyte index, void* options, twobyte size);
    // Replaces the options of an existing saved setting, keeping its header; a missing one is
    // reported at once and nothing is written.
    static void PutSavedSettings(twobyte settingsID, twobyte index, const void* options, twobyte size);

    // The number kept per row of the dialog's hidden list: low | high << 16.
    static ufourbyte PackSettingInfo(twobyte low, twobyte high);
    static void UnpackSettingInfo(ufourbyte packed, twobyte* low, twobyte* high);

    // The dialog. positionKey is the calling dialog's (the base of default names); currentIndex
    // the owner's saved-setting index; hideSkipBox / hideSubmenuBox hide the two check boxes.
    TaviSaveSettingsDlg(Tavi& owner, const eUniChar16* positionKey, twobyte currentIndex, twobyte hideSkipBox,
                        twobyte hideSubmenuBox);
    ~TaviSaveSettingsDlg() override;

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;

    // Writes the rows as records settings id + 1, 2, ... (after the question 20003 unless saved
    // settings were written already in this process), deletes the records beyond them and reports
    // the deleted settings to the owner. False when the user declined or a write failed.
    tbool PutSettingsList(OpaqueCocoaWindow* window);

    // After OK: the index and serial of the setting that was shown (0 when none).
    twobyte SelectedIndex() const { return m_currentIndex; }
    utwobyte SelectedSerial() const { return m_selectedSerial; }

private:
    struct Row;

    tbool ReadStoredSettings(OpaqueCocoaWindow* window);
    void SetUpCheckBoxes(OpaqueCocoaWindow* window);
    void ShowSavedSetting(OpaqueCocoaWindow* window, int row);
    int ScarfSavedSetting(OpaqueCocoaWindow* window, int row);
    void OnAdd(OpaqueCocoaWindow* window, bool storeShown);
    void OnDelete(OpaqueCocoaWindow* window);
    void OnSelectRow(OpaqueCocoaWindow* window);
    tbool OnOK(OpaqueCocoaWindow* window);
    int InsertMenuItem(std::u16string name, ufourbyte packed, bool makeUnique);
    std::u16string GetUniqueName(std::u16string name) const;
    void SyncLists(OpaqueCocoaWindow* window) const;
    std::u16string EditName() const;
    const SavedSettingPtr* StoredRecordOf(const Row& row) const;
    void WriteRow(OpaqueCocoaWindow* window, int c, const Row& row, bool selected, std::vector<bool>& written);

    Tavi& m_owner;                          // plug-in whose settings these are
    eUniChar16 m_baseName[256] = {};        // basis of default names: the calling dialog's position key
    twobyte m_nextDefaultNumber = 1;        // number tried first for the next default name
    twobyte m_countFound = 0;               // stored settings found at opening
    twobyte m_currentIndex;                 // in: the owner's saved-setting index; out: the shown row's index
    int m_shownRow = -1;                    // row being shown (from 0); -1 none
    utwobyte m_highestSerial = 0;           // highest serial in use
    utwobyte m_selectedSerial = 0;          // serial of the shown row after OK
    std::vector<SavedSettingPtr> m_records; // the stored settings, by saved index - 1
    std::vector<Row> m_rows;                // the rows of lists 5 and 6, in list order
    twobyte m_hideSkipBox;                  // item 11 is hidden and off
    twobyte m_hideSubmenuBox;               // item 12 is hidden and off
    TaviEditUnicodeText m_nameEdit;         // item 7
};
