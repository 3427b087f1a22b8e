// TaviStaff: the clef in force, the tab instrument and shape notes, field-wise serialization.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/instruments.h"
#include "host/prefs.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviFretInstrument.h"
#include "score/TaviStaff.h"

#include <vector>

#include <gtest/gtest.h>

using namespace score_records;

namespace {

// Checks staves, shape notes and fret instruments against the records they leave in a document.
// SetUp makes a fresh score; a test then puts raw records into it, lets a TaviStaff or a related
// object load, change, commit or delete, and usually reads the records back, so that the stored
// result counts and not just the object's own state. DressStaffOne gives staff 1 its dependent
// records, and the copy tests carry them to staff 2 as a block of bytes.
class StaffAdditionsTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Staves", 2, 3);
    }
    void ShowConcertPitch(bool concert) {
        EDTPartPrefs part = Get<EDTPartPrefs>(document, tag::PartPrefs, Key(0xFFFE));
        // The stored field runs opposite to the argument: true writes 0 and false writes 1. The
        // record is read first and put back whole, so the other preferences keep their values.
        part.concertPitch = concert ? 0 : 1;
        Put(document, tag::PartPrefs, Key(0xFFFE), part);
    }

    // Fills the data with one repeated value, so a single byte checked far into the record, such
    // as data[100] or data[251], tells which record was copied and that the copy reached that far.
    template <class T> static T Filled(uint8_t value) {
        T record{};
        std::fill(std::begin(record.data), std::end(record.data), value);
        return record;
    }
    // Stores four records under (staff, 0) to (staff, 3), each filled with a different value. With
    // first 0x40, note 2 holds 0x42, so notes that change places in a copy are noticed.
    void PutShapeNotes(uint16_t staff, uint8_t first) {
        for (uint16_t value = 0; value < 4; ++value)
            Put(document, tag::ShapeNotes, Key(staff, value), Filled<EDTShapeNotes2012>(uint8_t(first + value)));
    }
    // Staff 1: named, with a name position, a font, custom shape notes, a tab instrument (3) and a
    // drum staff.
    void DressStaffOne() {
        PutBlockText(document, 9, u"Flute");
        EDTStaffSpec2014 record = Staff();
        record.fullNameID = 9;
        record.fontID = 2;
        // The shape-note and tab flags last only as long as their records exist, because Commit
        // clears them otherwise. The records put below must therefore stay in step with this line
        // and with fretInstID.
        record.staffFlags = kStaffCustomShapeNotes | kStaffTab | kStaffPercussion;
        record.fretInstID = 3;
        PutStaff(document, 1, record);
        Put(document, tag::NamePos, Key(1), CurrEDTNamePos{12, -4, 0, {}});
        PutShapeNotes(1, 0x40);
        Put(document, tag::FretInstrument, Key(3), Filled<EDTFretInstrument25_3>(0x33));
        Put(document, tag::DrumStaff, Key(1), EDTDrumStaff2010{7, {}});
    }
    static std::vector<uint8_t> Serialized(TaviStaff& staff) {
        std::vector<uint8_t> blob(size_t(staff.GetSerializedSize()));
        // An EXPECT is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns one. A failure is recorded and the caller still gets the
        // buffer.
        EXPECT_TRUE(staff.GetSerialized(blob.data(), fourbyte(blob.size()), 0));
        return blob;
    }

    int16_t document = 0;
};

TEST_F(StaffAdditionsTest, TheClefInForce) {
    struct Row {
        const char* sentence;
        uint16_t transposition;
        bool concertPitch;
        twobyte clef;
    };
    // Bit 0x8000 decides in this table: 0x8000 | 0x2000 | 2 gives the transposition clef 5, while
    // 0x2000 | 2 alone leaves the first clef 3. Concert pitch overrides the bit and gives 3 again.
    const Row rows[] = {
        {"a staff without transposition has its first clef", 0, false, 3},
        {"a transposition that shows its clef gives the transposition clef", 0x8000 | 0x2000 | 2, false, 5},
        {"at concert pitch the transposition clef does not show", 0x8000 | 0x2000 | 2, true, 3},
        {"a transposition without its clef", 0x2000 | 2, false, 3},
    };
    for (const Row& row : rows) {
        ShowConcertPitch(row.concertPitch);
        EDTStaffSpec2014 record = Staff();
        record.firstClef = 3;
        record.transposeClef = 5;
        record.transposition = row.transposition;
        PutStaff(document, 1, record);
        // Starts with all bits set, so the 0 expected below proves that CurrClef wrote the flags
        // and did not just leave them alone.
        utwobyte flags = 0xFFFF;
        EXPECT_EQ(TaviStaff(1, 2, 0).CurrClef(&flags), row.clef) << row.sentence;
        EXPECT_EQ(flags, 0) << row.sentence;
    }
}

TEST_F(StaffAdditionsTest, FieldsOfAPlainStaff) {
    TaviStaff staff(2, 0);
    ASSERT_TRUE(staff.Load());
    struct Row {
        twobyte field;
        fourbyte size;
    };
    // Field 1 is the bare record of 136 bytes. An absent dependent still takes one byte, whereas a
    // size of 0 marks a number that is no field, such as 0 or 13.
    const Row rows[] = {{1, 136}, {2, 1},  {3, 1},  {4, 12}, {5, 12}, {6, 1},
                        {7, 1},   {10, 1}, {11, 1}, {12, 1}, {13, 0}, {0, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(staff.GetFieldSize(row.field, 2), row.size) << "field " << row.field;
    uint8_t absent = 0x55;
    EXPECT_TRUE(staff.GetField(6, 2, &absent, 1));
    EXPECT_EQ(absent, 0) << "no tab instrument: one zero byte";
    EXPECT_TRUE(staff.PutField(6, 2, &absent, 1)) << "ignored on restore";
    EXPECT_FALSE(staff.PutField(13, 2, &absent, 1));
}

TEST_F(StaffAdditionsTest, AStaffCopiedWithItsDependents) {
    DressStaffOne();
    TaviStaff source(1, 0);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(source.TabInstrument().IsLoaded());
    const std::vector<uint8_t> blob = Serialized(source);

    TaviStaff target(2, 0);
    ASSERT_TRUE(target.Load());
    // The target was loaded as staff 2 before the bytes arrive, and it keeps that number: the
    // source's contents end up under key 2. Nothing is looked up in the document until Commit and
    // SaveDrumStaff have both run.
    ASSERT_TRUE(target.PutSerialized(blob.data(), fourbyte(blob.size())));
    ASSERT_TRUE(target.Commit());
    ASSERT_TRUE(target.SaveDrumStaff());

    const EDTStaffSpec2014 copied = GetStaff(document, 2);
    EXPECT_EQ(copied.staffFlags, kStaffCustomShapeNotes | kStaffTab | kStaffPercussion);
    EXPECT_EQ(copied.fontID, 2);
    ASSERT_NE(copied.fullNameID, 0);
    // With a shared text number, a later change to one staff's name would show on the other as
    // well.
    EXPECT_NE(copied.fullNameID, 9) << "the copy has its own name text";
    EXPECT_EQ(Text(TaviText(tag::BlockText, copied.fullNameID, 1).GetPlainText(0).GetText()), u"Flute");
    EXPECT_EQ(Get<CurrEDTNamePos>(document, tag::NamePos, Key(2)).horizontal, 12);
    for (uint16_t value = 0; value < 4; ++value)
        EXPECT_EQ(Get<EDTShapeNotes2012>(document, tag::ShapeNotes, Key(2, value)).data[100], 0x40 + value)
            << "shape note " << value;
    ASSERT_NE(copied.fretInstID, 0);
    EXPECT_NE(copied.fretInstID, 3) << "the copy has its own instrument";
    EXPECT_EQ(Get<EDTFretInstrument25_3>(document, tag::FretInstrument, Key(copied.fretInstID)).data[251], 0x33);
    EXPECT_EQ(Get<EDTDrumStaff2010>(document, tag::DrumStaff, Key(2)).drumLibrary, 7);
}

TEST_F(StaffAdditionsTest, AStaffsSettingsValueCarriesItsName) {
    DressStaffOne();
    TaviStaff source(1, 0);
    // A null buffer of size 0 asks for the length alone. The second call must then fill exactly
    // that many bytes and answer the same number.
    const fourbyte size = source.LoadAndGetValueForSerialization(nullptr, 0);
    ASSERT_GT(size, 136) << "the whole serialization, not the bare record";
    std::vector<uint8_t> value(static_cast<size_t>(size));
    ASSERT_EQ(source.LoadAndGetValueForSerialization(value.data(), size), size);

    TaviStaff target(2, 0);
    TaviStaff scratch(2, 0);
    ASSERT_TRUE(target.Load());
    EXPECT_EQ(target.PutAndCommitValueForSerialization(value.data(), size, scratch, 1, 0), 2);
    const uint16_t name = GetStaff(document, 2).fullNameID;
    ASSERT_NE(name, 0);
    EXPECT_EQ(Text(TaviText(tag::BlockText, name, 1).GetPlainText(0).GetText()), u"Flute");
}

TEST_F(StaffAdditionsTest, FlagsWithoutTheirRecordsAreClearedOnCommit) {
    EDTStaffSpec2014 record = Staff();
    record.staffFlags = kStaffCustomShapeNotes | kStaffTab;
    record.fretInstID = 4; // no such instrument
    PutStaff(document, 2, record);
    TaviStaff staff(2, 0);
    ASSERT_TRUE(staff.Load());
    EXPECT_FALSE(staff.LoadNoteShapes()) << "the staff has no shape-note records";
    // Neither the four shape-note records nor instrument 4 exist, so Commit has to drop both flags
    // and the instrument number. The staff is then stored with no reference to a record that is
    // not there.
    ASSERT_TRUE(staff.Commit());
    EXPECT_EQ(GetStaff(document, 2).staffFlags, 0);
    EXPECT_EQ(GetStaff(document, 2).fretInstID, 0);
}

TEST_F(StaffAdditionsTest, TurningCustomShapeNotesOffDeletesTheirRecordsOnCommit) {
    EDTStaffSpec2014 record = Staff();
    record.staffFlags = kStaffCustomShapeNotes;
    PutStaff(document, 2, record);
    PutShapeNotes(2, 0x20);
    TaviStaff staff(2, 0);
    ASSERT_TRUE(staff.Load());
    ASSERT_TRUE(staff.LoadNoteShapes());
    // Only the object's flag changes here. The four stored records stay until Commit sees that the
    // flag is off and removes them.
    staff.staffFlags = 0;
    ASSERT_TRUE(staff.Commit());
    for (uint16_t value = 0; value < 4; ++value)
        EXPECT_FALSE(Has(document, tag::ShapeNotes, Key(2, value))) << "shape note " << value;
    EXPECT_EQ(GetStaff(document, 2).staffFlags, 0);
}

TEST_F(StaffAdditionsTest, DeletingAStaffDeletesItsShapeNotesAndInstrument) {
    DressStaffOne();
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    // Instrument 3 goes with the staff because no other staff refers to it. An instrument that is
    // still in use elsewhere has to survive.
    ASSERT_TRUE(staff.Delete());
    EXPECT_FALSE(Has(document, tag::Staff, Key(1)));
    for (uint16_t value = 0; value < 4; ++value)
        EXPECT_FALSE(Has(document, tag::ShapeNotes, Key(1, value))) << "shape note " << value;
    EXPECT_FALSE(Has(document, tag::FretInstrument, Key(3)));
    EXPECT_FALSE(Has(document, tag::NamePos, Key(1)));
}

TEST_F(StaffAdditionsTest, ShapeNotesNeedAnOwner) {
    TaviShapeNoteHalf owned(2);
    owned.SetTag(tag::ShapeNotes);
    owned.data[0] = 5;
    EXPECT_TRUE(owned.Create());
    EXPECT_EQ(Get<EDTShapeNotes2012>(document, tag::ShapeNotes, Key(2, 2)).data[0], 5) << "under its fixed numbers";
    // Create on a key that already holds a record replaces it: the stored byte goes from 5 to 6.
    owned.data[0] = 6;
    EXPECT_TRUE(owned.Create()) << "over the stored record";
    EXPECT_EQ(Get<EDTShapeNotes2012>(document, tag::ShapeNotes, Key(2, 2)).data[0], 6);

    TaviShapeNoteHalf orphan(2);
    orphan.SetTag(tag::ShapeNotes);
    // After InitNew(0) the note has no owner to be stored under, so Create answers false and
    // leaves an exception pending in Tavi::pException.
    orphan.InitNew(0);
    EXPECT_FALSE(orphan.Create());
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviCreateEDataFailed);
}

TEST_F(StaffAdditionsTest, FretInstrumentsInIdOrder) {
    for (uint16_t id : {2, 5}) {
        Put(document, tag::FretInstrument, Key(id), Filled<EDTFretInstrument25_3>(uint8_t(id)));
        Put(document, tag::FretInstrumentInci, Key(id, 0), Filled<EDTFretInstrumentInci>(1));
        Put(document, tag::FretInstrumentInci, Key(id, 1), Filled<EDTFretInstrumentInci>(1));
    }
    TaviFretInstrument instrument(2);
    // Numbers may have gaps: from 2 the walk goes straight to 5, and then ends. The data is filled
    // with the instrument's number, so data[0] shows that the record was read along with its key.
    ASSERT_TRUE(instrument.LoadNext());
    EXPECT_EQ(instrument.GetCmper1(), 5);
    EXPECT_EQ(instrument.data[0], 5);
    EXPECT_FALSE(instrument.LoadNext());
}

} // namespace
