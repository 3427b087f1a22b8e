// The framework side of the host's entry protocol: version answer, start, the common forms of
// enumeration, submenu building, menu status and invocation, and termination.
#include "runtime/TaviEntryPoints.h"

#include "host/functions.h"
#include "host/identifiers.h"
#include "platform/bundle.h"
#include "platform/text.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviMenuText.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

twobyte g_numMenuItems = 0;
twobyte g_needSubMenus = 0;

namespace {

using TaviMenuText::LocalizedString;
using TaviMenuText::ToU16;
using TaviMenuText::Units;

constexpr ufourbyte kLatestKnownHost = kHostInterfaceVersion;
constexpr ufourbyte kOldestAnsweredHost = 0x19400000;
constexpr ufourbyte kFirstHostWithInitFlags = 0x0C010000;
constexpr uint8_t kInitFlagBit = 0x01;
constexpr int kSavedSettingDescriptionID = 20005;
constexpr twobyte kMaxMenuItems = 0x7FFF;
// Menu texts hold at most 127 units plus the terminator.
constexpr size_t kMenuTextUnits = 128;
constexpr size_t kLocalizedUnits = 4096;
const std::u16string kEllipsis = u"...";

// The bundle whose submenu builder runs once the host has finished launching.
const TaviBundleDescriptor* s_launchingBundle = nullptr;

// Copies text into a menu-record field: at most 127 units, never half a surrogate pair, terminated.
void PutMenuText(eUniChar16 (&field)[kMenuTextUnits], const std::u16string& text) {
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(field, Units(text), kMenuTextUnits);
}

void FillMenuRecord(FINALEMENUITEM_UTF16* item, const std::u16string& text, const std::u16string& description,
                    bool opensDialog, int16_t selectionWord) {
    PutMenuText(item->menuText, text);
    PutMenuText(item->description, description);
    PutMenuText(item->menuText2, text);
    item->value768 = selectionWord;
    item->value770 = 1;
    item->flags = opensDialog ? (item->flags | kMenuItemOpensDialog) : (item->flags & ~kMenuItemOpensDialog);
}

// The prefix under which a grouped bundle's items are listed: "<name> 6.10" (+ a blank).
std::u16string MenuItemPrefix(const TaviBundleDescriptor& bundle, bool trailingBlank) {
    return TaviMenuText::MenuItemPrefix(bundle.baseID, trailingBlank);
}

// The use-submenu flag of saved setting 1, read once (and only once several items exist).
bool UseSubmenu(const TaviBundleDescriptor& bundle) {
    static twobyte checkedSubmenu = 0;
    static twobyte useSubmenu = 0;
    if (g_numMenuItems <= 1) return false;
    if (!checkedSubmenu) {
        checkedSubmenu = 1;
        TaviSaveSettingsDlg::GetSavedSettingsMenuItem(bundle.settingsID, 1, nullptr, nullptr, nullptr, nullptr,
                                                      &useSubmenu);
    }
    return useSubmenu != 0;
}

struct SavedSettingItem {
    std::u16string name; // the saved name, with "..." when the item opens the options dialog
    bool skipsOptions = false;
};

bool ReadSavedSettingItem(const TaviBundleDescriptor& bundle, int index, SavedSettingItem& out) {
    eUniChar16 name[TaviSaveSettingsDlg::kSavedNameUnits + 1] = {};
    twobyte skip = 0;
    if (!TaviSaveSettingsDlg::GetSavedSettingsMenuItem(bundle.settingsID, static_cast<twobyte>(index), name, nullptr,
                                                       &skip, nullptr, nullptr)) {
        return false;
    }
    out.skipsOptions = skip != 0;
    out.name = ToU16(name) + (bundle.menuForm.SavedItemOpensDialog(out.skipsOptions) ? kEllipsis : u"");
    return true;
}

// Description of a saved-setting item: string 20005 with the plug-in's 8-bit name in its "%s".
std::u16string SavedSettingDescription(const TaviBundleDescriptor& bundle) {
    std::array<char, kLocalizedUnits> plugInName{};
    TaviUtil::ZEPH_GetStringFromID(plugInName.data(), plugInName.size(), bundle.baseID);
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(kSavedSettingDescriptionID, static_cast<const char*>(plugInName.data()));
    return ToU16(text.GetText());
}

twobyte EnumeratePlugInItem(const TaviBundleDescriptor& bundle, bool grouped, FINALEMENUITEM_UTF16* item) {
    const bool opensDialog = bundle.menuForm.OwnItemOpensDialog();
    const std::u16string text =
        (grouped ? MenuItemPrefix(bundle, false) : LocalizedString(bundle.baseID)) + (opensDialog ? kEllipsis : u"");
    FillMenuRecord(item, text, LocalizedString(bundle.descriptionID), opensDialog,
                   bundle.menuForm.OwnItemSelectionWord());
    return 1;
}

twobyte EnumerateSavedSetting(const TaviBundleDescriptor& bundle, int index, bool grouped, FINALEMENUITEM_UTF16* item) {
    SavedSettingItem saved;
    if (!ReadSavedSettingItem(bundle, index, saved)) return 0;
    const std::u16string text = (grouped ? MenuItemPrefix(bundle, true) : u"") + saved.name;
    FillMenuRecord(item, text, SavedSettingDescription(bundle),
                   bundle.menuForm.SavedItemOpensDialog(saved.skipsOptions),
                   bundle.menuForm.SavedItemSelectionWord(saved.skipsOptions));
    return 1;
}

void RunLaunchingBundleBuilder() {
    if (!s_launchingBundle) return;
    if (s_launchingBundle->buildSubmenus) {
        s_launchingBundle->buildSubmenus();
    } else {
        TaviEntry_BuildSubmenus(*s_launchingBundle);
    }
}

} // namespace

int TaviEntry_Main(int argc, char** argv) {
    platform::Bundle* host = platform::BundleWithIdentifier(HOST_BUNDLE_IDENTIFIER);
    if (!host) host = platform::MainBundle();
    gFinaleBundle = host;
    return argc != 0 && argv != nullptr && host != nullptr;
}

ufourbyte TaviEntry_Version(ufourbyte hostVersion) {
    if (hostVersion > kLatestKnownHost) return hostVersion + 1;
    Tavi::FinaleVersion = hostVersion;
    return std::max(hostVersion, kOldestAnsweredHost);
}

twobyte TaviEntry_Init(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, uint8_t* flags) {
    Tavi::ms_finaleWindow = window;
    if (flags && Tavi::FinaleVersion >= kFirstHostWithInitFlags) *flags |= kInitFlagBit;
    if (TaviUtil::ZEPH_LegacySubfoldersExist()) return 0;
    s_launchingBundle = &bundle;
    MenuUtilities_NotifyMenuBarComplete(RunLaunchingBundleBuilder);
    g_numMenuItems = 0;
    FINALEMENUITEM_UTF16 item;
    std::memset(&item, 0, sizeof item);
    // The count is 16-bit: a store holding more saved settings than it can count must neither
    // wrap it nor keep the enumeration running for ever.
    while (g_numMenuItems < kMaxMenuItems && TaviEntry_Enumerate(bundle, g_numMenuItems, &item))
        ++g_numMenuItems;
    return 1;
}

twobyte TaviEntry_Enumerate(const TaviBundleDescriptor& bundle, int index, FINALEMENUITEM_UTF16* item) {
    if (!item) return 0;
    if (bundle.enumerate) return bundle.enumerate(index, item);
    const bool grouped = UseSubmenu(bundle);
    if (index <= 0) return EnumeratePlugInItem(bundle, grouped, item);
    return EnumerateSavedSetting(bundle, index, grouped, item);
}

twobyte TaviEntry_GetMenuStatus(const TaviBundleDescriptor& bundle, int menuIndex) {
    return bundle.menuStatus ? bundle.menuStatus(menuIndex) : 1;
}

twobyte TaviEntry_Invoke(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, int menuIndex,
                         EREGION* selection, EREGION* wholeDocument) {
    return bundle.invoke(bundle, window, menuIndex, selection, wholeDocument);
}

void TaviEntry_Terminate() {}

void TaviEntry_BuildSubmenus(const TaviBundleDescriptor& bundle) {
    if (g_numMenuItems <= 1) {
        g_needSubMenus = 1;
        return;
    }
    if (g_needSubMenus) return;
    g_needSubMenus = 1;

    const std::u16string name = LocalizedString(bundle.baseID);
    const std::u16string prefix = MenuItemPrefix(bundle, false);
    void* submenu = MenuUtilities_CreateSubmenuFor(Tavi::ms_finaleWindow, Units(name), Units(name), Units(prefix),
                                                   bundle.menuForm.OwnItemOpensDialog(), 0);
    if (!submenu) return;
    MenuUtilities_AppendSeparatorItem(submenu);
    const std::u16string prefixWithBlank = MenuItemPrefix(bundle, true);
    for (int index = 1; index < g_numMenuItems; ++index) {
        SavedSettingItem saved;
        if (!ReadSavedSettingItem(bundle, index, saved)) continue;
        MenuUtilities_FindItemByNameAndAppend(submenu, Units(saved.name), Units(prefixWithBlank), nullptr, nullptr);
    }
}

// ---- TaviUtil: the helpers of the bundle start ----

namespace {

// Folders of the family's older installation layout. A bundle that finds one of them next to
// itself declines to load, so that the old and the new generation never run side by side.
constexpr std::array<const char*, 4> legacyDirNames = {"Tavi Plug-Ins", "Tavi Support Files", "Kestrune", "Yarrowen"};

bool IsLegacyDirName(const std::string& name) {
    for (const char* legacy : legacyDirNames) {
        if (name == legacy) return true;
    }
    return false;
}

} // namespace

TaviVarStringUtf16 TaviUtil::ZEPH_MenuItemPrefix(fourbyte stringID, const char* text, twobyte trailingBlank) {
    std::array<eUniChar16, kLocalizedUnits> name{};
    ZEPH_GetUtf16StringFromID(name.data(), name.size(), stringID);
    TaviVarStringUtf16 prefix;
    prefix.Cpy(name.data());
    prefix.Cat(" ", 0);
    prefix.Cat(text ? text : "", 0);
    if (trailingBlank) prefix.Cat(" ", 0);
    return prefix;
}

twobyte TaviUtil::ZEPH_LegacySubfoldersExist() {
    std::array<eUniChar16, 4096> folder{};
    ZEPH_GetExecutonFolder(folder.data(), folder.size());
    const auto path = platform::text::Utf16ToUtf8(ToU16(folder.data()));
    if (!path || path->empty()) return 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*path, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (it->is_directory(kindError) && IsLegacyDirName(it->path().filename().string())) return 1;
    }
    return 0;
}
