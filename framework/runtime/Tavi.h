// Tavi: the plug-in base class of every bundle.
// The rest of the class is added by the command road.
#pragma once

#include "host/types.h"

class TaviException;

class Tavi {
public:
    // The bundle's one pending error, owned by this slot; null when none is pending. The first
    // error raised wins: raisers store a copy only while the slot is empty.
    static TaviException* pException;

    // Shows the pending error once as a localized host alert, deletes it and empties the slot.
    // Answers the error's stop flag, 0 when nothing was pending.
    static tbool HandleException();
};
