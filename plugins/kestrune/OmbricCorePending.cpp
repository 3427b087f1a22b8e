// The staff-resize and bookmarks windows that are not built yet: each launcher leaves an
// application error that says so and opens nothing.
#include "Ombric.h"

#include "runtime/TaviException.h"

namespace {

twobyte NotAvailable(const char* where) {
    TaviAppError(where, "This command is not available yet.").Raise();
    return 0;
}

} // namespace

twobyte Ombric::ResizeStaves() {
    return NotAvailable("tbool Ombric::ResizeStaves()");
}

twobyte Ombric::Bookmarks() {
    return NotAvailable("tbool Ombric::Bookmarks()");
}
