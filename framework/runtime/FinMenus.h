// FinMenus: the host menu commands the framework runs or asks about, by table index.
#pragma once

#include "host/types.h"

class FinMenus {
public:
    // Index into the command table; each name carries the command's four-character code.
    // Index 16 has no command.
    enum enumFinaleMenuItem : twobyte {
        kMenuVwPg = 0,
        kMenuActL = 1,
        kMenuV400 = 2,
        kMenuV200 = 3,
        kMenuV100 = 4,
        kMenuV75 = 5,
        kMenuV50 = 6,
        kMenuStS0 = 7,
        kMenuStS1 = 8,
        kMenuUnEv = 9,
        kMenuUnIn = 10,
        kMenuUnCm = 11,
        kMenuUnPt = 12,
        kMenuUnPi = 13,
        kMenuUnSp = 14,
        kMenuDOes = 15,
        kMenuNone = 16,
        kMenuVZm1 = 17,
        kMenuVZm2 = 18,
        kMenuVZm3 = 19,
        kMenuUpLa = 20,
        kMenuVwSc = 21,
        kMenuMSpN = 22,
        kMenuUpLy = 23,
        kMenuCopy = 24,
        kMenuInse = 25,
        kMenuMECl = 26,
        kMenuLyr1 = 27,
        kMenuTOEd = 28,
    };

    // The item's command code plus offset (offsets pick neighbouring commands: 'StS1' + 2 is
    // staff set 3); 0 for an item without a command.
    static fourbyte ZEPH_GetMenuCommandID(enumFinaleMenuItem item, twobyte offset);
    // Runs the command through the host with the given host version; 0 without a command.
    static tbool ZEPH_MenuItemExec(enumFinaleMenuItem item, ufourbyte version, OpaqueCocoaWindow* window,
                                   twobyte offset);
    // Whether the host's menu item of the command shows a check mark; 0 without a command.
    static tbool ZEPH_MenuItemChecked(enumFinaleMenuItem item, OpaqueCocoaWindow* window, twobyte offset);
};
