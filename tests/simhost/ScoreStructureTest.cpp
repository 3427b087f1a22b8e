// Measures and staves in the simulated host, as bundles see them: keys with transposition,
// measure-number texts, numbered staff names, the staff at a point and the raw staff, and the
// score's extent taken from its staff and measure records.
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/HostTest.h"

#include "RecordCalls.h"
#include "host/records_score.h"
#include "host/tags.h"

#include <gtest/gtest.h>

#include <cstring>

using simhost::Host;
using namespace simhost_test;

namespace {

// Copies no more than the smaller of the two sizes: bytes beyond T are ignored, and a short record
// leaves the rest of T zero. T must be trivially copyable, since it is filled with memcpy.
template <class T> T RecordOf(const Bytes& bytes) {
    T record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(T)));
    return record;
}

// Reads up to the first zero unit with no length limit, so the buffer must be terminated. Units
// are copied one for one, which keeps surrogate pairs as they are.
std::u16string Text(const eUniChar16* text) {
    std::u16string result;
    for (; *text; ++text)
        result.push_back(char16_t(*text));
    return result;
}

// Gives each test a new document to fill through the Host calls. The FX_ calls and Load, Save and
// Create are not passed document_, yet the tests expect them to work on the records put there.
class ScoreStructure : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document_ = Host::Get().NewDocument("Score");
    }

    // Writes a measure in 4/4: four beats of 1024, the beat length that "3/4" also yields when
    // read from a file. Putting the same measure again replaces its record, which the
    // transposition test relies on. A failed ASSERT in here leaves this helper but not the calling
    // test.
    void PutMeasure(int16_t measure, uint16_t key = 0, uint16_t flags0 = 0) {
        EDTMeasureSpec2014 record{};
        record.beats = 4;
        record.divBeat = 1024;
        record.keySig = key;
        record.measFlags0 = flags0;
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Meas, Id(uint16_t(measure)), BytesOf(record)));
    }
    void PutStaff(int16_t staff, const EDTStaffSpec2014& record) {
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Staff, Id(uint16_t(staff)), BytesOf(record)));
    }
    // Builds the record without storing it, so a caller can change more fields before PutStaff.
    // Tests that do not look at names pass block 0.
    EDTStaffSpec2014 StaffNamed(uint16_t block, uint16_t transposition = 0) {
        EDTStaffSpec2014 record{};
        record.lines = 5;
        record.fullNameID = block;
        record.transposition = transposition;
        return record;
    }
    // A name takes two records under one number: the text itself, and a text block whose first two
    // bytes hold the number of that text. A staff's fullNameID refers to the block.
    void PutName(uint16_t number, const std::u16string& text) {
        // One extra zero-filled unit serves as the terminator, so "Horn" takes (4 + 1) * 2 = 10
        // bytes.
        Bytes raw((text.size() + 1) * 2, 0);
        std::memcpy(raw.data(), text.data(), text.size() * 2);
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::BlockText, Id(number), raw));
        Bytes block(30, 0);
        std::memcpy(block.data(), &number, 2);
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Text, Id(number), block));
    }
    // The count is passed on as the buffer size and must not exceed the 64 units of out; a smaller
    // one tests how a name is cut.
    std::u16string Name(uint16_t block, int16_t staff, bool plain, fourbyte count = 64) {
        // The first unit starts as 'x' and the rest as zero, so a call that returns false without
        // clearing the buffer fails the check below.
        eUniChar16 out[64] = {'x'};
        const tbool ok = simhost::fx::FX_AutoNumberedName_UTF16(block, staff, out, count, plain, V);
        EXPECT_EQ(ok != 0, out[0] != 0) << "a name is answered exactly when there is text";
        return Text(out);
    }
    // The return value is not looked at. The leading 'x' shows instead: an untouched buffer would
    // read as "x", not as the empty text expected for a measure without a number.
    std::u16string Number(int16_t measure, twobyte display, ufourbyte size = 16) {
        eUniChar16 out[16] = {'x'};
        simhost::fx::FX_GetMeasureNumberString(measure, out, size, display, 0, V);
        return Text(out);
    }

    int16_t document_ = 0;
};

// A key word has the mode in its high byte and a signed count of fifths in its low byte: 0x0002 is
// two sharps, 0x0103 three sharps in minor, and 0x00FE is -2, two flats.
TEST_F(ScoreStructure, KeysOfMeasuresAndOfStavesWithTheirOwn) {
    PutMeasure(1, 0x0002);
    PutMeasure(2, 0x0103);
    PutStaff(1, StaffNamed(0));
    EDTMeasureFloat2014 own{};
    // The flag puts the staff's own key in force. The record is keyed by staff and then measure,
    // Id(1, 2), while FX_GetKeySig takes the measure first.
    own.floatFlags = kFloatKey;
    own.keySig = 0x00FE;
    ASSERT_TRUE(Host::Get().PutRecord(document_, tag::MeasFloat, Id(1, 2), BytesOf(own)));
    EXPECT_EQ(simhost::fx::FX_GetKeySig(1, 1, 0, 0, V), 0x0002);
    EXPECT_EQ(simhost::fx::FX_GetKeySig(2, 0, 0, 0, V), 0x0103) << "staff 0: the measure's key";
    EXPECT_EQ(simhost::fx::FX_GetKeySig(2, 1, 0, 0, V), 0x00FE) << "the staff's own key";
    EXPECT_EQ(simhost::fx::FX_GetKeySig(3, 1, 0, 0, V), 0) << "a measure the document lacks";
}

// An interval counts scale steps, which convert to fifths: one step up is 2, five steps are 3,
// four steps are 1, and one step down is -2. B flat is -2, so the saxophone row gives -2 + 3 = 1.
// Six sharps plus 2 would be 8, beyond seven, so 12 is taken off and -4 is stored as 0xFC.
TEST_F(ScoreStructure, TransposedKeysAddTheStaffsTranspositionInFifths) {
    struct Row {
        const char* sentence;
        uint16_t key, transposition, written;
    } rows[] = {
        {"a clarinet in B flat (a second up) reads C as D", 0x0000, kTransposeSimple | 1, 0x0002},
        {"an alto saxophone (a sixth up) reads B flat as G", 0x00FE, kTransposeSimple | 5, 0x0001},
        {"a horn in F (a fifth up), minor mode kept", 0x0100, kTransposeSimple | 4, 0x0101},
        {"an alteration adds seven fifths each", 0x0000, kTransposeSimple | (0x1 << 8), 0x0007},
        {"a negative interval goes the other way", 0x0000, kTransposeSimple | 0xFF, 0x00FE},
        {"the key-change form: -2 in bits 0-5", 0x0000, (1 << 6) | 0x3E, 0x00FE},
        {"past seven sharps the enharmonic key", 0x0006, kTransposeSimple | 1, 0x00FC},
        {"a nonstandard key is not transposed", 0x0302, kTransposeSimple | 1, 0x0302},
    };
    for (const Row& row : rows) {
        // Measure 1 and staff 1 are overwritten for each row, so a row's result rests on its own
        // key and transposition.
        PutMeasure(1, row.key);
        PutStaff(1, StaffNamed(0, row.transposition));
        // The third argument asks for the key as written for the staff; with 0, as below, the same
        // records must give back the untransposed key.
        EXPECT_EQ(simhost::fx::FX_GetKeySig(1, 1, 1, 0, V), row.written) << row.sentence;
        EXPECT_EQ(simhost::fx::FX_GetKeySig(1, 1, 0, 0, V), row.key) << row.sentence << " (concert)";
    }
}

TEST_F(ScoreStructure, MeasureNumbersSkipMeasuresLeftOutOfNumbering) {
    // Leaving out measure 2 moves each later number down by one, so measure 3 shows 2 and measure
    // 12 shows 11.
    for (int16_t measure = 1; measure <= 12; ++measure)
        PutMeasure(measure, 0, measure == 2 ? kMeas0NotCounted : 0);
    EXPECT_EQ(Number(1, 1), u"1");
    EXPECT_EQ(Number(2, 1), u"") << "not counted: no number text";
    EXPECT_EQ(Number(3, 1), u"2");
    EXPECT_EQ(Number(12, 1), u"11");
    EXPECT_EQ(Number(12, 0), u"12") << "the plain measure number";
    // The size includes the terminator: two units leave room for one digit of "12".
    EXPECT_EQ(Number(12, 0, 2), u"1") << "cut to the buffer";
    EXPECT_EQ(Number(13, 1), u"") << "past the last measure";
    eUniChar16 out[8];
    EXPECT_FALSE(simhost::fx::FX_GetMeasureNumberString(1, out, 8, 1, 1, V)) << "unknown flags";
}

// Two staves count as having the same name when their texts match, even though the horns use
// different blocks, 1 and 2. The flute's name is not shared, so it gets no number.
TEST_F(ScoreStructure, StavesOfTheSameNameAreNumberedInListOrder) {
    PutName(1, u"Horn");
    PutName(2, u"Horn");
    PutName(3, u"^font(Times)^size(12)Flute");
    PutStaff(1, StaffNamed(1));
    PutStaff(2, StaffNamed(2));
    PutStaff(3, StaffNamed(3));
    // The list puts staff 2 ahead of staff 1, so staff 2 becomes "Horn 1"; numbering by staff
    // number would give the opposite.
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {2, 1, 3}));
    EXPECT_EQ(Name(1, 1, false), u"Horn 2");
    EXPECT_EQ(Name(2, 2, false), u"Horn 1");
    EXPECT_EQ(Name(3, 3, false), u"^font(Times)^size(12)Flute");
    EXPECT_EQ(Name(3, 3, true), u"Flute") << "plain leaves out the leading font commands";
    // Four units hold three characters and the terminator, so the cut also takes the number that
    // was added to the name.
    EXPECT_EQ(Name(1, 1, false, 4), u"Hor");
    EXPECT_EQ(Name(9, 1, false), u"") << "a block the document lacks";
}

TEST_F(ScoreStructure, TheStaffAtAPointCarriesTheMeasuresIndependentTimeAndKey) {
    PutMeasure(1);
    PutMeasure(2);
    PutStaff(1, StaffNamed(0));
    EDTMeasureFloat2014 own{};
    // Time and key stay zero in this record; the two flags alone must be enough to mark the staff
    // at this measure.
    own.floatFlags = kFloatTime | kFloatKey;
    ASSERT_TRUE(Host::Get().PutRecord(document_, tag::MeasFloat, Id(1, 2), BytesOf(own)));
    Bytes bytes;
    ASSERT_TRUE(Load(tag::VirtualStaff, Id(1, 1, 0, 0), bytes));
    ASSERT_EQ(bytes.size(), sizeof(EDTStaffSpec2014));
    EXPECT_EQ(RecordOf<EDTStaffSpec2014>(bytes).displayFlags & (kStaffDisplayOwnTime | kStaffDisplayOwnKey), 0);
    // The key is staff, measure and position. Position 480 lies inside measure 2, so the flags
    // must hold beyond the start of the measure.
    ASSERT_TRUE(Load(tag::VirtualStaff, Id(1, 2, 480, 0), bytes));
    EXPECT_EQ(RecordOf<EDTStaffSpec2014>(bytes).displayFlags, kStaffDisplayOwnTime | kStaffDisplayOwnKey);
    // The flags are worked out when the staff is loaded at a point, so the stored record must
    // still have none.
    EXPECT_EQ(RecordOf<EDTStaffSpec2014>(*Host::Get().GetRecord(document_, tag::Staff, Id(1))).displayFlags, 0)
        << "the staff record itself is unchanged";
    EXPECT_FALSE(Load(tag::VirtualStaff, Id(2, 1, 0, 0), bytes)) << "a staff the document lacks";
    EDataID point = Id(1, 1);
    EXPECT_FALSE(Save(tag::VirtualStaff, point, bytes)) << "cannot be written";
}

TEST_F(ScoreStructure, TheRawStaffIsTheFirstBytesOfTheStaffRecord) {
    EDTStaffSpec2014 staff = StaffNamed(7);
    // This field lies past the raw part, so it shows whether saving the raw staff overwrites or
    // cuts off the rest of the record.
    staff.partDisplayFlags = kStaffPartHideTime;
    PutStaff(1, staff);
    Bytes raw;
    ASSERT_TRUE(Load(tag::StaffRaw, Id(1), raw));
    ASSERT_EQ(raw.size(), kStaffRawBytes);
    auto rawRecord = RecordOf<EDTStaffRaw>(raw);
    rawRecord.staffFlags = kStaffPercussion;
    EDataID id = Id(1);
    ASSERT_TRUE(Save(tag::StaffRaw, id, BytesOf(rawRecord)));
    const auto saved = RecordOf<EDTStaffSpec2014>(*Host::Get().GetRecord(document_, tag::Staff, Id(1)));
    EXPECT_EQ(saved.staffFlags, kStaffPercussion);
    EXPECT_EQ(saved.partDisplayFlags, kStaffPartHideTime) << "bytes past the raw record are kept";
    EXPECT_EQ(saved.fullNameID, 7);

    // Create refuses a staff that exists and Save refuses one that does not, so neither can stand
    // in for the other.
    EDataID existing = Id(1), fresh = Id(4), missing = Id(5);
    EXPECT_FALSE(Create(tag::StaffRaw, existing, BytesOf(rawRecord)));
    EXPECT_FALSE(Save(tag::StaffRaw, missing, BytesOf(rawRecord)));
    ASSERT_TRUE(Create(tag::StaffRaw, fresh, BytesOf(rawRecord)));
    const auto created = *Host::Get().GetRecord(document_, tag::Staff, Id(4));
    // Creating from the shorter raw bytes must still store a staff record of full size.
    ASSERT_EQ(created.size(), sizeof(EDTStaffSpec2014));
    EXPECT_EQ(RecordOf<EDTStaffSpec2014>(created).staffFlags, kStaffPercussion);
    EXPECT_EQ(Host::Get().RecordCount(document_, tag::StaffRaw), 0u) << "no record of its own";
}

TEST_F(ScoreStructure, TheScoresExtentFollowsItsStaffAndMeasureRecords) {
    // The size set by hand counts while there are no staff or measure records; once they exist,
    // their extent replaces 2 by 2.
    Host::Get().SetScoreSize(document_, 2, 2);
    EXPECT_EQ(Host::Get().WholeDocumentRegion(document_).end.slot, 2) << "without records: the size set";
    // The gap in the staff numbers separates slots from staves: three records give three slots,
    // and slot 3 holds staff 5. Slot 4 has no staff and is answered with 0.
    for (const int16_t staff : {1, 2, 5})
        PutStaff(staff, StaffNamed(0));
    for (int16_t measure = 1; measure <= 6; ++measure)
        PutMeasure(measure);
    EREGION selection{}, whole{};
    simhost::fx::FX_GetCurERegions(&selection, &whole, V);
    EXPECT_EQ(whole.end.slot, 3);
    EXPECT_EQ(whole.end.meas, 6);
    EXPECT_EQ(simhost::fx::FX_SlotToInst(3, 0, V), 5);
    EXPECT_EQ(simhost::fx::FX_InstToSlot(5, 0, V), 3);
    EXPECT_EQ(simhost::fx::FX_SlotToInst(4, 0, V), 0);
}

} // namespace

namespace {

using nlohmann::json;

// Opens no document in its set-up; each test gets its documents from LoadScore.
class ScoreStructureFiles : public testsupport::HostTest {};

const json kScore = json::parse(R"({
    "title": "Readable",
    "staves": [
        {"id": 1, "name": "Flute", "abbreviation": {"block": 9, "text": "Fl."}, "lines": 5},
        {"id": 2, "name": "Clarinet in B\u266d", "transposition": {"interval": 1, "alteration": 0, "showClef": true}},
        {"id": 4, "lines": [0, -8, 30]}
    ],
    "measures": [
        {"time": "3/4", "key": -3, "width": 300, "flags": ["hideKey", "notCounted"]},
        {"time": {"beats": 2, "divBeat": 1536}, "key": {"accidentals": 2, "mode": "minor"}},
        {"number": 5, "key": {"word": 16385}, "positioning": 2}
    ]
})");

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A missing record is
// reported and a zeroed T returned, so the caller's checks can go on.
template <class T> T Stored(int16_t document, uint32_t tag, uint16_t number) {
    const auto bytes = Host::Get().GetRecord(document, tag, Id(number));
    EXPECT_TRUE(bytes.has_value()) << simhost::TagText(tag) << " " << number;
    return bytes ? RecordOf<T>(*bytes) : T{};
}

TEST_F(ScoreStructureFiles, ReadableStavesAndMeasuresBecomeRecords) {
    const auto loaded = simhost::LoadScore(kScore);
    ASSERT_TRUE(loaded) << loaded.error;
    const int16_t document = loaded.document;

    const auto flute = Stored<EDTStaffSpec2014>(document, tag::Staff, 1);
    EXPECT_EQ(flute.lines, 5);
    EXPECT_EQ(flute.abbrvNameID, 9);
    // The file gives no block for this name, so the loader picks the number; the test asks that it
    // is not zero and differs from the clarinet's. The abbreviation names block 9 and must keep
    // it.
    ASSERT_NE(flute.fullNameID, 0);
    eUniChar16 name[32];
    ASSERT_TRUE(simhost::fx::FX_AutoNumberedName_UTF16(flute.fullNameID, 1, name, 32, 0, V));
    EXPECT_EQ(Text(name), u"Flute");
    const auto clarinet = Stored<EDTStaffSpec2014>(document, tag::Staff, 2);
    EXPECT_EQ(clarinet.transposition, kTransposeShowClef | kTransposeSimple | 1);
    EXPECT_NE(clarinet.fullNameID, flute.fullNameID);
    ASSERT_TRUE(simhost::fx::FX_AutoNumberedName_UTF16(clarinet.fullNameID, 2, name, 32, 0, V));
    EXPECT_EQ(Text(name), u"Clarinet in B\u266d");
    const auto custom = Stored<EDTStaffSpec2014>(document, tag::Staff, 4);
    // A list of line positions is stored as bits in two words. Positions 0 and -8 become bits 0
    // and 4 of lines, one bit for every two units down, while 30 becomes bit 1 of lineMask beside
    // the flag that marks custom lines.
    EXPECT_EQ(custom.lineMask, kStaffCustomLines | (1 << 1));
    EXPECT_EQ(custom.lines, (1 << 0) | (1 << 4));

    const auto first = Stored<EDTMeasureSpec2014>(document, tag::Meas, 1);
    EXPECT_EQ(first.beats, 3);
    EXPECT_EQ(first.divBeat, 1024);
    EXPECT_EQ(first.keySig, 0x00FD);
    EXPECT_EQ(first.width, 300);
    // The flags come from one list in the file but belong to two different words of the record.
    EXPECT_EQ(first.measFlags1, kMeas1HideKey);
    EXPECT_EQ(first.measFlags0, kMeas0NotCounted);
    const auto second = Stored<EDTMeasureSpec2014>(document, tag::Meas, 2);
    EXPECT_EQ(second.divBeat, 1536);
    EXPECT_EQ(second.keySig, 0x0102);
    const auto fifth = Stored<EDTMeasureSpec2014>(document, tag::Meas, 5);
    // A key given as a word is stored unchanged: 16385 is 0x4001.
    EXPECT_EQ(fifth.keySig, 0x4001);
    EXPECT_EQ(fifth.measFlags1, 2);
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::Meas, Id(3)).has_value());
    // Measures are counted up to the highest number, 5, though three records exist. Staves are
    // counted by record, giving 3 although the highest id is 4.
    EXPECT_EQ(Host::Get().Measures(document), 5);
    EXPECT_EQ(Host::Get().Staves(document), 3);
}

TEST_F(ScoreStructureFiles, WrittenInReadableFormWhenThatReadsBackTheSame) {
    const auto loaded = simhost::LoadScore(kScore);
    ASSERT_TRUE(loaded) << loaded.error;
    // An unmodelled field keeps staff 4 in the generic form.
    auto custom = Stored<EDTStaffSpec2014>(loaded.document, tag::Staff, 4);
    // The readable form has no place for this field, so writing staff 4 that way would lose it.
    custom.hideFlags = kStaffHiddenEverywhere;
    ASSERT_TRUE(Host::Get().PutRecord(loaded.document, tag::Staff, Id(4), BytesOf(custom)));

    const json saved = simhost::SaveScore(loaded.document);
    ASSERT_TRUE(saved["staves"].is_array());
    ASSERT_EQ(saved["staves"].size(), 2u);
    EXPECT_EQ(saved["staves"][0]["abbreviation"], (json{{"block", 9}, {"text", "Fl."}}));
    EXPECT_EQ(saved["staves"][1]["transposition"], (json{{"interval", 1}, {"alteration", 0}, {"showClef", true}}));
    // The flags come back in the writer's own order, not that of the input, and JSON arrays
    // compare in order.
    EXPECT_EQ(saved["measures"][0],
              (json{{"time", "3/4"}, {"key", -3}, {"width", 300}, {"flags", {"notCounted", "hideKey"}}}));
    EXPECT_EQ(saved["measures"][2]["number"], 5);
    int generic = 0;
    for (const auto& record : saved["records"]) {
        const std::string tagText = record["tag"];
        EXPECT_NE(tagText, "SOMS");
        EXPECT_NE(tagText, "txbl") << "names are written with their staves";
        if (tagText == "SOIS") ++generic;
    }
    EXPECT_EQ(generic, 1) << "staff 4 only";

    const auto again = simhost::LoadScore(saved);
    ASSERT_TRUE(again) << again.error;
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(again.document), saved);
    // Equal saves would not reveal something that the first save had already dropped, so the bytes
    // of staff 4 are also compared with the original document.
    EXPECT_EQ(Host::Get().GetRecord(again.document, tag::Staff, Id(4)),
              Host::Get().GetRecord(loaded.document, tag::Staff, Id(4)));
}

// The path holds the place in the list, counted from 0, and the text after it the staff or measure
// number, so the second entry can read "/staves/1: staff 1". When a measure is given in both
// forms, the error points at the readable one.
TEST_F(ScoreStructureFiles, MalformedListsAreRefusedWhole) {
    struct Row {
        const char* sentence;
        const char* file;
        const char* error;
    } rows[] = {
        {"an unknown flag", R"({"measures": [{"flags": ["loud"]}]})", "/measures/0: measure 1: unknown flag \"loud\""},
        {"a unit that is no power of two", R"({"measures": [{"time": "3/5"}]})",
         "/measures/0: measure 1: \"time\" is not beats/unit"},
        {"an odd line position", R"({"staves": [{"id": 1, "lines": [0, -3]}]})",
         "/staves/0: staff 1: a line position is not even in -30..30"},
        {"a staff twice", R"({"staves": [{"id": 1}, {"id": 1}]})", "/staves/1: staff 1: given twice"},
        {"a name block twice",
         R"({"staves": [{"id": 1, "name": {"block": 2, "text": "A"}}, {"id": 2, "name": {"block": 2, "text": "B"}}]})",
         "/staves/1: staff 2 name: given twice"},
        {"a measure also in the generic form",
         R"({"measures": [{}], "records": [{"tag": "SOMS", "key": [1, 0], "bytes": "00"}]})",
         "/measures/0: measure 1: given twice"},
        {"an alteration with a key change",
         R"({"staves": [{"id": 1, "transposition": {"interval": 1, "alteration": 1, "keyChange": 2}}]})",
         "/staves/0: staff 1: alteration and key change both given"},
    };
    for (const Row& row : rows) {
        const size_t before = Host::Get().Documents().size();
        const auto result = simhost::LoadScore(json::parse(row.file));
        EXPECT_FALSE(result) << row.sentence;
        EXPECT_EQ(result.error, row.error) << row.sentence;
        EXPECT_EQ(Host::Get().Documents().size(), before) << row.sentence << ": no document opened";
    }
}

} // namespace

namespace {

// The preference is present in the document from the start but left out of the file while it has
// its default. Once changed, it is written under "preferences" with named fields instead of as
// record bytes.
TEST_F(ScoreStructure, ANewDocumentHoldsPreferenceRecord22AtItsDefault) {
    const auto bytes = Host::Get().GetRecord(document_, tag::Pref22, Id(0xFFFE, 0));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(RecordOf<EDTPref22Record>(*bytes).keySigOverride, 0);
    const json fresh = simhost::SaveScore(document_);
    for (const auto& record : fresh["records"])
        EXPECT_NE(record["tag"], "ot22") << "a default record is not written";
    EDTPref22Record changed{};
    changed.keySigOverride = 1;
    ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Pref22, Id(0xFFFE, 0), BytesOf(changed)));
    const auto saved = simhost::SaveScore(document_);
    // Other preferences may be listed too, so the loop looks for one matching entry and does not
    // fix the length of the list.
    bool listed = false;
    for (const auto& preference : saved["preferences"])
        listed = listed || (preference["tag"] == "ot22" && preference["fields"]["keySigOverride"] == 1);
    EXPECT_TRUE(listed) << saved["preferences"].dump();
}

} // namespace
