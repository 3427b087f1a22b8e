// Commands of the page-expression, rewrite, staff-group and find group that are not built yet:
// each raises an application error and changes nothing.
#include "Ombric.h"

#include "OmbricGlobalPositionTracker.h"
#include "runtime/TaviException.h"

namespace {
twobyte NotAvailable(const char* where) {
    return TaviAppError(where, "This command is not available yet.").Raise();
}
} // namespace

twobyte Ombric::FindArticulation() {
    return NotAvailable("tbool Ombric::FindArticulation()");
}
twobyte Ombric::FindExpression() {
    return NotAvailable("tbool Ombric::FindExpression()");
}

OmbricGlobalPositionTracker Ombric::g_lastArtic{0};
OmbricGlobalPositionTracker Ombric::g_lastExpr{1};
twobyte Ombric::g_lastExpressionIsText = 1;
