// TaviStaff: the clef in force.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/prefs.h"
#include "score/TaviStaff.h"

#include <gtest/gtest.h>

using namespace score_records;

namespace {

class StaffAdditionsTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Staves", 2, 3);
    }
    void ShowConcertPitch(bool concert) {
        EDTPartPrefs part = Get<EDTPartPrefs>(document, tag::PartPrefs, Key(0xFFFE));
        part.concertPitch = concert ? 0 : 1;
        Put(document, tag::PartPrefs, Key(0xFFFE), part);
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
        utwobyte flags = 0xFFFF;
        EXPECT_EQ(TaviStaff(1, 2, 0).CurrClef(&flags), row.clef) << row.sentence;
        EXPECT_EQ(flags, 0) << row.sentence;
    }
}

} // namespace
