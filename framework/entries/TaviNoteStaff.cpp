// Notes on the staff: the written pitch under the staff's transposition, staff positions of notes
// and rests, ledger lines.
#include "entries/TaviLayer.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviPercussionNoteDef.h"
#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviClef.h"
#include "score/TaviKeySignature.h"
#include "score/TaviMeas.h"
#include "score/TaviStaff.h"

namespace {

// Fields of a staff's transposition word (all signed).
int SignedBits(int value, int width) {
    // Bits above the field are masked off, so callers only shift. The sign bit counts negative:
    // for width 4, 0xF gives 7 - 8 = -1 and 0x7 gives 7.
    const int sign = 1 << (width - 1);
    return (value & (sign - 1)) - (value & sign);
}
int SimpleInterval(utwobyte word) {
    return int8_t(word & 0xFF);
}
int SimpleAlteration(utwobyte word) {
    return SignedBits(word >> 8, 4);
}
int KeyFormInterval(utwobyte word) {
    return SignedBits(word >> 6, 6);
}
int KeyFormKeyChange(utwobyte word) {
    return SignedBits(word, 6);
}

// The rest position a staff stores for a notated duration: four signed bytes in two words.
twobyte StoredRestPosition(const TaviStaff& staff, twobyte duration) {
    // Durations of 8192 and up use the low byte of word 0, 4096 to 8191 its high byte, 2048 to
    // 4095 the low byte of word 1, and shorter ones its high byte.
    const int word = duration >= 4096 ? 0 : 1;
    const bool highByte = (duration >= 4096 && duration < 8192) || duration < 2048;
    const utwobyte value = staff.restPositions[word];
    return int8_t(highByte ? value >> 8 : value & 0xFF);
}

// The key C major moves to by a signed number of diatonic steps.
utwobyte KeyOfInterval(int interval) {
    // The lookup gets the size of the interval only. For a downward one the low byte of the key is
    // negated and the high byte kept, so a low byte of 2 becomes 0xFE.
    const utwobyte key = TaviKeySignature(0).KeyOfTCD(twobyte(interval < 0 ? -interval : interval));
    if (interval >= 0) return key;
    return utwobyte((key & 0xFF00) | uint8_t(-int8_t(key & 0xFF)));
}

// The position the percussion layout of a percussion staff gives the note's percussion code;
// false when the staff is not a percussion staff, the note has no code or the layout has no
// definition for it (the note then sits where its pitch puts it).
bool PercussionPosition(TaviStaff staff, const TaviNotePtr& note, twobyte& position) {
    // position is written only on success, so the caller can fall back to the pitch after a false.
    if (!(staff.staffFlags & kStaffPercussion) || !staff.DrumStaff().IsLoaded()) return false;
    TaviPercNoteCode code(note.GetEntryPtr());
    if (!code.LoadForNote(note, 0)) return false;
    TaviPercussionNoteDef definition(staff.DrumStaff().drumLibrary);
    if (!definition.LoadForCode(code.code)) return false;
    position = definition.StaffPosition();
    return true;
}

} // namespace

twobyte TaviNotePtr::TCDNormal(twobyte* alteration) const {
    if (!IsValid()) return 0;
    const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
    TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    const TaviStaff staff = Staff();
    const utwobyte word = staff.transposition;
    if (word == 0 || staff.IsDisplayConcertPitch()) return TCDNormalConcert(alteration);
    // Only the step is taken here, because the alteration has to be worked out against another key
    // below.
    const twobyte concert = TCDNormalConcert(nullptr);
    if (word & kTransposeSimple) {
        const int interval = SimpleInterval(word);
        if (alteration) {
            // The note is measured against the key the interval leads to, then the word's own
            // alteration, bits 8 to 11, is added.
            GetTCDNormal(KeyOfInterval(interval), alteration);
            *alteration = twobyte(*alteration + SimpleAlteration(word));
        }
        return twobyte(concert + interval);
    }
    const TaviKeySignature concertKey(FX_GetKeySig(frame.measure, Inst(), 0, 0, kHostInterfaceVersion));
    const utwobyte shownKey = FX_GetKeySig(frame.measure, Inst(), 1, 0, kHostInterfaceVersion);
    const TaviKeySignature displayed(shownKey);
    // The difference between the key the transposition leads to and the key shown is non-zero when
    // the shown key is respelled. With 5 sharps, a change of +2 and 5 flats shown it is 5 + 2 + 5
    // = 12, and a circle of 12 steps moves the note one more step up.
    const int fifths = concertKey.NumberOfAccidentals() + KeyFormKeyChange(word) - displayed.NumberOfAccidentals();
    const int circle = displayed.NumberOfStepsInCircleOfFifths();
    if (alteration) GetTCDNormal(shownKey, alteration);
    // The division truncates, so less than a full circle adds nothing; the test on circle keeps a
    // zero from being divided by.
    return twobyte(concert + KeyFormInterval(word) + (circle > 0 ? fifths / circle : 0));
}

tbool TaviNotePtr::GetStaffInfo(twobyte* staffPos, twobyte* onLine, twobyte* staffRefPos) const {
    if (!entry.IsValid()) return TaviAppError("TaviNotePtr::GetStaffInfo", "m_pEntry is Null.").Raise();
    // An entry without notes is placed as a rest, so for it the note itself need not be valid.
    const bool restLike = !entry.IsNote() || entry.GetNoteCount() == 0;
    if (!restLike && !IsValid()) return TaviAppError("TaviNotePtr::GetStaffInfo", "TaviNotePtr is Null.").Raise();
    TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    const TaviClef clef(Inst(), entry.GetTGFPtr().GetTGF()->measure, entry.GetStaffEllDur());
    if (Tavi::ErrorPending()) return 0;
    const TaviStaff staff = Staff();
    if (Tavi::ErrorPending()) return 0;
    twobyte position = 0;
    if (restLike) {
        const TaviLayer layer(entry.GetTGFPtr().GetTGF()->layer);
        if (Tavi::ErrorPending()) return 0;
        // Rests take neither clef nor transposition into account, only the staff's stored position
        // and the layer's offset.
        position = twobyte(StoredRestPosition(staff, entry.GetDuration()) + layer.RestOffset(entry));
    } else if (!PercussionPosition(staff, *this, position)) {
        // The percussion layout has been tried first. Alternate notation 2 puts every remaining
        // note on the stem reversal position, whatever its pitch.
        position = staff.AltNotationType() == 2 ? staff.stemReversal : twobyte(TCDNormal(nullptr) + clef.MiddleCPos());
    }
    // Null outputs are skipped, and on failure none has been written.
    if (staffPos) *staffPos = position;
    if (onLine) *onLine = staff.IsLineInStaff(position);
    if (staffRefPos) *staffRefPos = staff.stemReversal;
    return 1;
}

// A failure also answers 0, which can be a real position; GetStaffInfo tells the two apart.
twobyte TaviNotePtr::GetStaffPos(twobyte* staffRefPos) const {
    twobyte position = 0;
    return GetStaffInfo(&position, nullptr, staffRefPos) ? position : twobyte(0);
}

tbool TaviNotePtr::HasLedgerLine(const TaviStaff& staff) const {
    if (entry.HasFlag(kEntry2NoLedgerLines, 0, 1)) return 0;
    twobyte position = 0;
    if (!GetStaffInfo(&position, nullptr, nullptr)) return 0;
    const twobyte distance = staff.DistanceFromStaff(position, nullptr);
    // One step beyond the staff on either side still needs no ledger line; two steps do.
    return distance > 1 || distance < -1;
}

tbool TaviNotePtr::HasLedgerLine() const {
    return HasLedgerLine(Staff());
}

twobyte TaviNotePtr::EffectiveAlteration() const {
    if (!IsValid()) return 0;
    const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
    TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    const TaviStaff staff = Staff();
    twobyte first = 0, second = 0;
    TaviMeas(utwobyte(frame.measure), 1).GetKeylessAttributes(Inst(), first, second);
    const bool keyless = (staff.keyless & 1) || first != 0;
    const bool simple = (staff.transposition & kTransposeSimple) != 0;
    const bool concert = staff.IsDisplayConcertPitch();
    const EXNOTE note = GetNote();
    twobyte alteration = note.alteration;
    const auto keyOfMeasure = [&](tbool transposed) {
        return FX_GetKeySig(frame.measure, Inst(), transposed, 0, kHostInterfaceVersion);
    };
    // This case comes before the keyless test, so a simple transposition shown as written decides
    // the alteration on keyless staves too.
    if (simple && !concert) {
        GetTCDNormal(KeyOfInterval(SimpleInterval(staff.transposition)), &alteration);
        return twobyte(alteration + SimpleAlteration(staff.transposition));
    }
    if (!keyless) return note.alteration;
    // Without a key signature to rely on, the alteration is worked out against the measure's key:
    // the concert one in concert display, otherwise the transposed one.
    GetTCDNormal(keyOfMeasure(concert ? 0 : 1), &alteration);
    return alteration;
}
