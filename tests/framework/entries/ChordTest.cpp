// Chord symbols: which chords count as the same, copies within a document at a shifted position
// (never from another document), and transposition of root and bass under a key.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "entries/TaviBeatChartElement.h"
#include "entries/TaviChord.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// A root or bass word: degree in bits 0-4, alteration in bits 8-11.
constexpr uint16_t Word(int degree, int alteration, uint16_t otherBits = 0) {
    // Masking keeps a negative alteration inside its four bits: Word(6, -1) turns -1 into 0xF and
    // gives 0x0F06. Without the mask its sign bits would spill over bits 12-15, which the tests
    // fill separately through otherBits.
    return uint16_t(otherBits | (degree & 0x1F) | ((alteration & 0xF) << 8));
}

EDTChord2010 ChordRecord(uint16_t root, uint16_t bass, int32_t pos) {
    EDTChord2010 chord{};
    chord.root = root;
    chord.bass = bass;
    chord.eduPos = pos;
    chord.reserved4[3] = 42; // carried unread
    return chord;
}

class ChordTest : public FrameworkTest {
public:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Chords", 2, 3);
    }
    // The region covers one measure, from position 0 to its end. Chords are built with the
    // region's address, so a caller has to keep the returned region in a local that outlives them.
    static TaviRegion Walking(twobyte measure) {
        TaviRegion region;
        const EREGION points{{0, 1, measure, 0}, {0, 2, measure, kEndOfMeasure}};
        region.Init(&points);
        // ASSERT_TRUE would not compile here, since it returns without a value. A failed move is
        // recorded and the region is still returned.
        EXPECT_TRUE(region.MoveFirstMeas(1));
        return region;
    }
    // The positions of the chords on staff 1 in measure.
    static std::vector<int32_t> Positions(int16_t doc, uint16_t measure) {
        std::vector<int32_t> positions;
        // Counting stops at the first inci with no record, so an empty measure gives an empty list
        // and the order is that of the incis, not of the positions.
        for (uint16_t inci = 0; Has(doc, tag::Chord, Key(1, measure, inci)); ++inci)
            positions.push_back(Get<EDTChord2010>(doc, tag::Chord, Key(1, measure, inci)).eduPos);
        return positions;
    }
    // With nothing pending the answer is empty, so comparing it with a place also proves that an
    // error was raised.
    static std::string ErrorWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    // A dynamic_cast of a null pointer is null too, so no error and an error of another class both
    // give the empty text.
    static std::string ErrorText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }

    int16_t document = 0;
};

struct SameRow {
    const char* sentence;
    uint16_t root, bass, otherRoot, otherBass;
    bool same;
};

// GoogleTest finds this overload through the namespace of SameRow, so it must stay beside the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const SameRow& row, std::ostream* out) {
    *out << row.sentence;
}

// ChordTest already brings in the GoogleTest base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class SameChords : public ChordTest, public ::testing::WithParamInterface<SameRow> {};

TEST_P(SameChords, CompareRootAndBassAlteration) {
    const SameRow& row = GetParam();
    // Neither chord is loaded. The words are set by hand below, so the comparison sees just what
    // the row holds.
    TaviChord chord(nullptr, nullptr, 1, 1, -1), other(nullptr, nullptr, 1, 2, -1);
    chord.root = row.root;
    chord.bass = row.bass;
    other.root = row.otherRoot;
    other.bass = row.otherBass;
    EXPECT_EQ(chord.IsSameMeasOther(other, 0) != 0, row.same) << row.sentence;
    // A comparison that fails also answers false, so a row expecting false needs this check to
    // prove that the chords were really compared.
    EXPECT_EQ(Tavi::pException, nullptr) << row.sentence;
}

// The root counts with degree and alteration, the bass with its alteration alone: 0x0F04 and
// 0x0F02 are the same bass here. In the last row the roots are 0x8103 and 0x01E3, which agree in
// degree 3 and alteration 1 and differ only in bits outside both fields.
INSTANTIATE_TEST_SUITE_P(
    Words, SameChords,
    ::testing::Values(SameRow{"equal words", Word(0, 0), Word(4, 0), Word(0, 0), Word(4, 0), true},
                      SameRow{"different bass degrees, equal bass alterations", Word(0, 0), Word(4, -1), Word(0, 0),
                              Word(2, -1), true},
                      SameRow{"different bass alterations", Word(0, 0), Word(4, 0), Word(0, 0), Word(4, 1), false},
                      SameRow{"different root degrees", Word(0, 0), Word(4, 0), Word(1, 0), Word(4, 0), false},
                      SameRow{"different root alterations", Word(3, 1), Word(4, 0), Word(3, -1), Word(4, 0), false},
                      SameRow{"other bits of the root do not count", Word(3, 1, 0x8000), Word(4, 0), Word(3, 1, 0x00E0),
                              Word(4, 0), true}));

// The parameter is the common base class, so the wrong kind of element is found only at run time.
// The failed cast does not escape as a C++ exception: the call answers false and leaves the error
// in Tavi::pException.
TEST_F(ChordTest, ChordsAreComparedOnlyWithChords) {
    TaviChord chord(nullptr, nullptr, 1, 1, -1);
    TaviBeatChartElement element(nullptr, nullptr, 1, -1);
    EXPECT_FALSE(chord.IsSameMeasOther(element, 0));
    EXPECT_EQ(ErrorWhere(), "virtual tbool TaviChord::IsSameMeasOther(const TaviMeasOther &, const TimeEdu32) const");
    EXPECT_EQ(ErrorText(), "dynamic_cast failed.");
}

TEST_F(ChordTest, ACopyWithAnOffsetLandsAtTheTargetsPosition) {
    Put(document, tag::Chord, Key(1, 1, 0), ChordRecord(Word(0, 0), Word(4, 0), 0));
    Put(document, tag::Chord, Key(1, 1, 1), ChordRecord(Word(3, 1), Word(0, 0), 2048));
    EDTMeasureSpec2014 first = GetMeasure(document, 1);
    // Put stores only the chord records, so the flag that marks measure 1 as having chords is set
    // by hand. Measure 2 is left alone, and the check of its flag below depends on the copy.
    first.measFlags2 |= kMeas2Chords;
    PutMeasure(document, 1, first);
    const TaviRegion from = Walking(1), to = Walking(2);

    TaviChord source(&from, nullptr, 1, 1, 0), target(&to, nullptr, 1, 2, 0);
    // The 1024 is added to each source position: 0 becomes 1024 and 2048 becomes 3072.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(2, 1), 1024, 0, 1, 0));
    EXPECT_EQ(Positions(document, 2), (std::vector<int32_t>{1024, 3072}));
    const auto copy = Get<EDTChord2010>(document, tag::Chord, Key(1, 2, 1));
    // The EXPECT macros take their arguments by reference, so the record's members are first
    // copied into plain locals.
    const uint16_t root = copy.root;
    const uint8_t carried = copy.reserved4[3];
    EXPECT_EQ(root, Word(3, 1)) << "the whole record is copied";
    EXPECT_EQ(carried, 42);
    EXPECT_TRUE(GetMeasure(document, 2).measFlags2 & kMeas2Chords);
    EXPECT_EQ(Positions(document, 1), (std::vector<int32_t>{0, 2048})) << "the source stays";

    // The repeated call must still succeed. Had it added chords instead of finding the earlier
    // ones, the list of positions would have grown beyond two.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(2, 1), 1024, 0, 1, 0));
    EXPECT_EQ(Positions(document, 2), (std::vector<int32_t>{1024, 3072})) << "copied again, the same chords are found";
}

TEST_F(ChordTest, AChordOfAnotherDocumentIsNeitherComparedNorCopied) {
    const int16_t source = document;
    Put(source, tag::Chord, Key(1, 1, 0), ChordRecord(Word(0, 0), Word(4, 0), 0));
    const int16_t target = NewScore("Target", 2, 3);
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    // The order matters from here on: the source is current while its chord is loaded and cached
    // and its region is walked, then the target becomes current for its own region.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    TaviChord toCache(nullptr, nullptr, 1, 1, 0);
    ASSERT_TRUE(toCache.Load());
    ASSERT_TRUE(toCache.CacheThis(cache, 0, 0));
    const TaviRegion from = Walking(1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(1);

    // The chord is read through the cache while the target is current, which is how a chord of
    // another document comes to meet one of this document.
    TaviChord cached(&from, &cache, 1, 1, 0);
    ASSERT_TRUE(cached.Load());
    TaviChord chord(&to, nullptr, 1, 1, -1);
    // These are the words stored in the source, so a false answer cannot come from a musical
    // difference.
    chord.root = Word(0, 0);
    chord.bass = Word(4, 0);
    EXPECT_FALSE(chord.IsSameMeasOther(cached, 0)) << "equal words, but another document";
    EXPECT_EQ(ErrorWhere(), "TaviChord::IsSame");
    EXPECT_EQ(ErrorText(), "Copying chords from one document to another is not supported.");

    // The first error is deleted and the pointer cleared, so the text checked next can only come
    // from the copy and no dangling pointer is left behind.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    EXPECT_FALSE(chord.CopyMeasOtherAttributes(cached, 0, 0, 0));
    EXPECT_EQ(ErrorText(), "Copying chords from one document to another is not supported.");
    EXPECT_FALSE(Has(target, tag::Chord, Key(1, 1, 0))) << "nothing was written";
}

// The interval counts degrees, so a second is 1 and a third down is -2, and intervalAlteration
// adjusts it chromatically. The answer is 1 when the root or the bass was respelled, otherwise 0.
struct TransposeRow {
    const char* sentence;
    TRANSPOSE_TYPE type;
    twobyte interval, intervalAlteration, keepSpelling;
    uint16_t root, bass;
    uint16_t toRoot, toBass;
    twobyte answer;
};

void PrintTo(const TransposeRow& row, std::ostream* out) {
    *out << row.sentence;
}

class Transposing : public ChordTest, public ::testing::WithParamInterface<TransposeRow> {};

// The chord is never loaded, so the result depends only on the row and the fixed zero arguments.
// Whole words are compared, which also catches a change to bits outside degree and alteration.
TEST_P(Transposing, MovesRootAndBassInCMajor) {
    const TransposeRow& row = GetParam();
    TaviChord chord(nullptr, nullptr, 1, 1, -1);
    chord.root = row.root;
    chord.bass = row.bass;
    EXPECT_EQ(chord.Transpose(row.type, row.interval, row.intervalAlteration, 0, row.keepSpelling, 0), row.answer)
        << row.sentence;
    const uint16_t root = chord.root, bass = chord.bass;
    EXPECT_EQ(root, row.toRoot) << row.sentence;
    EXPECT_EQ(bass, row.toBass) << row.sentence;
}

// Degrees run from 0 to 6 and wrap both ways. B up a major second goes from 6 to 7, which becomes
// 0, and needs alteration 1 because B to C is only a half step. C flat down a major third goes
// from 0 to -2, which becomes 5, with alteration -2. The diatonic step keeps the alteration: F
// sharp (3, 1) becomes E sharp (2, 1).
INSTANTIATE_TEST_SUITE_P(
    Chords, Transposing,
    ::testing::Values(TransposeRow{"C over G up a major second is D over A", TRANSPOSE_CHROMATIC, 1, 0, 0, Word(0, 0),
                                   Word(4, 0), Word(1, 0), Word(5, 0), 0},
                      TransposeRow{"B up a major second is C sharp: the degree wraps into the octave",
                                   TRANSPOSE_CHROMATIC, 1, 0, 0, Word(6, 0), Word(6, -1), Word(0, 1), Word(0, 0), 0},
                      TransposeRow{"F sharp one step down diatonically is E sharp", TRANSPOSE_DIATONIC, -1, 0, 0,
                                   Word(3, 1), Word(0, 0), Word(2, 1), Word(6, 0), 0},
                      TransposeRow{"E down a major third is C, a flat bass below it wraps upward", TRANSPOSE_CHROMATIC,
                                   -2, 0, 0, Word(2, 0), Word(0, -1), Word(0, 0), Word(5, -2), 0},
                      TransposeRow{"other bits of the words stay", TRANSPOSE_CHROMATIC, 1, 0, 0, Word(0, 0, 0x8040),
                                   Word(4, 0, 0x1000), Word(1, 0, 0x8040), Word(5, 0, 0x1000), 0},
                      TransposeRow{"B sharp respelled as C when spelling is kept simple", TRANSPOSE_CHROMATIC, 0, 1, 1,
                                   Word(6, 0), Word(0, 0), Word(0, 0), Word(0, 1), 1},
                      TransposeRow{"a respelled bass alone still shows in the answer", TRANSPOSE_CHROMATIC, 0, 1, 1,
                                   Word(0, 0), Word(6, 0), Word(0, 1), Word(0, 0), 1}));

TEST_F(ChordTest, TransposingDoesNotWriteTheChord) {
    Put(document, tag::Chord, Key(1, 1, 0), ChordRecord(Word(0, 0), Word(4, 0), 0));
    TaviChord chord(nullptr, nullptr, 1, 1, 0);
    ASSERT_TRUE(chord.Load());
    // The loaded object now holds degree 1 while the record keeps degree 0. A caller who wants to
    // keep the transposition has to save the chord as a separate step.
    chord.Transpose(TRANSPOSE_CHROMATIC, 1, 0, 0, 0, 0);
    const uint16_t stored = Get<EDTChord2010>(document, tag::Chord, Key(1, 1, 0)).root;
    EXPECT_EQ(stored, Word(0, 0));
}

} // namespace
