// Marking categories: lookup by name, creation from another category, create and save through the
// stored records, comparison across documents, the settings given to definitions, the text font
// carried into definitions (with SMuFL digits), and the font names of a serialization.
#include "DefinitionFixture.h"

#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"
#include "simhost/Documents.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace definitions;
using simhost::Host;

// The tests share three categories. Numbers 1 and 6 have a type equal to their number and act as
// default categories; number 9 has type 3 and is a user category with fonts, positioning and flags
// of its own. A created category gets number 10, one above the highest.
class MarkingCategories : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        PutCategory(document, {1, 1, u"Dynamics", {1, 14, 0}, kCatFontsApply});
        PutCategory(document, {6, 6, u"Rehearsal Marks"});
        PutCategory(
            document,
            {9, 3, u"Swells", {3, 10, 2}, kCatFontsApply | kCatPositioningApplies, {1, 4, 5, 6, 7, 8}, {4, 24, 0}});
    }
    // Reads the record from the host and goes around TaviMarkingCategory, so a test sees what was
    // stored and not what an object holds. A missing record gives all zeros.
    static EDTMarkingCategoryRaw StoredRaw(twobyte doc, utwobyte id) {
        EDTMarkingCategoryRaw raw{};
        const auto bytes = Host::Get().GetRecord(doc, tag::MarkingCategoryRaw, Key(id));
        // Copies no more than the smaller of the two sizes, so a record shorter or longer than the
        // struct overruns neither side.
        if (bytes) std::memcpy(&raw, bytes->data(), std::min(bytes->size(), sizeof raw));
        return raw;
    }
};

// The misses differ from a stored name only in case ("swells") or in the last letter ("Swell"), so
// neither a caseless nor a prefix comparison would pass.
TEST_F(MarkingCategories, LoadNameFindsExactNamesOnly) {
    struct Row {
        std::u16string name;
        tbool found;
        utwobyte id;
    };
    const Row rows[] = {{u"Swells", 1, 9}, {u"Rehearsal Marks", 1, 6}, {u"swells", 0, 4}, {u"Swell", 0, 4}};
    for (const Row& row : rows) {
        // Starts at 4, a number none of the three categories has, so that a miss that changed the
        // number would show.
        TaviMarkingCategory category(4);
        EXPECT_EQ(category.LoadName(W(row.name)), row.found);
        EXPECT_EQ(int(category.GetID()), int(row.id)) << "a miss keeps the number held before";
        EXPECT_EQ(category.IsLoaded(), row.found);
    }
}

// The copy takes type, fonts and flags from category 9 and only the name is new. The three
// refusals then have to leave the document as it was, without raising an error.
TEST_F(MarkingCategories, CreateWithNameCopiesAnotherCategoryUnderANewName) {
    TaviMarkingCategory made;
    ASSERT_TRUE(made.CreateWithName(W(u"Plug-in data"), 9));
    EXPECT_EQ(int(made.GetID()), 10);
    EXPECT_EQ(made.GetName(), u"Plug-in data");
    EXPECT_EQ(int(made.GetType()), 3);
    const EDTMarkingCategoryRaw raw = StoredRaw(document, 10);
    // The copied flags gain kCatCreated, which category 9 itself does not carry.
    EXPECT_EQ(int(raw.flags), kCatFontsApply | kCatPositioningApplies | kCatCreated);
    EXPECT_EQ(int(raw.textFont.size), 10);

    struct Row {
        const char* what;
        bool holdsLoaded;
        std::u16string name;
        utwobyte copyFrom;
    };
    const Row refusals[] = {
        {"a name in use", false, u"Swells", 1},
        {"a wrapper that holds a category", true, u"Fresh", 1},
        {"a category to copy that is missing", false, u"Fresh", 42},
    };
    for (const Row& row : refusals) {
        TaviMarkingCategory category(1);
        if (row.holdsLoaded) {
            ASSERT_TRUE(category.Load());
        } else {
            // Number 0 leaves the wrapper without a category, so that these rows are refused for
            // their name or their source and not for the wrapper's state.
            category.SetCmper1(0);
        }
        EXPECT_FALSE(category.CreateWithName(W(row.name), row.copyFrom)) << row.what;
        // Four are the three of SetUp and number 10 made above; a refusal must not add a fifth.
        EXPECT_EQ(Host::Get().RecordCount(document, tag::MarkingCategoryRaw), 4u) << row.what;
    }
    EXPECT_EQ(Tavi::pException, nullptr);
}

// The raw record is written before the name, so a failing name leaves a raw record behind: three
// from SetUp and one new make four. CreateWithName does not remove it; a caller has to cancel its
// edit.
TEST_F(MarkingCategories, NameThatCannotBeWrittenLeavesTheErrorForTheCaller) {
    Host::Get().FailCall("FX_CreateEData", tag::MarkingCategoryName);
    TaviMarkingCategory made;
    EXPECT_FALSE(made.CreateWithName(W(u"Plug-in data"), 9));
    EXPECT_NE(Tavi::pException, nullptr) << "the name record's own error comes first";
    EXPECT_EQ(Host::Get().RecordCount(document, tag::MarkingCategoryRaw), 4u)
        << "the raw record stays for the edit to undo";
}

TEST_F(MarkingCategories, DefinitionThatCannotBeSavedStopsTheFontUpdate) {
    // The definition meets all conditions for the update: category 1, the font bit and a ^fontTxt
    // command. Without one of them it would be passed over and the failing save never reached.
    const utwobyte uses = Definition(u"^fontTxt(Times)^size(14)^nfx(0)p", u"", 1, kExprUsesCatFonts);
    Host::Get().FailCall("FX_SaveEData", tag::TextExpression);
    TaviMarkingCategory dynamics(1);
    ASSERT_TRUE(dynamics.Load());
    TaviFont courier(0);
    // Font 3 is Courier in the fixture's documents, and differs from the Times of the definition,
    // so there is something to save.
    courier.font = 3;
    courier.size = 9;
    EXPECT_FALSE(dynamics.SetTextFontAndUpdateExps(courier, 0));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviSaveEDataFailed);
    TaviTextExpression definition(uses);
    ASSERT_TRUE(definition.TestLoad());
    // The stored definition still names the text block it had before, so the failed save has not
    // changed its record.
    EXPECT_EQ(int(definition.Record()->textBlock), 1);
}

TEST_F(MarkingCategories, TextFontCanComeFromTheDocumentsFontPreferences) {
    TaviMarkingCategory category(1);
    ASSERT_TRUE(category.Load());
    // The argument is the number of a font preference and not of a font. Loading it here supplies
    // the expected values, so the test does not depend on what the document's preferences contain.
    TaviFont preference(1);
    ASSERT_TRUE(preference.Load());
    category.SetTextFontToMatchFontDefault(1);
    EXPECT_EQ(int(category.textFont.font), int(preference.font));
    EXPECT_EQ(int(category.textFont.size), int(preference.size));
    // -1 selects no preference and empties the font instead of keeping the one set before.
    category.SetTextFontToMatchFontDefault(-1);
    EXPECT_EQ(int(category.textFont.font), 0);
    EXPECT_EQ(int(category.textFont.size), 0);
}

TEST_F(MarkingCategories, CreateAndSaveWriteTheRawRecordAndTheName) {
    TaviMarkingCategory category(9);
    ASSERT_TRUE(category.Load());
    // The new-record number together with the cleared loaded state makes Commit create a record.
    // The fields loaded from category 9 stay in the object and become the contents of the new
    // category.
    category.SetCmper1(TaviEnigmaData::kNewRecord);
    category.SetLoaded(0);
    category.SetName(W(u"Hairpins"));
    ASSERT_TRUE(category.Commit());
    EXPECT_EQ(int(category.GetID()), 10);
    EXPECT_TRUE(category.IsLoaded());
    EXPECT_EQ(int(StoredRaw(document, 10).flags), kCatFontsApply | kCatPositioningApplies | kCatCreated);

    // After the first Commit the object counts as loaded with number 10, so the second one saves
    // over that record instead of creating number 11.
    category.SetName(W(u"Wedges"));
    category.textFont.size = 18;
    // Cleared on purpose: the reread below must still find the three stored flags, so changing
    // this field and saving has no effect on them.
    category.flags = 0;
    ASSERT_TRUE(category.Commit());
    TaviMarkingCategory reread(10);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetName(), u"Wedges");
    EXPECT_EQ(int(reread.textFont.size), 18);
    EXPECT_EQ(int(reread.flags), kCatFontsApply | kCatPositioningApplies | kCatCreated) << "a save keeps the flags";
}

TEST_F(MarkingCategories, DefaultCategoriesCompareByIdAndOthersByTypeAndName) {
    const twobyte other = Host::Get().NewDocument("Other");
    PutCategory(other, {1, 1, u"Dynamik"});
    PutCategory(other, {2, 2, u"Tempo Marks"});
    PutCategory(other, {4, 3, u"Swells"});
    PutCategory(other, {5, 3, u"Hairpins"});
    PutCategory(other, {6, 2, u"Rehearsal Marks"});
    // Making a document also makes it the current one, so the first document has to be put back
    // before its categories are used.
    Host::Get().SetCurrentDocument(document);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(other), 0)};
    struct Row {
        const char* what;
        utwobyte here;
        utwobyte there;
        tbool same;
    };
    // Number 6 has type 6 here but type 2 in the other document, so only one side is a default
    // category and the equal names do not help. Numbers 9 and 4 share type 3 and the name Swells,
    // which is enough for user categories.
    const Row rows[] = {
        {"a default category matches its id whatever the name", 1, 1, 1},
        {"a default category needs the other to be default too", 6, 6, 0},
        {"a default category differs from another default one", 1, 2, 0},
        {"a user category matches type and name under another id", 9, 4, 1},
        {"the same type under another name differs", 9, 5, 0},
    };
    for (const Row& row : rows) {
        TaviMarkingCategory here(row.here), there(row.there);
        ASSERT_TRUE(here.Load()) << row.what;
        // Each side is loaded while its own document is current. The first document is current
        // again for the comparison, so what belongs to the other one has to come through the
        // arguments.
        Host::Get().SetCurrentDocument(other);
        ASSERT_TRUE(there.Load()) << row.what;
        Host::Get().SetCurrentDocument(document);
        EXPECT_EQ(here.IsSame(there, cache), row.same) << row.what;
    }
    // Comparing with an object of another class answers no and also leaves a pending error.
    TaviTextExpression definition(TaviEnigmaData::kNewRecord);
    TaviMarkingCategory category(1);
    EXPECT_FALSE(category.IsSame(definition, cache));
    // The text is the full signature of the method, so changing its parameters or its const means
    // changing this string as well.
    EXPECT_EQ(PendingWhere(),
              "virtual tbool TaviMarkingCategory::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
}

TEST_F(MarkingCategories, DefinitionsTakeTheCategorySettings) {
    TaviMarkingCategory swells(9);
    ASSERT_TRUE(swells.Load());
    // Starts as number 3 to show that the definition is turned into a new record and cannot
    // overwrite an existing one.
    TaviTextExpression definition(3);
    swells.InitializeTextExpForCat(definition);
    EXPECT_EQ(int(definition.GetCmper1()), TaviEnigmaData::kNewRecord);
    // One word holds the category number and the two bits. Both bits are set because category 9
    // has the flags for fonts and for positioning.
    EXPECT_EQ(int(definition.GetCategoryWord()), 9 | kExprUsesCatFonts | kExprUsesCatPositioning);
    const EDTTextExpression2012 fixed = *definition.Record();
    // The six positioning values of category 9 are all different, so two fields exchanged by
    // mistake would be noticed.
    EXPECT_EQ(int(fixed.hJustify), 1);
    EXPECT_EQ(int(fixed.hAlign), 4);
    EXPECT_EQ(int(fixed.position16), 5);
    EXPECT_EQ(int(fixed.position24), 6);
    EXPECT_EQ(int(fixed.position32), 7);
    EXPECT_EQ(int(fixed.position30), 8);
    EXPECT_TRUE(swells.HasSamePositioning(definition));

    // The text font {3, 10, 2} becomes the commands in front of the text: Courier, size 10,
    // effects 2.
    swells.SetTextForCatTextFont(definition, "cresc.");
    EXPECT_EQ(definition.Text(), u"^fontTxt(Courier)^size(10)^nfx(2)cresc.");
    TaviFont first(0);
    // Only the lowest bit of the answer is checked; the others may have any value.
    EXPECT_EQ(definition.GetTextBlock().GetFirstFontInfo(first) & 0x1, 1);
}

TEST_F(MarkingCategories, CheckTextAgainstCatSettingsClearsBitsThatNoLongerHold) {
    struct Row {
        const char* what;
        utwobyte category;
        std::u16string text;
        int16_t alignment;
        utwobyte kept;
    };
    const utwobyte both = kExprUsesCatFonts | kExprUsesCatPositioning;
    // The music font row matches {4, 24, 0} of category 9. In the two rows that differ, one bit
    // goes and the other stays, so the fonts and the positioning are judged separately.
    const Row rows[] = {
        {"text font and positioning as the category's", 9, u"^fontTxt(Courier)^size(10)^nfx(2)x", 4, both},
        {"the music font counts too", 9, u"^fontMus(Notation)^size(24)^nfx(0)x", 4, both},
        {"another font", 9, u"^fontTxt(Times)^size(10)^nfx(2)x", 4, kExprUsesCatPositioning},
        {"other positioning", 9, u"^fontTxt(Courier)^size(10)^nfx(2)x", 5, kExprUsesCatFonts},
        {"a category whose fonts and positioning do not apply", 6, u"^fontTxt(Times)^size(12)^nfx(0)x", 0, 0},
    };
    for (const Row& row : rows) {
        TaviMarkingCategory category(row.category);
        ASSERT_TRUE(category.Load()) << row.what;
        TaviTextExpression definition(TaviEnigmaData::kNewRecord, W(row.text));
        // Gives the definition the category's settings first; the next line then sets the row's
        // alignment over the category's 4. With 5 the positioning no longer matches and its bit
        // has to be dropped.
        category.SetTextExpForCat(definition);
        definition.Record()->hAlign = row.alignment;
        category.CheckTextAgainstCatSettings(definition);
        EXPECT_EQ(int(definition.GetCategoryWord()), row.category | row.kept) << row.what;
    }
}

TEST_F(MarkingCategories, NewTextFontIsCarriedIntoDefinitionsThatUseIt) {
    // "Notation" (font 4) is a SMuFL font: its metadata file is where the platform looks.
    const char* home = std::getenv("HOME");
    // Checked before use, because a path cannot be built from a null pointer.
    ASSERT_NE(home, nullptr);
    const std::filesystem::path folder =
        std::filesystem::path(home) / "Library/Application Support/SMuFL/Fonts/Notation";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Notation.json") << "{}";

    const utwobyte uses = Definition(u"^fontTxt(Times)^size(14)^nfx(0)12", u"", 1, kExprUsesCatFonts);
    // This definition and the next two each lack one condition of the update: the ^fontTxt
    // command, the font bit, or the right category. All three must keep their text.
    const utwobyte noTag = Definition(u"^font(Times)^size(14)^nfx(0)12", u"", 1, kExprUsesCatFonts);
    const utwobyte noBit = Definition(u"^fontTxt(Times)^size(14)^nfx(0)12", u"", 1);
    const utwobyte otherCategory = Definition(u"^fontTxt(Times)^size(14)^nfx(0)12", u"", 9, kExprUsesCatFonts);

    TaviMarkingCategory dynamics(1);
    ASSERT_TRUE(dynamics.Load());
    TaviFont smufl(0);
    smufl.font = 4;
    smufl.size = 24;
    ASSERT_TRUE(dynamics.SetTextFontAndUpdateExps(smufl, 1));
    EXPECT_EQ(int(dynamics.textFont.font), 4);
    // Loads a new object at each call, so the text comes from the stored definition and not from
    // one held since before the update.
    const auto text = [](utwobyte number) {
        TaviTextExpression definition(number);
        EXPECT_TRUE(definition.Load());
        return definition.Text();
    };
    // SMuFL has its time signature digits from U+E080 for 0 on, so "12" becomes U+E081 and U+E082.
    EXPECT_EQ(text(uses), u"^fontTxt(Notation)^size(24)^nfx(0)\uE081\uE082");
    EXPECT_EQ(text(noTag), u"^font(Times)^size(14)^nfx(0)12");
    EXPECT_EQ(text(noBit), u"^fontTxt(Times)^size(14)^nfx(0)12");
    EXPECT_EQ(text(otherCategory), u"^fontTxt(Times)^size(14)^nfx(0)12");

    TaviFont plain(0);
    plain.font = 1;
    plain.size = 14;
    ASSERT_TRUE(dynamics.SetTextFontAndUpdateExps(plain, 1));
    // Going back to a font without metadata also turns the digits back, so the definition ends
    // with exactly the text it started with.
    EXPECT_EQ(text(uses), u"^fontTxt(Times)^size(14)^nfx(0)12");
}

// A definition that fails to load is passed over and the update still reports success, unlike a
// failing save, which stops it. The broken definition is made first, so the later one proves that
// the loop went on.
TEST_F(MarkingCategories, TheFontUpdateGoesOnPastADefinitionThatDoesNotLoad) {
    const utwobyte broken = Definition(u"^fontTxt(Times)^size(14)^nfx(0)p", u"", 1, kExprUsesCatFonts);
    const utwobyte later = Definition(u"^fontTxt(Times)^size(14)^nfx(0)f", u"", 1, kExprUsesCatFonts);
    {
        TaviTextExpression definition(broken);
        ASSERT_TRUE(definition.Load());
        ASSERT_TRUE(definition.GetTextBlock().Delete()); // the definition names a block that is gone
    }
    TaviMarkingCategory dynamics(1);
    ASSERT_TRUE(dynamics.Load());
    TaviFont courier(0);
    courier.font = 3;
    courier.size = 9;
    ASSERT_TRUE(dynamics.SetTextFontAndUpdateExps(courier, 0));
    TaviTextExpression updated(later);
    ASSERT_TRUE(updated.Load());
    EXPECT_EQ(updated.Text(), u"^fontTxt(Courier)^size(9)^nfx(0)f");
}

// Font numbers differ between documents, so the copy has to go from number to name in the source
// and from name to number in the target. Garamond is 5 in one and 6 in the other.
TEST_F(MarkingCategories, FontsTravelByNameIntoAnotherDocument) {
    simhost::DocumentServices::Get().AddFont(document, u"Garamond"); // 5 here
    PutCategory(document, {12, 4, u"Moods", {5, 11, 0}, 0, {}, {2, 24, 0}});
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    TaviMarkingCategory source(12);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(source.CacheThis(cache, 1, 1));

    // The settings-copy names of the three fonts.
    std::vector<uint8_t> name(64, 0xEE);
    const fourbyte size = source.GetSerializedDependentStruct(2, 2, name.data(), fourbyte(name.size()));
    // The size is in bytes: 8 letters of 2 bytes and a closing zero of 2 make 18.
    EXPECT_EQ(size, 2 * 8 + 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.data())), u"Garamond");
    // The entries start at 2 with the text font, and 3 is the music font, so 5 is past the last
    // one and has size 0.
    EXPECT_EQ(source.GetSerializedDependentStruct(5, 2, nullptr, 0), 0) << "the list ends after the number font";

    const twobyte target = Host::Get().NewDocument("Target");
    // Added before Garamond to move it to 6; with the same number in both documents, a copied
    // number would look right.
    simhost::DocumentServices::Get().AddFont(target, u"Bodoni");
    simhost::DocumentServices::Get().AddFont(target, u"Garamond"); // 6 there
    TaviMarkingCategory from(12), copy(TaviEnigmaData::kNewRecord);
    // The object from is never loaded and only carries the number 12. The contents come through
    // the cache, which was filled while the source document was current.
    ASSERT_TRUE(copy.CopyWithDependents(from, cache, 0, 1, nullptr, 1));
    TaviMarkingCategory reread(copy.GetID());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetName(), u"Moods");
    EXPECT_EQ(int(reread.textFont.font), 6);
    EXPECT_EQ(int(reread.musicFont.font), 2);

    // Reading a name back takes this document's number for it.
    ASSERT_TRUE(reread.PutSerializedDependentStruct(3, 2, name.data(), size));
    // The bytes read for the text font are put in as the music font, so it changes from 2 to the
    // target's number for Garamond.
    EXPECT_EQ(int(reread.musicFont.font), 6);
}

} // namespace
