// Custom line definitions: comparison across documents by content, and caches, copies and
// serialization of the shapes, texts and font a definition names.
#include "markings/TaviCustomLine.h"

#include "markings/TaviRawText.h"
#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstring>

namespace {

// These numbers are shared by the three serialization methods at the end and must stay in step
// there. A text's slot is its number less 4, so dependent 6 is texts[2], and the range 4 to 8 has
// to span exactly kTextCount entries.
constexpr twobyte kStartShapeDependent = 2;
constexpr twobyte kEndShapeDependent = 3;
constexpr twobyte kFirstTextDependent = 4;
constexpr twobyte kLastTextDependent = 8;
constexpr twobyte kFontDependent = 9;
constexpr int kTextCount = 5;

// The stored number is 32 bits wide and names a shape only when the kind says so. The cast keeps
// the low 16 bits, so 0x10005 would come out as shape 5; caching and copying therefore call
// ShapeNumbersInRange first.
utwobyte ShapeOf(int16_t kind, uint32_t number) {
    return kind == kCustomLineEndShape ? utwobyte(number) : utwobyte(0);
}

// A negative size converted straight to size_t would become a huge length, so it counts as 0
// bytes.
size_t Bytes(fourbyte size) {
    return size_t(std::max<fourbyte>(size, 0));
}

} // namespace

TaviCustomLineDefinition::TaviCustomLineDefinition(utwobyte number) : TaviOtherTemplate(number, 0) {
    Init(0);
    if (number != kNewRecord) Load();
}

utwobyte TaviCustomLineDefinition::StartShapeNumber() const {
    return ShapeOf(startKind, startShape);
}

utwobyte TaviCustomLineDefinition::EndShapeNumber() const {
    return ShapeOf(endKind, endShape);
}

utwobyte TaviCustomLineDefinition::FontNumber() const {
    // All line styles share the styleData bytes, so under another style the bytes at the font's
    // place are not a font number.
    if (lineStyle != kCustomLineStyleCharacter) return 0;
    utwobyte font = 0;
    // Copied bytewise because the offset inside the byte array need not be aligned for a utwobyte.
    std::memcpy(&font, styleData + kCustomLineFontByte, sizeof font);
    return font;
}

// Writes whatever the line style is, so callers must first know that this is a character line;
// otherwise another style's data is overwritten.
void TaviCustomLineDefinition::SetFontNumber(utwobyte font) {
    std::memcpy(styleData + kCustomLineFontByte, &font, sizeof font);
}

// ---- Comparison ----

size_t TaviCustomLineDefinition::StyleDataLength() const {
    // Bytes beyond the returned length do not count in a comparison: two solid lines that differ
    // only from byte 2 onwards are the same. A style not listed here is compared over the whole
    // array.
    switch (lineStyle) {
    case kCustomLineStyleSolid:
        return 2;
    case kCustomLineStyleDashed:
        return 6;
    default:
        return sizeof styleData;
    }
}

bool TaviCustomLineDefinition::SameStyle(const TaviCustomLineDefinition& other) const {
    if (lineStyle != other.lineStyle) return false;
    const size_t length = StyleDataLength();
    if (lineStyle != kCustomLineStyleCharacter) return std::memcmp(styleData, other.styleData, length) == 0;
    // The font number names a font of each record's own document: compare the names.
    const size_t fontEnd = kCustomLineFontByte + sizeof(utwobyte);
    // The two comparisons leave out just the two font bytes, since equal fonts may carry different
    // numbers in the two documents.
    if (std::memcmp(styleData, other.styleData, kCustomLineFontByte) != 0) return false;
    if (std::memcmp(styleData + fontEnd, other.styleData + fontEnd, length - fontEnd) != 0) return false;
    return IsSameFont(FontNumber(), other.FontNumber(), other.GetDocumentID()) != 0;
}

tbool TaviCustomLineDefinition::IsSameText(utwobyte mine, utwobyte theirs, TaviEnigmaCache& cache) {
    TaviRawText myText(tag::ShapeText, mine), theirText(tag::ShapeText, theirs);
    // Only the second record is pointed at the source document; without this, its number would be
    // looked up in the current document, where it may name a different text.
    theirText.SetDocumentID(cache.GetSourceDocument());
    return myText.IsSameItem(theirText, cache);
}

tbool TaviCustomLineDefinition::IsSameShape(utwobyte mine, utwobyte theirs, TaviEnigmaCache& cache) {
    TaviShape myShape(mine), theirShape(theirs);
    theirShape.SetDocumentID(cache.GetSourceDocument());
    return myShape.IsSameItem(theirShape, cache);
}

tbool TaviCustomLineDefinition::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* line = dynamic_cast<const TaviCustomLineDefinition*>(&other);
    if (!line)
        return TaviAppError(
                   "virtual tbool TaviCustomLineDefinition::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                   "dynamic_cast failed.")
            .Raise();
    // Within one document the base comparison is enough, as equal numbers name the same records.
    // Two definitions naming separate shapes with equal content differ here, yet could match
    // across documents.
    if (cache.IsFromCurrentDocument()) return TaviOtherTemplate::IsSame(other, cache);
    // The range check has to come before the utwobyte casts below. A definition with a shape
    // number out of range matches nothing across documents, not even an identical one.
    if (!ShapeNumbersInRange() || !line->ShapeNumbersInRange() || !SameStyle(*line)) return 0;
    if (startKind != line->startKind || endKind != line->endKind) return 0;
    if (lineFlags != line->lineFlags || std::memcmp(reserved40, line->reserved40, sizeof reserved40) != 0) return 0;
    // The kinds are known to be equal by now, so this record's kind decides for both. Shape 7 here
    // may match shape 12 there by content; for other kinds the full 32-bit values must agree.
    if (startKind == kCustomLineEndShape ? !IsSameShape(utwobyte(startShape), utwobyte(line->startShape), cache)
                                         : startShape != line->startShape)
        return 0;
    if (endKind == kCustomLineEndShape ? !IsSameShape(utwobyte(endShape), utwobyte(line->endShape), cache)
                                       : endShape != line->endShape)
        return 0;
    for (int i = 0; i < kTextCount; ++i)
        if (!IsSameText(utwobyte(texts[i]), utwobyte(line->texts[i]), cache)) return 0;
    return 1;
}

// ---- Caches and copies ----

tbool TaviCustomLineDefinition::CacheRawText(utwobyte number, TaviEnigmaCache& cache) {
    TaviRawText text(tag::ShapeText, number);
    return text.LoadAndCacheThis(cache, 1, 0, 1);
}

tbool TaviCustomLineDefinition::CacheShape(utwobyte number, TaviEnigmaCache& cache) {
    TaviShape shape(number);
    return shape.LoadAndCacheThis(cache, 1, 0, 1);
}

bool TaviCustomLineDefinition::ShapeNumbersInRange() const {
    const auto inRange = [](int16_t kind, uint32_t number) {
        // For other kinds the number is no record key, so any value passes. With a shape, 0xFFFF
        // still passes and 0x10000 does not.
        return kind != kCustomLineEndShape || number <= kNewRecord;
    };
    return inRange(startKind, startShape) && inRange(endKind, endShape);
}

tbool TaviCustomLineDefinition::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (!ShapeNumbersInRange()) return 0;
    // An undecorated end passes on shape number 0 here, whereas CopyDependentStructs skips it.
    if (!CacheShape(StartShapeNumber(), cache) || !CacheShape(EndShapeNumber(), cache)) return 0;
    for (int i = 0; i < kTextCount; ++i)
        if (!CacheRawText(utwobyte(texts[i]), cache)) return 0;
    return 1;
}

tbool TaviCustomLineDefinition::CopyRawText(utwobyte number, TaviEnigmaCache& cache, utwobyte& out) {
    TaviRawText source(tag::ShapeText, number), copy(tag::ShapeText, 0);
    // CopyThis takes the source's number in id and leaves the copy's number there. The caller's
    // out is written only on success.
    utwobyte id = number;
    if (!copy.CopyThis(source, cache, 0, id, 1)) return 0;
    out = id;
    return 1;
}

tbool TaviCustomLineDefinition::CopyShape(utwobyte number, TaviEnigmaCache& cache, twobyte forceCopy, utwobyte& out) {
    TaviShape source(number), copy(0);
    utwobyte id = number;
    if (!copy.CopyThis(source, cache, forceCopy, id, 1)) return 0;
    out = id;
    return 1;
}

tbool TaviCustomLineDefinition::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                                     twobyte forceCopy) {
    const auto* line = dynamic_cast<const TaviCustomLineDefinition*>(&source);
    if (!line)
        return TaviAppError("virtual tbool TaviCustomLineDefinition::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    if (!line->ShapeNumbersInRange()) return 0;
    utwobyte id = 0;
    // The source's kinds decide, not this record's. When the source end has no shape, the field
    // here keeps its value.
    if (line->StartShapeNumber() != 0) {
        if (!CopyShape(line->StartShapeNumber(), cache, forceCopy, id)) return 0;
        startShape = id;
    }
    if (line->EndShapeNumber() != 0) {
        if (!CopyShape(line->EndShapeNumber(), cache, forceCopy, id)) return 0;
        endShape = id;
    }
    for (int i = 0; i < kTextCount; ++i) {
        // A failure here does not undo earlier steps: if the third text fails, the shapes and the
        // first two texts already name their copies.
        if (!CopyRawText(utwobyte(line->texts[i]), cache, id)) return 0;
        texts[i] = twobyte(id);
    }
    // Both records must be character lines: otherwise the source has no font to translate, or the
    // write would land in another style's data.
    if (line->lineStyle == kCustomLineStyleCharacter && lineStyle == kCustomLineStyleCharacter)
        SetFontNumber(GetTargetFontID(line->FontNumber(), line->GetDocumentID()));
    return 1;
}

// ---- Serialization ----

fourbyte TaviCustomLineDefinition::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n == kStartShapeDependent || n == kEndShapeDependent) {
        TaviShape shape(n == kStartShapeDependent ? StartShapeNumber() : EndShapeNumber());
        return shape.LoadAndGetValueForSerialization(out, size);
    }
    if (n >= kFirstTextDependent && n <= kLastTextDependent) {
        TaviRawText text(tag::ShapeText, utwobyte(texts[n - kFirstTextDependent]));
        return text.LoadAndGetValueForSerialization(out, size);
    }
    // The font travels by name because its number holds only within its own document.
    if (n == kFontDependent) return GetFontNameForSerialization(FontNumber(), out, size);
    return 0;
}

tbool TaviCustomLineDefinition::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n == kStartShapeDependent || n == kEndShapeDependent) {
        const bool start = n == kStartShapeDependent;
        // The kinds and line style must already be in place when dependents arrive. For an end
        // without a shape the number field holds something else, so the data is accepted but not
        // stored.
        if ((start ? startKind : endKind) != kCustomLineEndShape) return 1;
        TaviShape shape(0), scratch(0);
        // The number returned replaces the one the definition carried, which belonged to the
        // sending document.
        const utwobyte number = shape.PutAndCommitValueForSerialization(in, size, scratch, 0, IsScratch());
        (start ? startShape : endShape) = number;
        return 1;
    }
    if (n >= kFirstTextDependent && n <= kLastTextDependent) {
        TaviRawText text(tag::ShapeText, 0), scratch(tag::ShapeText, 0);
        texts[n - kFirstTextDependent] =
            twobyte(text.PutAndCommitValueForSerialization(in, size, scratch, 0, IsScratch()));
        return 1;
    }
    if (n != kFontDependent) return 0;
    // FontNumber is 0 for any style but the character line, so this test also protects the other
    // styles' data; the call still answers 1.
    if (FontNumber() != 0) SetFontNumber(GetFontNumFromSerializedName(in, size, GetVersion()));
    return 1;
}

tbool TaviCustomLineDefinition::PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in,
                                                                    fourbyte size, TaviEnigmaCache& cache) {
    if (n == kStartShapeDependent || n == kEndShapeDependent) {
        // Unlike PutSerializedDependentStruct, this keeps the numbers the definition already names
        // and files the incoming bytes in the cache under them.
        TaviShape shape(n == kStartShapeDependent ? StartShapeNumber() : EndShapeNumber());
        return shape.CacheField(in, Bytes(size), cache, 0);
    }
    if (n >= kFirstTextDependent && n <= kLastTextDependent) {
        TaviRawText text(tag::ShapeText, utwobyte(texts[n - kFirstTextDependent]));
        return text.CacheField(in, Bytes(size), cache, 0);
    }
    if (n != kFontDependent) return 0;
    // The font has no record of its own to cache. Its number is first set in this definition's
    // style data, and then the definition itself is cached; in the reverse order the cache would
    // hold the old number.
    if (!PutSerializedDependentStruct(n, version, in, size)) return 0;
    return CacheThis(cache, 0, 0);
}
