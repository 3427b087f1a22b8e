// Plain-function glue over the platform layer. Functions with plain C signatures have C linkage
// and are exported, since other components of the host process look them up by name; the ones
// that take or answer the platform's system string (std::u16string) are C++ functions.
#pragma once

#include "host/types.h"
#include "runtime/Export.h"

#include <cstdint>
#include <string>

namespace platform {
struct Bundle;
namespace menu {
struct Menu;
struct MenuItem;
} // namespace menu
} // namespace platform

extern "C" {
// The bundle that holds this code (found from the address of one of its functions), else the
// process's main bundle (a test executable, whose main bundle tests set).
TAVI_EXPORT platform::Bundle* CocoaGlue_GetMyBundle();

// The localized text of id as UTF-8 into dst (at most size - 1 bytes, terminated); null, with dst
// untouched, when it does not fit.
TAVI_EXPORT char* CocoaGlue_GetLocalizedUtf8StringFromID(char* dst, uint64_t size, int32_t id);
// The localized text of id into dst, at most size - 1 units (whole code points), terminated.
TAVI_EXPORT eUniChar16* CocoaGlue_GetLocalizedUtf16StringFromID(eUniChar16* dst, uint64_t size, int32_t id);

// 1 when Shift / Option is down in the current event, else 0.
TAVI_EXPORT tbool CocoaGlue_ShiftState();
TAVI_EXPORT tbool CocoaGlue_OptionState();

// Asks the system to open url; this stand-in records the request and opens nothing. Answers
// whether the request was made (false for a null url).
TAVI_EXPORT tbool CocoaGlue_LoadURL(const char* url);
// Reads the whole text at url (a local file; nothing is read over the network) as UTF-8 into out:
// at most size - 1 bytes, cut on a character boundary, terminated. False when nothing was read.
TAVI_EXPORT tbool CocoaGlue_GetStringFromURL(char* out, uint64_t size, const char* url);
// Runs a modal save panel: titled title (when given and not empty), opening in folder (when given
// and not empty), the name field holding fileName; a non-empty fileType is the type offered, other
// types allowed too. OK: the chosen path into out (at most size - 1 units, terminated), answer 1.
// Cancel: 0, out untouched. Nothing is written to disk.
TAVI_EXPORT tbool CocoaGlue_SaveAsDialog(const eUniChar16* fileName, const eUniChar16* fileType,
                                         const eUniChar16* title, const eUniChar16* folder, eUniChar16* out,
                                         uint64_t size);

// The item of menu with tag, else the first found in the items' submenus, in order, depth first;
// null when none.
TAVI_EXPORT platform::menu::MenuItem* CocoaGlue_FindItemWithCommandId(platform::menu::Menu* menu, int tag);
// Whether the main menu's item with tag shows a check mark; 0 when no item has the tag.
TAVI_EXPORT tbool CocoaGlue_IsMenuCommandChecked(int tag);
}

// The key of string id in the localized tables: "STR <id>".
std::string CocoaGlue_StrIDFromInt(uint32_t id);
// The localized text of id: the bundle's table "PlugIn.Localizable", then "Tavi.Localizable";
// when neither has it, "String ID <id>: LOCALIZATION NOT FOUND".
std::u16string CocoaGlue_GetLocalizedStringFromID(uint32_t id);
// At most size - 1 units of text (whole code points) into dst, terminated.
void CocoaGlue_GetUTF16FromString(const std::u16string& text, eUniChar16* dst, uint64_t size);
// A system string from terminated UTF-16 text (null: empty).
std::u16string CocoaGlue_GetStringFromUTF16(const eUniChar16* text);
