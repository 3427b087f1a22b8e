/*
 * Keeps copies of host records in memory, found by tag, ordering key and the leading bytes of
 * their ID, together with stem directions by entry number. A cache belongs to one document, or to
 * any when its source is -1, and may also be bound to a part. Storing and loading records check
 * the document first. A record has to be cached before a target ID or a new version can be
 * attached to it, and loading then hands these back along with the bytes.
 */
#include "records/TaviEnigmaCache.h"

#include "host/functions.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The size is kept even when source is null, so a record can be known by its size while it holds
// no bytes.
void TaviCachedEnigmaStruct::CopyBuffer(const void* source, uint64_t byteSize) {
    size = byteSize;
    if (!source || byteSize == 0) {
        bytes.clear();
        return;
    }
    const auto* first = static_cast<const unsigned char*>(source);
    bytes.assign(first, first + byteSize);
}

TaviEnigmaCache::TaviEnigmaCache(twobyte document, twobyte part, tbool partBound)
    : sourceDocument(document), sourcePart(part), partBound(partBound) {}

TaviEnigmaCache::TaviEnigmaCache(const TaviPartView& view)
    : TaviEnigmaCache(view.GetDocumentID(), view.GetPartID(), 1) {}

// Without a positive current document ID the source becomes -1, which accepts every document. The
// cache is not part-bound, so its part 0 is never compared.
TaviEnigmaCache TaviEnigmaCache::ForCurrentDocument() {
    const twobyte current = TaviDoc::Current().GetDocumentID();
    return TaviEnigmaCache(current > 0 ? current : twobyte{-1}, 0, 0);
}

bool TaviEnigmaCache::IsSourceDocument(twobyte document) const {
    return sourceDocument == -1 || document == sourceDocument;
}

// The part counts only for a part-bound cache; otherwise a matching document is enough.
tbool TaviEnigmaCache::IsFromCurrentDocument() const {
    if (!IsSourceDocument(TaviDoc::Current().GetDocumentID())) return 0;
    return !partBound || sourcePart == FX_GetCurrentPartID(kHostInterfaceVersion) ? 1 : 0;
}

// The current document is taken before the switch, and its ID is returned so that the caller can
// go back to it. The part that was current is not reported.
twobyte TaviEnigmaCache::SetFinaleToMatchCachedPartView() const {
    const TaviDoc current = TaviDoc::Current();
    // A cache of any document (-1) reads from the current one: no other document is asked for.
    const TaviDoc source = sourceDocument == -1 ? current : TaviDoc(sourceDocument);
    if (partBound)
        TaviPartView(source, sourcePart).MakeCurrentInFinale();
    else
        source.SetFinaleToThisDocument();
    return current.GetDocumentID();
}

// The range is looked up with an empty ID, then searched in order for the first record whose ID
// agrees in its first idLength bytes. The length is clamped to the size of an ID; at 0 nothing is
// compared and the first record in the range matches.
const TaviCachedEnigmaStruct* TaviEnigmaCache::Find(ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                                    twobyte idLength) const {
    const size_t significant = static_cast<size_t>(std::clamp<int>(idLength, 0, sizeof(EDataID)));
    const auto [first, last] = records.equal_range(TaviCachedEnigmaKey{tag, orderingKey, {}});
    for (auto it = first; it != last; ++it) {
        if (std::memcmp(&it->first.id, &id, significant) == 0) return &it->second;
    }
    return nullptr;
}

TaviCachedEnigmaStruct* TaviEnigmaCache::Find(ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                              twobyte idLength) {
    return const_cast<TaviCachedEnigmaStruct*>(std::as_const(*this).Find(tag, id, orderingKey, idLength));
}

// Returns 1 whenever the record is in the cache afterwards, also when noUpdate kept the older
// copy. A negative size is stored as 0.
tbool TaviEnigmaCache::CacheEnigmaStruct(twobyte document, ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                         twobyte idLength, ufourbyte version, const void* bytes, fourbyte size,
                                         twobyte noUpdate) {
    if (!IsSourceDocument(document)) return 0;
    const uint64_t byteSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (TaviCachedEnigmaStruct* cached = Find(tag, id, orderingKey, idLength)) {
        if (noUpdate) return 1;
        // The record may have grown or shrunk since it was cached: take it whole.
        cached->version = version;
        // Only version and bytes are replaced; a target recorded by CacheTargetID stays with the
        // record.
        cached->CopyBuffer(bytes, byteSize);
        return 1;
    }
    TaviCachedEnigmaStruct fresh;
    fresh.version = version;
    fresh.CopyBuffer(bytes, byteSize);
    records.emplace(TaviCachedEnigmaKey{tag, orderingKey, id}, std::move(fresh));
    return 1;
}

tbool TaviEnigmaCache::LoadCachedEnigmaStruct(twobyte document, ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                              twobyte idLength, ufourbyte& version, void* destination, fourbyte size,
                                              EDataID* target, twobyte* copied) const {
    if (!IsSourceDocument(document)) return 0;
    const TaviCachedEnigmaStruct* cached = Find(tag, id, orderingKey, idLength);
    if (!cached) return 0;
    version = cached->version;
    // Copies the smaller of the two sizes: 12 cached bytes loaded into 24 leave the last 12 as the
    // caller had them. A record without bytes still counts as found and delivers its version.
    if (destination && size > 0 && !cached->bytes.empty())
        std::memcpy(destination, cached->bytes.data(),
                    std::min<uint64_t>(static_cast<uint64_t>(size), cached->bytes.size()));
    const bool isCopied = cached->targetDocument != 0;
    if (copied) *copied = isCopied ? 1 : 0;
    // target is written only for a copied record, so the caller should consult copied before using
    // it.
    if (target && isCopied) *target = cached->targetID;
    return 1;
}

// A result of 0 can mean a foreign document, an unknown record or a record cached with size 0.
uint64_t TaviEnigmaCache::GetCachedEnigmaSize(twobyte document, ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                              twobyte idLength) const {
    if (!IsSourceDocument(document)) return 0;
    const TaviCachedEnigmaStruct* cached = Find(tag, id, orderingKey, idLength);
    return cached ? cached->size : 0;
}

tbool TaviEnigmaCache::CacheTargetID(twobyte targetDocument, const EDataID& target, ufourbyte tag,
                                     const EDataID& sourceID, ufourbyte orderingKey, twobyte idLength) {
    // Document 0 marks a record as not copied when it is loaded, so it cannot be accepted as a
    // target.
    if (targetDocument == 0) return TaviAppError("TaviEnigmaCache::CacheTargetID", "No target document id.").Raise();
    TaviCachedEnigmaStruct* cached = Find(tag, sourceID, orderingKey, idLength);
    if (!cached) return 0;
    cached->targetDocument = targetDocument;
    cached->targetID = target;
    return 1;
}

// Changes the version of a cached record and leaves its bytes alone; returns 0 if the record is
// not cached.
tbool TaviEnigmaCache::CacheFxtVersion(ufourbyte tag, const EDataID& id, ufourbyte orderingKey, twobyte idLength,
                                       ufourbyte version) {
    TaviCachedEnigmaStruct* cached = Find(tag, id, orderingKey, idLength);
    if (!cached) return 0;
    cached->version = version;
    return 1;
}

// An entry that was never cached gives the same answer as one cached as undetermined.
TaviUtil::enumSTEM_DIRECTION TaviEnigmaCache::LoadCachedStemDirection(fourbyte entryNumber) const {
    const auto found = stemDirections.find(entryNumber);
    return found == stemDirections.end() ? TaviUtil::STEMDIR_UNDETERMINED : found->second;
}

// A later direction for the same entry replaces the earlier one.
void TaviEnigmaCache::CacheStemDirection(fourbyte entryNumber, TaviUtil::enumSTEM_DIRECTION direction) {
    stemDirections[entryNumber] = direction;
}
