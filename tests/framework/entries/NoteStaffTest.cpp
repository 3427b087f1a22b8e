// Notes on the staff: staff positions under clefs and keys, ledger lines, rest positions with the
// layer's rest offset, the written pitch of transposed staves; layer preferences.
#include "EntryFixture.h"
#include "testsupport/PrefRecords.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviLayer.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/cells.h"
#include "host/clefs.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "records/TaviGfhold.h"
#include "score/TaviClef.h"
#include "score/TaviStaff.h"

#include <cstring>

namespace {

// Checks where notes and rests land on a staff, what pitch a transposed staff shows and when layer
// settings take effect. Each test opens a score, puts entries into a cell, edits clef, staff,
// layer or preference records through the host, then builds a TaviTGFPtr and asks TaviNotePtr or
// TaviLayer for the result. The helpers for cells and staves take no document number, so they come
// after OpenScore. Staff positions count steps from the top line: 0 is that line, -8 the bottom
// one, and negative values go down.
constexpr twobyte kTreble = 0;
constexpr twobyte kBass = 3;

// The ASSERT macros in these helpers return from the helper alone. A failed load or commit marks
// the test as failed, but the test body still runs on.
class NoteStaff : public EntryTest {
protected:
    // Clef definitions: treble puts middle C 10 steps below the top line, bass 2 above it.
    void PutClefs(int16_t doc) {
        PutClef(doc, kTreble, -10);
        PutClef(doc, kBass, 2);
    }
    static void PutClef(int16_t doc, twobyte index, twobyte middleC) {
        // Zeroed first, so that every field other than the middle C position goes into the record
        // as 0.
        EDTClefDef2012 def{};
        def.middleCPos = middleC;
        std::vector<uint8_t> bytes(sizeof def);
        std::memcpy(bytes.data(), &def, sizeof def);
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::Clef, EDataID{{utwobyte(index), 0, 0, 0}}, bytes));
    }
    // Loads the cell, changes its clef and commits it. Load has to succeed, so the position test
    // puts its entry into the cell before calling this.
    static void SetCellClef(twobyte staff, twobyte measure, twobyte clef) {
        TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
        ASSERT_TRUE(cell.Load());
        cell.SetClef(clef);
        ASSERT_TRUE(cell.Commit());
    }
    // Changes the staff record of staff 1 through change.
    template <class Change> static void EditStaff(Change change) {
        TaviStaff staff(1, 0);
        ASSERT_TRUE(staff.Load());
        change(staff);
        ASSERT_TRUE(staff.Commit());
    }
};

// The displacement counts steps from the tonic of the key, not from middle C, so the same
// displacement gives different positions under different keys.
struct PositionRow {
    const char* sentence;
    twobyte clef;
    int key; // accidentals of a major key
    int16_t displacement;
    twobyte position;
    bool ledger;
};

class NotePositions : public NoteStaff, public ::testing::WithParamInterface<PositionRow> {};

// The expected position is the clef's middle C position, plus the steps from middle C up to the
// tonic, plus the displacement. G major under the treble clef gives -10 + 4 + 0 = -6.
TEST_P(NotePositions, StaffPositionFollowsClefAndKey) {
    const PositionRow& row = GetParam();
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}, {"key", row.key}}}));
    PutClefs(doc);
    Put(doc, 1, 1, 0, {Note(1024, {row.displacement})});
    SetCellClef(1, 1, row.clef);
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr note(0, frame.Entry(0));
    // 99 is no expected position, so an output that GetStaffInfo leaves unwritten fails the
    // comparison. The line and reference values are requested but not compared.
    twobyte position = 99, onLine = 99, reference = 99;
    ASSERT_TRUE(note.GetStaffInfo(&position, &onLine, &reference)) << row.sentence;
    EXPECT_EQ(position, row.position) << row.sentence;
    EXPECT_EQ(note.GetStaffPos(nullptr), row.position) << row.sentence;
    // The spaces touching the staff, 1 above and -9 below, need no ledger line. The first
    // positions that do are 2 and -10.
    EXPECT_EQ(note.HasLedgerLine() != 0, row.ledger) << row.sentence;
}

INSTANTIATE_TEST_SUITE_P(
    Clefs, NotePositions,
    ::testing::Values(PositionRow{"middle C under the treble clef hangs below the staff", kTreble, 0, 0, -10, true},
                      PositionRow{"D above it sits just under the bottom line", kTreble, 0, 1, -9, false},
                      PositionRow{"E is the bottom line", kTreble, 0, 2, -8, false},
                      PositionRow{"middle C under the bass clef is above the staff", kBass, 0, 0, 2, true},
                      PositionRow{"the tonic of G major is G, the treble clef's second line", kTreble, 1, 0, -6, false},
                      PositionRow{"A below the bass staff's top line", kBass, 0, -1, 1, false}));

// Both notes are middle C, so any difference in position comes from the clef in force at their
// start.
TEST_F(NoteStaff, NoLedgerLinesBitAndAChangeOfClefInsideTheMeasure) {
    const int16_t doc = OpenScore();
    PutClefs(doc);
    Put(doc, 1, 1, 0, {Note(2048, {0}), Note(2048, {0}, 0)});
    {
        TaviClefChange change(nullptr, nullptr, 1, 1, -1);
        change.clef = kBass;
        // The second half note starts at exactly 2048, since a quarter is 1024. The change
        // therefore already applies to an entry beginning at its own position.
        change.position = 2048;
        ASSERT_TRUE(change.Commit());
    }
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviNotePtr(0, frame.Entry(0)).GetStaffPos(nullptr), -10);
    EXPECT_EQ(TaviNotePtr(0, frame.Entry(1)).GetStaffPos(nullptr), 2) << "the bass clef from the middle on";

    // The bit is set in the loaded frame and not saved; a new TaviNotePtr on the same frame sees
    // it. The note still sits at -10, where a ledger line would otherwise be drawn, so the bit
    // alone accounts for the result.
    frame.GetTGF()->entries[0].flags2 |= kEntry2NoLedgerLines;
    EXPECT_FALSE(TaviNotePtr(0, frame.Entry(0)).HasLedgerLine());
}

// A rest has no note slot, so its TaviNotePtr is built with slot -1. Each position byte is signed:
// 0xFC in the high byte of the second word reads as -4.
TEST_F(NoteStaff, RestsTakeTheStaffsPositionForTheirDurationPlusTheLayersOffset) {
    const int16_t doc = OpenScore();
    PutClefs(doc);
    Put(doc, 1, 1, 0, {Rest(4096)});
    Put(doc, 1, 2, 0, {Rest(1024), Rest(2048), Rest(1024), Rest(8192)});
    // Bytes, low then high: breve 1, whole 2 (first word); half 3, quarter and shorter 4.
    EditStaff([](TaviStaff& staff) {
        staff.restPositions[0] = utwobyte(0x0201);
        staff.restPositions[1] = utwobyte(0xFC03); // quarter: -4
    });
    const TaviTGFPtr whole(1, 1, 0, doc), others(1, 2, 0, doc);
    EXPECT_EQ(TaviNotePtr(-1, whole.Entry(0)).GetStaffPos(nullptr), 2) << "a whole rest: the first word's high byte";
    EXPECT_EQ(TaviNotePtr(-1, others.Entry(0)).GetStaffPos(nullptr), -4);
    EXPECT_EQ(TaviNotePtr(-1, others.Entry(1)).GetStaffPos(nullptr), 3);
    EXPECT_EQ(TaviNotePtr(-1, others.Entry(3)).GetStaffPos(nullptr), 1);

    // The offset is added to the staff's position: -4 + 6 = 2 for the quarter rest. No multi-layer
    // condition is set in the flags, so it applies although the measure has one layer.
    TaviLayer first(0);
    first.restOffset = 6;
    first.flags = TaviLayer::kRestOffset;
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(TaviNotePtr(-1, others.Entry(0)).GetStaffPos(nullptr), 2);
}

TEST_F(NoteStaff, StaffInfoReportsAMissingEntryOrNote) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    twobyte position = 0;
    EXPECT_FALSE(TaviNotePtr().GetStaffInfo(&position, nullptr, nullptr));
    EXPECT_EQ(PendingText(), "TaviNotePtr::GetStaffInfo | m_pEntry is Null.");
    // The pending exception is a global pointer that has to be deleted by hand. Setting it to null
    // avoids a dangling pointer and lets the next check read its own message.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    const TaviTGFPtr frame(1, 1, 0, doc);
    // The entry exists but holds one note, so slot 5 reaches the second failure, with a different
    // message from that of a missing entry.
    EXPECT_FALSE(TaviNotePtr(5, frame.Entry(0)).GetStaffInfo(&position, nullptr, nullptr));
    EXPECT_EQ(PendingText(), "TaviNotePtr::GetStaffInfo | TaviNotePtr is Null.");
}

// In the simple form the low byte is the interval in steps and bits 8 to 11 are the alteration.
// 0x01 therefore means one step up with an alteration of 0.
TEST_F(NoteStaff, WrittenPitchOfASimplyTransposedStaff) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    // A staff in B flat: written a major second above concert pitch (one step, no alteration change).
    EditStaff([](TaviStaff& staff) { staff.transposition = utwobyte(kTransposeSimple | 0x01); });
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr note(0, frame.Entry(0));
    twobyte alteration = 99;
    EXPECT_EQ(note.TCDNormal(&alteration), 1);
    EXPECT_EQ(alteration, 0) << "concert C is written D natural";
    twobyte concertAlteration = 99;
    // The concert variant leaves the transposition out, so the same note gives 0 here and 1 from
    // TCDNormal.
    EXPECT_EQ(note.TCDNormalConcert(&concertAlteration), 0);
}

// The fields of a transposition word are signed: an interval or alteration downwards is written
// below concert pitch. Concert C in C major on staff 1.
TEST_F(NoteStaff, WrittenPitchUnderTranspositionsDownwards) {
    // Simple form: 0x0F00 has the nibble F, which is -1, and interval 0; 0x00FE has the interval
    // byte FE, which is -2, and a zero nibble, so the expected flat does not come from the
    // alteration field. Key form: two signed six-bit fields, where 0x3F in the upper one is -1
    // step and 0x3E in the lower one is -2, two flats more.
    struct Row {
        const char* sentence;
        utwobyte word;
        twobyte written, alteration;
    };
    const Row rows[] = {
        {"simple form, one semitone lower: C flat", utwobyte(kTransposeSimple | 0x0F00), 0, -1},
        {"simple form, a major third down: A flat", utwobyte(kTransposeSimple | 0x00FE), -2, -1},
        {"key form, a step down and two flats more: B flat", utwobyte((0x3F << 6) | 0x3E), -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(4096, {0})});
        EditStaff([&row](TaviStaff& staff) { staff.transposition = row.word; });
        const TaviTGFPtr frame(1, 1, 0, doc);
        twobyte alteration = 99;
        EXPECT_EQ(TaviNotePtr(0, frame.Entry(0)).TCDNormal(&alteration), row.written);
        EXPECT_EQ(alteration, row.alteration);
    }
}

// The stored alteration stays 0 throughout. The frame is loaded before the staff is edited, yet
// the second answer differs, so the keyless setting must be read when the question is asked and
// not kept from the frame's loading.
TEST_F(NoteStaff, KeylessStaffShowsTheAlterationTheKeyWouldGive) {
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}, {"key", 1}}}));
    Put(doc, 1, 1, 0, {Note(4096, {6})}); // F sharp, the seventh of G major
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviNotePtr(0, frame.Entry(0)).EffectiveAlteration(), 0) << "the key signature shows the sharp";
    EditStaff([](TaviStaff& staff) { staff.keyless = 1; });
    EXPECT_EQ(TaviNotePtr(0, frame.Entry(0)).EffectiveAlteration(), 1) << "without a key the note shows it";
}

// Shown at concert pitch, a simply transposed staff shows the note's stored alteration: the
// transposition's own alteration does not apply.
TEST_F(NoteStaff, AtConcertPitchASimplyTransposedStaffShowsTheStoredAlteration) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    // Written a step higher and two semitones lower than the key of that step gives.
    EditStaff([](TaviStaff& staff) { staff.transposition = utwobyte(kTransposeSimple | 0x0E01); });
    {
        // The alteration is changed in the loaded frame and saved, because the frame built further
        // down loads the entry again.
        TaviTGFPtr frame(1, 1, 0, doc);
        frame.GetTGF()->entries[0].notes[0].alteration = 1;
        ASSERT_TRUE(frame.SaveTGF());
    }
    // The score's part options (number 0xFFFE): concert pitch shown.
    testsupport::EditPrefRecord<EDTPartPrefs>(doc, tag::PartPrefs, 0xFFFE,
                                              [](EDTPartPrefs& part) { part.concertPitch = 0; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr note(0, frame.Entry(0));
    // Note the sense of the field: concertPitch = 0 is the value that makes the staff display
    // concert pitch. Asserting it here keeps the last check from being made under a transposed
    // display.
    ASSERT_TRUE(note.Staff().IsDisplayConcertPitch());
    EXPECT_EQ(note.EffectiveAlteration(), 1);
}

// A direction of 0 means not forced, 1 up and 2 down. The layer object is never committed; the
// questions are answered from its own flags together with the entries in the cell.
TEST_F(NoteStaff, LayerSettingsApplyOnlyWhereTheirConditionsHold) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    Put(doc, 1, 2, 0, {Note(4096, {0})});
    Put(doc, 1, 2, 1, {Note(4096, {4}, kEntryHidden)});
    TaviLayer first(0);
    first.flags = TaviLayer::kForceStems | TaviLayer::kUpAndOver | TaviLayer::kOnlyWhenMultiLayer;
    const TaviTGFPtr alone(1, 1, 0, doc), shared(1, 2, 0, doc);
    EXPECT_EQ(first.LayerStemDirection(alone.Entry(0)), 0) << "a cell of one layer";
    EXPECT_EQ(first.LayerStemDirection(shared.Entry(0)), 1);
    EXPECT_EQ(first.LayerTieDirection(shared.Entry(0)), 0) << "ties are not forced";

    // The multi-layer condition stays set, so both conditions must now hold. Clearing kUpAndOver
    // turns the forced direction from 1 to 2.
    first.flags |= TaviLayer::kOnlyWhenOthersVisible | TaviLayer::kForceTies;
    first.flags &= utwobyte(~TaviLayer::kUpAndOver);
    EXPECT_EQ(first.LayerStemDirection(shared.Entry(0)), 0) << "layer 2's only entry is hidden";
    // Replaces layer 2's hidden entry with a visible one. The frame for layer 1 is not reloaded,
    // so the other layer's visibility has to be looked up at each question.
    Put(doc, 1, 2, 1, {Note(4096, {4})});
    EXPECT_EQ(first.LayerStemDirection(shared.Entry(0)), 2);
    EXPECT_EQ(first.LayerTieDirection(shared.Entry(0)), 2);

    // A question that names one of the conditions is answered without them, even in a cell of one
    // layer; without one, the conditions hold it back there.
    EXPECT_FALSE(first.IsFlagInEffect(TaviLayer::kForceStems, alone.Entry(0)));
    EXPECT_TRUE(first.IsFlagInEffect(TaviLayer::kForceStems | TaviLayer::kOnlyWhenMultiLayer, alone.Entry(0)));
    EXPECT_TRUE(first.IsFlagInEffect(TaviLayer::kOnlyWhenOthersVisible, alone.Entry(0)));
}

TEST_F(NoteStaff, LayersOutsideTheHostsCountAreInvalid) {
    OpenScore();
    // Layers count from zero, so these are the values just below and just past the valid range.
    // The constructor reports through the pending exception and does not throw, so each pass
    // clears it for the next.
    for (const twobyte layer : {twobyte(-1), twobyte(FX_GetMaxLayers(kHostInterfaceVersion))}) {
        TaviLayer invalid(layer);
        EXPECT_EQ(PendingText(), "TaviLayer::TaviLayer | Invalid layer.") << layer;
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
    const TaviLayer third(2);
    // Relies on the loop having reset the pointer to null. A valid layer leaves it so, and its
    // description counts from one: layer 2 is "Layer 3".
    EXPECT_EQ(Tavi::pException, nullptr);
    const TaviVarStringUtf16 name = third.Description();
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.GetText())), u"Layer 3");
}

} // namespace
