/*
 * Turns a command-table index into the host's numeric command code, then has the host run that
 * command or tell whether its menu item is checked. Both of those calls go through
 * ZEPH_GetMenuCommandID first, and its 0 makes them answer 0 without reaching the host.
 */
#include "runtime/FinMenus.h"

#include "host/functions.h"
#include "runtime/CocoaGlue.h"

#include <iterator>

namespace {

// Four-character codes, high byte first, by table index; 0 where there is no command.
constexpr ufourbyte kCommandCodes[] = {
    MakeTag("VwPg"),
    MakeTag("ActL"),
    MakeTag("V400"),
    MakeTag("V200"),
    MakeTag("V100"),
    MakeTag("V75 "),
    MakeTag("V50 "),
    MakeTag("StS0"),
    MakeTag("StS1"),
    MakeTag("UnEv"),
    MakeTag("UnIn"),
    MakeTag("UnCm"),
    MakeTag("UnPt"),
    MakeTag("UnPi"),
    MakeTag("UnSp"),
    MakeTag("DOes"),
    0,
    MakeTag("VZm1"),
    MakeTag("VZm2"),
    MakeTag("VZm3"),
    MakeTag("UpLa"),
    MakeTag("VwSc"),
    MakeTag("MSpN"),
    MakeTag("UpLy"),
    MakeTag("copy"),
    MakeTag("Inse"),
    MakeTag("MECl"),
    MakeTag("Lyr1"),
    MakeTag("TOEd"),
};
// Rows are picked by the value of enumFinaleMenuItem, so a row added or dropped without its
// enumerator would shift the later commands.
static_assert(std::size(kCommandCodes) == 29);

} // namespace

fourbyte FinMenus::ZEPH_GetMenuCommandID(enumFinaleMenuItem item, twobyte offset) {
    if (item < 0 || static_cast<size_t>(item) >= std::size(kCommandCodes)) return 0;
    const ufourbyte code = kCommandCodes[item];
    if (code == 0) return 0;
    // Unsigned arithmetic lets a negative offset step back: 'StS1' with -1 gives 'StS0'.
    return static_cast<fourbyte>(code + static_cast<ufourbyte>(offset));
}

tbool FinMenus::ZEPH_MenuItemExec(enumFinaleMenuItem item, ufourbyte version, OpaqueCocoaWindow* window,
                                  twobyte offset) {
    const fourbyte command = ZEPH_GetMenuCommandID(item, offset);
    if (command == 0) return 0;
    return FX_ExecuteMenuItem(static_cast<ufourbyte>(command), window, version);
}

tbool FinMenus::ZEPH_MenuItemChecked(enumFinaleMenuItem item, OpaqueCocoaWindow*, twobyte offset) {
    const fourbyte command = ZEPH_GetMenuCommandID(item, offset);
    if (command == 0) return 0;
    return CocoaGlue_IsMenuCommandChecked(command);
}
