// The key forms of the record templates and the rules of preference records.
#include "WrapperTestSupport.h"

#include <functional>
#include <memory>

using namespace wrapper_test;

namespace {

using Baseline = TaviDetFloatExTagTemplate<Triple>;
using SmartShapeMeasSimple = TaviOtherTemplate<Triple, tag::SmartShapeMeas, 0x09000000>;
using TiePrefItem = TaviGenericPrefItem<41, 2, 3>;

struct KeyCase {
    const char* name;
    // A factory and not a finished record: the table is built at static initialization, before a
    // fixture has set up the host and its document.
    std::function<std::unique_ptr<TaviEnigmaData>()> make;
    ufourbyte tag;
    std::vector<uint16_t> words; // the key SetEDataID writes, all four words
    // Bytes of the key that count, two for each word used: {5, 7, 1} gives 6 and {0xFFFE, 3} gives
    // 4.
    twobyte length;
};

// The arguments are captured by value, so the closure stays valid after the table is built, and
// every call constructs a fresh record.
template <class Record, class... Args> auto Make(Args... args) {
    return [=] { return std::unique_ptr<TaviEnigmaData>(std::make_unique<Record>(args...)); };
}

// An incidence of -1 appears in the key as 0xFFFF, the same 16 bits unsigned. Item 41 takes the 2
// in its key from the second template argument.
const KeyCase kKeyCases[] = {
    {"other {cmper, inci}", Make<OtherRecord>(utwobyte(5), twobyte(2)), kOtherTag, {5, 2, 0, 0}, 4},
    {"other, new incidence", Make<OtherRecord>(utwobyte(5), twobyte(-1)), kOtherTag, {5, 0xFFFF, 0, 0}, 4},
    {"detail {cmper1, cmper2, inci}",
     Make<DetailRecord>(utwobyte(5), utwobyte(7), twobyte(1)),
     kDetailTag,
     {5, 7, 1, 0},
     6},
    {"detail with its tag given",
     Make<Baseline>(tag::SystemLyricVerseBaseline, utwobyte(3), utwobyte(4), twobyte(0)),
     tag::SystemLyricVerseBaseline,
     {3, 4, 0, 0},
     6},
    {"'pf' preference {number}", Make<ShortPref>(utwobyte(3)), kShortPrefTag, {3, 0, 0, 0}, 2},
    {"'gb' preference {number}", Make<TaviPrefTemplate<Triple, tag::Clef>>(utwobyte(6)), tag::Clef, {6, 0, 0, 0}, 2},
    {"other preference {0xFFFE, number}", Make<LongPref>(utwobyte(3)), kLongPrefTag, {0xFFFE, 3, 0, 0}, 4},
    {"generic preference item 41", Make<TiePrefItem>(), MakeTag("ot41"), {0xFFFE, 2, 0, 0}, 4},
};

TEST_F(WrapperTest, EveryTemplateWritesItsKeyFormAndReadsItBack) {
    for (const KeyCase& row : kKeyCases) {
        SCOPED_TRACE(row.name);
        const auto record = row.make();
        EXPECT_EQ(record->GetTag(), row.tag);
        EDataID id;
        // Filled with a pattern first, so a word that SetEDataID leaves out shows as 0xABAB and
        // not as a zero that happens to match.
        std::memset(&id, 0xAB, sizeof id);
        EXPECT_EQ(record->SetEDataID(id), row.length);
        EXPECT_EQ(std::vector<uint16_t>(id.word, id.word + 4), row.words);
        EXPECT_EQ(row.length, SignificantLength(row.tag)) << "the host's table agrees";
        EXPECT_TRUE(record->IsThis(id));

        // A key read back from the host lands in the same members.
        const utwobyte cmper1 = record->GetCmper1(), cmper2 = record->GetCmper2();
        const twobyte inci = record->GetInci();
        // Puts a wrong value into cmper1, so the comparison below passes only if GetFromEDataID
        // really stores the one from the key.
        record->SetCmper1(0x1234);
        record->GetFromEDataID(id);
        EXPECT_EQ(record->GetCmper1(), cmper1);
        EXPECT_EQ(record->GetCmper2(), cmper2);
        EXPECT_EQ(record->GetInci(), inci);
        EXPECT_EQ(record->PrimaryID(), cmper1);

        EDataID other = id;
        // Changes the lowest bit of the first word: 5 becomes 4, and 0xFFFE becomes 0xFFFF, where
        // the marker fails to match although the number is still right.
        other.word[0] ^= 1;
        EXPECT_FALSE(record->IsThis(other));
    }
}

TEST_F(WrapperTest, ConstructorsLeaveAWrapperReadyAndNotLoaded) {
    OtherRecord other(9, 1);
    EXPECT_EQ(other.GetCmper2(), 0xFFFF);
    EXPECT_EQ(other.GetVersion(), kHostInterfaceVersion);
    EXPECT_FALSE(other.IsLoaded());
    EXPECT_EQ(other.GetDocumentID(), document);
    EXPECT_EQ(other.DataSize(), fourbyte(sizeof(Triple)));
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(SmartShapeMeasSimple(1, 0).GetVersion(), 0x09000000u);
    ShortPref pref(4);
    EXPECT_EQ(pref.GetCmper2(), 0xFFFF);
    EXPECT_EQ(pref.GetInci(), 0);
}

TEST_F(WrapperTest, PreferenceKeysSurviveAWalkStep) {
    // The stored numbers have gaps, 1 to 4 and 2 to 7, so a walk step must take the new number
    // from the key it found; adding one would miss the record.
    Put(kShortPrefTag, Id(1), BytesOf(1, 0, 0));
    Put(kShortPrefTag, Id(4), BytesOf(4, 0, 0));
    Put(kLongPrefTag, Id(0xFFFE, 2), BytesOf(2, 0, 0));
    Put(kLongPrefTag, Id(0xFFFE, 7), BytesOf(7, 0, 0));

    ShortPref shortPref(1);
    ASSERT_TRUE(shortPref.Load());
    ASSERT_TRUE(shortPref.LoadNext());
    EXPECT_EQ(shortPref.GetCmper1(), 4);
    EXPECT_EQ(ValueOf(shortPref).a, 4);

    LongPref longPref(2);
    ASSERT_TRUE(longPref.Load());
    ASSERT_TRUE(longPref.LoadNext());
    // cmper1 holds the number from the key's second word, not the 0xFFFE in front of it.
    EXPECT_EQ(longPref.GetCmper1(), 7);
    EXPECT_EQ(ValueOf(longPref).a, 7);
}

TEST_F(WrapperTest, AnAllZeroPreferenceIsSavedNeverDeletedOrCreated) {
    Put(kShortPrefTag, Id(3), BytesOf(5, 5, 5));
    ShortPref pref(3);
    SetBytes(pref, 0, 0, 0);
    // Cleared after the setup, so the list compared below holds only the calls that Commit makes:
    // one save, with no load or delete around it.
    Host::Get().ClearCallLog();
    EXPECT_TRUE(pref.Commit()) << "never loaded, still saved";
    EXPECT_EQ(RecordCalls(), std::vector<std::string>{"FX_SaveEData"});
    EXPECT_EQ(Get(kShortPrefTag, Id(3)), BytesOf(0, 0, 0));

    ShortPref missing(9);
    EXPECT_FALSE(missing.Commit()) << "a preference the document lacks is not created";
    EXPECT_EQ(PendingError().code, kTaviSaveEDataFailed);
    EXPECT_FALSE(Get(kShortPrefTag, Id(9)));
}

TEST_F(WrapperTest, PreferencesOfTwoDocumentsAlwaysCountAsTheSame) {
    ShortPref a(1), b(2);
    SetBytes(a, 1, 2, 3);
    // The bytes and the numbers both differ here, yet the answer is true; the ordinary records
    // below are equal only once their bytes agree.
    EXPECT_TRUE(a.IsSame(b));
    OtherRecord c(1, 0), d(1, 0);
    SetBytes(c, 1, 2, 3);
    EXPECT_FALSE(c.IsSame(d));
    SetBytes(d, 1, 2, 3);
    EXPECT_TRUE(c.IsSame(d));
}

TEST_F(WrapperTest, GenericPreferenceItemReadsItsWordOfTheRecord) {
    const uint16_t words[6] = {10, 11, 12, 13, 14, 15};
    Put(MakeTag("ot41"), Id(0xFFFE, 2),
        Bytes(reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words) + sizeof words));
    TiePrefItem item;
    EXPECT_EQ(item.DataSize(), 12);
    ASSERT_TRUE(item.Load());
    // The third template argument, 3, is a zero-based index into the 16-bit words, so it selects
    // 13 from 10, 11, 12, 13.
    EXPECT_EQ(item.GetValue(), 13) << "the fourth 16-bit word";
}

TEST_F(WrapperTest, IsSelfComparesTagDocumentAndKey) {
    OtherRecord a(3, 1), b(3, 1), c(3, 2);
    DetailRecord detail(3, 1, 0);
    EXPECT_TRUE(a.IsSelf(b));
    EXPECT_FALSE(a.IsSelf(c));
    EXPECT_FALSE(a.IsSelf(detail));
    // Changed last, because the first comparison needs b to agree with a in document as well as in
    // key.
    b.SetDocumentID(twobyte(document + 1));
    EXPECT_FALSE(a.IsSelf(b));
}

TEST_F(WrapperTest, IsSelfNeedsKeysOfTheSameLength) {
    // The same tag and the same leading key words, one key of 4 bytes and one of 6.
    using DetailOfOtherTag = TaviDetailTemplate<Triple, kOtherTag>;
    // Both keys fill the four words with {3, 0, 0, 0}, so comparing tag and words alone would call
    // them equal; only the lengths, 4 and 6, tell them apart. It is asked from both sides because
    // each class builds its own key.
    OtherRecord other(3, 0);
    DetailOfOtherTag detail(3, 0, 0);
    EXPECT_FALSE(other.IsSelf(detail));
    EXPECT_FALSE(detail.IsSelf(other));
}

} // namespace
