// The saved-settings dialog: rows of the stored settings (list 5, sorted by name, with a hidden
// parallel list 6 of packed numbers), the name edit 7, Add 8, Delete 9, Delete All 10, the
// skip-options box 11 and the use-submenu box 12. OK writes the rows back as records settings id
// + 1, 2, ... in list order.
#include "runtime/TaviSaveSettingsDlg.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "platform/text.h"
#include "runtime/CocoaGlue.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviTextFit.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr twobyte kDialogID = 20003;
constexpr const char16_t* kPositionKey = u"Save Settings";
constexpr long kOK = 1;
constexpr long kCancel = 2;
constexpr long kNameList = 5;
constexpr long kInfoList = 6;
constexpr long kNameEdit = 7;
constexpr long kAdd = 8;
constexpr long kDelete = 9;
constexpr long kDeleteAll = 10;
constexpr long kSkipBox = 11;
constexpr long kSubmenuBox = 12;
constexpr fourbyte kDefaultNameWordID = 20015;
// Add is refused from this many rows on.
constexpr size_t kMaxRows = 99;
constexpr ufourbyte kVersion = kHostInterfaceVersion;
constexpr size_t kNameUnits = TaviSaveSettingsDlg::kSavedNameUnits;
// Longest UTF-8 name the record's name field holds (its terminator takes the last byte).
constexpr size_t kNameBytes = SavedSettingPtr::kNameBytes - 1;

const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

twobyte Check(OpaqueCocoaWindow* window, long item) {
    return static_cast<twobyte>(
        FX_GetDlgItemVal(window, static_cast<twobyte>(item), hostdlg::kValueCheckBox, kVersion));
}

void SetCheck(OpaqueCocoaWindow* window, long item, int value) {
    FX_SetDlgItemVal(window, static_cast<twobyte>(item), hostdlg::kValueCheckBox, value, kVersion);
}

void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, static_cast<twobyte>(item), enable ? 1 : 0, kVersion);
}

void Hide(OpaqueCocoaWindow* window, long item) {
    TaviUtil::ZEPH_SetDlgItemAttributes(window, item, -1, 1);
}

// Names are compared on their first kNameUnits units.
bool SameName(const std::u16string& a, const std::u16string& b) {
    return a.compare(0, kNameUnits, b, 0, kNameUnits) == 0;
}

// text cut to at most maxBytes bytes of UTF-8, on a character boundary.
std::u16string FitUtf8(const std::u16string& text, size_t maxBytes) {
    const std::string utf8 = platform::text::Utf16ToUtf8(text).value_or(std::string());
    const size_t length = TaviUtf8FitLength(utf8, maxBytes);
    return platform::text::Utf8ToUtf16(utf8.substr(0, length)).value_or(std::u16string());
}

} // namespace

struct TaviSaveSettingsDlg::Row {
    std::u16string name;
    twobyte number = 0; // record number (settings id + saved index) of a stored setting; 0 for a new row
    twobyte skip = 0;   // run without showing the options
};

TaviSaveSettingsDlg::TaviSaveSettingsDlg(Tavi& owner, const eUniChar16* positionKey, twobyte currentIndex,
                                         twobyte hideSkipBox, twobyte hideSubmenuBox)
    : TaviDialog(owner, kDialogID, Units(kPositionKey), nullptr, nullptr), m_owner(owner), m_currentIndex(currentIndex),
      m_hideSkipBox(hideSkipBox), m_hideSubmenuBox(hideSubmenuBox), m_nameEdit(kNameEdit) {
    if (positionKey) TaviUniStringUtil::UniChar_SafeStrcpy(m_baseName, positionKey, std::size(m_baseName));
}

TaviSaveSettingsDlg::~TaviSaveSettingsDlg() = default;

// Opening.

tbool TaviSaveSettingsDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    Hide(window, kInfoList);
    m_nameEdit.InitializeDisplay_UTF16(window, Units(u""), 1);
    if (!ReadStoredSettings(window)) {
        // The dialog does not open: the error was shown.
        Dismiss(window);
        return 0;
    }
    SetUpCheckBoxes(window);
    if (m_owner.SavedSettingIndex() > 0) Hide(window, kDeleteAll);

    const twobyte current = static_cast<twobyte>(m_owner.SettingsID() + m_currentIndex);
    const auto shown = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&](const Row& row) { return m_currentIndex > 0 && row.number == current; });
    SyncLists(window);
    if (shown != m_rows.end())
        ShowSavedSetting(window, int(shown - m_rows.begin()));
    else if (m_rows.size() >= kMaxRows)
        ShowSavedSetting(window, 0);
    else
        OnAdd(window, false);
    m_nameEdit.OnSetFocus();
    return 1;
}

tbool TaviSaveSettingsDlg::ReadStoredSettings(OpaqueCocoaWindow*) {
    const twobyte settingsID = m_owner.SettingsID();
    m_highestSerial = 0;
    // The stored records are outside input: the walk ends where the record numbers do.
    for (int index = 1; settingsID + index <= 0x7FFF; ++index) {
        eUniChar16 name[kNameUnits + 1] = {};
        twobyte skip = 0;
        utwobyte serial = 0;
        if (!GetSavedSettingsMenuItem(settingsID, static_cast<twobyte>(index), name, nullptr, &skip, &serial, nullptr))
            break;
        m_highestSerial = std::max(m_highestSerial, serial);
        InsertMenuItem(CocoaGlue_GetStringFromUTF16(name),
                       PackSettingInfo(static_cast<twobyte>(settingsID + index), skip), false);
        m_countFound = static_cast<twobyte>(index);
    }
    for (twobyte index = 1; index <= m_countFound; ++index) {
        const twobyte number = static_cast<twobyte>(settingsID + index);
        SavedSettingPtr header(0);
        if (!header.GetFromFile(number)) {
            TaviAppError("TaviSaveSettingsDlg::OnInitializeWindow", "Unable to get array element size.").Raise();
            Tavi::HandleException();
            return 0;
        }
        SavedSettingPtr record(static_cast<twobyte>(header.TotalSize() - header.HeaderSize()));
        if (!record.GetFromFile(number)) {
            TaviAppError("TaviSaveSettingsDlg::OnInitializeWindow", "Unable to get array element from preferences.")
                .Raise();
            Tavi::HandleException();
            return 0;
        }
        if (record.Serial() == 0) record.SetSerial(++m_highestSerial);
        m_records.push_back(std::move(record));
    }
    return 1;
}

void TaviSaveSettingsDlg::SetUpCheckBoxes(OpaqueCocoaWindow* window) {
    CocoaGlue_Rect skip{}, submenu{}, frame{};
    TaviUtil::GetDlgItemRect_MAC(window, kSkipBox, skip);
    TaviUtil::GetDlgItemRect_MAC(window, kSubmenuBox, submenu);
    const int step = submenu.top - skip.top;
    int shrink = 0;
    if (m_hideSkipBox) {
        SetCheck(window, kSkipBox, 0);
        Hide(window, kSkipBox);
        TaviUtil::ZEPH_ShiftDlgItemVerticalBy(window, kSubmenuBox, -step, -step);
        shrink += step;
    } else {
        SetCheck(window, kSkipBox, 1);
    }
    if (m_hideSubmenuBox) {
        SetCheck(window, kSubmenuBox, 0);
        Hide(window, kSubmenuBox);
        shrink += step;
    } else {
        SetCheck(window, kSubmenuBox, m_records.empty() ? 1 : (m_records.front().Flags() & 1));
    }
    if (shrink == 0) return;
    CocoaGlue_GetWindowRect(CocoaGlue_GetNSWindowFromDlg(window), &frame);
    TaviUtil::ZEPH_SetDlgSize(window, static_cast<twobyte>(frame.right - frame.left),
                              static_cast<twobyte>(frame.bottom - frame.top - shrink));
}

// Rows.

const SavedSettingPtr* TaviSaveSettingsDlg::StoredRecordOf(const Row& row) const {
    const int index = row.number - m_owner.SettingsID();
    if (row.number == 0 || index < 1 || size_t(index) > m_records.size()) return nullptr;
    return &m_records[size_t(index) - 1];
}

std::u16string TaviSaveSettingsDlg::EditName() const {
    eUniChar16 name[kNameUnits + 1] = {};
    m_nameEdit.Value_UTF16(name, std::size(name));
    return CocoaGlue_GetStringFromUTF16(name);
}

std::u16string TaviSaveSettingsDlg::GetUniqueName(std::u16string name) const {
    // Names are compared as the record keeps them, and a number appended takes the place of the
    // name's last characters when both would not fit: a name cut on writing must not become the
    // name of another setting.
    const std::u16string base = FitUtf8(name, kNameBytes);
    name = base;
    const auto taken = [this](const std::u16string& candidate) {
        return std::any_of(m_rows.begin(), m_rows.end(), [&](const Row& row) { return SameName(row.name, candidate); });
    };
    // A number that ends a shortened name may sort before rows already passed: every row is asked
    // again for each number. At most one number per row is taken.
    for (size_t suffix = 1; taken(name) && suffix <= m_rows.size() + 1; ++suffix) {
        const std::string number = " " + std::to_string(suffix);
        name = FitUtf8(base, kNameBytes - number.size()) + std::u16string(number.begin(), number.end());
    }
    return name;
}

int TaviSaveSettingsDlg::InsertMenuItem(std::u16string name, ufourbyte packed, bool makeUnique) {
    // Without uniqueness a stored setting keeps its row even when another has the same name: a
    // refused row would be deleted at the next OK.
    if (makeUnique) name = GetUniqueName(std::move(name));
    const auto place =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.name.compare(name) > 0; });
    Row row{std::move(name), 0, 0};
    UnpackSettingInfo(packed, &row.number, &row.skip);
    // Measured after the insert, which may move the rows.
    const auto inserted = m_rows.insert(place, std::move(row));
    return int(inserted - m_rows.begin());
}

void TaviSaveSettingsDlg::SyncLists(OpaqueCocoaWindow* window) const {
    void* names = TaviUtil::ZEPH_CreateDlgItemList(window, kNameList, 0);
    void* infos = TaviUtil::ZEPH_CreateDlgItemList(window, kInfoList, 0);
    TaviUtil::ZEPH_ClearDlgList(names, 0);
    TaviUtil::ZEPH_ClearDlgList(infos, 0);
    for (const Row& row : m_rows) {
        TaviUtil::ZEPH_AddDlgListItem(names, 0, Units(row.name), 0, 0);
        const std::string packed = std::to_string(PackSettingInfo(row.number, row.skip));
        TaviUtil::ZEPH_AddDlgListItem(infos, 0, Units(std::u16string(packed.begin(), packed.end())), 0, 0);
    }
}

void TaviSaveSettingsDlg::ShowSavedSetting(OpaqueCocoaWindow* window, int row) {
    m_shownRow = row >= 0 && size_t(row) < m_rows.size() ? row : -1;
    void* names = TaviUtil::ZEPH_CreateDlgItemList(window, kNameList, 0);
    TaviUtil::ZEPH_SelectDlgListItem(names, 0, static_cast<twobyte>(std::max(m_shownRow, 0)), m_shownRow >= 0, 0);
    const Row* shown = m_shownRow >= 0 ? &m_rows[size_t(m_shownRow)] : nullptr;
    m_nameEdit.SetValue_UTF16(Units(shown ? shown->name : u""));
    if (shown) SetCheck(window, kSkipBox, shown->skip);
    const SavedSettingPtr* stored = shown ? StoredRecordOf(*shown) : nullptr;
    // The setting the owner runs from cannot be deleted under it.
    const bool running = stored && m_owner.SavedSettingIndex() > 0 && stored->Serial() == m_owner.SavedSettingSerial();
    Enable(window, kDelete, stored && !running);
    Enable(window, kAdd, m_rows.size() < kMaxRows);
}

int TaviSaveSettingsDlg::ScarfSavedSetting(OpaqueCocoaWindow* window, int row) {
    if (row < 0 || size_t(row) >= m_rows.size()) return row;
    m_rows[size_t(row)].skip = Check(window, kSkipBox);
    const std::u16string name = EditName();
    if (!name.empty() && !SameName(name, m_rows[size_t(row)].name)) {
        const Row moved = m_rows[size_t(row)];
        m_rows.erase(m_rows.begin() + row);
        row = InsertMenuItem(name, PackSettingInfo(moved.number, moved.skip), true);
    }
    SyncLists(window);
    return row;
}

// Commands.

void TaviSaveSettingsDlg::OnSelectRow(OpaqueCocoaWindow* window) {
    const int target =
        TaviUtil::ZEPH_DlgListFirstSelected(TaviUtil::ZEPH_CreateDlgItemList(window, kNameList, 0), 0, 0);
    if (target < 0 || target == m_shownRow) return;
    // Storing the shown row may move it (renamed, it is sorted anew); the choice moves with it.
    const int from = m_shownRow;
    const int to = ScarfSavedSetting(window, from);
    int moved = target;
    if (from >= 0) {
        if (target > from) --moved;
        if (moved >= to) ++moved;
    }
    ShowSavedSetting(window, moved);
}

void TaviSaveSettingsDlg::OnAdd(OpaqueCocoaWindow* window, bool storeShown) {
    if (storeShown) ScarfSavedSetting(window, m_shownRow);
    if (m_rows.size() >= kMaxRows) return;
    eUniChar16 word[256] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(word, std::size(word), kDefaultNameWordID);
    const std::u16string base = CocoaGlue_GetStringFromUTF16(m_baseName);
    std::u16string name;
    // Among kMaxRows rows one of kMaxRows + 1 numbers is free.
    for (size_t tries = 0; tries <= kMaxRows; ++tries) {
        const std::string number = std::to_string(m_nextDefaultNumber++);
        const std::u16string tail =
            u"/" + CocoaGlue_GetStringFromUTF16(word) + u" " + std::u16string(number.begin(), number.end());
        // The base name gives way, so that the number always fits and the names differ.
        const std::string tailUtf8 = platform::text::Utf16ToUtf8(tail).value_or(std::string());
        name = FitUtf8(base, kNameBytes > tailUtf8.size() ? kNameBytes - tailUtf8.size() : 0) + tail;
        name = FitUtf8(name, kNameBytes);
        if (std::none_of(m_rows.begin(), m_rows.end(), [&](const Row& row) { return SameName(row.name, name); })) break;
    }
    const int row = InsertMenuItem(name, PackSettingInfo(0, Check(window, kSkipBox)), true);
    SyncLists(window);
    ShowSavedSetting(window, row);
}

void TaviSaveSettingsDlg::OnDelete(OpaqueCocoaWindow* window) {
    if (m_shownRow < 0) return;
    const int row = m_shownRow;
    m_rows.erase(m_rows.begin() + row);
    SyncLists(window);
    ShowSavedSetting(window, std::min(row, int(m_rows.size()) - 1));
}

tbool TaviSaveSettingsDlg::OnOK(OpaqueCocoaWindow* window) {
    m_shownRow = ScarfSavedSetting(window, m_shownRow);
    if (!PutSettingsList(window)) return 0;
    SetConfirmed(1);
    Dismiss(window);
    return 1;
}

tbool TaviSaveSettingsDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kOK:
        dismissed = OnOK(window) != 0;
        return 1;
    case kCancel:
        Dismiss(window);
        dismissed = true;
        return 1;
    case kNameList:
        OnSelectRow(window);
        return 1;
    case kAdd:
        OnAdd(window, true);
        return 1;
    case kDelete:
        OnDelete(window);
        return 1;
    case kDeleteAll:
        m_rows.clear();
        m_shownRow = -1;
        SyncLists(window);
        dismissed = OnOK(window) != 0;
        return 1;
    default:
        return 0;
    }
}

// Writing.

void TaviSaveSettingsDlg::WriteRow(OpaqueCocoaWindow* window, int c, const Row& row, bool selected,
                                   std::vector<bool>& written) {
    const SavedSettingPtr* stored = StoredRecordOf(row);
    SavedSettingPtr record = stored ? *stored : SavedSettingPtr(m_owner.ConfigDataSize());
    record.SetName(Units(row.name));
    record.SetSkipOptions(row.skip);
    if (c == 1) record.SetFlags(static_cast<twobyte>((record.Flags() & ~1) | (Check(window, kSubmenuBox) ? 1 : 0)));
    if (record.Serial() == 0) record.SetSerial(++m_highestSerial);
    if (!stored) {
        record.SetCommandIndex(m_owner.CommandIndex());
        if (record.Options() && m_owner.ConfigData())
            std::memcpy(record.Options(), m_owner.ConfigData(), size_t(record.OptionsSize()));
        m_owner.OnCopyToSavedSetting(record.Serial());
    } else {
        written[size_t(row.number - m_owner.SettingsID() - 1)] = true;
    }
    if (selected) {
        m_currentIndex = static_cast<twobyte>(c);
        m_selectedSerial = record.Serial();
    }
    // A failed write leaves its error pending for PutSettingsList.
    record.PutToFile(static_cast<twobyte>(m_owner.SettingsID() + c), 0);
}

tbool TaviSaveSettingsDlg::PutSettingsList(OpaqueCocoaWindow* window) {
    constexpr fourbyte kQuestion = Tavi::kSaveSettingsQuestionID;
    if (!RestartNeededStorage &&
        TaviAlert::AlertStrIDCheckAgain(&m_owner, window, TaviAlert::kYesNo, kQuestion) != TaviAlert::kYes) {
        // Asked again next time.
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, static_cast<twobyte>(kQuestion), TaviAlert::kRecordName);
        return 0;
    }
    // From the first write on, the menus built at start-up no longer match the records.
    RestartNeededStorage = 1;
    const twobyte settingsID = m_owner.SettingsID();
    std::vector<bool> written(m_records.size(), false);
    m_currentIndex = 0;
    m_selectedSerial = 0;
    for (size_t c = 1; c <= m_rows.size(); ++c)
        WriteRow(window, int(c), m_rows[c - 1], int(c) - 1 == m_shownRow, written);
    // Records beyond the rows, and the settings whose rows were deleted, go even after a failed
    // write, so that no record number is left holding another setting's options.
    for (int number = settingsID + int(m_rows.size()) + 1; number <= settingsID + m_countFound; ++number)
        SavedSettingPtr(0).DeleteFromFile(static_cast<twobyte>(number));
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (!written[i]) m_owner.OnSavedSettingDelete(m_records[i].Serial());
    }
    if (Tavi::ErrorPending()) {
        Tavi::HandleException();
        return 0;
    }
    return 1;
}
