// Drevin: construction, the options record and the pop-up of groups.
#include "Drevin.h"

#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Counted in UTF-16 units, not bytes, and shared by the text buffers in this file.
constexpr size_t kTextUnits = 1024;
constexpr eUniChar16 kBullet = 0x2022;
// Bytes of the options record zeroed when nothing is stored: everything before the mask's last
// words, which are set anyway.
constexpr size_t kClearedBytes = 32;
// Groups from this index on are hidden at the first read of a saved setting's options.
constexpr twobyte kFirstGroupHiddenInSavedSettings = 45;
// Eight mask words of 16 bits. With 57 groups, bits 57 to 127 belong to no group.
constexpr size_t kMaskBits = 128;

// Menu number 1 reads string 20301. The buffer starts zeroed, so the result is an empty string if
// the lookup writes nothing.
std::u16string GroupName(twobyte menuNumber) {
    eUniChar16 text[kTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kTextUnits, Drevin::kGroupNameBaseID + menuNumber);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

} // namespace

// The plug-in name is the key under which ReadConfig and WriteConfig reach the options, so m_name
// has to be filled before either runs. FixUpPrefItems works on static tables, which all instances
// share.
Drevin::Drevin(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0) {
    eUniChar16 text[kTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kTextUnits, kBaseID);
    m_name.Cpy(text);
    FixUpPrefItems();
}

// ---- Options ----

void Drevin::ReadConfig() {
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    auto* bytes = reinterpret_cast<uint8_t*>(&m_config);
    if (stored <= 0) std::fill_n(bytes, kClearedBytes, uint8_t{0});
    // A record too short to hold any mask shows every group.
    if (stored <= 2) std::fill(std::begin(m_config.visibility), std::end(m_config.visibility), 0xFFFF);
    // Without the flag, a saved setting loses groups 45 and up: bit 45 is bit 13 of word 2.
    // Setting the flag afterwards keeps later reads of the written record from hiding groups the
    // user has since turned on.
    if (!(m_config.flags & DrevinConfig::kMaskInitialised)) {
        if (SavedSettingIndex() > 0) {
            for (size_t bit = kFirstGroupHiddenInSavedSettings; bit < kMaskBits; ++bit)
                m_config.visibility[bit / 16] &= uint16_t(~(1u << (bit % 16)));
        }
        m_config.flags |= DrevinConfig::kMaskInitialised;
    }
    // The current group indexes the group table: one from a damaged record falls back to the first.
    if (m_config.currentGroup < 0 || m_config.currentGroup >= kGroupCount) m_config.currentGroup = 0;
    m_config.recordSize = DrevinConfig::kSize;
}

void Drevin::WriteConfig() {
    PutSettings(PlugInName());
}

// Group 37, for example, is bit 5 of word 2. An index outside the table counts as hidden, though
// the mask has spare bits beyond it.
bool Drevin::IsGroupShown(twobyte group) const {
    if (group < 0 || group >= kGroupCount) return false;
    return (m_config.visibility[group / 16] >> (group % 16)) & 1;
}

void Drevin::SetGroupShown(twobyte group, bool shown) {
    if (group < 0 || group >= kGroupCount) return;
    const auto bit = uint16_t(1u << (group % 16));
    if (shown)
        m_config.visibility[group / 16] |= bit;
    else
        m_config.visibility[group / 16] &= uint16_t(~bit);
}

// ---- The pop-up of groups ----

tbool Drevin::IsMenuItemVisible(twobyte menuNumber) const {
    // A menu number without a group gives -1, so the sign test must come before the group is used
    // as an index.
    const twobyte group = MenuItemToPrefGroup(menuNumber);
    return group >= 0 && IsGroupShown(group) && IsGroupValidForFinaleVersion(group) ? 1 : 0;
}

bool Drevin::SlotHoldsCopy(const DrevinSlot& slot) {
    return slot.BlockCount() > 0;
}

// Reads the slots one by one and stops at the first that is missing, unreadable or without blocks,
// so a partly copied group is not pastable.
tbool Drevin::IsItemPastable(twobyte menuNumber) {
    const twobyte group = MenuItemToPrefGroup(menuNumber);
    if (group < 0) return 0;
    for (const twobyte item : prefGroup[size_t(group)].members) {
        const auto slot = GetPrefItemFromCfg(item, SavedSettingSerial());
        if (!slot || !SlotHoldsCopy(*slot)) return 0;
    }
    return 1;
}

void Drevin::GetIDWhichText(twobyte menuNumber, eUniChar16* out, size_t size, tbool pastable) const {
    if (!out || size == 0) return;
    std::u16string text = GroupName(menuNumber);
    // The bullet takes one unit of the caller's size, so a long name is cut one unit earlier. With
    // size 1 only the terminator fits.
    if (pastable && size > 1) text.insert(text.begin(), char16_t(kBullet));
    TaviUniStringUtil::UniChar_SafeStrcpy(out, reinterpret_cast<const eUniChar16*>(text.c_str()), UniChar_len_t(size));
}

// The 0 for an invalid index matches no group, since menu numbers start at 1; BuildIDWhich then
// finds no current group to replace.
twobyte Drevin::CurrentMenuNumber() const {
    const twobyte group = m_config.currentGroup;
    return group >= 0 && group < kGroupCount ? prefGroup[size_t(group)].menuNumber : 0;
}

twobyte Drevin::PopupPosition(twobyte menuNumber) const {
    if (menuNumber < 1 || menuNumber > kGroupCount) return 0;
    return m_popupPosition[size_t(menuNumber)];
}

void Drevin::BuildIDWhich(OpaqueCocoaWindow* window) {
    m_buildingPopup = 1;
    TaviUtil::ZEPH_ClearDlgMenu(window, kGroupPopup);
    eUniChar16 text[kTextUnits] = {};
    // Menu number 58 gives string 20358, the chooser entry's text.
    GetIDWhichText(kChooserMenuNumber, text, kTextUnits, 0);
    TaviUtil::ZEPH_InsertDlgMenuItem(window, kGroupPopup, 0, text);
    TaviUtil::ZEPH_InsertDlgMenuItem(window, kGroupPopup, 1, reinterpret_cast<const eUniChar16*>(u"-"));

    const twobyte currentMenuNumber = CurrentMenuNumber();
    bool currentLost = false;
    // The map sorts by UTF-16 code unit, not by language rules. Groups with equal names share one
    // entry, which goes to the higher menu number.
    std::map<std::u16string, twobyte> byName;
    for (twobyte menuNumber = 1; menuNumber <= kGroupCount; ++menuNumber) {
        if (IsMenuItemVisible(menuNumber))
            byName[GroupName(menuNumber)] = menuNumber;
        else if (menuNumber == currentMenuNumber)
            currentLost = true;
    }

    // Clearing first makes groups that are now hidden answer 0 in PopupPosition.
    m_popupPosition.fill(0);
    twobyte position = 2;
    for (const auto& [name, menuNumber] : byName) {
        GetIDWhichText(menuNumber, text, kTextUnits, IsItemPastable(menuNumber));
        TaviUtil::ZEPH_InsertDlgMenuItem(window, kGroupPopup, position, text);
        // Insertion counts the entries already present, while stored positions start at 1: the
        // first group goes in after two entries and gets position 3.
        m_popupPosition[size_t(menuNumber)] = twobyte(position + 1);
        ++position;
    }

    // The replacement is the visible group with the lowest menu number, not the first by name. It
    // changes only the options in memory; nothing is written here.
    if (currentLost) {
        twobyte first = 1;
        while (first <= kGroupCount && !IsMenuItemVisible(first))
            ++first;
        if (first <= kGroupCount)
            m_config.currentGroup = MenuItemToPrefGroup(first);
        else
            TaviAppError("Drevin::BuildIDWhich", "No PrefItems are visible in this Finale version.").Raise();
    }
    m_buildingPopup = 0;
}
