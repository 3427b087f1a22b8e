// TaviStaff: lines and distances, concert pitch and transposing clefs, visibility, the staff at a
// point, the staff record's dependents, and writing a staff (also through the raw staff record).
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/cells.h"
#include "host/parts.h"
#include "host/prefs.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviStaff.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace score_records;
using simhost::Host;

namespace {

// A test either wraps a record held only in memory, through Over, or stores one and reads it back
// through a new TaviStaff, so a value left in a wrapper cannot pass for a stored one.
class StaffTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Staves", 3, 4);
    }

    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static std::string PendingText() {
        // The cast gives null both for no exception and for one of another type, so an empty text
        // does not prove that nothing is pending.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }

    // A staff wrapper over the given record (not stored).
    static TaviStaff Over(const EDTStaffSpec2014& record) {
        TaviStaff staff(1, 0);
        // Assigning through the base reference replaces the record's fields alone; the wrapper
        // keeps the identity its constructor gave it. Load is not called, so the fields under test
        // are those given.
        static_cast<EDTStaffSpec2014&>(staff) = record;
        return staff;
    }
    void SetConcertPitch(bool concert, bool keepOctaves) {
        EDTPartPrefs part = Get<EDTPartPrefs>(document, tag::PartPrefs, Key(0xFFFE));
        // The stored flag is inverted: 0 is concert pitch display. The record's other fields are
        // read first and kept.
        part.concertPitch = concert ? 0 : 1;
        Put(document, tag::PartPrefs, Key(0xFFFE), part);
        // Unlike the part preferences, this record is built from zero, so each call resets its
        // other fields.
        EDTPrefFI10Record misc{};
        misc.keepOctaveTransposition = keepOctaves;
        Put(document, tag::MiscPrefs, Key(10), misc);
    }

    int16_t document = 0;
};

TEST_F(StaffTest, LinesOfStandardCustomAndEmptyStaves) {
    // Without the custom flag, lines is a count going down from position 0 in steps of 2, so five
    // lines end at 0 - 4 * 2 = -8. With the flag, which is bit 0 of lineMask, both words are bit
    // masks: bit n of lines is the line at -2n (0x0005 gives 0 and -4), and bit n of lineMask,
    // from bit 1 up, is the line at 32 - 2n (bit 1 gives +30, bit 15 gives +2).
    struct Row {
        const char* sentence;
        uint16_t lineMask, lines;
        twobyte top, bottom;
        bool standard;
    } rows[] = {
        {"five lines", 0, 5, 0, -8, true},
        {"one line", 0, 1, 0, 0, false},
        {"no lines", 0, 0, 0, 0, false},
        {"custom: the line at +30 only", 0x0003, 0, 30, 30, false},
        {"custom: lines at 0 and -4", kStaffCustomLines, 0x0005, 0, -4, false},
        {"custom: lines at +2 and -30", kStaffCustomLines | (1 << 15), 1 << 15, 2, -30, false},
    };
    for (const Row& row : rows) {
        EDTStaffSpec2014 record{};
        record.lineMask = row.lineMask;
        record.lines = row.lines;
        const TaviStaff staff = Over(record);
        EXPECT_EQ(staff.GetTopStaffLine(), row.top) << row.sentence;
        EXPECT_EQ(staff.GetBotStaffLine(), row.bottom) << row.sentence;
        EXPECT_EQ(staff.IsStandardStaff() != 0, row.standard) << row.sentence;
    }
}

TEST_F(StaffTest, DistancesFromTheStaff) {
    // The lines span 0 to -8. Inside, the distance is 0; outside, it is signed and counted from
    // the nearer outer line, as -10 - (-8) = -2. Beyond 14 either way a marker value replaces the
    // number.
    const TaviStaff five = Over(Staff(5));
    struct Row {
        twobyte position;
        twobyte distance;
        twobyte onLine;
    } rows[] = {{-8, 0, 1},    {0, 0, 1},
                {-3, 0, 0},    {-10, -2, 0},
                {14, 14, 0},   {15, TaviStaff::kFarAbove, 0},
                {-22, -14, 0}, {-23, TaviStaff::kFarBelow, 0}};
    for (const Row& row : rows) {
        // Starts as neither 0 nor 1, so a call that leaves the output untouched fails.
        twobyte onLine = 7;
        EXPECT_EQ(five.DistanceFromStaff(row.position, &onLine), row.distance) << "position " << row.position;
        EXPECT_EQ(onLine, row.onLine) << "position " << row.position;
    }
    EXPECT_EQ(five.EVPUDistanceFromStaff(13, nullptr), 13);
    EXPECT_TRUE(five.IsLineInStaff(-4));

    const TaviStaff none = Over(Staff(0));
    EXPECT_EQ(none.EVPUDistanceFromStaff(0, nullptr), TaviStaff::kNoLinesAbove);
    EXPECT_EQ(none.EVPUDistanceFromStaff(-1, nullptr), TaviStaff::kNoLinesBelow);
    for (const twobyte position : {0, 2, -8})
        EXPECT_FALSE(none.IsLineInStaff(position)) << "position " << position;
    EXPECT_EQ(none.DistanceFromStaff(0, nullptr), TaviStaff::kFarAbove);
    EXPECT_EQ(none.DistanceFromStaff(-1, nullptr), TaviStaff::kFarBelow);
}

TEST_F(StaffTest, ConcertPitchAndTransposingClefs) {
    // Concert display alone does not decide: an octave transposition stays in force while the
    // option keeps it, and the staff then does not count as concert pitch. The simple form holds
    // the interval in the low byte as a signed count of steps: 7 is an octave, 0xF2 is -14, two
    // octaves down. The key-change form holds it from bit 6 up, hence 7 << 6.
    struct Row {
        const char* sentence;
        bool concert, keepOctaves;
        uint16_t transposition;
        bool showsConcert;
    } rows[] = {
        {"written pitch display", false, false, 0, false},
        {"concert display, no transposition", true, true, 0, true},
        {"an octave transposition kept at concert pitch", true, true, kTransposeSimple | 7, false},
        {"an octave transposition not kept", true, false, kTransposeSimple | 7, true},
        {"a second is never kept", true, true, kTransposeSimple | 1, true},
        {"the key-change form's octave", true, true, 7 << 6, false},
        {"two octaves down", true, true, kTransposeSimple | 0xF2, false},
    };
    for (const Row& row : rows) {
        SetConcertPitch(row.concert, row.keepOctaves);
        EDTStaffSpec2014 record = Staff();
        record.transposition = row.transposition;
        EXPECT_EQ(Over(record).IsDisplayConcertPitch() != 0, row.showsConcert) << row.sentence;
    }

    // The same staff record gives its transposing clef at written pitch and none at concert pitch,
    // so the answer depends on the document's preferences too.
    SetConcertPitch(false, false);
    EDTStaffSpec2014 record = Staff();
    record.transposition = kTransposeShowClef | kTransposeSimple | 1;
    record.transposeClef = 3;
    twobyte clef = -1;
    EXPECT_TRUE(Over(record).HasTransposingClef(&clef));
    EXPECT_EQ(clef, 3);
    SetConcertPitch(true, false);
    EXPECT_FALSE(Over(record).HasTransposingClef(&clef)) << "no transposing clef at concert pitch";
}

TEST_F(StaffTest, LayersUnderAlternateNotation) {
    // The low four bits are the notation type, the next bits the 0-based layer it applies to, and
    // bit 13 shows the other layers. 0x2011 is type 1 on layer 1 with bit 13 set, so layer 2 stays
    // visible; 0x0011 hides it. Type 0 switches the rule off.
    struct Row {
        const char* sentence;
        uint16_t word;
        twobyte layer;
        bool visible;
    } rows[] = {
        {"no alternate notation shows every layer", 0x0000, 2, true},
        {"type 2 shows its layer", 0x0012, 1, true},
        {"type 1 hides its layer", 0x0011, 1, false},
        {"type 6 hides its layer", 0x0006, 0, false},
        {"type 9 shows its layer", 0x0009, 0, true},
        {"other layers hidden without bit 13", 0x0011, 2, false},
        {"other layers shown with bit 13", 0x2011, 2, true},
    };
    for (const Row& row : rows) {
        EDTStaffSpec2014 record = Staff();
        record.altNotation = row.word;
        EXPECT_EQ(Over(record).IsLayerVisible(row.layer) != 0, row.visible) << row.sentence;
    }
}

TEST_F(StaffTest, HiddenStavesAndSignaturesPerView) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    EDTStaffSpec2014 record = Staff();
    record.hideFlags = kStaffHiddenInScore;
    record.displayFlags = kStaffDisplayHideTime;
    EXPECT_TRUE(Over(record).IsHidden());
    EXPECT_TRUE(Over(record).IsTimeSigHidden());
    // The current view is state of the host, not of the wrapper, so the same record answers
    // differently from here on.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    EXPECT_FALSE(Over(record).IsHidden()) << "hidden in the score only";
    EXPECT_FALSE(Over(record).IsTimeSigHidden()) << "parts read their own flag";
    // In a part this word governs the time signature; displayFlags is still set but has no effect.
    record.partDisplayFlags = kStaffPartHideTime;
    record.hideFlags = kStaffHiddenEverywhere;
    EXPECT_TRUE(Over(record).IsHidden());
    EXPECT_TRUE(Over(record).IsTimeSigHidden());
}

TEST_F(StaffTest, ClefsHideByFlagOrAfterTheFirstSystem) {
    EDTStaffSpec2014 record = Staff();
    record.displayFlags = kStaffDisplayHideClef;
    EXPECT_TRUE(Over(record).IsClefHidden());
    // The flag above was set in memory only. This wrapper reads the stored staff at measure 3, so
    // here just the document option could hide the clef.
    EXPECT_FALSE(TaviStaff(1, 3, 0).IsClefHidden()) << "the option is off";
    auto misc = Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0));
    misc.clefOnlyOnFirstSystem = 1;
    Put(document, tag::MiscDocPrefs, Key(0), misc);
    EXPECT_TRUE(TaviStaff(1, 3, 0).IsClefHidden());
    EXPECT_FALSE(TaviStaff(1, 1, 0).IsClefHidden()) << "the start of the piece keeps its clef";
}

TEST_F(StaffTest, AStaffInAnotherView) {
    const int16_t part = Host::Get().AddPart(document, "Horns");
    ASSERT_TRUE(simhost::SetStaffList(document, 0, {2}, part));
    TaviStaff first(1, 0), second(2, 0);
    // Seen from the score, the part is the other view, and it lists staff 2 alone. Seen from the
    // part, the score counts only when the argument is 1, so staff 1 gives true and then false.
    EXPECT_FALSE(first.ExistsInAnotherPart(0));
    EXPECT_TRUE(second.ExistsInAnotherPart(0));
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    EXPECT_TRUE(first.ExistsInAnotherPart(1)) << "the score counts when asked";
    EXPECT_FALSE(first.ExistsInAnotherPart(0));
    EXPECT_EQ(Host::Get().CurrentPart(document), part) << "the view current before is current again";
}

TEST_F(StaffTest, TheStaffAtAPointIsReadOnly) {
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    PutMeasureFloat(document, 1, 2, own);
    TaviStaff atPoint(1, 2, 0);
    ASSERT_TRUE(atPoint.IsLoaded());
    EXPECT_TRUE(atPoint.IsVirtual());
    EXPECT_EQ(atPoint.GetTag(), tag::VirtualStaff);
    EXPECT_EQ(atPoint.displayFlags, kStaffDisplayOwnTime);
    EDataID id{};
    EXPECT_EQ(atPoint.SetEDataID(id), 8);

    // Cleared after the staff is built, so the count covers Commit alone. The refusal must come
    // before any host write: this staff combines the stored record with the measure's settings,
    // and saving it would carry those settings into the staff itself.
    Host::Get().ClearCallLog();
    atPoint.lines = 1;
    EXPECT_FALSE(atPoint.Commit());
    EXPECT_EQ(PendingText(), "Cannot modify a virtual staff.");
    EXPECT_EQ(Host::Get().CallCount("FX_SaveEData") + Host::Get().CallCount("FX_CreateEData"), 0u);
    EXPECT_EQ(GetStaff(document, 1).lines, 5);
}

TEST_F(StaffTest, AStaffThatDoesNotLoadIsReported) {
    // A constructor cannot return a failure, so it is left pending in Tavi::pException, and
    // IsLoaded tells the caller that the staff is unusable.
    TaviStaff missing(9, 2, 0);
    EXPECT_FALSE(missing.IsLoaded());
    ASSERT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviStaff::TaviStaff");
}

TEST_F(StaffTest, DependentsFollowTheHostsRedirections) {
    CurrEDTNamePos stylePosition{};
    stylePosition.horizontal = 36;
    Put(document, tag::StyleNamePos, Key(4), stylePosition);
    EDTStaffSpec2014 record = GetStaff(document, 2);
    // The staff holds only the low 16 bits of the tag, yet the dependent must report the full one.
    // Together the two words send the name position to the record stored under key 4.
    record.namePosTag = uint16_t(tag::StyleNamePos & 0xFFFF);
    record.namePosCmper = 4;
    PutStaff(document, 2, record);
    TaviStaff redirected(2, 0);
    ASSERT_TRUE(redirected.Load());
    EXPECT_EQ(redirected.FullNamePos().GetTag(), tag::StyleNamePos);
    EXPECT_EQ(redirected.FullNamePos().GetCmper1(), 4);
    EXPECT_TRUE(redirected.FullNamePos().IsLoaded());
    EXPECT_EQ(redirected.FullNamePos().horizontal, 36);
    // The words for this position were not changed, so it keeps its plain tag and the staff's own
    // number, 2.
    EXPECT_EQ(redirected.AbbreviatedNamePos().GetTag(), tag::AbbreviatedNamePos);
    EXPECT_EQ(redirected.AbbreviatedNamePos().GetCmper1(), 2);
    EXPECT_EQ(redirected.DrumStaff().GetTag(), tag::DrumStaff);
}

TEST_F(StaffTest, EveryDependentFollowsItsOwnRedirection) {
    // Each dependent reads its tag and owner from its own pair of words; the others stay the staff's.
    struct Row {
        const char* dependent;
        uint32_t styleTag;
        uint16_t EDTStaffSpec2014::*tagWord;
        uint16_t EDTStaffSpec2014::*cmperWord;
        uint32_t plainTag;
    };
    const Row rows[] = {
        {"full name position", tag::StyleNamePos, &EDTStaffSpec2014::namePosTag, &EDTStaffSpec2014::namePosCmper,
         tag::NamePos},
        {"abbreviated name position", tag::StyleAbbreviatedNamePos, &EDTStaffSpec2014::abbrvNamePosTag,
         &EDTStaffSpec2014::abbrvNamePosCmper, tag::AbbreviatedNamePos},
        {"drum staff", tag::StyleDrumStaff, &EDTStaffSpec2014::drumStaffTag, &EDTStaffSpec2014::drumStaffCmper,
         tag::DrumStaff},
        {"shape notes", tag::StyleShapeNotes, &EDTStaffSpec2014::shapeNoteTag, &EDTStaffSpec2014::shapeNoteCmper,
         tag::ShapeNotes},
    };
    const auto keyOf = [](TaviStaff& staff, const char* dependent) -> std::pair<uint32_t, utwobyte> {
        const std::string name = dependent;
        TaviEnigmaData& record = name == "full name position" ? static_cast<TaviEnigmaData&>(staff.FullNamePos())
                                 : name == "abbreviated name position" ? staff.AbbreviatedNamePos()
                                 : name == "drum staff"                ? staff.DrumStaff()
                                                                       : staff.ShapeNote(3);
        return {record.GetTag(), record.GetCmper1()};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dependent);
        EDTStaffSpec2014 record = GetStaff(document, 3);
        record.*row.tagWord = uint16_t(row.styleTag & 0xFFFF);
        record.*row.cmperWord = 7;
        PutStaff(document, 3, record);
        TaviStaff staff(3, 0);
        ASSERT_TRUE(staff.Load());
        // Each redirection is checked against all dependents, so one that leaks shows up: when the
        // drum staff goes to number 7, the others must still read their plain tags under number 3.
        for (const Row& other : rows) {
            const auto [tagRead, cmperRead] = keyOf(staff, other.dependent);
            const bool redirected = &other == &row;
            EXPECT_EQ(tagRead, redirected ? other.styleTag : other.plainTag) << other.dependent;
            EXPECT_EQ(cmperRead, redirected ? 7 : 3) << other.dependent;
        }
        // The next round reads staff 3 again and expects no redirection left from this one.
        record.*row.tagWord = 0;
        record.*row.cmperWord = 0;
        PutStaff(document, 3, record);
    }
}

TEST_F(StaffTest, CommitWritesTheRecordAndItsNamePositions) {
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    staff.lines = 4;
    // The accessor returns a reference into the staff, so this edits the dependent that Commit
    // writes along with the staff record.
    staff.FullNamePos().vertical = -24;
    ASSERT_TRUE(staff.Commit());
    EXPECT_EQ(GetStaff(document, 1).lines, 4);
    EXPECT_EQ(Get<CurrEDTNamePos>(document, tag::NamePos, Key(1)).vertical, -24);
    EXPECT_FALSE(Has(document, tag::AbbreviatedNamePos, Key(1))) << "an empty position is not written";

    TaviStaff again(1, 0);
    ASSERT_TRUE(again.Load());
    ASSERT_TRUE(again.Delete());
    EXPECT_FALSE(Has(document, tag::Staff, Key(1)));
    EXPECT_FALSE(Has(document, tag::NamePos, Key(1)));
}

TEST_F(StaffTest, APercussionStaffWithoutDrumStaffLosesItsFlag) {
    TaviStaff staff(3, 0);
    ASSERT_TRUE(staff.Load());
    // No drum staff data is set, so SaveDrumStaff has nothing to store and the percussion flag
    // must not remain in the document.
    staff.staffFlags = kStaffPercussion;
    ASSERT_TRUE(staff.Commit());
    ASSERT_TRUE(staff.SaveDrumStaff());
    EXPECT_EQ(GetStaff(document, 3).staffFlags & kStaffPercussion, 0);

    staff.staffFlags = kStaffPercussion;
    staff.DrumStaff().drumLibrary = 12;
    ASSERT_TRUE(staff.Commit());
    ASSERT_TRUE(staff.SaveDrumStaff());
    EXPECT_EQ(Get<EDTDrumStaff2010>(document, tag::DrumStaff, Key(3)).drumLibrary, 12);
    TaviStaff reread(3, 0);
    ASSERT_TRUE(reread.Load());
    EXPECT_TRUE(reread.DrumStaff().IsLoaded());
    // Changed in the wrapper alone, without Commit: SaveDrumStaff goes by the flag in memory when
    // it deletes the record.
    reread.staffFlags = 0;
    ASSERT_TRUE(reread.SaveDrumStaff());
    EXPECT_FALSE(Has(document, tag::DrumStaff, Key(3))) << "a staff that is no longer percussion loses its drum staff";
}

TEST_F(StaffTest, CreatingThroughTheRawRecordWritesItsFirstBytes) {
    // The second constructor argument selects the raw record, which ends before partDisplayFlags,
    // so a value set there does not reach the document.
    TaviStaff staff(7, 1);
    staff.lines = 5;
    staff.staffFlags = kStaffPercussion;         // a flag the commit keeps (a tab flag needs its instrument)
    staff.partDisplayFlags = kStaffPartHideTime; // past the raw record's bytes
    ASSERT_TRUE(staff.Commit());
    ASSERT_TRUE(Has(document, tag::Staff, Key(7)));
    const EDTStaffSpec2014 stored = GetStaff(document, 7);
    EXPECT_EQ(stored.lines, 5);
    EXPECT_EQ(stored.staffFlags, kStaffPercussion);
    EXPECT_EQ(stored.partDisplayFlags, 0);
    EXPECT_TRUE(staff.IsLoaded());
    EXPECT_EQ(staff.partDisplayFlags, 0) << "read back from the host";

    // The same field does arrive through the full record, which pins the loss above on the raw
    // form.
    TaviStaff plain(8, 0);
    plain.lines = 5;
    plain.partDisplayFlags = kStaffPartHideTime;
    ASSERT_TRUE(plain.Commit());
    EXPECT_EQ(GetStaff(document, 8).partDisplayFlags, kStaffPartHideTime);
}

TEST_F(StaffTest, CopyingRecordBytesKeepsTheStaffsOwnReferences) {
    // These numbers refer to this staff's own records. Taking over another staff's numbers could
    // make two staves share one name, and deleting either would remove it for both.
    TaviStaff staff(1, 0);
    staff.fullNameID = 3;
    staff.abbrvNameID = 4;
    staff.fretInstID = 5;
    staff.namePosCmper = 6;
    EDTStaffSpec2014 source = Staff(1);
    source.fullNameID = 30;
    source.namePosCmper = 60;
    source.transposition = 0x2001;
    // Lines and transposition come over, while the source's 30 and 60 are dropped in favour of 3
    // and 6.
    staff.CopyButSaveIDs(&source, sizeof source);
    EXPECT_EQ(staff.lines, 1);
    EXPECT_EQ(staff.transposition, 0x2001);
    EXPECT_EQ(staff.fullNameID, 3);
    EXPECT_EQ(staff.abbrvNameID, 4);
    EXPECT_EQ(staff.fretInstID, 5);
    EXPECT_EQ(staff.namePosCmper, 6);
    // Clears the fields but spares the same references: lines goes from 1 to 0, fullNameID stays
    // 3.
    staff.InitForPutSerialized();
    EXPECT_EQ(staff.lines, 0);
    EXPECT_EQ(staff.fullNameID, 3);
}

} // namespace

namespace {

class StaffNames : public StaffTest {
protected:
    void SetUp() override {
        StaffTest::SetUp();
        Name(1, 1, u"Flute");
    }
    // Staff's full (or abbreviated) name: a text block and raw text of number block.
    void Name(int16_t staff, uint16_t block, const std::u16string& text, bool abbreviated = false) {
        // The staff record holds just the block number. The text is stored under it, then the
        // number is set in the staff, whose other fields are kept.
        PutBlockText(document, block, text);
        EDTStaffSpec2014 record = GetStaff(document, staff);
        (abbreviated ? record.abbrvNameID : record.fullNameID) = block;
        PutStaff(document, staff, record);
    }
    std::u16string NameOf(int16_t staff, twobyte count = 64, twobyte plain = 0, twobyte upperCase = 0) {
        TaviStaff wrapper(utwobyte(staff), 0);
        // EXPECT, because GoogleTest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(wrapper.Load());
        // The first unit is x and the rest are zero, so a GetName that writes nothing gives "x"
        // and not an empty name. A count above 64 would overrun the buffer.
        eUniChar16 buffer[64] = {'x'};
        wrapper.GetName(buffer, count, plain, upperCase);
        return Text(buffer);
    }
};

TEST_F(StaffNames, NamesAsTheHostNumbersThem) {
    Name(2, 2, u"Cl.", true);
    Name(4, 4, u"Horn");
    Name(5, 5, u"Horn");
    PutStaff(document, 6, Staff()); // no name at all
    // A name is numbered when another staff has the same one: the two Horn staves become Horn 1
    // and Horn 2, while the single Flute stays bare. The count includes the terminating zero, so 4
    // leaves room for three letters.
    struct Row {
        const char* sentence;
        int16_t staff;
        twobyte count, plain, upperCase;
        const char16_t* name;
    } rows[] = {
        {"the full name", 1, 64, 0, 0, u"Flute"},
        {"the abbreviated name when there is no full one", 2, 64, 0, 0, u"Cl."},
        {"staves of one name are numbered", 4, 64, 0, 0, u"Horn 1"},
        {"... in the score's order", 5, 64, 0, 0, u"Horn 2"},
        {"a staff without name text", 6, 64, 0, 0, u"Staff 6"},
        {"cut to the buffer", 1, 4, 0, 0, u"Flu"},
        {"upper case", 1, 64, 0, 1, u"FLUTE"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NameOf(row.staff, row.count, row.plain, row.upperCase), row.name) << row.sentence;
}

TEST_F(StaffNames, AStaffOfAnotherDocumentAnswersFromItsOwnDocument) {
    EDTStaffSpec2014 record = GetStaff(document, 1);
    record.firstClef = 3;
    PutStaff(document, 1, record);
    TaviStaff flute(1, 0);
    ASSERT_TRUE(flute.Load());
    const int16_t other = NewScore("Other", 1, 2);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));

    eUniChar16 name[32] = {};
    // The name and clef 3 were set in the first document alone, so both getters must work in the
    // staff's document and then leave the other one current.
    flute.GetName(name, 32, 0, 0);
    EXPECT_EQ(Text(name), u"Flute");
    EXPECT_EQ(flute.CurrClef(nullptr), 3);
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document stays current";
}

TEST_F(StaffNames, PlainNamesAndWhiteSpace) {
    // With plain set, the font and size commands are dropped and ^flat() turns into the letter b.
    // Upper case is applied after that, so Bb becomes BB.
    Name(1, 1, u"^font(Times)^size(12)B^flat() Clarinet");
    // A tab becomes one blank even when plain is 0.
    Name(2, 2, u"  Eng\tHorn\t ");
    EXPECT_EQ(NameOf(1), u"^font(Times)^size(12)B^flat() Clarinet");
    EXPECT_EQ(NameOf(1, 64, 1), u"Bb Clarinet");
    EXPECT_EQ(NameOf(1, 64, 1, 1), u"BB CLARINET");
    EXPECT_EQ(NameOf(2), u"  Eng Horn") << "leading blanks stay, trailing ones go";
    EXPECT_EQ(NameOf(2, 64, 0, 1), u"  ENG HORN");
}

TEST_F(StaffNames, NamesAreWrittenWithTheStaff) {
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    // Load comes first, since the texts are found through the name numbers in the staff record.
    ASSERT_TRUE(staff.LoadNames());
    ASSERT_TRUE(staff.FullName().SetText_UTF8("Piccolo"));
    ASSERT_TRUE(staff.AbbreviatedName().SetText_UTF8("Picc."));
    ASSERT_TRUE(staff.Commit());
    const EDTStaffSpec2014 stored = GetStaff(document, 1);
    // An existing text keeps its number and is overwritten in place; the abbreviated name had none
    // and is given one by Commit.
    EXPECT_EQ(stored.fullNameID, 1);
    ASSERT_NE(stored.abbrvNameID, 0) << "a new text took a number";
    EXPECT_EQ(NameOf(1), u"Piccolo");

    TaviStaff again(1, 0);
    ASSERT_TRUE(again.Load());
    ASSERT_TRUE(again.LoadNames());
    // Emptying the text is how a name is removed: Commit sets the reference back to 0.
    ASSERT_TRUE(again.AbbreviatedName().SetText_UTF8(""));
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(GetStaff(document, 1).abbrvNameID, 0) << "a name without text is no name";

    ASSERT_TRUE(again.Delete());
    EXPECT_FALSE(Has(document, tag::Text, Key(1)));
    EXPECT_FALSE(Has(document, tag::BlockText, Key(1)));
}

TEST_F(StaffNames, ANameThatDoesNotLoadKeepsItsReference) {
    EDTStaffSpec2014 record = GetStaff(document, 1);
    record.fullNameID = 9; // no such text block
    PutStaff(document, 1, record);
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    // A name that failed to load must not be taken for an empty one. Otherwise Commit would clear
    // the reference, as it does for a removed name, and number 9 would be lost through a mere
    // change of lines.
    EXPECT_FALSE(staff.LoadNames());
    staff.lines = 3;
    ASSERT_TRUE(staff.Commit());
    EXPECT_EQ(GetStaff(document, 1).fullNameID, 9);
    EXPECT_EQ(GetStaff(document, 1).lines, 3);

    ASSERT_TRUE(staff.FullName().SetText_UTF8("Alto Flute"));
    ASSERT_TRUE(staff.Commit());
    EXPECT_EQ(NameOf(1), u"Alto Flute") << "text put into it becomes the name";
}

} // namespace

namespace {

// The type in the low bits is 6, blank notation, and bit 13 shows the other layers. Only with that
// bit do their frames count: {1, 2, 0, 0} is blank under 0x0006, while {1, 0, 7, 0} under 0x2006
// is not. Frame 1 in the blank layer itself does not count, and frame 0 means no music.
TEST_F(StaffTest, BlankNotationShowsNothingUnlessAnotherLayerHoldsMusic) {
    // Staff 1: blank notation in layer 0 (0-based); the cell of measure 2 holds the frames given,
    // measure 3 has no cell.
    struct Row {
        const char* sentence;
        uint16_t notation;
        std::array<int16_t, kStoredCellLayers> frames;
        twobyte measure;
        bool blank;
    } rows[] = {
        {"another notation type", 0x2001, {1, 0, 0, 0}, 2, false},
        {"the other layers hidden", 0x0006, {1, 2, 0, 0}, 2, true},
        {"only the blank layer has music", 0x2006, {1, 0, 0, 0}, 2, true},
        {"layer 3 has music", 0x2006, {1, 0, 7, 0}, 2, false},
        {"no cell at all", 0x2006, {1, 2, 3, 4}, 3, true},
    };
    for (const Row& row : rows) {
        EDTGfholdStored stored{};
        std::copy(row.frames.begin(), row.frames.end(), stored.frames);
        // The frames go to measure 2 in every round. The last row asks about measure 3, so full
        // frames next door must not matter.
        Put(document, tag::Gfhold, Key(1, 2), stored);
        EDTStaffSpec2014 record = GetStaff(document, 1);
        record.altNotation = row.notation;
        PutStaff(document, 1, record);
        EXPECT_EQ(TaviStaff(1, row.measure, 0).IsAltNotationBlankInAllLayers() != 0, row.blank) << row.sentence;
    }
}

} // namespace
