// The simulated host's implementations of the host functions (host/functions.def), under the
// host's own names. These are what the host publishes by name to the platform; calling them
// directly goes through the same call log and fault injection (but not RemoveFunction, which
// acts on the lookup by name).
#pragma once

#include "host/functions.h"

namespace simhost::fx {
#define FX_FUNCTION(ret, name, params, args) ret name params;
#include "host/functions.def"
#undef FX_FUNCTION

// The implementation registered under name (ignoring RemoveFunction); null for an unknown name.
void* Lookup(const char* name);
} // namespace simhost::fx
