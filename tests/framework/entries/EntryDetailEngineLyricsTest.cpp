// The entry-detail engine and lyrics: the three kinds of syllable assignments and the entry's lyric
// information travel together, between notes only, and into another document with their texts.
#include "EntryFixture.h"

#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLyricAssign.h"
#include "entries/TaviTGFPtr.h"
#include "host/lyrics.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace K = TaviEntryDetailKind;
using simhost::Host;

// Copies, clears and caches the lyrics of an entry and checks that its verse assignment, chorus
// assignment and lyric information move as one kind. OpenWithTexts builds a measure and two lyric
// texts, AddLyrics attaches the records to one entry, and Lyrics reduces an entry's records to a
// string the tests compare. One test stays within a document and sets a note target beside a rest
// target. The other saves the source, fills a cache from it, makes a second document current and
// copies through the cache, then looks for the texts there too.
class EngineLyricsTest : public EntryTest {
protected:
    // Staff 1 measure 1: two quarter notes and a half rest; verse text 1 and chorus text 1.
    int16_t OpenWithTexts() {
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Rest(2048)});
        PutText(doc, tag::LyricVerseText, 1, u"Fr\u00e8-re Jac-ques");
        PutText(doc, tag::LyricChorusText, 1, u"Son-nez");
        return doc;
    }
    static void PutText(int16_t doc, uint32_t textTag, utwobyte number, const std::u16string& text) {
        // One UTF-16 unit more than the text is allotted and left zero, which ends the stored
        // string. "Son-nez" has 7 units, so 16 bytes are stored and 14 of them copied.
        std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), text.data(), text.size() * 2);
        ASSERT_TRUE(Host::Get().PutRecord(doc, textTag, EDataID{{number, 0, 0, 0}}, bytes));
    }
    static std::u16string StoredText(int16_t doc, uint32_t textTag, utwobyte number) {
        const auto bytes = Host::Get().GetRecord(doc, textTag, EDataID{{number, 0, 0, 0}});
        // A missing record and one too short for a single unit both give an empty text, so the
        // caller's comparison fails without an access beyond the data.
        if (!bytes || bytes->size() < 2) return {};
        std::u16string text(bytes->size() / 2, u'\0');
        std::memcpy(text.data(), bytes->data(), text.size() * 2);
        return text.substr(0, text.find(u'\0'));
    }
    // The verse syllable 3 and the chorus syllable 1 of text 1, and lyric information.
    static void AddLyrics(TaviEntryPtr& entry) {
        TaviLyricAssign verse(entry, -1, tag::LyricVerseAssign);
        verse.SetTextNumber(1);
        verse.syllable = 3;
        ASSERT_TRUE(verse.Commit(entry));
        TaviLyricAssign chorus(entry, -1, tag::LyricChorusAssign);
        chorus.SetTextNumber(1);
        chorus.syllable = 1;
        ASSERT_TRUE(chorus.Commit(entry));
        TaviLyricEntryInfo info(entry);
        info.values[0] = 9;
        ASSERT_TRUE(info.Commit(entry));
    }
    // "verse/syllable chorus/syllable info" of the entry's records, 0 where there is none.
    static std::string Lyrics(const TaviEntryPtr& entry) {
        TaviLyricAssign verse(entry, 0, tag::LyricVerseAssign);
        TaviLyricAssign chorus(entry, 0, tag::LyricChorusAssign);
        TaviLyricEntryInfo info(entry, 0);
        // Load has to run before the numbers are read, and the conditional guarantees that order.
        // AddLyrics therefore yields "1/3 1/1 9", and an entry without lyrics "0 0 0".
        const auto text = [](TaviLyricAssign& assign) {
            return assign.Load() ? std::to_string(assign.TextNumber()) + "/" + std::to_string(assign.SyllableNumber())
                                 : std::string("0");
        };
        return text(verse) + " " + text(chorus) + " " + std::to_string(info.Load() ? info.values[0] : 0);
    }
};

TEST_F(EngineLyricsTest, LyricsGoFromNoteToNoteButNotToARestAndAreClearedTogether) {
    const int16_t doc = OpenWithTexts();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    AddLyrics(from);
    TaviEntryPtr note = frame.Entry(1);
    TaviEntryPtr rest = frame.Entry(2);

    twobyte changed = 0;
    ASSERT_TRUE(note.CopyEntryDetails(K::kLyrics, from, 1, 0, nullptr, &changed, 0));
    EXPECT_EQ(Lyrics(note), "1/3 1/1 9");
    EXPECT_TRUE(note.GetFlags() & kEntryLyrics);
    EXPECT_EQ(changed, 1);
    // Copying to a rest still succeeds: the lyrics are passed over, not refused. The checks below
    // therefore look at the rest's records and flag, not at the return value.
    ASSERT_TRUE(rest.CopyEntryDetails(K::kLyrics, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Lyrics(rest), "0 0 0");
    EXPECT_FALSE(rest.GetFlags() & kEntryLyrics);

    twobyte deleted = 0, entryChanged = 0;
    ASSERT_TRUE(from.ClearEntryDetails(K::kLyrics, deleted, nullptr, &entryChanged));
    EXPECT_EQ(Lyrics(from), "0 0 0");
    EXPECT_FALSE(from.GetFlags() & kEntryLyrics);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(entryChanged, 1);
    EXPECT_EQ(Lyrics(note), "1/3 1/1 9") << "the copy is the target's own";
}

TEST_F(EngineLyricsTest, CachedLyricsBringTheirTextsIntoAnotherDocument) {
    const int16_t source = OpenWithTexts();
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    AddLyrics(from);
    // The frame is saved before the cache is filled, so the added lyrics are in the source
    // document as well as in the loaded entry.
    ASSERT_TRUE(sourceFrame.SaveTGF());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(from.CacheEntryDetails(K::kLyrics, cache));

    const int16_t target = OpenScore();
    Put(target, 1, 1, 0, {Note(1024, {0})});
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    ASSERT_TRUE(to.CopyEntryDetails(K::kLyrics, from, 1, 0, nullptr, nullptr, 0)) << PendingText();
    ASSERT_TRUE(targetFrame.SaveTGF());

    // A frame loaded after the save shows what the target document holds, independent of the state
    // left in the edited frame.
    const TaviTGFPtr reread(1, 1, 0, target);
    EXPECT_EQ(Lyrics(reread.Entry(0)), "1/3 1/1 9");
    EXPECT_EQ(StoredText(target, tag::LyricVerseText, 1), u"Fr\u00e8-re Jac-ques");
    EXPECT_EQ(StoredText(target, tag::LyricChorusText, 1), u"Son-nez");
}

} // namespace
