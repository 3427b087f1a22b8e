/*
 * Carries the custom lines named by the smart-shape options along with a settings copy. Dependent
 * numbers are first turned into word indexes, and a number outside the range is answered with 0.
 * Putting into a document replaces the stored number by the one the line has there, while putting
 * into a cache leaves it alone. A plain copy of the options also keeps this record's own line
 * numbers.
 */
#include "markings/TaviSmartShapePrefs.h"

#include "markings/TaviCustomLine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr twobyte kFirstLineDependent = 2;

// The word index of dependent n, or -1 when n is not a custom line.
int LineIndex(twobyte n) {
    // Dependent 5 gives index 3, the last word; 1 gives -1 and 6 gives 4, and both are refused.
    const int index = n - kFirstLineDependent;
    return index >= 0 && size_t(index) < TaviSmartShapePrefs::kCustomLineCount ? index : -1;
}

} // namespace

fourbyte TaviSmartShapePrefs::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    const int index = LineIndex(n);
    if (index < 0) return 0;
    // Built unloaded and pointed at the number, so that number 0 gives the placeholder.
    TaviCustomLineDefinition line(kNewRecord);
    line.SetCmper1(customLines[index]);
    return line.LoadAndGetValueForSerialization(out, size);
}

tbool TaviSmartShapePrefs::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    const int index = LineIndex(n);
    if (index < 0) return 0;
    TaviCustomLineDefinition line(kNewRecord), scratchLine(kNewRecord);
    customLines[index] = line.PutAndCommitValueForSerialization(in, size, scratchLine, 0, IsScratch());
    return 1;
}

tbool TaviSmartShapePrefs::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                               TaviEnigmaCache& cache) {
    const int index = LineIndex(n);
    if (index < 0) return 0;
    // A word that names no line has nothing to cache, which counts as success.
    if (customLines[index] == 0) return 1;
    TaviCustomLineDefinition line(kNewRecord);
    line.SetCmper1(customLines[index]);
    return line.PutSerializedToCache(in, size, cache);
}

tbool TaviSmartShapePrefs::CopyButSaveIDs(const void* source, fourbyte n) {
    utwobyte own[kCustomLineCount];
    std::memcpy(own, customLines, sizeof own);
    const tbool copied = TaviEnigmaData::CopyButSaveIDs(source, n);
    // Restored whether or not the base copy succeeded.
    std::memcpy(customLines, own, sizeof own);
    return copied;
}
