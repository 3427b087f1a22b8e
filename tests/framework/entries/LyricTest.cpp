// Lyrics: texts and their syllables, the reuse of empty texts, assignments on entries compared
// within and across documents, copies into another document with texts and baselines, and the
// entry's lyric flag.
#include "EntryFixture.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLyricAssign.h"
#include "entries/TaviLyricText.h"
#include "entries/TaviTGFPtr.h"
#include "host/lyrics.h"
#include "host/tags.h"
#include "markings/TaviBaseline.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using simhost::Host;

// The text number goes into the first key word and the other three stay zero. PutText and
// StoredText share this key, so a text written by one is found by the other.
EDataID TextKey(utwobyte number) {
    return EDataID{{number, 0, 0, 0}};
}

// Baselines are told apart by the inci in the third key word. The lyric number they belong to is
// not part of the key but a member of the record, so finding a text's baseline means looking into
// the records.
EDataID BaselineKey(utwobyte inci) {
    return EDataID{{0, 0, inci, 0}};
}

// Two bytes per UTF-16 unit plus one zero unit at the end: "la" gives 6 bytes. An empty text still
// gives 2 bytes, so it is a stored record with a number of its own.
std::vector<uint8_t> Units(const std::u16string& text) {
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// The members not named here stay zero, which lets a test compare the whole byte vector with the
// one the host has stored.
std::vector<uint8_t> Baseline(int16_t lyricNumber, int16_t position) {
    EDTBaseline record{};
    record.values[0] = position;
    record.lyricNumber = lyricNumber;
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// The helpers write and read records at the simulated host directly, without going through the
// lyric classes. A test can therefore prepare a document and check what a class really stored in
// it. Entries and frames come from EntryTest.
class LyricTest : public EntryTest {
protected:
    // Staff 1 measure 1: two quarter notes and a half rest.
    int16_t OpenWithNotes() {
        const int16_t doc = OpenScore();
        // 1024 + 1024 + 2048 = 4096 fills a 4/4 measure. Entries 0 and 1 are the notes that the
        // tests give lyrics to.
        Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Rest(2048)});
        return doc;
    }
    static void PutText(int16_t doc, uint32_t textTag, utwobyte number, const std::u16string& text) {
        // A failed ASSERT leaves just this helper, not the test calling it. It also needs a
        // function returning void, which is why the helpers that return a value use EXPECT or no
        // check.
        ASSERT_TRUE(Host::Get().PutRecord(doc, textTag, TextKey(number), Units(text)));
    }
    static void PutBaseline(int16_t doc, uint32_t baselineTag, utwobyte inci, int16_t lyricNumber, int16_t position) {
        ASSERT_TRUE(Host::Get().PutRecord(doc, baselineTag, BaselineKey(inci), Baseline(lyricNumber, position)));
    }
    // The stored text of that number, empty when there is none.
    static std::u16string StoredText(int16_t doc, uint32_t textTag, utwobyte number) {
        const auto bytes = Host::Get().GetRecord(doc, textTag, TextKey(number));
        // A missing record and one too short for a single unit both read as empty. A test that
        // must tell a missing text from an empty one looks at RecordCount as well.
        if (!bytes || bytes->size() < 2) return {};
        std::u16string text(bytes->size() / 2, u'\0');
        std::memcpy(text.data(), bytes->data(), text.size() * 2);
        // Cuts at the terminator that Units appended. Without a zero unit, find gives npos and the
        // whole text is kept.
        return text.substr(0, text.find(u'\0'));
    }
    // Assigns syllable of text number (kind of assignTag) to the entry and saves its frame.
    static void Assign(TaviEntryPtr& entry, uint32_t assignTag, int16_t text, int16_t syllable) {
        // Inci -1 asks for a new record, so repeated calls for the same entry and kind add up: two
        // calls leave assignments at inci 0 and 1.
        TaviLyricAssign assignment(entry, -1, assignTag);
        assignment.SetTextNumber(text);
        assignment.syllable = syllable;
        ASSERT_TRUE(assignment.Commit(entry));
        // The entry, with its lyric flag, belongs to the frame, so the frame is saved after the
        // assignment has been committed.
        ASSERT_TRUE(entry.GetTGFPtr().SaveTGF());
    }
    static TaviLyricText Loaded(uint32_t textTag, utwobyte number) {
        TaviLyricText text(textTag, number);
        // A failed load is recorded but the text is returned all the same, since a function with a
        // return value cannot use ASSERT.
        EXPECT_TRUE(text.Load());
        return text;
    }
    static std::string PendingMessage() {
        // The cast gives null both when nothing is pending and when the pending error is of
        // another class. Either case reads as an empty message.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
};

// ---- Tags ----

TEST_F(LyricTest, EachKindHasItsTextAndBaselineTags) {
    struct Case {
        uint32_t assign;
        uint32_t text;
        uint32_t baseline;
    } cases[] = {
        {tag::LyricVerseAssign, tag::LyricVerseText, tag::LyricVerseBaseline},
        {tag::LyricChorusAssign, tag::LyricChorusText, tag::LyricChorusBaseline},
        {tag::LyricSectionAssign, tag::LyricSectionText, tag::LyricSectionBaseline},
        {MakeTag("edLE"), tag::LyricVerseText, tag::LyricVerseBaseline}, // any other tag: verse
    };
    // The tags are followed in two steps, from assignment to text and from text to baseline, which
    // is the way from an entry's syllable to the position of its line.
    for (const Case& each : cases) {
        EXPECT_EQ(TaviLyricAssign::TextTagFor(each.assign), each.text) << std::hex << each.assign;
        EXPECT_EQ(TaviLyricText::BaselineTagFor(each.text), each.baseline) << std::hex << each.text;
    }
    // The first character lands in the highest byte: 'S' 0x53, 'd' 0x64, 'v' 0x76, 'E' 0x45. Upper
    // and lower case therefore make different tags.
    EXPECT_EQ(MakeTag("SdvE"), 0x53647645u);
    EXPECT_EQ(MakeTag("SdcH"), 0x53646348u);
    EXPECT_EQ(MakeTag("SdsE"), 0x53647345u);
}

// ---- Texts ----

TEST_F(LyricTest, ATextsSyllablesAreTheHostsSplit) {
    const int16_t doc = Host::Get().NewDocument("Texts");
    // White space and hyphens both end a syllable, and two spaces in a row end just one: "Hap-",
    // "py", "birth-" and "day" make four. The hyphen and the font command stay in the syllable
    // they touch.
    PutText(doc, tag::LyricVerseText, 1, u"^font(Times)Hap-py  birth-day");
    // This text has three characters but no syllable, so having text and having syllables are
    // separate questions.
    PutText(doc, tag::LyricVerseText, 2, u"   ");
    TaviLyricText song = Loaded(tag::LyricVerseText, 1);
    EXPECT_TRUE(song.SyllablesExist());
    EXPECT_EQ(song.SyllableCount(), 4);
    EXPECT_EQ(song.Syllable(0), u"^font(Times)Hap-");
    EXPECT_EQ(song.Syllable(3), u"day");
    // Index 4 is one past the last syllable and gives an empty string instead of an error.
    EXPECT_EQ(song.Syllable(4), u"");

    TaviLyricText blank = Loaded(tag::LyricVerseText, 2);
    EXPECT_FALSE(blank.SyllablesExist());
    EXPECT_EQ(blank.SyllableCount(), 0);
    // The constructor takes just the tag and the number. Until Load has run there are no
    // syllables, although record 1 exists and has four.
    TaviLyricText unloaded(tag::LyricVerseText, 1);
    EXPECT_FALSE(unloaded.SyllablesExist()) << "nothing loaded";
    EXPECT_EQ(unloaded.SyllableCount(), 0);
}

TEST_F(LyricTest, TextsAreTheSameWhenTheirSyllablesMatchWithoutFontCommands) {
    const int16_t doc = Host::Get().NewDocument("Texts");
    // The syllables are compared one by one after font commands and closing hyphens are dropped.
    // "Ah vous dir-ai-je" and "Ah vous dir ai je" both have five syllables and match, while "Ah
    // vous dirai-je" has four and does not.
    struct Case {
        const char* sentence;
        std::u16string mine;
        std::u16string theirs;
        bool same;
    } cases[] = {
        {"identical", u"Ah vous dir-ai-je", u"Ah vous dir-ai-je", true},
        {"other white space", u"Ah  vous dir-ai-je", u"Ah vous\tdir-ai-je", true},
        {"leading font commands differ", u"^font(Times)^size(12)Ah vous", u"^font(Courier)Ah ^size(9)vous", true},
        {"a syllable's closing hyphen does not count", u"Ah vous dir-ai-je", u"Ah vous dir ai je", true},
        {"a syllable differs", u"Ah vous dir-ai-je", u"Ah vous dir-ai-tu", false},
        {"a hyphen ends a syllable here only", u"Ah vous dir-ai-je", u"Ah vous dirai-je", false},
        {"one more syllable", u"Ah vous", u"Ah vous dis", false},
        {"one syllable less", u"Ah vous dis", u"Ah vous", false},
        {"an empty text is never the same", u"", u"", false},
        {"only one has text", u"Ah", u"", false},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        // Both records are overwritten for each row, so the text objects are built and loaded anew
        // afterwards. One is a verse and the other a chorus, which shows that the kind plays no
        // part in this comparison.
        PutText(doc, tag::LyricVerseText, 1, each.mine);
        PutText(doc, tag::LyricChorusText, 1, each.theirs);
        TaviLyricText mine = Loaded(tag::LyricVerseText, 1);
        TaviLyricText theirs = Loaded(tag::LyricChorusText, 1);
        // Converting to bool lets a nonzero answer other than 1 count as true.
        EXPECT_EQ(bool(mine.IsSame(theirs, cache)), each.same);
        EXPECT_EQ(bool(theirs.IsSame(mine, cache)), each.same) << "the other way round";
    }
}

TEST_F(LyricTest, ANewTextTakesTheNumberOfTheFirstEmptyTextOfItsKind) {
    const int16_t doc = Host::Get().NewDocument("Texts");
    PutText(doc, tag::LyricVerseText, 1, u"one");
    PutText(doc, tag::LyricVerseText, 2, u"");
    PutText(doc, tag::LyricVerseText, 3, u"");
    PutText(doc, tag::LyricVerseText, 4, u"four");
    // This one has a lower number than the empty verses, so it would be taken first if the search
    // did not keep to the tag of the new text.
    PutText(doc, tag::LyricChorusText, 1, u"");

    // kNewRecord leaves the number open. Commit settles it, and GetCmper1 then tells which one was
    // taken.
    TaviLyricText first(tag::LyricVerseText, TaviEnigmaData::kNewRecord);
    ASSERT_TRUE(first.SetRawText(reinterpret_cast<const eUniChar16*>(u"fresh")));
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(first.GetCmper1(), 2);
    EXPECT_EQ(StoredText(doc, tag::LyricVerseText, 2), u"fresh");

    TaviLyricText second(tag::LyricVerseText, TaviEnigmaData::kNewRecord);
    ASSERT_TRUE(second.SetRawText(reinterpret_cast<const eUniChar16*>(u"again")));
    ASSERT_TRUE(second.Commit());
    // The first commit filled number 2, so the next empty verse in ascending order is 3.
    EXPECT_EQ(second.GetCmper1(), 3);

    TaviLyricText third(tag::LyricVerseText, TaviEnigmaData::kNewRecord);
    ASSERT_TRUE(third.SetRawText(reinterpret_cast<const eUniChar16*>(u"new")));
    ASSERT_TRUE(third.Commit());
    EXPECT_EQ(third.GetCmper1(), 5) << "no empty text left: a new number";
    // Three texts were committed but one record was added, as the other two went into records that
    // existed already.
    EXPECT_EQ(Host::Get().RecordCount(doc, tag::LyricVerseText), 5u);
    EXPECT_EQ(StoredText(doc, tag::LyricChorusText, 1), u"") << "another kind's empty text stays";
}

// ---- Baselines ----

TEST_F(LyricTest, ABaselineIsFoundAndWrittenByItsLyricNumber) {
    const int16_t doc = Host::Get().NewDocument("Baselines");
    // Inci and lyric number differ on purpose: inci 0 belongs to text 1 and inci 1 to text 3. A
    // lookup that took one for the other would miss.
    PutBaseline(doc, tag::LyricVerseBaseline, 0, 1, -40);
    PutBaseline(doc, tag::LyricVerseBaseline, 1, 3, -90);
    TaviLyricBaseline baseline(tag::LyricVerseBaseline, 0, 0, -1);
    // The search goes by the lyric number inside the records, and the object takes over the inci
    // at which it found the match.
    ASSERT_TRUE(baseline.LoadForTextNum(3));
    EXPECT_EQ(baseline.GetInci(), 1);
    EXPECT_EQ(baseline.values[0], -90);
    // A search without a match also drops what was loaded before, so the values of number 3 must
    // not be used after this call.
    EXPECT_FALSE(baseline.LoadForTextNum(2));
    EXPECT_FALSE(baseline.IsLoaded());

    // Built with inci -1, yet Commit looks for a record with the same lyric number first. Number 3
    // has one at inci 1, and that is where -120 goes.
    TaviLyricBaseline written(tag::LyricVerseBaseline, 0, 0, -1);
    written.values[0] = -120;
    written.SetLyricNumber(3);
    ASSERT_TRUE(written.Commit());
    EXPECT_EQ(Host::Get().RecordCount(doc, tag::LyricVerseBaseline), 2u) << "number 3's baseline is overwritten";
    EXPECT_EQ(Host::Get().GetRecord(doc, tag::LyricVerseBaseline, BaselineKey(1)), Baseline(3, -120));
    // No record has lyric number 4, so the commit adds one at the next inci, 2.
    TaviLyricBaseline added(tag::LyricVerseBaseline, 0, 0, -1);
    added.values[0] = -150;
    added.SetLyricNumber(4);
    ASSERT_TRUE(added.Commit());
    EXPECT_EQ(Host::Get().GetRecord(doc, tag::LyricVerseBaseline, BaselineKey(2)), Baseline(4, -150));

    TaviLyricBaseline copy(tag::LyricVerseBaseline, 0, 0, -1);
    // Keeping the number lets one text's baseline be copied for another text, as happens when a
    // text gets a new number in another document.
    copy.lyricNumber = 7;
    ASSERT_TRUE(copy.CopyAttributes(added));
    EXPECT_EQ(copy.lyricNumber, 7) << "the own lyric number stays";
    EXPECT_EQ(copy.values[0], -150);
}

// ---- Assignments ----

TEST_F(LyricTest, AssignmentsAreTheSameBySyllableKindAndText) {
    const int16_t doc = OpenWithNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    // None of the assignments here is committed and the test stores no lyric text. Within one
    // document the kind, the text number and the syllable settle the question.
    TaviLyricAssign verse(entry, -1, tag::LyricVerseAssign);
    verse.SetTextNumber(1);
    verse.syllable = 2;
    struct Case {
        const char* sentence;
        uint32_t assignTag;
        int16_t text;
        int16_t syllable;
        bool same;
    } cases[] = {
        {"the same syllable of the same text", tag::LyricVerseAssign, 1, 2, true},
        {"another syllable of the same text", tag::LyricVerseAssign, 1, 3, false},
        {"the same syllable of another text", tag::LyricVerseAssign, 2, 2, false},
        {"the same numbers in a chorus", tag::LyricChorusAssign, 1, 2, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        TaviLyricAssign other(entry, -1, each.assignTag);
        other.SetTextNumber(each.text);
        other.syllable = each.syllable;
        EXPECT_EQ(bool(verse.IsSame(other)), each.same);
    }
}

TEST_F(LyricTest, AcrossDocumentsTheTextsAreCompared) {
    const int16_t source = OpenWithNotes();
    PutText(source, tag::LyricVerseText, 1, u"Twin-kle twin-kle");
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    Assign(from, tag::LyricVerseAssign, 1, 2);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    // The source's assignments and the texts they name go into the cache before the other document
    // is opened, because the comparison below runs while the target is the current document.
    ASSERT_TRUE(TaviLyricAssign(from, -1, tag::LyricVerseAssign).CacheEveryInci(cache));

    const int16_t target = OpenWithNotes();
    PutText(target, tag::LyricVerseText, 1, u"Lit-tle star");
    PutText(target, tag::LyricVerseText, 2, u"^font(Times)Twin-kle twin-kle");
    TaviDoc(target).SetFinaleToThisDocument();
    // From here on, details of this entry are loaded through the cache, so the assignment at inci
    // 0 is still the source's although the target is current.
    from.SetCache(&cache);
    TaviLyricAssign cached(from, 0, tag::LyricVerseAssign);
    ASSERT_TRUE(cached.Load());
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviLyricAssign alike(targetFrame.Entry(0), -1, tag::LyricVerseAssign),
        unlike(targetFrame.Entry(0), -1, tag::LyricVerseAssign);
    // Text numbers mean something within their own document alone. Target text 2 matches source
    // text 1, as the font command does not count, while target text 1 shares the number but has
    // other words.
    alike.SetTextNumber(2);
    alike.syllable = 2;
    unlike.SetTextNumber(1);
    unlike.syllable = 2;
    EXPECT_TRUE(alike.IsSame(cached)) << "another number, the same syllables";
    EXPECT_FALSE(unlike.IsSame(cached)) << "the same number, other syllables";
}

TEST_F(LyricTest, CopyAttributesTakesTheWholeRecordAndOnRequestKeepsTheText) {
    const int16_t doc = OpenWithNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviLyricAssign source(frame.Entry(0), -1, tag::LyricVerseAssign),
        target(frame.Entry(1), -1, tag::LyricVerseAssign);
    source.SetTextNumber(4);
    source.syllable = 6;
    // This member stands for the rest of the record: if just the text and syllable numbers were
    // copied, it would stay zero.
    source.values[7] = 99;
    target.SetTextNumber(2);
    // With 1 as the second argument the target keeps its own text number 2 and takes syllable 6
    // and values[7] from the source. With 0 the text number 4 comes over too.
    ASSERT_TRUE(target.CopyAttributes(source, 1));
    EXPECT_EQ(target.TextNumber(), 2);
    EXPECT_EQ(target.SyllableNumber(), 6);
    EXPECT_EQ(target.values[7], 99);
    ASSERT_TRUE(target.CopyAttributes(source, 0));
    EXPECT_EQ(target.TextNumber(), 4);
    // Text number 0 alone makes an assignment empty. Its syllable is still 6 here.
    target.SetTextNumber(0);
    EXPECT_TRUE(target.IsEmpty());
}

TEST_F(LyricTest, CopyingAnAssignmentIntoAnotherDocumentBringsItsTextAndBaseline) {
    const int16_t source = OpenWithNotes();
    PutText(source, tag::LyricChorusText, 1, u"Frè-re");
    PutText(source, tag::LyricChorusText, 2, u"Jac-ques");
    PutText(source, tag::LyricChorusText, 3, u"dor-mez vous");
    // The baselines are stored in the opposite order to their texts. Matching them by inci instead
    // of by lyric number would swap -64 and -80, which the checks at the end would show.
    PutBaseline(source, tag::LyricChorusBaseline, 0, 3, -64);
    PutBaseline(source, tag::LyricChorusBaseline, 1, 2, -80);
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    // The entry gets text 2 at inci 0 and text 3 at inci 1. No assignment names source text 1, so
    // "Frè-re" must not turn up in the target.
    Assign(from, tag::LyricChorusAssign, 2, 1);
    Assign(from, tag::LyricChorusAssign, 3, 1);
    TaviEntryPtr nextFrom = sourceFrame.Entry(1);
    Assign(nextFrom, tag::LyricChorusAssign, 2, 2);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(TaviLyricAssign(from, -1, tag::LyricChorusAssign).CacheEveryInci(cache));
    // The call caches the assignments of one entry, so the second entry needs its own before it
    // can be copied from.
    ASSERT_TRUE(TaviLyricAssign(nextFrom, -1, tag::LyricChorusAssign).CacheEveryInci(cache));

    const int16_t target = OpenWithNotes();
    PutText(target, tag::LyricChorusText, 1, u"Sonnez");
    PutText(target, tag::LyricChorusText, 2, u"");
    PutBaseline(target, tag::LyricChorusBaseline, 0, 1, -10);
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    TaviLyricAssign sourceAssign(from, -1, tag::LyricChorusAssign), targetAssign(to, -1, tag::LyricChorusAssign);
    twobyte changed = 0;
    // Both objects carry inci -1, and this one call still brings over both assignments of the
    // source entry, each with its text and baseline.
    ASSERT_TRUE(targetAssign.CopyDetail(sourceAssign, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(to.GetTGFPtr().SaveTGF());
    EXPECT_TRUE(to.GetFlags() & kEntryLyrics);

    TaviLyricAssign first(to, 0, tag::LyricChorusAssign), second(to, 1, tag::LyricChorusAssign);
    ASSERT_TRUE(first.Load() && second.Load());
    // The text is checked along with the number, as the number alone would prove little: source
    // text 2 lands on 2 because that record is empty, and source text 3 gets 3 because it is the
    // next new number.
    EXPECT_EQ(first.TextNumber(), 2) << "the empty text's number is reused";
    EXPECT_EQ(StoredText(target, tag::LyricChorusText, 2), u"Jac-ques");
    EXPECT_EQ(second.TextNumber(), 3);
    EXPECT_EQ(StoredText(target, tag::LyricChorusText, 3), u"dor-mez vous");
    EXPECT_EQ(second.SyllableNumber(), 1);

    // The next syllable of a text already copied names that copy: no text is made twice.
    nextFrom.SetCache(&cache);
    TaviEntryPtr nextTo = targetFrame.Entry(1);
    TaviLyricAssign nextSource(nextFrom, -1, tag::LyricChorusAssign), nextTarget(nextTo, -1, tag::LyricChorusAssign);
    ASSERT_TRUE(nextTarget.CopyDetail(nextSource, nextTo, 1, 0, 0, &changed, 0));
    TaviLyricAssign next(nextTo, 0, tag::LyricChorusAssign);
    ASSERT_TRUE(next.Load());
    EXPECT_EQ(next.TextNumber(), 2);
    EXPECT_EQ(next.SyllableNumber(), 2);
    // The three are "Sonnez", "Jac-ques" and "dor-mez vous". A second copy of "Jac-ques" would
    // make four.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::LyricChorusText), 3u);

    // Source text 2's baseline now belongs to text 2, text 3's to text 3; text 1's is untouched.
    TaviLyricBaseline baseline(tag::LyricChorusBaseline, 0, 0, -1);
    ASSERT_TRUE(baseline.LoadForTextNum(2));
    EXPECT_EQ(baseline.values[0], -80);
    ASSERT_TRUE(baseline.LoadForTextNum(3));
    EXPECT_EQ(baseline.values[0], -64);
    ASSERT_TRUE(baseline.LoadForTextNum(1));
    EXPECT_EQ(baseline.values[0], -10);
    // One was there before and two came with the copied texts. Copying the second entry added
    // none.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::LyricChorusBaseline), 3u);
}

TEST_F(LyricTest, ACopiedTextGetsItsOwnBaselineEvenWhenAnotherNumberHasAnAlikeOne) {
    const int16_t source = OpenWithNotes();
    PutText(source, tag::LyricVerseText, 2, u"Do-na");
    PutBaseline(source, tag::LyricVerseBaseline, 0, 2, -70);
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    Assign(from, tag::LyricVerseAssign, 2, 1);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(TaviLyricAssign(from, -1, tag::LyricVerseAssign).CacheEveryInci(cache));

    const int16_t target = OpenWithNotes();
    // Numbers 1 and 2 both hold words that differ from the source's, so nothing can be reused and
    // the copied text gets number 3.
    PutText(target, tag::LyricVerseText, 1, u"Pa-cem");
    PutText(target, tag::LyricVerseText, 2, u"no-bis");
    PutBaseline(target, tag::LyricVerseBaseline, 0, 2, -70); // text 2's, byte for byte the source's
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    TaviLyricAssign sourceAssign(from, -1, tag::LyricVerseAssign), targetAssign(to, -1, tag::LyricVerseAssign);
    twobyte changed = 0;
    ASSERT_TRUE(targetAssign.CopyDetail(sourceAssign, to, 1, 0, 0, &changed, 0));
    // The new assignment can be loaded before the frame is saved.
    TaviLyricAssign copied(to, 0, tag::LyricVerseAssign);
    ASSERT_TRUE(copied.Load());
    EXPECT_EQ(copied.TextNumber(), 3);
    TaviLyricBaseline baseline(tag::LyricVerseBaseline, 0, 0, -1);
    // Looking for an existing baseline by its content would find text 2's and leave text 3 without
    // one. The search has to go by the lyric number.
    ASSERT_TRUE(baseline.LoadForTextNum(3));
    EXPECT_EQ(baseline.values[0], -70);
    ASSERT_TRUE(baseline.LoadForTextNum(2));
    EXPECT_EQ(Host::Get().RecordCount(target, tag::LyricVerseBaseline), 2u);
}

TEST_F(LyricTest, ATextWithoutBaselineIsCopiedWithoutOne) {
    const int16_t source = OpenWithNotes();
    PutText(source, tag::LyricVerseText, 1, u"Al-le-lu-ia");
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    Assign(from, tag::LyricVerseAssign, 1, 3);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(TaviLyricAssign(from, -1, tag::LyricVerseAssign).CacheEveryInci(cache));

    const int16_t target = OpenWithNotes();
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    // The source is entry 0 and the target entry 1: the position in the frame does not matter for
    // the copy.
    TaviEntryPtr to = targetFrame.Entry(1);
    TaviLyricAssign sourceAssign(from, -1, tag::LyricVerseAssign), targetAssign(to, -1, tag::LyricVerseAssign);
    twobyte changed = 0;
    ASSERT_TRUE(targetAssign.CopyDetail(sourceAssign, to, 1, 0, 0, &changed, 0));
    // A text without a baseline is an ordinary case. The lookup that finds none must not leave an
    // error behind, or a later check would take the copy for a failed one.
    EXPECT_EQ(Tavi::pException, nullptr);
    TaviLyricAssign copied(to, 0, tag::LyricVerseAssign);
    ASSERT_TRUE(copied.Load());
    // The number is read from the copied assignment, so the test does not depend on which one the
    // new text was given.
    EXPECT_EQ(StoredText(target, tag::LyricVerseText, utwobyte(copied.TextNumber())), u"Al-le-lu-ia");
    EXPECT_EQ(Host::Get().RecordCount(target, tag::LyricVerseBaseline), 0u);
}

TEST_F(LyricTest, AnAssignmentWithoutTextCopiesNoText) {
    const int16_t source = OpenWithNotes();
    PutText(source, tag::LyricVerseText, 1, u"la");
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    const int16_t target = OpenWithNotes();
    TaviDoc(target).SetFinaleToThisDocument();
    TaviEntryPtr from = sourceFrame.Entry(0);
    from.SetCache(&cache);
    // A new assignment names no text. With nothing to bring over, the copy of its dependents
    // succeeds and leaves the target's number 5 as it was.
    TaviLyricAssign empty(from, -1, tag::LyricVerseAssign);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviLyricAssign assignment(targetFrame.Entry(0), -1, tag::LyricVerseAssign);
    assignment.SetTextNumber(5);
    ASSERT_TRUE(assignment.CopyDependentStructs(empty, cache, 0));
    EXPECT_EQ(assignment.TextNumber(), 5);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::LyricVerseText), 0u);
    // Caching succeeds too, although neither document was given a text 5.
    EXPECT_TRUE(assignment.CacheDependentStructs(cache));
}

TEST_F(LyricTest, AFailedTextCopyFailsTheAssignmentCopy) {
    const int16_t source = OpenWithNotes();
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)}; // text 4 never cached
    const int16_t target = OpenWithNotes();
    TaviDoc(target).SetFinaleToThisDocument();
    TaviEntryPtr from = sourceFrame.Entry(0);
    from.SetCache(&cache);
    TaviLyricAssign named(from, -1, tag::LyricVerseAssign);
    // The number is set in memory after the cache was built, and no caching call follows. The
    // missing text makes CopyDependentStructs answer false and leaves the message of the step that
    // failed.
    named.SetTextNumber(4);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviLyricAssign assignment(targetFrame.Entry(0), -1, tag::LyricVerseAssign);
    EXPECT_FALSE(assignment.CopyDependentStructs(named, cache, 0));
    EXPECT_EQ(PendingMessage(), "Source data not cached.");
}

// ---- The lyric flag ----

TEST_F(LyricTest, TheLyricFlagStaysWhileAnyLyricRecordRemains) {
    const int16_t doc = OpenWithNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    Assign(entry, tag::LyricVerseAssign, 1, 1);
    // Entry information is a second kind of lyric record on the same entry, next to the assignment
    // just made. The flag has to follow both.
    TaviLyricEntryInfo info(entry, -1);
    info.values[0] = 3;
    ASSERT_TRUE(info.Commit(entry));
    ASSERT_TRUE(entry.GetTGFPtr().SaveTGF());
    EXPECT_TRUE(PrivateSharedEntryNeedsLyricFlag(entry));

    TaviLyricAssign verse(entry, 0, tag::LyricVerseAssign);
    ASSERT_TRUE(verse.Load());
    // Deleting looks at what lyric records the entry still has before it decides about the flag,
    // instead of simply clearing it.
    ASSERT_TRUE(verse.Delete(entry));
    EXPECT_TRUE(entry.GetFlags() & kEntryLyrics) << "only the entry information is left";
    // The question is about the entry, not about this object: the verse is deleted, and the answer
    // is still yes because of the entry information.
    EXPECT_TRUE(verse.EntryNeedsFlag());

    ASSERT_TRUE(info.Load());
    ASSERT_TRUE(info.Delete(entry));
    EXPECT_FALSE(entry.GetFlags() & kEntryLyrics);
    EXPECT_FALSE(PrivateSharedEntryNeedsLyricFlag(entry));

    for (const uint32_t assignTag : {tag::LyricChorusAssign, tag::LyricSectionAssign}) {
        Assign(entry, assignTag, 2, 1);
        // This object is not committed. It answers yes because of the chorus or section
        // assignment, so each lyric class has to look for the other kinds too.
        TaviLyricEntryInfo probe(entry, -1);
        EXPECT_TRUE(probe.EntryNeedsFlag()) << std::hex << assignTag;
        TaviLyricAssign one(entry, 0, assignTag);
        // The assignment is removed again so that the next kind starts on an entry without lyrics.
        // Delete runs just after a successful Load.
        ASSERT_TRUE(one.Load() && one.Delete(entry));
    }
    EXPECT_FALSE(entry.GetFlags() & kEntryLyrics);
}

// ---- Wrong classes ----

TEST_F(LyricTest, OperationsGivenAnotherClassLeaveAnErrorAndAnswerFalse) {
    const int16_t doc = OpenWithNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviLyricAssign assignment(frame.Entry(0), -1, tag::LyricVerseAssign);
    TaviArticulation mark(frame.Entry(0), -1);
    TaviLyricText text(tag::LyricVerseText, 1);
    TaviLyricBaseline baseline(tag::LyricVerseBaseline, 0, 0, -1);
    TaviRawText raw(tag::BlockText, 1);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    (void)doc;
    // The calls are wrapped so that they run inside the loop, after the pending error has been
    // cleared. The expected CopyDependentStructs signature has 108 characters, more than an error
    // keeps, which is why the comparison shortens it.
    struct Case {
        const char* where;
        std::function<tbool()> call;
    } cases[] = {
        {"virtual tbool TaviLyricAssign::IsSame(const TaviEntryDetail &) const",
         [&] { return assignment.IsSame(mark); }},
        {"virtual tbool TaviLyricAssign::CopyAttributes(const TaviEntryDetail &, const tbool)",
         [&] { return assignment.CopyAttributes(mark, 0); }},
        {"virtual tbool TaviLyricAssign::CopyDependentStructs(const TaviEntryDetail &, TaviEnigmaCache &, const tbool)",
         [&] { return assignment.CopyDependentStructs(mark, cache, 0); }},
        {"virtual tbool TaviLyricText::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
         [&] { return text.IsSame(raw, cache); }},
        {"virtual tbool TaviLyricBaseline::CopyAttributes(const TaviEnigmaData &)",
         [&] { return baseline.CopyAttributes(raw); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.where);
        // The pending error is a single global pointer that owns its object. Deleting it and
        // setting it to null makes sure that what is found after the call comes from that call.
        delete Tavi::pException;
        Tavi::pException = nullptr;
        EXPECT_FALSE(each.call());
        // ASSERT, because the lines below read through the pointer.
        ASSERT_NE(Tavi::pException, nullptr);
        // The where-text is kept to its first 99 characters.
        EXPECT_EQ(std::string(Tavi::pException->GetWhere()), std::string(each.where).substr(0, 99));
        EXPECT_EQ(PendingMessage(), "dynamic_cast failed.");
    }
}

} // namespace
