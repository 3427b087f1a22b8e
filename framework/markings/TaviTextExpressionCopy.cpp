// Text expression definitions across documents: taking another definition's content, caching and
// copying the records a definition depends on, and its dependent records in a serialization.
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstring>

namespace {

// The getter and both putters switch on these numbers, so a change must be made for all three
// together.
constexpr twobyte kPlaceholderDependent = 2;
constexpr twobyte kEnclosureDependent = 3;
constexpr twobyte kSelfDependent = 4;
constexpr twobyte kCategoryDependent = 5;
constexpr twobyte kTextBlockDependent = 6;

// A serialized text block is longer than its blob header: anything shorter stands for no text.
constexpr fourbyte kShortestTextBlock = 12;

// Stands for a dependent with no content: one zero byte. The size 1 is returned even when out is
// null, so a size query and the real call agree.
fourbyte Placeholder(void* out, fourbyte size) {
    if (out && size > 0) *static_cast<unsigned char*>(out) = 0;
    return 1;
}

} // namespace

tbool TaviTextExpression::CopyAttributes(const TaviEnigmaData& other) {
    const auto* source = dynamic_cast<const TaviTextExpression*>(&other);
    if (!source)
        return TaviAppError("virtual tbool TaviTextExpression::CopyAttributes(const TaviEnigmaData &)",
                            "dynamic_cast failed.")
            .Raise();
    // Copies the whole record, including the source's text block number; Commit later replaces
    // that number with the one of this definition's own block. A negative size is treated as 0.
    if (!CopyEnigmaData(source->DataBuffer(), size_t(std::max<fourbyte>(source->DataSize(), 0)))) return 0;
    enclosure.CopyEnigmaData(source->enclosure.DataBuffer(), sizeof(EDTEnclosure25_4));
    return textBlock.CopyAttributes(source->textBlock);
}

tbool TaviTextExpression::CacheDependentStructs(TaviEnigmaCache& cache) {
    // A text block that was not loaded is passed over, not treated as a failure.
    if (textBlock.IsLoaded() && !textBlock.CacheThis(cache, 1, 0)) return 0;
    if (HasEnclosure() && !enclosure.CacheThis(cache, 1, 0)) return 0;
    return TaviMarkingCategory::CacheForDefinition(GetCategoryID(), cache);
}

tbool TaviTextExpression::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                               twobyte forceCopy) {
    const auto* definition = dynamic_cast<const TaviTextExpression*>(&source);
    if (!definition)
        return TaviAppError("virtual tbool TaviTextExpression::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // The text block's own references (its enclosure shape) must name records of this document.
    if (definition->textBlock.IsLoaded() && !textBlock.CopyDependentStructs(definition->textBlock, cache, forceCopy))
        return 0;
    utwobyte id = 0;
    if (!TaviMarkingCategory::CopyForDefinition(definition->GetCategoryID(), cache, id)) return 0;
    // The copied category may have another number here, so the id is replaced while the upper bits
    // of the word stay. If id remains 0, the category-use bits are cleared too.
    SetCategoryID(id);
    return 1;
}

fourbyte TaviTextExpression::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    switch (n) {
    case kPlaceholderDependent:
    case kSelfDependent:
        return Placeholder(out, size);
    case kEnclosureDependent:
        if (!HasEnclosure()) return Placeholder(out, size);
        // Writes at most size bytes but returns the full size, and a null out asks only for the
        // size.
        if (out) enclosure.GetEnigmaData(out, size_t(std::min<fourbyte>(size, sizeof(EDTEnclosure25_4))));
        return fourbyte(sizeof(EDTEnclosure25_4));
    case kCategoryDependent: {
        TaviMarkingCategory category(GetCategoryID());
        return category.LoadAndGetValueForSerialization(out, size);
    }
    case kTextBlockDependent:
        if (!textBlock.RawText().HasText()) return Placeholder(out, size);
        if (!out) return textBlock.GetSerializedSize();
        if (textBlock.GetSerialized(out, size, 0)) return textBlock.GetSerializedSize();
        TaviAppError("TaviTextExpression::GetSerializedDependentStruct", "GetSerialized failed for text block.")
            .Raise();
        // Here 0 reports a failure; an absent text returns the one-byte placeholder instead.
        return 0;
    default:
        return 0;
    }
}

tbool TaviTextExpression::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    switch (n) {
    case kPlaceholderDependent:
    case kSelfDependent:
        return 1;
    case kEnclosureDependent:
        // The flag is read from this definition's own record, so the fixed part has to be in place
        // before the enclosure arrives; without the flag the bytes are ignored and the call still
        // succeeds.
        if (HasEnclosure() && in && size > 0) enclosure.CopyEnigmaData(in, size_t(size));
        return 1;
    case kCategoryDependent:
        SetCategoryID(TaviMarkingCategory::PutValueForDefinition(in, size, IsScratch()));
        return 1;
    case kTextBlockDependent:
        // The one-byte placeholder falls below the limit of 12 and therefore empties the text
        // instead of being parsed.
        if (in && size >= kShortestTextBlock) return textBlock.PutSerialized(in, size);
        textBlock.RawText().SetRawText(nullptr);
        return 1;
    default:
        return 0;
    }
}

// Places category and text block in the cache instead of applying them to this definition, and
// uses the self slot, which carries no data, as the moment to cache the definition itself. The
// enclosure has no case here: it goes through PutSerializedDependentStruct into the member.
tbool TaviTextExpression::PutSerializedDependentStructToCache(twobyte n, utwobyte serialVersion, const void* in,
                                                              fourbyte size, TaviEnigmaCache& cache) {
    switch (n) {
    case kSelfDependent:
        return CacheThis(cache, 0, 0);
    case kCategoryDependent: {
        TaviMarkingCategory category(GetCategoryID());
        // The category object carries this definition's id, so the serialized bytes are cached
        // under the number the definition refers to.
        return category.CacheField(in, size_t(std::max<fourbyte>(size, 0)), cache, 0);
    }
    case kTextBlockDependent:
        // Too short for a text block, so nothing is cached and the ordinary path clears the text.
        if (!in || size < kShortestTextBlock) return PutSerializedDependentStruct(n, serialVersion, in, size);
        return textBlock.CacheField(in, size_t(size), cache, 1);
    default:
        return PutSerializedDependentStruct(n, serialVersion, in, size);
    }
}
