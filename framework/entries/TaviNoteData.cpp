// Note-level records, noteheads, the alteration a note shows, and the staff a note is shown on.
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "host/entry_details.h"
#include "host/functions.h"

#include <cstring>
#include <vector>

namespace {

constexpr twobyte kMaxInci = 0x7FFF;

// Whether the entry has a record of tag at incidence 0.
bool HasRecord(const TaviEntryPtr& entry, ufourbyte tag, fourbyte size) {
    // No buffer is passed: only the existence of the record is asked, not its content.
    return entry.LoadEntryDetail(tag, 0, nullptr, size, kHostInterfaceVersion) != 0;
}

} // namespace

tbool TaviEntryPtr::HasSpecialAlts() const {
    return HasRecord(*this, tag::TieStart, 30) || HasRecord(*this, tag::TieEnd, 30) ||
           HasRecord(*this, tag::DotAlts, sizeof(EDTDotMods));
}

tbool TaviEntryPtr::HasNoteDetails() const {
    return HasRecord(*this, tag::AccidentalMods, sizeof(EDTAccidentalMods2012)) ||
           HasRecord(*this, tag::NoteheadMods, sizeof(EDTNoteheadMods2012)) ||
           HasRecord(*this, tag::NoteAlts, sizeof(EDTAlter));
}

twobyte TaviNotePtr::Inst() const {
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    if (!frame) return 0;
    // The flag is tested first, so the records are searched only for a note marked as cross-staff.
    // A marked note without a record still counts as being on the frame's staff.
    if (!HasFlag(kNoteCrossStaff, 0)) return frame->staff;
    TaviCrossStaff cross(entry);
    return cross.LoadForNote(*this, 0) ? cross.targetStaff : frame->staff;
}

tbool TaviNotePtr::LoadNoteData(ufourbyte tag, void* buffer, fourbyte size) const {
    // A record begins with the two-byte ID of its note, so a smaller buffer could not be matched.
    if (!IsValid() || !buffer || size < 2) return 0;
    const twobyte id = GetNoteID();
    // The records of all notes of the entry share one series of incidences. With note IDs 3, 5, 5
    // a search for 5 stops at incidence 1. Each try reads into the caller's buffer, so after a
    // miss it can hold another note's record.
    for (twobyte inci = 0; inci < kMaxInci; ++inci) {
        if (!entry.LoadEntryDetail(tag, inci, buffer, size, kHostInterfaceVersion)) return 0;
        twobyte recordID = 0;
        std::memcpy(&recordID, buffer, sizeof recordID);
        if (recordID == id) return 1;
    }
    return 0;
}

tbool TaviNotePtr::LoadCreateNoteData(ufourbyte tag, void* buffer, fourbyte size) const {
    if (LoadNoteData(tag, buffer, size)) return 1;
    if (!IsValid() || !buffer || size < 2) return 0;
    // The failed search may have left another note's record in the buffer; the new one must start
    // from zeros, with only the note ID set.
    std::memset(buffer, 0, size_t(size));
    const twobyte id = GetNoteID();
    std::memcpy(buffer, &id, sizeof id);
    return entry.CreateEntryDetail(tag, buffer, size, -1, kHostInterfaceVersion);
}

ufourbyte TaviNotePtr::GetNotehead() const {
    TaviNoteheadMods mods(entry);
    return mods.LoadForNote(*this, 0) ? mods.GetNoteheadChar() : 0;
}

tbool TaviNotePtr::SetNoteheadTo(ufourbyte character) {
    TaviNoteheadMods mods(entry);
    // A miss is fine here: the wrapper is then blank and the commit writes a new record. If the
    // change leaves a loaded record empty, CommitForNote deletes it.
    mods.LoadForNote(*this, 0);
    mods.SetNoteheadCharTo(character);
    return mods.CommitForNote(*this);
}
