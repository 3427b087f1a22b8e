// The window control of the note-spacing plug-in that the framework does not offer: the list box of
// the option list's entries.
#pragma once

#include "runtime/TaviEditEVPUUnits.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviListBox.h"

// The entries of the option list, one row each, a single row selectable; each row's data value is
// its entry's index.
class TroskPalvorinList : public TaviListBoxTemplate<int> {
public:
    explicit TroskPalvorinList(twobyte itemID) : TaviListBoxTemplate<int>(itemID, 0) {}
};
