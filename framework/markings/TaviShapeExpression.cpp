// Shape expression definitions: the filter on flag 0x0800, the delete rule, comparison, copies and
// serialization of the shape and category they name.
#include "markings/TaviShapeExpression.h"

#include "markings/TaviMarkingCategory.h"
#include "markings/TaviShape.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

namespace {

// Reading, writing and caching all switch on these numbers, so a changed value would send data
// already serialized to the wrong record.
constexpr twobyte kShapeDependent = 2;
constexpr twobyte kPlaceholderDependent = 3;
constexpr twobyte kCategoryDependent = 4;

} // namespace

// The bit is set after the base call, so it holds whatever that call does to flags. Filtered looks
// for this same bit.
void TaviShapeExpression::Init(twobyte newInci) {
    TaviOtherTemplate::Init(newInci);
    if (cmper1 == kNewRecord) flags |= kExprHasEnclosure;
}

// The record has already been read when it is rejected; clearing loaded is what makes the object
// count as not loaded.
tbool TaviShapeExpression::Filtered(tbool found) {
    if (!found || !filter || (flags & kExprHasEnclosure)) return found;
    loaded = 0;
    return 0;
}

tbool TaviShapeExpression::Load() {
    return Filtered(TaviOtherTemplate::Load());
}

// Filtered leaves the number alone, so the next step goes on from the rejected definition. With
// the filter on, 3 lacking the bit and 4 carrying it, a call from 2 passes over 3 and stops at 4.
tbool TaviShapeExpression::LoadNext() {
    while (TaviOtherTemplate::LoadNext())
        if (Filtered(1)) return 1;
    return 0;
}

tbool TaviShapeExpression::Create() {
    // Must happen before the base call writes the record. The category number in the same word is
    // kept.
    if (fromOtherDocument) category &= utwobyte(~(kExprUsesCatFonts | kExprUsesCatPositioning));
    return TaviOtherTemplate::Create();
}

// Probes the following number: with 1 to 5 stored, deleting 3 is refused because 4 loads, while 5
// goes through. The probe is a new object with its filter off, so a definition without the bit
// blocks too. 0xFFFF is excluded because adding 1 would wrap to 0.
tbool TaviShapeExpression::Delete() {
    TaviShapeExpression next(utwobyte(cmper1 + 1));
    if (cmper1 != kNewRecord && next.Load())
        return TaviTextExpression::RefuseDelete("virtual tbool TaviShapeExpression::Delete()");
    return TaviOtherTemplate::Delete();
}

void TaviShapeExpression::SetCategoryID(utwobyte id) {
    category = TaviTextExpression::WithCategoryID(category, id);
}

// ---- Comparison ----

tbool TaviShapeExpression::Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool strict) const {
    const auto* definition = dynamic_cast<const TaviShapeExpression*>(&other);
    if (!definition)
        return TaviAppError(
                   "tbool TaviShapeExpression::Compare(const TaviEnigmaData &, TaviEnigmaCache &, const tbool) const",
                   "dynamic_cast failed.")
            .Raise();
    if (strict) {
        if (word6 != definition->word6 || word8 != definition->word8 || flags != definition->flags) return 0;
        if ((flags & kExprValueInUse) && (value == 0) != (definition->value == 0)) return 0;
        const bool ownValue = (flags & kExprValueInUse) && value != 0;
        // A value in use and not 0 may differ between documents. With the bit set, 5 against 9
        // passes when the cache comes from another document and fails within one; 0 against 9 has
        // already failed above. Without the bit the values must be equal.
        if (value != definition->value && !(ownValue && !cache.IsFromCurrentDocument())) return 0;
    }
    // A loose comparison starts here, so it ignores the value, word6, word8 and the other flags.
    if ((flags & kExprHasEnclosure) != (definition->flags & kExprHasEnclosure)) return 0;
    if (hAlign != definition->hAlign) return 0;
    TaviMarkingCategory myCategory(GetCategoryID()), theirCategory(definition->GetCategoryID());
    // The other definition's numbers mean something only in its own document, so its category, and
    // below its shape, are tied to that document before being compared.
    theirCategory.SetDocumentID(definition->GetDocumentID());
    if (!myCategory.IsSameItem(theirCategory, cache)) return 0;
    TaviShape myShape(shape), theirShape(definition->shape);
    theirShape.SetDocumentID(definition->GetDocumentID());
    return myShape.IsSameItem(theirShape, cache);
}

tbool TaviShapeExpression::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 0);
}

tbool TaviShapeExpression::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 1);
}

// ---- Copies and serialization ----

tbool TaviShapeExpression::CacheDependentStructs(TaviEnigmaCache& cache) {
    TaviShape drawn(shape);
    // A shape number of 0 or a shape that does not load is passed over without failing; only a
    // failed caching stops here.
    if (shape != 0 && drawn.Load() && !drawn.CacheThis(cache, 1, 0)) return 0;
    return TaviMarkingCategory::CacheForDefinition(GetCategoryID(), cache);
}

tbool TaviShapeExpression::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte) {
    const auto* definition = dynamic_cast<const TaviShapeExpression*>(&source);
    if (!definition)
        return TaviAppError("virtual tbool TaviShapeExpression::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // Without this bit, a copy of a definition that lacked it would be hidden from loads with the
    // filter on.
    if (!cache.IsFromCurrentDocument()) flags |= kExprHasEnclosure;
    TaviShape sourceShape(definition->shape), copy(0);
    // Starts as the source's number and is stored as this definition's shape only once the copy
    // has succeeded.
    utwobyte shapeID = definition->shape;
    if (!copy.CopyThis(sourceShape, cache, 0, shapeID, 0)) return 0;
    shape = shapeID;
    utwobyte id = 0;
    if (!TaviMarkingCategory::CopyForDefinition(definition->GetCategoryID(), cache, id)) return 0;
    SetCategoryID(id);
    return 1;
}

fourbyte TaviShapeExpression::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    switch (n) {
    case kShapeDependent: {
        TaviShape drawn(shape);
        return drawn.LoadAndGetValueForSerialization(out, size);
    }
    case kPlaceholderDependent:
        // The length 1 is answered even without a buffer, so a caller can ask for the size first;
        // the byte is written only when there is room.
        if (out && size > 0) *static_cast<unsigned char*>(out) = 0;
        return 1;
    case kCategoryDependent: {
        TaviMarkingCategory markingCategory(GetCategoryID());
        return markingCategory.LoadAndGetValueForSerialization(out, size);
    }
    default:
        return 0;
    }
}

tbool TaviShapeExpression::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    switch (n) {
    case kShapeDependent: {
        TaviShape drawn(0), scratch(0);
        // The number that comes back replaces the shape number, since the one used where the data
        // was written need not fit here.
        shape = drawn.PutAndCommitValueForSerialization(in, size, scratch, 0, IsScratch());
        return 1;
    }
    case kPlaceholderDependent:
        // Accepts the placeholder byte and ignores it, so that reading back what was written does
        // not fail on this number.
        return 1;
    case kCategoryDependent:
        SetCategoryID(TaviMarkingCategory::PutValueForDefinition(in, size, IsScratch()));
        return 1;
    default:
        return 0;
    }
}

tbool TaviShapeExpression::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                               TaviEnigmaCache& cache) {
    switch (n) {
    case kShapeDependent: {
        // Here the numbers are used, not assigned: the shape and category numbers must already be
        // in place, as the data is cached under them.
        TaviShape drawn(shape);
        // A negative size is raised to 0 before the cast; -1 would otherwise become a huge
        // unsigned length.
        return drawn.CacheField(in, size_t(std::max<fourbyte>(size, 0)), cache, 0);
    }
    case kPlaceholderDependent:
        return 1;
    case kCategoryDependent: {
        TaviMarkingCategory markingCategory(GetCategoryID());
        return markingCategory.CacheField(in, size_t(std::max<fourbyte>(size, 0)), cache, 0);
    }
    default:
        return 0;
    }
}
