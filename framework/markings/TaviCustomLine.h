// TaviCustomLineDefinition: the style of a custom smart line ('SOls'), which smart shapes of type
// 29 (and other line shapes that name one) are drawn in: a line style, start and end decorations
// (designer shapes), five raw texts ('txss') and, for a character line, a font.
//
// Across documents a definition is compared, cached and copied together with the records it
// names: the shapes and texts compare by what they hold, the font by its name.
#pragma once

#include "host/smart_shapes.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviCustomLineDefinition : public TaviOtherTemplate<EDTCustomLineDefinition2012, tag::CustomLineDefinition> {
public:
    // The definition of number in the current document, loaded unless number is 0xFFFF (none).
    explicit TaviCustomLineDefinition(utwobyte number = kNewRecord);

    // Shapes drawn in this line keep their ends at one height.
    bool ForbidsSlopeChange() const { return (lineFlags & kCustomLineFixedSlope) != 0; }

    // The start / end shape number when that end is decorated with a shape, else 0.
    utwobyte StartShapeNumber() const;
    utwobyte EndShapeNumber() const;
    // The font number of a character line (style 2), else 0.
    utwobyte FontNumber() const;
    void SetFontNumber(utwobyte font);

    // Within the current document the records' bytes; across documents the style, decorations,
    // flags and further settings, with the shapes, texts and font compared by content. other
    // must be a custom line (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Raw text / shape mine of the current document against theirs of the cache's document.
    static tbool IsSameText(utwobyte mine, utwobyte theirs, TaviEnigmaCache& cache);
    static tbool IsSameShape(utwobyte mine, utwobyte theirs, TaviEnigmaCache& cache);

    // Caches both shapes and the five texts; false when one of them is missing or a shape number
    // lies beyond the record keys.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    static tbool CacheRawText(utwobyte number, TaviEnigmaCache& cache);
    static tbool CacheShape(utwobyte number, TaviEnigmaCache& cache);
    // Copies the source's shapes and texts into the current document and names the copies; a
    // character line takes the current document's number of the source's font. source must be a
    // custom line (else TaviAppError and 0); a copy that fails, or a shape number beyond the record
    // keys, answers 0.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Copy of text / shape number of the cache's document; out receives the copy's number.
    static tbool CopyRawText(utwobyte number, TaviEnigmaCache& cache, utwobyte& out);
    static tbool CopyShape(utwobyte number, TaviEnigmaCache& cache, twobyte forceCopy, utwobyte& out);

    // Settings copies carry the full serialization (with the dependent records).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent records: 2 the start shape, 3 the end shape, 4-8 the five texts, 9 the font by
    // name. A scratch definition only looks its shapes and texts up.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

private:
    // The style data bytes (from +2) the line style uses.
    size_t StyleDataLength() const;
    // Shape numbers are record keys (16 bits): a larger number read from a document names no
    // shape, and must not be cut down to another one.
    bool ShapeNumbersInRange() const;
    // The style data of both records the same, a character line's font compared by name.
    bool SameStyle(const TaviCustomLineDefinition& other) const;
};
