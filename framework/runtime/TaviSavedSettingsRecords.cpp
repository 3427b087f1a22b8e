// The saved-settings records: SavedSettingPtr (one setting's header, name and options in the
// settings store) and TaviSaveSettingsDlg's static calls that read, write and list them as menu
// items. The dialog window itself is in TaviSaveSettingsDialog.cpp.
#include "runtime/TaviSaveSettingsDlg.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviTextFit.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>
#include <string>

twobyte TaviSaveSettingsDlg::RestartNeededStorage = 0;

namespace {

// The tag and kSavedSettingName go with the number into the read, write and delete calls below,
// which must all pass the same pair to reach the same record.
constexpr ufourbyte kSavedSettingTag = MakeTag("ZESC");
constexpr const char* kSavedSettingName = "Save Settings";
constexpr size_t kVersionOffset = 4;
constexpr size_t kNameOffset = 8;
constexpr eUniChar16 kEmptyText[] = {0};

// Record numbers are a plain sum, so 100 + 3 and 101 + 2 both give 103: the settingsID values in
// use must lie far enough apart that their indexes never meet.
twobyte NumberOf(twobyte settingsID, twobyte index) {
    return static_cast<twobyte>(settingsID + index);
}

} // namespace

// A negative optionsSize gives a header alone, and one above kMaxOptionsSize is cut to it. The
// zero fill leaves the name and options empty until they are set or read.
SavedSettingPtr::SavedSettingPtr(twobyte optionsSize)
    : m_buffer(size_t(kHeaderSize) + size_t(std::clamp<twobyte>(optionsSize, 0, kMaxOptionsSize)), 0) {
    RefreshHeader();
}

// Bytes 0-1 take the total length, 2-3 the header size and 4-7 the version, lowest byte first. On
// a buffer emptied by DeleteSavedSetting nothing is written.
void SavedSettingPtr::RefreshHeader() {
    Write16(0, Length());
    Write16(2, kHeaderSize);
    if (m_buffer.size() < kVersionOffset + 4) return;
    for (size_t i = 0; i < 4; ++i)
        m_buffer[kVersionOffset + i] = static_cast<uint8_t>(Tavi::FinaleVersion >> (8 * i));
}

// The bytes 0x34 0x12 read as 0x1234, and 0xFF 0xFF as -1. A value that does not lie wholly inside
// the buffer reads as 0.
twobyte SavedSettingPtr::Read16(size_t offset) const {
    if (offset + 2 > m_buffer.size()) return 0;
    return static_cast<twobyte>(m_buffer[offset] | (m_buffer[offset + 1] << 8));
}

void SavedSettingPtr::Write16(size_t offset, twobyte value) {
    if (offset + 2 > m_buffer.size()) return;
    m_buffer[offset] = static_cast<uint8_t>(value);
    m_buffer[offset + 1] = static_cast<uint8_t>(static_cast<utwobyte>(value) >> 8);
}

ufourbyte SavedSettingPtr::Version() const {
    if (m_buffer.size() < kVersionOffset + 4) return 0;
    ufourbyte version = 0;
    for (size_t i = 0; i < 4; ++i)
        version |= ufourbyte(m_buffer[kVersionOffset + i]) << (8 * i);
    return version;
}

void SavedSettingPtr::GetName(eUniChar16* out, size_t units) const {
    if (!out || units == 0) return;
    out[0] = 0;
    if (m_buffer.size() < kNameOffset + kNameBytes) return;
    // The stored name is outside input: it may lack its terminator.
    char name[kNameBytes + 1] = {};
    std::memcpy(name, m_buffer.data() + kNameOffset, kNameBytes);
    TaviUniStringUtil::UniChar_Utf16encode(out, name, units, 0);
}

void SavedSettingPtr::SetName(const eUniChar16* name) {
    if (m_buffer.size() < kNameOffset + kNameBytes) return;
    const size_t length = name ? TaviUniStringUtil::UniChar_strlen(name) : 0;
    // A UTF-16 unit needs at most three UTF-8 bytes, so this size is ample and the encoder cannot
    // fail for lack of room.
    std::string utf8(4 * length + 1, '\0');
    TaviUniStringUtil::UniChar_Utf8encode(utf8.data(), name ? name : kEmptyText, utf8.size());
    utf8.resize(std::strlen(utf8.c_str()));
    // The budget leaves one byte of the field for the terminating zero.
    const size_t kept = TaviUtf8FitLength(utf8, kNameBytes - 1);
    // Clearing the whole field first keeps the tail of a longer earlier name from showing after a
    // shorter one.
    std::fill_n(m_buffer.begin() + kNameOffset, kNameBytes, uint8_t{0});
    std::copy_n(utf8.begin(), kept, m_buffer.begin() + kNameOffset);
}

fourbyte SavedSettingPtr::GetFromFile(twobyte number) {
    if (m_buffer.empty()) return 0;
    const fourbyte stored =
        TaviUtil::ZEPH_GetSettings(kSavedSettingTag, number, m_buffer.data(), Length(), kSavedSettingName, nullptr);
    if (stored == 0) return 0;
    // The buffer was handed to the read before this check, so after a 0 from here its contents
    // must not be used as a record.
    if (HeaderSize() != kHeaderSize) {
        TaviAppError("fourbyte SavedSettingPtr::GetFromFile(const twobyte)",
                     "The stored settings are not compatible with the current version of the plugin.")
            .Raise();
        Tavi::HandleException();
        return 0;
    }
    return stored;
}

tbool SavedSettingPtr::PutToFile(twobyte number, twobyte refreshHeader) {
    // After GetFromFile the header is the stored one; refreshing it restates the length of this
    // buffer and the running version before the write.
    if (refreshHeader) RefreshHeader();
    m_written =
        TaviUtil::ZEPH_PutSettings(kSavedSettingTag, number, m_buffer.data(), Length(), kSavedSettingName, 0) ? 1 : 0;
    if (!m_written) TaviConfigWriteError("SavedSettingPtr::PutToFile").Raise();
    return m_written;
}

void SavedSettingPtr::DeleteFromFile(twobyte number) {
    TaviUtil::ZEPH_DeleteSettings(kSavedSettingTag, number, kSavedSettingName);
}

// Frees the memory only; DeleteFromFile removes the stored record. Afterwards GetFromFile answers
// 0 and field writes are ignored.
void SavedSettingPtr::DeleteSavedSetting() {
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

// Any output pointer may be null, and none is touched when the record cannot be read. name needs
// room for kSavedNameUnits + 1 units.
twobyte TaviSaveSettingsDlg::GetSavedSettingsMenuItem(twobyte settingsID, twobyte index, eUniChar16* name,
                                                      twobyte* commandIndex, twobyte* skipOptions, utwobyte* serial,
                                                      twobyte* useSubmenu) {
    SavedSettingPtr header(0);
    if (!header.GetFromFile(NumberOf(settingsID, index))) return 0;
    if (name) header.GetName(name, kSavedNameUnits + 1);
    if (commandIndex) *commandIndex = header.CommandIndex();
    if (skipOptions) *skipOptions = header.SkipOptions();
    if (serial) *serial = header.Serial();
    if (useSubmenu) *useSubmenu = header.Flags() & 1;
    return 1;
}

twobyte TaviSaveSettingsDlg::GetSavedSettings(twobyte settingsID, twobyte index, void* options, twobyte size) {
    if (size < 0 || (!options && size > 0)) return 0;
    SavedSettingPtr record(size);
    const fourbyte stored = record.GetFromFile(NumberOf(settingsID, index));
    // The header's total is stored data too: a record that claims no options has none.
    const fourbyte held = std::min<fourbyte>(stored, record.TotalSize()) - SavedSettingPtr::kHeaderSize;
    // A failed read lands here too: stored is 0, so held is minus the header size.
    if (held <= 0) return 0;
    auto* out = static_cast<uint8_t*>(options);
    const size_t copied = std::min<size_t>(size_t(size), size_t(record.OptionsSize()));
    if (copied > 0) std::memcpy(out, record.Options(), copied);
    // Options beyond those in the record become zero, so a caller with a larger structure gets no
    // leftover bytes.
    if (size > 0) std::fill(out + copied, out + size, uint8_t{0});
    return static_cast<twobyte>(held);
}

// Changes an existing record only. Reading it first preserves the name and the other header
// fields, and a null options rewrites the record with its stored options.
void TaviSaveSettingsDlg::PutSavedSettings(twobyte settingsID, twobyte index, const void* options, twobyte size) {
    const twobyte number = NumberOf(settingsID, index);
    SavedSettingPtr record(size);
    if (!record.GetFromFile(number)) {
        TaviAppError("TaviSaveSettingsDlg::PutSavedSettings", "Can't find specified saved setting.").Raise();
        Tavi::HandleException();
        return;
    }
    if (options && record.OptionsSize() > 0) std::memcpy(record.Options(), options, size_t(record.OptionsSize()));
    record.PutToFile(number, 1);
}

// Going through utwobyte keeps a negative low from spreading its sign into the high half: low -1
// and high 2 pack to 0x0002FFFF, which UnpackSettingInfo turns back into -1 and 2.
ufourbyte TaviSaveSettingsDlg::PackSettingInfo(twobyte low, twobyte high) {
    return ufourbyte(static_cast<utwobyte>(low)) | (ufourbyte(static_cast<utwobyte>(high)) << 16);
}

void TaviSaveSettingsDlg::UnpackSettingInfo(ufourbyte packed, twobyte* low, twobyte* high) {
    if (low) *low = static_cast<twobyte>(packed & 0xFFFF);
    if (high) *high = static_cast<twobyte>(packed >> 16);
}
