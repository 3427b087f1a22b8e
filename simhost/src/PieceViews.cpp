/*
 * Cuts whole records into 12-byte pieces and joins them again on demand, so that the pieces are
 * the only stored copy. The public functions look up the form of a tag with FormOf and then work
 * on its piece tag through ViewRecords; an unknown tag gives nullopt or false. Reading, storing
 * and deleting treat a number as present when its piece at incidence 0 is there. Pieces are
 * written one by one without rollback, so a failed store or delete can leave a run partly changed.
 */
#include "PieceViews.h"

#include "host/types.h"

#include <algorithm>

namespace simhost {

namespace {

struct PieceForm {
    uint32_t whole;  // the tag the host answers whole
    uint32_t pieces; // the tag it keeps the pieces under
    size_t size;     // bytes of the whole record
};

constexpr size_t kPieceBytes = 12;
constexpr PieceForm kForms[] = {
    {MakeTag("O\x02oc"), MakeTag("otoc"), 24},
    {MakeTag("SOFN"), MakeTag("otFN"), 1036},
};

const PieceForm* FormOf(uint32_t tag) {
    for (const PieceForm& form : kForms)
        if (form.whole == tag) return &form;
    return nullptr;
}

// Rounds up: 1036 bytes need 87 pieces, since 86 hold 1032 and the last takes the remaining 4.
size_t PieceCount(size_t bytes) {
    return (bytes + kPieceBytes - 1) / kPieceBytes;
}

RecordKey PieceKey(uint32_t number, uint32_t incidence) {
    return RecordKey{{number, incidence, 0}};
}

std::optional<RecordBytes> Joined(const ViewRecords& records, const PieceForm& form, uint32_t number) {
    if (!records.Find(form.pieces, PieceKey(number, 0))) return std::nullopt;
    RecordBytes whole;
    for (uint32_t incidence = 0; incidence < PieceCount(form.size); ++incidence) {
        const RecordBytes* piece = records.Find(form.pieces, PieceKey(number, incidence));
        if (!piece) break;
        // A piece longer than 12 bytes is cut; a shorter one adds only what it has, so the pieces
        // after it move up in the joined record.
        whole.insert(whole.end(), piece->begin(),
                     piece->begin() + std::ptrdiff_t(std::min(piece->size(), kPieceBytes)));
    }
    // Cuts the surplus of the last piece (87 pieces give 1044 bytes, 1036 remain) or fills with
    // zeros after a gap in the run.
    whole.resize(form.size, 0);
    return whole;
}

// The number of the next (forward) or previous piece run, or of the first one.
std::optional<uint32_t> NumberBeyond(const ViewRecords& records, const PieceForm& form, uint32_t number, bool forward,
                                     bool fromStart) {
    // Going forward starts behind the number's own pieces and going backward starts at its first
    // one, so the step leaves the current run instead of landing on another piece of it.
    RecordKey key = fromStart ? RecordKey{} : PieceKey(number, forward ? kNewIncidence : 0);
    const RecordBytes* found = fromStart ? records.First(form.pieces, key)
                               : forward ? records.Next(form.pieces, key)
                                         : records.Previous(form.pieces, key);
    if (!found) return std::nullopt;
    return key.fields[0];
}

// The number a create with the host's choice gets: one above the highest run (1 when none).
std::optional<uint32_t> NewNumber(const ViewRecords& records, const PieceForm& form) {
    // Stepping back from kNewNumber finds the highest number in use.
    const auto last = NumberBeyond(records, form, kNewNumber, false, false);
    if (!last) return 1;
    // kNewNumber itself is never handed out, because StorePieceView takes it as the request for a
    // new number.
    if (*last + 1 >= kNewNumber) return std::nullopt;
    return *last + 1;
}

bool WritePieces(ViewRecords& records, const PieceForm& form, uint32_t number, const RecordBytes& bytes) {
    const size_t size = std::min(bytes.size(), form.size);
    // Empty bytes still give one zero piece; without it the number would have no first piece and
    // would count as missing.
    const uint32_t count = uint32_t(std::max<size_t>(PieceCount(size), 1));
    for (uint32_t incidence = 0; incidence < count; ++incidence) {
        const size_t at = incidence * kPieceBytes;
        RecordBytes piece(kPieceBytes, 0);
        // For 1036 bytes, the piece at incidence 86 starts at 1032 and receives 4 bytes; its other
        // 8 stay 0.
        if (at < size) std::copy_n(bytes.begin() + std::ptrdiff_t(at), std::min(kPieceBytes, size - at), piece.begin());
        RecordKey key = PieceKey(number, incidence);
        const bool written = records.Find(form.pieces, key) ? records.Save(form.pieces, key, piece)
                                                            : records.Create(form.pieces, key, piece);
        if (!written) return false;
    }
    // Deleting a piece moves the later ones down: the one at count is deleted until none is left.
    while (records.Find(form.pieces, PieceKey(number, count)))
        if (!records.Delete(form.pieces, PieceKey(number, count))) return false;
    return true;
}

} // namespace

bool IsPieceViewTag(uint32_t tag) {
    return FormOf(tag) != nullptr;
}

std::optional<RecordBytes> PieceView(const ViewRecords& records, uint32_t tag, const RecordKey& key) {
    const PieceForm* form = FormOf(tag);
    if (!form || key.fields[1] != 0) return std::nullopt;
    return Joined(records, *form, key.fields[0]);
}

std::optional<RecordBytes> PieceViewStep(const ViewRecords& records, uint32_t tag, RecordKey& key, bool forward,
                                         bool fromStart) {
    const PieceForm* form = FormOf(tag);
    if (!form) return std::nullopt;
    const auto number = NumberBeyond(records, *form, key.fields[0], forward, fromStart);
    if (!number) return std::nullopt;
    key = PieceKey(*number, 0);
    return Joined(records, *form, *number);
}

bool StorePieceView(ViewRecords& records, uint32_t tag, RecordKey& key, const RecordBytes& bytes, bool create) {
    const PieceForm* form = FormOf(tag);
    if (!form) return false;
    std::optional<uint32_t> number = key.fields[0];
    if (create && *number == kNewNumber) number = NewNumber(records, *form);
    if (!number) return false;
    const bool exists = records.Find(form->pieces, PieceKey(*number, 0)) != nullptr;
    // One comparison covers both refusals: a create of a number that exists and a save of one that
    // does not.
    if (create == exists || !WritePieces(records, *form, *number, bytes)) return false;
    // Tells the caller which number a create chose; after a failure the key is unchanged.
    key = PieceKey(*number, 0);
    return true;
}

bool DeletePieceView(ViewRecords& records, uint32_t tag, const RecordKey& key) {
    const PieceForm* form = FormOf(tag);
    if (!form || !records.Find(form->pieces, PieceKey(key.fields[0], 0))) return false;
    // Incidence 0 is deleted again and again because the later pieces move down into it.
    while (records.Find(form->pieces, PieceKey(key.fields[0], 0)))
        if (!records.Delete(form->pieces, PieceKey(key.fields[0], 0))) return false;
    return true;
}

} // namespace simhost
