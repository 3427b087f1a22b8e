// Saving and restoring the layout of every staff system of a document and part view. The
// snapshot lives in the bundle's memory, per document and view, until its document closes: the
// host may give a later document the same id, which must not be offered another one's layout.
#include "Ombric.h"

#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <compare>
#include <map>
#include <set>
#include <string>

namespace {

constexpr fourbyte kReplaceQuestionID = 21434;
constexpr fourbyte kSavedAlertID = 21435;

// A document and one of its views (part id 0 = the score).
struct DocKey {
    twobyte document = 0;
    twobyte partID = 0;
    auto operator<=>(const DocKey&) const = default;
};

std::map<DocKey, TaviStaffSystemCachedDocInfo> g_cachedSystems;

DocKey CurrentKey() {
    return {FX_GetCurrentEnigmaDocument(kHostInterfaceVersion), FX_GetCurrentPartID(kHostInterfaceVersion)};
}

// The view's name as UTF-8, for the alert's format argument.
std::string ViewName(twobyte partID) {
    const TaviVarStringUtf16 name = TaviStaffView(partID).Name(0);
    return TaviUniStringUtil::Utf16ToUtf8(reinterpret_cast<const char16_t*>(name.GetText())).value_or(std::string());
}

} // namespace

tbool Ombric::HasCachedSystems(twobyte document, twobyte partID) {
    return g_cachedSystems.contains(DocKey{document, partID}) ? 1 : 0;
}

void Ombric::ForgetClosedDocuments() {
    if (g_cachedSystems.empty()) return;
    const std::set<twobyte> open = TaviDoc::OpenDocuments();
    std::erase_if(g_cachedSystems, [&open](const auto& snapshot) { return !open.contains(snapshot.first.document); });
}

twobyte Ombric::SystemCache() {
    const DocKey key = CurrentKey();
    if (g_cachedSystems.contains(key) &&
        TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kReplaceQuestionID) != TaviAlert::kYes)
        return 0;
    // Captured aside first: a capture that fails leaves the snapshot taken before.
    TaviStaffSystemCachedDocInfo info;
    if (!TaviStaffSystem::CacheSystems(1, 0, info)) {
        if (!pException) TaviAppError("tbool Ombric::SystemCache()", "CacheSystems failed").Raise();
        return 0;
    }
    g_cachedSystems[key] = std::move(info);
    TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kOkOnly, kSavedAlertID, ViewName(key.partID).c_str());
    return 1;
}

twobyte Ombric::SystemRestore() {
    const auto found = g_cachedSystems.find(CurrentKey());
    if (found == g_cachedSystems.end()) return 0;
    const TaviStaffSystemCachedDocInfo& info = found->second;
    twobyte first = info.first, last = info.last;
    if (!NoSelection()) {
        const twobyte startSystem = TaviStaffSystem::FindStaffSystemNum(WorkRegion().start.meas, 0, 1);
        const twobyte endSystem = TaviStaffSystem::FindStaffSystemNum(WorkRegion().end.meas, 0, startSystem);
        first = std::max(first, startSystem);
        last = std::min(last, endSystem);
    }
    // A selection beyond the snapshot leaves nothing to restore. (A count below 1 would make the
    // apply take every cached system.)
    if (last < first) return 1;
    if (!TaviStaffSystem::ApplyCachedSystems(info, first, first, twobyte(last - first + 1))) {
        if (!pException) TaviAppError("tbool Ombric::SystemRestore()", "ApplyCachedSystems failed").Raise();
        return 0;
    }
    FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return 1;
}
