// Commands of the ties-and-windows group that are not built yet: each leaves a pending error that
// says so and changes nothing.
#include "Ombric.h"

#include "runtime/TaviException.h"

namespace {

twobyte NotAvailable(const char* where) {
    TaviAppError(where, "This command is not available yet.").Raise();
    return 0;
}

} // namespace

twobyte Ombric::MoveExpressions() {
    return NotAvailable("Ombric::MoveExpressions");
}
