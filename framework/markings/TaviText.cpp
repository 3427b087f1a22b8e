// Text blocks as records: loading and committing a block with its raw text, comparison, the
// records a block depends on, and the block's serialization.
#include "markings/TaviText.h"

#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The low half comes from the block's textKind: 0x74780000 with 0x626C is 'txbl'.
constexpr ufourbyte kTextTagHigh = ufourbyte('t') << 24 | ufourbyte('x') << 16;
constexpr fourbyte kBlockBytes = fourbyte(sizeof(EDTTextBlock25_4));

constexpr twobyte kBlockField = 1;
constexpr twobyte kRawTextField = 2;

// The block's fields seen through the other tag of the same host record.
using TaviTextBlockRecord = TaviOtherTemplate<EDTTextBlock25_4, tag::TextBlock>;
using TaviTextRecord = TaviOtherTemplate<EDTTextBlock25_4, tag::Text>;

// UTF-16 text of at most size bytes from outside input, cut at its first terminator.
std::vector<eUniChar16> BoundedText(const void* in, fourbyte size) {
    // The extra zero unit guarantees a terminator, and an odd last byte is dropped: 5 bytes give 2
    // copied units in a buffer of 3.
    std::vector<eUniChar16> text(size_t(size) / 2 + 1, 0);
    std::memcpy(text.data(), in, size_t(size) / 2 * 2);
    return text;
}

} // namespace

TaviText::TaviText() : TaviText(tag::BlockText, 0, 0) {}

TaviText::TaviText(ufourbyte rawTag, utwobyte number, twobyte load)
    : TaviOtherTemplate(number == 0 ? kNewRecord : number, 0), rawText(rawTag, 0) {
    // Runs before any load, so that a block that is not loaded still has a raw text and a kind
    // that agree.
    Init(0);
    if (load && cmper1 != kNewRecord) Load();
}

TaviText::TaviText(const eUniChar16* text, ufourbyte rawTag) : TaviText(rawTag, 0, 0) {
    rawText.SetRawText(text);
}

void TaviText::Init(twobyte newInci) {
    TaviEnigmaData::Init(newInci);
    if (cmper1 == kNewRecord) rawText.SetCmper1(kNewRecord);
    rawText.Init(0);
    textKind = utwobyte(rawText.GetTag() & 0xFFFF);
}

void TaviText::TakeTextKind() {
    // A block stored with kind 0 leaves the tag as it was, so its text is looked up under the tag
    // the raw text already has.
    if (textKind != 0) rawText.SetTag(kTextTagHigh | textKind);
}

void TaviText::LoadRawText(bool fromCache, TaviEnigmaCache* cache) {
    if (rawTextNumber == 0) {
        // A block without text must not keep the raw text of the block read before it: a commit
        // would write this block's text over that one.
        rawText.SetCmper1(kNewRecord);
        rawText.Init(0);
        return;
    }
    rawText.SetCmper1(rawTextNumber);
    rawText.Init(0);
    EDataID target{};
    twobyte copied = 0;
    // A cached block names its text by the number of the cached document, so the text must come
    // from the same cache and not from the current document.
    const tbool loadedText = fromCache ? rawText.LoadFromCache(*cache, target, copied) : rawText.Load();
    if (loadedText) return;
    rawText.Init(0);
    // Cleared in memory only; the stored block keeps its number until the next commit.
    rawTextNumber = 0;
}

tbool TaviText::Load() {
    if (!TaviEnigmaData::Load()) return 0;
    // The tag has to be right before the raw text is loaded, since it selects the kind of text the
    // number refers to.
    TakeTextKind();
    LoadRawText(false, nullptr);
    return 1;
}

tbool TaviText::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    if (!TaviEnigmaData::LoadFromCache(cache, target, copied)) return 0;
    rawText.SetTag(kTextTagHigh | textKind);
    LoadRawText(true, &cache);
    return 1;
}

tbool TaviText::LoadNext() {
    if (!TaviEnigmaData::LoadNext()) return 0;
    TakeTextKind();
    LoadRawText(false, nullptr);
    return 1;
}

tbool TaviText::Commit() {
    // The text goes first because a new one has its number only after its commit, and the block
    // has to store that number.
    if (!rawText.Commit()) return 0;
    // A text that is not loaded after its own commit was not kept, so the block names none. A new
    // block, or one that named no text, takes the text's number; otherwise the number stays as it
    // is.
    if (!rawText.IsLoaded())
        rawTextNumber = 0;
    else if (cmper1 == kNewRecord || rawTextNumber == 0)
        rawTextNumber = rawText.GetCmper1();
    // Both values are noted before the base commit, which may change them.
    const bool existed = loaded;
    const utwobyte flagsWritten = flags;
    if (!TaviEnigmaData::Commit()) return 0;
    // Only a block that was already loaded goes through the flag check; a newly made one is
    // finished here.
    if (!existed || !loaded) return 1;
    // The host may change the flags of a block it stores: write them again through the record's
    // other tag and read the block back.
    TaviTextRecord stored(cmper1, inci);
    if (!stored.Load() || stored.flags == flagsWritten) return 1;
    TaviTextBlockRecord other(cmper1, inci);
    if (!other.Load()) return 0;
    other.flags = flagsWritten;
    if (!other.Commit()) return 0;
    // The flags were written through another record object, so this block and its text are read
    // again to match what is stored.
    loaded = 0;
    return Load();
}

tbool TaviText::Delete() {
    // If the text cannot be deleted, the block stays and still names it.
    if (rawText.IsLoaded() && !rawText.Delete()) return 0;
    return TaviEnigmaData::Delete();
}

tbool TaviText::CopyAttributes(const TaviEnigmaData& other) {
    const auto* source = dynamic_cast<const TaviText*>(&other);
    if (!source)
        return TaviAppError("virtual tbool TaviText::CopyAttributes(const TaviEnigmaData &)", "dynamic_cast failed.")
            .Raise();
    // The text number is this block's own. With the source's number both blocks would name one raw
    // text, and committing or deleting either would change the other's.
    const utwobyte keep = rawTextNumber;
    CopyEnigmaData(static_cast<const EDTTextBlock25_4*>(source), sizeof(EDTTextBlock25_4));
    rawTextNumber = keep;
    rawText.SetKeepIfEmpty(source->rawText.GetKeepIfEmpty());
    // A source without a text buffer empties this text instead of leaving the old one.
    if (!source->rawText.DataBuffer()) return rawText.SetRawText(nullptr);
    return rawText.CopyEnigmaData(source->rawText.DataBuffer(), size_t(source->rawText.DataSize()));
}

tbool TaviText::Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool strict) const {
    const auto* block = dynamic_cast<const TaviText*>(&other);
    if (!block)
        return TaviAppError("tbool TaviText::Compare(const TaviEnigmaData &, TaviEnigmaCache &, const tbool) const",
                            "dynamic_cast failed.")
            .Raise();
    // The guarded-value flag is masked out here, since it counts only in the strict comparison.
    const bool layoutSame = layout2 == block->layout2 && layout4 == block->layout4 && layout8 == block->layout8 &&
                            layout10 == block->layout10 && layout12 == block->layout12 && layout16 == block->layout16 &&
                            layout18 == block->layout18 && layout20 == block->layout20 && layout22 == block->layout22 &&
                            textKind == block->textKind &&
                            (flags & ~kGuardedValueFlag) == (block->flags & ~kGuardedValueFlag);
    if (!layoutSame) return 0;
    // The layout words are equal by now, so testing this block's is enough. For layout20 = 0 and
    // layout22 = 5 the guarded value is compared; for layout20 = -1, or both words 0, it is
    // ignored. Differing enclosures still fail below.
    if (strict && enclosureShape == 0 && layout20 >= 0 && !(layout20 == 0 && layout22 == 0)) {
        if ((flags & kGuardedValueFlag) != (block->flags & kGuardedValueFlag)) return 0;
        if ((flags & kGuardedValueFlag) && guardedValue != block->guardedValue) return 0;
    }
    // Shape numbers are comparable only within one document. When the other block has no
    // enclosure, the plain number test below serves across documents too, as 0 means none in both.
    if (!cache.IsFromCurrentDocument() && block->enclosureShape != 0) {
        TaviShape mine(enclosureShape);
        TaviShape theirs(block->enclosureShape);
        if (enclosureShape == 0 || !mine.CheckIsSame(theirs, cache)) return 0;
    } else if (enclosureShape != block->enclosureShape) {
        return 0;
    }
    return strict ? rawText.TextIsSame(block->rawText) : TextIsSamePlainText(*block);
}

tbool TaviText::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 0);
}

tbool TaviText::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 1);
}

tbool TaviText::IsEmpty() const {
    return rawTextNumber == 0 || rawTextNumber == kNewRecord ? 1 : 0;
}

tbool TaviText::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (rawText.IsLoaded() && !rawText.CacheThis(cache, 1, 1)) return 0;
    if (enclosureShape == 0) return 1;
    TaviShape shape(enclosureShape);
    // An enclosure that does not load is passed over without failing the block, but one that loads
    // must also be cached.
    return shape.Load() ? shape.CacheThis(cache, 1, 1) : 1;
}

tbool TaviText::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) {
    const auto* block = dynamic_cast<const TaviText*>(&source);
    if (!block)
        return TaviAppError("virtual tbool TaviText::CopyDependentStructs(const TaviEnigmaData &, TaviEnigmaCache &, "
                            "const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // Only the enclosure is handled here; the text itself is taken over by CopyAttributes.
    if (block->enclosureShape == 0) {
        enclosureShape = 0;
        return 1;
    }
    TaviShape sourceShape(block->enclosureShape);
    TaviShape copy(kNewRecord);
    if (!copy.CopyWithDependents(sourceShape, cache, forceCopy, 1, nullptr, 1)) return 0;
    // CopyAttributes brings the source's enclosure number over unchanged; this puts the number of
    // the copied shape in its place.
    enclosureShape = copy.PrimaryID();
    return 1;
}

tbool TaviText::CopyButSaveIDs(const void* source, fourbyte n) {
    rawText.SetRawText(nullptr);
    const utwobyte keepText = rawTextNumber;
    const utwobyte keepShape = enclosureShape;
    // Zeroing first leaves fields beyond a short source at 0: with 10 bytes given, the other 20
    // are zero. A longer source is cut to the block's size.
    std::memset(static_cast<EDTTextBlock25_4*>(this), 0, sizeof(EDTTextBlock25_4));
    if (source && n > 0) std::memcpy(static_cast<EDTTextBlock25_4*>(this), source, size_t(std::min(n, kBlockBytes)));
    rawTextNumber = keepText;
    enclosureShape = keepShape;
    // The tag must follow the kind just taken, or the text would be committed under the old one. A
    // kind of 0 is filled from the tag instead.
    if (textKind != 0)
        rawText.SetTag(kTextTagHigh | textKind);
    else
        textKind = utwobyte(rawText.GetTag() & 0xFFFF);
    return 1;
}

// ---- Serialization ----

fourbyte TaviText::GetFieldSize(twobyte field, utwobyte) const {
    if (field == kBlockField) return kBlockBytes;
    // A text of 5 units takes (5 + 1) * 2 = 12 bytes; without a buffer there is just the 2-byte
    // terminator.
    if (field == kRawTextField)
        return rawText.DataBuffer() ? fourbyte((rawText.Text().size() + 1) * sizeof(eUniChar16)) : 2;
    return 0;
}

tbool TaviText::GetField(twobyte field, utwobyte version, void* out, fourbyte size) const {
    if (!out || size <= 0) return 0;
    if (field == kBlockField) return GetEnigmaData(out, size_t(size));
    if (field != kRawTextField) return 0;
    const std::u16string text = rawText.Text();
    std::memset(out, 0, size_t(size));
    // Callers size the buffer by GetFieldSize: a smaller one receives only the leading bytes,
    // without a terminator, and a larger one stays zero behind the text.
    std::memcpy(out, text.c_str(), size_t(std::min(size, GetFieldSize(field, version))));
    return 1;
}

tbool TaviText::PutField(twobyte field, utwobyte, const void* in, fourbyte size) {
    // Putting the block field empties the raw text, so field 1 has to come before field 2.
    if (field == kBlockField) return CopyButSaveIDs(in, size);
    if (field != kRawTextField) return 0;
    if (!in || size < 1) return 1;
    return rawText.SetRawText(BoundedText(in, size).data());
}

tbool TaviText::PutFieldToCache(twobyte field, utwobyte, const void* in, fourbyte size, TaviEnigmaCache& cache) {
    if (field == kBlockField) {
        EDTTextBlock25_4 record{};
        if (in && size > 0) std::memcpy(&record, in, size_t(std::min(size, kBlockBytes)));
        // The raw text (field 2) is filed under the number and kind this block names.
        rawTextNumber = record.rawTextNumber;
        textKind = record.textKind;
        EDataID id;
        const twobyte length = SetEDataID(id);
        return cache.CacheEnigmaStruct(cache.GetSourceDocument(), tag, id, OrderingKey(), length, version, &record,
                                       kBlockBytes, 0);
    }
    if (field != kRawTextField) return 0;
    if (!in || size < 1) return 1;
    const std::vector<eUniChar16> text = BoundedText(in, size);
    size_t units = 0;
    while (text[units])
        ++units;
    // An empty text gets no cache entry; a block whose text is not found on loading counts as one
    // without text.
    if (units == 0) return 1;
    TaviRawText raw(kTextTagHigh | textKind, rawTextNumber);
    EDataID id;
    const twobyte length = raw.SetEDataID(id);
    // The ordering key has the text number in its high word and 0xFFFF in its low word: number 3
    // gives 0x0003FFFF. Only the units up to the first terminator are stored, plus that
    // terminator.
    return cache.CacheEnigmaStruct(cache.GetSourceDocument(), raw.GetTag(), id, ufourbyte(rawTextNumber) << 16 | 0xFFFF,
                                   length, raw.GetVersion(), text.data(), fourbyte((units + 1) * sizeof(eUniChar16)),
                                   0);
}
