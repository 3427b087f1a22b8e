// Sorrendel: options, the note walk, the filters and the changes of one tie, and the tie-end
// fix-ups at and after a system's start.
#include "Sorrendel.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/metrics.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Note flags of the accidental a note shows: shown (two bits) and in parentheses.
constexpr ufourbyte kNoteAccidentalShown = 0x01000002;
// The shown mask combines this bit with 0x00000002. The mid-system test looks at this bit alone,
// while setting and removing act on both.
constexpr ufourbyte kNoteAccidentalShownBit = 0x01000000;
constexpr ufourbyte kNoteAccidentalParentheses = 0x00800000;

// Bits of the tie alteration record's placement word (its local option word) that fix the
// placement of the tie's ends.
constexpr uint16_t kPlacementBits = kTieLocalOuterSet | kTieLocalOuterValue;

// Errors of missing measure metrics: the note is passed over silently.
constexpr fourbyte kMissingMetricsCodes[] = {kTaviNoEntryMetrics, 29993};

// Notated durations bounding the notehead filter's classes (EDU).
constexpr twobyte kWholeNote = 4096;
// The classes are below 4096, 4096 to 8191, and 8192 upwards.
constexpr twobyte kDoubleWholeNote = 8192;

// Bytes of the system-start and mid-system settings with their vertical offsets (+84 .. +115):
// what the system-start sub-dialog stores on its own.
constexpr size_t kSubDialogFirst = offsetof(SorrendelConfig, sysShowAccidental);
// The block ends just before avoidStaffLines. WriteConfig copies it as raw bytes, so a member
// moved into or out of this stretch changes what the sub-dialog stores.
constexpr size_t kSubDialogBytes = offsetof(SorrendelConfig, avoidStaffLines) - kSubDialogFirst;

// ApplyOffsets calls this and its counterpart on its own copy of the record, to drop one end's
// share from every placement row.
void ZeroStartWords(TaviTieOffsetRecord& record) {
    for (TaviTieOffsetRow& row : record.rows)
        row.startHoriz = row.startVert = 0;
}

void ZeroEndWords(TaviTieOffsetRecord& record) {
    for (TaviTieOffsetRow& row : record.rows)
        row.endHoriz = row.endVert = 0;
}

// Writes the tie's record for the note; a failure leaves TaviAppError with where as its place.
tbool CommitTie(TaviTie& tie, TaviNotePtr& note, const char* where) {
    if (tie.CommitForNote(note)) return 1;
    TaviUtil::ZEPH_RaiseAppError(where, "Call to tie.CommitAltRecord() failed.");
    return 0;
}

// The pending error, if any, is shown; answers whether one was shown.
bool ShowPendingError() {
    if (!Tavi::pException) return false;
    Tavi::HandleException();
    return true;
}

} // namespace

// The base gets its text from a temporary, because m_name is constructed only after the base
// class.
Sorrendel::Sorrendel(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

tbool Sorrendel::HostHasSelection() {
    // The regions are filled by the call but not used; only its answer counts.
    EREGION selection{}, wholeDocument{};
    return FX_GetCurERegions(&selection, &wholeDocument, kHostInterfaceVersion) != 0;
}

const eUniChar16* Sorrendel::PlugInName() {
    return m_name.GetText();
}

// ---- Options ----

void Sorrendel::ReadConfig() {
    // Defaults go in first, so whatever the store does not supply keeps its default.
    m_config = SorrendelConfig{};
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    // A stored size beyond 16 bits stays at the top of the word: wrapped, it could pass for the
    // older layout and have today's record converted.
    m_storedSize = utwobyte(std::clamp<fourbyte>(stored, 0, 0xFFFF));
    // The conversion goes by the stored size, where 0 means nothing stored. A size of 65636
    // arrives as 65535, where wrapping would have made it 100.
    m_config.ConvertFromStored(m_storedSize);
}

void Sorrendel::WriteConfig() {
    // Controls copied from the window cover the whole record, so this case comes first and the
    // sub-dialog's flag no longer matters.
    if (m_optionsFromWindow) {
        PutSettings(PlugInName());
        return;
    }
    if (!m_accidentalSettingsConfirmed) return;
    unsigned char kept[kSubDialogBytes];
    auto* bytes = reinterpret_cast<unsigned char*>(&m_config);
    // ReadConfig overwrites the whole record, so the confirmed block is set aside and laid over
    // the freshly read options. Any other change in m_config is dropped and does not reach the
    // store.
    std::memcpy(kept, bytes + kSubDialogFirst, kSubDialogBytes);
    ReadConfig();
    std::memcpy(bytes + kSubDialogFirst, kept, kSubDialogBytes);
    PutSettings(PlugInName());
}

twobyte Sorrendel::DoAllDocuments() {
    // A selection overrides the option, since it lies in the current document only.
    return !HostHasSelection() && m_config.allDocuments ? 1 : 0;
}

twobyte Sorrendel::DoAllParts() const {
    return !HostHasSelection() && m_config.allParts ? 1 : 0;
}

twobyte Sorrendel::DoPlugIn(EREGION*, EREGION*) {
    // Hands each note to ProcessNote. The two skip bits asked for here are the ones it tests in
    // the entry's markers.
    return ProcessEvery(PROCESS_EVERY_NOTE, 1, 1, 0, -1, kSkipTies | kSkipTieEnds, 0);
}

// ---- The note walk ----

tbool Sorrendel::MetricsForSpanFilter(EXTGF2005a* frame, tbool* stop) const {
    *stop = 0;
    const twobyte kind = m_config.tieKindFilter;
    // Only tie kinds 4 to 6 ask for a span type and so need measure metrics; with other kinds the
    // note goes on without them.
    if (kind < 4 || kind > 6) return 1;
    EMeasureMetrics metrics{};
    if (TaviTGFPtr(frame, 0).GetMeasureMetrics(&metrics, 0)) return 1;
    // Metrics that fail without a pending error just pass the note over.
    if (!pException) return 0;
    const fourbyte code = pException->GetCode();
    for (const fourbyte missing : kMissingMetricsCodes) {
        if (code != missing) continue;
        // The slot has to be emptied by hand: left full, it would make the next note's pException
        // tests skip its changes and stop the run.
        delete pException;
        pException = nullptr;
        return 0;
    }
    *stop = ShowPendingError();
    return 0;
}

// Answers 1 to go on with the next note and 0, through StopRun, to end the walk. The tie start,
// the tie end and the fix-up are handled in turn and share noteChanged. Once an error is pending
// the remaining steps are skipped, and it is shown at the end, before *changed could be raised.
twobyte Sorrendel::ProcessNote(EXTGF2005a* frame, EXENTRY* entry, EXNOTE* note, twobyte* changed, utwobyte) {
    TaviNotePtr notePtr(note, entry, frame);
    const TaviEntryPtr& entryPtr = notePtr.GetEntryPtr();
    if (!entryPtr.IsVisible() || !notePtr.IsVisibleInPart()) return 1;
    const bool tieStart = notePtr.HasFlag(kNoteTieStart, 0);
    const bool tieEnd = notePtr.HasFlag(kNoteTieEnd, 0);
    if (!tieStart && !tieEnd) return 1;
    tbool stop = 0;
    if (!MetricsForSpanFilter(frame, &stop)) return stop ? StopRun() : 1;

    twobyte noteChanged = 0;
    const ufourbyte markers = entryPtr.GetExpressionFlagsForEntry(m_markerFlags);
    // The tie-end object is changed only on an entry at elapsed duration 0 of its measure; the
    // fix-up further down uses the same test to choose its kind.
    const bool atMeasureStart = entryPtr.GetGlobalEllDur() == 0;
    if (tieStart && !(markers & kSkipTies)) {
        TaviTie tie(notePtr, 0, 0);
        // Constructing the tie can itself leave an error, so the slot is tested before anything is
        // changed.
        if (!pException) ChangeTieOnNote(notePtr, tie, &noteChanged);
    }
    if (!pException && tieEnd && !(markers & kSkipTieEnds) && atMeasureStart) {
        TaviTie tie(notePtr, 1, 0);
        // The answer is not needed: a failure shows up in pException, which the following steps
        // test.
        ChangeTieOnNote(notePtr, tie, &noteChanged);
    }
    // Neither the filters nor the skip markers have a say in the fix-ups.
    if (!pException && m_config.fixUpTieEnds && tieEnd) {
        const TaviStaffSystem system(frame->measure, 0, 1);
        // Both conditions must hold. A tie that ends later in the system's first measure gets the
        // mid-system treatment.
        if (system.FirstMeas() == frame->measure && atMeasureStart) {
            FixUpBegSysTieEnd(notePtr, &noteChanged);
        } else {
            FixUpMidSysTieEnd(notePtr, &noteChanged);
        }
    }
    if (ShowPendingError()) return StopRun();
    if (noteChanged) *changed = 1;
    return 1;
}

twobyte Sorrendel::StopRun() {
    // The cancel flag makes the apply cancel the document's edit, so that nothing of the stopped
    // run stays behind, and visit no further part or document.
    m_cancel = 1;
    return 0;
}

// ---- Filters ----

tbool Sorrendel::PassesTieKind(const TaviTie& tie) const {
    const TaviNotePtr& note = tie.GetNote();
    switch (m_config.tieKindFilter) {
    case 2:
        return !tie.IsEnd() && note.HasFlag(kNoteTieStart, 0);
    case 3:
        return tie.IsEnd() && note.HasFlag(kNoteTieEnd, 0);
    case 4:
    case 5:
    case 6:
        // Filter values 4, 5 and 6 stand for span types 0, 1 and 2.
        return tie.SpanType(1) == m_config.tieKindFilter - 4;
    case 7:
        return !tie.IsEnd() && note.IsTieContinuing();
    case 8:
        // The question is put to the note the tie arrives at: an end object already sits on it,
        // while a start object reaches it through TiedToNote.
        return (tie.IsEnd() ? note : note.TiedToNote(0)).IsTieContinuing();
    default:
        return 1;
    }
}

tbool Sorrendel::PassesSlurFilter(const TaviTie& tie) const {
    const twobyte follow = m_config.slurFollowChain;
    const twobyte bits = m_config.slurTests;
    TaviNotePtr slurNote;
    // The tests run in this order and stop at the first slur found, so slurNote is the note of
    // that slur and later matches are not looked at.
    const bool found = ((bits & SorrendelConfig::kSlurStartsAtStart) && tie.DoesSlurStartHere(follow, 0, &slurNote)) ||
                       ((bits & SorrendelConfig::kSlurEndsAtStart) && tie.DoesSlurEndHere(follow, 0, &slurNote)) ||
                       ((bits & SorrendelConfig::kSlurStartsAtEnd) && tie.DoesSlurStartHere(follow, 1, &slurNote)) ||
                       ((bits & SorrendelConfig::kSlurEndsAtEnd) && tie.DoesSlurEndHere(follow, 1, &slurNote));
    if (!found) return 0;
    const twobyte test = m_config.slurNoteTest;
    // Test values other than 1 and 2 accept a slur on any note; 1 and 2 both demand an outer note.
    if (test != 1 && test != 2) return 1;
    if (!slurNote.IsOuter()) return 0;
    if (test == 1) return 1;
    const TaviEntryPtr& entry = slurNote.GetEntryPtr();
    // Test 2 also wants the note in the entry's note-side slot and a tie that does not follow the
    // stem. Failing that, only long notes, from 4096 EDU upwards, can still pass, and only when
    // their option is on.
    if (entry.NoteSideNoteSlot(99) == slurNote.GetNoteSlot() && !tie.IsDirectionSameAsStem()) return 1;
    if (!m_config.slurLongNotesPass) return 0;
    return !entry.IsValid() || entry.GetDuration() >= kWholeNote;
}

tbool Sorrendel::IsATieToAffect(const TaviTie& tie) const {
    const TaviNotePtr& note = tie.GetNote();
    const TaviEntryPtr& entry = note.GetEntryPtr();
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    // Without a frame the layer becomes -1, which the range test below rejects before it can index
    // the layers array.
    const twobyte layer = frame ? frame->layer : twobyte(-1);
    if (layer < 0 || layer > 3 || !m_config.layers[layer]) return 0;
    // Dots count only on a note that starts a tie: a dotted note at which a tie merely ends is
    // left out.
    if (m_config.onlyDotted && (entry.NumAugDots() < 1 || !note.HasFlag(kNoteTieStart, 0))) return 0;
    twobyte position = 0;
    if (!note.GetStaffInfo(&position, nullptr, nullptr)) return 0;
    // Comparing with 0 works for positions of either sign: -3 % 2 is -1 in C++, so a comparison
    // with 1 would miss negative odd positions.
    const bool even = position % 2 == 0;
    if (m_config.staffPositionFilter == 2 && !even) return 0;
    if (m_config.staffPositionFilter == 3 && even) return 0;
    if (!PassesTieKind(tie)) return 0;
    if (m_config.directionFilter == 2 && tie.Direction() != TaviTie::kOver) return 0;
    if (m_config.directionFilter == 3 && tie.Direction() != TaviTie::kUnder) return 0;
    if (m_config.onlyInStaff && !tie.IsTieInStaff()) return 0;
    if (m_config.slurFilter && !PassesSlurFilter(tie)) return 0;
    return 1;
}

tbool Sorrendel::AnyMovingToDo(const TaviTie& tie) const {
    const tbool stored = tie.IsLoaded();
    // Reverting has work to do only where the tie has a stored record.
    if (m_config.revert) return stored;
    if (m_config.applyOffsets && !m_config.offsets.IsZero()) return 1;
    if (m_config.setHeight) return 1;
    if (m_config.setDirection && m_config.direction != 1) return 1;
    if (m_config.setPlacement && m_config.placement != 1) return 1;
    if (m_config.avoidStaffLines != 2) return 1;
    // Only choice 1 can be left here. It clears bits, so it matters only for a tie with a stored
    // record: direction 1 on a tie without one answers 0, and no record is created.
    if (m_config.setDirection || m_config.setPlacement) return stored;
    return 0;
}

tbool Sorrendel::NoteheadMatchesFilter(const TaviNotePtr& note) const {
    const twobyte filter = m_config.noteheadFilter;
    // Filter 1 accepts every note, even one whose entry is not valid; the other filters need the
    // duration.
    if (filter == 1) return 1;
    const TaviEntryPtr& entry = note.GetEntryPtr();
    if (!entry.IsValid()) return 0;
    const twobyte duration = entry.GetDuration();
    switch (filter) {
    case 2:
        return duration < kWholeNote;
    case 3:
        // A dotted whole note of 6144 EDU belongs to this class.
        return duration >= kWholeNote && duration < kDoubleWholeNote;
    case 4:
        return duration >= kDoubleWholeNote;
    default:
        return 0;
    }
}

// ---- Changes ----

tbool Sorrendel::SetTieDirection(TaviTie& tie, twobyte choice) const {
    // The change is made on a copy, so an illegal choice leaves the tie's word as it was.
    uint16_t word = tie.direction;
    switch (choice) {
    case 1:
        // Choice 1 clears both bits, so nothing is fixed. Choice 2 fixes the tie over, with the
        // under bit cleared, and choice 3 fixes it under.
        word &= uint16_t(~(kTieDirectionFixed | kTieDirectionUnder));
        break;
    case 2:
        word = uint16_t((word | kTieDirectionFixed) & ~kTieDirectionUnder);
        break;
    case 3:
        word |= kTieDirectionFixed | kTieDirectionUnder;
        break;
    default:
        TaviUtil::ZEPH_RaiseAppError("Sorrendel::SetTieDirection", "Illegal value for choiceDirection");
        return 0;
    }
    tie.direction = word;
    return 1;
}

tbool Sorrendel::SetTiePlacement(TaviTie& tie, twobyte choice) const {
    uint16_t word = tie.localOptions;
    switch (choice) {
    case 1:
        // Choice 1 clears both placement bits. Choice 2 sets both, and choice 3 keeps the set bit
        // but clears the value bit, which fixes the opposite placement.
        word &= uint16_t(~kPlacementBits);
        break;
    case 2:
        word |= kPlacementBits;
        break;
    case 3:
        word = uint16_t((word | kTieLocalOuterSet) & ~kTieLocalOuterValue);
        break;
    default:
        TaviUtil::ZEPH_RaiseAppError("Sorrendel::SetTiePlacement", "Illegal value for choicePlacement");
        return 0;
    }
    tie.localOptions = word;
    return 1;
}

tbool Sorrendel::SetAvoidStaffLines(TaviTie& tie, twobyte choice) const {
    switch (choice) {
    case 0:
        // The bit works the other way round from the choice: 0 sets it, 1 clears it, and 2 leaves
        // the tie as it is.
        tie.direction = uint16_t(tie.direction | kTieDirectionLocal);
        return 1;
    case 1:
        tie.direction = uint16_t(tie.direction & ~kTieDirectionLocal);
        return 1;
    case 2:
        return 1;
    default:
        TaviUtil::ZEPH_RaiseAppError("Sorrendel::SetAvoidAccidentals", "Illegal value for doAvoidStaffLines");
        return 0;
    }
}

void Sorrendel::ApplyOffsets(TaviTie& tie) const {
    // Works on a copy, since words are zeroed for this tie only and the options must serve the
    // next one unchanged.
    TaviTieOffsetRecord offsets = m_config.offsets;
    if (!NoteheadMatchesFilter(tie.GetNote())) {
        if (tie.IsEnd()) {
            ZeroEndWords(offsets);
        } else {
            ZeroStartWords(offsets);
        }
    }
    // For a start object the far end is checked as well. With filter 3 and a whole note tied to a
    // half note, the start words stay and the end words are zeroed.
    if (!tie.IsEnd() && !NoteheadMatchesFilter(tie.GetNote().TiedToNote(0))) ZeroEndWords(offsets);
    // When replacing, offsets that are all zero still have to be applied, because they take the
    // place of those the tie had.
    if (m_config.replaceOffsets || !offsets.IsZero()) tie.Offset(offsets, 1, m_config.replaceOffsets);
}

tbool Sorrendel::ChangeTieOnNote(TaviNotePtr& note, TaviTie& tie, twobyte* changed) {
    if (!IsATieToAffect(tie)) {
        // A tie outside the filters is left alone unless the others are to be reverted.
        if (!m_config.revertOthers) return 1;
        tie.RevertToSorrendelDefault();
    } else if (!AnyMovingToDo(tie)) {
        return 1;
    } else if (m_config.revert) {
        tie.RevertToSorrendelDefault();
    } else {
        if (m_config.setDirection && !SetTieDirection(tie, m_config.direction)) return 0;
        if (m_config.setPlacement && !SetTiePlacement(tie, m_config.placement)) return 0;
        // Needs no switch of its own, as choice 2 changes nothing.
        if (!SetAvoidStaffLines(tie, m_config.avoidStaffLines)) return 0;
        if (m_config.applyOffsets) ApplyOffsets(tie);
        if (m_config.setHeight) tie.SetHeight(m_config.height, m_config.heightPercent);
    }
    // The changes reach the tie's record only here, so a step above that answers 0 leaves the
    // record unwritten.
    if (!CommitTie(tie, note, "Sorrendel::ChangeTieOnNote")) return 0;
    *changed = 1;
    return 1;
}

// ---- Tie ends at and after a system's start ----

tbool Sorrendel::SysStartOffset(const TaviNotePtr& note, const TaviTie& tie, twobyte* offset) const {
    const twobyte direction = tie.Direction();
    // A tie that is neither over nor under has no entry in the offset table.
    if (direction != TaviTie::kOver && direction != TaviTie::kUnder) return 0;
    twobyte position = 0;
    if (!note.GetStaffInfo(&position, nullptr, nullptr)) return 0;
    // Even positions use entries 0 (over) and 1 (under), odd ones 2 and 3. A tie under the note at
    // position 3 gets 2 + 1 = 3.
    const int index = (position % 2 == 0 ? 0 : 2) + (direction == TaviTie::kUnder ? 1 : 0);
    *offset = m_config.sysVerticalOffsets[index];
    return 1;
}

tbool Sorrendel::FixUpBegSysTieEnd(TaviNotePtr& note, twobyte* changed) {
    // This switch governs the whole fix-up: without it, placement and vertical offset are not
    // touched either.
    if (!m_config.sysShowAccidental) return 1;
    if (note.EffectiveAlteration() == 0 && !m_config.sysWithoutAlteration) return 1;
    // The new bits are added to the note's present flags, which keeps the others.
    ufourbyte flags = note.GetNote().flags | kNoteAccidentalShown;
    if (m_config.sysParentheses) flags |= kNoteAccidentalParentheses;
    note.SetFlags(flags);
    TaviTie tie(note, 1, 0);
    if (m_config.sysSetPlacement) SetTiePlacement(tie, m_config.sysPlacement);
    twobyte vertical = 0;
    if (m_config.sysOffsetVertically && (!m_config.sysOnlyOuter || note.IsOuter()) &&
        SysStartOffset(note, tie, &vertical)) {
        // Both pairs get the same vertical value and no horizontal one, so the tie is shifted
        // without being tilted.
        tie.Offset(TaviTieOffsetSpec{{0, vertical}, {0, vertical}}, 1, 0);
    }
    if (!CommitTie(tie, note, "Sorrendel::FixUpBegSysTieEnd")) return 0;
    *changed = 1;
    return 1;
}

tbool Sorrendel::FixUpMidSysTieEnd(TaviNotePtr& note, twobyte* changed) {
    const ufourbyte flags = note.GetNote().flags;
    // With midOnlyParenthesized on, a shown accidental without parentheses stays; with it off, any
    // shown accidental is removed.
    if (m_config.midRemoveAccidental && (flags & kNoteAccidentalShownBit) &&
        ((flags & kNoteAccidentalParentheses) || !m_config.midOnlyParenthesized)) {
        // All the bits the system-start fix-up may have set are cleared together.
        note.SetFlags(flags & ~(kNoteAccidentalShown | kNoteAccidentalParentheses));
        *changed = 1;
    }
    if (!m_config.midRevertPosition && !m_config.midResetPlacement) return 1;
    TaviTie tie(note, 1, 0);
    // A tie without a stored record has nothing to revert, and committing it would only create
    // one.
    if (!tie.IsLoaded()) return 1;
    if (m_config.midRevertPosition) tie.RevertPositionToDefault();
    if (m_config.midResetPlacement) tie.localOptions = uint16_t(tie.localOptions & ~kPlacementBits);
    if (!CommitTie(tie, note, "Sorrendel::FixUpMidSysTieEnd")) return 0;
    *changed = 1;
    return 1;
}
