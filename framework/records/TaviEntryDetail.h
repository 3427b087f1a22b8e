// TaviEntryDetail: the root of the wrappers of records attached to one entry of a frame (entry
// details) or to one note of an entry, keyed {entry number, incidence}.
//
// A wrapper reads and writes its record through its own copy of the entry handle (TaviEntryPtr)
// and keeps the entry's flag bits in step with the records that exist: callers never touch those
// bits themselves. Some kinds come in an upward-stem and a downward-stem variant under two tags
// (and two flags); ExTag(0) / EntryFlag(0) name the variant that matches the entry's stem,
// ExTag(1) / EntryFlag(1) the wrong-stem one.
//
// The per-kind steps of the entry-detail engine live here as well: copy every record of a kind
// from one entry to another (CopyDetail), clear them (ClearDetail), relink them to the score
// (RelinkDetail) and put them into a record cache (CacheEveryInci).
//
// A wrapper whose entry has no frame or no entries treats the record as absent for writes (they
// answer true without a host call), and every walk over incidences stops at once for it.
//
// The templates bind a record structure, tags and flag bits to the root:
//   TaviEntDetTemplate<T, Tag, Tag2, Flag, Selector, Version>           tags fixed
//   TaviEntDetTemplateFloatExTag<T, Flag, Selector, Version>            tag given at construction
//   TaviNullEntryDetail<Flag, Flag2, Mask, Selector, Version>           only entry flag bits
#pragma once

#include "entries/TaviEntryPtr.h"
#include "host/types.h"

#include <cstring>

class TaviEnigmaCache;
class TaviPartView;

class TaviEntryDetail {
public:
    static constexpr twobyte kStemNotRead = 99;

    virtual ~TaviEntryDetail() = default;

    // ---- Table of operations ----
    virtual tbool Load();
    virtual tbool Commit(TaviEntryPtr& entry);
    virtual tbool Delete(TaviEntryPtr& entry);
    virtual tbool Relink();
    virtual tbool IsSame(const TaviEntryDetail& other) const;
    virtual tbool CopyAttributes(const TaviEntryDetail& source, twobyte found);
    virtual tbool IsEmpty() const;
    virtual tbool EntryHasThisDetail() const;
    virtual ufourbyte IdentityKey() const { return 0; } // 0 = none
    virtual tbool EntryFlagNotMandatory() const { return 0; }
    virtual void Init(twobyte incidence);
    virtual tbool Save();
    virtual tbool Create();
    // Whether the entry must keep the flag after a record of the kind was deleted.
    virtual tbool EntryNeedsFlag() const = 0;
    virtual tbool SetFlagOnClear() const { return 0; }
    virtual tbool SetFlagOnCommit() const { return 1; }
    virtual tbool CopyEntryDuraAfterCommit() const { return 0; }
    virtual tbool CopyFlagsIfNecessary(const TaviEntryDetail&, TaviEntryPtr&) { return 0; }
    virtual void* DataBuffer() = 0; // null for a kind without a record
    virtual const void* DataBuffer() const = 0;
    virtual fourbyte DataSize() const = 0;
    virtual tbool CacheDetail(TaviEnigmaCache& cache);
    virtual tbool CopyDependentStructs(const TaviEntryDetail&, TaviEnigmaCache&, twobyte) { return 1; }
    virtual tbool SkipOnCopyDetailFrom() const { return 0; }
    virtual tbool SkipOnCopyDetailTo() const { return 0; }
    virtual tbool SkipOnClearDetail() const { return 0; }
    virtual tbool SkipOnRelinkDetail() const { return 0; }
    virtual tbool CopyEvenIfSourceDoesntExist() const { return 0; }
    virtual tbool DeleteTargetWhenCopyingEmptySource() const { return 0; }
    virtual tbool CreateWhenCopyingAttributesOnly() const { return 0; }
    virtual tbool CacheDependentStructs(TaviEnigmaCache&) { return 1; }
    virtual tbool ClearNoteFlags(TaviEntryPtr&) { return 0; }
    virtual tbool HasOnlyOneInci() const { return 0; }
    virtual tbool IsSameInThisView(const TaviPartView&) const { return 1; }
    // A heap copy of the wrapper (the entry copied by the frame handle's copy rule).
    virtual TaviEntryDetail* Clone() const = 0;

    // ---- State ----
    const TaviEntryPtr& GetEntry() const { return entry; }
    ufourbyte GetVersion() const { return version; }
    twobyte GetInci() const { return inci; }
    tbool IsLoaded() const { return loaded; }
    void SetKeepIfEmpty(twobyte value) { keepIfEmpty = value; }

    // ---- Variants, flags and identity ----
    ufourbyte ExTag(twobyte which) const;
    ufourbyte EntryFlag(twobyte which) const;
    tbool ExTagsMatch(const TaviEntryDetail& other) const { return tag == other.tag && tag2 == other.tag2; }
    // The entry's stem direction (1 up, 2 down), read once: from the cache for a cached source
    // entry, else from the entry's stem bit.
    twobyte StemDirection() const;
    // The selected flag word, masked by the flag mask (or EntryFlag(0)), equals EntryFlag(0).
    tbool EntryHasFlag() const;
    // The entry's cache is bound and not of the host's current document.
    tbool IsFromCache() const;

    // ---- Incidences ----
    tbool LoadNext();
    tbool LoadInci(twobyte incidence);
    // Loads the (skipCount + 1)-th incidence that IsSame as source; Init(-1) and false when none.
    tbool LoadSameDetail(const TaviEntryDetail& source, twobyte skipCount);
    // The number of incidences (or whether the only one loads); 0 without entries.
    twobyte LoadLastInci();

    // ---- Raw writes ----
    tbool CreateRaw();
    tbool DeleteRaw();
    tbool DeleteWrongStem();
    tbool CanDeleteEmpty() const;

    // ---- Entry flag bits (on entry's record, in the word the selector names) ----
    void SetFlag(TaviEntryPtr& target) const;
    void ClearFlag(TaviEntryPtr& target) const;
    // Answers whether the target's word changed.
    tbool CopyFlag(const TaviEntryDetail& source, TaviEntryPtr& target) const;

    // ---- Engine steps ----
    tbool CopyDetail(TaviEntryDetail& source, TaviEntryPtr& target, twobyte createMissing, twobyte sameKindOnly,
                     twobyte forceCopy, twobyte* changed, twobyte allowMissingSource);
    tbool ClearDetail(TaviEntryPtr& target, twobyte* changed, twobyte& deleted);
    tbool RelinkDetail(twobyte inCurrentView);
    tbool CacheEveryInci(TaviEnigmaCache& cache);

protected:
    TaviEntryDetail(const TaviEntryPtr& entry, ufourbyte version, ufourbyte tag, ufourbyte tag2, ufourbyte flag,
                    ufourbyte flag2, ufourbyte mask, twobyte selector, twobyte incidence);
    TaviEntryDetail(const TaviEntryDetail&) = default;
    TaviEntryDetail& operator=(const TaviEntryDetail&) = default;

    // Whether the own entry handle has a frame with entries; walks over incidences stop without.
    bool HasEntries() const { return entry.IsValid(); }
    // Load for the walks: false at once without entries (Load alone answers true then).
    tbool LoadInWalk();

    TaviEntryPtr entry;                           // copy of the owning entry; its frame, slot and bound cache
    ufourbyte version;                            // layout version of every host call
    ufourbyte tag;                                // record tag (upward-stem variant where there are two)
    ufourbyte tag2;                               // downward-stem variant's tag; 0 = one tag
    ufourbyte flag;                               // entry flag bit(s) of the kind (upward variant)
    ufourbyte flag2;                              // downward variant's flag; 0 = one flag
    ufourbyte mask;                               // 0, or the bits of the flag word that belong to the kind
    twobyte selector;                             // 0: EXENTRY::flags (32 bits, +8); 1: EXENTRY::flags2 (16 bits, +12)
    twobyte inci = -1;                            // incidence on the entry; -1 = new
    twobyte loaded = 0;                           // 1 after a successful Load or Create
    twobyte keepIfEmpty = 0;                      // 0: Commit deletes an all-zero record when allowed
    mutable twobyte stemDirection = kStemNotRead; // 1 up, 2 down, kStemNotRead

private:
    ufourbyte ReadFlagWord(const TaviEntryPtr& target) const;
    void WriteFlagWord(TaviEntryPtr& target, ufourbyte word) const;
    // Writes a copied detail: deletes the found target for an empty source that asks it, else Commit.
    tbool WriteCopied(bool sourceLoaded, bool found, TaviEntryPtr& target);
    // One source incidence of CopyDetail: finds the matching target, copies and writes it.
    tbool CopyOneInci(TaviEntryDetail& source, bool sourceLoaded, twobyte skipCount, bool create, twobyte forceCopy,
                      TaviEntryPtr& target, twobyte* changed);
};

// A kind with a record structure T under fixed tags.
template <class T, ufourbyte Tag, ufourbyte Tag2, ufourbyte Flag, twobyte Selector,
          ufourbyte Version = kHostInterfaceVersion>
class TaviEntDetTemplate : public TaviEntryDetail, public T {
public:
    TaviEntDetTemplate(const TaviEntryPtr& owner, twobyte incidence)
        : TaviEntryDetail(owner, Version, Tag, Tag2, Flag, 0, 0, Selector, incidence), T{} {
        Init(incidence);
    }
    // The entry still has a record of the tag at incidence 0.
    tbool EntryNeedsFlag() const override {
        return entry.LoadEntryDetail(tag, 0, nullptr, fourbyte(sizeof(T)), version);
    }
    void* DataBuffer() override { return static_cast<T*>(this); }
    const void* DataBuffer() const override { return static_cast<const T*>(this); }
    fourbyte DataSize() const override { return fourbyte(sizeof(T)); }
};

// A kind with a record structure T whose tag is given at construction.
template <class T, ufourbyte Flag, twobyte Selector, ufourbyte Version = kHostInterfaceVersion>
class TaviEntDetTemplateFloatExTag : public TaviEntryDetail, public T {
public:
    TaviEntDetTemplateFloatExTag(const TaviEntryPtr& owner, twobyte incidence, ufourbyte recordTag)
        : TaviEntryDetail(owner, Version, recordTag, 0, Flag, 0, 0, Selector, incidence), T{} {
        Init(incidence);
    }
    tbool EntryNeedsFlag() const override {
        return entry.LoadEntryDetail(tag, 0, nullptr, fourbyte(sizeof(T)), version);
    }
    void* DataBuffer() override { return static_cast<T*>(this); }
    const void* DataBuffer() const override { return static_cast<const T*>(this); }
    fourbyte DataSize() const override { return fourbyte(sizeof(T)); }
};

// A kind that exists only as entry flag bits.
template <ufourbyte Flag, ufourbyte Flag2, ufourbyte Mask, twobyte Selector, ufourbyte Version = kHostInterfaceVersion>
class TaviNullEntryDetail : public TaviEntryDetail {
public:
    explicit TaviNullEntryDetail(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntryDetail(owner, Version, 0, 0, Flag, Flag2, Mask, Selector, incidence) {
        Init(incidence);
    }
    tbool IsSame(const TaviEntryDetail&) const override { return 1; }
    tbool CopyAttributes(const TaviEntryDetail&, twobyte) override { return 1; }
    tbool IsEmpty() const override { return 0; }
    tbool EntryNeedsFlag() const override { return 0; }
    tbool SetFlagOnCommit() const override { return 0; }
    tbool CopyEvenIfSourceDoesntExist() const override { return 1; }
    tbool DeleteTargetWhenCopyingEmptySource() const override { return 1; }
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    // The bits always count as copied: the entry record is to be saved.
    tbool CopyFlagsIfNecessary(const TaviEntryDetail& source, TaviEntryPtr& target) override {
        CopyFlag(source, target);
        return 1;
    }
    void* DataBuffer() override { return nullptr; }
    const void* DataBuffer() const override { return nullptr; }
    fourbyte DataSize() const override { return 0; }
    TaviEntryDetail* Clone() const override { return new TaviNullEntryDetail(*this); }
};
