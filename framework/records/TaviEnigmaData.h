// TaviEnigmaData: the base of every wrapper of one host record (measures, staves, pages,
// expressions, preferences, texts, cells ...).
//
// A wrapper is a value object that names one record by its four-character tag and key, holds the
// record's bytes in a buffer of the record's host layout, and loads, walks, saves, creates and
// deletes it through the host's record functions (FX_LoadEData and its siblings). Every record call
// acts on the host's current document and part view: a wrapper switches neither, except where an
// operation below says it does, and then it puts back what was current before it answers.
//
// The record bytes are not a member of this class: the concrete template class (TaviOther.h,
// TaviEnigmaPref.h) also derives from the host record structure, and DataBuffer / DataSize give
// the address and byte size of that structure (a variable-length record gives a heap buffer).
//
// No operation throws. Wrong use leaves a TaviAppError whose where-text names the operation, a host
// call that refuses a write leaves TaviSaveEDataFailed (29996), TaviCreateEDataFailed (29997) or
// TaviLoadEDataFailed (29998) with the record's tag, in Tavi::pException (first error wins), and the
// operation answers 0. Plain loads, walk steps and deletes report failure by their answer only; a
// failed walk step leaves the wrapper new (incidence -1) and not loaded.
//
// The field-wise serialization members (GetFieldSize, GetField, PutField, PutFieldToCache,
// LoadAndGetValueForSerialization, PutAndCommitValueForSerialization and the non-virtual group
// under "Serialization" below) are defined in TaviEnigmaDataSerialization.cpp.
#pragma once

#include "host/types.h"
#include "runtime/TaviSerializableObject.h"
#include "score/TaviDoc.h"

#include <cstddef>
#include <type_traits>

class TaviEnigmaCache;
class TaviPartView;

class TaviEnigmaData : public TaviDoc, public TaviSerializableObject {
public:
    // A record number that refers to no record: 0, or 0xFFFF (a record not yet created).
    static constexpr utwobyte kNoRecord = 0;
    static constexpr utwobyte kNewRecord = 0xFFFF;

    // ---- Virtual operations, in the order of the wrapper's table of operations ----

    // Serialization (TaviSerializableObject). Fields: 1 the record structure, 2 (version 2 and
    // later) the layout version word, then the record's dependent structures.
    utwobyte GetSerializationVersion() const override;                          // 2
    tbool SupportsEarlierSerializationVersion(utwobyte version) const override; // 1
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
    tbool PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                          TaviEnigmaCache& cache) override;
    // Zero-fills the buffer before a blob is read into it (CopyButSaveIDs with no source).
    void InitForPutSerialized() override;

    // True for a record not yet in the host (incidence -1).
    virtual tbool IsNew() const;
    // cmper1 = cmper2 = 0xFFFF, then Init (inci): a next-walk from this key starts at the tag's
    // first record, and a create lets the host choose the number.
    virtual void InitNew(twobyte inci);
    // cmper1 = cmper2 = 0, then Init (0).
    virtual void InitZero();
    // Reads the record under the wrapper's key. On a wrapper that is already loaded nothing is
    // read (the document id becomes the current document's and the answer is 1): callers that want
    // a fresh read clear the loaded flag first. Without a buffer 0. No error is raised.
    virtual tbool Load();
    // Load for a caller that knows current is the host's current document (a walk that keeps its
    // document current): the same read, without asking the host which document is current.
    tbool LoadInCurrentDocument(twobyte current);
    // Reads the record of the same tag after the wrapper's key, in the host's order, and takes
    // its key. Failure: Init (-1). Answers the loaded flag.
    virtual tbool LoadNext();
    // Reads the record from cache (a copy of another document's record) instead of the host:
    // target and copied report where the record was already copied to in the current document.
    // Already loaded: 1 at once. A stored layout version other than the wrapper's is taken with
    // ChangeToStruct. Success makes the cache's source document the wrapper's document.
    virtual tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied);
    // The one write every writer goes through: an all-zero record (unless keep-if-empty) is
    // deleted when loaded and left alone (answer 1, no host call) when not; otherwise a loaded
    // record is saved and a new one created (then the created flag is set).
    virtual tbool Commit();
    // Commit of a record that is to show only in the current part (see MakeVisibleInCurrentPartOnly).
    virtual tbool CommitVisibleInCurrentPartOnly();
    // Commit, then, in the score view, hides the record in every part (see MakeVisibleInScoreOnly).
    virtual tbool CommitVisibleInScoreOnly();
    // Deletes the record under the wrapper's key; on success Init (-1). Raises nothing.
    virtual tbool Delete();
    // Replaces every part's own copy of the record by the score's: with the score view current,
    // deletes the record and creates it again from the buffer (at a new incidence unless
    // HasOnlyOneInci), whence the host shares it with the parts. The part view current before is
    // current again afterwards. 0 when the delete fails; a create that fails after the delete
    // raises TaviCreateEDataFailed, so that the open edit is cancelled and nothing is lost.
    virtual tbool Relink();
    // ExistsInPartView while a part is current, else ExistsInScoreView.
    virtual tbool ExistsInCurrentStaffView() const;
    // The record number: cmper1 (a preference's number).
    virtual utwobyte PrimaryID() const;
    // LoadPrevCmper1 (0xFFFF): the last record of the tag.
    virtual tbool LoadLast();
    // Loads the last incidence of the wrapper's key (cmper1, and cmper2 for detail keys). When the
    // key has no record: Init (-1) with the key kept, and 0. Without a buffer: TaviAppError.
    virtual tbool LoadLastInci();
    // Copies min(n, DataSize) bytes of source into the buffer; 0 without a buffer or source.
    virtual tbool CopyEnigmaData(const void* source, size_t n);
    // Zero-fills n bytes of destination, then copies min(n, DataSize) bytes of the buffer there;
    // 0 without a destination or buffer.
    virtual tbool GetEnigmaData(void* destination, size_t n) const;
    // Bytes of the record structure in a serialization: DataSize.
    virtual fourbyte GetDataSizeForSerialization() const;
    // Takes the other record's bytes (CopyEnigmaData of its whole buffer).
    virtual tbool CopyAttributes(const TaviEnigmaData& other);
    // Caches incidences 0, 1, 2 ... of the wrapper's key with their dependents until one does not
    // load (answer 1). The cache must be of the current document (else TaviAppError).
    virtual tbool CacheEveryInci(TaviEnigmaCache& cache);
    // The settings-copy value of the record (TaviEnigmaDataSerialization.cpp).
    virtual fourbyte LoadAndGetValueForSerialization(void* out, fourbyte size);
    // Commits the record a settings-copy value describes (an equal record found first unless
    // directWrite) and answers its number; 0 for an empty value, a record not found with findOnly,
    // or a value that could not be taken or committed.
    virtual utwobyte PutAndCommitValueForSerialization(const void* value, fourbyte size, TaviEnigmaData& scratch,
                                                       twobyte directWrite, twobyte findOnly);
    // Whether a settings-copy value describes a record (it is not the empty placeholder).
    tbool HoldsSerializedValue(const void* value, fourbyte size) const;
    virtual tbool ValidForSerilization() const; // 1
    // Switches the layout version word passed to the host.
    virtual void ChangeToStruct(ufourbyte newVersion);
    virtual tbool CanChangeToStruct(ufourbyte newVersion) const; // 1
    // Moves the key to the next record number (cmper1 + 1).
    virtual void SetToNextCmper();
    // Zero-fills the buffer when zero-on-init is set; not loaded; incidence = inci; the document
    // becomes the current one; the created flag is cleared.
    virtual void Init(twobyte inci);
    // Writes a loaded record over the host's; with incidence -1 the host appends and the wrapper
    // takes the incidence assigned. TaviAppError without a buffer or when not loaded (no host call);
    // TaviSaveEDataFailed when the host refuses.
    virtual tbool Save();
    // Creates the record and reads back what the host stored under the key it assigned.
    // TaviAppError without a buffer or when already loaded (no host call); TaviCreateEDataFailed
    // when the record is not loaded afterwards.
    virtual tbool Create();
    // True when DataSize is 0 or less, there is no buffer, or every byte is 0.
    virtual tbool IsEmpty() const;
    // Same size and identical bytes (the cache is not consulted here; record classes whose
    // records refer to others compare those through it).
    virtual tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const;
    virtual tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const; // IsSame
    // The record's bytes and their size (the host structure part of the concrete class). The
    // buffer is writable: const operations only read it.
    virtual void* DataBuffer() const = 0;
    virtual fourbyte DataSize() const = 0;
    // Records in cache that this (source) record was copied to target in the current document.
    virtual tbool PutTargetIDInCache(const EDataID& target, TaviEnigmaCache& cache) const;
    // Writes the wrapper's key in the tag's key form into id (zeroed first); answers the number of
    // significant bytes (2, 4 or 6).
    virtual twobyte SetEDataID(EDataID& id) const = 0;
    // Takes the key words of an id the host returned.
    virtual void GetFromEDataID(const EDataID& id) = 0;
    // Whether the record may go into a cache: the loaded flag.
    virtual tbool IsCacheable() const;
    // Stores the loaded record in cache (then, withDependents, the records it refers to). A cache
    // of another document raises TaviAppError; a record that is not cacheable answers 0 silently.
    // A cache of any document (-1) takes every record.
    virtual tbool CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate);
    // Caches the records this one refers to. 1 (none) by default.
    virtual tbool CacheDependentStructs(TaviEnigmaCache& cache);
    // Copies the records source refers to into the current document and rewrites the references
    // in this record; the PostCommit form runs after this record was written (dependents that
    // need its key). 1 (none) by default.
    virtual tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy);
    virtual tbool CopyDependentStructsPostCommit(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                                 twobyte forceCopy);
    // CopyEnigmaData of n bytes; a null source zero-fills the buffer. Tag and key are never touched.
    virtual tbool CopyButSaveIDs(const void* source, fourbyte n);
    // Dependent structure n of a serialization: its size (and bytes into out), or its reading.
    // None by default (size 0 ends the list).
    virtual fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const;
    virtual tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size);
    virtual tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                                      TaviEnigmaCache& cache);
    // The read that Create makes after creating: Load.
    virtual tbool TestLoad();
    // Show/hide state of records that carry one per view (score expressions, page text). By
    // default a record has none: IsVisible 0, SetHide and SetShow do nothing.
    virtual tbool IsVisible() const;
    virtual tbool ExistsInScoreView() const; // 1
    virtual tbool ExistsInPartView() const;  // 1
    virtual void SetHide();
    virtual void SetShow();
    // True for records that have no incidences beyond 0 (a relink then keeps the incidence).
    virtual tbool HasOnlyOneInci() const; // 0
    // Whether the record reads the same in view as in the current one. 1 by default.
    virtual tbool IsSameInThisView(const TaviPartView& view) const;
    // Whether id is the wrapper's key in its key form.
    virtual tbool IsThis(const EDataID& id) const = 0;
    // Whether the settings-copy value is a full serialization (else the raw structure). 0.
    virtual tbool IsSerializedValueASerialization() const;
    // Wrappers made on the heap (owners' dependents, CreateSameType ...) may be deleted through
    // any base.
    virtual ~TaviEnigmaData() = default;

    // ---- Loading and walking ----

    // Init (inci), then Load.
    tbool LoadInci(twobyte newInci);
    // The next incidence of the key: on failure Init (-1) and 0.
    tbool LoadNextInci();
    // The last record whose key lies below (cmper, cmper2 of the wrapper, incidence 0).
    // TaviAppError without a buffer. Failure: Init (-1).
    tbool LoadPrevCmper1(utwobyte cmper);
    // Load with the wrapper's document made current; the previous document is current again after.
    tbool LoadWithDocumentSwitch();
    // Load / Commit with the score view current; the part view current before is current again after.
    tbool LoadInScore();
    tbool CommitInScore();
    // Creates the record from the buffer and takes the key the host assigned; no error is raised.
    tbool CreateRaw();
    // Deletes the record under the key; no state change, no error.
    tbool DeleteRaw();

    // ---- Visibility between the score and linked parts ----

    // For a new record while a part is current: writes it hidden in the score first (SetHide,
    // CommitInScore), so that the caller's next commit in the part makes the part's own, shown,
    // copy. Always ends with SetShow.
    tbool MakeVisibleInCurrentPartOnly();
    // Hides the record in every part (SetHide and Commit with each part current) when it can
    // exist in part views; back in the score, shows it in memory again. 0 when a part's commit fails.
    tbool MakeVisibleInScoreOnly();
    // CommitVisibleInScoreOnly while the score is current, else CommitVisibleInCurrentPartOnly.
    tbool CommitVisibleInCurrPartOrScoreOnly();
    // True when some other view (the score included) does not read the record as the current one does.
    tbool IsUnlinked() const;
    // Hides the record here when it is unlinked (other views keep theirs), else deletes it.
    tbool DeleteOrHideIfUnlinked();
    // Deletes a record that no other view shows; hides it in the current view when another still
    // shows it. 1 at once for a record that does not exist in the current view.
    tbool DeleteOrHideInCurrPartOrScore();

    // ---- Comparison and search ----

    // IsSame with a throw-away cache of the current document.
    tbool IsSame(const TaviEnigmaData& other) const;
    // Same tag, document, key length and key.
    tbool IsSelf(const TaviEnigmaData& other) const;
    // Loads a record of the current document identical to source: an exact match (IsSameExact)
    // anywhere wins over the first plain match (IsSame), which wins over later ones; exactOnly
    // seeks exact matches alone. skipSameID passes over records numbered as source; records
    // numbered above maxID end the search. 0 (wrapper new, not loaded) when none matches.
    tbool LoadSameEnigmaData(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte exactOnly,
                             twobyte skipSameID, utwobyte maxID);
    tbool LoadSameEnigmaData(const TaviEnigmaData& source, twobyte exactOnly, twobyte skipSameID, utwobyte maxID);
    // Another record identical to source (its own number skipped).
    tbool LoadDuplicateEnigmaData(const TaviEnigmaData& source, twobyte exactOnly);

    // ---- Copies between documents through a record cache ----

    // Whether this record (of the current document) is the copy of source: source already copied
    // through cache answers whether it went to this key; otherwise this record is loaded and
    // compared, and when identical recorded as source's copy.
    tbool CheckIsSame(TaviEnigmaData& source, TaviEnigmaCache& cache);
    // CheckIsSame across documents for real record numbers; equal numbers otherwise.
    tbool IsSameItem(TaviEnigmaData& other, TaviEnigmaCache& cache);
    // Load when cache is of the current document, else LoadFromCache.
    tbool LoadCheckCache(TaviEnigmaCache& cache);
    // Load and CacheThis; record numbers 0 and 0xFFFF answer 1 at once; a missing record answers
    // !failIfMissing.
    tbool LoadAndCacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate, twobyte failIfMissing);
    // Commit, then record this key as source's copy. A failed commit raises TaviCreateEDataFailed.
    tbool CommitWithTargetCache(TaviEnigmaData& source, TaviEnigmaCache& cache);
    // Copies source (from the current document, or from cache when that is of another document)
    // into this wrapper's key in the current document, with the records it depends on:
    //   - a missing source answers 1 unless reportMissing (then TaviLoadEDataFailed for a
    //     document read, TaviAppError "Source data not cached." for a cache read);
    //   - unless forceCopy, a source already copied through cache loads that copy, and a record
    //     identical to source in the current document is taken as its copy: nothing is written;
    //   - asNew lets the host choose the new record's key; otherwise the wrapper's key is kept;
    //   - with commitLeftToCaller given it is set to 1 and the caller commits; otherwise the copy
    //     is committed and recorded in cache.
    tbool CopyWithDependents(TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy, twobyte asNew,
                             twobyte* commitLeftToCaller, twobyte reportMissing);
    // Copies a record that another record refers to by number (a new record of the current
    // document, or the copy made before) and writes its number to id. A source numbered 0 or
    // 0xFFFF refers to nothing: 1 with id unchanged. id is written only on success.
    tbool CopyThis(TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy, utwobyte& id,
                   twobyte reportMissing);
    tbool CopyThis(TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy, twobyte& id,
                   twobyte reportMissing);

    // ---- Serialization (TaviEnigmaDataSerialization.cpp) ----

    fourbyte GetSerializedOrPlaceholder(void* out, fourbyte size);
    fourbyte LoadAndGetSerialized(void* out, twobyte useNext, twobyte* invalid);
    tbool PutAndCommitSerialized(const void* data, fourbyte size, twobyte loadFirst, twobyte commit, twobyte mustLoad,
                                 TaviEnigmaData* scratchRecord, twobyte exactOnly, utwobyte maxID,
                                 twobyte overwriteFound);
    tbool CacheField(const void* data, size_t size, TaviEnigmaCache& cache, twobyte isSerialization);
    fourbyte GetSerializedValue(void* out, fourbyte size) const;
    fourbyte GetSerializedValueSize() const;
    tbool CopySerializedValue(const void* value, fourbyte size);

    // ---- Members ----

    ufourbyte GetTag() const { return tag; }
    void SetTag(ufourbyte newTag) { tag = newTag; }
    utwobyte GetCmper1() const { return cmper1; }
    void SetCmper1(utwobyte value) { cmper1 = value; }
    utwobyte GetCmper2() const { return cmper2; }
    void SetCmper2(utwobyte value) { cmper2 = value; }
    twobyte GetInci() const { return inci; }
    void SetInci(twobyte value) { inci = value; }
    tbool IsLoaded() const { return loaded; }
    void SetLoaded(tbool value) { loaded = value; }
    ufourbyte GetVersion() const { return version; }
    tbool GetKeepIfEmpty() const { return keepIfEmpty; }
    void SetKeepIfEmpty(tbool value) { keepIfEmpty = value; }
    tbool WasCreated() const { return created; }
    tbool IsScratch() const { return scratch; }
    void SetScratch(tbool value) { scratch = value; }

protected:
    // Fills the members in their order; the template constructor then calls Init.
    TaviEnigmaData(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci, ufourbyte version,
                   twobyte zeroOnInit);
    TaviEnigmaData(const TaviEnigmaData&) = default;
    TaviEnigmaData& operator=(const TaviEnigmaData&) = default;

    // How the record cache files this record: cmper1 * 65536 + cmper2.
    ufourbyte OrderingKey() const;

    // The key form {cmper1, cmper2, inci} of detail records: written into an id (6 bytes), taken
    // from one, and compared with one.
    twobyte SetDetailEDataID(EDataID& id) const;
    void GetDetailFromEDataID(const EDataID& id);
    tbool IsThisDetail(const EDataID& id) const;

    // The host's call for one step of a walk (FX_NextEData or FX_PreviousEData).
    using HostStep = tbool (*)(ufourbyte tag, EDataID* id, void* buffer, ufourbyte* size, ufourbyte version);
    // One step of a walk from id's key: the host writes the record found into the buffer and its key
    // into id; the wrapper takes that key and holds the record, loaded, in the current document.
    // False when there is none (the wrapper's key unchanged).
    tbool LoadStep(HostStep step, EDataID& id);

private:
    // FX_LoadEData under the wrapper's key into the buffer; its answer becomes the loaded flag.
    tbool ReadFromHost();

protected:
    // The document id (TaviDoc) is the document the record belongs to.
    ufourbyte tag;      // four-character record tag, high byte first; 0 until the owner sets it
    utwobyte cmper1;    // first key word: the record number (a preference's number)
    utwobyte cmper2;    // second key word of detail records; 0xFFFF in other and preference records
    twobyte inci;       // incidence within the key; -1 = new (the host appends and assigns it)
    tbool loaded;       // 1 when the buffer holds the record as last read from or written to the host
    ufourbyte version;  // layout version word passed last to every record call (0x1A100000 unless the
                        // template names another; ChangeToStruct changes it)
    twobyte zeroOnInit; // 1: Init zero-fills the buffer (template parameter; 0 only for the cell record)
    tbool keepIfEmpty;  // 0: Commit deletes an all-zero record; 1: an empty record is written like any other
    tbool created;      // set by Commit when it created the record; cleared by Init
    tbool scratch;      // a throw-away record holding a value under comparison: its dependent readers
                        // only look existing records up and create none
};

// The structure part of the record templates (TaviOther.h, TaviEnigmaPref.h): the host record
// structure T is a base of the wrapper, and its bytes are the record's. Key is the key-form class.
template <class T, class Key> class TaviRecordOf : public Key, public T {
    static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>,
                  "a host record structure is plain bytes");

public:
    void* DataBuffer() const override { return const_cast<T*>(static_cast<const T*>(this)); }
    fourbyte DataSize() const override { return fourbyte(sizeof(T)); }

protected:
    // T{}: the structure starts zeroed, also in records whose Init leaves the buffer alone.
    TaviRecordOf(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci, ufourbyte version, twobyte zeroOnInit)
        : Key(tag, cmper1, cmper2, inci, version, zeroOnInit), T{} {}
};
