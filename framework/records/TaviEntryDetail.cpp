/*
 * Keeps records attached to a music entry in step with the flag bits that announce them on that
 * entry. Init picks an incidence and empties the buffer, Load fills it through the entry handle,
 * and Commit chooses between Save, Create and Delete from the loaded mark and the content. The
 * engine steps walk incidences upward from 0 and ask virtual hooks about whatever differs between
 * kinds. The stem direction, kept after its first successful read, selects between paired tags and
 * flags. Flag changes go to the target handle passed in, while records go through the wrapper's
 * own handle.
 */
#include "records/TaviEntryDetail.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <vector>

namespace {

constexpr ufourbyte kVersionWithLinkedParts = 0x12000000;

twobyte CurrentPartID() {
    return FX_GetCurrentPartID(kHostInterfaceVersion);
}

// Only ever raises the mark, so one variable can gather the outcome of several calls; null means
// the caller does not want it.
void MarkChanged(twobyte* changed) {
    if (changed) *changed = 1;
}

} // namespace

// Init is not called here: DataBuffer is still pure virtual and the record part T is not yet
// constructed, so the derived templates call it from their own constructors.
TaviEntryDetail::TaviEntryDetail(const TaviEntryPtr& owner, ufourbyte version, ufourbyte tag, ufourbyte tag2,
                                 ufourbyte flag, ufourbyte flag2, ufourbyte mask, twobyte selector, twobyte incidence)
    : entry(owner), version(version), tag(tag), tag2(tag2), flag(flag), flag2(flag2), mask(mask), selector(selector),
      inci(incidence) {}

// ---- Variants, flags and identity ----

ufourbyte TaviEntryDetail::ExTag(twobyte which) const {
    if (!tag2) return which == 0 ? tag : 0;
    const bool up = StemDirection() == 1;
    // The comparison swaps the pair for a downward stem: which 0 then gives true == false, so
    // tag2, and which 1 gives false == false, so tag. An unread stem (99) is handled like a
    // downward one.
    return (which == 0) == up ? tag : tag2;
}

ufourbyte TaviEntryDetail::EntryFlag(twobyte which) const {
    if (!flag2) return which == 0 ? flag : 0;
    const bool up = StemDirection() == 1;
    return (which == 0) == up ? flag : flag2;
}

twobyte TaviEntryDetail::StemDirection() const {
    if (stemDirection != kStemNotRead) return stemDirection;
    // A cached source entry takes the direction that CacheEveryInci stored for it; if the cache
    // has none, the entry's own stem bit decides.
    if (IsFromCache()) {
        const twobyte cached = entry.GetCache()->LoadCachedStemDirection(fourbyte(entry.GetEntryNumber()));
        if (cached != kStemNotRead) return stemDirection = cached;
    }
    // Returned without being stored, so a later call can still read the stem once the handle has
    // entries.
    if (!HasEntries()) return kStemNotRead;
    stemDirection = (entry.GetFlags() & kEntryStemUp) ? 1 : 2;
    return stemDirection;
}

tbool TaviEntryDetail::EntryHasFlag() const {
    if (!HasEntries()) return 0;
    const ufourbyte wanted = EntryFlag(0);
    // With mask 0x30 and flag 0x10, a word of 0x14 matches (0x14 & 0x30 is 0x10) but 0x34 does
    // not, because another value sits in the masked field.
    return (ReadFlagWord(entry) & (mask ? mask : wanted)) == wanted;
}

tbool TaviEntryDetail::IsFromCache() const {
    const TaviEnigmaCache* cache = entry.GetCache();
    return cache && !cache->IsFromCurrentDocument();
}

ufourbyte TaviEntryDetail::ReadFlagWord(const TaviEntryPtr& target) const {
    const EXENTRY* record = target.GetEntry();
    if (!record) return 0;
    // Copied by value: the entry record is packed.
    return selector ? ufourbyte(record->flags2) : ufourbyte(record->flags);
}

void TaviEntryDetail::WriteFlagWord(TaviEntryPtr& target, ufourbyte word) const {
    EXENTRY* record = target.GetEntry();
    if (!record) return;
    if (selector)
        record->flags2 = utwobyte(word);
    else
        record->flags = word;
}

// ---- Defaults of the table of operations ----

void TaviEntryDetail::Init(twobyte incidence) {
    // A negative size counts as 0; cast directly to size_t it would become a huge length.
    if (void* buffer = DataBuffer()) std::memset(buffer, 0, size_t(std::max<fourbyte>(DataSize(), 0)));
    loaded = 0;
    inci = incidence;
}

tbool TaviEntryDetail::Load() {
    // A loaded wrapper is not read again, so Init or LoadNext must reset the mark before another
    // incidence can be fetched.
    if (loaded) return 1;
    if (DataBuffer()) {
        loaded = HasEntries() ? entry.LoadEntryDetail(ExTag(0), inci, DataBuffer(), DataSize(), version) : tbool(1);
    } else {
        // A flag-only kind has no record to fetch: it exists once, at incidence 0, while the entry
        // carries its bits, so a walk ends at incidence 1.
        loaded = (inci == 0 && EntryHasThisDetail()) ? 1 : 0;
    }
    return loaded;
}

tbool TaviEntryDetail::LoadInWalk() {
    return HasEntries() && Load();
}

tbool TaviEntryDetail::IsSame(const TaviEntryDetail& other) const {
    const fourbyte size = DataSize();
    if (size != other.DataSize()) return 0;
    if (size <= 0) return 1;
    return std::memcmp(DataBuffer(), other.DataBuffer(), size_t(size)) == 0;
}

// Copies content only; incidence and loaded mark stay, so a later Commit still writes to the
// target's own place. With a 12-byte target and an 8-byte source, the last 4 bytes keep their
// values.
tbool TaviEntryDetail::CopyAttributes(const TaviEntryDetail& source, twobyte) {
    void* buffer = DataBuffer();
    const void* from = source.DataBuffer();
    if (buffer && from)
        std::memcpy(buffer, from, size_t(std::max<fourbyte>(std::min(DataSize(), source.DataSize()), 0)));
    return 1;
}

tbool TaviEntryDetail::IsEmpty() const {
    const fourbyte size = DataSize();
    if (size <= 0 || !DataBuffer()) return 1;
    const auto* bytes = static_cast<const unsigned char*>(DataBuffer());
    for (fourbyte i = 0; i < size; ++i)
        if (bytes[i]) return 0;
    return 1;
}

tbool TaviEntryDetail::EntryHasThisDetail() const {
    return entry.HasFlag(EntryFlag(0), mask, selector);
}

// ---- Incidences ----

tbool TaviEntryDetail::LoadNext() {
    // From the reset value -1 this gives 0, so a fresh walk begins at the first record, and a walk
    // that has failed starts over on the next call.
    inci = twobyte(inci + 1);
    loaded = 0;
    if (LoadInWalk()) return 1;
    Init(-1);
    return 0;
}

tbool TaviEntryDetail::LoadInci(twobyte incidence) {
    Init(incidence);
    return Load();
}

// On success the wrapper stays loaded on the match, so Commit will overwrite it; on failure it is
// blank and unloaded, so Commit will create. A skipCount of 1 passes over the first match and
// stops at the second.
tbool TaviEntryDetail::LoadSameDetail(const TaviEntryDetail& source, twobyte skipCount) {
    Init(-1);
    if (!EntryHasThisDetail()) return 0;
    twobyte matches = 0;
    for (twobyte i = 0; i >= 0; ++i) {
        Init(i);
        if (!LoadInWalk()) break;
        if (IsSame(source) && ++matches > skipCount) return 1;
    }
    Init(-1);
    return 0;
}

twobyte TaviEntryDetail::LoadLastInci() {
    // Load answers true without entries, so the count below would run up to its limit without this
    // test.
    if (!HasEntries()) return 0;
    if (HasOnlyOneInci() || !DataBuffer()) {
        Init(0);
        return Load();
    }
    twobyte count = 0;
    for (;;) {
        Init(count);
        // The first incidence that fails equals the count: with records 0, 1 and 2, loading 3
        // fails and 3 is returned. The wrapper is then left unloaded on that incidence, so callers
        // must Init again.
        if (!Load() || count == 0x7FFF) return count;
        ++count;
    }
}

// ---- Writes ----

tbool TaviEntryDetail::Save() {
    if (!loaded) return TaviAppError("TaviEntryDetail::Save", "Attempted to Save but never Loaded.").Raise();
    if (!DataBuffer() || !HasEntries()) return 1;
    return entry.SaveEntryDetail(ExTag(0), inci, DataBuffer(), DataSize(), version);
}

// Asks for incidence 0 for a kind that has just one, otherwise -1 for a new one, and takes the
// number actually given back from the entry handle.
tbool TaviEntryDetail::CreateRaw() {
    if (!entry.CreateEntryDetail(ExTag(0), DataBuffer(), DataSize(), HasOnlyOneInci() ? 0 : -1, version)) return 0;
    inci = entry.GetDetailIncidence();
    return 1;
}

tbool TaviEntryDetail::Create() {
    if (loaded) return TaviAppError("TaviEntryDetail::Create", "Attempted to Create but already Loaded.").Raise();
    if (!DataBuffer()) {
        inci = 0;
        loaded = 1;
        return 1;
    }
    // The new record is read back, and that Load sets the loaded mark; if either step fails the
    // mark stays 0 and is the answer.
    if (HasEntries() && CreateRaw()) Load();
    return loaded;
}

tbool TaviEntryDetail::DeleteRaw() {
    if (!DataBuffer()) return 1;
    return entry.DeleteEntryDetail(ExTag(0), inci, version);
}

tbool TaviEntryDetail::DeleteWrongStem() {
    if (!tag2 || !DataBuffer() || !HasEntries()) return 1;
    const ufourbyte wrong = ExTag(1);
    // The null buffer makes this a mere test for existence; incidence 0 is deleted again and again
    // until nothing loads there.
    while (entry.LoadEntryDetail(wrong, 0, nullptr, DataSize(), version))
        if (!entry.DeleteEntryDetail(wrong, 0, version)) return 0;
    return 1;
}

// From the version with linked parts on, a record that is blank here may still matter elsewhere,
// so deletion needs part 0 to be current and every part walked to agree through IsSameInThisView.
tbool TaviEntryDetail::CanDeleteEmpty() const {
    if (Tavi::FinaleVersion < kVersionWithLinkedParts) return 1;
    if (CurrentPartID() != 0) return 0;
    TaviPartView part(twobyte(0));
    while (part.LoadNext())
        if (!IsSameInThisView(part)) return 0;
    return 1;
}

tbool TaviEntryDetail::Commit(TaviEntryPtr& target) {
    // Without entries the record counts as absent: there is nothing to write.
    if (!HasEntries()) return 1;
    bool deleteWrongStem = false;
    if (!keepIfEmpty && CanDeleteEmpty()) {
        // A blank record that was never loaded has nothing to remove, so this succeeds without
        // creating one or setting the flag.
        if (IsEmpty()) return loaded ? Delete(target) : tbool(1);
        deleteWrongStem = true;
    }
    const tbool written = loaded ? Save() : Create();
    if (!written) return 0;
    if (deleteWrongStem && !DeleteWrongStem()) return 0;
    if (SetFlagOnCommit()) SetFlag(target);
    return written;
}

tbool TaviEntryDetail::Delete(TaviEntryPtr& target) {
    if (!HasEntries()) return 1;
    if (!DeleteRaw()) return 0;
    if (!DeleteWrongStem()) return 0;
    // Asked only after the deletes, because the record templates answer by testing whether a
    // record is still there. Init comes last since DeleteRaw needs the incidence.
    if (!EntryNeedsFlag()) ClearFlag(target);
    Init(-1);
    return 1;
}

tbool TaviEntryDetail::Relink() {
    if (!HasEntries() || !DataBuffer()) return 1;
    const TaviViewSwitch score{TaviScoreView(entry.GetTGFPtr().GetDoc())};
    // DeleteRaw leaves the buffer alone, and CreateRaw writes that same content back, so the
    // record must be loaded before Relink is called.
    if (!DeleteRaw()) return 0;
    if (!HasOnlyOneInci()) inci = -1;
    if (CreateRaw()) return 1;
    // The record is gone from every view: the open edit must be cancelled to get it back.
    return TaviCreateEDataFailed("TaviEntryDetail::Relink", ExTag(0)).Raise();
}

// ---- Entry flag bits ----

void TaviEntryDetail::SetFlag(TaviEntryPtr& target) const {
    // Drops the wrong-stem flag before setting the right one. With no mask, flag 0x4, flag2 0x8
    // and a downward stem, a word of 0x5 becomes 0x1 and then 0x9.
    const ufourbyte word = ReadFlagWord(target) & ~mask & ~EntryFlag(1);
    WriteFlagWord(target, word | EntryFlag(0));
}

void TaviEntryDetail::ClearFlag(TaviEntryPtr& target) const {
    WriteFlagWord(target, ReadFlagWord(target) & ~(mask | flag | flag2));
}

tbool TaviEntryDetail::CopyFlag(const TaviEntryDetail& source, TaviEntryPtr& target) const {
    ufourbyte result = 0;
    const ufourbyte first = source.EntryFlag(0);
    const ufourbyte second = source.EntryFlag(1);
    if (first && source.entry.HasFlag(first, 0, selector)) result |= first;
    if (second && source.entry.HasFlag(second, 0, selector)) result |= second;
    // The kind's own bits are replaced as well when it names no mask, so that a flag the source
    // lacks does not stay behind on the target.
    const ufourbyte before = ReadFlagWord(target);
    // With flags 0x4 and 0x8, no mask and a source holding 0x4, a target word of 0x19 is reduced
    // to 0x11 and ends as 0x15.
    const ufourbyte after = result | (before & ~(mask | flag | flag2));
    WriteFlagWord(target, after);
    return after != before;
}

// ---- Engine steps ----

tbool TaviEntryDetail::WriteCopied(bool sourceLoaded, bool found, TaviEntryPtr& target) {
    if (!sourceLoaded && DeleteTargetWhenCopyingEmptySource()) return found ? Delete(target) : tbool(1);
    return Commit(target);
}

tbool TaviEntryDetail::CopyDetail(TaviEntryDetail& source, TaviEntryPtr& target, twobyte createMissing,
                                  twobyte sameKindOnly, twobyte forceCopy, twobyte* changed,
                                  twobyte allowMissingSource) {
    // Lets an absent source through for one pass only; because it requires a single-incidence
    // source, the loop below still ends.
    const bool missingOk = allowMissingSource && source.HasOnlyOneInci() && source.CopyEvenIfSourceDoesntExist();
    const bool create = createMissing || CreateWhenCopyingAttributesOnly();
    if (!missingOk && !source.EntryHasThisDetail()) return 1;
    if (sameKindOnly && source.entry.IsNote() != (!HasEntries() || entry.IsNote())) return 1;
    if (!create && !EntryHasThisDetail()) return 1;

    // Keys of the source records already visited, including skipped ones. Keys 7, 9, 7 give skip
    // counts 0, 0, 1, so the second 7 looks for a second match instead of overwriting the first
    // copy. Key 0 never counts.
    std::vector<ufourbyte> earlierKeys;
    for (twobyte i = 0; i >= 0; ++i) {
        source.Init(i);
        const bool sourceLoaded = source.LoadInWalk();
        if (!sourceLoaded && !missingOk) break;
        const ufourbyte key = source.IdentityKey();
        twobyte skipCount = 0;
        for (const ufourbyte earlier : earlierKeys)
            if (key && earlier == key) ++skipCount;
        earlierKeys.push_back(key);
        if (!source.SkipOnCopyDetailFrom() &&
            !CopyOneInci(source, sourceLoaded, skipCount, create, forceCopy, target, changed))
            return 0;
        if (source.HasOnlyOneInci()) break;
    }
    return 1;
}

tbool TaviEntryDetail::CopyOneInci(TaviEntryDetail& source, bool sourceLoaded, twobyte skipCount, bool create,
                                   twobyte forceCopy, TaviEntryPtr& target, twobyte* changed) {
    const bool found = LoadSameDetail(source, skipCount);
    if (!sourceLoaded && !CopyEvenIfSourceDoesntExist()) return 1;
    // SkipOnCopyDetailTo is asked after CopyAttributes, so it can judge the content just copied.
    if ((!found && !create) || !CopyAttributes(source, found) || SkipOnCopyDetailTo()) return 1;
    const tbool flagsChanged = CopyFlagsIfNecessary(source, target);
    if (!found && source.IsFromCache() && !CopyDependentStructs(source, *source.entry.GetCache(), forceCopy))
        return TaviAppError("TaviEntryDetail::CopyDetail", "CopyDependentStructs() failed.").Raise();
    if (!WriteCopied(sourceLoaded, found, target)) return 0;
    if (CopyEntryDuraAfterCommit()) {
        EXENTRY* to = target.GetEntry();
        if (to) to->duration = source.entry.GetDuration();
        MarkChanged(changed);
    } else if (!found || flagsChanged) {
        MarkChanged(changed);
    }
    return 1;
}

tbool TaviEntryDetail::ClearDetail(TaviEntryPtr& target, twobyte* changed, twobyte& deleted) {
    deleted = 0;
    if (EntryHasThisDetail()) {
        Init(0);
        if (!LoadInWalk()) {
            // The flag was stale: no record of the kind is left.
            if (!EntryNeedsFlag()) ClearFlag(target);
        } else {
            twobyte i = 0;
            do {
                if (SkipOnClearDetail()) {
                    ++i;
                } else {
                    // After a delete the following record takes over incidence i, so i advances
                    // only past skipped records. If the first of three is deleted and the second
                    // skipped, the third is found at 1.
                    if (!Delete(target)) return 0;
                    // Delete may just have cleared the flag, so a kind that wants to keep it sets
                    // it again here.
                    if (SetFlagOnClear()) SetFlag(target);
                    deleted = 1;
                }
                if (!DataBuffer() || HasOnlyOneInci()) break;
                Init(i);
            } while (LoadInWalk());
        }
        MarkChanged(changed);
    }
    if (ClearNoteFlags(target)) MarkChanged(changed);
    return 1;
}

tbool TaviEntryDetail::RelinkDetail(twobyte inCurrentView) {
    if (!EntryHasThisDetail()) return 1;
    const TaviPartView saved(CurrentPartID());
    if (!inCurrentView) TaviScoreView(entry.GetTGFPtr().GetDoc()).MakeCurrentInFinale();
    // The count is fixed beforehand because relinked records reappear at the end and an open walk
    // would keep meeting them. For A, B, C with A skipped, B and then C are both taken from
    // incidence 1, which restores the order.
    const twobyte count = LoadLastInci();
    tbool result = 1;
    twobyte i = 0;
    for (twobyte done = 0; done < count; ++done) {
        Init(i);
        if (!LoadInWalk()) break;
        if (SkipOnRelinkDetail()) {
            ++i;
            continue;
        }
        // The relinked record moved to the end: the next one now has incidence i.
        if (!Relink()) {
            result = 0;
            break;
        }
    }
    // Reached on failure as well, so the part that was current on entry comes back either way.
    saved.MakeCurrentInFinale();
    return result;
}

tbool TaviEntryDetail::CacheDetail(TaviEnigmaCache& cache) {
    EDataID id{};
    const ufourbyte number = entry.GetEntryNumber();
    std::memcpy(&id.word[0], &number, sizeof number);
    // The entry number fills the words before this one, which makes the cache key match the
    // record's {entry number, incidence} identity.
    id.word[2] = utwobyte(inci);
    return cache.CacheEnigmaStruct(entry.GetTGFPtr().GetDoc().GetDocumentID(), ExTag(0), id, number, 6, version,
                                   DataBuffer(), DataSize(), 1);
}

tbool TaviEntryDetail::CacheEveryInci(TaviEnigmaCache& cache) {
    const TaviDoc& document = entry.GetTGFPtr().GetDoc();
    const twobyte source = cache.GetSourceDocument();
    if (source != -1 && source != document.GetDocumentID())
        return TaviAppError("TaviEntryDetail::CacheDetail", "Wrong Enigma Document for Enigma Cache.").Raise();
    if (EntryHasThisDetail() && DataBuffer()) {
        const TaviDocSwitch current(document);
        for (twobyte i = 0; i >= 0; ++i) {
            Init(i);
            if (!LoadInWalk()) break;
            if (!CacheDetail(cache) || !CacheDependentStructs(cache)) return 0;
            if (HasOnlyOneInci()) break;
        }
    }
    // Stored only if some step needed the stem, even when no record was cached; StemDirection
    // reads it back for a cached source.
    if (stemDirection != kStemNotRead)
        cache.CacheStemDirection(fourbyte(entry.GetEntryNumber()), TaviUtil::enumSTEM_DIRECTION(stemDirection));
    return 1;
}
