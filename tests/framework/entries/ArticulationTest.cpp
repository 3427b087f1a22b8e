// Articulations: marks on entries, their definitions and metatools; comparison within and across
// documents, copies into another document with definitions, shapes and fonts, serialization, and
// the stem-length question.
#include "ArticulationFixture.h"

#include "entries/TaviEntryPartFieldDetail.h"
#include "markings/TaviFont.h"
#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviVarString.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <functional>
#include <utility>

namespace articulations {
namespace {

using simhost::Host;

// ---- Definition rules ----

TEST_F(ArticulationTest, ManualAndStemLengthRulesOfADefinition) {
    // Each row sets four fields and a host version, then checks both answers. A stem-length change
    // needs three things at once: the low four bits of options equal to 13, a nonzero first or
    // second offset, and a host from 0x1A000000 on. For example, 0x010D & 0x000F is 13, so offset
    // 6 counts, while 0x000C gives 12 and the same offset is ignored.
    struct Case {
        const char* sentence;
        uint16_t options;
        uint16_t flags;
        // Goes into autoVertMode, which has two readings. With options 0 a value of 3 is an
        // automatic vertical mode, while with options 0x000D a value of 4 serves as the first
        // offset and changes the stem length.
        int16_t autoVert;
        int16_t stemOffset;
        // The rows that use kHostInterfaceVersion and expect a stem-length change hold only while
        // that constant is at least 0x1A000000.
        ufourbyte host;
        bool manual;
        bool stemLength;
    } cases[] = {
        {"nothing automatic", 0x0000, 0x0000, 0, 0, kHostInterfaceVersion, true, false},
        {"kept options and the kept flag are still manual", 0x6000, 0x0001, 0, 0, kHostInterfaceVersion, true, false},
        {"a placement mode is automatic", 0x0001, 0x0000, 0, 0, kHostInterfaceVersion, false, false},
        {"a shape flag is not manual", 0x0000, 0x0002, 0, 0, kHostInterfaceVersion, false, false},
        {"an automatic vertical mode", 0x0000, 0x0000, 3, 0, kHostInterfaceVersion, false, false},
        {"mode 13 with the first offset", 0x000D, 0x0000, 4, 0, kHostInterfaceVersion, false, true},
        {"mode 13 with the second offset", 0x000D, 0x0000, 0, -6, kHostInterfaceVersion, false, true},
        {"mode 13 with an option above the nibble", 0x010D, 0x0000, 0, 6, kHostInterfaceVersion, false, true},
        {"mode 13 without an offset", 0x000D, 0x0000, 0, 0, kHostInterfaceVersion, false, false},
        {"another mode with an offset", 0x000C, 0x0000, 0, 6, kHostInterfaceVersion, false, false},
        {"an older host knows no stem-length offsets", 0x000D, 0x0000, 0, 6, 0x19FFFFFF, false, false},
        {"the first host that knows them", 0x000D, 0x0000, 0, 6, 0x1A000000, false, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        // Set anew for each row, because the answers depend on it and the row before may have left
        // an older host. The fixture's TearDown puts the saved version back.
        Tavi::FinaleVersion = each.host;
        TaviArticulationDefinition definition(1);
        definition.options = each.options;
        definition.flags = each.flags;
        definition.autoVertMode = each.autoVert;
        definition.stemOffset = each.stemOffset;
        EXPECT_EQ(bool(definition.IsFullyManual()), each.manual);
        EXPECT_EQ(bool(definition.ChangesStemLength()), each.stemLength);
        // After this call the option and flag bits outside the two kept masks are gone. The
        // automatic vertical mode must go as well: in the row where autoVert is 3 it is the sole
        // reason for not being manual, and IsFullyManual has to answer true afterwards.
        definition.MakeFullyManual();
        EXPECT_TRUE(definition.IsFullyManual());
        EXPECT_EQ(definition.options & ~kArticManualOptionsKept, 0);
        EXPECT_EQ(definition.options & kArticManualOptionsKept, each.options & kArticManualOptionsKept);
        EXPECT_EQ(definition.flags, each.flags & kArticFlagKept);
        EXPECT_EQ(definition.stemOffset, each.stemOffset) << "the second offset is not an automatic option";
    }
}

TEST_F(ArticulationTest, ADefinitionMadeFromACharacterAndAFontUsesThemForBothPlacements) {
    // The document is needed at the end, where Commit numbers the definition among the records of
    // this document.
    Host::Get().NewDocument("Fonts");
    TaviFont font(0);
    font.font = 7;
    font.size = 18;
    font.effects = TaviFont::kBold;
    TaviArticulationDefinition definition(0xE4A0, font);
    // The constructor reads nothing from the document. The definition keeps the number kNewRecord
    // until Commit gives it a real one, and it does not count as loaded.
    EXPECT_EQ(definition.GetCmper1(), TaviEnigmaData::kNewRecord);
    EXPECT_FALSE(definition.IsLoaded());
    EXPECT_EQ(definition.mainChar, 0xE4A0u);
    EXPECT_EQ(definition.flipChar, 0xE4A0u);
    TaviFont main(0), flip(0);
    definition.GetMainFont(main);
    definition.GetFlipFont(flip);
    // One font was passed in, so both placements have to give back its number, size and effects.
    for (const TaviFont* each : {&main, &flip}) {
        EXPECT_EQ(each->font, 7);
        EXPECT_EQ(each->size, 18);
        EXPECT_EQ(each->effects, TaviFont::kBold);
    }

    // The flipped font is first made to differ from the main one, so SetAllFontInfoTo cannot pass
    // by writing one placement and leaving the other. The object flip still holds 7 and 18 from
    // above, so values left over from the first reading would show too.
    definition.flipFont = 2;
    definition.flipSize = 9;
    font.font = 3;
    font.size = 11;
    font.effects = 0;
    definition.SetAllFontInfoTo(font);
    definition.GetFlipFont(flip);
    EXPECT_EQ(flip.font, 3);
    EXPECT_EQ(flip.size, 11);
    EXPECT_EQ(flip.effects, 0);
    EXPECT_EQ(definition.mainFont, 3);
    EXPECT_EQ(definition.mainSize, 11);

    ASSERT_TRUE(definition.Commit());
    EXPECT_EQ(definition.GetCmper1(), 1) << "the first definition of the document";
}

// ---- Comparison ----

TEST_F(ArticulationTest, LooseComparisonLooksAtTheSymbolsAndExactAtEveryField) {
    Host::Get().NewDocument("Compare");
    const EDTArticulationDefinition25_6 base = CharDefinition(0x2E);
    // Each row changes one field in a copy of base. The loose comparison notices the option word,
    // the symbol bits of flags and the two characters. The exact one also notices sizes, effects,
    // further options, the automatic vertical mode and the other flag bits. A row that is equal
    // exactly is equal loosely too.
    struct Case {
        const char* sentence;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(EDTArticulationDefinition25_6&);
        bool loose;
        bool exact;
    } cases[] = {
        {"identical", [](EDTArticulationDefinition25_6&) {}, true, true},
        {"another size", [](EDTArticulationDefinition25_6& d) { d.mainSize = 30; }, true, false},
        {"other flipped effects", [](EDTArticulationDefinition25_6& d) { d.flipEfx = 2; }, true, false},
        {"another further option", [](EDTArticulationDefinition25_6& d) { d.options38[5] = 1; }, true, false},
        {"another automatic vertical mode", [](EDTArticulationDefinition25_6& d) { d.autoVertMode = 2; }, true, false},
        {"a flag outside the symbol bits", [](EDTArticulationDefinition25_6& d) { d.flags = 0x0010; }, true, false},
        {"the bytes after the last option do not count", [](EDTArticulationDefinition25_6& d) { d.reserved52[0] = 9; },
         true, true},
        {"another option word", [](EDTArticulationDefinition25_6& d) { d.options = 0x0103; }, false, false},
        {"the kept flag is a symbol bit", [](EDTArticulationDefinition25_6& d) { d.flags = 0x0001; }, false, false},
        {"another main character", [](EDTArticulationDefinition25_6& d) { d.mainChar = 0x3E; }, false, false},
        {"another flipped character", [](EDTArticulationDefinition25_6& d) { d.flipChar = 0x3E; }, false, false},
    };
    // The cache belongs to the current document, so both definitions are compared by the rules
    // that hold within one document.
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        // The two numbers differ on purpose. The identical row still expects equality, so a
        // definition's own number takes no part in either comparison.
        TaviArticulationDefinition mine(1), theirs(2);
        // Assigning through the record base copies the stored fields and leaves the number and the
        // other members of the class as they are.
        static_cast<EDTArticulationDefinition25_6&>(mine) = base;
        static_cast<EDTArticulationDefinition25_6&>(theirs) = base;
        each.change(theirs);
        EXPECT_EQ(bool(mine.IsSame(theirs, cache)), each.loose);
        EXPECT_EQ(bool(mine.IsSameExact(theirs, cache)), each.exact);
        EXPECT_EQ(bool(theirs.IsSame(mine, cache)), each.loose) << "the other way round";
    }
}

// The source definition is cached while its document is current. Afterwards the target is current,
// and the source is reached through the cache. Shape 4 of the source and shape 2 of the target
// carry the same look byte, 11, while shape 3 of the target carries 12.
TEST_F(ArticulationTest, ShapeSymbolsAreComparedByNumberInADocumentAndByDrawingAcrossDocuments) {
    const int16_t source = Host::Get().NewDocument("Source");
    PutShape(source, 4, 11);
    EDTArticulationDefinition25_6 drawn = CharDefinition(0);
    drawn.flags = kArticMainIsShape | kArticFlipIsShape;
    drawn.mainShape = 4;
    drawn.flipShape = 4;
    PutDefinition(source, 1, drawn);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    TaviArticulationDefinition cached(1);
    // Has to run before the target is made, since Load reads definition 1 from the current
    // document.
    ASSERT_TRUE(cached.Load());
    ASSERT_TRUE(cached.CacheThis(cache, 1, 0));

    const int16_t target = Host::Get().NewDocument("Target");
    PutShape(target, 2, 11); // draws the same under another number
    PutShape(target, 3, 12); // draws something else
    struct Case {
        const char* sentence;
        int16_t mainShape;
        int16_t flipShape;
        bool same;
    } cases[] = {
        {"both shapes draw the same", 2, 2, true},
        {"the main shape draws something else", 3, 2, false},
        {"the flipped shape draws something else", 2, 3, false},
    };
    // Each case under its own number: the cache remembers a definition found to be the copy.
    utwobyte number = 5;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        EDTArticulationDefinition25_6 local = drawn;
        local.mainShape = each.mainShape;
        local.flipShape = each.flipShape;
        // The number is raised before use, so the three cases are stored as definitions 6, 7 and
        // 8.
        PutDefinition(target, ++number, local);
        TaviArticulationDefinition mine(number), theirs(1);
        // The test loads neither definition, so CheckIsSame has to read both. The source's
        // document ID sends it to the cache for definition 1; without the ID it would look in the
        // target, which has no definition 1.
        theirs.SetDocumentID(source);
        EXPECT_EQ(bool(mine.CheckIsSame(theirs, cache)), each.same);
    }

    TaviEnigmaCache local = TaviEnigmaCache::ForCurrentDocument();
    TaviArticulationDefinition four(1), two(2);
    static_cast<EDTArticulationDefinition25_6&>(four) = drawn;
    static_cast<EDTArticulationDefinition25_6&>(two) = drawn;
    // Now 4 stands against 2, the same pair of numbers that counted as equal in the first case
    // above. Both definitions belong to the current document here, so the drawings are not
    // consulted and the differing numbers decide.
    two.mainShape = 2;
    EXPECT_FALSE(four.IsSame(two, local)) << "within a document only the numbers count";
}

// The same font name gets different numbers in the two documents. Exact comparison has to look up
// both names, since comparing the stored numbers would call the equal fonts different.
TEST_F(ArticulationTest, ExactComparisonAcrossDocumentsComparesFontsByName) {
    const int16_t source = Host::Get().NewDocument("Source");
    const uint16_t sourceFont = simhost::DocumentServices::Get().AddFont(source, u"Sonata");
    EDTArticulationDefinition25_6 record = CharDefinition(0x2E, int16_t(sourceFont));
    PutDefinition(source, 1, record);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    TaviArticulationDefinition cached(1);
    // The && keeps a definition that failed to load from being put into the cache.
    ASSERT_TRUE(cached.Load() && cached.CacheThis(cache, 1, 0));

    const int16_t target = Host::Get().NewDocument("Target");
    // Another font is added first so that Sonata gets a later number here than in the source. The
    // assertion below stops the test if the numbers agree after all, because it would then prove
    // nothing about names.
    simhost::DocumentServices::Get().AddFont(target, u"Another");
    const uint16_t targetFont = simhost::DocumentServices::Get().AddFont(target, u"Sonata");
    ASSERT_NE(targetFont, sourceFont) << "the test needs the name under another number";
    record.mainFont = record.flipFont = int16_t(targetFont);
    PutDefinition(target, 1, record);
    TaviArticulationDefinition mine(1), theirs(1);
    ASSERT_TRUE(mine.Load());
    // The document ID comes before the lookup, because definition 1 exists in both documents and
    // the one from the source is wanted.
    theirs.SetDocumentID(source);
    EDataID copiedTo{};
    twobyte copied = 0;
    ASSERT_TRUE(theirs.LoadFromCache(cache, copiedTo, copied));
    EXPECT_TRUE(mine.IsSameExact(theirs, cache));
    // Just the main font changes and the flipped font stays Sonata, so one differing font is
    // enough to make the exact comparison fail.
    record.mainFont = int16_t(simhost::DocumentServices::Get().AddFont(target, u"Another"));
    PutDefinition(target, 2, record);
    TaviArticulationDefinition otherFont(2);
    ASSERT_TRUE(otherFont.Load());
    EXPECT_FALSE(otherFont.IsSameExact(theirs, cache));
    EXPECT_TRUE(otherFont.IsSame(theirs, cache)) << "the loose comparison ignores fonts";
}

// ---- Marks ----

TEST_F(ArticulationTest, ANewMarkIsFlaggedForTheHostOnlyFromHostsThatKnowTheWord) {
    const int16_t doc = OpenNamed();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    // The two versions lie on either side of the limit: 0x1A000000 is the first host that knows
    // the word, and 0x19FFFFFF is the last value below it. Both rounds add a mark to the same
    // entry.
    for (const ufourbyte host : {ufourbyte(0x1A000000), ufourbyte(0x19FFFFFF)}) {
        Tavi::FinaleVersion = host;
        // The increment -1 means that the mark has no place on the entry yet. Commit appends it,
        // and GetInci then tells where it went.
        TaviArticulation mark(entry, -1);
        mark.SetDefinitionNumber(3);
        ASSERT_TRUE(mark.Commit(entry));
        EDTArticulation25_6 stored{};
        // Reads the stored record itself and not the mark object, so the check sees what Commit
        // wrote into the document.
        ASSERT_TRUE(
            entry.LoadEntryDetail(tag::Articulation, mark.GetInci(), &stored, sizeof stored, kHostInterfaceVersion));
        const int16_t word = stored.hostMarker;
        EXPECT_EQ(word, host > 0x19FFFFFF ? -1 : 0) << std::hex << host;
        EXPECT_EQ(stored.definition, 3);
    }
    // Commit also sets the flag in the entry that says it carries articulations.
    EXPECT_TRUE(entry.GetFlags() & kEntryArticulations);
}

TEST_F(ArticulationTest, LoadForDefFindsTheFirstMarkOfTheDefinition) {
    const int16_t doc = OpenNamed();
    TaviTGFPtr frame(1, 1, 0, doc);
    // The marks are appended in order: definition 4 at increment 0, then definition 9 at
    // increments 1 and 2. A search for 9 must therefore stop at 1.
    TaviEntryPtr entry = frame.Entry(0);
    AddMark(entry, 4);
    AddMark(entry, 9);
    AddMark(entry, 9);
    TaviArticulation mark(entry, -1);
    ASSERT_TRUE(mark.LoadForDef(9));
    EXPECT_EQ(mark.GetInci(), 1);
    ASSERT_TRUE(mark.LoadForDef(4));
    EXPECT_EQ(mark.GetInci(), 0);
    // The search before this one left the mark loaded. A search that finds nothing has to undo
    // that, or the caller would go on with the data of definition 4.
    EXPECT_FALSE(mark.LoadForDef(5));
    EXPECT_FALSE(mark.IsLoaded());

    // Entry 2 is the half rest of the fixture's score, and no mark has been put on it.
    TaviArticulation onRest(frame.Entry(2), -1);
    EXPECT_FALSE(onRest.LoadForDef(4)) << "an entry without marks";
}

TEST_F(ArticulationTest, CopyAttributesKeepsTheHostWordAndOnRequestTheDefinition) {
    const int16_t doc = OpenNamed();
    TaviTGFPtr frame(1, 1, 0, doc);
    // Neither mark is committed, so the copying happens between the two objects and the document
    // stays out of it.
    TaviArticulation source(frame.Entry(0), -1), target(frame.Entry(1), -1);
    source.SetDefinitionNumber(6);
    // Fills the five values with 10 to 14, so a copy that stops early shows in values[4], which
    // must become 14.
    for (int16_t i = 0; i < 5; ++i)
        source.values[i] = int16_t(10 + i);
    // The two host words differ, 77 here and -1 in the target. If CopyAttributes took the word
    // along, the target would end with 77.
    source.hostMarker = 77;
    target.SetDefinitionNumber(2);
    target.hostMarker = -1;

    // With 1 as the second argument the target keeps its own definition, 2, and takes over the
    // values. With 0, as in the next call, it also takes definition 6.
    ASSERT_TRUE(target.CopyAttributes(source, 1));
    EXPECT_EQ(target.DefinitionNumber(), 2);
    EXPECT_EQ(target.values[4], 14);
    EXPECT_EQ(target.hostMarker, -1);
    ASSERT_TRUE(target.CopyAttributes(source, 0));
    EXPECT_EQ(target.DefinitionNumber(), 6);
    EXPECT_EQ(target.hostMarker, -1);
    // The identity key of a mark is its definition number, read as unsigned.
    EXPECT_EQ(target.IdentityKey(), 6u);
    // Definition 0 means that no definition is named. This alone makes the mark empty, although
    // its values are still filled.
    target.SetDefinitionNumber(0);
    EXPECT_TRUE(target.IsEmpty());
}

TEST_F(ArticulationTest, DeleteAnswersTrueAndDropsTheFlagWithTheLastMark) {
    const int16_t doc = OpenNamed();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    AddMark(entry, 4);
    // AddMark put its single mark at increment 0, so this addresses the entry's last mark.
    TaviArticulation mark(entry, 0);
    ASSERT_TRUE(mark.Load());
    EXPECT_TRUE(mark.Delete(entry));
    // The entry's flag has to follow its details. If it stayed set, the entry would claim
    // articulations that no longer exist.
    EXPECT_FALSE(entry.GetFlags() & kEntryArticulations);
    // The buffer is null because the answer alone matters: no detail may be found at increment 0.
    EXPECT_FALSE(entry.LoadEntryDetail(tag::Articulation, 0, nullptr, 14, kHostInterfaceVersion));
}

TEST_F(ArticulationTest, ARefusedDeleteStopsAClearInsteadOfRepeatingIt) {
    const int16_t doc = OpenNamed();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    AddMark(entry, 4);
    AddMark(entry, 5);
    // The 2 lets the first deletion through and refuses the second.
    Host::Get().FailCall("FX_DeleteEData", tag::Articulation, 2);
    TaviArticulation mark(entry, -1);
    twobyte changed = 0, deleted = 0;
    // A clear that ignored the refusal would find the same mark again and try without end. It has
    // to stop and report the failure, even though one mark is already gone.
    EXPECT_FALSE(mark.ClearDetail(entry, &changed, deleted));
    // The fault has to be lifted before the repeated clear further down, which is expected to
    // succeed.
    Host::Get().ClearFaults();
    // The marks began as definition 4 at increment 0 and definition 5 at increment 1. Once the
    // first is deleted the second moves down, so definition 5 is now found at 0.
    TaviArticulation left(entry, 0);
    ASSERT_TRUE(left.Load());
    EXPECT_EQ(left.DefinitionNumber(), 5) << "the first was deleted, the second refused";
    EXPECT_TRUE(entry.GetFlags() & kEntryArticulations);

    // The same mark object can be used again after the failure, and this time it removes the rest
    // together with the entry's flag.
    ASSERT_TRUE(mark.ClearDetail(entry, &changed, deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(entry.LoadEntryDetail(tag::Articulation, 0, nullptr, 14, kHostInterfaceVersion));
    EXPECT_FALSE(entry.GetFlags() & kEntryArticulations);
}

TEST_F(ArticulationTest, MarksAreTheSameByNumberInADocumentAndByTheirDefinitionsAcrossDocuments) {
    const int16_t source = OpenNamed();
    PutDefinition(source, 1, CharDefinition(0x2E));
    PutDefinition(source, 2, CharDefinition(0x3E));
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    AddMark(from, 1);
    AddMark(from, 2);
    TaviArticulation dot(from, 0), accent(from, 1);
    ASSERT_TRUE(dot.Load() && accent.Load());
    // This mark sits on another entry and is not committed. It equals the first mark because both
    // name definition 1; neither the entry nor the increment counts.
    TaviArticulation dotAgain(sourceFrame.Entry(1), -1);
    dotAgain.SetDefinitionNumber(1);
    EXPECT_TRUE(dotAgain.IsSame(dot));
    EXPECT_FALSE(dotAgain.IsSame(accent));

    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    // Caches the marks of this entry while the source is still current. The comparisons further
    // down need the definitions behind them as well.
    ASSERT_TRUE(TaviArticulation(from, -1).CacheEveryInci(cache));
    const int16_t target = OpenNamed();
    // The two symbols swap numbers in the target, so a comparison by number gives the wrong answer
    // in both checks below.
    PutDefinition(target, 1, CharDefinition(0x3E)); // the accent under the dot's number
    PutDefinition(target, 2, CharDefinition(0x2E));
    TaviDoc(target).SetFinaleToThisDocument();
    // From here on, details built on this entry are read from the cache and not from the document.
    // The two marks below are therefore made after this line.
    from.SetCache(&cache);
    TaviArticulation cachedDot(from, 0), cachedAccent(from, 1);
    ASSERT_TRUE(cachedDot.IsFromCache());
    ASSERT_TRUE(cachedDot.Load() && cachedAccent.Load());
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviArticulation here(targetFrame.Entry(0), -1);
    here.SetDefinitionNumber(2);
    EXPECT_TRUE(here.IsSame(cachedDot)) << "another number, the same symbol";
    EXPECT_FALSE(here.IsSame(cachedAccent)) << "the same number, another symbol";
    TaviArticulation cachedEmpty(from, -1), emptyHere(targetFrame.Entry(1), -1);
    // Both marks have definition 0, so there is no definition to look up on either side. They are
    // equal, and the comparison must not leave a pending error, as the last line checks.
    EXPECT_TRUE(emptyHere.IsSame(cachedEmpty)) << "two marks naming no definition";
    EXPECT_FALSE(here.IsSame(cachedEmpty));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(ArticulationTest, CopyingAMarkIntoAnotherDocumentBringsItsDefinitionShapesAndFonts) {
    const int16_t source = OpenNamed();
    const uint16_t sourceFont = simhost::DocumentServices::Get().AddFont(source, u"Sonata");
    PutShape(source, 3, 21);
    PutShape(source, 4, 22);
    EDTArticulationDefinition25_6 drawn = CharDefinition(0x2E, int16_t(sourceFont));
    drawn.flags = kArticMainIsShape | kArticFlipIsShape;
    drawn.mainShape = 3;
    drawn.flipShape = 4;
    // The mark does not use this definition. It is here to show that the copy brings over the
    // named definition alone: the target ends with one, not two.
    PutDefinition(source, 1, CharDefinition(0x21));
    PutDefinition(source, 2, drawn);
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    AddMark(from, 2);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(TaviArticulation(from, -1).CacheEveryInci(cache));

    const int16_t target = OpenNamed();
    simhost::DocumentServices::Get().AddFont(target, u"Another");
    // Sonata comes second in the target, so its number can differ from the one in the source. The
    // copied definition has to carry the target's number.
    const uint16_t targetFont = simhost::DocumentServices::Get().AddFont(target, u"Sonata");
    // Occupies shape number 1, so the copied shapes have to be added beside an existing one. The
    // final count is 1 + 2 = 3.
    PutShape(target, 1, 99);
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    TaviArticulation sourceMark(from, -1), targetMark(to, -1);
    twobyte changed = 0;
    ASSERT_TRUE(targetMark.CopyDetail(sourceMark, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(changed, 1);
    // The copy changes the entry's flags, which belong to the frame. The frame is saved so that
    // the document holds the flag as well as the detail.
    ASSERT_TRUE(to.GetTGFPtr().SaveTGF());

    TaviArticulation copied(to, 0);
    ASSERT_TRUE(copied.Load());
    EXPECT_EQ(Definitions(target), 1u);
    TaviArticulationDefinition definition(utwobyte(copied.DefinitionNumber()));
    ASSERT_TRUE(definition.Load());
    EXPECT_EQ(definition.mainFont, int16_t(targetFont));
    EXPECT_EQ(definition.flipFont, int16_t(targetFont));
    EXPECT_EQ(definition.mainChar, 0x2Eu);
    // The numbers of the new shapes are left open. Each shape is recognised by its look byte,
    // which ShapeBytes stores as the third byte of the record: 21 for the main symbol and 22 for
    // the flipped one.
    for (const auto& [number, look] : {std::pair{definition.mainShape, 21}, std::pair{definition.flipShape, 22}}) {
        ASSERT_NE(number, 0);
        const auto bytes = Host::Get().GetRecord(target, tag::Shape, Key(utwobyte(number)));
        ASSERT_TRUE(bytes);
        EXPECT_EQ((*bytes)[2], look) << "shape " << number;
    }
    // Two different drawings must stay two records, and neither placement may end up with the
    // other's shape.
    EXPECT_NE(definition.mainShape, definition.flipShape);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::Shape), 3u);

    // A second copy finds the mark and the definition: nothing new is made.
    changed = 0;
    ASSERT_TRUE(targetMark.CopyDetail(sourceMark, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Definitions(target), 1u);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::Shape), 3u);
}

TEST_F(ArticulationTest, AMarkWithoutDefinitionCopiesNoDefinition) {
    const int16_t source = OpenNamed();
    // The source does have a definition, so a copy that took any definition at hand would show in
    // the target's count.
    PutDefinition(source, 1, CharDefinition(0x21));
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    const int16_t target = OpenNamed();
    TaviDoc(target).SetFinaleToThisDocument();
    TaviEntryPtr from = sourceFrame.Entry(0);
    from.SetCache(&cache);
    TaviArticulation empty(from, -1);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviArticulation mark(targetFrame.Entry(0), -1);
    // The target mark already names definition 5. Copying from a mark with definition 0 has to
    // succeed and leave that number alone.
    mark.SetDefinitionNumber(5);
    ASSERT_TRUE(mark.CopyDependentStructs(empty, cache, 0));
    EXPECT_EQ(mark.DefinitionNumber(), 5) << "nothing named, nothing taken";
    EXPECT_EQ(Definitions(target), 0u);
    EXPECT_TRUE(mark.CacheDependentStructs(cache)) << "number 0 caches nothing and succeeds";
}

TEST_F(ArticulationTest, AFailedShapeCopyFailsTheDefinitionCopy) {
    const int16_t source = Host::Get().NewDocument("Source");
    EDTArticulationDefinition25_6 drawn = CharDefinition(0);
    // Just the main symbol is flagged as a shape, so shape 8 is the one drawing that has to be
    // copied.
    drawn.flags = kArticMainIsShape;
    drawn.mainShape = 8; // never cached
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    Host::Get().NewDocument("Target");
    TaviArticulationDefinition from(1);
    static_cast<EDTArticulationDefinition25_6&>(from) = drawn;
    from.SetDocumentID(source);
    TaviArticulationDefinition copy(TaviEnigmaData::kNewRecord);
    // The definition takes its shape from the cache, which holds no shape 8. The failure has to
    // come back through the definition's own answer, with the cache's error left pending.
    EXPECT_FALSE(copy.CopyDependentStructs(from, cache, 0));
    EXPECT_EQ(PendingMessage(), "Source data not cached.");
}

TEST_F(ArticulationTest, CachingADefinitionCachesItsShapesAndFailsWhenAShapeCannotBeCached) {
    // Made first, so that the second document is the current one while the definition and its
    // shape are cached.
    const int16_t other = Host::Get().NewDocument("Other");
    const int16_t doc = Host::Get().NewDocument("Shapes");
    PutShape(doc, 3, 41);
    TaviArticulationDefinition definition(1);
    static_cast<EDTArticulationDefinition25_6&>(definition) = CharDefinition(0);
    // The flag decides which shape numbers are used. With the flipped flag alone, flipShape is
    // cached and mainShape is ignored.
    definition.flags = kArticFlipIsShape;
    definition.flipShape = 3;
    definition.mainShape = 9; // not drawn: the main symbol is a character
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    ASSERT_TRUE(definition.CacheDependentStructs(cache));
    // The definition's answer alone does not prove that the shape was stored, so the shape is
    // asked for in the cache directly.
    TaviShape cached(3);
    EDataID copiedTo{};
    twobyte copied = 0;
    EXPECT_TRUE(cached.LoadFromCache(cache, copiedTo, copied)) << "the flipped shape is cached";

    definition.flipShape = 5; // a shape that does not load is passed over
    EXPECT_TRUE(definition.CacheDependentStructs(cache));

    // Shape 3 is named again because it loads. Shape 5 would be passed over, and the call below
    // would succeed without reaching the wrong cache.
    definition.flipShape = 3;
    // This cache belongs to the other document while the shape is read from the current one.
    // Storing it there is refused, and the definition has to pass that failure on.
    TaviEnigmaCache wrong{TaviPartView(TaviDoc(other), 0)};
    EXPECT_FALSE(definition.CacheDependentStructs(wrong));
    EXPECT_EQ(PendingMessage(), "Wrong Enigma Document for Enigma Cache.");
}

// ---- Stem length ----

TEST_F(ArticulationTest, AnEntryChangesItsStemLengthThroughAnyOfItsMarks) {
    const int16_t doc = OpenNamed();
    EDTArticulationDefinition25_6 stem = CharDefinition(0x2E);
    // The mode alone does not change a stem length; it takes effect together with the nonzero
    // offset on the next line.
    stem.options = kArticStemLengthMode;
    stem.stemOffset = 12;
    PutDefinition(doc, 1, CharDefinition(0x21));
    PutDefinition(doc, 2, stem);
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr first = frame.Entry(0), second = frame.Entry(1);
    // The mark that changes the stem length comes second, so an answer based on the first mark
    // alone would be wrong.
    AddMark(first, 1);
    AddMark(first, 2);
    AddMark(second, 1);
    // A mark whose definition cannot be loaded counts as one that changes nothing. It must not
    // turn the answer for the entry to true.
    AddMark(second, 7); // names a definition that does not exist

    EXPECT_TRUE(first.HasStemLengthChangingArticulation()) << "the second mark changes it";
    EXPECT_FALSE(second.HasStemLengthChangingArticulation());
    EXPECT_FALSE(frame.Entry(2).HasStemLengthChangingArticulation()) << "a rest without marks";
    TaviArticulation mark(first, 1);
    ASSERT_TRUE(mark.Load());
    EXPECT_TRUE(mark.ChangesStemLength());

    // The stored data stays the same and just the host version drops below the limit. Both the
    // entry and the mark that is already loaded must now answer no, so the version is looked at on
    // every question.
    Tavi::FinaleVersion = 0x19FFFFFF;
    EXPECT_FALSE(first.HasStemLengthChangingArticulation());
    EXPECT_FALSE(mark.ChangesStemLength());
}

// ---- Descriptions ----

TEST_F(ArticulationTest, TheLocationNamesTheStaffAndThePointOfTheEntry) {
    const int16_t doc = OpenNamed();
    // Measure 2 holds two half notes. The second starts at 2048, which is two quarters of 1024
    // into the measure, and counting from 1 gives beat 3.
    TaviTGFPtr frame(1, 2, 0, doc);
    TaviEntryPtr entry = frame.Entry(1);
    AddMark(entry, 1);
    TaviArticulation mark(entry, 0);
    TaviVarStringUtf16 text;
    // The text is filled beforehand, so the length 0 below shows that the description of an
    // unloaded mark clears what was there.
    text.Cpy("old", 0);
    mark.GetLocationDescription(text, nullptr);
    EXPECT_EQ(text.Length(), 0u) << "nothing loaded";

    ASSERT_TRUE(mark.Load());
    mark.GetLocationDescription(text, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.GetText())), u"Flute - measure 2 beat 3");
    // The region names staff 2 and measure 1. The result takes the measure from it but keeps the
    // entry's own staff, Flute, and its beat 3.
    const TaviRegion elsewhere(2, 1);
    mark.GetLocationDescription(text, &elsewhere);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.GetText())), u"Flute - measure 1 beat 3")
        << "the given region's measure, the entry's position";
}

// ---- Metatools ----

TEST_F(ArticulationTest, MetatoolsAreTheSameByNumberInADocumentAndByDefinitionAcrossDocuments) {
    const int16_t source = Host::Get().NewDocument("Source");
    PutDefinition(source, 1, CharDefinition(0x2E));
    TaviArticulationMetatool sourceTool(3);
    sourceTool.value = 1;
    ASSERT_TRUE(sourceTool.Commit());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    // Cached while the source is current. The comparisons in the target further down rely on this
    // cache for the definition that the tool names.
    ASSERT_TRUE(sourceTool.CacheThis(cache, 1, 0));
    TaviEnigmaCache local = TaviEnigmaCache::ForCurrentDocument();
    // The tools have numbers 3, 4 and 5, but the definition they name decides: 4 equals 3 because
    // both name definition 1.
    TaviArticulationMetatool same(4), other(5);
    same.value = 1;
    other.value = 2;
    EXPECT_TRUE(same.IsSame(sourceTool, local));
    EXPECT_FALSE(other.IsSame(sourceTool, local));
    // A tool is fit to be serialized if its definition can be loaded. The source has definition 1
    // and no definition 2.
    EXPECT_TRUE(sourceTool.ValidForSerilization());
    EXPECT_FALSE(other.ValidForSerilization()) << "definition 2 does not exist";

    const int16_t target = Host::Get().NewDocument("Target");
    // The equal symbol, 0x2E, gets another number here, and the source's number 1 gets another
    // symbol. Equal and different pairs thus come out the opposite way from a comparison by
    // number.
    PutDefinition(target, 1, CharDefinition(0x3E));
    PutDefinition(target, 2, CharDefinition(0x2E));
    // The comparisons read the local definitions from the current document, so the test makes sure
    // that this is the target.
    ASSERT_EQ(TaviDoc::Current().GetDocumentID(), target);
    TaviArticulationMetatool alike(3), unlike(3);
    alike.value = 2;
    unlike.value = 1;
    TaviArticulationMetatool cachedTool(3);
    cachedTool.value = 1;
    // The document ID makes the tool count as the source's. Its value 1 then means the source's
    // definition 1, with character 0x2E, and not the target's definition 1.
    cachedTool.SetDocumentID(source);
    EXPECT_TRUE(alike.IsSame(cachedTool, cache));
    EXPECT_FALSE(unlike.IsSame(cachedTool, cache));

    TaviArticulationMetatool copy(6);
    // The cached definition equals definition 2 of the target, so the copy takes that number and
    // the target still has two definitions.
    ASSERT_TRUE(copy.CopyDependentStructs(cachedTool, cache, 0));
    EXPECT_EQ(copy.DefinitionNumber(), 2) << "the equal definition of the target is taken";
    EXPECT_EQ(Definitions(target), 2u);
    TaviArticulationMetatool none(7), empty(7);
    none.value = 5;
    // A source tool without a definition sets the target's number to 0. This differs from a mark,
    // which keeps its number in the same case.
    EXPECT_TRUE(none.CopyDependentStructs(empty, cache, 0));
    EXPECT_EQ(none.DefinitionNumber(), 0);

    // In one document two alike definitions under different numbers are different tools.
    PutDefinition(target, 3, CharDefinition(0x2E));
    TaviEnigmaCache targetLocal = TaviEnigmaCache::ForCurrentDocument();
    TaviArticulationMetatool second(8), third(9);
    second.value = 2;
    third.value = 3;
    EXPECT_FALSE(second.IsSame(third, targetLocal));
}

TEST_F(ArticulationTest, AMetatoolSerializesItsDefinitionWithShapesAndFontNames) {
    const int16_t source = Host::Get().NewDocument("Source");
    const uint16_t sonata = simhost::DocumentServices::Get().AddFont(source, u"Sonata");
    PutShape(source, 2, 31);
    EDTArticulationDefinition25_6 drawn = CharDefinition(0, int16_t(sonata));
    // The main symbol is a shape and the flipped one a character, so one definition covers both
    // ways of storing a symbol.
    drawn.flags = kArticMainIsShape;
    drawn.mainShape = 2;
    drawn.flipChar = 0x3E;
    PutDefinition(source, 1, drawn);
    TaviArticulationMetatool tool(3);
    tool.value = 1;
    // The first call has no buffer and answers the size needed. The second fills a buffer of
    // exactly that size and must answer the same number.
    const fourbyte size = tool.GetSerializedDependentStruct(2, 2, nullptr, 0);
    ASSERT_GT(size, 1);
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_EQ(tool.GetSerializedDependentStruct(2, 2, value.data(), size), size);
    // Another first argument has nothing to deliver, which shows as size 0.
    EXPECT_EQ(tool.GetSerializedDependentStruct(3, 2, nullptr, 0), 0);

    const int16_t target = Host::Get().NewDocument("Target");
    simhost::DocumentServices::Get().AddFont(target, u"Another");
    const uint16_t targetSonata = simhost::DocumentServices::Get().AddFont(target, u"Sonata");
    // Takes number 1 with another character. The definition made from the bytes cannot be matched
    // to it and becomes number 2.
    PutDefinition(target, 1, CharDefinition(0x21));
    TaviArticulationMetatool put(3);
    // The target is current and no cache is passed, so the definition, its shape and its font name
    // have to come from the bytes alone.
    ASSERT_TRUE(put.PutSerializedDependentStruct(2, 2, value.data(), size));
    EXPECT_EQ(put.DefinitionNumber(), 2);
    TaviArticulationDefinition made(2);
    ASSERT_TRUE(made.Load());
    // The bytes carry the font by name. Putting them looks the name up in the target and stores
    // the number found there.
    EXPECT_EQ(made.mainFont, int16_t(targetSonata));
    EXPECT_EQ(made.flipChar, 0x3Eu);
    ASSERT_NE(made.mainShape, 0);
    const auto shape = Host::Get().GetRecord(target, tag::Shape, Key(utwobyte(made.mainShape)));
    ASSERT_TRUE(shape);
    EXPECT_EQ((*shape)[2], 31);
    EXPECT_EQ(made.flipShape, 0) << "a flipped character brings no shape";

    TaviArticulationMetatool again(4);
    // The same bytes are put a second time through another tool. The definition made before is
    // recognised although its shape and font numbers were assigned in the target, so the counts of
    // definitions and shapes stay as they were.
    ASSERT_TRUE(again.PutSerializedDependentStruct(2, 2, value.data(), size));
    EXPECT_EQ(again.DefinitionNumber(), 2) << "an equal definition is found, not made twice";
    EXPECT_EQ(Definitions(target), 2u);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::Shape), 1u);
}

TEST_F(ArticulationTest, AMetatoolWhoseDefinitionCannotBeCommittedKeepsItsNumber) {
    const int16_t source = OpenNamed();
    PutDefinition(source, 1, CharDefinition(0x3E));
    TaviArticulationMetatool tool(3);
    tool.value = 1;
    const fourbyte size = tool.GetSerializedDependentStruct(2, 2, nullptr, 0);
    ASSERT_GT(size, 1);
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_EQ(tool.GetSerializedDependentStruct(2, 2, value.data(), size), size);

    const int16_t target = Host::Get().NewDocument("Target");
    // The target's definition differs from the one in the bytes, so none can be reused and a new
    // one has to be created. That is the call the fault refuses.
    PutDefinition(target, 1, CharDefinition(0x21));
    Host::Get().FailCall("FX_CreateEData", tag::ArticulationDefinition);
    TaviArticulationMetatool put(3);
    // The tool names a definition beforehand, so a number overwritten in spite of the failure
    // would be noticed.
    put.value = 1;
    EXPECT_FALSE(put.PutSerializedDependentStruct(2, 2, value.data(), size));
    Host::Get().ClearFaults();
    EXPECT_EQ(put.DefinitionNumber(), 1) << "not definition 0";
    // The refused creation leaves no record behind; the one definition is the one put in above.
    EXPECT_EQ(Definitions(target), 1u);
    ASSERT_NE(Tavi::pException, nullptr) << "the commit's error";
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviCreateEDataFailed);
}

// ---- Wrong classes ----

TEST_F(ArticulationTest, OperationsGivenAnotherClassLeaveAnErrorAndAnswerFalse) {
    const int16_t doc = OpenNamed();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviArticulation mark(frame.Entry(0), -1);
    // Another kind of entry detail, which fits the parameter type of the mark's methods but is not
    // an articulation. For the other two classes, the tool and the definition serve as wrong
    // arguments for each other.
    TaviEntryPartFieldDetail info(frame.Entry(0), -1);
    TaviArticulationDefinition definition(1);
    TaviArticulationMetatool tool(1);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    struct Case {
        const char* where;
        // The calls capture the objects above by reference, which a plain function pointer could
        // not hold.
        std::function<tbool()> call;
    } cases[] = {
        {"virtual tbool TaviArticulation::IsSame(const TaviEntryDetail &) const", [&] { return mark.IsSame(info); }},
        {"virtual tbool TaviArticulation::CopyAttributes(const TaviEntryDetail &, const tbool)",
         [&] { return mark.CopyAttributes(info, 0); }},
        {"virtual tbool TaviArticulation::CopyDependentStructs(const TaviEntryDetail &, TaviEnigmaCache &, const "
         "tbool)",
         [&] { return mark.CopyDependentStructs(info, cache, 0); }},
        {"tbool TaviArticulationDefinition::Compare(const TaviEnigmaData &, TaviEnigmaCache &, const tbool) const",
         [&] { return definition.IsSame(tool, cache); }},
        {"virtual tbool TaviArticulationDefinition::CopyDependentStructs(const TaviEnigmaData &, TaviEnigmaCache &, "
         "const tbool)",
         [&] { return definition.CopyDependentStructs(tool, cache, 0); }},
        {"virtual tbool TaviArticulationMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
         [&] { return tool.IsSame(definition, cache); }},
        {"virtual tbool TaviArticulationMetatool::CopyDependentStructs(const TaviEnigmaData &, TaviEnigmaCache &, "
         "const tbool)",
         [&] { return tool.CopyDependentStructs(definition, cache, 0); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.where);
        // The test frees the pending error and clears the pointer before each case. Otherwise the
        // error of the case before could satisfy the check that this call left one.
        delete Tavi::pException;
        Tavi::pException = nullptr;
        EXPECT_FALSE(each.call());
        ASSERT_NE(Tavi::pException, nullptr);
        // The where-text is kept to its first 99 characters.
        EXPECT_EQ(std::string(Tavi::pException->GetWhere()), std::string(each.where).substr(0, 99));
        EXPECT_EQ(PendingMessage(), "dynamic_cast failed.");
    }
}

} // namespace
} // namespace articulations
