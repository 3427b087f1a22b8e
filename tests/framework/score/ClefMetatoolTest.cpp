// Clef metatools: comparison within one document only, and one key per clef on commit.
#include "FrameworkTest.h"

#include "host/tags.h"
#include "markings/TaviMetatool.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviClefMetatool.h"
#include "score/TaviPartView.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using simhost::Host;

// Each test starts with one empty document, and the metatools are built in memory with just a key
// and a clef index. A refused comparison shows twice, as a false result and as a pending
// exception, so the tests look at both.
class ClefMetatools : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Clefs");
    }
    // Gives an empty text when nothing is pending or the exception is of another class, so a
    // caller can compare without checking for null first.
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    twobyte document = 0;
};

TEST_F(ClefMetatools, WithinOneDocumentTheClefIndexDecides) {
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The keys differ on purpose: equality must come from the clef index alone.
    TaviClefMetatool treble(1), another(2);
    treble.value = 0;
    another.value = 0;
    EXPECT_TRUE(treble.IsSame(another, cache));
    another.value = 3;
    EXPECT_FALSE(treble.IsSame(another, cache));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(ClefMetatools, OtherDocumentsAndOtherRecordsCannotBeCompared) {
    struct Row {
        const char* what;
        bool otherDocument;
        bool otherClass;
        const char* text;
    };
    const Row rows[] = {
        {"a clef metatool of another document", true, false, "multidoc clef comparison not supported."},
        {"an expression metatool", false, true, "dynamic_cast failed."},
    };
    const twobyte other = Host::Get().NewDocument("Other");
    // Creating a document makes it the current one, so the first is set back before a cache for
    // the current document is made.
    Host::Get().SetCurrentDocument(document);
    for (const Row& row : rows) {
        TaviEnigmaCache cache = row.otherDocument ? TaviEnigmaCache(TaviPartView(TaviDoc(other), 0))
                                                  : TaviEnigmaCache::ForCurrentDocument();
        // Same key and same untouched clef index, so only the other document or the other class
        // can be the reason for a refusal.
        TaviClefMetatool mine(1), theirs(1);
        TaviExpressionMetatool expression(1);
        // Both branches need one common type; the cast to the base class keeps this a reference to
        // the object itself.
        const TaviEnigmaData& compared = row.otherClass ? static_cast<const TaviEnigmaData&>(expression) : theirs;
        EXPECT_FALSE(mine.IsSame(compared, cache)) << row.what;
        ASSERT_NE(Tavi::pException, nullptr) << row.what;
        EXPECT_EQ(PendingText(), row.text) << row.what;
        EXPECT_STREQ(Tavi::pException->GetWhere(),
                     "virtual tbool TaviClefMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
        // Cleared so the next row starts with nothing pending.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(ClefMetatools, CommitMovesAClefToItsNewKey) {
    const auto commit = [](utwobyte key, int16_t clef) {
        TaviClefMetatool tool(key);
        tool.value = clef;
        EXPECT_TRUE(tool.Commit());
    };
    commit(1, 0);
    commit(2, 3);
    commit(4, 3); // clef 3 leaves key 2
    // Three commits leave two records, clef 0 at key 1 and clef 3 at key 4: the third commit also
    // removed the record at key 2.
    EXPECT_EQ(Host::Get().RecordCount(document, tag::ClefMetatool), 2u);
    EXPECT_TRUE(Host::Get().GetRecord(document, tag::ClefMetatool, EDataID{{1, 0, 0, 0}}));
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::ClefMetatool, EDataID{{2, 0, 0, 0}}));
    TaviClefMetatool moved(4);
    ASSERT_TRUE(moved.Load());
    EXPECT_EQ(int(moved.ClefIndex()), 3);
    // The clone keeps the class but not the key, so it does not stand for record 4.
    auto clone = moved.CloneUninitialized();
    EXPECT_EQ(int(clone->GetCmper1()), 0);
    EXPECT_NE(dynamic_cast<TaviClefMetatool*>(clone.get()), nullptr);
}

} // namespace
