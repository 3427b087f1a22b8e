// Smart-shape metatools: comparison, validity and serialization with the custom line they name.
#include "markings/TaviSmartShapeMetatool.h"

#include "markings/TaviCustomLine.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr twobyte kCustomLineDependent = 2;

} // namespace

std::unique_ptr<TaviSmartShapeMetatool::TaviMetatool> TaviSmartShapeMetatool::CloneUninitialized() const {
    return std::make_unique<TaviSmartShapeMetatool>(0, 0);
}

tbool TaviSmartShapeMetatool::ShouldHaveCustomLine() const {
    return std::find(std::begin(kMetatoolCustomLineKinds), std::end(kMetatoolCustomLineKinds), value) !=
                   std::end(kMetatoolCustomLineKinds)
               ? 1
               : 0;
}

// A number left in the second word of another kind does not count: kind 15 with number 7 has a
// line, kind 15 with number 0 has none, and neither has a kind outside the list, whatever the
// number.
tbool TaviSmartShapeMetatool::HasCustomLine() const {
    return ShouldHaveCustomLine() && CustomLineNumber() != 0 ? 1 : 0;
}

tbool TaviSmartShapeMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* tool = dynamic_cast<const TaviSmartShapeMetatool*>(&other);
    if (!tool)
        return TaviAppError(
                   "virtual tbool TaviSmartShapeMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                   "dynamic_cast failed.")
            .Raise();
    // Past this test both keys have a line or neither has, so asking this one alone is enough
    // below.
    if (ShapeKind() != tool->ShapeKind() || HasCustomLine() != tool->HasCustomLine()) return 0;
    if (!HasCustomLine()) return 1;
    // A line number only identifies a line inside one document. Elsewhere the same number may name
    // a different line, so the definitions have to be compared.
    if (cache.IsFromCurrentDocument()) return CustomLineNumber() == tool->CustomLineNumber() ? 1 : 0;
    TaviCustomLineDefinition mine(CustomLineNumber()), theirs(kNewRecord);
    // The number belongs to the other key's document, so number and document are set on an empty
    // definition.
    theirs.SetCmper1(tool->CustomLineNumber());
    theirs.SetDocumentID(tool->GetDocumentID());
    return mine.CheckIsSame(theirs, cache);
}

tbool TaviSmartShapeMetatool::ValidForSerilization() const {
    if (!ShouldHaveCustomLine()) return 1;
    TaviCustomLineDefinition line(kNewRecord);
    line.SetCmper1(CustomLineNumber());
    return line.Load();
}

fourbyte TaviSmartShapeMetatool::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kCustomLineDependent) return 0;
    TaviCustomLineDefinition line(kNewRecord);
    line.SetCmper1(HasCustomLine() ? CustomLineNumber() : utwobyte(0));
    return line.LoadAndGetValueForSerialization(out, size);
}

tbool TaviSmartShapeMetatool::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kCustomLineDependent) return 0;
    // This reads the kind and number already in the record, so the key's own fields must be in
    // place before dependent 2 is put.
    if (!HasCustomLine()) {
        kind = 0;
        return 1;
    }
    TaviCustomLineDefinition line(kNewRecord), scratch(kNewRecord);
    // The number that came with the key is the source's. It is replaced by the one the line has in
    // the current document.
    kind = twobyte(line.PutAndCommitValueForSerialization(in, size, scratch, 0, IsScratch()));
    return 1;
}

tbool TaviSmartShapeMetatool::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                                  TaviEnigmaCache& cache) {
    if (n != kCustomLineDependent) return 0;
    TaviCustomLineDefinition line(kNewRecord);
    // Unlike the put into a document, this keeps the key's number, because the cached key goes on
    // naming its line by it.
    line.SetCmper1(CustomLineNumber());
    return line.PutSerializedToCache(in, size, cache);
}
