/*
 * Wraps one host record: a key made of cmper1, cmper2 and inci, plus the bytes reached through
 * DataBuffer and DataSize. The loaded flag steers most paths: Load reads the host only while it is
 * clear, and Commit uses it to choose between saving and creating. Visibility methods repeat loads
 * or commits with other views current, then return to the view they started from. For a copy
 * between documents, CacheThis stores records while the source is current; CopyWithDependents
 * later reads them with the target current, reuses or creates a copy and records its key in the
 * cache.
 */
#include "records/TaviEnigmaData.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

twobyte CurrentDocumentID() {
    return FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
}
twobyte CurrentPartID() {
    return FX_GetCurrentPartID(kHostInterfaceVersion);
}

tbool NoBuffer(const char* where) {
    return TaviAppError(where, "No data buffer exists.").Raise();
}

// The views of the current document in the host's order: the score first when withScore, then
// its parts.
std::vector<TaviPartView> ViewsOfCurrentDocument(bool withScore) {
    std::vector<TaviPartView> views;
    // LoadNext moves on from the id held here, so starting at 0 passes over the score. The list is
    // complete before a caller starts switching views.
    TaviPartView view(withScore ? kNewPartID : twobyte(0));
    while (view.LoadNext())
        views.push_back(view);
    return views;
}

} // namespace

// Binds the wrapper to the document current at construction. The data buffer is not touched here;
// zeroOnInit takes effect in Init.
TaviEnigmaData::TaviEnigmaData(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci, ufourbyte version,
                               twobyte zeroOnInit)
    : TaviDoc(TaviDoc::Current()), tag(tag), cmper1(cmper1), cmper2(cmper2), inci(inci), loaded(0), version(version),
      zeroOnInit(zeroOnInit), keepIfEmpty(0), created(0), scratch(0) {}

ufourbyte TaviEnigmaData::OrderingKey() const {
    // The cast comes before the shift because a cmper1 of 0x8000 or more would overflow a signed
    // int. For example, cmper1 2 and cmper2 5 give 131077.
    return (ufourbyte(cmper1) << 16) | cmper2;
}

// ---- Defaults of the table of operations ----

twobyte TaviEnigmaData::SetDetailEDataID(EDataID& id) const {
    id = EDataID{};
    id.word[0] = cmper1;
    id.word[1] = cmper2;
    id.word[2] = utwobyte(inci);
    // Six bytes are the three words just filled. The length matters to callers: IsSelf compares
    // that many bytes, and LoadLastInci ignores cmper2 when it is below 6.
    return 6;
}

void TaviEnigmaData::GetDetailFromEDataID(const EDataID& id) {
    cmper1 = id.word[0];
    cmper2 = id.word[1];
    // The cast back to signed turns a stored 0xFFFF into -1, the value IsNew tests for.
    inci = twobyte(id.word[2]);
}

tbool TaviEnigmaData::IsThisDetail(const EDataID& id) const {
    return id.word[0] == cmper1 && id.word[1] == cmper2 && id.word[2] == utwobyte(inci);
}

utwobyte TaviEnigmaData::GetSerializationVersion() const {
    return 2;
}
tbool TaviEnigmaData::SupportsEarlierSerializationVersion(utwobyte) const {
    return 1;
}
// The null source makes CopyButSaveIDs zero the buffer while the key stays as it is.
void TaviEnigmaData::InitForPutSerialized() {
    CopyButSaveIDs(nullptr, 0);
}
tbool TaviEnigmaData::IsNew() const {
    return inci == -1;
}

void TaviEnigmaData::InitNew(twobyte newInci) {
    cmper1 = cmper2 = kNewRecord;
    Init(newInci);
}

void TaviEnigmaData::InitZero() {
    cmper1 = cmper2 = 0;
    Init(0);
}

tbool TaviEnigmaData::ExistsInCurrentStaffView() const {
    return CurrentPartID() > 0 ? ExistsInPartView() : ExistsInScoreView();
}

utwobyte TaviEnigmaData::PrimaryID() const {
    return cmper1;
}
tbool TaviEnigmaData::LoadLast() {
    return LoadPrevCmper1(kNewRecord);
}

// Copies the smaller of n and DataSize and leaves the rest of the buffer alone: 4 bytes given to a
// 10-byte record keep its last 6. A count of 0 still succeeds, but a null source or missing buffer
// does not.
tbool TaviEnigmaData::CopyEnigmaData(const void* source, size_t n) {
    void* buffer = DataBuffer();
    if (!buffer || !source) return 0;
    const size_t size = static_cast<size_t>(std::max<fourbyte>(DataSize(), 0));
    const size_t copied = std::min(n, size);
    if (copied) std::memmove(buffer, source, copied);
    return 1;
}

// Unlike CopyEnigmaData, clears the whole destination first, so 8 record bytes read into 12 end in
// 4 zeros. The destination is also cleared when the answer is 0 because the record has no buffer.
tbool TaviEnigmaData::GetEnigmaData(void* destination, size_t n) const {
    if (!destination) return 0;
    if (n) std::memset(destination, 0, n);
    const void* buffer = DataBuffer();
    if (!buffer) return 0;
    const size_t copied = std::min(n, static_cast<size_t>(std::max<fourbyte>(DataSize(), 0)));
    if (copied) std::memmove(destination, buffer, copied);
    return 1;
}

fourbyte TaviEnigmaData::GetDataSizeForSerialization() const {
    return DataSize();
}

// Takes over the bytes alone; this wrapper's key, version and loaded flag stay, which lets a copy
// be written under its own key.
tbool TaviEnigmaData::CopyAttributes(const TaviEnigmaData& other) {
    return CopyEnigmaData(other.DataBuffer(), static_cast<size_t>(std::max<fourbyte>(other.DataSize(), 0)));
}

tbool TaviEnigmaData::ValidForSerilization() const {
    return 1;
}
// The default only relabels the version and converts no bytes.
void TaviEnigmaData::ChangeToStruct(ufourbyte newVersion) {
    version = newVersion;
}
tbool TaviEnigmaData::CanChangeToStruct(ufourbyte) const {
    return 1;
}
void TaviEnigmaData::SetToNextCmper() {
    ++cmper1;
}

// Returns the wrapper to the unloaded state under newInci and the current document. cmper1 and
// cmper2 survive, so callers may set them beforehand, and old bytes survive too unless zeroOnInit
// is set.
void TaviEnigmaData::Init(twobyte newInci) {
    void* buffer = DataBuffer();
    if (zeroOnInit && buffer && DataSize() > 0) std::memset(buffer, 0, static_cast<size_t>(DataSize()));
    loaded = 0;
    inci = newInci;
    SetDocumentID(CurrentDocumentID());
    created = 0;
}

// A missing buffer or a size of 0 counts as empty. Commit relies on this answer to delete a record
// or to skip creating one.
tbool TaviEnigmaData::IsEmpty() const {
    const auto* bytes = static_cast<const unsigned char*>(DataBuffer());
    const fourbyte size = DataSize();
    if (size <= 0 || !bytes) return 1;
    return std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0; }) ? 1 : 0;
}

// Compares contents, not keys, so records with different ids can be the same. Two records of size
// 0 are equal, and so are two that both lack a buffer.
tbool TaviEnigmaData::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const fourbyte size = DataSize();
    if (size != other.DataSize()) return 0;
    if (size <= 0) return 1;
    const void* mine = DataBuffer();
    const void* theirs = other.DataBuffer();
    if (!mine || !theirs) return mine == theirs;
    return std::memcmp(mine, theirs, static_cast<size_t>(size)) == 0 ? 1 : 0;
}

tbool TaviEnigmaData::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return IsSame(other, cache);
}

// CacheThis asks this before storing into a cache tied to a document, so by default an unloaded
// wrapper is refused there.
tbool TaviEnigmaData::IsCacheable() const {
    return loaded;
}
tbool TaviEnigmaData::CacheDependentStructs(TaviEnigmaCache&) {
    return 1;
}
tbool TaviEnigmaData::CopyDependentStructs(const TaviEnigmaData&, TaviEnigmaCache&, twobyte) {
    return 1;
}
tbool TaviEnigmaData::CopyDependentStructsPostCommit(const TaviEnigmaData&, TaviEnigmaCache&, twobyte) {
    return 1;
}

// A null source means zero the whole record, whatever zeroOnInit says; otherwise at most n bytes
// are copied and a negative n counts as 0.
tbool TaviEnigmaData::CopyButSaveIDs(const void* source, fourbyte n) {
    if (source) return CopyEnigmaData(source, static_cast<size_t>(std::max<fourbyte>(n, 0)));
    void* buffer = DataBuffer();
    if (!buffer) return 0;
    if (DataSize() > 0) std::memset(buffer, 0, static_cast<size_t>(DataSize()));
    return 1;
}

fourbyte TaviEnigmaData::GetSerializedDependentStruct(twobyte, utwobyte, void*, fourbyte) const {
    return 0;
}
tbool TaviEnigmaData::PutSerializedDependentStruct(twobyte, utwobyte, const void*, fourbyte) {
    return 0;
}
tbool TaviEnigmaData::PutSerializedDependentStructToCache(twobyte, utwobyte, const void*, fourbyte, TaviEnigmaCache&) {
    return 0;
}
tbool TaviEnigmaData::TestLoad() {
    return Load();
}
tbool TaviEnigmaData::IsVisible() const {
    return 0;
}
tbool TaviEnigmaData::ExistsInScoreView() const {
    return 1;
}
tbool TaviEnigmaData::ExistsInPartView() const {
    return 1;
}
void TaviEnigmaData::SetHide() {}
void TaviEnigmaData::SetShow() {}
tbool TaviEnigmaData::HasOnlyOneInci() const {
    return 0;
}
tbool TaviEnigmaData::IsSameInThisView(const TaviPartView&) const {
    return 1;
}
tbool TaviEnigmaData::IsSerializedValueASerialization() const {
    return 0;
}

// ---- Loading and walking ----

tbool TaviEnigmaData::Load() {
    // A wrapper already loaded is not read again, even if another view has become current; callers
    // that need fresh bytes clear loaded first. The document id is refreshed in both cases.
    if (loaded || ReadFromHost()) SetDocumentID(CurrentDocumentID());
    return loaded;
}

tbool TaviEnigmaData::LoadInCurrentDocument(twobyte current) {
    if (loaded || ReadFromHost()) SetDocumentID(current);
    return loaded;
}

tbool TaviEnigmaData::ReadFromHost() {
    void* buffer = DataBuffer();
    if (!buffer) return 0;
    EDataID id;
    SetEDataID(id);
    // A negative DataSize is raised to 0 first, since converting it to unsigned would claim a huge
    // buffer.
    ufourbyte size = ufourbyte(std::max<fourbyte>(DataSize(), 0));
    loaded = FX_LoadEData(tag, &id, buffer, &size, version) ? 1 : 0;
    return loaded;
}

// Steps on from the key the wrapper holds, across incidences and cmpers alike. At the end Init(-1)
// leaves it unloaded, so the wrapper no longer holds a record once a walk has run out.
tbool TaviEnigmaData::LoadNext() {
    void* buffer = DataBuffer();
    if (!buffer) return 0;
    loaded = 0;
    EDataID id;
    SetEDataID(id);
    if (LoadStep(FX_NextEData, id)) return 1;
    Init(-1);
    return 0;
}

tbool TaviEnigmaData::LoadInci(twobyte newInci) {
    Init(newInci);
    return Load();
}

// Stays on the same cmpers, unlike LoadNext, and stops at the first missing incidence. Starting
// from inci -1, the first call tries incidence 0.
tbool TaviEnigmaData::LoadNextInci() {
    ++inci;
    loaded = 0;
    if (Load()) return 1;
    Init(-1);
    return 0;
}

tbool TaviEnigmaData::LoadPrevCmper1(utwobyte cmper) {
    void* buffer = DataBuffer();
    if (!buffer) return NoBuffer("TaviEnigmaData::LoadLastCmper1");
    // The key becomes a starting point for the step back. For a tag keyed by one cmper with
    // records under 3 and 7, passing 10 loads 7.
    cmper1 = cmper;
    Init(0);
    EDataID id;
    SetEDataID(id);
    if (LoadStep(FX_PreviousEData, id)) return 1;
    Init(-1);
    return 0;
}

// The walk back from the next key finds whatever record precedes it: it is taken only when it is
// an incidence of this wrapper's own key, so that a key without records never picks up a record
// of a lower key. The wrapper keeps its key when nothing is found, ready to append.
tbool TaviEnigmaData::LoadLastInci() {
    void* buffer = DataBuffer();
    if (!buffer) return NoBuffer("TaviEnigmaData::LoadLastInci");
    const utwobyte wantedCmper1 = cmper1;
    const utwobyte wantedCmper2 = cmper2;
    // Starts just past the wanted key: for cmper1 5 the wrapper moves to 6, incidence 0, and the
    // step back lands on the last incidence of 5. If 5 has none it may land on 4, which the key
    // check rejects.
    SetToNextCmper();
    Init(0);
    EDataID id;
    const twobyte length = SetEDataID(id);
    if (LoadStep(FX_PreviousEData, id)) {
        // An id shorter than 6 bytes has no room for a separate cmper2, so only cmper1 can decide
        // then.
        const bool sameKey = cmper1 == wantedCmper1 && (length < 6 || cmper2 == wantedCmper2);
        if (sameKey) return 1;
    }
    cmper1 = wantedCmper1;
    cmper2 = wantedCmper2;
    Init(-1);
    return 0;
}

// Shared by the forward and backward walks. The wrapper takes its new key from id only after the
// step succeeds; on failure key and loaded flag are left to the caller, which resets them.
tbool TaviEnigmaData::LoadStep(HostStep step, EDataID& id) {
    ufourbyte size = ufourbyte(std::max<fourbyte>(DataSize(), 0));
    if (!step(tag, &id, DataBuffer(), &size, version)) return 0;
    GetFromEDataID(id);
    SetDocumentID(CurrentDocumentID());
    loaded = 1;
    return 1;
}

tbool TaviEnigmaData::LoadWithDocumentSwitch() {
    const twobyte previous = SetFinaleToThisDocument();
    const tbool result = Load();
    // The earlier document is made current again whether or not the load succeeded.
    TaviDoc(previous).SetFinaleToThisDocument();
    return result;
}

tbool TaviEnigmaData::LoadInScore() {
    // The switch has to be a named object: a temporary would be destroyed before Load runs.
    // CommitInScore depends on the same lifetime.
    const TaviViewSwitch score{TaviScoreView()};
    return Load();
}

tbool TaviEnigmaData::CommitInScore() {
    const TaviViewSwitch score{TaviScoreView()};
    return Commit();
}

// ---- Writing ----

tbool TaviEnigmaData::CreateRaw() {
    void* buffer = DataBuffer();
    if (!buffer) return 0;
    EDataID id;
    SetEDataID(id);
    if (!FX_CreateEData(tag, &id, buffer, ufourbyte(std::max<fourbyte>(DataSize(), 0)), version)) return 0;
    // Reads the key back, so that a wrapper created as new holds the key its record was given.
    // loaded is not set here; Create does that through TestLoad.
    GetFromEDataID(id);
    return 1;
}

// Unlike Delete, keeps the wrapper's key, bytes and loaded flag, which Relink needs to create the
// record again.
tbool TaviEnigmaData::DeleteRaw() {
    EDataID id;
    SetEDataID(id);
    return FX_DeleteEData(tag, &id, version) ? 1 : 0;
}

tbool TaviEnigmaData::Save() {
    void* buffer = DataBuffer();
    if (!buffer) return NoBuffer("TaviEnigmaData::Save");
    if (!loaded) return TaviAppError("TaviEnigmaData::Save", "Attempted to Save but never Loaded.").Raise();
    // With inci -1 the incidence is not settled until the host has saved, so the key is read back
    // afterwards in that case.
    const bool appending = inci == -1;
    EDataID id;
    SetEDataID(id);
    if (!FX_SaveEData(tag, &id, buffer, ufourbyte(std::max<fourbyte>(DataSize(), 0)), version))
        return TaviSaveEDataFailed("TaviEnigmaData::Save", tag).Raise();
    if (appending) GetFromEDataID(id);
    return 1;
}

tbool TaviEnigmaData::Create() {
    if (!DataBuffer()) return NoBuffer("TaviEnigmaData::Create");
    if (loaded) return TaviAppError("TaviEnigmaData::Create", "Attempted to Create but already Loaded.").Raise();
    // Creating alone does not count as success: the record must also be readable, because TestLoad
    // is what sets loaded.
    if (CreateRaw()) TestLoad();
    if (!loaded) return TaviCreateEDataFailed("TaviEnigmaData::Create", tag).Raise();
    return loaded;
}

// An empty record is never written unless keepIfEmpty is set: a loaded one is deleted, an unloaded
// one answers 1 with nothing done. Otherwise a loaded record is saved and an unloaded one created,
// and created is marked only after a successful creation.
tbool TaviEnigmaData::Commit() {
    if (!keepIfEmpty && IsEmpty()) return loaded ? Delete() : tbool(1);
    if (loaded) return Save();
    const tbool result = Create();
    if (result) created = 1;
    return result;
}

// A failed deletion leaves the wrapper as it was. After a successful one it keeps its cmpers but
// is unloaded with inci -1, so a later Commit creates rather than saves.
tbool TaviEnigmaData::Delete() {
    EDataID id;
    SetEDataID(id);
    if (!FX_DeleteEData(tag, &id, version)) return 0;
    Init(-1);
    return 1;
}

tbool TaviEnigmaData::Relink() {
    const TaviViewSwitch score{TaviScoreView()};
    if (!DeleteRaw()) return 0;
    // Where several incidences are possible the record is created as a new one; a tag with a
    // single incidence must keep the inci it has.
    if (!HasOnlyOneInci()) inci = -1;
    if (CreateRaw()) return 1;
    // The record is gone from every view: the open edit must be cancelled to get it back.
    return TaviCreateEDataFailed("TaviEnigmaData::Relink", tag).Raise();
}

// ---- Visibility between the score and linked parts ----

tbool TaviEnigmaData::MakeVisibleInCurrentPartOnly() {
    tbool result = 1;
    // A new record made from a part is first created hidden in the score. That commit leaves the
    // wrapper loaded, so the caller's next Commit saves the shown state in the current part
    // instead of creating a second record.
    if (IsNew() && CurrentPartID() != 0) {
        SetHide();
        result = CommitInScore();
    }
    // Changes only the wrapper; the caller still has to commit, as CommitVisibleInCurrentPartOnly
    // does.
    SetShow();
    return result;
}

tbool TaviEnigmaData::CommitVisibleInCurrentPartOnly() {
    if (IsVisible() && !MakeVisibleInCurrentPartOnly()) return 0;
    return Commit();
}

tbool TaviEnigmaData::MakeVisibleInScoreOnly() {
    const TaviPartView saved(CurrentPartID());
    tbool result = 1;
    if (ExistsInPartView()) {
        for (const TaviPartView& part : ViewsOfCurrentDocument(false)) {
            // Each part must be current while the hidden record is committed, so that the change
            // is made in that part's view.
            part.MakeCurrentInFinale();
            SetHide();
            if (!Commit()) {
                result = 0;
                break;
            }
        }
    }
    // Reached after a failed commit too, so the view the caller had is restored either way.
    saved.MakeCurrentInFinale();
    // The loop leaves the wrapper in its hidden state. When the score was current, the wrapper is
    // shown again to match what was committed there beforehand.
    if (saved.GetPartID() == 0 && ExistsInScoreView()) SetShow();
    return result;
}

tbool TaviEnigmaData::CommitVisibleInScoreOnly() {
    // The record has to exist before the parts can hide it, so this commit comes first.
    if (!Commit()) return 0;
    if (CurrentPartID() <= 0 && IsVisible()) return MakeVisibleInScoreOnly();
    return 1;
}

tbool TaviEnigmaData::CommitVisibleInCurrPartOrScoreOnly() {
    return CurrentPartID() == 0 ? CommitVisibleInScoreOnly() : CommitVisibleInCurrentPartOnly();
}

// One other view that differs is enough to answer 1. With the default IsSameInThisView, which
// answers 1 for every view, a record is never unlinked.
tbool TaviEnigmaData::IsUnlinked() const {
    const twobyte current = CurrentPartID();
    for (const TaviPartView& view : ViewsOfCurrentDocument(true))
        if (view.GetPartID() != current && !IsSameInThisView(view)) return 1;
    return 0;
}

tbool TaviEnigmaData::DeleteOrHideIfUnlinked() {
    // Deletion is for a record that is alike in all views; one that differs somewhere is hidden in
    // the current view so the others keep theirs.
    if (!IsUnlinked()) return Delete();
    SetHide();
    return Commit();
}

tbool TaviEnigmaData::DeleteOrHideInCurrPartOrScore() {
    if (!ExistsInCurrentStaffView()) return 1;
    const TaviPartView first(CurrentPartID());
    bool shownElsewhere = false;
    for (const TaviPartView& view : ViewsOfCurrentDocument(true)) {
        if (view.GetPartID() == first.GetPartID()) continue;
        view.MakeCurrentInFinale();
        // Without clearing loaded, Load would keep the bytes of the view visited before and
        // visibility would be judged on them.
        loaded = 0;
        if (!Load()) {
            first.MakeCurrentInFinale();
            return 0;
        }
        if (ExistsInCurrentStaffView() && IsVisible()) {
            shownElsewhere = true;
            break;
        }
    }
    first.MakeCurrentInFinale();
    // Delete works from the key alone, so it does not matter that the buffer may still hold
    // another view's bytes.
    if (!shownElsewhere) return Delete();
    // Hiding writes the bytes back, so the starting view's own record is read again first;
    // otherwise Commit would store another view's contents here.
    loaded = 0;
    if (!Load()) return 0;
    SetHide();
    return Commit();
}

// ---- Comparison and search ----

tbool TaviEnigmaData::IsSame(const TaviEnigmaData& other) const {
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    return IsSame(other, cache);
}

// Tests identity, not contents: same tag, same document and the same key over the length in use.
// Differing key lengths mean different records.
tbool TaviEnigmaData::IsSelf(const TaviEnigmaData& other) const {
    if (tag != other.tag || GetDocumentID() != other.GetDocumentID()) return 0;
    EDataID mine;
    EDataID theirs;
    const twobyte length = SetEDataID(mine);
    if (length != other.SetEDataID(theirs)) return 0;
    return std::memcmp(&mine, &theirs, static_cast<size_t>(std::clamp<int>(length, 0, sizeof mine))) == 0 ? 1 : 0;
}

tbool TaviEnigmaData::LoadSameEnigmaData(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte exactOnly,
                                         twobyte skipSameID, utwobyte maxID) {
    const utwobyte sourceID = source.PrimaryID();
    // The search replaces the wrapper's key and bytes, so a caller that needs them must save them
    // first. Key 0 is tried by a direct load because LoadNext only finds records after the key it
    // starts from.
    InitZero();
    if (!(skipSameID && sourceID == PrimaryID()) && Load() && IsSame(source, cache)) return 1;
    bool found = false;
    EDataID foundKey{};
    while (LoadNext() && PrimaryID() <= maxID) {
        if (skipSameID && PrimaryID() == sourceID) continue;
        if (IsSameExact(source, cache)) return 1;
        // The first loose match is remembered while the walk goes on looking for an exact one.
        // With a loose match at 3 and an exact one at 8, the answer is 8; without the record at 8
        // it is 3, or nothing when exactOnly is set.
        if (!found && !exactOnly && IsSame(source, cache)) {
            SetEDataID(foundKey);
            found = true;
        }
    }
    if (!found) {
        // A walk stopped by maxID holds a record that is not the answer: leave nothing to commit over it.
        Init(-1);
        return 0;
    }
    // The walk has moved past the remembered record, so it is loaded again by its key.
    GetFromEDataID(foundKey);
    loaded = 0;
    return Load();
}

tbool TaviEnigmaData::LoadSameEnigmaData(const TaviEnigmaData& source, twobyte exactOnly, twobyte skipSameID,
                                         utwobyte maxID) {
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    return LoadSameEnigmaData(source, cache, exactOnly, skipSameID, maxID);
}

tbool TaviEnigmaData::LoadDuplicateEnigmaData(const TaviEnigmaData& source, twobyte exactOnly) {
    // Passing 1 for skipSameID keeps the source's own id from being reported as its duplicate.
    return LoadSameEnigmaData(source, exactOnly, 1, 0xFFFF);
}

// ---- Copies between documents through a record cache ----

tbool TaviEnigmaData::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    // A loaded source keeps its bytes and the cache is not consulted. target and copied are then
    // left untouched, so callers set them to empty values beforehand.
    if (loaded) {
        SetDocumentID(cache.GetSourceDocument());
        return 1;
    }
    void* buffer = DataBuffer();
    if (!buffer) return 0;
    EDataID id;
    const twobyte length = SetEDataID(id);
    const twobyte document = cache.GetSourceDocument();
    const fourbyte size = std::max<fourbyte>(DataSize(), 0);
    ufourbyte storedVersion = version;
    loaded = cache.LoadCachedEnigmaStruct(document, tag, id, OrderingKey(), length, storedVersion, buffer, size,
                                          &target, &copied);
    if (!loaded) return 0;
    // A shorter cached record leaves no bytes of an earlier one behind, as a host load does.
    const uint64_t stored = cache.GetCachedEnigmaSize(document, tag, id, OrderingKey(), length);
    // With 8 bytes stored and a 12-byte buffer, bytes 8 to 11 are cleared.
    if (stored < uint64_t(size))
        std::memset(static_cast<unsigned char*>(buffer) + stored, 0, static_cast<size_t>(uint64_t(size) - stored));
    // Runs once the bytes are in place and the tail is cleared, so an override of ChangeToStruct
    // sees the complete record.
    if (storedVersion != version) ChangeToStruct(storedVersion);
    SetDocumentID(document);
    return 1;
}

tbool TaviEnigmaData::LoadCheckCache(TaviEnigmaCache& cache) {
    if (cache.IsFromCurrentDocument()) return Load();
    EDataID target{};
    twobyte copied = 0;
    return LoadFromCache(cache, target, copied);
}

tbool TaviEnigmaData::CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) {
    void* buffer = DataBuffer();
    if (!buffer) return NoBuffer("TaviEnigmaData::CacheThis");
    const twobyte document = cache.GetSourceDocument();
    // A cache for any document (-1) skips both checks, so even a wrapper that was never loaded can
    // be stored in it.
    if (document != -1) {
        if (document != CurrentDocumentID())
            return TaviAppError("TaviEnigmaData::CacheThis", "Wrong Enigma Document for Enigma Cache.").Raise();
        if (!IsCacheable()) return 0;
    }
    EDataID id;
    const twobyte length = SetEDataID(id);
    if (!cache.CacheEnigmaStruct(document, tag, id, OrderingKey(), length, version, buffer, DataSize(), noUpdate))
        return 0;
    // Dependents follow only after this record has been stored; their result becomes the answer.
    return withDependents ? CacheDependentStructs(cache) : tbool(1);
}

tbool TaviEnigmaData::CacheEveryInci(TaviEnigmaCache& cache) {
    if (cache.GetSourceDocument() != CurrentDocumentID())
        return TaviAppError("TaviMeasOther::CacheDetail", "Wrong Enigma Document for Enigma Cache.").Raise();
    // Takes incidences 0, 1, 2 and so on under the wrapper's cmpers until one is missing. None at
    // all is still a success, and the wrapper ends unloaded with inci -1.
    Init(-1);
    // Incidences are 15-bit: -1 is the new-record mark.
    for (twobyte next = 0; next >= 0; ++next) {
        inci = next;
        loaded = 0;
        if (!Load()) break;
        // The last argument is noUpdate: an incidence cached earlier keeps its stored bytes.
        if (!CacheThis(cache, 1, 1)) return 0;
        if (next == INT16_MAX) break;
    }
    Init(-1);
    return 1;
}

tbool TaviEnigmaData::LoadAndCacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate,
                                       twobyte failIfMissing) {
    // These ids refer to no record, so there is nothing to cache and the call succeeds even with
    // failIfMissing set.
    if (PrimaryID() == kNoRecord || PrimaryID() == kNewRecord) return 1;
    if (Load()) return CacheThis(cache, withDependents, noUpdate);
    return failIfMissing ? tbool(0) : tbool(1);
}

// Called on the source wrapper while the target document is current: the current document is
// recorded as the one the copy went to, and this wrapper's key finds the cached source.
tbool TaviEnigmaData::PutTargetIDInCache(const EDataID& target, TaviEnigmaCache& cache) const {
    EDataID id;
    const twobyte length = SetEDataID(id);
    return cache.CacheTargetID(CurrentDocumentID(), target, tag, id, OrderingKey(), length);
}

tbool TaviEnigmaData::CommitWithTargetCache(TaviEnigmaData& source, TaviEnigmaCache& cache) {
    if (!Commit()) return TaviCreateEDataFailed("TaviEnigmaData::CommitWithTargetCache", tag).Raise();
    EDataID id;
    // The key is taken after Commit because creating a record may have assigned it.
    SetEDataID(id);
    source.PutTargetIDInCache(id, cache);
    return 1;
}

tbool TaviEnigmaData::CheckIsSame(TaviEnigmaData& source, TaviEnigmaCache& cache) {
    EDataID target{};
    twobyte copied = 0;
    const tbool read = cache.IsFromCurrentDocument() ? source.Load() : source.LoadFromCache(cache, target, copied);
    if (!read) return 0;
    // A recorded copy settles the question by key, without comparing contents.
    if (copied) return IsThis(target);
    if (!Load() || !IsSame(source, cache)) return 0;
    EDataID id;
    SetEDataID(id);
    // The match is remembered as the source's copy, so later checks and copies through this cache
    // can go straight to it.
    source.PutTargetIDInCache(id, cache);
    return 1;
}

tbool TaviEnigmaData::IsSameItem(TaviEnigmaData& other, TaviEnigmaCache& cache) {
    const auto real = [](utwobyte id) { return id != kNoRecord && id != kNewRecord; };
    // Ids from different documents cannot be compared as numbers, so the records behind them are.
    // Within one document, or when either side refers to no record, equal ids decide; two
    // kNoRecord ids therefore match.
    if (real(PrimaryID()) && real(other.PrimaryID()) && !cache.IsFromCurrentDocument())
        return CheckIsSame(other, cache);
    return PrimaryID() == other.PrimaryID() ? 1 : 0;
}

namespace {

// What a search for an identical record changes in a wrapper, kept so that the wrapper's own key
// (the copy's target) and bytes come back when the search finds nothing.
struct WrapperSnapshot {
    EDataID key{};
    tbool loaded = 0;
    std::vector<unsigned char> bytes;
};

} // namespace

tbool TaviEnigmaData::CopyWithDependents(TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy,
                                         twobyte asNew, twobyte* commitLeftToCaller, twobyte reportMissing) {
    static constexpr const char* kWhere = "TaviEnigmaData::CopyWithDependents";
    if (commitLeftToCaller) *commitLeftToCaller = 0;
    const bool fromDocument = cache.IsFromCurrentDocument();
    EDataID target{};
    twobyte copied = 0;
    const tbool read = fromDocument ? source.Load() : source.LoadFromCache(cache, target, copied);
    if (!read) {
        // When missing sources are not reported, the call answers 1 although nothing was copied.
        if (!reportMissing) return 1;
        if (fromDocument) return TaviLoadEDataFailed(kWhere, source.tag).Raise();
        return TaviAppError(kWhere, "Source data not cached.").Raise();
    }
    if (!forceCopy) {
        // The source already has a copy in the target: the wrapper moves to it and loads it
        // instead of creating another.
        if (copied) {
            GetFromEDataID(target);
            loaded = 0;
            return Load();
        }
        WrapperSnapshot before;
        SetEDataID(before.key);
        before.loaded = loaded;
        if (const auto* bytes = static_cast<const unsigned char*>(DataBuffer()); bytes && DataSize() > 0)
            before.bytes.assign(bytes, bytes + DataSize());
        if (LoadSameEnigmaData(source, cache, 0, 0, 0xFFFF)) {
            EDataID found;
            SetEDataID(found);
            source.PutTargetIDInCache(found, cache);
            return 1;
        }
        // The search walked the wrapper over the whole tag: its own key is the copy's target.
        GetFromEDataID(before.key);
        loaded = before.loaded;
        CopyEnigmaData(before.bytes.data(), before.bytes.size());
    }
    // Must come before CopyAttributes, since Init may zero the buffer. Without asNew the copy is
    // written under the wrapper's own key.
    if (asNew) InitNew(-1);
    CopyAttributes(source);
    // Dependents come before the commit, so changes an override makes to this wrapper's bytes are
    // written with the record. Within one document this step is skipped.
    if (!fromDocument && !CopyDependentStructs(source, cache, forceCopy))
        return TaviAppError(kWhere, "CopyDependentStructs() failed.").Raise();
    if (commitLeftToCaller) {
        *commitLeftToCaller = 1;
        // Neither the target id nor the post-commit dependents have been dealt with at this point;
        // the caller that takes over the commit takes over those as well.
        return 1;
    }
    if (!CommitWithTargetCache(source, cache)) return 0;
    // By now the record is committed and its key known, for dependents that need the finished
    // copy.
    if (!fromDocument && !CopyDependentStructsPostCommit(source, cache, forceCopy))
        return TaviAppError(kWhere, "CopyDependentStructsPostCommit() failed.").Raise();
    return 1;
}

tbool TaviEnigmaData::CopyThis(TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy, utwobyte& id,
                               twobyte reportMissing) {
    // A reference to no record succeeds and leaves id as the caller set it.
    if (source.PrimaryID() == kNoRecord || source.PrimaryID() == kNewRecord) return 1;
    if (!CopyWithDependents(source, cache, forceCopy, 1, nullptr, reportMissing)) return 0;
    id = PrimaryID();
    return 1;
}

tbool TaviEnigmaData::CopyThis(TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy, twobyte& id,
                               twobyte reportMissing) {
    // Goes through an unsigned copy and back, so -1 becomes 65535 and returns as -1. On failure
    // the caller's id is unchanged.
    utwobyte copy = utwobyte(id);
    if (!CopyThis(source, cache, forceCopy, copy, reportMissing)) return 0;
    id = twobyte(copy);
    return 1;
}
