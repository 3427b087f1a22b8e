// Notes of percussion staves: the staff position comes from the percussion layout's definition
// for the note's percussion code; without a usable definition the note sits where its pitch puts it.
#include "EntryFixture.h"

#include "../score/ScoreRecords.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviPercussionNoteDef.h"
#include "entries/TaviTGFPtr.h"
#include "host/clefs.h"
#include "host/percussion.h"
#include "host/tags.h"
#include "score/TaviStaff.h"

using score_records::Key;

namespace {

constexpr uint16_t kLibrary = 5;
constexpr twobyte kTrebleMiddleC = -10;

class Percussion : public EntryTest {
protected:
    // A one-measure score whose staff 1 holds three quarter-note middle Cs under the treble clef
    // and whose percussion layout defines three codes.
    void OpenPercussionScore() {
        document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
        EDTClefDef2012 treble{};
        treble.middleCPos = kTrebleMiddleC;
        score_records::Put(document, tag::Clef, Key(0), treble);
        // Snare (code 38) on the third line, kick (36) on the bottom line, both kept at 10 up.
        PutDefinition(0, 42, 6);
        PutDefinition(1, 38, 6);
        PutDefinition(2, 36, 2);
        Put(document, 1, 1, 0, {Note(1024, {0}), Note(1024, {0}), Note(1024, {0})});
    }
    void PutDefinition(uint16_t inci, uint16_t code, int16_t stored) {
        EDTPercussionNoteDef2012 definition{};
        definition.noteCode = code;
        definition.staffPosition = stored;
        score_records::Put(document, tag::PercussionNoteDef, Key(kLibrary, inci), definition);
    }
    void MakePercussionStaff(bool percussion) {
        TaviStaff staff(1, 0);
        ASSERT_TRUE(staff.Load());
        if (percussion) staff.staffFlags |= kStaffPercussion;
        ASSERT_TRUE(staff.Commit());
        score_records::Put(document, tag::DrumStaff, Key(1), EDTDrumStaff2010{kLibrary, {}});
    }
    static void PutCode(const TaviEntryPtr& entry, utwobyte code) {
        TaviNotePtr note(0, entry);
        TaviPercNoteCode record(entry);
        record.code = code;
        ASSERT_TRUE(record.CommitForNote(note));
    }

    int16_t document = 0;
};

TEST_F(Percussion, StaffPositionFromTheDefinitionOfTheNotesCode) {
    struct Row {
        const char* sentence;
        bool percussionStaff;
        int code; // -1: the note has no code record
        twobyte position;
    };
    const Row rows[] = {
        {"a snare note sits where its definition puts it, found after another definition", true, 38, -4},
        {"a kick note takes its own definition", true, 36, -8},
        {"a code the layout does not define leaves the note at its pitch", true, 50, kTrebleMiddleC},
        {"a note without a code sits at its pitch", true, -1, kTrebleMiddleC},
        {"a code on a staff that is not a percussion staff is not looked at", false, 38, kTrebleMiddleC},
    };
    for (const Row& row : rows) {
        OpenPercussionScore();
        MakePercussionStaff(row.percussionStaff);
        const TaviTGFPtr frame(1, 1, 0, document);
        if (row.code >= 0) PutCode(frame.Entry(0), utwobyte(row.code));
        twobyte position = 99, onLine = 99, reference = 99;
        ASSERT_TRUE(TaviNotePtr(0, frame.Entry(0)).GetStaffInfo(&position, &onLine, &reference)) << row.sentence;
        EXPECT_EQ(position, row.position) << row.sentence;
        EXPECT_EQ(onLine != 0, row.position != kTrebleMiddleC) << row.sentence;
        EXPECT_EQ(Tavi::pException, nullptr) << row.sentence;
    }
}

TEST_F(Percussion, DefinitionsAreLookedUpInTheirOwnLayoutOnly) {
    OpenPercussionScore();
    TaviPercussionNoteDef definition(kLibrary);
    ASSERT_TRUE(definition.LoadForCode(36));
    EXPECT_EQ(definition.GetInci(), 2);
    EXPECT_EQ(definition.StaffPosition(), -8);
    EXPECT_FALSE(TaviPercussionNoteDef(kLibrary + 1).LoadForCode(36));
    EXPECT_FALSE(definition.LoadForCode(99));
    EXPECT_FALSE(definition.IsLoaded());
}

} // namespace
