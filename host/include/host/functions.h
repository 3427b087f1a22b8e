// Declarations of the host functions (functions.def) and their pointer types.
// The framework's glue defines them with C linkage; the simulated host implements them under its
// own names and publishes them by name, so nothing interposes on the glue.
#pragma once

#include "host/dialogs.h"
#include "host/frames.h"
#include "host/metrics.h"
#include "host/text.h"
#include "host/types.h"
#include "host/window.h"

extern "C" {
#define FX_FUNCTION(ret, name, params, args)                                                                           \
    using name##_fn = ret(*) params;                                                                                   \
    ret name params;
#include "host/functions.def"
#undef FX_FUNCTION

// Counters the bundle exports for the host.
extern int32_t FinaleEditDepth;
extern int32_t MassEditDepth;
extern int32_t LoadedTGFCounter;
// The host's bundle (a platform bundle handle), found by the bundle's main entry point.
extern void* gFinaleBundle;
}
