// Expression metatools: one key per content on commit, comparison within and across documents, and
// copies and serialization that bring the named definition along.
#include "DefinitionFixture.h"

#include "markings/TaviMarkingCategory.h"
#include "markings/TaviMetatool.h"
#include "markings/TaviShapeExpression.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"

namespace {

using namespace definitions;
using simhost::Host;

// Commits and reads back small records that each place a definition, given by value and kind,
// under a key. The tests on copying and serializing switch the current document halfway, and
// wrappers built after that point work on the new one.
class ExpressionMetatools : public DefinitionTest {
protected:
    // The kind defaults to 1, a text expression; 0 means a shape expression. The wrapper isn't
    // loaded first, so a record already stored under the key is overwritten with the given
    // content.
    static void Commit(utwobyte key, int16_t definition, int16_t kind = 1) {
        TaviExpressionMetatool tool(key);
        tool.value = definition;
        tool.kind = kind;
        EXPECT_TRUE(tool.Commit());
    }
    // The definition each stored key places (key, value) in key order.
    std::vector<std::pair<int, int>> Keys() const {
        std::vector<std::pair<int, int>> keys;
        // The walk starts from key 0, below the keys the tests use, and each LoadNext moves on to
        // the next stored key, which gives the pairs in rising order.
        TaviExpressionMetatool tool(0);
        while (tool.LoadNext())
            keys.emplace_back(tool.GetCmper1(), int(tool.value));
        return keys;
    }
};

TEST_F(ExpressionMetatools, CommitKeepsOneKeyPerContent) {
    // Keys 5 and 6 have different contents, so neither commit disturbs the other.
    Commit(5, 3);
    Commit(6, 4);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{5, 3}, {6, 4}}));

    Commit(7, 3); // the content of key 5 moves to key 7
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{6, 4}, {7, 3}}));

    Commit(7, 3); // the same content under the same key is saved over
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{6, 4}, {7, 3}}));
    EXPECT_EQ(Host::Get().RecordCount(document, tag::ExpressionMetatool), 2u);

    Commit(8, 4, 0); // a shape expression 4 is other content than text expression 4
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{6, 4}, {7, 3}, {8, 4}}));
}

TEST_F(ExpressionMetatools, WithinADocumentTheKindAndNumberDecide) {
    struct Row {
        const char* what;
        int16_t value;
        int16_t kind;
        tbool same;
    };
    // The base has value 2 and kind 1 under key 1 and is compared with a record under key 2. The
    // keys differ in every row, so a result of 1 also shows that the key isn't part of the
    // comparison.
    const Row rows[] = {
        {"same text definition", 2, 1, 1},
        {"any non-zero kind is text", 2, 7, 1},
        {"another definition", 3, 1, 0},
        {"a shape of the same number", 2, 0, 0},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    TaviExpressionMetatool base(1);
    base.value = 2;
    base.kind = 1;
    for (const Row& row : rows) {
        TaviExpressionMetatool other(2);
        other.value = row.value;
        other.kind = row.kind;
        EXPECT_EQ(base.IsSame(other, cache), row.same) << row.what;
    }
    // A record of another class isn't just different: the comparison answers false and also leaves
    // an exception that names the method.
    TaviShapeExpression notATool(1);
    EXPECT_FALSE(base.IsSame(notATool, cache));
    EXPECT_EQ(PendingWhere(),
              "virtual tbool TaviExpressionMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
}

TEST_F(ExpressionMetatools, CopyIntoAnotherDocumentBringsTheDefinition) {
    // This first definition makes the one that is copied the second in the source. Its number
    // there is then not the 1 it gets in the target, so a number copied unchanged would be
    // noticed.
    Definition(u"^fontTxt(Times)f");
    const utwobyte forte = Definition(u"^fontTxt(Times)ff", u"very loud");
    Commit(9, int16_t(forte));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    TaviExpressionMetatool source(9);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(source.ValidForSerilization());
    ASSERT_TRUE(source.CacheThis(cache, 1, 1));

    const twobyte target = Host::Get().NewDocument("Target");
    // Both wrappers carry only the key, since the target has no such record to load. The content
    // and the definition come from the cache filled while the source was current.
    TaviExpressionMetatool from(9), copy(9);
    ASSERT_TRUE(copy.CopyWithDependents(from, cache, 0, 0, nullptr, 1));
    TaviExpressionMetatool reread(9);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(int(reread.value), 1) << "the definition is the target's first";
    TaviTextExpression definition(1);
    ASSERT_TRUE(definition.Load());
    EXPECT_EQ(definition.Text(), u"^fontTxt(Times)ff");
    EXPECT_EQ(definition.GetDescription(), u"very loud");
    // Only the definition the metatool uses came along, not the other one in the source.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::TextExpression), 1u);

    // Across documents the metatools compare by their definitions, not their numbers.
    TaviExpressionMetatool cached(9);
    EDataID at{};
    twobyte copied = 0;
    ASSERT_TRUE(cached.LoadFromCache(cache, at, copied));
    EXPECT_TRUE(reread.IsSame(cached, cache));
    Definition(u"^fontTxt(Times)p");
    // Now both records hold the number 2, but in the target it is the new p and in the source the
    // ff. Equal numbers in different documents must not count as equal content.
    reread.value = 2;
    EXPECT_FALSE(reread.IsSame(cached, cache));
}

TEST_F(ExpressionMetatools, SerializedDefinitionIsFoundOrCreatedWhereItIsPut) {
    PutCategory(document, {4, 4, u"Loudness"});
    TaviTextExpression loud(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)ff"));
    loud.SetDescription(W(u"very loud"));
    loud.SetCategoryID(4);
    loud.SetFlags(kExprHasEnclosure);
    // A recognizable fill lets the test check below that the enclosure travelled byte for byte
    // with the definition.
    std::memset(loud.GetEnclosure().DataBuffer(), 0x44, sizeof(EDTEnclosure25_4));
    ASSERT_TRUE(loud.Commit());
    const utwobyte forte = loud.GetCmper1();
    TaviExpressionMetatool source(4);
    source.value = int16_t(forte);
    source.kind = 1;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of
    // that size and must answer the same number.
    const fourbyte size = source.GetSerializedDependentStruct(2, 2, nullptr, 0);
    ASSERT_GT(size, 1);
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_EQ(source.GetSerializedDependentStruct(2, 2, value.data(), size), size);
    // With 3 as the first argument there is nothing to serialize, which is reported as a size of 0
    // and not as an error.
    EXPECT_EQ(source.GetSerializedDependentStruct(3, 2, nullptr, 0), 0);

    const twobyte target = Host::Get().NewDocument("Target");
    // The target's number 1 is taken by another definition, so the one created from the bytes has
    // to become number 2.
    Definition(u"^fontTxt(Times)p");
    TaviExpressionMetatool put(4);
    put.kind = 1;
    ASSERT_TRUE(put.PutSerializedDependentStruct(2, 2, value.data(), size));
    EXPECT_EQ(int(put.value), 2);
    TaviTextExpression made(2);
    ASSERT_TRUE(made.Load());
    EXPECT_EQ(made.GetDescription(), u"very loud");
    EXPECT_EQ(made.Text(), u"^fontTxt(Times)ff");
    EXPECT_EQ(Host::Get().GetRecord(target, tag::ExpressionEnclosure, Key(2)), std::vector<uint8_t>(24, 0x44));
    // The category is looked up by the number the new definition holds, not by 4, since categories
    // can be numbered differently in the target.
    TaviMarkingCategory category(made.GetCategoryID());
    ASSERT_TRUE(category.Load());
    EXPECT_EQ(category.GetName(), u"Loudness");

    TaviExpressionMetatool again(5);
    again.kind = 1;
    ASSERT_TRUE(again.PutSerializedDependentStruct(2, 2, value.data(), size));
    EXPECT_EQ(int(again.value), 2) << "an equal definition is found, not made twice";
    EXPECT_EQ(Host::Get().RecordCount(target, tag::MarkingCategoryRaw), 1u);
}

TEST_F(ExpressionMetatools, AMetatoolWhoseDefinitionCannotBeCommittedKeepsItsNumber) {
    TaviTextExpression loud(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)ff"));
    ASSERT_TRUE(loud.Commit());
    TaviExpressionMetatool source(4);
    source.value = int16_t(loud.GetCmper1());
    source.kind = 1;
    const fourbyte size = source.GetSerializedDependentStruct(2, 2, nullptr, 0);
    ASSERT_GT(size, 1);
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_EQ(source.GetSerializedDependentStruct(2, 2, value.data(), size), size);

    const twobyte target = Host::Get().NewDocument("Target");
    Definition(u"^fontTxt(Times)p");
    Host::Get().FailCall("FX_CreateEData", tag::TextExpression);
    TaviExpressionMetatool put(4);
    put.kind = 1;
    // The number 1 is a valid definition of the target. The call must replace it only once the new
    // definition is stored, or the failure would leave the metatool pointing at nothing.
    put.value = 1;
    EXPECT_FALSE(put.PutSerializedDependentStruct(2, 2, value.data(), size));
    Host::Get().ClearFaults();
    EXPECT_EQ(int(put.value), 1) << "not definition 0";
    // The one definition left is the p that was there before, so the failed creation left no
    // half-made record.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::TextExpression), 1u);
    ASSERT_NE(Tavi::pException, nullptr) << "the commit's error";
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviCreateEDataFailed);
}

} // namespace
