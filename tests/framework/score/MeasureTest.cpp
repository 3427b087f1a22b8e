// TaviMeas: loading, measure texts, time signatures per staff, conversions between a staff's
// timeline and the measure's, key and time signature visibility, spacing and the kind masks.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "host/prefs.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviEnigmaPref.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"

#include <gtest/gtest.h>

#include <climits>

using namespace score_records;
using simhost::Host;

namespace {

// Fixture over a fresh score of two staves and four measures in 4/4. A test edits raw records
// through the Get and Put helpers and then builds a TaviMeas, whose own fields are those of the
// moment it was loaded, so a measure record changed later needs a new object. Staff records and
// document preferences are read when a method is called, so an existing object sees edits to
// those. Failures arrive as a pending exception in Tavi::pException, which the helpers below read.
class MeasureTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Measures", 2, 4);
    }
    // The host version is a static that outlives the test. One test lowers it, and without this
    // reset the tests that run after it in the same process would see the lowered version.
    void TearDown() override {
        Tavi::FinaleVersion = kHostInterfaceVersion;
        FrameworkTest::TearDown();
    }

    // Gives 0 when no error is pending, so a test that expects an error fails on the comparison
    // instead of dereferencing null.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    // Text exists on TaviAppError alone. The cast yields null both for another kind of error and
    // for no error, and either way the result is an empty string.
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    // Deleting alone would leave a dangling pointer that the Pending helpers would then read, so
    // the pointer is reset in the same step.
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    // Staff's own time signature (and key) in a measure.
    void PutOwnTime(int16_t staff, int16_t measure, int16_t beats, int16_t divBeat, uint16_t extraFlags = 0) {
        // Value-initialised, so the key fields stay zero and the flag word holds just kFloatTime
        // plus what the caller adds. Three beats of 1024 give a staff measure of 3072 EDU.
        EDTMeasureFloat2014 own{};
        own.floatFlags = kFloatTime | extraFlags;
        own.beats = beats;
        own.divBeat = divBeat;
        PutMeasureFloat(document, staff, measure, own);
    }

    static std::u16string Description(twobyte measure, uint64_t size = 32) {
        // The buffer starts as "xx", so a call that wrote nothing would return that text and could
        // not pass for one that wrote an empty string. The size passed must not exceed these 32
        // units.
        eUniChar16 out[32] = {'x', 'x', 0};
        TaviMeas::Description(measure, out, size);
        return Text(out);
    }

    int16_t document = 0;
};

TEST_F(MeasureTest, ConstructionLoadsOnlyRealMeasureNumbers) {
    // Building the score in SetUp may already have loaded records, so the log is emptied to make
    // the count below cover the constructor alone.
    Host::Get().ClearCallLog();
    // 0xFFFF stands for no measure: the constructor skips the load, which also means that no error
    // is left pending. Measure 9 further down is a real number without a record and does leave
    // one.
    TaviMeas unnumbered(0xFFFF, 1);
    EXPECT_FALSE(unnumbered.IsLoaded());
    EXPECT_EQ(Host::Get().CallCount("FX_LoadEData"), 0u);
    EXPECT_EQ(Tavi::pException, nullptr);

    TaviMeas third(3, 1);
    EXPECT_TRUE(third.IsLoaded());
    EXPECT_EQ(third.beats, 4);
    EXPECT_EQ(third.MeasNum(), 3);

    TaviMeas missing(9, 1);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(PendingWhere(), "TaviMeas::TaviMeas");
}

TEST_F(MeasureTest, DescriptionsUseTheHostsNumberTextElseTheMeasureNumber) {
    // With measure 2 not counted, measure 3 is displayed as "2" and measure 2 has no displayed
    // number, which brings out the "#" form with the raw number.
    auto second = GetMeasure(document, 2);
    second.measFlags0 = kMeas0NotCounted;
    PutMeasure(document, 2, second);
    EXPECT_EQ(Description(3), u"2") << "the host's displayed number";
    EXPECT_EQ(Description(2), u"#2") << "the host shows none";
    // The size counts the terminator. Size 2 leaves room for one character of "#2", and size 1 for
    // the terminator alone.
    EXPECT_EQ(Description(2, 2), u"#");
    EXPECT_EQ(Description(2, 1), u"");

    eUniChar16 range[32];
    // Both ends are inclusive and go through the displayed numbers: measure 3 shows as "2", hence
    // "1 - 2". With a size of 4 the text is cut to three characters and the terminator.
    TaviMeas::MeasRangeDescription(1, 3, range, 32);
    EXPECT_EQ(Text(range), u"1 - 2");
    TaviMeas::MeasRangeDescription(1, 3, range, 4);
    EXPECT_EQ(Text(range), u"1 -");
    range[0] = 'x';
    TaviMeas::MeasRangeDescription(1, 3, range, 0);
    EXPECT_EQ(range[0], 'x') << "a buffer without room writes nothing";
}

TEST_F(MeasureTest, AMeasureIsReadFromItsDescription) {
    // One text with the expected answer: whether it names a measure, and the value the
    // out-parameter holds afterwards. A text that names none sets it to 1. With a colon the number
    // after it counts, but the part before must be a number too, so "3:14" gives 14 while "x:7" is
    // refused. 32767 is the largest 16-bit signed value; 99999 does not fit and is refused.
    struct Row {
        const char16_t* text;
        bool names;
        twobyte measure;
    } rows[] = {
        {u"#12", true, 12}, {u"12", true, 12},  {u"3:14", true, 14}, {u"x:7", false, 1},   {u"abc", false, 1},
        {u"", false, 1},    {u"12a", false, 1}, {u"#", false, 1},    {u"99999", false, 1}, {u"32767", true, 32767},
    };
    for (const Row& row : rows) {
        // 77 appears in no row, so the 1 expected after a refusal must have been written by the
        // call.
        twobyte measure = 77;
        const std::u16string text(row.text);
        EXPECT_EQ(TaviMeas::GetMeasFromDescription(measure, W(row.text), text.size()) != 0, row.names)
            << std::string(text.begin(), text.end());
        EXPECT_EQ(measure, row.measure) << std::string(text.begin(), text.end());
    }
    twobyte measure = 0;
    EXPECT_TRUE(TaviMeas::GetMeasFromDescription(measure, W(u"123"), 2)) << "only length units are read";
    EXPECT_EQ(measure, 12);

    TaviMeas meas(1, 1);
    // InitMeas moves the object to another number without loading its record, so it no longer
    // counts as loaded. A text that cannot be read leaves the number at 3, unlike the static
    // reader, which resets its out-parameter to 1.
    ASSERT_TRUE(meas.InitMeas(W(u"#3"), 2));
    EXPECT_FALSE(meas.IsLoaded());
    EXPECT_EQ(meas.MeasNum(), 3);
    EXPECT_FALSE(meas.InitMeas(W(u"none"), 4));
    EXPECT_EQ(meas.MeasNum(), 3);
    EXPECT_FALSE(meas.IsLast());
    ASSERT_TRUE(meas.InitMeas(W(u"4"), 1));
    EXPECT_TRUE(meas.IsLast());
    TaviMeas beyond(9, 0);
    EXPECT_TRUE(beyond.IsLast()) << "a measure past the end is at or after the last";
    EXMEASRANGE range{};
    meas.GetMeasureRange(range);
    EXPECT_EQ(range.startMeas, 4);
    EXPECT_EQ(range.endPos, kEndOfMeasure);
}

TEST_F(MeasureTest, LoadingThroughACacheReadsTheCachedRecord) {
    auto second = GetMeasure(document, 2);
    second.width = 500;
    PutMeasure(document, 2, second);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The record has to enter the cache while the first document is current, because NewScore
    // below makes the new document the current one.
    ASSERT_TRUE(TaviMeas(2, 1).LoadAndCacheThis(cache, 0, 0, 1));
    // Read in another document: there a cache of the first one answers from what it holds.
    const int16_t reader = NewScore("Reader", 2, 4);
    auto own = GetMeasure(reader, 2);
    // A width other than the cached 500 makes the result tell which source answered.
    own.width = 700;
    PutMeasure(reader, 2, own);

    TaviMeas meas(1, 0);
    ASSERT_TRUE(meas.LoadCheckCachePtr(2, &cache));
    EXPECT_EQ(meas.MeasNum(), 2);
    EXPECT_EQ(meas.width, 500) << "the cached record";
    ASSERT_TRUE(meas.LoadCheckCachePtr(2, nullptr));
    EXPECT_EQ(meas.width, 700) << "the current document's record";
}

TEST_F(MeasureTest, StaffTimeConvertsToTheMeasuresTime) {
    PutOwnTime(1, 2, 3, 1024); // 3072 EDU against the measure's 4096
    const TaviMeas measure(2, 1);
    // The factor is 4096/3072, or 4/3: staff position 1536 lies halfway through its measure and
    // maps to 2048, the middle of the other. Global2StaffEDU applies the inverse, 3/4.
    EXPECT_EQ(measure.Staff2GlobalEDU(1536, 1), 2048);
    EXPECT_EQ(measure.Global2StaffEDU(2048, 1), 1536);
    EXPECT_EQ(measure.Staff2GlobalEDU(1, 1), 1) << "rounded half up: 4/3";
    EXPECT_EQ(measure.Staff2GlobalEDU(1536, 2), 1536) << "equal durations pass unchanged";
    // kEndOfMeasure is a marker and not a distance, so it must come through unscaled.
    EXPECT_EQ(measure.Staff2GlobalEDU(kEndOfMeasure, 1), kEndOfMeasure);
    // The product 1000000000 * 3072 exceeds 32 bits, so the multiplication needs a wider type than
    // the result. In the next line the result itself, 4/3 of nearly INT_MAX, no longer fits and is
    // held at INT_MAX.
    EXPECT_EQ(measure.Global2StaffEDU(1000000000, 1), 750000000) << "no overflow in the product";
    EXPECT_EQ(measure.Staff2GlobalEDU(INT_MAX - 1, 1), INT_MAX) << "saturates";

    PutOwnTime(1, 3, 0, 1024); // a staff measure without duration
    // Zero beats give a duration of 0 and therefore no usable ratio; one direction would divide by
    // zero. The position 700 is returned as it came, both ways.
    EXPECT_EQ(TaviMeas(3, 1).Staff2GlobalEDU(700, 1), 700);
    EXPECT_EQ(TaviMeas(3, 1).Global2StaffEDU(700, 1), 700);
}

TEST_F(MeasureTest, TimeSignaturesPerStaff) {
    PutOwnTime(1, 2, 6, 512);
    const TaviMeas measure(2, 1);
    TaviTimeSig time;
    measure.TimeSig(1, time);
    EXPECT_EQ(time.GetBeats(), 6);
    EXPECT_EQ(time.GetBeatDuration(), 512);
    measure.TimeSig(2, time);
    EXPECT_EQ(time.GetBeats(), 4) << "a staff without its own time has the measure's";
    // Beats are counted from 1: 768 / 512 = 1.5 beats into the measure is beat value 2.5. The
    // reverse in the next line takes the 1 off first: (3 - 1) * 512 = 1024.
    EXPECT_DOUBLE_EQ(measure.BeatValue(768, 1), 2.5);
    EXPECT_EQ(measure.DuraPosFromBeatValue(3, 1), 1024);
    EXPECT_EQ(measure.MinDivBeat(1), 512);

    // The staff record says it has its own time, its 'SDFL' record holds none.
    auto staff = GetStaff(document, 2);
    staff.displayFlags = kStaffDisplayOwnTime;
    PutStaff(document, 2, staff);
    EDTMeasureFloat2014 keyOnly{};
    keyOnly.floatFlags = kFloatKey;
    PutMeasureFloat(document, 2, 2, keyOnly);
    // 5 beats of 256 match neither the staff nor the measure, so a value written before the error
    // was noticed would show.
    TaviTimeSig kept(5, 256, 0, 0, EDTMiscDocPrefs{}, 0, 0);
    measure.TimeSig(2, kept);
    EXPECT_EQ(kept.GetBeats(), 5) << "the out-parameter keeps its value";
    EXPECT_EQ(PendingText(), "Staff has Float Time but MeasFloat does not.");
    // Without this the error already checked would still be pending when the next call's code and
    // place are compared.
    ClearPending();
    TaviMeas(3, 1).TimeSig(2, kept);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed) << "no 'SDFL' record at all";
    EXPECT_EQ(PendingWhere(), "void TaviMeas::TimeSig(const eStaff, TaviTimeSig &) const");
}

TEST_F(MeasureTest, AMeasureOfAnotherDocumentAnswersFromItsOwnDocument) {
    PutOwnTime(1, 2, 6, 512);
    auto distances = Get<EDTDistancePrefs>(document, tag::DistancePrefs, Key(0));
    distances.notesRests0 = 20;
    Put(document, tag::DistancePrefs, Key(0), distances);
    // Loaded while its own document is current, and asked only after the switch. The other score
    // is in 4/4, so an answer of 6 beats can come only from the measure's own document.
    const TaviMeas measure(2, 1);
    const int16_t other = NewScore("Other", 2, 4);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));

    TaviTimeSig time;
    measure.TimeSig(1, time);
    EXPECT_EQ(time.GetBeats(), 6) << "the staff's own time in the measure's document";
    measure.VisibleTimeSig(1, time);
    EXPECT_EQ(time.GetBeats(), 6);
    EXPECT_TRUE(measure.InstHasVisibleTimeSig(1)) << "6/8 after 4/4";
    EXPECT_EQ(measure.TotalFrontSpaceExtra(), 20);
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document stays current";
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(MeasureTest, VisibleTimeSignatures) {
    auto second = GetMeasure(document, 2);
    // The displayed time is a separate pair of fields, used when this flag is set. 2 beats of 2048
    // fill the same 4096 EDU as the measure's 4 of 1024, so just the appearance differs.
    second.measFlags2 = kMeas2DisplayTime | kMeas2AbbreviateDisplay;
    second.dispBeats = 2;
    second.dispDivBeat = 2048;
    PutMeasure(document, 2, second);
    TaviTimeSig shown;
    TaviMeas(2, 1).VisibleTimeSig(2, shown);
    EXPECT_EQ(shown.GetBeats(), 2);
    EXPECT_TRUE(shown.IsAbbreviated());

    // The staff brings its own displayed time as well, 6 of 512 for an actual 3 of 1024, both 3072
    // EDU. It takes precedence over the 2 of 2048 displayed by the measure.
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime | kFloatDisplayTime;
    own.beats = 3;
    own.divBeat = 1024;
    own.dispBeats = 6;
    own.dispDivBeat = 512;
    PutMeasureFloat(document, 1, 2, own);
    TaviMeas(2, 1).VisibleTimeSig(1, shown);
    EXPECT_EQ(shown.GetBeats(), 6) << "the staff's own displayed time";
}

TEST_F(MeasureTest, TimeSignatureVisibility) {
    // 4/4 throughout; measure 3 in 3/4.
    PutMeasure(document, 3, Measure(3, 1024));
    struct Row {
        const char* sentence;
        twobyte measure;
        bool shown;
    } rows[] = {{"the first measure", 1, true},
                {"the same time as before", 2, false},
                {"a new time", 3, true},
                {"back to the old time", 4, true}};
    // A time is shown where it differs from the measure before. Measure 4 therefore shows its 4/4
    // although the score began with it, because measure 3 stands in 3/4.
    for (const Row& row : rows)
        EXPECT_EQ(TaviMeas(row.measure, 1).InstHasVisibleTimeSig(1) != 0, row.shown) << row.sentence;

    auto second = GetMeasure(document, 2);
    second.measFlags0 = kMeas0AlwaysShowTime;
    PutMeasure(document, 2, second);
    EXPECT_TRUE(TaviMeas(2, 1).InstHasVisibleTimeSig(1)) << "always shown";
    auto third = GetMeasure(document, 3);
    // Measure 3 brings a new time and would show it; the hide flag overrules the change.
    third.measFlags1 = kMeas1HideTime;
    PutMeasure(document, 3, third);
    EXPECT_FALSE(TaviMeas(3, 1).InstHasVisibleTimeSig(1)) << "hidden in the measure";
    auto staff = GetStaff(document, 1);
    // Hiding on the staff wins even in measure 1, where a time is otherwise shown, and it affects
    // that staff alone.
    staff.displayFlags = kStaffDisplayHideTime;
    PutStaff(document, 1, staff);
    EXPECT_FALSE(TaviMeas(1, 1).InstHasVisibleTimeSig(1)) << "hidden on the staff";
    EXPECT_TRUE(TaviMeas(1, 1).InstHasVisibleTimeSig(2));
}

TEST_F(MeasureTest, KeyChangesAndAccidentalsOnTransposingStaves) {
    PutMeasure(document, 3, Measure(4, 1024, 0x0003));
    EXPECT_TRUE(TaviMeas(1, 1).HasKeyChange(1)) << "measure 1 always";
    EXPECT_FALSE(TaviMeas(2, 1).HasKeyChange(1));
    EXPECT_TRUE(TaviMeas(3, 1).HasKeyChange(1));

    auto clarinet = GetStaff(document, 2);
    clarinet.transposition = kTransposeSimple | 1; // written a second up
    PutStaff(document, 2, clarinet);
    // The second argument picks concert pitch (1) or written pitch (0). The key word 0x0003 means
    // three sharps, and writing the part a major second higher adds two, hence 5.
    EXPECT_EQ(TaviMeas(3, 1).KeyNumAccis(2, 1, 0), 3) << "concert pitch";
    EXPECT_EQ(TaviMeas(3, 1).KeyNumAccis(2, 0, 0), 5) << "written pitch";

    // Key-less values of the measure (or of the staff's own key) mean no accidentals.
    auto third = GetMeasure(document, 3);
    third.keyless[1] = 1;
    PutMeasure(document, 3, third);
    EXPECT_EQ(TaviMeas(3, 1).KeyNumAccis(1, 1, 0), 0);
    EXPECT_EQ(TaviMeas(3, 1).KeyNumAccis(1, 1, 1), 3) << "ignoring the key-less values";
    // The key-less value stored above is still in the record, but for a host older than 0x12000000
    // it is ignored and the three sharps count again. TearDown restores the version.
    Tavi::FinaleVersion = 0x11000000;
    EXPECT_EQ(TaviMeas(3, 1).KeyNumAccis(1, 1, 0), 3) << "no key-less values before 0x12000000";
}

TEST_F(MeasureTest, AStaffWithItsOwnKeyReadsItsOwnKeylessValues) {
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatKey;
    own.keySig = 0x0002;
    own.keyless[0] = 4;
    PutMeasureFloat(document, 1, 2, own);
    // Both start at -1, so the expected zeros prove that the call wrote them.
    twobyte first = -1, second = -1;
    TaviMeas(2, 1).GetKeylessAttributes(1, first, second);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 0);
    TaviMeas(2, 1).GetKeylessAttributes(2, first, second);
    EXPECT_EQ(first, 0) << "the other staff reads the measure's";
}

TEST_F(MeasureTest, KeySignatureVisibility) {
    PutMeasure(document, 1, Measure(4, 1024, 0x0003));
    PutMeasure(document, 2, Measure(4, 1024, 0x0003));
    PutMeasure(document, 3, Measure(4, 1024, 0x0001));
    struct Row {
        const char* sentence;
        twobyte measure;
        bool shown;
    } rows[] = {
        {"three sharps at the start", 1, true}, {"the same key after", 2, false}, {"one sharp after three", 3, true}};
    for (const Row& row : rows)
        EXPECT_EQ(TaviMeas(row.measure, 1).InstHasVisibleKeySig(1) != 0, row.shown) << row.sentence;
    EXPECT_EQ(Tavi::pException, nullptr) << "a new document has preference record 22";
    // The default measure has a key without accidentals. At the start of the score there is
    // nothing to draw, although a key counts as changed in measure 1.
    PutMeasure(document, 1, Measure());
    EXPECT_FALSE(TaviMeas(1, 1).InstHasVisibleKeySig(1)) << "no accidentals at the start";

    PutMeasure(document, 1, Measure(4, 1024, 0x0003));
    auto staff = GetStaff(document, 1);
    staff.displayFlags = kStaffDisplayHideKey;
    PutStaff(document, 1, staff);
    EXPECT_FALSE(TaviMeas(1, 1).InstHasVisibleKeySig(1)) << "hidden on the staff";
    auto first = GetMeasure(document, 1);
    first.measFlags1 = kMeas1HideKey;
    PutMeasure(document, 1, first);
    EXPECT_FALSE(TaviMeas(1, 1).InstHasVisibleKeySig(2)) << "hidden in the measure";
    EDTPref22Record keyOverride{};
    // By now the key is hidden both on staff 1 and in measure 1. The override beats both flags and
    // goes by the accidentals, three here.
    keyOverride.keySigOverride = 1;
    Put(document, tag::Pref22, Key(0xFFFE, 0), keyOverride);
    EXPECT_TRUE(TaviMeas(1, 1).InstHasVisibleKeySig(1)) << "the override shows it by its accidentals";
}

TEST_F(MeasureTest, StaffTimeConversionsRoundToTheNearestEDU) {
    PutOwnTime(1, 2, 3, 1024); // 3072 EDU against the measure's 4096
    const TaviMeas measure(2, 1);
    // toGlobal selects the direction. The unrounded values stand beside the rows: 767 * 4/3 =
    // 1022.67, for example, where plain truncation would give 1022 instead of 1023.
    struct Row {
        fourbyte pos;
        bool toGlobal;
        fourbyte expected;
    } rows[] = {
        {2, true, 3},      // 2.67
        {2, false, 2},     // 1.5, half up
        {3, false, 2},     // 2.25
        {767, true, 1023}, // 1022.67
    };
    for (const Row& row : rows) {
        const fourbyte got = row.toGlobal ? measure.Staff2GlobalEDU(row.pos, 1) : measure.Global2StaffEDU(row.pos, 1);
        EXPECT_EQ(got, row.expected) << row.pos << (row.toGlobal ? " to the measure" : " to the staff");
    }
}

TEST_F(MeasureTest, KeySignatureShownAgainOrHiddenByTheStaffsKeylessBit) {
    PutMeasure(document, 1, Measure(4, 1024, 0x0003));
    PutMeasure(document, 2, Measure(4, 1024, 0x0003));
    EXPECT_FALSE(TaviMeas(2, 1).InstHasVisibleKeySig(1)) << "the same key is not shown again";
    auto second = GetMeasure(document, 2);
    second.measFlags0 = kMeas0AlwaysShowKey;
    PutMeasure(document, 2, second);
    EXPECT_TRUE(TaviMeas(2, 1).InstHasVisibleKeySig(1)) << "always shown in this measure";

    auto staff = GetStaff(document, 1);
    // The staff's key-less bit hides the three sharps of measure 1 on that staff without touching
    // the measure, which is why staff 2 still shows them.
    staff.keyless = 0x0001;
    PutStaff(document, 1, staff);
    EXPECT_FALSE(TaviMeas(1, 1).InstHasVisibleKeySig(1)) << "a key-less staff hides it";
    EXPECT_TRUE(TaviMeas(1, 1).InstHasVisibleKeySig(2)) << "the other staff still shows it";
}

TEST_F(MeasureTest, SpacingAddsTheDocumentsDefaults) {
    auto distances = Get<EDTDistancePrefs>(document, tag::DistancePrefs, Key(0));
    distances.notesRests0 = 20;
    distances.notesRests1 = 30;
    Put(document, tag::DistancePrefs, Key(0), distances);
    auto first = GetMeasure(document, 1);
    first.frontSpaceExtra = 5;
    first.backSpaceExtra = -7;
    PutMeasure(document, 1, first);
    const TaviMeas measure(1, 1);
    // The measure's own extra and the document's default are added: 5 + 20 = 25 in front and -7 +
    // 30 = 23 behind. The centring shift is half of back space less front space and the given
    // width, here (23 - 35) / 2 = -6.
    EXPECT_EQ(measure.TotalFrontSpaceExtra(), 25);
    EXPECT_EQ(measure.TotalBackSpaceExtra(), 23);
    EXPECT_EQ(measure.AdjustmentForCenteredExpressions(10), (23 - (25 + 10)) / 2);
    distances.notesRests0 = distances.notesRests1 = 0;
    Put(document, tag::DistancePrefs, Key(0), distances);
    EXPECT_EQ(TaviMeas(2, 1).AdjustmentForCenteredExpressions(101), -50) << "truncated toward zero";

    // The defaults are loaded again at each call, so the fault reaches an object that answered 25
    // before. The result drops to 0 and leaves out the measure's own 5 as well.
    Host::Get().FailCall("FX_LoadEData", tag::DistancePrefs);
    EXPECT_EQ(measure.TotalFrontSpaceExtra(), 0);
    EXPECT_EQ(PendingCode(), kTaviSaveEDataFailed);
    EXPECT_EQ(PendingWhere(), "Evpu16 TaviMeas::TotalFrontSpaceExtra() const");
}

TEST_F(MeasureTest, PositioningAndKindMasks) {
    // The positioning mode sits in the low bits of the flag word. Modes 1 and 2 become 4 and 6,
    // while 3 and 5 stay. In 0x2011 just the mode changes, and the bits 0x2000 and 0x0010 survive.
    struct Row {
        utwobyte before, after;
    } rows[] = {{0x0001, 0x0004}, {0x0002, 0x0006}, {0x0003, 0x0003}, {0x0005, 0x0005}, {0x2011, 0x2014}};
    for (const Row& row : rows) {
        TaviMeas measure(1, 1);
        measure.measFlags1 = row.before;
        measure.SetPositioningToIncludeNotePosAdjustments();
        EXPECT_EQ(measure.measFlags1, row.after) << std::hex << row.before;
    }
    TaviMeas measure(1, 1);
    measure.measFlags1 = 6;
    EXPECT_TRUE(measure.HasBeatChart());
    measure.measFlags1 = 5;
    EXPECT_FALSE(measure.HasBeatChart());

    EXPECT_EQ(TaviMeas::StaffStyleFlag(0x30), 3);
    EXPECT_EQ(TaviMeas::StaffStyleFlag(0x10), 1);
    EXPECT_EQ(TaviMeas::ScoreExprFlag(0x40), 1);
    EXPECT_EQ(TaviMeas::ScoreExprFlag(0x02), 2);
    EXPECT_EQ(TaviMeas::ScoreExprFlag(0x80), 4);
    // 0xFFFFFF3D is the complement of 0x40 | 0x80 | 0x02, so it sets each bit except the three
    // tested above. The zero shows that no other bit leaks into the result.
    EXPECT_EQ(TaviMeas::ScoreExprFlag(0xFFFFFF3D), 0);
}

} // namespace
