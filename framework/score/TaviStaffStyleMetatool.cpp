/*
 * Lets a metatool that holds a staff style id travel together with the style it names. Caching
 * puts the style into a cache, and copying brings it from there into the current document and
 * stores the id of the copy. In serialized form the style is dependent structure 2; reading it
 * back commits a new style and takes over its id. Style id 0 stands for no style and is carried
 * along as a valid state.
 */
#include "score/TaviStaffStyleMetatool.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviStaffStyle.h"

namespace {

constexpr twobyte kStyleStruct = 2;

} // namespace

std::unique_ptr<TaviMetatool<tag::StaffStyleMetatool>> TaviStaffStyleMetatool::CloneUninitialized() const {
    return std::make_unique<TaviStaffStyleMetatool>(0, 0);
}

tbool TaviStaffStyleMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* metatool = dynamic_cast<const TaviStaffStyleMetatool*>(&other);
    if (!metatool)
        return TaviAppError("virtual tbool TaviStaffStyleMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) "
                            "const",
                            "dynamic_cast failed.")
            .Raise();
    // Within one document the id identifies the style; across documents ids are unrelated, so the
    // styles' contents are compared through the cache.
    if (cache.IsFromCurrentDocument()) return StyleID() == metatool->StyleID();
    TaviStaffStyle mine(StyleID());
    TaviStaffStyle theirs(metatool->StyleID());
    return mine.CheckIsSame(theirs, cache);
}

tbool TaviStaffStyleMetatool::ValidForSerilization() const {
    TaviStaffStyle style(StyleID());
    return style.Load() && !style.IsInstrument();
}

tbool TaviStaffStyleMetatool::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (StyleID() == 0) return 1;
    TaviStaffStyle style(StyleID());
    // A style that no longer loads is not a failure: nothing is cached and the answer is still 1.
    if (!style.Load()) return 1;
    return style.CacheThis(cache, 1, 1);
}

tbool TaviStaffStyleMetatool::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                                   twobyte forceCopy) {
    const auto* metatool = dynamic_cast<const TaviStaffStyleMetatool*>(&source);
    if (!metatool)
        return TaviAppError("virtual tbool TaviStaffStyleMetatool::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    if (metatool->StyleID() == 0) {
        SetStyleID(0);
        return 1;
    }
    TaviStaffStyle sourceStyle(metatool->StyleID());
    TaviStaffStyle copy(kNewRecord);
    if (!copy.CopyWithDependents(sourceStyle, cache, forceCopy, 1, nullptr, 1)) return 0;
    SetStyleID(copy.StyleID());
    return 1;
}

fourbyte TaviStaffStyleMetatool::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kStyleStruct) return 0;
    TaviStaffStyle style(StyleID());
    // The answer of Load is not looked at, so an unloaded style is also passed to
    // GetSerializedOrPlaceholder.
    if (StyleID() != 0) style.Load();
    return style.GetSerializedOrPlaceholder(out, size);
}

tbool TaviStaffStyleMetatool::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kStyleStruct) return 0;
    // Data too short for a header means no style, which is a success with id 0.
    if (!in || size < fourbyte(TaviSerializableObject::kHeaderSize)) {
        SetStyleID(0);
        return 1;
    }
    TaviStaffStyle style(kNewRecord);
    // InitNew gives the record and its dependents their new-record number before the data is read
    // in. The final id exists only after Commit, so it is fetched last.
    style.InitNew(0);
    if (!style.PutSerialized(in, size) || !style.Commit()) return 0;
    SetStyleID(style.StyleID());
    return 1;
}

tbool TaviStaffStyleMetatool::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                                  TaviEnigmaCache& cache) {
    if (n != kStyleStruct) return 0;
    // Here too short data succeeds, but the metatool keeps its id and the cache stays untouched.
    if (!in || size < fourbyte(TaviSerializableObject::kHeaderSize)) return 1;
    TaviStaffStyle style(StyleID());
    return style.PutSerializedToCache(in, size, cache);
}
