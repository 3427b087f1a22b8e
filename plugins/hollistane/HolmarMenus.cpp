// The staff-set keeper's menu items: enumeration, menu status, the submenu and the slot titles.
#include "HolmarMenus.h"

#include "Holmar.h"
#include "HolmarDocStore.h"

#include "host/functions.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <array>

// Supplies the plug-in's menu items to the host, groups them into a submenu and keeps the slot
// titles in step with the current document and part. Enumeration produces the item texts, and the
// submenu code later finds the same items by name and prefix, so both build their texts from the
// same helpers. This flag is shared by the two later stages: it stops a second build, and titles
// are not updated until it is set.
twobyte g_needHollistaneSubMenus = 0;

namespace {

// Menu texts hold at most 127 units plus the terminator.
constexpr size_t kMenuTextUnits = 128;
constexpr size_t kLocalizedUnits = 1024;
constexpr int kSavedSettingDescriptionID = 20005;
// Host versions up to this one have no titles of their own for the slot items.
constexpr ufourbyte kLastHostWithoutTitles = 0x11FFFFFF;
const std::u16string kEllipsis = u"...";

// Copies up to the first zero unit, so the text must be terminated.
std::u16string ToU16(const eUniChar16* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The pointer lasts only as long as the string; a temporary passed within a call lives until that
// call's statement ends.
const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

std::u16string Localized(fourbyte stringID) {
    // Starts as zeros, so the result is an empty string if the lookup writes nothing.
    std::array<eUniChar16, kLocalizedUnits> text{};
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
    return ToU16(text.data());
}

// "<name> 6.10", with a trailing blank when asked.
std::u16string Prefix(bool trailingBlank) {
    return ToU16(TaviUtil::ZEPH_MenuItemPrefix(Holmar::kNameID, kTaviVersionText, trailingBlank).GetText());
}

std::u16string PlainSlotTitle(twobyte slot) {
    // The slot titles are numbered straight after the undo string: slot 3 reads string
    // kUndoStringID + 3.
    return Localized(Holmar::kUndoStringID + slot);
}

// Taking the field as an array of exactly kMenuTextUnits makes the compiler refuse a field of
// another size.
void PutMenuText(eUniChar16 (&field)[kMenuTextUnits], const std::u16string& text) {
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(field, Units(text), kMenuTextUnits);
}

// Texts and the two words; the dialog bit (byte 778) stays as the caller set it.
void FillRecord(FINALEMENUITEM_UTF16* item, const std::u16string& text, const std::u16string& description,
                int16_t selectionWord, int16_t secondWord) {
    PutMenuText(item->menuText, text);
    PutMenuText(item->description, description);
    PutMenuText(item->menuText2, text);
    item->value768 = selectionWord;
    item->value770 = secondWord;
}

struct SavedItem {
    std::u16string name; // with "..." unless the saved setting skips its options
};

// Saved settings count from 1. A failed read leaves out unchanged and returns false, which ends
// the loop in Holmar_CreateSubMenu.
bool ReadSavedItem(int index, SavedItem& out) {
    eUniChar16 name[TaviSaveSettingsDlg::kSavedNameUnits + 1] = {};
    twobyte skip = 0;
    if (!TaviSaveSettingsDlg::GetSavedSettingsMenuItem(Holmar::kSettingsID, static_cast<twobyte>(index), name, nullptr,
                                                       &skip, nullptr, nullptr))
        return false;
    out.name = ToU16(name) + (skip ? u"" : kEllipsis);
    return true;
}

// String 20005 with the plug-in's 8-bit name in its "%s".
std::u16string SavedSettingDescription() {
    std::array<char, kLocalizedUnits> name{};
    TaviUtil::ZEPH_GetStringFromID(name.data(), name.size(), Holmar::kNameID);
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(kSavedSettingDescriptionID, static_cast<const char*>(name.data()));
    return ToU16(text.GetText());
}

twobyte EnumerateFixedItem(int index, FINALEMENUITEM_UTF16* item) {
    const std::u16string text =
        Prefix(index > 0) + (index == 0 ? kEllipsis : PlainSlotTitle(static_cast<twobyte>(index)));
    FillRecord(item, text, Localized(HolmarMenus::kDescriptionID), 0, 1);
    return 1;
}

twobyte EnumerateSavedSetting(int savedIndex, FINALEMENUITEM_UTF16* item) {
    SavedItem saved;
    if (!ReadSavedItem(savedIndex, saved)) return 0;
    // The second word is 0 here, whereas the fixed items pass 1.
    FillRecord(item, Prefix(true) + saved.name, SavedSettingDescription(), 0, 0);
    return 1;
}

// The staff-set pair (offsets 1040, 1042) the current version writes once it titled the items.
constexpr int16_t kNamedMajor = 6;
constexpr int16_t kNamedMinor = 10;

bool TitlesWanted(const HolmarConfig& config, twobyte forced) {
    // Forcing comes before the hideNames test, so that titles can also be set back to plain text
    // after names were switched off.
    if (forced) return true;
    if (config.hideNames != 0) return false;
    // The pair 6.10 still counts as wanted, since UpdateMenuItemsAsNeeded writes it itself and
    // must run again for another document or part. A record with 6.11 or 7.0 is left alone unless
    // forced.
    return config.namedMajor < kNamedMajor || (config.namedMajor == kNamedMajor && config.namedMinor <= kNamedMinor);
}

} // namespace

namespace HolmarMenus {

twobyte Enumerate(int index, FINALEMENUITEM_UTF16* item) {
    if (item == nullptr || index < 0) return 0;
    if (index < kFixedItems) return EnumerateFixedItem(index, item);
    // Subtracting 8 maps item 9 to saved setting 1, the first one.
    return EnumerateSavedSetting(index - (kFixedItems - 1), item);
}

twobyte MenuStatus(int menuIndex) {
    // Runs before the document test, so the titles are also checked when no document is open.
    if (menuIndex == 0) Holmar::UpdateMenuItemsAsNeeded(0);
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return 0;
    // Only slot items need a staff in their set; the plug-in's own item and the saved settings are
    // enabled with any open document.
    if (menuIndex < 1 || menuIndex > Holmar::kSlots) return 1;
    const auto list = static_cast<utwobyte>(Holmar::ListOfSlot(static_cast<twobyte>(menuIndex)));
    // Looks at the first position of the slot's staff list; no staff there means an empty set, and
    // the item is greyed.
    return FX_SlotToInst(1, list, kHostInterfaceVersion) != 0 ? 1 : 0;
}

std::u16string SlotTitle(twobyte slot, twobyte part, bool showNames) {
    const std::u16string title = PlainSlotTitle(slot);
    // Without an open document there is no stored set to name, so the plain title is returned.
    if (!showNames || FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return title;
    return title + DocStore::NameSuffix(slot, part);
}

} // namespace HolmarMenus

void Holmar_CreateSubMenu() {
    if (g_needHollistaneSubMenus) return;
    // Set before the work starts, so a submenu that could not be created is not tried again.
    g_needHollistaneSubMenus = 1;
    const std::u16string name = Localized(Holmar::kNameID);
    const std::u16string ownTitle = Localized(Holmar::kUndoStringID);
    void* submenu =
        MenuUtilities_CreateSubmenuFor(Tavi::ms_finaleWindow, Units(name), Units(ownTitle), Units(Prefix(false)), 1, 0);
    if (submenu == nullptr) return;
    MenuUtilities_AppendSeparatorItem(submenu);
    const std::u16string prefix = Prefix(true);
    for (twobyte slot = 1; slot <= Holmar::kSlots; ++slot)
        MenuUtilities_FindItemByNameAndAppend(submenu, Units(PlainSlotTitle(slot)), Units(prefix), nullptr, nullptr);
    SavedItem saved;
    // Stops at the first index without a saved setting; the upper bound keeps the index within a
    // twobyte.
    for (int index = 1; index < 0x7FFF && ReadSavedItem(index, saved); ++index) {
        // The separator waits for the first saved setting, so a menu without any does not end in a
        // stray line.
        if (index == 1) MenuUtilities_AppendSeparatorItem(submenu);
        MenuUtilities_FindItemByNameAndAppend(submenu, Units(saved.name), Units(prefix), nullptr, nullptr);
    }
}

void Holmar::UpdateMenuItemsAsNeeded(twobyte forced) {
    if (Tavi::FinaleVersion <= kLastHostWithoutTitles || !g_needHollistaneSubMenus) return;
    const twobyte document = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    const twobyte part = FX_GetCurrentPartID(kHostInterfaceVersion);
    // This status path runs often, so unless forced it stops here while document and part are
    // those last titled.
    if (!forced && document == m_lastDocID && part == m_lastPartID) return;
    // The record is stored back with the pair below changed alone: read as stored, not built
    // from the selection as a command's read is.
    Holmar reader(Tavi::ms_finaleWindow, kNameID, 0);
    reader.ReadStoredConfig();
    HolmarConfig* config = reader.Config().Config();
    if (config == nullptr || !TitlesWanted(*config, forced)) return;
    config->namedMajor = kNamedMajor;
    config->namedMinor = kNamedMinor;
    reader.WriteConfig();
    // Remembered only once the titles are really going to be written; a return above leaves the
    // next call to check again.
    m_lastDocID = document;
    m_lastPartID = part;
    // A forced call may arrive with names hidden; SlotTitle then returns plain titles, which
    // removes the set names from the menu.
    const bool showNames = config->hideNames == 0;
    const std::u16string parent = Localized(kUndoStringID) + kEllipsis;
    for (twobyte slot = 1; slot <= kSlots; ++slot) {
        const std::u16string title = HolmarMenus::SlotTitle(slot, part, showNames);
        MenuUtilities_UpdatePlugInMenuName(Tavi::ms_finaleWindow, Units(PlainSlotTitle(slot)), Units(title),
                                           Units(parent), 0);
    }
}
