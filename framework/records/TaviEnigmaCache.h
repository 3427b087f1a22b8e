// TaviEnigmaCache: raw copies of host records taken from one document (or view) so that they can
// be read while another document is current.
//
// A copy between documents caches the source records (and the records they depend on) while the
// source is current, then reads them from here with the target current. Each copy records where
// its source record went (CacheTargetID), so that a record referred to by many others is copied
// once and later references find the copy. The cache also keeps the stem direction of cached
// entries, which names the tag of some of their details.
#pragma once

#include "host/types.h"
#include "runtime/TaviUtil.h"

#include <map>
#include <vector>

class TaviPartView;

// Where a record is filed: by tag, then by ordering key (both unsigned); several records may
// share both, and are told apart by their ids.
struct TaviCachedEnigmaKey {
    ufourbyte tag = 0;         // four-character record tag
    ufourbyte orderingKey = 0; // cmper1 * 65536 + cmper2 for records, the entry number for entry details
    EDataID id{};              // the record's key as the host knows it

    bool operator<(const TaviCachedEnigmaKey& other) const {
        return tag != other.tag ? tag < other.tag : orderingKey < other.orderingKey;
    }
};

// One cached record: its bytes and where it was copied to.
struct TaviCachedEnigmaStruct {
    ufourbyte version = 0;            // layout version word of the bytes
    uint64_t size = 0;                // byte size of the record
    std::vector<unsigned char> bytes; // the record's bytes; empty when none were given
    twobyte targetDocument = 0;       // document the record was copied to; 0 = not copied yet
    EDataID targetID{};               // the copy's key in targetDocument

    // Takes size bytes of source as the record's bytes (none when size is 0 or source is null).
    void CopyBuffer(const void* source, uint64_t size);
};

class TaviEnigmaCache {
public:
    // A cache of the records of view: its document and part.
    explicit TaviEnigmaCache(const TaviPartView& view);
    // A cache for one call: the current document (-1, any document, when none is current), not
    // bound to a part.
    static TaviEnigmaCache ForCurrentDocument();

    twobyte GetSourceDocument() const { return sourceDocument; }
    twobyte GetSourcePart() const { return sourcePart; }
    tbool IsPartBound() const { return partBound; }

    // True when the source is the host's current document (and, when part-bound, its current
    // part): records can then be read from the host itself.
    tbool IsFromCurrentDocument() const;
    // Makes the source view (part-bound) or document current; answers the document that was
    // current before.
    twobyte SetFinaleToMatchCachedPartView() const;

    // The record of tag whose id equals id over its first idLength bytes; null when none.
    TaviCachedEnigmaStruct* Find(ufourbyte tag, const EDataID& id, ufourbyte orderingKey, twobyte idLength);
    const TaviCachedEnigmaStruct* Find(ufourbyte tag, const EDataID& id, ufourbyte orderingKey, twobyte idLength) const;

    // Stores a record of document (false, nothing stored, when that is not the source). A record
    // already cached takes the new version, bytes and size unless noUpdate is set.
    tbool CacheEnigmaStruct(twobyte document, ufourbyte tag, const EDataID& id, ufourbyte orderingKey, twobyte idLength,
                            ufourbyte version, const void* bytes, fourbyte size, twobyte noUpdate);
    // Reads a record of document: version, min(size, stored size) bytes into destination (when
    // both exist), copied (when asked) whether a target is recorded, target (when asked and
    // copied) the copy's key. False when document is not the source or the record is absent.
    tbool LoadCachedEnigmaStruct(twobyte document, ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                 twobyte idLength, ufourbyte& version, void* destination, fourbyte size,
                                 EDataID* target, twobyte* copied) const;
    // The stored byte size; 0 when absent.
    uint64_t GetCachedEnigmaSize(twobyte document, ufourbyte tag, const EDataID& id, ufourbyte orderingKey,
                                 twobyte idLength) const;
    // Records that the source record was copied to target in targetDocument (the last call wins).
    // A target document of 0 raises a TaviAppError and records nothing. Answers whether recorded.
    tbool CacheTargetID(twobyte targetDocument, const EDataID& target, ufourbyte tag, const EDataID& sourceID,
                        ufourbyte orderingKey, twobyte idLength);
    // Replaces a stored record's layout version; answers whether the record is cached.
    tbool CacheFxtVersion(ufourbyte tag, const EDataID& id, ufourbyte orderingKey, twobyte idLength, ufourbyte version);

    // Stem direction of a cached source entry; STEMDIR_UNDETERMINED (99) when none is stored.
    TaviUtil::enumSTEM_DIRECTION LoadCachedStemDirection(fourbyte entryNumber) const;
    void CacheStemDirection(fourbyte entryNumber, TaviUtil::enumSTEM_DIRECTION direction);

private:
    TaviEnigmaCache(twobyte document, twobyte part, tbool partBound);
    // Whether records of document may be stored in or read from this cache.
    bool IsSourceDocument(twobyte document) const;

    twobyte sourceDocument; // document the records come from; -1 = any document
    twobyte sourcePart;     // part view they come from; 0 = the score
    tbool partBound;        // 1: the cache belongs to that part view as well as the document
    std::multimap<TaviCachedEnigmaKey, TaviCachedEnigmaStruct> records;
    std::map<fourbyte, TaviUtil::enumSTEM_DIRECTION> stemDirections; // by entry number
};
