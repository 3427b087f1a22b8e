/*
 * Looks up localized strings by number, copies text between system strings and sized caller
 * buffers, and wraps the platform's modifier keys, URLs, save panel and menus. Both buffer
 * versions of the string lookup convert what CocoaGlue_GetLocalizedStringFromID answers, which in
 * turn relies on the bundle and the key that two small helpers supply. UTF-16 text leaves through
 * CocoaGlue_GetUTF16FromString and enters through CocoaGlue_GetStringFromUTF16. Nothing is kept
 * between calls.
 */
#include "runtime/CocoaGlue.h"

#include "platform/bundle.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/savepanel.h"
#include "platform/text.h"
#include "platform/url.h"
#include "runtime/TaviUniStringUtil.h"

#include <cstdio>
#include <cstring>
#include <optional>

platform::Bundle* CocoaGlue_GetMyBundle() {
    if (auto* bundle = platform::BundleForAddress(reinterpret_cast<const void*>(&CocoaGlue_GetMyBundle))) return bundle;
    return platform::MainBundle();
}

std::string CocoaGlue_StrIDFromInt(uint32_t id) {
    // The signed cast keeps negative ids readable: 0xFFFFFFFF gives "STR -1", not "STR
    // 4294967295".
    return "STR " + std::to_string(static_cast<int32_t>(id));
}

std::u16string CocoaGlue_GetLocalizedStringFromID(uint32_t id) {
    const platform::Bundle* bundle = CocoaGlue_GetMyBundle();
    const std::string key = CocoaGlue_StrIDFromInt(id);
    const std::u16string keyText(key.begin(), key.end());
    // The platform answers the key itself for a key its table lacks.
    for (const char* table : {"PlugIn.Localizable", "Tavi.Localizable"}) {
        std::u16string text = platform::BundleLocalizedString(bundle, key, u"", table);
        // A table entry whose text equals its own key counts as missing too, and the search moves
        // on.
        if (text != keyText) return text;
    }
    // The longest result, with an 11-character number, takes 45 characters and the terminator, so
    // 64 bytes hold it.
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "String ID %d: LOCALIZATION NOT FOUND", static_cast<int32_t>(id));
    return std::u16string(fallback, fallback + std::strlen(fallback));
}

char* CocoaGlue_GetLocalizedUtf8StringFromID(char* dst, uint64_t size, int32_t id) {
    if (!dst || size == 0) return nullptr;
    const auto text = platform::text::Utf16ToUtf8(CocoaGlue_GetLocalizedStringFromID(static_cast<uint32_t>(id)));
    // The terminator counts: 10 bytes of text need a size of 11. The UTF-16 version below cuts a
    // long text instead of refusing it.
    if (!text || text->size() + 1 > size) return nullptr;
    std::memcpy(dst, text->c_str(), text->size() + 1);
    return dst;
}

eUniChar16* CocoaGlue_GetLocalizedUtf16StringFromID(eUniChar16* dst, uint64_t size, int32_t id) {
    if (!dst || size == 0) return nullptr;
    CocoaGlue_GetUTF16FromString(CocoaGlue_GetLocalizedStringFromID(static_cast<uint32_t>(id)), dst, size);
    return dst;
}

void CocoaGlue_GetUTF16FromString(const std::u16string& text, eUniChar16* dst, uint64_t size) {
    if (!dst || size == 0) return;
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(dst, reinterpret_cast<const eUniChar16*>(text.c_str()), size);
}

std::u16string CocoaGlue_GetStringFromUTF16(const eUniChar16* text) {
    // Constructing a string from a null pointer is undefined, hence the early answer.
    if (!text) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

tbool CocoaGlue_ShiftState() {
    return platform::keys::EventShift() ? 1 : 0;
}

tbool CocoaGlue_OptionState() {
    return platform::keys::EventOption() ? 1 : 0;
}

tbool CocoaGlue_LoadURL(const char* url) {
    if (!url) return 0;
    platform::UrlOpen(url);
    return 1;
}

namespace {

// The length of text cut to at most limit bytes without splitting a UTF-8 sequence.
size_t Utf8CutLength(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t length = limit;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to a lead byte. For
    // 61 C3 A9 and limit 2, the byte at 2 is A9, the one at 1 is C3, and the length is 1.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

} // namespace

tbool CocoaGlue_GetStringFromURL(char* out, uint64_t size, const char* url) {
    if (!out || size == 0 || !url) return 0;
    std::string text;
    // The UTF-16 conversion serves only as a validity test and its result is dropped. Text that
    // fails it answers 0 with out untouched.
    if (!platform::UrlReadText(url, text) || !platform::text::Utf8ToUtf16(text)) return 0;
    // With size 1 the limit is 0: out becomes an empty string and the answer is still 1.
    const size_t length = Utf8CutLength(text, size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = 0;
    return 1;
}

tbool CocoaGlue_SaveAsDialog(const eUniChar16* fileName, const eUniChar16* fileType, const eUniChar16* title,
                             const eUniChar16* folder, eUniChar16* out, uint64_t size) {
    platform::savepanel::Request request;
    request.title = CocoaGlue_GetStringFromUTF16(title);
    request.name = CocoaGlue_GetStringFromUTF16(fileName);
    request.allowedType = CocoaGlue_GetStringFromUTF16(fileType);
    request.othersAllowed = true;
    request.folder = CocoaGlue_GetStringFromUTF16(folder);
    const std::optional<std::u16string> path = platform::savepanel::RunModal(request);
    if (!path) return 0;
    // An out that is null or has size 0 drops the path, yet the answer stays 1.
    CocoaGlue_GetUTF16FromString(*path, out, size);
    return 1;
}

platform::menu::MenuItem* CocoaGlue_FindItemWithCommandId(platform::menu::Menu* menu, int tag) {
    if (!menu) return nullptr;
    using namespace platform::menu;
    const int count = MenuItemCount(menu);
    // The whole level is checked before any submenu, so a direct item wins over a nested one with
    // the same tag.
    for (int i = 0; i < count; ++i) {
        if (ItemTag(MenuItemAt(menu, i)) == tag) return MenuItemAt(menu, i);
    }
    for (int i = 0; i < count; ++i) {
        // A null submenu is answered by the null check at the top, which ends the recursion.
        if (MenuItem* found = CocoaGlue_FindItemWithCommandId(ItemSubmenu(MenuItemAt(menu, i)), tag)) return found;
    }
    return nullptr;
}

tbool CocoaGlue_IsMenuCommandChecked(int tag) {
    const auto* item = CocoaGlue_FindItemWithCommandId(platform::menu::MainMenu(), tag);
    return item && platform::menu::ItemChecked(item) ? 1 : 0;
}
