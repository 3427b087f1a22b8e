// The information record of a document's window, shared by the host functions that report windows.
#pragma once

#include "HostState.h"

namespace simhost {

// Fills the fields the host reports (the rest of info is left as it is); the caller owns
// info->path.url.
void FillWindowInfo(const Document& document, EWINDOWINFO* info);

} // namespace simhost
