/*
 * Duplicates clef metatools as blank records of the same class and compares two of them by their
 * first word alone, within one document.
 */
#include "score/TaviClefMetatool.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

std::unique_ptr<TaviClefMetatool::TaviMetatool> TaviClefMetatool::CloneUninitialized() const {
    return std::make_unique<TaviClefMetatool>(0, 0);
}

tbool TaviClefMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    static constexpr const char* kWhere =
        "virtual tbool TaviClefMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const";
    const auto* tool = dynamic_cast<const TaviClefMetatool*>(&other);
    if (!tool) return TaviAppError(kWhere, "dynamic_cast failed.").Raise();
    // Tested after the class, so a record of another class is reported as that, whatever the cache
    // says.
    if (!cache.IsFromCurrentDocument()) return TaviAppError(kWhere, "multidoc clef comparison not supported.").Raise();
    return value == tool->value ? 1 : 0;
}
