// The bookmarks window that is not built yet: its launcher leaves an
// application error that says so and opens nothing.
#include "Ombric.h"

#include "runtime/TaviException.h"

namespace {

twobyte NotAvailable(const char* where) {
    TaviAppError(where, "This command is not available yet.").Raise();
    return 0;
}

} // namespace

twobyte Ombric::Bookmarks() {
    return NotAvailable("tbool Ombric::Bookmarks()");
}
