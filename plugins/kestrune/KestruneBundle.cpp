// The Kestrune bundle: its menu items, their submenu, their menu status and the invocation of a
// command (an Ombric on the stack).
#include "KestruneBundle.h"

#include "Ombric.h"
#include "host/functions.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviMenuText.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using TaviMenuText::LocalizedString;
using TaviMenuText::ToU16;
using TaviMenuText::Units;

constexpr size_t kMenuTextUnits = 128;
// The item whose menu text is the bare prefix: the submenu's first entry.
constexpr int kBarePrefixItem = Ombric::kArpeggiatedTies;
constexpr int kPageExpressionsItem = Ombric::kPageExpressions;
constexpr fourbyte kPageExpressionsDescriptionID = 21448;
constexpr fourbyte kFirstEntryNameID = 21484;
// The page-layout copy needs a host from this version on.
constexpr ufourbyte kPageLayoutHostVersion = 0x12000000;
const std::u16string kEllipsis = u"...";
// Appended for a moment to the bare prefix's item: a no-break space, which no other item has there.
const std::u16string kBarePrefixMark = u"\u00A0";

// The items that open a dialog or window: their texts end in "...". Besides the window commands,
// the find commands and the two insertions ask in a modal dialog.
bool OpensDialog(int index) {
    switch (index) {
    case Ombric::kFindArticulation:
    case Ombric::kFindExpression:
    case Ombric::kInsertMeasures:
    case Ombric::kInsertSystems:
        return true;
    default:
        return Ombric::IsWindowCommand(index);
    }
}

// The items that act on the selection only: selection word 1, greyed without a selection.
bool NeedsSelection(int index) {
    switch (index) {
    case Ombric::kSplitGroups:
    case Ombric::kResizeStaves:
    case Ombric::kArpeggiatedTies:
    case Ombric::kLaissezVibrer:
    case Ombric::kInsertMeasures:
    case Ombric::kDeleteMeasures:
    case Ombric::kInsertSystems:
    case Ombric::kDeleteSystems:
    case Ombric::kRolledChords:
        return true;
    default:
        return false;
    }
}

// "<name 21401> 6.10", with a trailing blank when the item's name follows it.
std::u16string MenuItemPrefix(bool trailingBlank) {
    return TaviMenuText::MenuItemPrefix(Ombric::kMenuPrefixID, trailingBlank);
}

std::u16string CommandName(int index) {
    return LocalizedString(Ombric::kCommandNameBase + index);
}

std::u16string Description(int index) {
    std::u16string description;
    if (index == kPageExpressionsItem) {
        TaviVarStringUtf16 text;
        text.CreateFromFormatStrID(kPageExpressionsDescriptionID, "Page-Oriented");
        description = ToU16(text.GetText());
    } else {
        description = LocalizedString(Ombric::kDescriptionBase + index);
    }
    return description.empty() ? CommandName(index) : description;
}

// Copies text into the record's text field at offset: at most 127 units, never half a surrogate
// pair, terminated. The record is packed, so the field is written through its byte offset.
void PutMenuText(FINALEMENUITEM_UTF16* item, size_t offset, const std::u16string& text) {
    std::array<eUniChar16, kMenuTextUnits> field{};
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(field.data(), Units(text), kMenuTextUnits);
    std::memcpy(reinterpret_cast<uint8_t*>(item) + offset, field.data(), sizeof field);
}

} // namespace

twobyte Ombric_Enumerate(int index, FINALEMENUITEM_UTF16* item) {
    if (!item || index < 0 || index > Ombric::kLastMenuIndex) return 0;
    const bool bare = index == kBarePrefixItem;
    std::u16string text = MenuItemPrefix(!bare) + (bare ? u"" : CommandName(index));
    if (OpensDialog(index)) text += kEllipsis;
    PutMenuText(item, offsetof(FINALEMENUITEM_UTF16, menuText), text);
    PutMenuText(item, offsetof(FINALEMENUITEM_UTF16, description), Description(index));
    PutMenuText(item, offsetof(FINALEMENUITEM_UTF16, menuText2), text);
    item->value768 = NeedsSelection(index) ? 1 : 0;
    item->value770 = 1;
    return 1;
}

void Ombric_CreateSubMenu() {
    if (g_needSubMenus) return;
    g_needSubMenus = 1;
    // The submenu's first entry is the item whose text is the bare prefix. Every other item's
    // text begins with that prefix too, so the item is marked first: found by its mark, it is
    // found wherever the host lists it, also after items of this bundle.
    const std::u16string bare = MenuItemPrefix(false);
    const std::u16string marked = bare + kBarePrefixMark;
    MenuUtilities_UpdatePlugInMenuName(Tavi::ms_finaleWindow, Units(bare), Units(marked), nullptr, 1);
    void* submenu = MenuUtilities_CreateSubmenuFor(Tavi::ms_finaleWindow, Units(LocalizedString(Ombric::kMenuPrefixID)),
                                                   Units(LocalizedString(kFirstEntryNameID)), Units(marked), false, 2);
    if (!submenu) {
        MenuUtilities_UpdatePlugInMenuName(Tavi::ms_finaleWindow, Units(marked), Units(bare), nullptr, 1);
        return;
    }
    const std::u16string prefix = MenuItemPrefix(true);
    using G = std::initializer_list<int>;
    const std::initializer_list<G> groups = {
        G{Ombric::kLaissezVibrer, Ombric::kRolledChords},
        G{Ombric::kFindArticulation, Ombric::kFindExpression},
        G{Ombric::kInsertMeasures, Ombric::kDeleteMeasures},
        G{Ombric::kInsertSystems, Ombric::kDeleteSystems},
        G{Ombric::kCrumbFill, Ombric::kPageExpressions},
        G{Ombric::kSplitGroups, Ombric::kJoinGroups},
        G{Ombric::kSaveSystemLayout, Ombric::kRestoreSystemLayout},
        G{Ombric::kMoveLyrics, Ombric::kCopyPageLayout, Ombric::kCopyBaselines, Ombric::kCopySystemLayout,
          Ombric::kMoveExpressions, Ombric::kResizeStaves},
        G{Ombric::kBookmarks},
    };
    bool first = true;
    for (const G& group : groups) {
        if (!first) MenuUtilities_AppendSeparatorItem(submenu);
        first = false;
        for (int index : group)
            MenuUtilities_FindItemByNameAndAppend(submenu, Units(CommandName(index)), Units(prefix), nullptr, nullptr);
    }
}

twobyte Ombric_MenuStatus(int menuIndex) {
    Ombric::ForgetClosedDocuments();
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return 0;
    EREGION selection{}, wholeDocument{};
    if (!FX_GetCurERegions(&selection, &wholeDocument, kHostInterfaceVersion)) {
        if (NeedsSelection(menuIndex)) return 0;
        Ombric question(Tavi::ms_finaleWindow, Ombric::kBaseID, twobyte(menuIndex), nullptr);
        if (question.IsNoSelectionQuestionHiddenAndNo()) return 0;
    }
    return Ombric_GetMenuStatus(menuIndex);
}

twobyte Ombric_GetMenuStatus(int menuIndex) {
    switch (menuIndex) {
    case Ombric::kCopySystemLayout:
    case Ombric::kInsertSystems:
    case Ombric::kDeleteSystems:
        return TaviUtil::ZEPH_GetPageView() ? 1 : 0;
    case Ombric::kRestoreSystemLayout:
        return Ombric::HasCachedSystems(FX_GetCurrentEnigmaDocument(kHostInterfaceVersion),
                                        FX_GetCurrentPartID(kHostInterfaceVersion));
    case Ombric::kCopyPageLayout:
        return Tavi::FinaleVersion < kPageLayoutHostVersion ? 0 : 1;
    case Ombric::kMoveExpressions:
        return FX_GetCurrentPartID(kHostInterfaceVersion) == 0 ? 1 : 0;
    default:
        return 1;
    }
}

namespace {

// The command object lives on the stack for one invocation. DoPlugIn shows the errors of the
// commands; an error the road itself left (before DoPlugIn) is shown here.
twobyte InvokeOmbric(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, int menuIndex, EREGION* selection,
                     EREGION* wholeDocument) {
    Ombric::ForgetClosedDocuments();
    Ombric plugIn(window, bundle.baseID, twobyte(menuIndex), nullptr);
    const twobyte result = plugIn.Invoke(selection, wholeDocument);
    Tavi::HandleException();
    return result;
}

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Ombric::kBaseID,
        .descriptionID = Ombric::kDescriptionBase,
        .settingsID = Ombric::kBaseID,
        .invoke = InvokeOmbric,
        .menuStatus = Ombric_MenuStatus,
        .buildSubmenus = Ombric_CreateSubMenu,
        .enumerate = Ombric_Enumerate,
    };
    return bundle;
}
