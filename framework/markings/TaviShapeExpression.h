// TaviShapeExpression: a shape expression definition ('O\x03DO'): a drawn shape ('SOSD') placed
// as a marking, with the same positioning and category words as a text expression definition.
//
// Flag 0x0800 is set on every definition made by the framework and on copies from another
// document; with the filter switch on, only definitions carrying it count as loaded.
#pragma once

#include "host/expressions.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviShapeExpression : public TaviOtherTemplate<CurrentEDTShapeExpression, tag::ShapeExpression> {
public:
    // The definition of that number in the current document (0xFFFF: a new one).
    explicit TaviShapeExpression(utwobyte number) : TaviOtherTemplate(number, 0) { Init(0); }

    // Re-initialises; a new definition carries flag 0x0800.
    void Init(twobyte inci) override;
    // With the filter switch on, a definition without 0x0800 counts as not loaded.
    tbool Load() override;
    tbool LoadNext() override;
    // For a definition copied from another document, clears both category-use bits first.
    tbool Create() override;
    // Only the highest-numbered definition can be deleted (else TaviAppError and 0).
    tbool Delete() override;

    // Alignment 3 or above 8: placed at an EDU position.
    tbool SupportsEDUPositioning() const { return hAlign == 3 || hAlign > 8; }
    utwobyte GetCategoryID() const { return utwobyte(category & kExprCategoryMask); }
    // As for text definitions: id 0 also clears both category-use bits.
    void SetCategoryID(utwobyte id);

    // Loose (strict 0) or strict comparison; other must be a shape expression (else TaviAppError
    // and 0).
    tbool Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool strict) const;
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;

    // Caches the shape and the category; copies them into the current document and names the
    // copies (a copy from another document gets flag 0x0800).
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;

    // Settings copies carry the full serialization (with the dependent records).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent records 2 (the shape), 3 (placeholder), 4 (the category). A scratch record only
    // looks the shape and category up.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    twobyte GetFilter() const { return filter; }
    void SetFilter(twobyte on) { filter = on; }
    twobyte IsFromOtherDocument() const { return fromOtherDocument; }
    void SetFromOtherDocument(twobyte on) { fromOtherDocument = on; }

private:
    // Whether the filter lets the loaded definition count.
    tbool Filtered(tbool found);

    twobyte filter = 0;            // 1: only definitions with flag 0x0800 count as loaded
    twobyte fromOtherDocument = 0; // 1: copied from another document (Create drops the category bits)
};
