// Measures and staves of the simulated host (ScoreStructure.h) and their host functions:
// FX_GetKeySig, FX_GetMeasureNumberString, FX_AutoNumberedName_UTF16.
#include "ScoreStructure.h"

#include "MeasureNumbers.h"
#include "StaffStyles.h"
#include "ViewRecords.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "simhost/StaffLists.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace simhost {

namespace {

// Shorthand for the host state that the helpers and the API functions below share.
Host::State& S() {
    return Host::Get().Internal();
}

// Words not given stay zero, so Key(5) names record 5 with a zero second word, which is the form
// the measure, staff and text lookups below use.
EDataID Key(uint16_t first, uint16_t second = 0, uint16_t third = 0) {
    EDataID id{};
    id.word[0] = first;
    id.word[1] = second;
    id.word[2] = third;
    return id;
}

// A record of a fixed-size host structure as the view sees it; bytes it lacks read as zero.
template <class T> std::optional<T> Read(const ViewRecords& view, uint32_t tag, const EDataID& id) {
    // The id goes through KeyFromId with the same tag as the lookup, since the key is built for
    // that tag.
    const RecordBytes* bytes = view.Find(tag, KeyFromId(tag, id));
    if (!bytes) return std::nullopt;
    T record{};
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof(T)));
    return record;
}

// A measure number is stored as an unsigned word, so a negative argument looks up a key of 0x8000
// or more; LastMeasureRecord leaves that range out as well.
std::optional<EDTMeasureSpec2014> Measure(const ViewRecords& view, int16_t measure) {
    return Read<EDTMeasureSpec2014>(view, tag::Meas, Key(uint16_t(measure)));
}

// These records are keyed by staff first and measure second. Staff numbers below 1 are answered
// without a lookup, so callers may pass 0 for "no staff" and get the measure's own values.
std::optional<EDTMeasureFloat2014> MeasureFloat(const ViewRecords& view, int16_t staff, int16_t measure) {
    if (staff < 1) return std::nullopt;
    return Read<EDTMeasureFloat2014>(view, tag::MeasFloat, Key(uint16_t(staff), uint16_t(measure)));
}

std::optional<EDTStaffSpec2014> Staff(const ViewRecords& view, int16_t staff) {
    return Read<EDTStaffSpec2014>(view, tag::Staff, Key(uint16_t(staff)));
}

// Fifths spanned by a diatonic interval (sign kept).
int IntervalFifths(int interval) {
    // The table is indexed by diatonic steps: one step up (a second) is 2 fifths, three steps (a
    // fourth) are -1, four steps (a fifth) are 1. Whole octaves drop out through the remainder,
    // which keeps the sign of interval in C++, so -8 gives -1 and the answer is -2.
    static constexpr int kFifths[7] = {0, 2, 4, -1, 1, 3, 5};
    const int reduced = interval % 7;
    return reduced < 0 ? -kFifths[-reduced] : kFifths[reduced];
}

// Reads the low bits of value as a two's complement number; higher bits are masked off first. With
// 6 bits, 0x3F becomes 0x1F after the exclusive or, and 31 - 32 gives -1, while 0x05 stays 5.
int SignedBits(unsigned value, int bits) {
    const unsigned sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return int(value ^ sign) - int(sign);
}

// The key change of a staff's transposition word, in fifths.
int TranspositionFifths(uint16_t word) {
    // The simple form holds the interval in the low 8 bits and the alteration in the 4 bits above;
    // each step of alteration is worth 7 fifths. Interval 2 with alteration -1 (a minor third up)
    // gives 4 - 7 = -3. The other form states the key change directly in its low 6 bits.
    if (word & kTransposeSimple) return IntervalFifths(SignedBits(word, 8)) + 7 * SignedBits(word >> 8, 4);
    return SignedBits(word, 6);
}

// Moves a key word by fifths and keeps its high byte. Words of 512 and up are returned as they
// are, because their low byte is not treated as an accidental count here. A shift of 0 also
// returns the word untouched, without bringing it into the range of seven.
uint16_t Transposed(uint16_t key, int fifths) {
    if (key >= 512 || fifths == 0) return key;
    int accidentals = int8_t(key & 0xFF) + fifths;
    // Twelve fifths lead back to the same pitch, so the enharmonic key is 12 away: 6 sharps moved
    // by 3 give 9, which becomes 3 flats. Both directions loop because a large alteration can move
    // the key by more than 12.
    while (accidentals > 7)
        accidentals -= 12;
    while (accidentals < -7)
        accidentals += 12;
    return uint16_t((key & 0xFF00) | uint8_t(int8_t(accidentals)));
}

// ---- Texts ----

// The UTF-16 text of a raw text record (up to its terminator; an odd last byte is dropped).
std::u16string RawText(const ViewRecords& view, uint32_t tag, uint16_t number) {
    // A missing record and an empty text both come back as an empty string; BlockText checks for
    // the record first where the difference matters.
    const RecordBytes* bytes = view.Find(tag, KeyFromId(tag, Key(number)));
    std::u16string text;
    if (!bytes) return text;
    // Units are copied out of the byte record one by one, and a record without a terminator is
    // read to its last whole unit.
    for (size_t at = 0; at + 1 < bytes->size(); at += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes->data() + at, 2);
        if (!unit) break;
        text.push_back(unit);
    }
    return text;
}

// Text block 'SOTX': raw text number at +0, the raw text's kind (low half of its tag) at +24.
constexpr size_t kTextBlockBytes = 30;
constexpr size_t kTextBlockKindOffset = 24;

// Follows a text block to its raw text. An answer of nullopt means there is no such name (block 0,
// a block that is missing or too short, or a raw text that does not exist), whereas an existing
// but empty text is an empty string.
std::optional<std::u16string> BlockText(const ViewRecords& view, uint16_t block) {
    if (block == 0) return std::nullopt;
    const RecordBytes* bytes = view.Find(tag::Text, KeyFromId(tag::Text, Key(block)));
    if (!bytes || bytes->size() < kTextBlockBytes) return std::nullopt;
    uint16_t raw, kind;
    std::memcpy(&raw, bytes->data(), 2);
    std::memcpy(&kind, bytes->data() + kTextBlockKindOffset, 2);
    // The raw text's tag is put together from the "tx" high half and the kind stored in the block;
    // a kind of 0 stands for block text.
    const uint32_t rawTag = (uint32_t(MakeTag("tx\0\0")) & 0xFFFF0000u) | (kind ? kind : (tag::BlockText & 0xFFFF));
    if (raw == 0 || !view.Find(rawTag, KeyFromId(rawTag, Key(raw)))) return std::nullopt;
    return RawText(view, rawTag, raw);
}

// The text after its leading font commands ("^font(...)", "^size(...)" ...).
std::u16string WithoutLeadingFontCommands(const std::u16string& text) {
    static const char16_t* const kFontCommands[] = {u"^fontTxt(", u"^fontMus(", u"^fontNum(", u"^font(",
                                                    u"^size(",    u"^efx(",     u"^nfx("};
    size_t at = 0;
    // Each pass removes one command and starts over on the list, so commands may come in any order
    // and number: "^font(Times)^size(12)Flute" becomes "Flute". A command with no closing bracket
    // ends the loop and stays in the text.
    for (bool more = true; more;) {
        more = false;
        for (const char16_t* command : kFontCommands) {
            const std::u16string name(command);
            if (text.compare(at, name.size(), name) != 0) continue;
            const size_t close = text.find(u')', at + name.size());
            if (close == std::u16string::npos) break;
            at = close + 1;
            more = true;
            break;
        }
    }
    return text.substr(at);
}

// The number of the staff's name among the staves of the score's list with the same name text
// (the same kind of name: full or abbreviated); 0 when its name is its own.
int NameNumber(const Document& document, const ViewRecords& view, int16_t staff, bool abbreviated,
               const std::u16string& name) {
    int count = 0, number = 0;
    // The whole list is walked even after staff is found, because only the total tells whether the
    // name is shared. Texts are compared with their font commands, so equal words in different
    // fonts are different names. With "Horn" on three staves the second gets 2.
    for (const int16_t other : StaffList(document.id, 0)) {
        const auto record = Staff(view, other);
        if (!record) continue;
        const auto text = BlockText(view, abbreviated ? record->abbrvNameID : record->fullNameID);
        if (!text || *text != name) continue;
        ++count;
        if (other == staff) number = count;
    }
    return count >= 2 ? number : 0;
}

// The capacity counts UTF-16 units including the terminator. A longer text is cut so that the zero
// always fits: capacity 4 turns "Flute" into "Flu". A null out or a capacity of 0 writes nothing.
void CopyText(const std::u16string& text, eUniChar16* out, size_t capacity) {
    if (!out || capacity == 0) return;
    const size_t length = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), length, out);
    out[length] = 0;
}

// The function name is handed to RequireDocument along with the request. The answer can be null,
// so the host functions below test it before they use the document.
Document* CurrentDocument(const char* function) {
    return S().RequireDocument(function);
}

} // namespace

// ---- The score's extent ----

namespace {

// Calls visit with each staff record id in ascending order until it answers false; answers
// whether any staff record was met.
template <class Visit> bool ForEachStaffRecordId(const DocumentContent& content, Visit visit) {
    // Only keys with a zero second field and a number from 1 to 32767 count as staves; others are
    // passed over and do not make the answer true. The answer tells "no staves at all" from "visit
    // stopped early", which DefaultScoreListStaff relies on.
    const TagRecords* found = content.records.Tagged(tag::Staff);
    if (!found) return false;
    bool any = false;
    for (const RecordKey& key : found->Keys()) {
        if (key.fields[1] != 0 || key.fields[0] < 1 || key.fields[0] > 0x7FFF) continue;
        any = true;
        if (!visit(int16_t(key.fields[0]))) break;
    }
    return any;
}

} // namespace

std::vector<int16_t> StaffRecordIds(const DocumentContent& content) {
    std::vector<int16_t> ids;
    ForEachStaffRecordId(content, [&](int16_t id) {
        ids.push_back(id);
        return true;
    });
    return ids;
}

// Gives the highest number, not a count: records 1, 2 and 7 give 7.
int16_t LastMeasureRecord(const DocumentContent& content) {
    const RecordStore::Records* found = content.records.Of(tag::Meas);
    if (!found) return 0;
    // Keys are ordered by measure number first: the last one below 0x8000 is the highest measure.
    const auto above = found->lower_bound(RecordKey{{0x8000, 0, 0}});
    return above == found->begin() ? 0 : int16_t(std::prev(above)->first.fields[0]);
}

// Counts the staff records, whatever their numbers are: staves 2, 5 and 9 make 3. The size set
// through the API is used only while there is no staff record.
int16_t ScoreStaves(const DocumentContent& content) {
    const size_t records = StaffRecordIds(content).size();
    return records ? int16_t(records) : content.staves;
}

int16_t ScoreMeasures(const DocumentContent& content) {
    const int16_t last = LastMeasureRecord(content);
    return last ? last : content.measures;
}

// With staff records 2, 5 and 9, slot 2 is staff 5 and slot 4 is 0. The API's staff count is
// consulted only when no staff record exists, so a slot past the last record is not filled from
// it. The visit ends as soon as the slot is found.
int16_t DefaultScoreListStaff(const DocumentContent& content, int16_t slot) {
    if (slot < 1) return 0;
    int16_t seen = 0;
    int16_t staff = 0;
    const bool any = ForEachStaffRecordId(content, [&](int16_t id) {
        if (++seen == slot) staff = id;
        return staff == 0;
    });
    if (!any) return slot <= content.staves ? slot : 0;
    return staff;
}

std::vector<int16_t> DefaultScoreList(const DocumentContent& content) {
    std::vector<int16_t> ids = StaffRecordIds(content);
    if (!ids.empty()) return ids;
    for (int16_t staff = 1; staff <= content.staves; ++staff)
        ids.push_back(staff);
    return ids;
}

// ---- Views of the staff record ----

bool IsStaffViewTag(uint32_t tag) {
    return tag == tag::VirtualStaff || tag == tag::StaffRaw;
}

// On entry *size is the room in buffer, on success it becomes the full size of the view, even if
// less was copied. A null buffer therefore just asks for the size. When the answer is false,
// neither buffer nor *size has been changed.
tbool LoadStaffView(Document& document, uint32_t tag, const EDataID& id, void* buffer, ufourbyte* size) {
    const ViewRecords view(document.content, document.currentPart);
    const RecordKey key = KeyFromId(tag, id);
    const int16_t staff = int16_t(key.fields[0]);
    auto record = Staff(view, staff);
    // The second key field is the measure for the point view, but has no meaning for the raw staff
    // and must be 0 there.
    if (!record || (tag == tag::StaffRaw && key.fields[1] != 0)) return false;
    RecordBytes bytes(sizeof(EDTStaffSpec2014));
    if (tag == tag::VirtualStaff) {
        // Works on a copy of the staff, so the stored record stays as it is. The time and key bits
        // are set after the styles, so whatever flags the styles leave behind cannot drop them.
        ApplyStaffStyles(view, id, *record);
        if (const auto own = MeasureFloat(view, staff, int16_t(key.fields[1]))) {
            if (own->floatFlags & kFloatTime) record->displayFlags |= kStaffDisplayOwnTime;
            if (own->floatFlags & kFloatKey) record->displayFlags |= kStaffDisplayOwnKey;
        }
    } else {
        bytes.resize(kStaffRawBytes);
    }
    std::memcpy(bytes.data(), &*record, bytes.size());
    if (buffer) {
        // A buffer smaller than the view gets its first bytes; the part of a larger one beyond the
        // view is zeroed.
        const size_t copied = std::min<size_t>(bytes.size(), *size);
        std::memcpy(buffer, bytes.data(), copied);
        std::memset(static_cast<uint8_t*>(buffer) + copied, 0, *size - copied);
    }
    *size = ufourbyte(bytes.size());
    return true;
}

tbool StoreStaffView(Document& document, uint32_t tag, bool create, const EDataID& id, const void* buffer,
                     ufourbyte size) {
    if (tag != tag::StaffRaw) return false;
    if (!buffer && size) {
        S().ReportMisuse(create ? "FX_CreateEData" : "FX_SaveEData", "null buffer with a size");
        return false;
    }
    ViewRecords view(document.content, document.currentPart);
    RecordKey key = KeyFromId(tag::Staff, Key(id.word[0]));
    if (id.word[1] != 0) return false;
    const RecordBytes* stored = view.Find(tag::Staff, key);
    // A create needs the staff to be absent and a save needs it to be present; both mismatches are
    // refused here.
    if (create == (stored != nullptr)) return false;
    // Starting from the stored bytes is what keeps everything the caller does not write. A save of
    // 10 bytes changes the first 10 alone, and input beyond the raw size is ignored. The resize
    // gives a short stored record room for the copy.
    RecordBytes bytes = stored ? *stored : RecordBytes(sizeof(EDTStaffSpec2014), 0);
    bytes.resize(std::max(bytes.size(), kStaffRawBytes));
    std::memcpy(bytes.data(), buffer, std::min<size_t>(size, kStaffRawBytes));
    return create ? view.Create(tag::Staff, key, bytes) : view.Save(tag::Staff, key, bytes);
}

// ---- Host functions ----

namespace impl {

// The staff's own key goes before the measure's, and transposition is applied last. Key word 0 on
// a staff with simple interval 1 and alteration 0 gives 2 when transposed. A missing measure gives
// 0, the same word as a key without accidentals; without a staff record the key comes back
// untransposed.
utwobyte FX_GetKeySig(twobyte measure, twobyte staff, tbool transposed, twobyte, ufourbyte) {
    Document* document = CurrentDocument("FX_GetKeySig");
    if (!document) return 0;
    const ViewRecords view(document->content, document->currentPart);
    const auto record = Measure(view, measure);
    if (!record) return 0;
    const auto own = MeasureFloat(view, staff, measure);
    const uint16_t key = own && (own->floatFlags & kFloatKey) ? own->keySig : record->keySig;
    const auto staffRecord = staff > 0 ? Staff(view, staff) : std::nullopt;
    if (!transposed || !staffRecord) return key;
    return Transposed(key, TranspositionFifths(staffRecord->transposition));
}

// The output is emptied before the arguments are checked, so a refused call leaves an empty string
// where there is room for one. With display 0 the text is the measure's plain position in the
// score, and neither the numbering flag nor the regions are looked at.
tbool FX_GetMeasureNumberString(twobyte measure, eUniChar16* out, ufourbyte size, twobyte display, twobyte flags,
                                ufourbyte) {
    Document* document = CurrentDocument("FX_GetMeasureNumberString");
    CopyText(u"", out, size);
    const int16_t last = document ? ScoreMeasures(document->content) : 0;
    if (!document || !out || size == 0 || flags != 0 || measure < 1 || measure > last) return false;
    int number = measure;
    if (display) {
        const ViewRecords view(document->content, document->currentPart);
        number = 0;
        for (int16_t m = 1; m <= measure; ++m) {
            const auto record = Measure(view, m);
            // A measure without a record counts like an ordinary one. If measure 1 is left out of
            // numbering, measure 3 shows "2".
            const bool counted = !record || !(record->measFlags0 & kMeas0NotCounted);
            if (m == measure && !counted) return false;
            if (counted) ++number;
        }
        // A region's text replaces the counted number, but is reached only for a measure that is
        // itself counted.
        if (const auto text = RegionMeasureNumberText(view, measure)) {
            CopyText(*text, out, size);
            return true;
        }
    }
    const std::string digits = std::to_string(number);
    CopyText(std::u16string(digits.begin(), digits.end()), out, size);
    return true;
}

tbool FX_AutoNumberedName_UTF16(utwobyte textBlock, twobyte staff, eUniChar16* out, fourbyte count, tbool plain,
                                ufourbyte) {
    Document* document = CurrentDocument("FX_AutoNumberedName_UTF16");
    // The signed count is tested before it becomes a size_t, since a negative one would turn into
    // a huge capacity.
    if (count > 0) CopyText(u"", out, size_t(count));
    if (!document || !out || count <= 0) return false;
    const ViewRecords view(document->content, document->currentPart);
    const auto name = BlockText(view, textBlock);
    if (!name) return false;
    const auto record = Staff(view, staff);
    std::u16string text = plain ? WithoutLeadingFontCommands(*name) : *name;
    // A number is added only if the staff really uses this block as one of its names. When both
    // names share the block it is treated as the full name. The unstripped text goes to NameNumber
    // even for plain output, so both outputs carry the same number: the second "Violin" staff
    // gives "Violin 2".
    if (record && (record->fullNameID == textBlock || record->abbrvNameID == textBlock)) {
        const bool abbreviated = record->fullNameID != textBlock;
        if (const int number = NameNumber(*document, view, staff, abbreviated, *name)) {
            const std::string digits = " " + std::to_string(number);
            text += std::u16string(digits.begin(), digits.end());
        }
    }
    CopyText(text, out, size_t(count));
    return true;
}

} // namespace impl

} // namespace simhost
