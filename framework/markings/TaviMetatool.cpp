// Expression metatools: comparison by the definition they name, and copies and serialization of
// that definition (a text or a shape expression, by the metatool's kind).
#include "markings/TaviMetatool.h"

#include "markings/TaviShapeExpression.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

namespace {

constexpr twobyte kDefinitionDependent = 2;

// The definition a metatool of that kind names, as a record of the current document.
std::unique_ptr<TaviEnigmaData> DefinitionOf(bool text, utwobyte number) {
    if (text) return std::make_unique<TaviTextExpression>(number);
    return std::make_unique<TaviShapeExpression>(number);
}

} // namespace

std::unique_ptr<TaviExpressionMetatool::TaviMetatool> TaviExpressionMetatool::CloneUninitialized() const {
    // TaviMetatool::Commit searches for an equal metatool with this clone. It has to be of this
    // class, because IsSame casts the metatool it is given and raises an error when the cast
    // fails.
    return std::make_unique<TaviExpressionMetatool>(0, 0);
}

tbool TaviExpressionMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* tool = dynamic_cast<const TaviExpressionMetatool*>(&other);
    if (!tool)
        return TaviAppError("virtual tbool TaviExpressionMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) "
                            "const",
                            "dynamic_cast failed.")
            .Raise();
    // The kind is compared before the number because it decides which class the number refers to:
    // text definition 5 and shape definition 5 are different things.
    if (IsTextExpression() != tool->IsTextExpression()) return 0;
    if (cache.IsFromCurrentDocument()) return DefinitionNumber() == tool->DefinitionNumber() ? 1 : 0;
    const auto mine = DefinitionOf(IsTextExpression(), DefinitionNumber());
    const auto theirs = DefinitionOf(IsTextExpression(), tool->DefinitionNumber());
    // Equal numbers prove nothing across documents, so the definitions themselves are compared.
    // DefinitionOf makes both wrappers for the current document, so the other one must be given
    // its own document's ID first.
    theirs->SetDocumentID(tool->GetDocumentID());
    return mine->CheckIsSame(*theirs, cache);
}

tbool TaviExpressionMetatool::ValidForSerilization() const {
    return DefinitionOf(IsTextExpression(), DefinitionNumber())->Load();
}

tbool TaviExpressionMetatool::CacheDependentStructs(TaviEnigmaCache& cache) {
    const auto definition = DefinitionOf(IsTextExpression(), DefinitionNumber());
    // A definition that does not load counts as success, so a metatool with a dangling number does
    // not make the caching of its dependents fail.
    if (!definition->Load()) return 1;
    return definition->CacheThis(cache, 1, 0);
}

tbool TaviExpressionMetatool::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                                   twobyte forceCopy) {
    const auto* tool = dynamic_cast<const TaviExpressionMetatool*>(&source);
    if (!tool)
        return TaviAppError("virtual tbool TaviExpressionMetatool::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    if (tool->DefinitionNumber() == 0) {
        value = 0;
        return 1;
    }
    // Both wrappers take the source's kind, not this metatool's, which may still differ from it.
    const auto from = DefinitionOf(tool->IsTextExpression(), tool->DefinitionNumber());
    const auto copy = DefinitionOf(tool->IsTextExpression(), kNewRecord);
    if (!copy->CopyWithDependents(*from, cache, forceCopy, 1, nullptr, 1)) return 0;
    // The number is unsigned but value is signed: 40000 is kept as -25536, and DefinitionNumber
    // casts it back to 40000.
    value = twobyte(copy->PrimaryID());
    return 1;
}

fourbyte TaviExpressionMetatool::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kDefinitionDependent) return 0;
    return DefinitionOf(IsTextExpression(), DefinitionNumber())->LoadAndGetValueForSerialization(out, size);
}

tbool TaviExpressionMetatool::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kDefinitionDependent) return 0;
    const auto definition = DefinitionOf(IsTextExpression(), kNewRecord);
    const auto scratch = DefinitionOf(IsTextExpression(), kNewRecord);
    // The scratch state is passed on, so a scratch metatool only searches for an equal definition.
    // The second wrapper serves the put as working space and is dropped afterwards.
    const utwobyte number = definition->PutAndCommitValueForSerialization(in, size, *scratch, 0, IsScratch());
    // A definition that could not be committed leaves the metatool on its old one, with the
    // commit's error pending. An empty value, or one a scratch copy does not find, names none.
    if (number == 0 && !IsScratch() && definition->HoldsSerializedValue(in, size)) return 0;
    value = twobyte(number);
    return 1;
}

tbool TaviExpressionMetatool::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                                  TaviEnigmaCache& cache) {
    if (n != kDefinitionDependent) return 0;
    // The bytes go into the cache under the number this metatool already holds, so value must be
    // set before this call and is not changed by it.
    const auto definition = DefinitionOf(IsTextExpression(), DefinitionNumber());
    // A negative size is raised to 0 first, since the cast to size_t would turn -1 into an
    // enormous length.
    return definition->CacheField(in, size_t(std::max<fourbyte>(size, 0)), cache, 0);
}
