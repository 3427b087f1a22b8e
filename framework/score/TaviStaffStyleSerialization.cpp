// TaviStaffStyle: the records a style's serialization carries with it.
#include "score/TaviStaffStyle.h"

#include "markings/TaviText.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviNameText.h"

namespace {

enum StyleDependent : twobyte {
    kFullNameText = 2,
    kAbbrvNameText = 3,
    kTabInstrument = 4,
    kFullNamePos = 5,
    kAbbrvNamePos = 6,
    kFirstShape = 7, // 7-10: double whole, whole, half, quarter
    kLastShape = 10,
    kDrumStaff = 11,
    kFontName = 12,
    kShapeAttributes = 13,
};

// A serialized dependent shorter than this holds nothing.
constexpr fourbyte kLeastBlob = 13;

bool IsNameText(twobyte n) {
    return n == kFullNameText || n == kAbbrvNameText;
}

// A name text's serialization (one zero byte for a style without that name).
fourbyte NameTextValue(utwobyte id, void* out, fourbyte size) {
    TaviText name(tag::BlockText, id, 0);
    if (id != 0) name.Load();
    const fourbyte needed = TaviNameText::FieldSize(name);
    if (!out) return needed;
    return TaviNameText::GetField(name, kFullNameText, "TaviStaffStyle::GetSerializedDependentStruct", out, size)
               ? needed
               : 0;
}

// The name text of a serialization as a block of the current document: an identical block found
// (unless directWrite), else a new one (unless findOnly). Its id; 0 for none. The value is the
// text's whole serialization, so that the words of the name travel with the block.
utwobyte PutNameTextValue(const void* in, fourbyte size, tbool directWrite, tbool findOnly) {
    if (!in || size < fourbyte(TaviSerializableObject::kHeaderSize)) return 0;
    TaviText value;
    value.SetScratch(1);
    if (!value.PutSerialized(in, size)) return 0;
    if (!directWrite) {
        TaviText found;
        if (found.LoadSameEnigmaData(value, 0, 0, TaviEnigmaData::kNewRecord)) return found.PrimaryID();
        if (findOnly) return 0;
    }
    TaviText name;
    utwobyte id = 0;
    if (!name.PutSerialized(in, size) || !TaviNameText::Commit(name, id)) return 0;
    return id;
}

} // namespace

TaviEnigmaData* TaviStaffStyle::SerializedDependent(twobyte n) {
    switch (n) {
    case kFullNamePos:
        return &fullNamePos;
    case kAbbrvNamePos:
        return &abbrvNamePos;
    case kDrumStaff:
        return &drumStaff;
    case kShapeAttributes:
        return &shapeAttributes;
    default:
        return n >= kFirstShape && n <= kLastShape ? &ShapeNote(twobyte(n - kFirstShape)) : nullptr;
    }
}

fourbyte TaviStaffStyle::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (IsNameText(n)) return NameTextValue(n == kFullNameText ? fullNameID : abbrvNameID, out, size);
    if (n == kTabInstrument) return TaviFretInstrument(fretInstID).LoadAndGetValueForSerialization(out, size);
    if (n == kFontName) return GetFontNameForSerialization(utwobyte(fontID), out, size);
    TaviEnigmaData* dependent = const_cast<TaviStaffStyle&>(*this).SerializedDependent(n);
    return dependent ? dependent->GetSerializedOrPlaceholder(out, size) : 0;
}

tbool TaviStaffStyle::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    // A style that is not in the document yet takes new records; the scratch record of a
    // settings copy only looks existing ones up.
    const tbool directWrite = !loaded && !scratch;
    if (IsNameText(n)) {
        (n == kFullNameText ? fullNameID : abbrvNameID) = PutNameTextValue(in, size, directWrite, scratch);
        return 1;
    }
    if (n == kTabInstrument) {
        TaviFretInstrument tab(kNewRecord);
        TaviFretInstrument scratchTab(kNewRecord);
        fretInstID = tab.PutAndCommitValueForSerialization(in, size, scratchTab, directWrite, scratch);
        return 1;
    }
    if (n == kFontName) {
        if (fontID != 0) fontID = twobyte(GetFontNumFromSerializedName(in, size, version));
        return 1;
    }
    TaviEnigmaData* dependent = SerializedDependent(n);
    if (!dependent) return 0;
    if (!in || size < kLeastBlob) return 1;
    return dependent->PutSerialized(in, size);
}

tbool TaviStaffStyle::PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                                          TaviEnigmaCache& cache) {
    if (IsNameText(n)) {
        if (!in || size < fourbyte(TaviSerializableObject::kHeaderSize)) return 1;
        TaviText name(tag::BlockText, n == kFullNameText ? fullNameID : abbrvNameID, 0);
        return name.PutSerializedToCache(in, size, cache);
    }
    if (n == kTabInstrument) {
        if (!in || size < fourbyte(sizeof(EDTFretInstrument25_3))) return 1;
        return TaviFretInstrument(fretInstID).CacheField(in, size_t(size), cache, 0);
    }
    if (n == kFontName) {
        PutSerializedDependentStruct(n, version, in, size);
        return CacheThis(cache, 0, 0);
    }
    TaviEnigmaData* dependent = SerializedDependent(n);
    if (!dependent) return 0;
    if (!in || size < kLeastBlob) return 1;
    return dependent->PutSerializedToCache(in, size, cache);
}
