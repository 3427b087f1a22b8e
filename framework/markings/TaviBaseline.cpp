/*
 * Deletes baseline records by staff system and copies them from a range of systems in one view to
 * a range in another; lyric records can also move from one lyric number to another. A tag picks
 * the kind, and wrappers made from it serve as walkers, as copies to commit or merely as carriers
 * of the tag. A transfer reads the source records into memory, maps the staves, clears the target
 * range and then writes, in that order. Lyric records are told apart within a key by lyric number,
 * so loading and committing them search the key's incidences.
 */
#include "markings/TaviBaseline.h"

#include "host/functions.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <map>
#include <span>
#include <tuple>

namespace {

// Incidences and staff slots read from documents are outside input: walks stop here.
constexpr int kLastIncidence = 0x7FFF;
constexpr int kLastSlot = 0x7FFF;
constexpr int kLastSystem = 0x7FFF;
// Given to FX_InstToSlot in place of a system number, so that a staff's slot comes from list 0 and
// not from one system's list.
constexpr utwobyte kScoreList = 0;
// Hosts from this version keep chord and fretboard baselines.
constexpr ufourbyte kChordBaselineVersion = 0x12000000;

constexpr const char* kDeleteWhere = "tbool TaviBaseline::DeleteInSystems(const eSsys, const eSsys)";
constexpr const char* kTransferWhere = "tbool TaviBaseline::TransferSystems(const TaviStaffView &, const eSsys, const "
                                       "eSsys, const TaviStaffView &, const eSsys, const enumInstMatchOption)";
constexpr const char* kTransferToLastWhere =
    "static tbool TaviBaseline::TransferSystemBaselines(const TaviStaffView &, const eSsys, const TaviStaffView &, "
    "const eSsys, const tbool, const tbool, const tbool, const enumInstMatchOption)";
constexpr const char* kLyricTransferWhere =
    "tbool TaviLyricBaseline::TransferBaseline(TaviLyricBaseline &, const eLyric, const eLyric)";

// A wrapper of the kind that tag names, at {system, staff}; lyric wrappers start new (-1), the
// others at incidence 0.
std::unique_ptr<TaviBaseline> MakeForTag(ufourbyte baselineTag, twobyte system, twobyte staff) {
    // Any tag without a case of its own becomes a chord wrapper, so a new kind with another class
    // needs a case here.
    switch (baselineTag) {
    case tag::SystemLyricVerseBaseline:
    case tag::SystemLyricChorusBaseline:
    case tag::SystemLyricSectionBaseline:
        return std::make_unique<TaviLyricBaseline>(baselineTag, system, staff, -1);
    case tag::ExpressionAboveBaseline:
    case tag::ExpressionBelowBaseline:
        return std::make_unique<TaviExpBaseline>(baselineTag, system, staff, 0);
    default:
        return std::make_unique<TaviChordBaseline>(baselineTag, system, staff, 0);
    }
}

// Every kind in the order transfers and deletes take them; the transfer's three switches each
// choose a group of them.
constexpr ufourbyte kAllTags[] = {tag::SystemLyricVerseBaseline,   tag::SystemLyricChorusBaseline,
                                  tag::SystemLyricSectionBaseline, tag::ExpressionAboveBaseline,
                                  tag::ExpressionBelowBaseline,    tag::ChordBaseline,
                                  tag::FretboardBaseline};
// The three groups are cut out of kAllTags by position (3, 2 and 2 entries). Reordering or
// inserting a tag there means adjusting these offsets and counts.
constexpr std::span<const ufourbyte> kLyricTags{kAllTags, 3};
constexpr std::span<const ufourbyte> kExpressionTags{kAllTags + 3, 2};
constexpr std::span<const ufourbyte> kChordTags{kAllTags + 5, 2};

// Transfers the kinds of tags one after the other while each succeeds.
tbool TransferKinds(std::span<const ufourbyte> tags, const TaviStaffView& sourceView, twobyte firstSystem,
                    twobyte lastSystem, const TaviStaffView& targetView, twobyte targetFirstSystem,
                    enumInstMatchOption match) {
    // The wrapper at {1, 0} only carries the tag; TransferSystems makes its own walk. The first
    // failure stops the loop, and kinds transferred before it stay written.
    for (const ufourbyte each : tags)
        if (!MakeForTag(each, 1, 0)
                 ->TransferSystems(sourceView, firstSystem, lastSystem, targetView, targetFirstSystem, match))
            return 0;
    return 1;
}

// The record of a source baseline as remembered by a transfer, keyed {system, staff, inci}.
using BaselineKey = std::tuple<int, twobyte, twobyte>;

} // namespace

// ---- Wrappers ----

std::unique_ptr<TaviBaseline> TaviBaseline::CreateSameType(twobyte newInci) const {
    // The call goes to the derived class's override, which is what gives the new wrapper the same
    // class as this one.
    return CreateSameType(System(), Staff(), newInci);
}

std::unique_ptr<TaviBaseline> TaviExpBaseline::CreateSameType(twobyte system, twobyte staff, twobyte newInci) const {
    return std::make_unique<TaviExpBaseline>(tag, system, staff, newInci);
}

std::unique_ptr<TaviBaseline> TaviChordBaseline::CreateSameType(twobyte system, twobyte staff, twobyte newInci) const {
    return std::make_unique<TaviChordBaseline>(tag, system, staff, newInci);
}

tbool TaviChordBaseline::LoadNext() {
    // Answering 0 ends the walks in ClearSystems and TransferSystems at once, as if there were no
    // records, and raises no error.
    if (Tavi::FinaleVersion < kChordBaselineVersion) return 0;
    return TaviBaseline::LoadNext();
}

// ---- Deleting ----

tbool TaviBaseline::DeleteKey(twobyte system, twobyte staff, const char* where) const {
    const std::unique_ptr<TaviBaseline> record = CreateSameType(system, staff, 0);
    // Each delete moves the later incidences down: incidence 0 is always the next one.
    for (int count = 0; count < kLastIncidence && record->LoadInci(0); ++count)
        if (!record->Delete()) return TaviDeleteEDataFailed(where, tag).Raise();
    // A key without records ends up here too: nothing to delete counts as success.
    return 1;
}

tbool TaviBaseline::DeleteInSystems(twobyte firstSystem, twobyte lastSystem) const {
    tbool ok = 1;
    // Starting at 1 or above keeps system 0 out. The counter is an int because a twobyte could not
    // step past a lastSystem of 0x7FFF.
    for (int system = std::max<int>(firstSystem, 1); system <= lastSystem; ++system) {
        for (int slot = 1; slot <= kLastSlot; ++slot) {
            // Slots count from 1, and staff 0 marks the end of this system's list. A staff whose
            // delete fails is noted in ok, and the walk goes on to the others.
            const twobyte staff = FX_SlotToInst(twobyte(slot), utwobyte(system), kHostInterfaceVersion);
            if (staff == 0) break;
            if (!DeleteKey(twobyte(system), staff, kDeleteWhere)) ok = 0;
        }
    }
    return ok;
}

tbool TaviBaseline::DeleteSystemBaselines(twobyte firstSystem, twobyte lastSystem) {
    tbool ok = 1;
    for (const ufourbyte each : kAllTags)
        if (!MakeForTag(each, 0, 0)->DeleteInSystems(firstSystem, lastSystem)) ok = 0;
    return ok;
}

// ---- Transfers ----

tbool TaviBaseline::ClearSystems(twobyte from, twobyte to) const {
    // The walk passes over whole keys: from {system, staff, -1} the next record is the first of
    // the next key.
    const std::unique_ptr<TaviBaseline> walk = CreateSameType(std::max<twobyte>(from, 1), 0, -1);
    // The key is compared as an unsigned number widened to int, so a system key above 0x7FFF ends
    // the walk instead of looking negative.
    while (walk->LoadNext() && int(walk->GetCmper1()) <= to) {
        const twobyte system = walk->System();
        const twobyte staff = walk->Staff();
        if (!DeleteKey(system, staff, kTransferWhere)) return 0;
        // Puts the walk back on the key just emptied, at incidence -1, so that LoadNext goes on
        // from there.
        walk->SetCmper1(utwobyte(system));
        walk->SetCmper2(utwobyte(staff));
        walk->Init(-1);
    }
    return 1;
}

tbool TaviBaseline::TransferSystems(const TaviStaffView& sourceView, twobyte firstSystem, twobyte lastSystem,
                                    const TaviStaffView& targetView, twobyte targetFirstSystem,
                                    enumInstMatchOption match) const {
    // Makes the source view current for the reads below and brings the former view back on every
    // return, including those after the switch to the target view.
    const TaviViewSwitch restore(sourceView);
    // The source is read completely before anything is cleared, since both ranges may lie in one
    // document. Copying systems 1 to 3 onto 2 to 4 would otherwise delete systems 2 and 3 before
    // they were read.
    std::map<BaselineKey, EDTBaseline> records;
    std::map<twobyte, twobyte> staves; // source staff -> its slot in the source view; then target staff
    const std::unique_ptr<TaviBaseline> walk = CreateSameType(1, 0, -1);
    while (walk->LoadNext() && int(walk->GetCmper1()) <= lastSystem) {
        const int system = walk->GetCmper1();
        const twobyte staff = walk->Staff();
        // Records of earlier systems are passed over, as are those whose staff has no slot in that
        // system.
        if (system < firstSystem || FX_InstToSlot(staff, utwobyte(system), kHostInterfaceVersion) == 0) continue;
        records[BaselineKey{system, staff, walk->GetInci()}] = *static_cast<const EDTBaseline*>(walk.get());
        staves[staff] = FX_InstToSlot(staff, kScoreList, kHostInterfaceVersion);
    }

    targetView.MakeCurrentInFinale();
    // Replaces the slots in staves by target staves. It must come before ClearSystems, so that a
    // staff without a match fails while the target is still untouched.
    if (!targetView.MapSourceInsts(staves, sourceView, match)) return 0;
    const int delta = targetFirstSystem - firstSystem;
    const int lastTarget = targetView.LastSystemInView();
    // The sum is formed as an int and capped before it is narrowed, since lastSystem + delta can
    // exceed what a twobyte holds.
    if (!ClearSystems(targetFirstSystem, twobyte(std::min(lastSystem + delta, kLastSystem)))) return 0;

    // The map's order is system, staff, incidence, so records that are appended keep the order
    // they had in the source.
    for (const auto& [key, bytes] : records) {
        const int system = std::get<0>(key) + delta;
        // System 0 holds the document-wide records: a copy never lands there.
        if (system < 1 || system > lastTarget) continue;
        const std::unique_ptr<TaviBaseline> copy =
            CreateSameType(twobyte(system), staves[std::get<1>(key)], DefaultInciForCreate());
        copy->CopyEnigmaData(&bytes, sizeof bytes);
        // A lyric copy has no lyric number to use, so its commit keeps the copied number and does
        // not look for an existing baseline.
        if (!copy->Commit()) return 0;
    }
    return 1;
}

tbool TaviBaseline::TransferSystemBaselines(const TaviStaffView& sourceView, twobyte firstSystem, twobyte lastSystem,
                                            const TaviStaffView& targetView, twobyte targetFirstSystem, twobyte lyrics,
                                            twobyte expressions, twobyte chords, enumInstMatchOption match) {
    // This outer switch lasts over all groups, whereas each TransferSystems has a switch of its
    // own for a single kind.
    const TaviViewSwitch restore(sourceView);
    tbool ok = 1;
    if (lyrics)
        ok = TransferKinds(kLyricTags, sourceView, firstSystem, lastSystem, targetView, targetFirstSystem, match);
    if (ok && expressions)
        ok = TransferKinds(kExpressionTags, sourceView, firstSystem, lastSystem, targetView, targetFirstSystem, match);
    if (ok && chords)
        ok = TransferKinds(kChordTags, sourceView, firstSystem, lastSystem, targetView, targetFirstSystem, match);
    return ok;
}

tbool TaviBaseline::TransferSystemBaselines(const TaviStaffView& sourceView, twobyte firstSystem,
                                            const TaviStaffView& targetView, twobyte targetFirstSystem, twobyte lyrics,
                                            twobyte expressions, twobyte chords, enumInstMatchOption match) {
    const twobyte lastSystem = sourceView.LastSystemInView();
    // A last system below 1 means the view has no staff systems to copy from.
    if (lastSystem < 1) return TaviLoadEDataFailed(kTransferToLastWhere, tag::StaffSystem).Raise();
    return TransferSystemBaselines(sourceView, firstSystem, lastSystem, targetView, targetFirstSystem, lyrics,
                                   expressions, chords, match);
}

// ---- Lyric baselines ----

std::unique_ptr<TaviBaseline> TaviLyricBaseline::CreateSameType(twobyte system, twobyte staff, twobyte newInci) const {
    return std::make_unique<TaviLyricBaseline>(tag, system, staff, newInci);
}

tbool TaviLyricBaseline::LoadForTextNum(twobyte n) {
    // The scan tries incidences from 0 up and stops at the first one that does not load. The first
    // match wins and stays loaded, its incidence included.
    InitNew(-1);
    for (int incidence = 0; incidence < kLastIncidence; ++incidence) {
        if (!LoadInci(twobyte(incidence))) break;
        if (lyricNumber == n) return 1;
    }
    // Clears what the last tried incidence left in the record. At -1, a commit after a failed
    // search creates a new record.
    Init(-1);
    return 0;
}

tbool TaviLyricBaseline::Commit() {
    if (lyricNumberToUse != 0) {
        lyricNumber = lyricNumberToUse;
        // One baseline per lyric text number and key: an existing one of the number is overwritten.
        TaviLyricBaseline existing(tag, System(), Staff(), -1);
        // The search uses a second wrapper because loading would overwrite the data about to be
        // saved. If number 3 is found at incidence 1, this wrapper takes incidence 1 and counts as
        // loaded, so the base commit replaces that record.
        if (existing.LoadForTextNum(lyricNumberToUse)) {
            SetInci(existing.GetInci());
            SetLoaded(1);
        }
    }
    return TaviBaseline::Commit();
}

tbool TaviLyricBaseline::CopyAttributes(const TaviEnigmaData& other) {
    const auto* baseline = dynamic_cast<const TaviLyricBaseline*>(&other);
    if (!baseline)
        return TaviAppError("virtual tbool TaviLyricBaseline::CopyAttributes(const TaviEnigmaData &)",
                            "dynamic_cast failed.")
            .Raise();
    // The assignment below copies the whole record, lyric number included, so this record's own
    // number is set aside and put back. lyricNumberToUse is not part of the record and stays as it
    // is.
    const twobyte kept = lyricNumber;
    *static_cast<EDTBaseline*>(this) = *static_cast<const EDTBaseline*>(baseline);
    lyricNumber = kept;
    return 1;
}

tbool TaviLyricBaseline::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    for (int incidence = 0; incidence < kLastIncidence; ++incidence) {
        // Each round asks the cache for the next incidence of the key; the first one that the
        // cache does not yield ends the search.
        Init(twobyte(incidence));
        if (!TaviBaseline::LoadFromCache(cache, target, copied)) break;
        if (lyricNumber == lyricNumberToUse) return 1;
    }
    Init(-1);
    return 0;
}

tbool TaviLyricBaseline::TransferBaseline(TaviLyricBaseline& source, twobyte fromLyric, twobyte toLyric) {
    // No baseline for toLyric is not a failure: the delete is then skipped.
    if (LoadForTextNum(toLyric) && !Delete()) return TaviDeleteEDataFailed(kLyricTransferWhere, tag).Raise();
    // Read after the delete above: a delete moves the later incidences of its key down.
    if (!source.LoadForTextNum(fromLyric)) return 1;
    // Drops the state left by the search and delete above, so that the commit below makes a new
    // record.
    InitNew(-1);
    CopyEnigmaData(static_cast<const EDTBaseline*>(&source), sizeof(EDTBaseline));
    // The copied bytes still carry fromLyric. Both numbers are set, since Commit writes
    // lyricNumberToUse into the record whenever it is not 0.
    lyricNumber = toLyric;
    lyricNumberToUse = toLyric;
    if (!Commit()) return TaviSaveEDataFailed(kLyricTransferWhere, tag).Raise();
    if (System() != 0 && !source.Delete()) return TaviDeleteEDataFailed(kLyricTransferWhere, source.GetTag()).Raise();
    return 1;
}
