// Secondary beam breaks: the levels a record starts anew, and copies through the entry-detail
// engine, where a source without breaks inside a beam group removes the target's.
#include "BeamFixture.h"

#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviSecondaryBeamBreak.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"

#include <ostream>

namespace {

namespace K = TaviEntryDetailKind;

// Zero is free to mean "no record" because the levels begin at 2, and FirstBreakLevel gives the
// same value for a record without breaks.
constexpr twobyte kNone = 0;

// The tests store breaks on entries of one loaded frame and read them back with a fresh record, so
// they compare what was stored and not an object left in memory.
class SecondaryBeamBreakTest : public BeamTestBase {
protected:
    // Staff 1, measure 1: four sixteenths beamed together (slots 0-3), a quarter (4), an eighth
    // rest (5) and an eighth (6).
    int16_t OpenScoreWithBeam() {
        const int16_t doc = OpenBeamScore();
        Put(doc, 1, 1, 0,
            {Note(kSixteenth, {0}), Note(kSixteenth, {1}), Note(kSixteenth, {2}), Note(kSixteenth, {3}),
             Note(kQuarter, {4}), Rest(kEighth), Note(kEighth, {5})});
        return doc;
    }
    // Stores a record starting the beam of level anew on entry (none for kNone).
    static void PutBreak(TaviEntryPtr& entry, twobyte level) {
        if (level == kNone) return;
        TaviSecondaryBeamBreak record(entry);
        // The array starts at the first secondary level: level 2 sets byte 0 and level 3 sets byte
        // 1. A level below the first would index before the array.
        record.breaks[level - TaviSecondaryBeamBreak::kFirstSecondaryLevel] = 1;
        ASSERT_TRUE(record.Commit(entry));
    }
    static twobyte StoredLevel(const TaviEntryPtr& entry) {
        // A missing record and a record without any break both come back as kNone.
        TaviSecondaryBeamBreak record(entry);
        return record.Load() ? record.FirstBreakLevel() : kNone;
    }
};

TEST_F(SecondaryBeamBreakTest, TheFirstBreakGivesTheLevelThatStartsAnew) {
    const struct {
        size_t index;
        twobyte level;
    } rows[] = {{0, 2}, {1, 3}, {9, 11}};
    for (const auto& row : rows) {
        // A null entry is enough here, since only the bytes in memory are looked at.
        TaviSecondaryBeamBreak record{TaviEntryPtr()};
        EXPECT_EQ(record.FirstBreakLevel(), kNone);
        record.breaks[row.index] = 1;
        // A second break right after the first shows that the lowest set byte decides. The guard
        // keeps the write inside the array when the row names its last byte.
        if (row.index + 1 < sizeof record.breaks) record.breaks[row.index + 1] = 1;
        EXPECT_EQ(record.FirstBreakLevel(), row.level) << "byte " << row.index;
    }
}

struct CopyRow {
    const char* what;
    twobyte sourceSlot;
    twobyte sourceLevel; // the source's record, kNone for none
    twobyte mirrorMissing;
    twobyte expected; // the target's level afterwards (it starts with level 2)
    bool flagChanged; // the target's entry record changed: its frame is to be saved
};

void PrintTo(const CopyRow& row, std::ostream* out) {
    *out << row.what;
}

class SecondaryBeamBreakCopy : public SecondaryBeamBreakTest, public ::testing::WithParamInterface<CopyRow> {};

TEST_P(SecondaryBeamBreakCopy, TargetInsideABeamTakesTheSourcesBreaks) {
    const CopyRow& row = GetParam();
    const int16_t doc = OpenScoreWithBeam();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr target = frame.Entry(2);
    TaviEntryPtr source = frame.Entry(row.sourceSlot);
    // The target starts with level 2, so a result of 2 means untouched, another level means
    // replaced and kNone means removed.
    PutBreak(target, 2);
    PutBreak(source, row.sourceLevel);

    twobyte changed = 0;
    ASSERT_TRUE(target.CopyEntryDetails(K::kSecondaryBeamBreaks, source, 1, 0, nullptr, &changed, row.mirrorMissing));
    EXPECT_EQ(StoredLevel(target), row.expected);
    // The entry's flag has to agree with the record: set while a record exists, cleared once it is
    // removed.
    EXPECT_EQ((target.GetFlags() & kEntrySecBeamBreak) != 0, row.expected != kNone);
    EXPECT_EQ(changed != 0, row.flagChanged) << "changed tells whether the frame is to be saved";
}

// The target is slot 2. Slots 1 and 3 share its beam, slot 4 is a quarter outside it and slot 5 is
// the rest. Only the mirrored row inside the beam reports a change, because replacing a record
// leaves the flag set while removing it clears the flag.
const CopyRow kCopyRows[] = {
    {"a source in the beam with its own breaks", 1, 3, 0, 3, false},
    {"a rest's breaks reach a note", 5, 4, 0, 4, false},
    {"a source in the beam without breaks, mirrored", 3, kNone, 1, kNone, true},
    {"a source in the beam without breaks, not mirrored", 3, kNone, 0, 2, false},
    {"a source alone without breaks, mirrored", 4, kNone, 1, 2, false},
};
INSTANTIATE_TEST_SUITE_P(Engine, SecondaryBeamBreakCopy, ::testing::ValuesIn(kCopyRows));

TEST_F(SecondaryBeamBreakTest, BreaksAreCopiedIntoAnotherDocumentAndCleared) {
    const int16_t source = OpenScoreWithBeam();
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(1);
    PutBreak(from, 3);
    ASSERT_TRUE(sourceFrame.SaveTGF());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    // The breaks are cached while the source score is still the one in use; the second score is
    // opened only afterwards.
    ASSERT_TRUE(from.CacheEntryDetails(K::kSecondaryBeamBreaks, cache));

    const int16_t target = OpenScoreWithBeam();
    TaviDoc(target).SetFinaleToThisDocument();
    // The source entry still belongs to the first document, so it is handed the cache filled there
    // before the copy.
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(1);
    ASSERT_TRUE(to.CopyEntryDetails(K::kSecondaryBeamBreaks, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(StoredLevel(to), 3);
    EXPECT_TRUE(to.GetFlags() & kEntrySecBeamBreak);

    twobyte deleted = 0, entryChanged = 0;
    // One record goes away and the entry's flag with it, so both counters end at 1.
    ASSERT_TRUE(to.ClearEntryDetails(K::kSecondaryBeamBreaks, deleted, nullptr, &entryChanged));
    EXPECT_EQ(StoredLevel(to), kNone);
    EXPECT_FALSE(to.GetFlags() & kEntrySecBeamBreak);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(entryChanged, 1);
}

} // namespace
