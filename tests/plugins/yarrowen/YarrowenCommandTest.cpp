// The multimeasure rest commands run in the test process on small scores: the options a user
// starts with and older stored records, the create command's break walk, forced rests, rests made
// of symbols, count numbers drawn as expressions, delete and refresh, the questions asked before a
// command and the bundle's own menu items.
#include "DefinitionFixture.h"
#include "EntryFixture.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/PrefRecords.h"

#include "Yarlo.h"
#include "YarloDlg.h"
#include "YarrowenMenu.h"

#include "ButtonUser.h"
#include "host/functions.h"
#include "host/measure_numbers.h"
#include "host/mmrest.h"
#include "host/prefs.h"
#include "host/score_expressions.h"
#include "host/tags.h"
#include "markings/TaviDocumentSettings.h"
#include "markings/TaviFont.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviGfhold.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviRegion.h"
#include "simhost/Documents.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using score_records::Get;
using score_records::Has;
using score_records::Key;
using simhost::Host;

// Used only to write raw option bytes past WriteConfig in the test of older stored records. It has
// to be the tag ReadConfig looks under, because that test expects its stored width of 500 back
// instead of a fresh default.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
// FreshScore builds this many measures, KeyChangeAt writes up to it and StoredRests scans up to
// it. A rest starting in a later measure would not show up in StoredRests or StoredSpans.
constexpr int16_t kMeasures = 12;
constexpr uint16_t kSharpKey = 1;

// Republishes two helpers of the definition tests as public, so that a fixture derived from
// another base can use them. They are called by class name without an object, so they have to stay
// static.
struct Categories : definitions::DefinitionTest {
    using DefinitionTest::Definition;
    using DefinitionTest::PutCategory;
};

// What a test reads of one stored rest.
struct Rest {
    // Inclusive, unlike the record: StoredRests takes one off endMeas, so a rest over measures 1
    // to 4 is stored with endMeas 5 and read here as 4.
    int last = 0;
    int16_t width = 0;
    // The record's minLength. The host numbers a rest that is at least this long, so a value one
    // above the rest's count hides the host's number.
    int16_t threshold = 0;
    int16_t spacing = 0;
    // Lets a test compare a whole rest with a literal, so that a change in a field the test is not
    // mainly about also fails it.
    bool operator==(const Rest&) const = default;
};

// One count number placed in a measure: its staff and its definition's text.
struct Count {
    int16_t staff = 0;
    std::u16string text;
    // The number of the text expression behind the placement. Two staves with the same value share
    // one definition, which equal texts alone would not prove.
    utwobyte definition = 0;
    int16_t vertical = 0;
};

// Width 200, look4 20, look12 60 and look14 4 differ from the fallbacks 216, 28, 72 and 0, so a
// test can tell options read from the document from fallback ones. The two thresholds, 2 and 9,
// are the same in both.
CurrMultiMeasRestPrefs DocumentPrefs() {
    CurrMultiMeasRestPrefs prefs{};
    prefs.measWidth = 200;
    prefs.look4 = 20;
    prefs.shapeID = 3;
    prefs.minLength = 2;
    prefs.symbolLimit = 9;
    prefs.look12 = 60;
    prefs.look14 = 4;
    prefs.barAdjust1 = -6;
    prefs.barAdjust2 = 10;
    // The second bit is set so that the fresh-user test can show it being left out: the options
    // read back must hold kMMRestUseSymbols alone.
    prefs.mmPrefFlags = kMMRestUseSymbols | kMMRestFlagBit1;
    return prefs;
}

// The usual path of a test is to store options, change the score, call Run and read the result
// back from the document's records through StoredRests, StoredSpans or Counts. Options reach a
// command only through WriteConfig or a saved setting, since Run builds a new plug-in object for
// each command. The helpers work on the document member, so a test that makes its own score must
// assign it there and make it current.
class YarrowenCommand : public EntryTest {
protected:
    // The base class sets up first, because the score needs its environment. The presenter is set
    // before any command runs, so that questions asked through TaviAlert are answered by the user
    // member and do not wait for a real button.
    void SetUp() override {
        EntryTest::SetUp();
        Tavi::FinaleVersion = 0x1A100000;
        TaviAlert::SetPresenter(&user);
        FreshScore();
    }
    // A new current document of two staves and twelve empty measures, laid out, with rest
    // preferences and the category the count-number category is made from.
    void FreshScore() {
        // This cache is static and outlives a single score. It is emptied before the new document
        // is made, so that settings held for the previous one cannot answer for the new one.
        TaviDocumentSettings::g_docStoreCache.clear();
        document = score_records::NewScore("Rests", 2, kMeasures);
        PutPrefs(DocumentPrefs());
        Categories::PutCategory(document, {4, 4, u"Tempo Alterations", {1, 12, 0}});
        // The layout is made once the measures and preferences are in place, and before the
        // document becomes current for the commands. A test that adds measures afterwards has to
        // lay out again.
        ASSERT_TRUE(simhost::UpdateLayout(document));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    }
    void TearDown() override {
        // The presenter points at a member of this fixture, so it is taken away before the fixture
        // is destroyed. Otherwise a later alert would reach a dead object.
        TaviAlert::SetPresenter(nullptr);
        EntryTest::TearDown();
    }

    void PutPrefs(const CurrMultiMeasRestPrefs& prefs) {
        score_records::Put(document, tag::MultiMeasRestPrefs, Key(0), prefs);
    }
    // The options as a first run reads them, changed by change, then stored for the commands.
    template <class Change> void StoreOptions(Change change) {
        // Reading first means that change starts from the defaults or from what an earlier call
        // stored, and only the fields it sets differ. Two calls in one test therefore add up for
        // fields the second leaves alone.
        Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, 0);
        plugIn.ReadConfig();
        change(plugIn.Config());
        plugIn.WriteConfig();
    }
    // Options that let the host number its rests: no own numbers, no centring.
    void StoreHostNumbered() {
        // With all three at 0 the stored rest keeps the numbering threshold as its minLength, 2 by
        // default, and no count expressions are placed. Tests about spans, widths and spacing use
        // this to keep count numbers out of the result.
        StoreOptions([](YarloConfig& options) {
            options.ownNumbersBetween = 0;
            options.ownNumbersNonStandard = 0;
            options.centreNumbers = 0;
        });
    }

    void Select(int first, int last) {
        // Covers staves 1 and 2 from the start of measure first through the end of measure last,
        // both included. Tests that need a third staff build their own selection.
        const EREGION selection{{0, 1, twobyte(first), 0}, {0, 2, twobyte(last), kEndOfMeasure}};
        EXPECT_TRUE(Host::Get().SetSelection(document, &selection));
    }
    // Selects measures first .. last on both staves and runs the command through the road.
    twobyte Run(twobyte command, int first, int last) {
        // The selection is set in the host and read back as the two regions Invoke takes, which is
        // how a command started from the menu would receive it.
        Select(first, last);
        EREGION current{}, whole{};
        FX_GetCurERegions(&current, &whole, kHostInterfaceVersion);
        Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, command);
        const twobyte result = plugIn.Invoke(&current, &whole);
        // An error raised by the command may still be pending here. Handling it at this point
        // shows its alert and clears Tavi::pException, so a test can check both as soon as Run
        // returns.
        Tavi::HandleException();
        return result;
    }

    void PutRest(int first, int last, int16_t threshold = 2, int16_t width = 300) {
        EDTMultimeasureRest rest{};
        // The record's end is exclusive: PutRest(2, 4) stores endMeas 5.
        rest.endMeas = uint16_t(last + 1);
        rest.minLength = threshold;
        rest.measWidth = width;
        // Written straight into the document without the command, so look12 stays 0. The refresh
        // test uses that 0 to recognise a rest the command left alone.
        score_records::Put(document, tag::MultimeasureRest, Key(uint16_t(first)), rest);
    }
    std::map<int, Rest> StoredRests() const {
        std::map<int, Rest> rests;
        for (int first = 1; first <= kMeasures; ++first) {
            // A rest record is keyed by its first measure, so measures inside a rest have no
            // record of their own and are passed over.
            if (!Has(document, tag::MultimeasureRest, Key(uint16_t(first)))) continue;
            const auto rest = Get<EDTMultimeasureRest>(document, tag::MultimeasureRest, Key(uint16_t(first)));
            rests[first] = {rest.endMeas - 1, rest.measWidth, rest.minLength, rest.look12};
        }
        return rests;
    }
    // Drops the width, threshold and spacing, for tests that care only about where rests begin and
    // end.
    std::map<int, int> StoredSpans() const {
        std::map<int, int> spans;
        for (const auto& [first, rest] : StoredRests())
            spans[first] = rest.last;
        return spans;
    }

    // The count numbers of a measure, in placement order.
    std::vector<Count> Counts(int measure) const {
        std::vector<Count> counts;
        for (uint16_t inci = 0; inci < 64; ++inci) {
            // Placements of a measure are numbered from 0 without gaps, so the first missing one
            // ends the list. The bound of 64 only keeps the loop finite.
            if (!Has(document, tag::ScoreExpr, Key(uint16_t(measure), inci))) break;
            const auto placement = Get<MyExpressionAssign>(document, tag::ScoreExpr, Key(uint16_t(measure), inci));
            TaviTextExpression definition(placement.expressionID);
            // A placement whose text definition does not load is left out, but the walk goes on to
            // the next one. Nothing here filters by category, so every text expression in the
            // measure counts as a count number.
            if (!definition.Load()) continue;
            const TaviVarStringUtf16 text = definition.GetTextBlock().GetPlainText(0);
            counts.push_back({placement.staff, std::u16string(reinterpret_cast<const char16_t*>(text.GetText())),
                              placement.expressionID, int16_t(placement.placement)});
        }
        return counts;
    }

    // A key change at measure: it and every later measure in a sharp key.
    void KeyChangeAt(int measure) {
        // The key is held by each measure separately. Changing one measure alone would make a
        // second change, back to the old key, at the next measure and so add a break the test did
        // not ask for.
        for (int later = measure; later <= kMeasures; ++later) {
            EDTMeasureSpec2014 record = score_records::GetMeasure(document, int16_t(later));
            record.keySig = kSharpKey;
            score_records::PutMeasure(document, int16_t(later), record);
        }
    }
    void BreakAfter(int measure) {
        EDTMeasureSpec2014 record = score_records::GetMeasure(document, int16_t(measure));
        // The bit is added to the measure's other flags. Set on measure 6, it ends a rest at 6 and
        // lets the next one start at 7.
        record.measFlags0 |= kMeas0BreakMMRest;
        score_records::PutMeasure(document, int16_t(measure), record);
    }
    // Music on staff 1 keeps the measure out of every rest.
    void MusicIn(int measure) { Put(document, 1, int16_t(measure), 0, {Note(4096, {0})}); }

    // A font of the document whose metadata file makes it a SMuFL font; answers its number.
    uint16_t SMuFLFont() {
        // The metadata is looked up under the font's name twice, as folder and as file, so both
        // must be Petaluma, the name given to AddFont. An empty JSON object is enough for the font
        // to count as SMuFL.
        const std::filesystem::path folder =
            std::filesystem::path(Home()) / "Library/Application Support/SMuFL/Fonts/Petaluma";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Petaluma.json") << "{}";
        return simhost::DocumentServices::Get().AddFont(document, u"Petaluma");
    }
    // The document's font preference the count-number category takes its text font from.
    void SetNumberFontPreference(uint16_t fontNumber) {
        const EEnigmaFont font{fontNumber, 12, 0, 0};
        // The preference object itself fills in the key of its record, so the test does not repeat
        // how font preferences are addressed.
        EDataID key{};
        TaviFont(Yarlo::kCategoryFontPreference).SetEDataID(key);
        score_records::Put(document, tag::Font, key, font);
        // Loading through a second object proves that the record was written where the plug-in
        // will look for it. Without this check a wrong key would appear only later, as a count in
        // the wrong digits.
        TaviFont preference(Yarlo::kCategoryFontPreference);
        ASSERT_TRUE(preference.Load());
        ASSERT_EQ(preference.font, fontNumber);
    }

    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }
    // The texts of the host alerts shown so far, each cut to the part after the last line break.
    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        for (const simhost::AlertRecord& alert : Host::Get().Alerts()) {
            const std::u16string& text = alert.text;
            // A text without a line break is kept whole.
            const size_t line = text.find_last_of(u'\n');
            const std::u16string last = line == std::u16string::npos ? text : text.substr(line + 1);
            // Each UTF-16 unit becomes one char, which is enough for the ASCII messages the tests
            // compare.
            texts.emplace_back(last.begin(), last.end());
        }
        return texts;
    }

    // Answers the questions asked through TaviAlert with the button set here, and counts them in
    // asked. The automatic-update question is answered through the host's scripted alert answers
    // instead.
    ButtonUser user;
    // The score the helpers read and write. FreshScore replaces it, so records read before that
    // call belong to another document.
    int16_t document = 0;
};

// ---- Options ----

TEST_F(YarrowenCommand, AFreshUserTakesTheAppearanceFromTheDocumentAndTheFixedDefaults) {
    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, 0);
    plugIn.ReadConfig();
    const YarloConfig& options = plugIn.Config();
    // These are the values of DocumentPrefs under the options' names: measWidth becomes restWidth,
    // look4 numberVertical, minLength and symbolLimit the two thresholds, look12 symbolSpacing,
    // look14 numberHorizontal, and barAdjust1 and barAdjust2 the start and end adjustments.
    EXPECT_EQ(options.size, 52);
    EXPECT_EQ(options.restWidth, 200);
    EXPECT_EQ(options.numberVertical, 20);
    EXPECT_EQ(options.numberingThreshold, 2);
    EXPECT_EQ(options.symbolThreshold, 9);
    EXPECT_EQ(options.symbolSpacing, 60);
    EXPECT_EQ(options.numberHorizontal, 4);
    EXPECT_EQ(options.startAdjust, -6);
    EXPECT_EQ(options.endAdjust, 10);
    EXPECT_EQ(options.flags, kMMRestUseSymbols) << "bit 1 is exchanged only with later hosts";
    // Derived from the document's end adjustment and not stored there: 10 less 36 gives -26.
    EXPECT_EQ(options.endAdjustAtClef, 10 - 36);
    // No document preference feeds these fields. They are compared as one list, so the order here
    // has to match the order of the expected numbers.
    const std::vector<int16_t> fixed = {
        options.symbolSpacingMany,     options.widthPerSymbol,      options.noSymbolsAtClef,
        options.widthAtClef,           options.widthAtClefAbove,    options.writePrefs,
        options.forceCreate,           options.centreNumbers,       options.clearFirst,
        options.loneWidthFromSpacing,  options.hiddenExpsDontBreak, options.loneMeasureIsRest,
        options.ownNumbersNonStandard, options.ownNumbersBetween,   options.noNumbers};
    EXPECT_EQ(fixed, (std::vector<int16_t>{36, 36, 1, 72, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}));
}

TEST_F(YarrowenCommand, WithoutDocumentPreferencesAFreshUserGetsTheFallbackAppearance) {
    // The preferences exist in the score, but loading them is made to fail. ReadConfig has to go
    // on with its fallbacks; the -36 expected last is the clef value with no document adjustment
    // to start from.
    Host::Get().FailCall("FX_LoadEData", tag::MultiMeasRestPrefs);
    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, 0);
    plugIn.ReadConfig();
    const YarloConfig& options = plugIn.Config();
    const std::vector<int16_t> appearance = {
        options.restWidth,     options.numberVertical,   options.numberingThreshold, options.symbolThreshold,
        options.symbolSpacing, options.numberHorizontal, options.endAdjustAtClef};
    EXPECT_EQ(appearance, (std::vector<int16_t>{216, 28, 2, 9, 72, 0, -36}));
    EXPECT_EQ(options.flags, kMMRestUseSymbols);
}

TEST_F(YarrowenCommand, StoredRecordsAreReadAndAnOlderOneGainsItsLaterFields) {
    struct Case {
        // A record of 44 bytes ends just before the fields at offsets 44, 46 and 48, so these take
        // their default 1, and noNumbers at offset 50 takes 0. A record of 52 bytes holds them
        // all, so its stored zeros must win over the defaults.
        size_t bytes;
        int16_t expected44, expected50;
    };
    for (const Case& c : {Case{44, 1, 0}, Case{52, 0, 1}}) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> stored(c.bytes, 0);
        const int16_t width = 500, noNumbers = 1;
        // Offset 2 is restWidth, right after the leading size field. That size stays 0 in the
        // buffer, yet the options must report 52 once they are read.
        std::memcpy(stored.data() + 2, &width, 2);
        // The shorter buffer ends before offset 50, so this write is made only where there is room
        // for it.
        if (c.bytes > 50) std::memcpy(stored.data() + 50, &noNumbers, 2);
        Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, 0);
        char name[1024];
        // The settings call takes the plug-in's name as a char string, so the UTF-16 name is
        // converted first.
        TaviUniStringUtil::UniChar_Nativeencode(name, plugIn.PlugInName(), sizeof name);
        ASSERT_TRUE(
            TaviUtil::ZEPH_PutSettings(kOptionsTag, Yarlo::kBaseID, stored.data(), fourbyte(stored.size()), name, 0));
        plugIn.ReadConfig();
        EXPECT_EQ(plugIn.Config().size, 52);
        EXPECT_EQ(plugIn.Config().restWidth, 500);
        EXPECT_EQ(plugIn.Config().loneMeasureIsRest, c.expected44);
        EXPECT_EQ(plugIn.Config().ownNumbersNonStandard, c.expected44);
        EXPECT_EQ(plugIn.Config().ownNumbersBetween, c.expected44);
        EXPECT_EQ(plugIn.Config().noNumbers, c.expected50);
    }
}

// ---- The create command's break walk ----

TEST_F(YarrowenCommand, CreateMakesRestsBetweenTheBreaksOfTheSelection) {
    StoreHostNumbered();
    // Measures 1 to 4 end at the key change and form the first rest. Measures 5 to 7 end before
    // the music in 8, and 9 to 10 are what is left. Each run has at least the two measures the
    // threshold asks for.
    KeyChangeAt(5); // breaks before 5
    MusicIn(8);     // 8 cannot be in a rest
    EXPECT_EQ(Run(Yarlo::kCreate, 1, 10), 1);
    EXPECT_EQ(StoredSpans(), (std::map<int, int>{{1, 4}, {5, 7}, {9, 10}}));
    // Indexing the returned map gives an all-zero Rest when measure 1 has none, so a missing rest
    // fails the checks below without stopping the test.
    const Rest first = StoredRests()[1];
    EXPECT_EQ(first.width, 200) << "the options' width";
    EXPECT_EQ(first.threshold, 2) << "the host numbers it";
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u) << "one edit for the walk";
}

TEST_F(YarrowenCommand, CreateSkipsRunsShorterThanTheThresholdAndIgnoresBreaksAtTheSelectionsEdges) {
    struct Case {
        const char* name;
        int threshold;
        std::vector<int> keyChanges, breaksAfter;
        int first, last;
        std::map<int, int> expected;
    };
    // In the first case measures 1 and 2 are a run of two, below the threshold of 3, while 3 to 6
    // is long enough. In the second the breaks lie exactly at the edges of 5 to 8 and cut nothing.
    // In the last, 2 to 4 has three measures against a threshold of 4.
    const std::vector<Case> cases = {
        {"short run before a break", 3, {3}, {}, 1, 6, {{3, 6}}},
        {"break before the first and after the last measure", 2, {5}, {8}, 5, 8, {{5, 8}}},
        {"break after inside the selection", 2, {}, {6}, 3, 9, {{3, 6}, {7, 9}}},
        {"nothing long enough", 4, {}, {}, 2, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own score, because key changes and break flags would otherwise carry
        // over into the next one.
        FreshScore();
        StoreOptions([&](YarloConfig& options) {
            options.numberingThreshold = int16_t(c.threshold);
            options.ownNumbersBetween = 0;
            options.ownNumbersNonStandard = 0;
            options.centreNumbers = 0;
        });
        for (int measure : c.keyChanges)
            KeyChangeAt(measure);
        for (int measure : c.breaksAfter)
            BreakAfter(measure);
        Run(Yarlo::kCreate, c.first, c.last);
        EXPECT_EQ(StoredSpans(), c.expected);
    }
}

TEST_F(YarrowenCommand, ASavedSettingCreatesOrForceCreatesByItsOptions) {
    for (int16_t force : {0, 1}) {
        SCOPED_TRACE(force);
        FreshScore();
        // The key change tells the two commands apart: create stops at it and makes 1 to 4 and 5
        // to 10, while force create makes one rest over the whole selection.
        KeyChangeAt(5);
        Yarlo options(Host::Get().MainWindow(), Yarlo::kBaseID, 0);
        options.ReadConfig();
        options.Config().forceCreate = force;
        options.Config().ownNumbersBetween = 0;
        options.Config().ownNumbersNonStandard = 0;
        options.Config().centreNumbers = 0;
        SavedSettingPtr saved(YarloConfig::kSize);
        saved.SetName(reinterpret_cast<const eUniChar16*>(u"Run"));
        saved.SetCommandIndex(Yarlo::kCreate); // a command: runs without the dialog
        saved.SetSerial(1);
        // The changed options go only into the saved setting and are never stored with
        // WriteConfig. The expected result therefore shows that the command took its options from
        // the setting.
        std::memcpy(saved.Options(), &options.Config(), YarloConfig::kSize);
        ASSERT_TRUE(saved.PutToFile(twobyte(Yarlo::kBaseID + 1), 1));

        // Numbers after the last built-in command select saved settings, so kRefresh + 1 is the
        // first of them.
        EXPECT_EQ(Run(Yarlo::kRefresh + 1, 1, 10), 1);
        EXPECT_EQ(StoredSpans(), force ? (std::map<int, int>{{1, 10}}) : (std::map<int, int>{{1, 4}, {5, 10}}));
    }
}

TEST_F(YarrowenCommand, AHiddenBreakingExpressionBreaksRestsUnlessHiddenOnesAreToBeIgnored) {
    for (int16_t ignoreHidden : {0, 1}) {
        SCOPED_TRACE(ignoreHidden);
        FreshScore();
        TaviTextExpression breaking(TaviEnigmaData::kNewRecord, definitions::W(u"Tutti"));
        // The flag on the definition is what makes the expression break a rest. Placed in measure
        // 5, it splits 1 to 8 into 1 to 4 and 5 to 8.
        breaking.SetFlags(utwobyte(breaking.GetFlags() | kExprCachedByScore));
        ASSERT_TRUE(breaking.Commit());
        ASSERT_NE(TaviMeas(5, 1).CreateNewExp(breaking.GetCmper1(), 1, 0, 0, 0), 0);
        // The hidden bit belongs to this one placement and not to the definition, so the first
        // placement of measure 5 is read, marked and put back under the same key.
        auto placement = Get<MyExpressionAssign>(document, tag::ScoreExpr, Key(5, 0));
        placement.assignFlags |= kExprAssignHidden;
        score_records::Put(document, tag::ScoreExpr, Key(5, 0), placement);
        StoreOptions([&](YarloConfig& options) {
            options.hiddenExpsDontBreak = ignoreHidden;
            options.ownNumbersBetween = 0;
            options.ownNumbersNonStandard = 0;
            options.centreNumbers = 0;
        });
        Run(Yarlo::kCreate, 1, 8);
        EXPECT_EQ(StoredSpans(), ignoreHidden ? (std::map<int, int>{{1, 8}}) : (std::map<int, int>{{1, 4}, {5, 8}}));
    }
}

TEST_F(YarrowenCommand, CreateReplacesTheRestsOfTheSelectionAndCutsOneReachingIn) {
    StoreHostNumbered();
    // This rest starts before the selection and reaches into it at measure 4, so it is cut back to
    // 1 to 3. The rest at 8 to 9 lies wholly inside and gives way to the new one.
    PutRest(1, 5);
    PutRest(8, 9);
    Run(Yarlo::kCreate, 4, 10);
    EXPECT_EQ(StoredSpans(), (std::map<int, int>{{1, 3}, {4, 10}}));
}

// ---- Rests of symbols ----

TEST_F(YarrowenCommand, SymbolsSetTheSpacingAndWidenRestsOfMoreThanThreeSymbols) {
    struct Case {
        int count;
        int16_t width, spacing;
    };
    // Symbol threshold 9: counts 9 and more are drawn as a bar; 7 is 4 + 2 + 1 (three symbols);
    // 8 is two; 13 would be four but exceeds the threshold here, so the threshold is raised.
    for (const Case& c : {Case{7, 200, 36}, Case{8, 200, 60}, Case{9, 200, 60}, Case{2, 200, 60}}) {
        SCOPED_TRACE(c.count);
        FreshScore();
        StoreHostNumbered();
        // Force create gives one rest of exactly c.count measures. Only the count of 7, with three
        // symbols, takes the closer spacing 36 of symbolSpacingMany. None of the counts passes
        // three symbols, so the width stays 200 throughout.
        Run(Yarlo::kForceCreate, 1, c.count);
        const Rest rest = StoredRests()[1];
        EXPECT_EQ(rest.last, c.count);
        EXPECT_EQ(rest.width, c.width);
        EXPECT_EQ(rest.spacing, c.spacing);
    }
}

TEST_F(YarrowenCommand, EachSymbolBeyondThreeAddsItsWidth) {
    StoreOptions([](YarloConfig& options) {
        // Raised from 9 so that a rest of 11 measures is still drawn with symbols; as a bar it
        // would get no extra width.
        options.symbolThreshold = 20;
        options.widthPerSymbol = 30;
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
        options.centreNumbers = 0;
    });
    Run(Yarlo::kForceCreate, 1, 11); // 2 + 1 + 1 = 4 symbols
    // Eleven measures are 4 + 4 + 2 + 1, so one symbol beyond three adds 30 once to the width of
    // 200. With four symbols the closer spacing 36 applies as well.
    EXPECT_EQ(StoredRests()[1], (Rest{11, 200 + 30, 2, 36}));
}

TEST_F(YarrowenCommand, AHugeSymbolWidthStaysWithinTheRestsField) {
    StoreOptions([](YarloConfig& options) {
        options.symbolThreshold = 32767;
        options.widthPerSymbol = 32767;
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
        options.centreNumbers = 0;
    });
    // The fixture's score ends at measure 12, but six symbols need 24 measures. The added ones
    // must be laid out before the command can work on them.
    for (int16_t measure = kMeasures + 1; measure <= 24; ++measure)
        score_records::PutMeasure(document, measure, score_records::Measure());
    ASSERT_TRUE(simhost::UpdateLayout(document));
    Run(Yarlo::kForceCreate, 1, 24); // 6 symbols: 3 x 32767 more
    const auto rest = Get<EDTMultimeasureRest>(document, tag::MultimeasureRest, Key(1));
    EXPECT_EQ(rest.endMeas, 25);
    // The unclamped sum is 200 + 3 x 32767 = 98501, which would come out as -32571 in a 16-bit
    // field.
    EXPECT_EQ(rest.measWidth, 32767) << "clamped, not wrapped round to a negative width";
}

// ---- A clef change after the rest; lone measures ----

TEST_F(YarrowenCommand, AClefChangeAfterTheRestSetsItsEndAndSymbols) {
    struct Case {
        const char* name;
        bool clefAfter;
        int16_t noSymbolsAtClef;
        int last;
        uint16_t flags;
        int16_t endAdjust, width, spacing;
    };
    // End adjustment 10, at a clef change 10 - 36; 72 added at a clef change above one symbol.
    const std::vector<Case> cases = {
        {"no symbols at a clef", true, 1, 4, 0, -26, 200, 60},
        {"symbols kept at a clef", true, 0, 7, kMMRestUseSymbols, 10, 272, 36},
        {"one symbol at a clef: no width added", true, 0, 4, kMMRestUseSymbols, 10, 200, 60},
        {"no clef change", false, 1, 7, kMMRestUseSymbols, 10, 200, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        // Both staves get a starting clef in measure 1, so that the later cell is a real change.
        // The change is put on staff 2 alone, which shows that one staff is enough.
        for (uint16_t staff : {1, 2}) {
            TaviGfhold cell{staff, 1};
            cell.SetClef(0);
            ASSERT_TRUE(cell.Commit());
        }
        if (c.clefAfter) {
            // The clef changes in the first measure after the rest. Inside the rest it would be
            // another situation than the one tested.
            TaviGfhold cell{2, utwobyte(c.last + 1)};
            cell.SetClef(3);
            ASSERT_TRUE(cell.Commit());
        }
        StoreOptions([&](YarloConfig& options) {
            options.noSymbolsAtClef = c.noSymbolsAtClef;
            options.ownNumbersBetween = 0;
            options.ownNumbersNonStandard = 0;
            options.centreNumbers = 0;
        });
        Run(Yarlo::kForceCreate, 1, c.last);
        const auto rest = Get<EDTMultimeasureRest>(document, tag::MultimeasureRest, Key(1));
        EXPECT_EQ(rest.endMeas, c.last + 1);
        EXPECT_EQ(rest.restFlags & kMMRestUseSymbols, c.flags);
        // The clef is handled in one of two ways. Without symbols the end moves to -26 and the
        // width stays 200. With symbols kept the end stays 10, and the three symbols of 7 measures
        // widen the rest to 200 + 72 = 272; the single symbol of 4 measures adds nothing.
        EXPECT_EQ(rest.barAdjust2, c.endAdjust);
        EXPECT_EQ(rest.measWidth, c.width);
        EXPECT_EQ(rest.look12, c.spacing);
    }
}

TEST_F(YarrowenCommand, AOneMeasureRestTakesItsWidthFromTheMusicSpacingOptionsWhenAsked) {
    // The value 150 differs from the options' width of 200, so the stored width shows which source
    // was used.
    testsupport::EditMusicSpacing(document, [](EDTMusicSpacingPrefs& spacing) { spacing.emptyMeasureWidth = 150; });
    for (int16_t fromSpacing : {0, 1}) {
        SCOPED_TRACE(fromSpacing);
        StoreOptions([&](YarloConfig& options) {
            options.loneWidthFromSpacing = fromSpacing;
            // At its default of 1 a lone measure would get no rest record, and there would be no
            // stored width to compare.
            options.loneMeasureIsRest = 0;
            options.ownNumbersBetween = 0;
            options.ownNumbersNonStandard = 0;
            options.centreNumbers = 0;
        });
        Run(Yarlo::kForceCreate, 5, 5);
        // A stored rest of one measure carries threshold 1, although the options' numbering
        // threshold is 2. Its single symbol keeps the ordinary spacing 60.
        EXPECT_EQ(StoredRests()[5], (Rest{5, int16_t(fromSpacing ? 150 : 200), 1, 60}));
    }
}

// ---- Forced rests and lone measures ----

TEST_F(YarrowenCommand, AForcedRestShorterThanItsThresholdStaysAnUnforcedOneGoes) {
    StoreOptions([](YarloConfig& options) {
        // The rest below has two measures, so it falls short of this threshold and only the force
        // argument decides whether it stays.
        options.numberingThreshold = 4;
        options.loneMeasureIsRest = 0;
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
        options.centreNumbers = 0;
    });
    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    // The method is called directly, without Invoke, so the options have to be read by hand first.
    plugIn.ReadConfig();
    for (twobyte force : {0, 1}) {
        SCOPED_TRACE(force);
        // Put back for each pass, because the unforced commit removes the record.
        PutRest(2, 3, 1);
        TaviMultimeasureRest rest(nullptr, nullptr, 2);
        ASSERT_TRUE(rest.Load());
        TaviRegion region;
        const EREGION points{{0, 1, 2, 0}, {0, 2, 3, kEndOfMeasure}};
        region.Init(&points);
        // Removing a rest that is too short counts as success, so the answer is true in both
        // passes and only the record tells them apart.
        EXPECT_TRUE(plugIn.CommitMMRestFromConfig(rest, force, region, 0));
        EXPECT_EQ(Has(document, tag::MultimeasureRest, Key(2)), force == 1);
    }
}

TEST_F(YarrowenCommand, AForcedLoneMeasureGetsTheRestWidthAndTheCountOneButNoRestRecord) {
    // The other options keep their defaults. With loneMeasureIsRest at 1 the measure takes the
    // rest width itself, and with ownNumbersBetween at 1 the count is placed as an expression.
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    EXPECT_EQ(Run(Yarlo::kForceCreate, 3, 3), 1);
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(3)));
    EXPECT_EQ(score_records::GetMeasure(document, 3).width, 200);
    const std::vector<Count> counts = Counts(3);
    ASSERT_EQ(counts.size(), 1u) << "between the two staves: on the upper one";
    EXPECT_EQ(counts[0].staff, 1);
    EXPECT_EQ(counts[0].text, u"1");
}

TEST_F(YarrowenCommand, ForceCreateWithoutASelectionDoesNothing) {
    StoreHostNumbered();
    const nlohmann::json before = Snapshot();
    // Run would set a selection, so its steps are written out here without one.
    ASSERT_TRUE(Host::Get().SetSelection(document, nullptr));
    EREGION current{}, whole{};
    FX_GetCurERegions(&current, &whole, kHostInterfaceVersion);
    // With Yes ready as the answer, a result of 0 cannot come from the user declining a question.
    user.button = 1; // the no-selection question, if asked, answered Yes
    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kForceCreate);
    EXPECT_EQ(plugIn.Invoke(&current, &whole), 0);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

// ---- Count numbers ----

TEST_F(YarrowenCommand, BetweenVisibleStavesTheCountStandsOnEveryStaffButTheLastFromOneDefinition) {
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 2, 5);
    const Rest rest = StoredRests()[2];
    EXPECT_EQ(rest.last, 5);
    // A rest of 4 measures gets 4 + 1 as its threshold, so that the host's number does not appear
    // beside the expression.
    EXPECT_EQ(rest.threshold, 5) << "above the count: the host draws no number";
    const std::vector<Count> counts = Counts(2);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].staff, 1);
    EXPECT_EQ(counts[0].text, u"4");
}

TEST_F(YarrowenCommand, BetweenThreeVisibleStavesEveryStaffButTheLastGetsTheCount) {
    // The helpers work on the document member, so the score of three staves takes its place there
    // and gets the preferences, category and layout FreshScore would have given it.
    document = score_records::NewScore("Three", 3, kMeasures);
    PutPrefs(DocumentPrefs());
    Categories::PutCategory(document, {4, 4, u"Tempo Alterations", {1, 12, 0}});
    ASSERT_TRUE(simhost::UpdateLayout(document));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    // Select reaches only staff 2, so the selection through staff 3 is made by hand, and the steps
    // of Run follow.
    const EREGION selection{{0, 1, 1, 0}, {0, 3, 4, kEndOfMeasure}};
    ASSERT_TRUE(Host::Get().SetSelection(document, &selection));
    EREGION current{}, whole{};
    FX_GetCurERegions(&current, &whole, kHostInterfaceVersion);
    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kForceCreate);
    ASSERT_EQ(plugIn.Invoke(&current, &whole), 1);

    const std::vector<Count> counts = Counts(1);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].staff, 1);
    EXPECT_EQ(counts[1].staff, 2);
    EXPECT_EQ(counts[0].definition, counts[1].definition) << "one definition serves every staff";
}

TEST_F(YarrowenCommand, WithOwnNumbersOnEveryStaffEachStaffGetsTheCount) {
    // ownNumbersNonStandard keeps its default 1. One such staff among the selected ones is enough:
    // the five-line staff 1 gets its own count as well, from the same definition.
    score_records::PutStaff(document, 2, score_records::Staff(1)); // a one-line staff
    StoreOptions([](YarloConfig& options) {
        options.centreNumbers = 0;
        options.ownNumbersBetween = 0;
    });
    Run(Yarlo::kForceCreate, 2, 7);
    const std::vector<Count> counts = Counts(2);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].staff, 1);
    EXPECT_EQ(counts[1].staff, 2);
    EXPECT_EQ(counts[0].text, u"6");
    EXPECT_EQ(counts[0].definition, counts[1].definition);
}

TEST_F(YarrowenCommand, OnEachStaffTheCountStandsAboveTheTopLineByTheNumbersOffset) {
    score_records::PutStaff(document, 2, score_records::Staff(1)); // a one-line staff: own numbers
    StoreOptions([](YarloConfig& options) {
        options.centreNumbers = 0;
        options.ownNumbersBetween = 0;
        options.numberVertical = 20;
    });
    Run(Yarlo::kForceCreate, 2, 7);
    const std::vector<Count> counts = Counts(2);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].vertical, -20) << "top line 0, less the number's offset";

    Yarlo check(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    // A new object must find the category the run made in the document, so this also shows that
    // the category was stored.
    ASSERT_TRUE(check.LoadCreateMarkingCategory(0));
    const std::vector<int16_t> positioning(check.Category().positioning, check.Category().positioning + 6);
    EXPECT_EQ(positioning, (std::vector<int16_t>{1, 5, 0, 3, 0, 0})) << "the new category's positioning";
}

TEST_F(YarrowenCommand, NoNumbersHidesTheHostsNumberAndPlacesNone) {
    StoreOptions([](YarloConfig& options) {
        options.centreNumbers = 0;
        options.noNumbers = 1;
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
    });
    Run(Yarlo::kForceCreate, 1, 4);
    // One above the count of 4, the same as when the plug-in places its own numbers, but here
    // nothing takes the host's number's place.
    EXPECT_EQ(StoredRests()[1].threshold, 5);
    EXPECT_TRUE(Counts(1).empty());
}

TEST_F(YarrowenCommand, RunningAgainReplacesTheCountsInsteadOfAddingMore) {
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 1, 4);
    // The second run starts at the same measure and covers more. The old 4 must be gone, leaving a
    // single 6, because the counts of the selection are removed along with its rests.
    Run(Yarlo::kForceCreate, 1, 6);
    const std::vector<Count> counts = Counts(1);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].text, u"6");
}

// ---- Delete and refresh ----

TEST_F(YarrowenCommand, DeleteRemovesTheSelectionsRestsAndCounts) {
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 1, 4);
    // A rest without a count expression, written directly. Delete has to remove it as well as the
    // counted rest in 1 to 4.
    PutRest(7, 9);
    ASSERT_EQ(Counts(1).size(), 1u);
    EXPECT_EQ(Run(Yarlo::kDelete, 1, 9), 1);
    EXPECT_TRUE(StoredSpans().empty());
    EXPECT_TRUE(Counts(1).empty());
}

TEST_F(YarrowenCommand, DeleteWithNothingToDeleteAnswersZeroAndChangesNothing) {
    StoreHostNumbered();
    // Run selects the same measures again. Selecting them before the snapshot keeps the selection
    // itself from showing as a difference.
    Select(1, 9);
    const nlohmann::json before = Snapshot();
    EXPECT_EQ(Run(Yarlo::kDelete, 1, 9), 0);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

TEST_F(YarrowenCommand, RefreshReshapesRestsInsideTheRegionAndLeavesThoseReachingOut) {
    StoreHostNumbered();
    // The width 300 differs from the options' 200. Refresh must keep it and take only the
    // appearance from the options, while create would set the options' width.
    PutRest(2, 4, 2, 300);
    PutRest(8, 11, 2, 300);
    StoreOptions([](YarloConfig& options) {
        options.symbolSpacing = 50;
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
        options.centreNumbers = 0;
    });
    EXPECT_EQ(Run(Yarlo::kRefresh, 1, 9), 1);
    // Three measures are two symbols, 2 + 1, so the ordinary spacing applies, now 50. The record
    // put above had 0 there.
    EXPECT_EQ(StoredRests()[2], (Rest{4, 300, 2, 50})) << "width kept, appearance from the options";
    EXPECT_EQ(StoredRests()[8], (Rest{11, 300, 2, 0})) << "reaches past the region: unchanged";
}

TEST_F(YarrowenCommand, RefreshRenumbersANumberedLoneMeasure) {
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 3, 3);
    ASSERT_EQ(Counts(3).size(), 1u);
    EDTMeasureSpec2014 record = score_records::GetMeasure(document, 3);
    // A lone measure has no rest record, so its count expression is what refresh goes by. The
    // width 123 would be replaced by 200 if refresh treated the measure as create does.
    record.width = 123;
    score_records::PutMeasure(document, 3, record);
    EXPECT_EQ(Run(Yarlo::kRefresh, 1, 6), 1);
    const std::vector<Count> counts = Counts(3);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].text, u"1");
    EXPECT_EQ(score_records::GetMeasure(document, 3).width, 123) << "its own width is kept";
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(3)));
}

// ---- Questions before a command ----

TEST_F(YarrowenCommand, CancellingTheAutomaticUpdateQuestionChangesNothing) {
    StoreHostNumbered();
    // The automatic update has to be on for the question to be asked. It is switched on before the
    // snapshot, so the comparison also proves that Cancel leaves it on.
    ASSERT_TRUE(TaviMultiMeasRestPrefs::SetAutoUpdate(1));
    Select(1, 6);
    const nlohmann::json before = Snapshot();
    Host::Get().ScriptAlertAnswers({TaviAlert::kCancel});
    EXPECT_EQ(Run(Yarlo::kCreate, 1, 6), 0);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

TEST_F(YarrowenCommand, AnsweringYesSwitchesTheAutomaticUpdateOffAtTheCreateCommandsStart) {
    struct Case {
        twobyte command;
        twobyte autoUpdateAfter;
    };
    // Both commands are answered Yes and make the same rest. Only create turns the automatic
    // update off; after force create it is still on.
    for (const Case& c : {Case{Yarlo::kCreate, 0}, Case{Yarlo::kForceCreate, 1}}) {
        SCOPED_TRACE(c.command);
        FreshScore();
        StoreHostNumbered();
        ASSERT_TRUE(TaviMultiMeasRestPrefs::SetAutoUpdate(1));
        Host::Get().ScriptAlertAnswers({TaviAlert::kYes});
        EXPECT_EQ(Run(c.command, 1, 6), 1);
        EXPECT_EQ(StoredSpans(), (std::map<int, int>{{1, 6}}));
        EXPECT_EQ(TaviMultiMeasRestPrefs::AutoUpdateSelected(), c.autoUpdateAfter);
    }
}

// The switch-off the user asked for is kept even when the selection is too short for a rest.
TEST_F(YarrowenCommand, TheAutomaticUpdateStaysOffWhenCreateMakesNoRest) {
    StoreHostNumbered();
    ASSERT_TRUE(TaviMultiMeasRestPrefs::SetAutoUpdate(1));
    Host::Get().ScriptAlertAnswers({TaviAlert::kYes});
    // One measure is below the numbering threshold of 2, so the walk makes nothing and the
    // switch-off is all that is left of the command.
    Run(Yarlo::kCreate, 3, 3);
    EXPECT_EQ(StoredSpans(), (std::map<int, int>{}));
    EXPECT_EQ(TaviMultiMeasRestPrefs::AutoUpdateSelected(), 0);
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u) << "the switch-off can be undone";
}

TEST_F(YarrowenCommand, CentringInADocumentWithPartsAsksAndOnlyYesGoesOn) {
    StoreOptions([](YarloConfig& options) {
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
    });
    // centreNumbers keeps its default 1. Centring together with a part in the document is what
    // brings the question up, so the part is added before the snapshot.
    Host::Get().AddPart(document, "Flute");
    Select(1, 4);
    const nlohmann::json before = Snapshot();
    user.button = 2; // No
    EXPECT_EQ(Run(Yarlo::kForceCreate, 1, 4), 0);
    // Proves that the 0 came from the answer No and not from an earlier exit without a question.
    EXPECT_EQ(user.asked, 1);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    user.button = 1; // Yes
    EXPECT_EQ(Run(Yarlo::kForceCreate, 1, 4), 1);
    EXPECT_EQ(StoredSpans(), (std::map<int, int>{{1, 4}}));
}

// ---- The document record naming a count definition ----

TEST_F(YarrowenCommand, ADefinitionNamedByTheDocumentRecordMovesIntoTheCategoryAndTheRecordIsRetired) {
    StoreHostNumbered();
    // An expression outside the count category, named only by the document record put next. It
    // must keep its number while its category changes, so it is loaded by that same number
    // afterwards.
    const utwobyte number = Categories::Definition(u"5");
    Yarlo owner(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(&owner, Yarlo::kBaseID, Yarlo::kMovedDefinitionKey, &number,
                                                     sizeof number));
    Run(Yarlo::kCreate, 1, 4);
    TaviTextExpression definition(number);
    ASSERT_TRUE(definition.Load());
    Yarlo check(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    ASSERT_TRUE(check.LoadCreateMarkingCategory(0));
    EXPECT_EQ(definition.GetCategoryID(), check.Category().GetID());
    utwobyte left = 0;
    // A size of 0 means that no record is left. If it stayed, later runs would move the definition
    // again.
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(Yarlo::kBaseID, Yarlo::kMovedDefinitionKey, &left, sizeof left), 0u);
}

// A record naming a definition the document lacks is retired all the same and stops nothing.
TEST_F(YarrowenCommand, ADocumentRecordNamingAMissingDefinitionIsRetiredAndTheRestsAreMade) {
    StoreHostNumbered();
    const utwobyte missing = 999;
    Yarlo owner(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(&owner, Yarlo::kBaseID, Yarlo::kMovedDefinitionKey, &missing,
                                                     sizeof missing));
    EXPECT_EQ(Run(Yarlo::kCreate, 1, 4), 1);
    EXPECT_EQ(StoredSpans(), (std::map<int, int>{{1, 4}}));
    EXPECT_TRUE(AlertTexts().empty());
    utwobyte left = 0;
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(Yarlo::kBaseID, Yarlo::kMovedDefinitionKey, &left, sizeof left), 0u);
}

// ---- Measure-number region numbers centred over a rest ----

TEST_F(YarrowenCommand, RegionNumbersAreCentredOverTheRestWhenTheRegionAsksForIt) {
    struct Case {
        const char* name;
        uint16_t settings, justification, restFlags;
        bool existing, placed;
        int16_t xdisp;
    };
    // Start and end adjustments -6 and 10 add 4 unless the rest is drawn with symbols; the
    // region's rest displacement 10 is added. Nothing to add on a five-line staff: no new record.
    const std::vector<Case> cases = {
        {"a bar", 0x0600, 0x0080, 0, false, true, 14},
        {"symbols", 0x0600, 0x0080, kMMRestUseSymbols, false, false, 0},
        {"symbols over a number of the staff", 0x0600, 0x0080, kMMRestUseSymbols, true, true, 10},
        {"settings bit missing", 0x0200, 0x0080, 0, false, false, 0},
        {"justification bit missing", 0x0600, 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        EDTMeasNumberRegion25_4 region{};
        region.startMeas = 1;
        // The region's end is exclusive too, so this covers the whole score.
        region.endMeas = kMeasures + 1;
        region.regionID = 7;
        region.scoreView.settings = c.settings;
        region.scoreView.justification = c.justification;
        // For the bar the sum is -6 + 10 + 10 = 14. With symbols the two adjustments drop out and
        // only the 10 is left, which is written when the staff already has a record but does not
        // create one.
        region.scoreView.mmRestXdisp = 10;
        score_records::Put(document, tag::MeasNumberRegion, Key(1), region);
        if (c.existing) {
            EDTMeasNumberSeparate25_4 own{};
            own.regionID = 7;
            // A value no case can produce. The expected 10 shows that the old displacement is
            // replaced; adding to it would give 109.
            own.xdisp = 99;
            for (uint16_t staff : {1, 2})
                score_records::Put(document, tag::MeasNumberSeparate, Key(staff, 1), own);
        }
        StoreOptions([&](YarloConfig& options) {
            // The bits decide between a bar and symbols here. centreNumbers keeps its default 1,
            // because without centring no number would be moved.
            options.flags = c.restFlags;
            options.ownNumbersBetween = 0;
            options.ownNumbersNonStandard = 0;
        });
        Run(Yarlo::kForceCreate, 1, 4);
        ASSERT_EQ(StoredSpans(), (std::map<int, int>{{1, 4}}));
        for (uint16_t staff : {1, 2}) {
            SCOPED_TRACE(staff);
            ASSERT_EQ(Has(document, tag::MeasNumberSeparate, Key(staff, 1)), c.placed);
            if (!c.placed) continue;
            const auto number = Get<EDTMeasNumberSeparate25_4>(document, tag::MeasNumberSeparate, Key(staff, 1));
            EXPECT_EQ(number.regionID, 7);
            EXPECT_EQ(number.xdisp, c.xdisp);
            EXPECT_EQ(number.ydisp, 0) << "a standard staff keeps its vertical offset";
        }
    }
}

// ---- Failures ----

TEST_F(YarrowenCommand, ARestThatCannotBeStoredStopsTheWalkShowsTheErrorAndChangesNothing) {
    StoreHostNumbered();
    Select(1, 8);
    const nlohmann::json before = Snapshot();
    // The host refuses to create rest records, so the first rest of the walk already fails. The
    // whole edit must then be undone, which the snapshot comparison checks.
    Host::Get().FailCall("FX_CreateEData", tag::MultimeasureRest);
    EXPECT_EQ(Run(Yarlo::kCreate, 1, 8), 0);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"TaviEnigmaData::Create: The record 'O\x02"
                                                     "XI' could not be created."})
        << "the first error, shown once: the walk stopped";
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

TEST_F(YarrowenCommand, ACommandNumberBeyondTheCommandsIsReportedAndDoesNothing) {
    StoreHostNumbered();
    Select(1, 4);
    const nlohmann::json before = Snapshot();
    // Derived to set the command index and call DoPlugIn directly. Given to the constructor and
    // Invoke, a number past the commands would be taken for a saved setting and not reach this
    // check in the same way.
    struct Probe : Yarlo {
        using Yarlo::Yarlo;
        twobyte Run() {
            m_commandIndex = 9;
            return DoPlugIn(nullptr, nullptr);
        }
    };
    Probe plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    plugIn.ReadConfig();
    EXPECT_EQ(plugIn.Run(), 0);
    EXPECT_EQ(AlertTexts(),
              std::vector<std::string>{"virtual tbool Yarlo::DoPlugIn(EREGION *, EREGION *): Invalid menu option [9]"});
    EXPECT_EQ(Tavi::pException, nullptr) << "shown at once";
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

TEST_F(YarrowenCommand, CreateWritesTheOptionsIntoTheDocumentWhenAsked) {
    StoreOptions([](YarloConfig& options) {
        options.restWidth = 333;
        // Lets create write the options back into the document's own preferences. The width 333
        // differs from the stored 200, so it shows up there as well as in the rest. The shape has
        // no field in the options and must survive the write.
        options.writePrefs = 1;
        options.ownNumbersBetween = 0;
        options.ownNumbersNonStandard = 0;
        options.centreNumbers = 0;
    });
    Run(Yarlo::kCreate, 1, 4);
    const auto prefs = Get<CurrMultiMeasRestPrefs>(document, tag::MultiMeasRestPrefs, Key(0));
    EXPECT_EQ(prefs.measWidth, 333);
    EXPECT_EQ(prefs.shapeID, 3) << "the shape stays the document's";
    EXPECT_EQ(StoredRests()[1].width, 333);
}

// ---- The dialog and the commands ----

TEST_F(YarrowenCommand, TheCommandsRunWithoutTheDialogAndTheDialogCommandShowsItUnlessASavedSettingSkipsIt) {
    // The dialog command shows the dialog unless a saved setting is used and skipOptions is set.
    // The other commands work the other way round: they show it only when skipOptions is set.
    struct Case {
        twobyte command, savedSetting, skipOptions;
        bool shown;
    };
    struct Probe : Yarlo {
        using Yarlo::Yarlo;
        twobyte Ask(twobyte savedSetting, twobyte skipOptions) {
            m_savedSettingIndex = savedSetting;
            m_skipOptions = skipOptions;
            return DoDialog(nullptr, nullptr);
        }
        // Stands in for the real dialog. It counts the call and answers 1, as if the user had
        // accepted.
        twobyte RunDialog() override {
            ++shown;
            return 1;
        }
        int shown = 0;
    };
    const std::vector<Case> cases = {
        {Yarlo::kOptions, 0, 0, true},  {Yarlo::kOptions, 0, 1, true}, {Yarlo::kOptions, 1, 1, false},
        {Yarlo::kOptions, 1, 0, true},  {Yarlo::kCreate, 0, 0, false}, {Yarlo::kCreate, 0, 1, true},
        {Yarlo::kRefresh, 0, 0, false}, {Yarlo::kDelete, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " saved " << c.savedSetting << " skip " << c.skipOptions);
        Probe plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, c.command);
        EXPECT_EQ(plugIn.Ask(c.savedSetting, c.skipOptions), 1);
        EXPECT_EQ(plugIn.shown, c.shown ? 1 : 0);
        // After DoDialog the flag tells whether the dialog was passed over, whatever it held
        // before: for kCreate it goes in as 0 and comes out as 1.
        EXPECT_EQ(plugIn.SkipOptions(), c.shown ? 0 : 1) << "options are written back only after the dialog";
    }
}

// ---- SMuFL digits ----

TEST_F(YarrowenCommand, WithASMuFLNumberFontTheCountIsWrittenInSMuFLDigits) {
    const uint16_t smufl = SMuFLFont();
    // Set before the first run, because the category takes its text font from this preference when
    // it is made.
    SetNumberFontPreference(smufl);
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 1, 12);
    const std::vector<Count> counts = Counts(1);
    ASSERT_EQ(counts.size(), 1u);
    // SMuFL digits start at U+E080, so 1 and 2 for a rest of 12 measures are U+E081 and U+E082.
    EXPECT_EQ(counts[0].text, u"\uE081\uE082");
}

// A number font whose name leads out of its own metadata folder is no SMuFL font, even where the
// file the name reaches holds metadata: the count keeps its plain digits.
TEST_F(YarrowenCommand, ANumberFontNamedLikeAPathIsNoSMuFLFont) {
    const std::filesystem::path fonts = std::filesystem::path(Home()) / "Library/Application Support/SMuFL/Fonts";
    // Putting the name Sub/Petaluma in for both folder and file leads exactly to the JSON file
    // made here. A plain check that the file exists would succeed, so only refusing such a name
    // keeps the count as 12.
    std::filesystem::create_directories(fonts / "Sub" / "Petaluma" / "Sub");
    std::ofstream(fonts / "Sub" / "Petaluma" / "Sub" / "Petaluma.json") << "{}";
    SetNumberFontPreference(simhost::DocumentServices::Get().AddFont(document, u"Sub/Petaluma"));
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 1, 12);
    const std::vector<Count> counts = Counts(1);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].text, u"12");
}

TEST_F(YarrowenCommand, PickingASMuFLNumberFontTurnsTheCountsIntoSMuFLDigits) {
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 1, 4);
    ASSERT_EQ(Counts(1).at(0).text, u"4");
    // Queued before the dialog method runs, which takes it as the user's choice in the font
    // picker.
    simhost::DocumentServices::Get().PushFontDialogAnswer({true, u"Petaluma", 0, 0});
    const uint16_t petaluma = SMuFLFont();

    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kOptions);
    plugIn.ReadConfig();
    // The dialog object is never shown; the test calls the handler behind the font button
    // directly.
    YarloDlg dialog(plugIn, YarloDlg::kResourceID, plugIn.PlugInName());
    EXPECT_EQ(dialog.OnUpdateNumberFont(), 1);

    // The dialog commits the font preference the category takes its font from; a later load of
    // that preference reads the font picked.
    TaviFont committed(Yarlo::kCategoryFontPreference);
    ASSERT_TRUE(committed.Load());
    EXPECT_EQ(committed.font, petaluma);
    EXPECT_TRUE(committed.IsSMuFL());

    // The placed count of 4 changes without another run of a command: its definition now holds
    // U+E080 + 4.
    EXPECT_EQ(Counts(1).at(0).text, u"\uE084");
    Yarlo check(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kCreate);
    ASSERT_TRUE(check.LoadCreateMarkingCategory(0));
    EXPECT_TRUE(check.IsSMuFL()) << "the category's text font is the one picked";
}

TEST_F(YarrowenCommand, CancellingTheFontPickerChangesNothing) {
    StoreOptions([](YarloConfig& options) { options.centreNumbers = 0; });
    Run(Yarlo::kForceCreate, 1, 4);
    const nlohmann::json before = Snapshot();
    Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, Yarlo::kOptions);
    plugIn.ReadConfig();
    YarloDlg dialog(plugIn, YarloDlg::kResourceID, plugIn.PlugInName());
    EXPECT_EQ(dialog.OnUpdateNumberFont(), 0) << "nothing scripted: the user cancels";
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

// ---- Menu items ----

std::u16string Text(const eUniChar16* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

TEST_F(YarrowenCommand, TheMenuListsTheDialogItemAndFourCommandsWithForceCreateNeedingASelection) {
    const std::u16string prefix = Text(TaviUtil::ZEPH_MenuItemPrefix(Yarlo::kBaseID, "6.10", 0).GetText());
    for (int index = 0; index <= 4; ++index) {
        SCOPED_TRACE(index);
        FINALEMENUITEM_UTF16 item{};
        // All bits are set beforehand, so finding the dialog bit clear proves that the enumeration
        // clears it and did not just leave it alone.
        item.flags = 0xFF;
        ASSERT_EQ(YarrowenEnumerate(index, &item), 1);
        const std::u16string text = Text(item.menuText);
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << "every item carries the prefix";
        EXPECT_EQ(Text(item.menuText2), text);
        EXPECT_EQ(item.flags & kMenuItemOpensDialog, 0) << "the dialog bit is never set";
        EXPECT_EQ(item.value768, index == Yarlo::kForceCreate ? 1 : 0);
        EXPECT_EQ(item.value770, index == Yarlo::kForceCreate ? 1 : 0);
        if (index == 0) {
            EXPECT_EQ(text, prefix + u"...");
        }
    }
    // Indexes 0 to 4 are the built-in items and saved settings follow from 5, so with none saved
    // the list ends here.
    FINALEMENUITEM_UTF16 item{};
    EXPECT_EQ(YarrowenEnumerate(5, &item), 0) << "no saved setting";
}

TEST_F(YarrowenCommand, ASavedSettingItemIsMarkedForASelectionWhenItForceCreates) {
    for (int16_t force : {0, 1}) {
        SCOPED_TRACE(force);
        Yarlo plugIn(Host::Get().MainWindow(), Yarlo::kBaseID, 0);
        plugIn.ReadConfig();
        plugIn.Config().forceCreate = force;
        SavedSettingPtr saved(YarloConfig::kSize);
        const std::u16string name = force == 0 ? u"Plain" : u"Forced";
        saved.SetName(reinterpret_cast<const eUniChar16*>(name.c_str()));
        std::memcpy(saved.Options(), &plugIn.Config(), YarloConfig::kSize);
        // The two settings go into files with successive numbers and both stay, so the second pass
        // finds its own as item 6, after the first one at 5.
        ASSERT_TRUE(saved.PutToFile(twobyte(Yarlo::kBaseID + 1 + force), 1));
        FINALEMENUITEM_UTF16 item{};
        ASSERT_EQ(YarrowenEnumerate(5 + force, &item), 1);
        EXPECT_EQ(item.value768, force);
        // Set for both settings, unlike value768, which follows forceCreate. Among the built-in
        // items the two fields are set or clear together.
        EXPECT_EQ(item.value770, 1);
        EXPECT_NE(Text(item.menuText).find(force == 0 ? u"Plain" : u"Forced"), std::u16string::npos);
    }
}

} // namespace
