// The file information record: the header in both layouts, its seven texts, its serialization
// with the score's name, and what it refuses.
#include "DrummelowTest.h"

#include "TaviFileInfo.h"

#include "host/tags.h"
#include "markings/TaviText.h"
#include "score/TaviPartView.h"

namespace drummelow_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The result points into the caller's string, so that string must outlive the use; a temporary
// passed in a call lasts until the end of that statement. The cast relies on both character types
// being 16 bits wide.
const eUniChar16* W(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

EDataID HeaderKey() {
    return EDataID{{1, 0, 0, 0}};
}

// The wrappers and the text helpers take no document and work on whichever one is current, so
// switching documents also switches what PutText, TextOf and NameScore reach. Records put straight
// through the host name their document instead.
class FileInfo : public ScrapbookTest {
protected:
    void SetUp() override {
        ScrapbookTest::SetUp();
        document = NewDocument("Info");
    }

    // A document whose score has a part definition, as the host's documents do.
    static twobyte NewDocument(const std::string& title) {
        // The tests count on a new document also becoming the current one: they write texts right
        // after this call without selecting the document first.
        const twobyte doc = simhost::Host::Get().NewDocument(title);
        std::vector<uint8_t> definition(sizeof(EDTPartDefinition), 0);
        EXPECT_TRUE(simhost::Host::Get().PutRecord(doc, tag::StaffView, EDataID{}, definition));
        return doc;
    }

    // A header of size bytes, each byte its offset's low byte plus seed.
    static Bytes Header(size_t size, uint8_t seed) {
        // The sum wraps at 256: with seed 3, offset 252 holds 255 and offset 253 holds 0. Headers
        // of different seeds differ at each offset, so a swapped or overwritten header shows up in
        // a comparison.
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i + seed);
        return bytes;
    }
    static void PutHeader(twobyte doc, const Bytes& bytes) {
        // A failed ASSERT leaves only this helper; the calling test records the failure and runs
        // on.
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, fileinfo::kHeaderTag, HeaderKey(), bytes));
    }
    // Writes text n of the current document.
    static void PutText(utwobyte n, const std::u16string& text) {
        TaviRawText raw(fileinfo::kTextTag, n);
        // The result is ignored on purpose: the text may not exist yet, and the commit below then
        // creates it.
        raw.Load();
        ASSERT_TRUE(raw.SetRawTextAllowEmpty(W(text)));
        ASSERT_TRUE(raw.Commit());
    }
    // Text n of the current document; nullopt when it does not exist.
    static std::optional<std::u16string> TextOf(utwobyte n) {
        TaviRawText raw(fileinfo::kTextTag, n);
        // Keeping a missing text apart from an empty one matters to the commit and paste tests,
        // where an emptied text must stay as u"" and an untouched one must not appear at all.
        if (!raw.Load()) return std::nullopt;
        return raw.Text();
    }
    // Names the current document's score through its name block.
    static void NameScore(const std::u16string& name) {
        TaviScoreView score;
        ASSERT_TRUE(score.Load());
        score.SetAndCommitName(W(name));
        // Reading the name back here proves the starting state, so that a later check of the name
        // cannot pass or fail because of the setup.
        ASSERT_EQ(ScoreNameBlock(), name);
    }
    // The text of the score's name block; empty when it has none.
    static std::u16string ScoreNameBlock() {
        TaviScoreView score;
        if (!score.Load() || score.nameBlock == 0) return u"";
        const TaviText block(tag::BlockText, score.nameBlock, 1);
        // The string is built as a copy within this statement, because the plain text it reads
        // from may be a temporary that ends with it.
        return std::u16string(reinterpret_cast<const char16_t*>(block.GetPlainText(0).GetText()));
    }

    twobyte document = 0;
};

TEST_F(FileInfo, LoadsTheHeaderAndItsSevenTexts) {
    PutHeader(document, Header(460, 3));
    PutText(1, u"Title");
    PutText(7, u"Notes");
    TaviFileInfo info;
    ASSERT_TRUE(info.Load());
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(info.DataBuffer()), static_cast<uint8_t*>(info.DataBuffer()) + 460),
              Header(460, 3));
    EXPECT_EQ(info.Text(1).Text(), u"Title");
    EXPECT_EQ(info.Text(7).Text(), u"Notes");
    // Only texts 1 and 7, the two ends of the range, were written, so text 2 stands for the
    // missing ones.
    EXPECT_FALSE(info.Text(2).IsLoaded()) << "a text the document lacks stays unloaded";
}

// The header decides whether the record exists: text 1 is there, yet the load reports failure.
TEST_F(FileInfo, WithoutAHeaderNothingLoads) {
    PutText(1, u"Title");
    TaviFileInfo info;
    EXPECT_FALSE(info.Load());
    EXPECT_FALSE(info.IsLoaded());
}

// Both layouts are 100 common bytes and three blocks. The short one has blocks of 86 bytes (100 +
// 3 * 86 = 358), the wide one blocks of 120 (100 + 3 * 120 = 460). Within a block, three runs of
// one-byte characters become 16-bit units and the other runs are moved unchanged.
TEST_F(FileInfo, OlderHostsReadTheShortHeaderAndWidenItsTexts) {
    Tavi::FinaleVersion = 0x19200000;
    Bytes older = Header(358, 0);
    // Block 1 (bytes 186 on): its 3-character run at 3 and its 4-character runs at 26 and 30.
    const size_t block = 186;
    std::memcpy(older.data() + block + 3, "Abc", 3);
    // The zero in the middle shows that a run is widened by its fixed count and does not stop at a
    // terminator.
    std::memcpy(older.data() + block + 26, "de\0f", 4);
    std::memcpy(older.data() + block + 30, "WXYZ", 4);
    PutHeader(document, older);

    TaviFileInfo info;
    ASSERT_TRUE(info.Load());
    ASSERT_TRUE(info.IsLoaded());
    const auto* bytes = static_cast<const uint8_t*>(info.DataBuffer());
    // Reads count 16-bit units, low byte first, from the converted header: the bytes 0x41 0x00
    // give u'A'.
    const auto units = [bytes](size_t at, size_t count) {
        std::u16string text;
        for (size_t i = 0; i < count; ++i)
            text.push_back(char16_t(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8));
        return text;
    };
    EXPECT_EQ(Bytes(bytes, bytes + 100), Bytes(older.begin(), older.begin() + 100)) << "the common part is copied";
    // Block 1 starts at 100 + 120 = 220 in the wide layout, against 100 + 86 = 186 in the short
    // one.
    const size_t to = 220;
    EXPECT_EQ(units(to + 4, 3), u"Abc");
    EXPECT_EQ(units(to + 36, 4), std::u16string(u"de\0f", 4));
    EXPECT_EQ(units(to + 52, 4), u"WXYZ");
    // Copied runs keep their bytes at their new places; the gaps between them stay zero.
    struct Run {
        // Both offsets count from the start of a block, from in the short layout and to in the
        // wide one.
        size_t from, count, to;
    };
    // With the widened runs (3 to 4, 26 to 36, 30 to 52) these cover all 86 bytes of a short
    // block: 75 are copied and 11 are widened to 22. A new run has to keep that sum.
    const Run copied[] = {{0, 3, 0},   {6, 16, 16},  {22, 4, 32},  {34, 16, 68},
                          {50, 4, 84}, {54, 16, 88}, {70, 4, 104}, {74, 12, 108}};
    for (size_t b = 0; b < 3; ++b) {
        for (const Run& run : copied) {
            // The last run of the last block checks the far end of both layouts: 100 + 172 + 74 =
            // 346 up to 358 is copied to 100 + 240 + 108 = 448 up to 460.
            EXPECT_EQ(Bytes(bytes + 100 + 120 * b + run.to, bytes + 100 + 120 * b + run.to + run.count),
                      Bytes(older.begin() + ptrdiff_t(100 + 86 * b + run.from),
                            older.begin() + ptrdiff_t(100 + 86 * b + run.from + run.count)))
                << "block " << b << " bytes " << run.from;
        }
        // These are the first bytes of the four gaps. The header's counting pattern makes a stray
        // copy visible here, as its bytes are mostly not zero.
        for (const size_t gap : {3, 10, 44, 60})
            EXPECT_EQ(bytes[100 + 120 * b + gap], 0) << "block " << b << " gap " << gap;
    }
}

TEST_F(FileInfo, ACommitWritesTheTextsAndNeverTheHeader) {
    const Bytes header = Header(460, 9);
    PutHeader(document, header);
    PutText(2, u"Composer");
    PutText(3, u"Arranger");
    TaviFileInfo info;
    ASSERT_TRUE(info.Load());
    // Changes the header in memory only, so that a commit which wrote it would make the stored
    // record differ from the bytes put there above.
    static_cast<uint8_t*>(info.DataBuffer())[0] ^= 0xFF;
    ASSERT_TRUE(info.Text(2).SetRawText(W(u"Someone else")));
    ASSERT_TRUE(info.Text(3).SetRawText(nullptr)); // emptied: kept as an empty text
    // Text 5 has no record yet, so setting it makes the commit create one, unlike text 4, which is
    // left alone.
    ASSERT_TRUE(info.Text(5).SetRawText(W(u"New")));
    ASSERT_TRUE(info.Commit());

    EXPECT_EQ(simhost::Host::Get().GetRecord(document, fileinfo::kHeaderTag, HeaderKey()), header);
    EXPECT_EQ(TextOf(2), u"Someone else");
    EXPECT_EQ(TextOf(3), u"");
    EXPECT_EQ(TextOf(5), u"New");
    EXPECT_EQ(TextOf(4), std::nullopt) << "an untouched missing text is not created";
}

// The commit takes the texts in ascending order and stops at the first failure without undoing
// earlier writes: text 1 stays stored although the commit as a whole reports failure.
TEST_F(FileInfo, AFailingTextEndsTheCommit) {
    PutHeader(document, Header(460, 1));
    TaviFileInfo info;
    ASSERT_TRUE(info.Load());
    ASSERT_TRUE(info.Text(1).SetRawText(W(u"One")));
    ASSERT_TRUE(info.Text(2).SetRawText(W(u"Two")));
    simhost::Host::Get().FailCall("FX_CreateEData", fileinfo::kTextTag, 2);
    EXPECT_FALSE(info.Commit());
    // The fault is lifted before the texts are read back, so that the checks run against a host
    // that works normally.
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(TextOf(1), u"One");
    EXPECT_EQ(TextOf(2), std::nullopt);
}

TEST_F(FileInfo, TheHeaderCannotBeCreatedDeletedOrCopiedFromAnotherRecord) {
    TaviFileInfo info;
    EXPECT_FALSE(info.Create());
    EXPECT_EQ(PendingText(), "Header cannot be created.");
    EXPECT_EQ(PendingWhere(), "virtual tbool TaviFileInfo::Create()");
    // Each refusal leaves its error pending; clearing it makes sure the next check sees the error
    // of its own call.
    ClearPending();
    EXPECT_FALSE(info.Delete());
    EXPECT_EQ(PendingText(), "Header cannot be deleted.");
    EXPECT_EQ(PendingWhere(), "virtual tbool TaviFileInfo::Delete()");
    ClearPending();
    // A raw text shares the base class but is not a file information record, so the cast inside
    // CopyAttributes fails and the copy is refused.
    const TaviRawText other(fileinfo::kTextTag, 1);
    EXPECT_FALSE(info.CopyAttributes(other));
    EXPECT_EQ(PendingText(), "dynamic_cast failed.");
    EXPECT_EQ(PendingWhere(), "virtual tbool TaviFileInfo::CopyAttributes(const TaviEnigmaData &)");
}

TEST_F(FileInfo, CopyAttributesTakesTheHeaderAndTheTexts) {
    PutHeader(document, Header(460, 5));
    PutText(1, u"Title");
    TaviFileInfo source;
    ASSERT_TRUE(source.Load());
    // The copy is not loaded first: its header, its texts and their loaded state all have to come
    // from the source.
    TaviFileInfo copy;
    ASSERT_TRUE(copy.CopyAttributes(source));
    EXPECT_EQ(std::memcmp(copy.DataBuffer(), source.DataBuffer(), 460), 0);
    EXPECT_EQ(copy.Text(1).Text(), u"Title");
    EXPECT_TRUE(copy.Text(1).IsLoaded());
    EXPECT_FALSE(copy.Text(2).IsLoaded());
}

// A source text that does not exist, or was never read, empties the copy's text, which a commit
// then does not keep.
TEST_F(FileInfo, CopyAttributesEmptiesATextTheSourceLacks) {
    PutHeader(document, Header(460, 5));
    PutText(2, u"Old composer");
    const twobyte other = NewDocument("Without texts");
    PutHeader(other, Header(460, 6));
    // Both rounds must end alike: it makes no difference whether the source looked for the text
    // and found none or did not look at all.
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "a source without the text" : "a source never read");
        // Load reads the current document, so each wrapper is loaded only after its own document
        // has been selected.
        ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(document));
        TaviFileInfo copy;
        ASSERT_TRUE(copy.Load());
        ASSERT_EQ(copy.Text(2).Text(), u"Old composer");

        ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(other));
        TaviFileInfo source;
        if (load) {
            ASSERT_TRUE(source.Load());
        }
        ASSERT_TRUE(copy.CopyAttributes(source));
        EXPECT_EQ(copy.Text(2).Text(), u"");
        // The unloaded state matters as much as the empty string, since it tells this text from
        // one that exists and is empty.
        EXPECT_FALSE(copy.Text(2).IsLoaded());
    }
}

// Hosts up to 0x192FFFFF keep the shorter layout: the last of them still reads it.
TEST_F(FileInfo, TheLastHostOfTheShorterLayoutStillReadsIt) {
    // With seed 0 each byte up to 255 equals its own offset, so a byte of the result tells which
    // offset it was read from.
    PutHeader(document, Header(358, 0));
    struct Case {
        ufourbyte host;
        uint8_t atBlock1; // the byte at the first block's start in the 460-byte layout
    };
    // At 0x192FFFFF the block is moved, so offset 220 receives the byte from 186. One version
    // later the bytes are taken as they lie, and offset 220 holds 220.
    const Case cases[] = {{0x192FFFFF, 186}, {0x19300000, 220}};
    for (const Case& c : cases) {
        Tavi::FinaleVersion = c.host;
        TaviFileInfo info;
        ASSERT_TRUE(info.Load()) << std::hex << c.host;
        EXPECT_EQ(static_cast<const uint8_t*>(info.DataBuffer())[220], c.atBlock1) << std::hex << c.host;
    }
}

TEST_F(FileInfo, PastingIntoAnotherDocumentWritesTheTextsAndTheScoreName) {
    PutHeader(document, Header(460, 2));
    PutText(1, u"^font(Times)Title");
    PutText(6, u"Copyright");
    NameScore(u"Full Score");
    // As the scrapbook copies it: the size first, then the blob, each from a fresh wrapper.
    twobyte invalid = 1;
    const fourbyte size = TaviFileInfo().LoadAndGetSerialized(nullptr, 0, &invalid);
    ASSERT_GT(size, 0);
    // The variable started at 1, so the zero shows that the size pass sets it itself.
    EXPECT_EQ(invalid, 0);
    std::vector<uint8_t> blob(static_cast<size_t>(size));
    ASSERT_EQ(TaviFileInfo().LoadAndGetSerialized(blob.data(), 0, &invalid), size);

    const twobyte target = NewDocument("Target");
    // A seed other than the source's makes a pasted header distinguishable from the target's own,
    // which has to survive.
    const Bytes targetHeader = Header(460, 77);
    PutHeader(target, targetHeader);
    PutText(1, u"Old title");
    PutText(2, u"Old composer");
    NameScore(u"Old name");
    TaviFileInfo pasted;
    ASSERT_TRUE(pasted.PutAndCommitSerialized(blob.data(), size, 0, 1, 0, nullptr, 0, 0, 0));

    EXPECT_EQ(TextOf(1), u"Title") << "the plain text travels";
    EXPECT_EQ(TextOf(2), u"") << "a text the source lacks is emptied";
    EXPECT_EQ(TextOf(6), u"Copyright");
    // Neither document has text 3, so the paste must not create an empty one, whereas text 2
    // existed in the target and is emptied.
    EXPECT_EQ(TextOf(3), std::nullopt);
    EXPECT_EQ(ScoreNameBlock(), u"Full Score") << "the source's score name, as the host names it";
    EXPECT_EQ(simhost::Host::Get().GetRecord(target, fileinfo::kHeaderTag, HeaderKey()), targetHeader);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(FileInfo, TheStoredScoreNameBecomesTheScoresName) {
    const std::u16string name = u"Full Score";
    TaviFileInfo info;
    // The length is in bytes and leaves out the terminator: 10 characters give 20, and the name
    // must end there.
    ASSERT_TRUE(info.PutSerializedDependentStruct(TaviFileInfo::kScoreNameDependent, 2, name.data(),
                                                  fourbyte(name.size() * 2)));
    EXPECT_EQ(ScoreNameBlock(), name);
    EXPECT_FALSE(info.PutSerializedDependentStruct(10, 2, name.data(), 2)) << "no dependents beyond the name";
}

TEST_F(FileInfo, AScoreWithoutANameIsSerializedAsOneTerminator) {
    PutHeader(document, Header(460, 2));
    TaviFileInfo info;
    ASSERT_TRUE(info.Load());
    uint8_t out[16];
    // The filler shows exactly how many bytes each call writes, as untouched bytes keep 0xAA.
    std::memset(out, 0xAA, sizeof out);
    // Without a name block the host still answers "Score", which is 5 units or 10 bytes.
    EXPECT_EQ(info.GetSerializedDependentStruct(TaviFileInfo::kScoreNameDependent, 2, out, sizeof out), 10);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out), 5), u"Score");
    EXPECT_EQ(out[10], 0xAA) << "no terminator is written after a name";

    // Without this host function no name can be had, and the answer shrinks to one 16-bit zero.
    // Its size of 2 still differs from the 0 returned for a dependent that does not exist.
    simhost::Host::Get().RemoveFunction("FX_GetPartName_UTF16");
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(info.GetSerializedDependentStruct(TaviFileInfo::kScoreNameDependent, 2, out, sizeof out), 2);
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0xAA) << "nothing beyond the terminator";
    EXPECT_EQ(info.GetSerializedDependentStruct(10, 2, out, sizeof out), 0) << "no dependents beyond the name";
}

TEST_F(FileInfo, FieldVersionsZeroAndOneAreRefused) {
    TaviFileInfo info;
    const char16_t text[] = u"x";
    for (const utwobyte version : {0, 1}) {
        uint8_t out[16] = {};
        // A result of 0 alone would look like a missing dependent; the pending version error is
        // what sets the refusal apart.
        EXPECT_EQ(info.GetSerializedDependentStruct(2, version, out, sizeof out), 0) << version;
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_EQ(Tavi::pException->GetCode(), kTaviSerialVersionError);
        // Where-texts keep their first 99 characters.
        EXPECT_EQ(PendingWhere(), std::string("virtual size_t TaviFileInfo::GetSerializedDependentStruct(const "
                                              "twobyte, const utwobyte, void *, const fourbyte) const")
                                      .substr(0, 99));
        ClearPending();
        EXPECT_FALSE(info.PutSerializedDependentStruct(2, version, text, sizeof text)) << version;
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_EQ(Tavi::pException->GetCode(), kTaviSerialVersionError);
        ClearPending();
    }
}

} // namespace
} // namespace drummelow_test
