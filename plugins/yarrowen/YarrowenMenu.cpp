// The Yarrowen bundle's menu items, submenu and menu status.
#include "YarrowenMenu.h"

#include "Yarlo.h"

#include "host/functions.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviMenuText.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <string>

namespace {

using TaviMenuText::LocalizedString;
using TaviMenuText::ToU16;
using TaviMenuText::Units;

constexpr int kSavedSettingDescriptionID = 20005;
constexpr size_t kMenuTextUnits = 128;
constexpr size_t kLocalizedUnits = 4096;
const std::u16string kEllipsis = u"...";
// The commands in the order the submenu lists them, after the dialog item.
constexpr std::array<twobyte, 4> kSubmenuOrder = {Yarlo::kCreate, Yarlo::kDelete, Yarlo::kRefresh, Yarlo::kForceCreate};

// "<plug-in name> 6.10", with a trailing blank for the items after the first.
std::u16string Prefix(bool trailingBlank) {
    return TaviMenuText::MenuItemPrefix(Yarlo::kBaseID, trailingBlank);
}

// Texts are cut to the record's fields; no item carries the dialog bit.
void Fill(FINALEMENUITEM_UTF16* item, const std::u16string& text, const std::u16string& description,
          int16_t selectionWord, int16_t secondWord) {
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(item->menuText, Units(text), kMenuTextUnits);
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(item->description, Units(description), kMenuTextUnits);
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(item->menuText2, Units(text), kMenuTextUnits);
    item->value768 = selectionWord;
    item->value770 = secondWord;
    // Clears this one bit and leaves the other flags as they came in.
    item->flags = uint8_t(item->flags & ~kMenuItemOpensDialog);
}

std::u16string CommandName(int command) {
    return LocalizedString(Yarlo::kCommandNameBase + command);
}

// The plug-in's name is fetched as narrow text because it is handed to the format string as a char
// pointer.
std::u16string SavedSettingDescription() {
    std::array<char, kLocalizedUnits> name{};
    TaviUtil::ZEPH_GetStringFromID(name.data(), name.size(), Yarlo::kBaseID);
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(kSavedSettingDescriptionID, static_cast<const char*>(name.data()));
    return ToU16(text.GetText());
}

// The saved setting's name; false when the store has no saved setting of that number.
bool SavedName(twobyte number, std::u16string& name, bool* skipsOptions) {
    eUniChar16 text[TaviSaveSettingsDlg::kSavedNameUnits + 1] = {};
    twobyte skip = 0;
    if (!TaviSaveSettingsDlg::GetSavedSettingsMenuItem(Yarlo::kBaseID, number, text, nullptr, &skip, nullptr, nullptr))
        return false;
    name = ToU16(text);
    if (skipsOptions) *skipsOptions = skip != 0;
    return true;
}

// Saved settings follow the built-in commands, so index kRefresh + 1 is saved setting 1. This
// holds only while kRefresh is the highest command index.
twobyte EnumerateSavedSetting(int index, FINALEMENUITEM_UTF16* item) {
    const twobyte number = twobyte(index - Yarlo::kRefresh);
    std::u16string name;
    if (!SavedName(number, name, nullptr)) return 0;
    // The options start zeroed, so forceCreate reads as 0 if nothing is filled in. The first word
    // then tells a forced creation from the other saved settings, while the second is 1 for each
    // of them.
    YarloConfig options{};
    TaviSaveSettingsDlg::GetSavedSettings(Yarlo::kBaseID, number, &options, YarloConfig::kSize);
    Fill(item, Prefix(true) + name, SavedSettingDescription(), options.forceCreate ? 1 : 0, 1);
    return 1;
}

} // namespace

// Returns 1 with the item filled in, or 0 for a null item, a negative index or an index past the
// last saved setting. The dialog item is tested first because its text is the bare prefix with an
// ellipsis, not a command name.
twobyte YarrowenEnumerate(int index, FINALEMENUITEM_UTF16* item) {
    if (!item || index < 0) return 0;
    if (index == Yarlo::kOptions) {
        Fill(item, Prefix(false) + kEllipsis, LocalizedString(Yarlo::kDescriptionBase), 0, 0);
        return 1;
    }
    if (index > Yarlo::kRefresh) return EnumerateSavedSetting(index, item);
    // Force create has both words set to 1 and the other built-in commands have both at 0.
    const int16_t words = index == Yarlo::kForceCreate ? 1 : 0;
    Fill(item, Prefix(true) + CommandName(index), LocalizedString(Yarlo::kDescriptionBase + index), words, words);
    return 1;
}

// Gathers existing menu items into a submenu by looking up their text and prefix. These strings
// must therefore match what YarrowenEnumerate gives the host, including the trailing blank in the
// prefix.
void Yarlo_CreateSubMenu() {
    static bool built = false;
    if (built) return;
    // Set before any work, so a failed creation is not tried again on a later call.
    built = true;
    const std::u16string name = LocalizedString(Yarlo::kBaseID);
    const std::u16string dialogItem = CommandName(Yarlo::kOptions);
    // The temporary strings live until the call has finished, so the pointers taken from them stay
    // valid for it.
    void* submenu = MenuUtilities_CreateSubmenuFor(Tavi::ms_finaleWindow, Units(name), Units(dialogItem),
                                                   Units(Prefix(false)), true, 0);
    if (!submenu) return;
    const std::u16string prefix = Prefix(true);
    MenuUtilities_AppendSeparatorItem(submenu);
    for (twobyte command : kSubmenuOrder)
        MenuUtilities_FindItemByNameAndAppend(submenu, Units(CommandName(command)), Units(prefix), nullptr, nullptr);
    // Saved settings are listed under the text their items carry (the saved name alone).
    std::u16string saved;
    // Numbers run from 1 without gaps as far as this loop is concerned, and the test number > 0
    // stops it if the counter wraps.
    for (twobyte number = 1; number > 0 && SavedName(number, saved, nullptr); ++number) {
        // The separator is added with the first saved setting, so none appears when there are no
        // saved settings.
        if (number == 1) MenuUtilities_AppendSeparatorItem(submenu);
        MenuUtilities_FindItemByNameAndAppend(submenu, Units(saved), Units(prefix), nullptr, nullptr);
    }
}

// Returns 1 as soon as the host call for the current regions gives a nonzero result. After that,
// force create gets 0 without any further question, while other items depend on the no-selection
// question.
twobyte YarrowenMenuStatus(int menuIndex) {
    EREGION selection = {};
    EREGION wholeDocument = {};
    if (FX_GetCurERegions(&selection, &wholeDocument, kHostInterfaceVersion)) return 1;
    if (menuIndex == Yarlo::kForceCreate) return 0;
    // A short-lived object built only to ask the question for this menu index; no command is run
    // on it here.
    Yarlo question(nullptr, Yarlo::kBaseID, twobyte(menuIndex), "");
    return question.IsNoSelectionQuestionHiddenAndNo() ? 0 : 1;
}
