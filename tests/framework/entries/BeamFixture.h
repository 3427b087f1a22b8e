// Scores for the beam tests, laid out: staff 1 may be beamed (both beaming bits of its flag word)
// and its stems reverse at the middle line (staff position -4); staff 2 is left as the host makes it.
#pragma once

#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/beams.h"
#include "records/TaviMetricsCache.h"
#include "records/TaviPseudoPref.h"
#include "score/TaviStaff.h"
#include "simhost/Layout.h"

#include <vector>

constexpr int16_t kEighth = 512;
constexpr int16_t kSixteenth = 256;
constexpr int16_t kQuarter = 1024;
// The staff record's flag word (+44): both bits let the staff's entries be beamed.
constexpr uint16_t kStaffBeaming = 0x0410;
constexpr uint16_t kStaffStemsUp = 0x0040;
constexpr uint16_t kStaffStemsDown = 0x0020;
// The middle line of a five-line staff, where the test staff's stems reverse.
constexpr int16_t kMiddleLine = -4;
// Displacement of the middle line's note (B above middle C in the default clef).
constexpr int16_t kMiddleLineNote = 6;

class BeamTestBase : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        // Metrics kept from an earlier case would answer for entries of the same numbers.
        TaviMetricsCache::InitCache();
    }
    // A score with two 4/4 measures; staff 1 beamable (unless told otherwise), reference position
    // on the middle line.
    int16_t OpenBeamScore(uint16_t staffFlags = kStaffBeaming) {
        const int16_t doc = OpenScore();
        SetStaff(1, staffFlags);
        // Laid out, so that the host has metrics for the entries.
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        return doc;
    }
    static void SetStaff(int16_t staff, uint16_t flags, uint16_t altNotation = 0) {
        TaviStaff record(utwobyte(staff), 0);
        ASSERT_TRUE(record.Load());
        record.hideFlags = flags;
        record.stemReversal = kMiddleLine;
        record.altNotation = altNotation;
        ASSERT_TRUE(record.Commit());
    }
    // Switches the document option that lets rests beam with notes.
    static void SetIncludeRests(bool on) {
        TaviBeamPrefs page;
        ASSERT_TRUE(page.Load());
        const utwobyte options = page.beamOptions;
        page.beamOptions = utwobyte(on ? (options | kBeamIncludeRests) : (options & ~kBeamIncludeRests));
        ASSERT_TRUE(page.Commit());
    }
    static void SetBeamStyle(utwobyte style) {
        TaviBeamPrefs page;
        ASSERT_TRUE(page.Load());
        page.beamStyle = style;
        ASSERT_TRUE(page.Commit());
    }
    static EXENTRY Eighth(int16_t displacement = kMiddleLineNote, uint32_t flags = 0) {
        return Note(kEighth, {displacement}, flags);
    }
    static EXENTRY Hidden(EXENTRY entry) {
        entry.flags |= kEntryHidden;
        return entry;
    }
};
