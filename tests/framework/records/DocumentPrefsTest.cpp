// Document option pages: which fields of the host's preference records each page gathers, that a
// commit writes those fields back and nothing else, the flag words shared between pages, the
// tuplet and music-characters pages with their own records, and the misc and part options.
#include "RecordAccessTest.h"
#include "testsupport/DocumentDiff.h"

#include "host/prefs.h"
#include "records/TaviMiscDocPrefs.h"
#include "records/TaviPseudoPref.h"
#include "simhost/ScoreFile.h"

#include <map>

namespace {

using namespace record_access_test;

// The values serve as indexes into kSourceTags and as the loop range in FillPattern, so both lists
// must keep the same order and DP and MC must stay first and last.
enum Source { DP, SI, MS, MC };
constexpr uint32_t kSourceTags[] = {tag::DistancePrefs, tag::SizePrefs, tag::MiscDocPrefs, tag::MusicCharsPrefs};

// Word and Long are plain copies of 2 and 4 bytes. Bit is one masked bit of a record word, held on
// the page as a 16-bit 0 or 1. WordWithout is a record word less the masked bits, which another
// page owns. LowHalf is the lower 2 bytes of a 4-byte record field.
enum class Kind { Word, Long, Bit, WordWithout, LowHalf };

// One row of a page's table: page offset, host record and offset, how the field is held.
struct Field {
    size_t page;
    Source source;
    size_t record;
    Kind kind = Kind::Word;
    // Read for Bit and WordWithout alone; the other kinds leave it 0.
    uint16_t mask = 0;
};

// n consecutive 16-bit fields.
std::vector<Field> Words(size_t page, Source source, size_t record, size_t n) {
    // Page and record offsets advance together by 2. Words(16, MS, 0, 7), for example, gives page
    // offsets 16 to 28 from record offsets 0 to 12.
    std::vector<Field> fields;
    for (size_t i = 0; i < n; ++i)
        fields.push_back({page + 2 * i, source, record + 2 * i});
    return fields;
}

std::vector<Field> operator+(std::vector<Field> a, const std::vector<Field>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DocumentPrefs : public RecordAccessTest {
protected:
    // Fills every 16-bit word of the four records with a value naming its record and offset, and
    // sets the shared flag words to known bits.
    void FillPattern() {
        // A word read from the wrong record or offset cannot pass for the right one: offset 32 of
        // DP holds 0x1020, offset 28 of MS holds 0x301C. The records must exist already, since
        // each is read first and changed in place to keep its size.
        for (int source = DP; source <= MC; ++source) {
            Bytes bytes = *Get(kSourceTags[source], Id(0));
            for (size_t at = 0; at + 1 < bytes.size(); at += 2)
                SetWord(bytes, at, uint16_t(0x1000 * (source + 1) + at));
            Put(kSourceTags[source], Id(0), bytes);
        }
        // The value has bit 0x0004 set, the bit the beam table masks out, so a page that failed to
        // drop it would show 0x00F4 where 0x00F0 is expected.
        SetRecordWord(MS, offsetof(EDTMiscDocPrefs, beamOptions), 0x00F4);
        // Only the clef and key bits are set, so the pages that hold one bit of this word meet
        // both a set and a clear one.
        SetRecordWord(MS, offsetof(EDTMiscDocPrefs, signatureOptions), kSignatureClefPage | kSignatureKeyPage);
        SetRecordWord(MS, offsetof(EDTMiscDocPrefs, specialPartExtractionList), 0); // the part options' value
        // Music characters are code points below 0x10000: the time signature page holds their low halves.
        for (const size_t high : {206, 218, 222})
            SetRecordWord(MC, high, 0);
    }

    static uint16_t WordAt(const Bytes& bytes, size_t at) {
        uint16_t word;
        // Copied byte by byte because the offset into the buffer need not be aligned for a 16-bit
        // read.
        std::memcpy(&word, &bytes[at], 2);
        return word;
    }
    static void SetWord(Bytes& bytes, size_t at, uint16_t word) { std::memcpy(&bytes[at], &word, 2); }
    Bytes Record(Source source) const { return *Get(kSourceTags[source], Id(0)); }
    void SetRecordWord(Source source, size_t at, uint16_t word) {
        // Put stores whole records, so the current bytes are read first and only the one word is
        // changed.
        Bytes bytes = Record(source);
        SetWord(bytes, at, word);
        Put(kSourceTags[source], Id(0), bytes);
    }

    // What the page should hold at field's place, read from the host records.
    Bytes Expected(const Field& field) const {
        // Works from the host's records as they are at the time of the call. It therefore gives
        // the old value only until a changed page is committed.
        const Bytes record = Record(field.source);
        const uint16_t word = WordAt(record, field.record);
        switch (field.kind) {
        case Kind::Long:
            return Bytes(record.begin() + ptrdiff_t(field.record), record.begin() + ptrdiff_t(field.record) + 4);
        case Kind::Bit:
            // The page sees a plain 0 or 1 whatever the position of the bit: a word of 0x00F4 with
            // mask 0x0004 gives 1, not 4.
            return BytesOf(uint16_t((word & field.mask) ? 1 : 0));
        case Kind::WordWithout:
            return BytesOf(uint16_t(word & ~field.mask));
        // Word and LowHalf both end here. For LowHalf these two bytes are the lower half of the
        // field, which is all the page has room for.
        default:
            return BytesOf(word);
        }
    }

    // Three steps on one page object: load and compare with the table, commit unchanged, then
    // commit with new values and compare every byte of the four records. The order matters,
    // because the later steps use the page buffer and the records as the earlier ones left them.
    template <class Page> void CheckPage(const std::vector<Field>& fields, size_t pageSize) {
        Page page;
        // A failed ASSERT returns from this function only, so the caller still goes on to the next
        // page.
        ASSERT_EQ(page.DataSize(), fourbyte(pageSize));
        FillPattern();
        ASSERT_TRUE(page.Load());
        const auto* bytes = static_cast<const uint8_t*>(page.DataBuffer());
        size_t covered = 0;
        for (const auto& field : fields) {
            const Bytes expected = Expected(field);
            EXPECT_EQ(Bytes(bytes + field.page, bytes + field.page + expected.size()), expected)
                << "page offset " << field.page;
            // Adds up the size of each row, so a field missing from a table shows as a total below
            // the page size. The beam page gives 2 + 2 + 4 + 2 + 2 + 2 + 2 = 16.
            covered += expected.size();
        }
        EXPECT_EQ(covered, pageSize) << "the table covers the whole page";

        // A commit of the page as loaded changes nothing.
        const auto before = simhost::DocumentJson(document);
        ASSERT_TRUE(page.Commit());
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);

        // A changed page reaches exactly its fields; a flag bit is written into its bit alone.
        std::map<Source, Bytes> old;
        // Taken after the unchanged commit and before the changed one; it is the reference for
        // shared bits and for bytes that no row claims.
        for (const Source source : {DP, SI, MS, MC})
            old[source] = Record(source);
        Bytes changed(bytes, bytes + pageSize);
        // The new words begin at 0x7700, while the pattern runs from 0x1000 upwards by record, so
        // a field that was not written cannot match by chance.
        for (size_t at = 0; at + 1 < pageSize; at += 2)
            SetWord(changed, at, uint16_t(0x7700 + at));
        // A flag needs its own value: 0x77xx counts as set, so a bit already set would not change.
        // The opposite of the stored flag makes the commit flip it in either case.
        for (const auto& field : fields)
            if (field.kind == Kind::Bit) {
                SetWord(changed, field.page, WordAt(Expected(field), 0) ? 0 : 1);
            }
        // Fills the page through its raw buffer, so the check rests on the offsets in the table
        // and not on member names.
        std::memcpy(page.DataBuffer(), changed.data(), pageSize);
        ASSERT_TRUE(page.Commit());
        // One mark per record byte. The rows mark what they own, and what is left unmarked at the
        // end must be as it was before the commit.
        std::map<Source, std::vector<bool>> touched;
        for (const Source source : {DP, SI, MS, MC})
            touched[source].assign(old[source].size(), false);
        for (const auto& field : fields) {
            const Bytes now = Record(field.source);
            const Bytes& was = old[field.source];
            const uint16_t pageWord = WordAt(changed, field.page);
            const uint16_t recordWord = WordAt(now, field.record);
            SCOPED_TRACE("page offset " + std::to_string(field.page));
            switch (field.kind) {
            case Kind::Word:
                EXPECT_EQ(recordWord, pageWord);
                break;
            case Kind::Long:
                EXPECT_EQ(Bytes(now.begin() + ptrdiff_t(field.record), now.begin() + ptrdiff_t(field.record) + 4),
                          Bytes(changed.begin() + ptrdiff_t(field.page), changed.begin() + ptrdiff_t(field.page) + 4));
                // Only the upper two bytes are marked here; the lower two are marked after the
                // switch, for every kind.
                touched[field.source][field.record + 2] = touched[field.source][field.record + 3] = true;
                break;
            case Kind::Bit:
                EXPECT_EQ(bool(recordWord & field.mask), pageWord != 0);
                EXPECT_EQ(recordWord & ~field.mask, WordAt(was, field.record) & ~field.mask) << "other bits kept";
                break;
            case Kind::WordWithout:
                // Both sides are masked because the page word may carry the foreign bit. Beam's
                // page offset 12 gets 0x770C, in which 0x0004 is set, yet that bit is judged by
                // the old record and not by the page.
                EXPECT_EQ(recordWord & ~field.mask, pageWord & ~field.mask);
                EXPECT_EQ(recordWord & field.mask, WordAt(was, field.record) & field.mask)
                    << "the other page's bit kept";
                break;
            case Kind::LowHalf:
                EXPECT_EQ(recordWord, pageWord);
                // The page has no upper half to give, so the commit must clear it. Page offset 14
                // holds 0x770E and the record field becomes 0x0000770E.
                EXPECT_EQ(WordAt(now, field.record + 2), 0) << "written back zero-extended";
                touched[field.source][field.record + 2] = touched[field.source][field.record + 3] = true;
                break;
            }
            touched[field.source][field.record] = touched[field.source][field.record + 1] = true;
        }
        for (const Source source : {DP, SI, MS, MC}) {
            const Bytes now = Record(source);
            for (size_t at = 0; at < now.size(); ++at) {
                // Words that two pages share count as touched in full here, since the switch has
                // already compared their other bits.
                if (touched[source][at]) continue;
                EXPECT_EQ(now[at], old[source][at]) << "record " << source << " byte " << at << " is not the page's";
            }
        }
    }
};

// The pages, each with the fields the page gathers (page offset from record offset).
const std::vector<Field> kAcci = Words(0, DP, 0, 4);
const std::vector<Field> kDot = Words(0, DP, 32, 4) + std::vector<Field>{{8, MS, 28}};
// Fields from three records follow each other on the page: 8 bytes from DP, 8 from SI and seven
// words from MS, 30 in all. The two Long rows take up 4 bytes each, which is why the next offsets
// are 8 and 16.
const std::vector<Field> kBarline = std::vector<Field>{{0, DP, 14}, {2, DP, 16}, {4, DP, 18, Kind::Long},
                                                       {8, SI, 0},  {10, SI, 2}, {12, SI, 4, Kind::Long}} +
                                    Words(16, MS, 0, 7);
// The word at MS 16 is split between two pages. This page holds it without bit 0x0004, and the
// stems page holds just that bit, as a word of its own at page offset 14.
const std::vector<Field> kBeam = {{0, DP, 22}, {2, DP, 24},  {4, SI, 8, Kind::Long},
                                  {8, SI, 12}, {10, MS, 14}, {12, MS, 16, Kind::WordWithout, 0x0004},
                                  {14, MS, 18}};
// The last row is one of three flags in the word at MS 56: 0x0004 for this page, 0x0001 for the
// key signature page and 0x0002 for the time signature page. Each commit has to keep the bits of
// the other two.
const std::vector<Field> kClef =
    Words(0, DP, 26, 3) + Words(6, MS, 20, 3) + std::vector<Field>{{12, MS, 56, Kind::Bit, 0x0004}};
const std::vector<Field> kGrace = std::vector<Field>{{0, DP, 40}} + Words(2, SI, 14, 3) + Words(8, MS, 30, 2);
const std::vector<Field> kKeySig =
    Words(0, DP, 42, 4) + Words(8, MS, 34, 5) + std::vector<Field>{{18, MS, 56, Kind::Bit, 0x0001}};
const std::vector<Field> kLines =
    Words(0, SI, 20, 7) +
    std::vector<Field>{{14, SI, 34, Kind::Long}, {18, MS, 26}, {20, MS, 84, Kind::Long}, {24, MS, 88, Kind::Long}};
const std::vector<Field> kNotesRests = Words(0, DP, 50, 2) + Words(4, MS, 64, 3) + Words(10, MC, 264, 5);
const std::vector<Field> kStems = std::vector<Field>{{0, DP, 54, Kind::Long}} + Words(4, SI, 38, 5) +
                                  std::vector<Field>{{14, MS, 16, Kind::Bit, 0x0004}, {16, MS, 50}};
const std::vector<Field> kText = Words(0, MS, 58, 3);
// The three character fields are 4 bytes long in MC but 2 on the page, so record offsets such as
// 216 and 220 lie 4 apart while the page moves on by single words.
const std::vector<Field> kTimeSig = Words(0, DP, 58, 5) + std::vector<Field>{{10, MS, 44},
                                                                             {12, MS, 46},
                                                                             {14, MC, 216, Kind::LowHalf},
                                                                             {16, MS, 48},
                                                                             {18, MC, 220, Kind::LowHalf},
                                                                             {20, MS, 56, Kind::Bit, 0x0002},
                                                                             {22, MC, 204, Kind::LowHalf}};

// A macro, because the page's class is needed both as a template argument and as the text of the
// trace. The cases run in one document, and each starts with FillPattern, which overwrites what
// the page before it committed.
TEST_F(DocumentPrefs, EachPageGathersItsFieldsAndWritesBackThoseAlone){
#define PAGE_CASE(Page, fields, size)                                                                                  \
    {                                                                                                                  \
        SCOPED_TRACE(#Page);                                                                                           \
        CheckPage<Page>(fields, size);                                                                                 \
    }
    PAGE_CASE(TaviAcciPrefs, kAcci, 8) PAGE_CASE(TaviDotPrefs, kDot, 10) PAGE_CASE(TaviBarlinePrefs, kBarline, 30)
        PAGE_CASE(TaviBeamPrefs, kBeam, 16) PAGE_CASE(TaviClefPrefs, kClef, 14)
            PAGE_CASE(TaviGraceNotePrefs, kGrace, 12) PAGE_CASE(TaviKeySigPrefs, kKeySig, 20)
                PAGE_CASE(TaviLinesPrefs, kLines, 28) PAGE_CASE(TaviNotesRestsPrefs, kNotesRests, 20)
                    PAGE_CASE(TaviStemsPrefs, kStems, 18) PAGE_CASE(TaviTextPrefs, kText, 6)
                        PAGE_CASE(TaviTimeSigPrefs, kTimeSig, 24)
#undef PAGE_CASE
}

TEST_F(DocumentPrefs, APageThatCannotReadARecordAnswersFalseAndStaysAsItWas) {
    TaviBeamPrefs beam;
    ASSERT_TRUE(beam.Load());
    // Only the page's data part is compared, through its base class; the rest of the object is
    // left out.
    const Bytes before = BytesOf(static_cast<const TaviPseudoBeamPrefs&>(beam));
    // A value the page does not hold yet. If the failing load had copied this record into the page
    // before it found the other one unreadable, 99 would show up in the comparison.
    SetRecordWord(DP, offsetof(EDTDistancePrefs, beamSeparation), 99);
    Host::Get().FailCall("FX_LoadEData", tag::MiscDocPrefs);
    EXPECT_FALSE(beam.Load());
    EXPECT_EQ(BytesOf(static_cast<const TaviPseudoBeamPrefs&>(beam)), before);
    // Nothing is written when a record the commit needs does not load.
    beam.beamSeparation = 44;
    // The host has 99 and the page 44, so finding 99 afterwards proves that the commit wrote
    // nothing to the first record either.
    EXPECT_FALSE(beam.Commit());
    EXPECT_EQ(WordAt(Record(DP), offsetof(EDTDistancePrefs, beamSeparation)), 99);
}

TEST_F(DocumentPrefs, NotesAndRestsCommitEachRecordBeforeReadingTheNext) {
    TaviNotesRestsPrefs page;
    ASSERT_TRUE(page.Load());
    page.notesRests0 = 31;
    page.notesRestsMisc[0] = 32;
    // Set after the load, so only the commit meets the failure. By then 31 has been written to the
    // first record and stays there: a false answer from this page does not mean that nothing
    // changed, unlike the beam page.
    Host::Get().FailCall("FX_LoadEData", tag::MiscDocPrefs);
    EXPECT_FALSE(page.Commit());
    EXPECT_EQ(WordAt(Record(DP), offsetof(EDTDistancePrefs, notesRests0)), 31) << "written before 'pfMS' was read";
    EXPECT_NE(WordAt(Record(MS), offsetof(EDTMiscDocPrefs, notesRests2)), 32);
}

TEST_F(DocumentPrefs, TheMusicCharactersPageLeavesTheFieldsOfOtherPagesAsTheHostHasThem) {
    // Loaded before the other pages commit, so the characters it holds are out of date by the time
    // it is committed itself.
    TaviMusicCharsPrefs chars;
    ASSERT_TRUE(chars.Load());
    // Another page changes the time signature and notes and rests fields meanwhile.
    TaviTimeSigPrefs time;
    ASSERT_TRUE(time.Load());
    time.timeSigCommon = 0x1111;
    time.timeSigCut = 0x2222;
    time.timeSigPlus = 0x3333;
    ASSERT_TRUE(time.Commit());
    TaviNotesRestsPrefs notes;
    ASSERT_TRUE(notes.Load());
    notes.notesRestsChars[4] = 0x4444;
    ASSERT_TRUE(notes.Commit());

    chars.Record().symbols[3] = 0xE050;
    chars.Record().timeSigCut = 0x5555;
    chars.Record().timeSigPlus = 0x6666;
    // This field does not live in the music characters record: the commit has to carry it to the
    // distance record, checked last.
    chars.musicChars[1] = 17;
    ASSERT_TRUE(chars.Commit());
    const auto stored = ValueOf<EDTMusicCharsPrefs2012>(Record(MC));
    EXPECT_EQ(+stored.symbols[3], 0xE050u);
    // The page still held the value from its own load, but the commit kept the 0x1111 written in
    // between. The notes and rests character 0x4444 survives in the same way.
    EXPECT_EQ(+stored.timeSigCommon, 0x1111);
    EXPECT_EQ(+stored.timeSigCut, 0x5555) << "the record's own characters, written as held";
    EXPECT_EQ(+stored.timeSigPlus, 0x6666);
    EXPECT_EQ(stored.notesRests9, 0x4444);
    EXPECT_EQ(ValueOf<EDTDistancePrefs>(Record(DP)).musicChars1, 17);
}

TEST_F(DocumentPrefs, TheTupletPageCarriesTheTupletRecordAndTwoSmallItems) {
    EDTGenericPrefItem item56{}, item23{};
    // Word 4 of this item is the page's bracket mode, and word 5 of the other is tupletItem23. The
    // rest is zero, so a value taken from the wrong word would not be 3 or 250.
    item56.words[4] = 3;
    item23.words[5] = 250;
    Put(tag::GenericPref56, Id(0xFFFE, 0), BytesOf(item56));
    Put(tag::GenericPref23, Id(0xFFFE, 0), BytesOf(item23));
    TaviTupletPrefs page;
    ASSERT_TRUE(page.Load());
    // The bracket mode is read through the tuplet record, but its value comes from the separate
    // item, and a commit sends it back there.
    EXPECT_EQ(page.Record().bracketMode, 3);
    EXPECT_EQ(page.tupletItem23, 250);
    EXPECT_EQ(page.tupletStemUpOffset, ValueOf<EDTDistancePrefs>(Record(DP)).tupletStemUpOffset);

    page.Record().bracketMode = 5;
    page.Record().maxSlope = 40;
    page.tupletItem23 = 260;
    page.tupletBracketThickness = 7;
    // One commit spreads the page over several records: the two items, the tuplet record and the
    // size record are each read back below.
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(ValueOf<EDTGenericPrefItem>(*Get(tag::GenericPref56, Id(0xFFFE, 0))).words[4], 5);
    EXPECT_EQ(ValueOf<EDTGenericPrefItem>(*Get(tag::GenericPref23, Id(0xFFFE, 0))).words[5], 260);
    EXPECT_EQ(ValueOf<EDTTupletPrefs2005>(*Get(tag::TupletPrefs, Id(0))).maxSlope, 40);
    EXPECT_EQ(ValueOf<EDTSizePrefs>(Record(SI)).tupletBracketThickness, 7);
}

TEST_F(DocumentPrefs, ATupletPageWithoutItem23LoadsButCannotCommit) {
    // The load puts up with the missing item and answers true, so a loaded tuplet page is no
    // promise that it can be committed.
    Host::Get().FailCall("FX_LoadEData", tag::GenericPref23);
    TaviTupletPrefs page;
    EXPECT_TRUE(page.Load());
    EXPECT_FALSE(page.Commit());
}

TEST_F(DocumentPrefs, MiscOptionsTakeTheExtractionListFromThePartOptions) {
    EDTPartPrefs part{};
    part.specialPartExtractionList = 7;
    Put(tag::PartPrefs, Id(kPartPrefsNumber, 0), BytesOf(part));
    TaviMiscDocPrefs misc;
    ASSERT_TRUE(misc.Load());
    EXPECT_EQ(misc.specialPartExtractionList, 7);
    // Every page that writes 'pfMS' writes that value with it.
    TaviTextPrefs text;
    ASSERT_TRUE(text.Load());
    ASSERT_TRUE(text.Commit());
    EXPECT_EQ(ValueOf<EDTMiscDocPrefs>(Record(MS)).specialPartExtractionList, 7);
}

TEST_F(DocumentPrefs, AbsentPartOptionsReadAsFresh) {
    Host::Get().FailCall("FX_LoadEData", tag::PartPrefs);
    TaviPartPrefs part;
    // A true answer here does not mean that a record was found; IsLoaded tells the two apart. The
    // fields then hold defaults, such as 1 for concertPitch, and the misc page takes 0 for its
    // list.
    EXPECT_TRUE(part.Load());
    EXPECT_FALSE(part.IsLoaded());
    EXPECT_EQ(part.concertPitch, 1);
    TaviMiscDocPrefs misc;
    EXPECT_TRUE(misc.Load());
    EXPECT_EQ(misc.specialPartExtractionList, 0);
}

TEST_F(DocumentPrefs, GeneralOptionsReadTheUnitAndWriteTheLayoutFlagInPlace) {
    // Each byte differs from its neighbours, so a commit that moved or cleared anything besides
    // the flag would show in the full comparison.
    Bytes stored = Counting(sizeof(EDTGeneralPrefs2008));
    SetWord(stored, offsetof(EDTGeneralPrefs2008, measurementUnit), 3);
    Put(tag::GeneralPrefs, Id(0), stored);
    TaviGeneralPrefs general;
    ASSERT_TRUE(general.Load());
    EXPECT_EQ(general.measurementUnit, 3);
    general.autoUpdateLayout = 0x55;
    ASSERT_TRUE(general.Commit());
    // Brings the expected bytes up to date with the one word that may change, before comparing the
    // record as a whole.
    SetWord(stored, offsetof(EDTGeneralPrefs2008, autoUpdateLayout), 0x55);
    EXPECT_EQ(*Get(tag::GeneralPrefs, Id(0)), stored) << "every other byte as the host had it";
}

TEST_F(DocumentPrefs, PagesHaveNoKeyAndCannotBeWalkedCreatedOrDeleted) {
    TaviClefPrefs page;
    EXPECT_FALSE(page.LoadNext());
    EXPECT_FALSE(page.Create());
    EXPECT_FALSE(page.Delete());
    EXPECT_FALSE(page.Save());
    EXPECT_EQ(PendingCode(), 0) << "refused without an error";
    // Starts with words that are not zero, to show that the refused call clears the first word
    // instead of leaving the caller's value there.
    EDataID id{{1, 2, 3, 4}};
    EXPECT_EQ(page.SetEDataID(id), 0);
    EXPECT_EQ(id.word[0], 0);
}

} // namespace
