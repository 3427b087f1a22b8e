/*
 * Builds option pages from fields scattered over four host records and writes them back. Each page
 * has a table of PageField rows; loading copies row by row from the records to the page, and
 * committing goes the other way over freshly loaded records, so that fields without a row keep the
 * host's values. A new field on a simple page therefore needs only a row in its table. The tuplet
 * and music character pages also hold a host record of their own, which they load and commit
 * beside the table and pass on as a separate serialized field.
 */
#include "records/TaviPseudoPref.h"

#include "records/TaviMiscDocPrefs.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>

namespace {

// The host records the pages gather from, in the order a commit writes them.
enum class Source : uint8_t { Distance, Size, Misc, MusicChars };
constexpr std::array kSources = {Source::Distance, Source::Size, Source::Misc, Source::MusicChars};

// How a field is converted between record and page. Word and Long are plain copies; the other
// kinds need different work in each direction, so GatherField and ScatterField must be changed
// together.
enum class Kind : uint8_t {
    Word,          // a 16-bit field
    Long,          // a 32-bit field
    Bit,           // one bit of a shared 16-bit flag word, held on the page as a truth value
    WordWithout,   // a 16-bit flag word without the bits of mask (another page's)
    LowHalfOfLong, // the low half of a 32-bit field, written back zero-extended
};

// One field of a page: where it lies on the page and in which host record.
struct PageField {
    size_t page;   // byte offset in the page structure
    Source source; // host record
    size_t record; // byte offset in the host record
    Kind kind;
    utwobyte mask; // Bit and WordWithout
};

constexpr PageField Word(size_t page, Source source, size_t record) {
    return {page, source, record, Kind::Word, 0};
}
constexpr PageField Long(size_t page, Source source, size_t record) {
    return {page, source, record, Kind::Long, 0};
}
// The source is fixed to Misc because the flag words that pages share lie in that record.
constexpr PageField Bit(size_t page, size_t record, utwobyte mask) {
    return {page, Source::Misc, record, Kind::Bit, mask};
}

#define PAGE(T, f) offsetof(T, f)
#define DP(f) offsetof(EDTDistancePrefs, f)
#define SI(f) offsetof(EDTSizePrefs, f)
#define MS(f) offsetof(EDTMiscDocPrefs, f)
#define MC(f) offsetof(EDTMusicCharsPrefs2012, f)

// n consecutive 16-bit fields.
template <size_t N> constexpr std::array<PageField, N> Words(size_t page, Source source, size_t record) {
    std::array<PageField, N> fields{};
    // Words<3>(0, source, r) gives the page offsets 0, 2, 4 and the record offsets r, r + 2, r +
    // 4. The fields must therefore follow each other without gaps, and in the same order, in both
    // structures.
    for (size_t i = 0; i < N; ++i)
        fields[i] = Word(page + 2 * i, source, record + 2 * i);
    return fields;
}

template <size_t... N> constexpr auto Join(const std::array<PageField, N>&... parts) {
    std::array<PageField, (N + ...)> all{};
    // Counts the rows placed so far. For kDotFields the four Distance rows fill indexes 0 to 3,
    // then at is 4 and the Misc row goes there.
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
    return all;
}

using P = Source;

constexpr auto kAcciFields = Words<4>(0, P::Distance, DP(acci0));
constexpr auto kDotFields =
    Join(Words<4>(0, P::Distance, DP(dot0)), std::array{Word(PAGE(TaviPseudoDotPrefs, dot4), P::Misc, MS(dot4))});
// The literal page offsets follow the field sizes: the Long at 4 fills bytes 4 to 7, so the next
// word lies at 8, and the Long at 12 ends at 15.
constexpr auto kBarlineFields = Join(std::array{Word(0, P::Distance, DP(barline0)), Word(2, P::Distance, DP(barline1)),
                                                Long(4, P::Distance, DP(barline2)), Word(8, P::Size, SI(barline3)),
                                                Word(10, P::Size, SI(barline4)), Long(12, P::Size, SI(barline5))},
                                     Words<7>(PAGE(TaviPseudoBarlinePrefs, barlineMisc), P::Misc, MS(barline6)));
// The beamOptions word is shared with the stems page. The row at 12 leaves out kBeamStemsPageFlag,
// which kStemsFields carries as a Bit row, so neither page overwrites the other's part.
constexpr std::array kBeamFields = {
    Word(0, P::Distance, DP(beamSeparation)),
    Word(2, P::Distance, DP(beam1)),
    Long(4, P::Size, SI(beamWidth)),
    Word(8, P::Size, SI(beam3)),
    Word(10, P::Misc, MS(beamStyle)),
    PageField{12, P::Misc, MS(beamOptions), Kind::WordWithout, kBeamStemsPageFlag},
    Word(14, P::Misc, MS(beamSlope)),
};
// The clef, key signature and time signature pages each own one bit of signatureOptions, picked by
// their masks; committing one page keeps the bits of the other two.
constexpr auto kClefFields =
    Join(Words<3>(0, P::Distance, DP(clefChangeOffset)),
         Words<3>(PAGE(TaviPseudoClefPrefs, clefOnlyOnFirstSystem), P::Misc, MS(clefOnlyOnFirstSystem)),
         std::array{Bit(PAGE(TaviPseudoClefPrefs, clefSignatureFlag), MS(signatureOptions), kSignatureClefPage)});
constexpr auto kGraceNoteFields = Join(std::array{Word(0, P::Distance, DP(grace0))},
                                       Words<3>(PAGE(TaviPseudoGraceNotePrefs, grace1), P::Size, SI(grace1)),
                                       Words<2>(PAGE(TaviPseudoGraceNotePrefs, grace4), P::Misc, MS(grace4)));
constexpr auto kKeySigFields =
    Join(Words<4>(0, P::Distance, DP(keySig0)), Words<5>(PAGE(TaviPseudoKeySigPrefs, keySigMisc), P::Misc, MS(keySig4)),
         std::array{Bit(PAGE(TaviPseudoKeySigPrefs, keySignatureFlag), MS(signatureOptions), kSignatureKeyPage)});
constexpr auto kLinesFields =
    Join(Words<7>(0, P::Size, SI(lines0)), std::array{Long(PAGE(TaviPseudoLinesPrefs, lines7), P::Size, SI(lines7)),
                                                      Word(PAGE(TaviPseudoLinesPrefs, lines8), P::Misc, MS(lines8)),
                                                      Long(PAGE(TaviPseudoLinesPrefs, lines9), P::Misc, MS(lines9)),
                                                      Long(PAGE(TaviPseudoLinesPrefs, lines10), P::Misc, MS(lines10))});
constexpr auto kNotesRestsFields =
    Join(Words<2>(0, P::Distance, DP(notesRests0)),
         Words<3>(PAGE(TaviPseudoNotesRestsPrefs, notesRestsMisc), P::Misc, MS(notesRests2)),
         Words<5>(PAGE(TaviPseudoNotesRestsPrefs, notesRestsChars), P::MusicChars, MC(notesRests5)));
constexpr auto kStemsFields =
    Join(std::array{Long(0, P::Distance, DP(stem0))}, Words<5>(PAGE(TaviPseudoStemsPrefs, stems), P::Size, SI(stems1)),
         std::array{Bit(PAGE(TaviPseudoStemsPrefs, stemsBeamFlag), MS(beamOptions), kBeamStemsPageFlag),
                    Word(PAGE(TaviPseudoStemsPrefs, stems6), P::Misc, MS(stems6))});
constexpr auto kTextFields = Words<3>(0, P::Misc, MS(text0));
// The three music characters are 32-bit fields in the host record but 16-bit words on the page,
// hence LowHalfOfLong.
constexpr auto kTimeSigFields = Join(
    Words<5>(0, P::Distance, DP(timeSig0)),
    std::array{
        Word(PAGE(TaviPseudoTimeSigPrefs, timeSig5), P::Misc, MS(timeSig5)),
        Word(PAGE(TaviPseudoTimeSigPrefs, timeSig6), P::Misc, MS(timeSig6)),
        PageField{PAGE(TaviPseudoTimeSigPrefs, timeSigCut), P::MusicChars, MC(timeSigCut), Kind::LowHalfOfLong, 0},
        Word(PAGE(TaviPseudoTimeSigPrefs, timeSig7), P::Misc, MS(timeSig7)),
        PageField{PAGE(TaviPseudoTimeSigPrefs, timeSigPlus), P::MusicChars, MC(timeSigPlus), Kind::LowHalfOfLong, 0},
        Bit(PAGE(TaviPseudoTimeSigPrefs, timeSignatureFlag), MS(signatureOptions), kSignatureTimePage),
        PageField{PAGE(TaviPseudoTimeSigPrefs, timeSigCommon), P::MusicChars, MC(timeSigCommon), Kind::LowHalfOfLong,
                  0}});
constexpr auto kTupletFields =
    Join(Words<2>(0, P::Distance, DP(tupletStemUpOffset)),
         std::array{Word(PAGE(TaviPseudoTupletPrefs, tupletBracketThickness), P::Size, SI(tupletBracketThickness))});
constexpr auto kMusicCharsFields = Words<3>(0, P::Distance, DP(musicChars0));

#undef PAGE
#undef DP
#undef SI
#undef MS
#undef MC

// The host records of the current document that the pages read (number 0 of each).
class HostRecords {
public:
    // MusicChars leaves the switch for the final return, so every path yields a reference.
    TaviEnigmaData& Of(Source source) {
        switch (source) {
        case Source::Distance:
            return distance;
        case Source::Size:
            return size;
        case Source::Misc:
            return misc;
        case Source::MusicChars:
            break;
        }
        return musicChars;
    }

    // Reads a record afresh (a record wrapper keeps what it once loaded).
    tbool Load(Source source) {
        Of(source).SetLoaded(0);
        return Of(source).Load();
    }
    // Commits a record the host holds (a preference is saved, never created).
    tbool Commit(Source source) {
        Of(source).SetLoaded(1);
        return Of(source).Commit();
    }

private:
    TaviPrefTemplate<EDTDistancePrefs, tag::DistancePrefs> distance{0};
    TaviPrefTemplate<EDTSizePrefs, tag::SizePrefs> size{0};
    // Not the plain template: its Load also fetches the special part extraction list from the part
    // options, so a page commit writes that list along with its own fields.
    TaviMiscDocPrefs misc;
    TaviPrefTemplate<EDTMusicCharsPrefs2012, tag::MusicCharsPrefs> musicChars{0};
};

// Fields are reached by byte offset, so they are copied with memcpy rather than read through a
// cast pointer, which would break the aliasing rules.
utwobyte Get16(const void* base, size_t offset) {
    utwobyte value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
    return value;
}
void Put16(void* base, size_t offset, utwobyte value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}
void Copy(void* to, size_t toOffset, const void* from, size_t fromOffset, size_t bytes) {
    std::memcpy(static_cast<unsigned char*>(to) + toOffset, static_cast<const unsigned char*>(from) + fromOffset,
                bytes);
}

void GatherField(const PageField& field, const void* record, void* page) {
    switch (field.kind) {
    case Kind::Word:
        return Copy(page, field.page, record, field.record, 2);
    case Kind::Long:
        return Copy(page, field.page, record, field.record, 4);
    case Kind::Bit:
        // The page gets a truth value, not the mask: a flag word 0x0006 with mask 0x0004 gives 1,
        // and 0x0002 gives 0.
        return Put16(page, field.page, (Get16(record, field.record) & field.mask) ? 1 : 0);
    case Kind::WordWithout:
        // With mask 0x0004 a record word 0x0007 appears on the page as 0x0003.
        return Put16(page, field.page, Get16(record, field.record) & utwobyte(~field.mask));
    case Kind::LowHalfOfLong: {
        ufourbyte value;
        std::memcpy(&value, static_cast<const unsigned char*>(record) + field.record, sizeof value);
        // The cast drops the upper half: 0x00010043 becomes 0x0043.
        return Put16(page, field.page, utwobyte(value));
    }
    }
}

void ScatterField(const PageField& field, const void* page, void* record) {
    // Both words are read for every kind to keep the cases short; Word and Long ignore them and
    // copy directly.
    const utwobyte pageWord = Get16(page, field.page);
    const utwobyte recordWord = Get16(record, field.record);
    switch (field.kind) {
    case Kind::Word:
        return Copy(record, field.record, page, field.page, 2);
    case Kind::Long:
        return Copy(record, field.record, page, field.page, 4);
    case Kind::Bit:
        // Any non-zero page value sets the bit, and the rest of the word stays. With mask 0x0004 a
        // record word 0x0003 becomes 0x0007 when the page holds 1, and stays 0x0003 when it holds
        // 0.
        return Put16(record, field.record,
                     pageWord ? utwobyte(recordWord | field.mask) : utwobyte(recordWord & ~field.mask));
    case Kind::WordWithout:
        // The masked bits come from the record and all others from the page. With mask 0x0004,
        // page 0x0009 and record 0x0006 give 0x000D: the record's 0x0004 is kept, its 0x0002 is
        // replaced by the page's zero.
        return Put16(record, field.record, utwobyte((pageWord & ~field.mask) | (recordWord & field.mask)));
    case Kind::LowHalfOfLong: {
        const ufourbyte value = pageWord;
        // All four bytes are written, so the upper half of the record's field becomes zero.
        std::memcpy(static_cast<unsigned char*>(record) + field.record, &value, sizeof value);
        return;
    }
    }
}

// Lets a page skip records it has no rows for, so that a record it does not need cannot make it
// fail.
bool Uses(std::span<const PageField> fields, Source source) {
    for (const auto& field : fields)
        if (field.source == source) return true;
    return false;
}

// The source must have been loaded into records first; rows of other sources are passed over.
void Gather(std::span<const PageField> fields, Source source, HostRecords& records, void* page) {
    for (const auto& field : fields)
        if (field.source == source) GatherField(field, records.Of(source).DataBuffer(), page);
}

void Scatter(std::span<const PageField> fields, Source source, const void* page, HostRecords& records) {
    for (const auto& field : fields)
        if (field.source == source) ScatterField(field, page, records.Of(source).DataBuffer());
}

// Loads every record the page uses and copies its fields onto the page; the page is left as it
// was when a record does not load.
tbool LoadPage(std::span<const PageField> fields, void* page) {
    HostRecords records;
    // All loads run in a loop of their own before the first Gather. Merging the two loops would
    // leave a half-filled page when a later record fails.
    for (const Source source : kSources)
        if (Uses(fields, source) && !records.Load(source)) return 0;
    for (const Source source : kSources)
        Gather(fields, source, records, page);
    return 1;
}

// Loads the records again, writes the page's fields over them and commits them in order.
// oneAtATime loads, writes and commits each record before the next.
tbool CommitPage(std::span<const PageField> fields, const void* page, bool oneAtATime) {
    HostRecords records;
    // Without oneAtATime every load comes before the first commit, so a record that does not load
    // stops the page before anything is written. With it, a load can fail after earlier records
    // have been committed.
    if (!oneAtATime) {
        for (const Source source : kSources)
            if (Uses(fields, source) && !records.Load(source)) return 0;
    }
    for (const Source source : kSources) {
        if (!Uses(fields, source)) continue;
        if (oneAtATime && !records.Load(source)) return 0;
        // Runs on the copy just loaded, so only this page's fields differ from what the host
        // holds.
        Scatter(fields, source, page, records);
        // The first failure ends the walk; records earlier in kSources have been committed by then
        // and stay so.
        if (!records.Commit(source)) return 0;
    }
    return 1;
}

// A page's Load: the gathered page, marked loaded.
template <class Page> tbool LoadInto(Page& page, std::span<const PageField> fields) {
    // On failure the page's loaded mark is left as it was.
    if (!LoadPage(fields, page.DataBuffer())) return 0;
    page.SetLoaded(1);
    return 1;
}

// The 16-bit word at index of a small generic preference.
template <class Item> void SetItemWord(Item& item, int index, twobyte value) {
    // The index counts words, not bytes: index 4 is byte offset 8. The caller must keep it inside
    // the item's buffer, as nothing here checks it.
    Put16(item.DataBuffer(), size_t(index) * 2, utwobyte(value));
}
template <class Item> twobyte ItemWord(const Item& item, int index) {
    return twobyte(Get16(item.DataBuffer(), size_t(index) * 2));
}

using TupletItem56 = TaviGenericPrefItem<56, 0, 4>;
using TupletItem23 = TaviGenericPrefItem<23, 0, 5>;
constexpr int kTupletItem56Word = 4;
constexpr int kTupletItem23Word = 5;

// Reads a generic item afresh and sets its word; answers the commit.
template <class Item> tbool CommitItemWord(int index, twobyte value) {
    // A new item is loaded for each commit, so its other words go back as the host holds them. If
    // it does not load, nothing is written.
    Item item;
    if (!item.Load()) return 0;
    SetItemWord(item, index, value);
    return item.Commit();
}

} // namespace

// ---- The simple pages ----

#define TAVI_PAGE_LOAD_COMMIT(Class, fields, oneAtATime)                                                               \
    tbool Class::Load() {                                                                                              \
        return LoadInto(*this, fields);                                                                                \
    }                                                                                                                  \
    tbool Class::Commit() {                                                                                            \
        return CommitPage(fields, DataBuffer(), oneAtATime);                                                           \
    }
// The last argument is oneAtATime. The two pages with MusicChars rows, notes and rests and time
// signatures, pass true and finish each record before loading the next; the others load all their
// records first.
TAVI_PAGE_LOAD_COMMIT(TaviAcciPrefs, kAcciFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviDotPrefs, kDotFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviBarlinePrefs, kBarlineFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviBeamPrefs, kBeamFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviClefPrefs, kClefFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviGraceNotePrefs, kGraceNoteFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviKeySigPrefs, kKeySigFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviLinesPrefs, kLinesFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviStemsPrefs, kStemsFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviTextPrefs, kTextFields, false)
TAVI_PAGE_LOAD_COMMIT(TaviNotesRestsPrefs, kNotesRestsFields, true)
TAVI_PAGE_LOAD_COMMIT(TaviTimeSigPrefs, kTimeSigFields, true)
#undef TAVI_PAGE_LOAD_COMMIT

// ---- Tuplets ----

tbool TaviTupletPrefs::Load() {
    record.SetLoaded(0);
    // The record and the page fields are required. The two generic items read below are optional:
    // when one does not load, the value already held stays and Load still answers 1.
    if (!record.Load() || !LoadInto(*this, kTupletFields)) return 0;
    TupletItem56 item56;
    // Has to follow record.Load, because it replaces the bracketMode in the loaded record with the
    // item's word.
    if (item56.Load()) record.bracketMode = ItemWord(item56, kTupletItem56Word);
    TupletItem23 item23;
    if (item23.Load()) tupletItem23 = ItemWord(item23, kTupletItem23Word);
    return 1;
}

tbool TaviTupletPrefs::Commit() {
    // Taken before the record is committed, so item 56 receives the value held on entry whatever
    // the commit does to the buffer.
    const twobyte bracketMode = record.bracketMode;
    record.SetLoaded(1);
    // The order is record, page fields, item 56, item 23. Each step runs only when the one before
    // succeeded, and what was already written stays written.
    if (!record.Commit() || !CommitPage(kTupletFields, DataBuffer(), false)) return 0;
    if (!CommitItemWord<TupletItem56>(kTupletItem56Word, bracketMode)) return 0;
    return CommitItemWord<TupletItem23>(kTupletItem23Word, tupletItem23);
}

namespace {
constexpr twobyte kTupletRecordField = 2;
// The limit is inclusive: version 0x09FFFFFF is still treated as lacking the field, and 0x0A000000
// is the first that keeps it.
constexpr ufourbyte kLastLayoutWithoutBracketMode = 0x09FFFFFF;
} // namespace

fourbyte TaviTupletPrefs::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kTupletRecordField) return 0;
    const fourbyte needed = record.GetSerializedSize();
    // A null buffer asks for the size, so a caller can call once to learn it and again to get the
    // bytes. In the second call 0 means failure.
    if (!out) return needed;
    return record.GetSerialized(out, size, 0) ? needed : 0;
}

tbool TaviTupletPrefs::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kTupletRecordField || !record.PutSerialized(in, size)) return 0;
    // Checked only after PutSerialized has taken the data in. For an old layout bracketMode is set
    // to 0, so no leftover value is taken for a stored one, and the record is then changed to the
    // current interface version.
    if (record.GetVersion() <= kLastLayoutWithoutBracketMode) {
        record.bracketMode = 0;
        record.ChangeToStruct(kHostInterfaceVersion);
    }
    return 1;
}

tbool TaviTupletPrefs::PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                                           TaviEnigmaCache&) {
    // The cache is not used: the record is held in this object, so the data goes straight into it.
    return PutSerializedDependentStruct(n, version, in, size);
}

// ---- Music characters ----

tbool TaviMusicCharsPrefs::Load() {
    record.SetLoaded(0);
    // The record comes first; if it does not load, the page fields are left untouched.
    if (!record.Load()) return 0;
    return LoadInto(*this, kMusicCharsFields);
}

tbool TaviMusicCharsPrefs::Commit() {
    // The time signature and notes and rests pages own these fields: take the host's values so
    // that a held record does not write stale ones over theirs. The time signature page's other
    // two characters (+216, +220) are the record's own and are written as held.
    TaviMusicChars2012Prefs fresh(0);
    // Loaded before the held record is touched, so a failure here changes nothing in this object
    // or in the host.
    if (!fresh.Load()) return 0;
    record.timeSigCommon = fresh.timeSigCommon;
    record.notesRests5 = fresh.notesRests5;
    record.notesRests6 = fresh.notesRests6;
    record.notesRests7 = fresh.notesRests7;
    record.notesRests8 = fresh.notesRests8;
    record.notesRests9 = fresh.notesRests9;
    record.SetLoaded(1);
    if (!record.Commit()) return 0;
    // The page's own three words lie in the distance record, and they are written only after the
    // music character record was committed.
    return CommitPage(kMusicCharsFields, DataBuffer(), false);
}

namespace {
constexpr twobyte kMusicCharsPageField = 1;
constexpr twobyte kMusicCharsRecordField = 2;
} // namespace

// Field 1 is the page structure, handled by the base class, and field 2 is the held record. Any
// other number has size 0. GetField and PutField split the numbers the same way and must stay in
// step with this.
fourbyte TaviMusicCharsPrefs::GetFieldSize(twobyte field, utwobyte version) const {
    if (field == kMusicCharsPageField) return TaviPseudoPref::GetFieldSize(field, version);
    return field == kMusicCharsRecordField ? record.GetSerializedSize() : 0;
}

tbool TaviMusicCharsPrefs::GetField(twobyte field, utwobyte version, void* out, fourbyte size) const {
    if (field == kMusicCharsPageField) return TaviPseudoPref::GetField(field, version, out, size);
    // The field test comes first, so an unknown number answers 0 without touching the buffer.
    return field == kMusicCharsRecordField && record.GetSerialized(out, size, 0);
}

tbool TaviMusicCharsPrefs::PutField(twobyte field, utwobyte version, const void* in, fourbyte size) {
    if (field == kMusicCharsPageField) return TaviPseudoPref::PutField(field, version, in, size);
    return field == kMusicCharsRecordField && record.PutSerialized(in, size);
}

tbool TaviMusicCharsPrefs::PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                                           TaviEnigmaCache& cache) {
    if (field == kMusicCharsPageField) return TaviPseudoPref::PutFieldToCache(field, version, in, size, cache);
    // Only the page field can go to the cache. The record field is put directly into this object,
    // and unknown numbers are turned down by PutField.
    return PutField(field, version, in, size);
}
