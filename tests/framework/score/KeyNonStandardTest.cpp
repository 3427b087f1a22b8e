// Nonstandard keys as one record with their family (format, step map, attribute arrays, clef
// placement tables, shared symbol lists), moved between documents through their serialization,
// and the key-signature metatools that name them.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviKeyNonStandard.h"
#include "score/TaviKeySigMetatool.h"
#include "score/TaviPartView.h"
#include "simhost/Documents.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// One nonstandard key as the host keeps it: the records of one key mode and the symbol list its
// attributes name.
struct KeyFamily {
    EDTKeyAttributes attributes{};
    // Stored as an attribute array of the key and read back through Array(4).
    std::vector<int16_t> tonalCentre{0};
    // Stored as the key's first clef table, ClefTable(0); no records are written for the second,
    // so that one loads empty.
    std::vector<EClefPlacement> placements;
    std::vector<EDTKeyAcciSymbol> symbols; // under attributes.symbolList when that is non-zero
    // PutKey multiplies each degree by this: with 1, degree 3 is stored as 3, with 2 as 6, while
    // the format and the diatonic flags stay the same.
    int16_t diatonicMark = 1;              // makes step maps differ
};

// A 12-class, 7-step key whose words and elements are all set from seed.
KeyFamily Family(int16_t seed, uint16_t symbolList = 0) {
    KeyFamily family;
    family.attributes.attributes0 = seed;
    family.attributes.attributes2 = int16_t(seed + 1);
    // This word and attributes10 are the same for every seed, so two seeds differ in attributes0,
    // attributes2 and the seeded elements.
    family.attributes.attributes6 = 6;
    family.attributes.attributes10 = 10;
    family.attributes.symbolList = symbolList;
    // The seed sits at index 4 of the first placement, so a test can tell from that one number
    // whose table was loaded.
    family.placements = {EClefPlacement{{1, 2, 3, 4, seed}, 0}, EClefPlacement{{5, 6, 7, 8, 9}, 0}};
    if (symbolList != 0)
        family.symbols = {EDTKeyAcciSymbol{{11, 12, 13, 14, 15}, 0}, EDTKeyAcciSymbol{{16, 17, 18, 19, seed}, 0}};
    return family;
}

// A 'dt' array of 12-byte elements whose carried key word is 0: records {number, 0, i}, their
// bytes 10-11 written as 0.
template <class Element>
void PutDetailArray(int16_t document, uint32_t tag, uint16_t number, const std::vector<Element>& elements) {
    // Each record takes exactly one element, and the record index is the element index. An element
    // of another size would no longer match that layout.
    static_assert(sizeof(Element) == 12);
    for (size_t i = 0; i < elements.size(); ++i)
        Put(document, tag, Key(number, 0, uint16_t(i)), elements[i]);
}

// Writes the records straight to the host, so that the loading tests do not depend on the
// wrapper's own saving. The symbol list goes under its own number and not under the mode: two keys
// that name the same number share the list, and writing one with different symbols changes it for
// both. With a list number set but no symbols, no list record is written.
void PutKey(int16_t document, uint16_t mode, const KeyFamily& family) {
    Put(document, tag::KeyAttributes, Key(mode), family.attributes);
    Put(document, tag::KeyFormat, Key(mode), EDTKeyFormat{12, 7, {}});
    std::vector<EDTKeyStep> steps(12, EDTKeyStep{0, 0});
    // The places of the seven steps among the twelve classes. Degree 2 lands on class 4, which
    // gets the value 2 when diatonicMark is 1; the five classes left out keep {0, 0}.
    const int diatonic[7] = {0, 2, 4, 5, 7, 9, 11};
    for (int16_t degree = 0; degree < 7; ++degree)
        steps[size_t(diatonic[degree])] = {int16_t(degree * family.diatonicMark), kKeyStepDiatonic};
    PutArray(document, tag::KeyStepMap, mode, steps);
    PutArray(document, tag::KeyAttributeArray, mode, family.tonalCentre);
    PutDetailArray(document, tag::ClefPlacementsP, mode, family.placements);
    if (family.attributes.symbolList != 0)
        PutDetailArray(document, tag::KeyAcciSymbolList, family.attributes.symbolList, family.symbols);
}

std::vector<uint8_t> SerializedKey(uint16_t mode) {
    TaviKeyNonStandard key(mode);
    // A null buffer asks for the size only, so the blob can be allocated before the second call
    // fills it.
    const fourbyte size = key.LoadAndGetSerialized(nullptr, 0, nullptr);
    // A negative size is raised to 0 first, since the cast to size_t would turn it into a huge
    // allocation.
    std::vector<uint8_t> blob(size_t(std::max<fourbyte>(size, 0)));
    // Puts the key back into its unloaded state, so that the second call has to load it again; the
    // size it answers must match the first.
    key.Init(0);
    key.SetLoaded(0);
    EXPECT_EQ(key.LoadAndGetSerialized(blob.data(), 0, nullptr), size);
    return blob;
}

// Pastes a key as the scrapbook does: an equal key of the document is kept, else a new one made.
tbool PasteKey(const std::vector<uint8_t>& blob, uint16_t number) {
    // The number is only a proposal. Key 3 of the source pasted into an empty document ends up
    // under mode 2, so a caller has to look up the mode and not assume it.
    TaviKeyNonStandard target(number), scratch(number);
    return target.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 0, 1, 0, &scratch, 1, 0xFFFF, 0);
}

std::vector<uint16_t> KeyModes(int16_t document) {
    // The walk reads the current document, so this switches to the one asked for and does not
    // switch back. Code after a call has to allow for that.
    Host::Get().SetCurrentDocument(document);
    std::vector<uint16_t> modes;
    TaviOtherTemplate<EDTKeyAttributes, tag::KeyAttributes> walk(0, 0);
    while (walk.LoadNext())
        modes.push_back(walk.GetCmper1());
    return modes;
}

class NonstandardKeys : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = Host::Get().NewDocument("Source");
        target = Host::Get().NewDocument("Target");
        // A new document becomes the current one, so after making the target the source has to be
        // selected again.
        Host::Get().SetCurrentDocument(source);
    }
    // Answers an empty string when nothing is pending, so a missing error makes the comparison
    // fail instead of following a null pointer.
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }

    int16_t source = 0;
    int16_t target = 0;
};

TEST_F(NonstandardKeys, LoadTakesTheWholeFamily) {
    PutKey(source, 3, Family(1, 5));
    TaviKeyNonStandard key(3);
    ASSERT_TRUE(key.Load());
    EXPECT_TRUE(key.IsLinear());
    EXPECT_EQ(key.Format().pitchClasses, 12);
    EXPECT_EQ(key.StepMap().Count(), 12u);
    EXPECT_EQ(key.Array(4).Count(), 1u) << "the tonal centre";
    EXPECT_EQ(key.Array(0).Count(), 0u) << "an array the key does not have stays empty";
    ASSERT_EQ(key.ClefTable(0).Count(), 2u);
    EXPECT_EQ(key.ClefTable(0).Element(0).placement[4], 1);
    EXPECT_EQ(key.ClefTable(1).Count(), 0u);
    EXPECT_EQ(key.SymbolList().GetCmper1(), 5);
    ASSERT_EQ(key.SymbolList().Count(), 2u);
    EXPECT_EQ(key.SymbolList().Element(1).symbol[0], 16);

    // Walking to the next key takes that key's family, not the previous one's.
    PutKey(source, 0x4000, Family(2));
    // The same object is reused on purpose. Key 3 left two symbols in it and key 0x4000 names no
    // list, so a part of the old family that was not cleared would show in the counts below.
    ASSERT_TRUE(key.LoadNext());
    EXPECT_EQ(key.KeyMode(), 0x4000);
    EXPECT_FALSE(key.IsLinear());
    EXPECT_EQ(key.SymbolList().Count(), 0u);
    EXPECT_EQ(key.ClefTable(0).Element(0).placement[4], 2);

    KeyFamily missingList = Family(3);
    // Family(3) has no symbols because it was made without a list number. Setting the number
    // afterwards gives a key that names list 9 while no record of that list exists.
    missingList.attributes.symbolList = 9;
    PutKey(source, 4, missingList);
    TaviKeyNonStandard broken(4);
    EXPECT_FALSE(broken.Load()) << "the symbol list it names does not load";
}

TEST_F(NonstandardKeys, PastedKeyIsMadeOnceWithItsFamilyAndFoundTheSecondTime) {
    // The symbols' font has another number in the target.
    KeyFamily family = Family(1, 5);
    family.attributes.fontID = simhost::DocumentServices::Get().AddFont(source, u"Garamond");
    simhost::DocumentServices::Get().AddFont(target, u"Baskerville");
    const uint16_t targetFont = simhost::DocumentServices::Get().AddFont(target, u"Garamond");
    // Guards the setup: with equal font numbers in both documents, a paste that copied the number
    // unchanged would pass as well.
    ASSERT_NE(family.attributes.fontID, targetFont);
    PutKey(source, 3, family);
    const std::vector<uint8_t> blob = SerializedKey(3);
    ASSERT_GT(blob.size(), 100u);

    Host::Get().SetCurrentDocument(target);
    ASSERT_TRUE(PasteKey(blob, 3));
    EXPECT_EQ(KeyModes(target), std::vector<uint16_t>{2}) << "the first free linear mode";
    const auto attributes = Get<EDTKeyAttributes>(target, tag::KeyAttributes, Key(2));
    EXPECT_EQ(attributes.attributes0, 1);
    EXPECT_EQ(attributes.fontID, targetFont) << "the font is found by its name";
    ASSERT_NE(attributes.symbolList, 0);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::KeyAcciSymbolList), 2u);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::KeyStepMap), 4u) << "48 bytes in 12-byte records";
    EXPECT_EQ(Host::Get().RecordCount(target, tag::ClefPlacementsP), 2u);
    EXPECT_TRUE(Has(target, tag::KeyFormat, Key(2)));

    // Load reads from the current document, so the pasted key is loaded before the switch to the
    // source and the original after it.
    TaviKeyNonStandard pasted(2);
    ASSERT_TRUE(pasted.Load());
    Host::Get().SetCurrentDocument(source);
    TaviKeyNonStandard original(3);
    ASSERT_TRUE(original.Load());
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The two count as the same although their modes are 3 and 2 and their font numbers differ:
    // neither number decides the comparison.
    EXPECT_TRUE(original.IsSame(pasted, cache));

    Host::Get().SetCurrentDocument(target);
    // Taken after the first paste, so an extra key, a second symbol list or a rewritten value
    // would all show as a difference.
    const auto before = simhost::DocumentJson(target);
    ASSERT_TRUE(PasteKey(blob, 3));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before) << "the equal key is found: nothing is added";
}

TEST_F(NonstandardKeys, KeysSharingASymbolListStillShareItAfterThePaste) {
    PutKey(source, 3, Family(1, 5));
    KeyFamily other = Family(2, 5);
    other.symbols.clear(); // the list is already there
    PutKey(source, 4, other);
    // Each key is serialized on its own, so no blob tells that the list was shared. The second
    // paste can only get there by finding the equal list that the first one left in the target.
    const std::vector<uint8_t> first = SerializedKey(3), second = SerializedKey(4);

    Host::Get().SetCurrentDocument(target);
    ASSERT_TRUE(PasteKey(first, 3));
    ASSERT_TRUE(PasteKey(second, 4));
    EXPECT_EQ(KeyModes(target), (std::vector<uint16_t>{2, 3}));
    const auto a = Get<EDTKeyAttributes>(target, tag::KeyAttributes, Key(2));
    const auto b = Get<EDTKeyAttributes>(target, tag::KeyAttributes, Key(3));
    EXPECT_NE(a.symbolList, 0);
    EXPECT_EQ(a.symbolList, b.symbolList);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::KeyAcciSymbolList), 2u) << "one list of two elements";
}

TEST_F(NonstandardKeys, ANewKeyTakesTheFirstFreeModeOfItsKind) {
    struct Row {
        const char* what;
        tbool linear;
        std::vector<uint16_t> existing;
        uint16_t expected;
    };
    const Row rows[] = {
        {"linear, no keys", 1, {}, 2},
        {"nonlinear, no keys", 0, {}, 0x4000},
        {"linear, 2 taken", 1, {2, 0x4000}, 3},
        {"nonlinear, 0x4000 taken", 0, {2, 0x4000}, 0x4001},
    };
    for (const Row& row : rows) {
        // The new document becomes current, so the key committed below lands in it and the keys of
        // earlier rows do not count as taken.
        const int16_t document = Host::Get().NewDocument(row.what);
        for (const uint16_t mode : row.existing)
            PutKey(document, mode, Family(int16_t(mode)));
        // The key starts without a mode, and Commit chooses one.
        TaviKeyNonStandard key(TaviKeyNonStandard::kUnsetMode);
        // The linear flag is all that is put into the key, and it decides where Commit looks for
        // the first free mode: from 2 upwards when it is 1, from 0x4000 upwards when it is 0. With
        // 2 and 0x4000 taken, a linear key gets 3 and a nonlinear one 0x4001.
        ASSERT_TRUE(key.PutSerializedDependentStruct(14, 2, &row.linear, 2));
        ASSERT_TRUE(key.Commit()) << row.what;
        EXPECT_EQ(key.KeyMode(), row.expected) << row.what;
        EXPECT_TRUE(Has(document, tag::KeyAttributes, Key(row.expected))) << "an all-zero key is still written";
    }
}

TEST_F(NonstandardKeys, TheFamilyDecidesWhetherTwoKeysAreTheSame) {
    struct Row {
        const char* what;
        uint16_t mode;
        KeyFamily family;
        tbool same;
    };
    // Each variant departs from the base family in one respect, so that a row can fail for one
    // reason only.
    KeyFamily otherSteps = Family(1, 5);
    otherSteps.diatonicMark = 2;
    KeyFamily otherCentre = Family(1, 5);
    otherCentre.tonalCentre = {3};
    KeyFamily otherWord = Family(1, 5);
    otherWord.attributes.attributes10 = 11;
    // Uses list 6 because the base key names list 5 in the same document; other symbols written
    // under 5 would overwrite the base's own list.
    KeyFamily otherSymbols = Family(1, 6);
    otherSymbols.symbols[0].symbol[2] = 99;
    // A list is compared by content: number 7 with equal elements counts as the same, number 6
    // with one changed symbol does not. The last row has equal records but a mode in the nonlinear
    // range, and that alone makes it another key.
    const Row rows[] = {
        {"the same family under another mode", 4, Family(1, 5), 1},
        {"the same family naming an equal list of another number", 5, Family(1, 7), 1},
        {"another step map", 6, otherSteps, 0},
        {"another tonal centre", 7, otherCentre, 0},
        {"another attribute word", 8, otherWord, 0},
        {"no symbol list", 9, Family(1), 0},
        {"another symbol list content", 10, otherSymbols, 0},
        {"a nonlinear key of the same family", 0x4000, Family(1, 5), 0},
    };
    PutKey(source, 3, Family(1, 5));
    TaviKeyNonStandard base(3);
    ASSERT_TRUE(base.Load());
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Row& row : rows) {
        // The keys stay in the document from row to row, which is why each row has a mode of its
        // own.
        PutKey(source, row.mode, row.family);
        TaviKeyNonStandard other(row.mode);
        ASSERT_TRUE(other.Load()) << row.what;
        EXPECT_EQ(base.IsSame(other, cache), row.same) << row.what;
    }
}

TEST_F(NonstandardKeys, DeleteAndComparisonWithAnotherRecordAreRefused) {
    PutKey(source, 3, Family(1));
    TaviKeyNonStandard key(3);
    ASSERT_TRUE(key.Load());
    EXPECT_FALSE(key.Delete());
    EXPECT_EQ(PendingWhere(), "virtual tbool TaviKeyNonStandard::Delete()");
    // The refusal comes before anything is removed: the key's record is still there afterwards.
    EXPECT_TRUE(Has(source, tag::KeyAttributes, Key(3)));
    // Freed and reset so that the text checked below comes from the refused comparison and not
    // from this refusal.
    delete Tavi::pException;
    Tavi::pException = nullptr;

    // IsSame accepts any TaviEnigmaData, so a record of another type compiles and has to be turned
    // away at run time.
    TaviKeySigMetatool notAKey(1);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_FALSE(key.IsSame(notAKey, cache));
    EXPECT_EQ(PendingWhere(),
              "virtual tbool TaviKeyNonStandard::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
}

// ---- Key-signature metatools ----

class KeySigMetatools : public NonstandardKeys {
protected:
    static void PutTool(int16_t document, uint16_t number, uint16_t keyWord, int16_t kind = 0) {
        EDTMetatoolStandard tool{};
        // The stored field is signed while key words are handled as unsigned; KeyWordOf casts
        // back, so that the comparison is made on the same 16 bits.
        tool.value = int16_t(keyWord);
        tool.kind = kind;
        Put(document, tag::KeySigMetatool, Key(number), tool);
    }
    static std::vector<uint8_t> SerializedTool(uint16_t number) {
        TaviKeySigMetatool tool(number);
        // Asks for the size with a null buffer, as SerializedKey does, and is then marked unloaded
        // so that the second call reads the record again.
        const fourbyte size = tool.LoadAndGetSerialized(nullptr, 0, nullptr);
        std::vector<uint8_t> blob(size_t(std::max<fourbyte>(size, 0)));
        tool.SetLoaded(0);
        EXPECT_EQ(tool.LoadAndGetSerialized(blob.data(), 0, nullptr), size);
        return blob;
    }
    // The scrapbook's write of a metatool: loaded first when it exists, then committed.
    static tbool PasteTool(const std::vector<uint8_t>& blob, uint16_t number) {
        // Unlike a key, the tool keeps its number: tool 8 stays tool 8, and only the key word
        // inside it may change to follow the key in the target.
        TaviKeySigMetatool tool(number);
        return tool.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 1, 1, 0, nullptr, 0, 0xFFFF, 0);
    }
    static uint16_t KeyWordOf(int16_t document, uint16_t number) {
        return uint16_t(Get<EDTMetatoolStandard>(document, tag::KeySigMetatool, Key(number)).value);
    }
};

TEST_F(KeySigMetatools, PastedToolNamesTheTargetsKey) {
    struct Row {
        const char* what;
        uint16_t keyWord;
        // These keys exist before the paste. When one of them matches it is reused, and
        // expectedModes then equals this list.
        std::vector<uint16_t> targetKeys; // modes of keys equal to the source's key in the target
        uint16_t expectedWord;
        std::vector<uint16_t> expectedModes;
    };
    // A linear key's word holds the mode in its high byte: 0x0305 names mode 3 with low byte 5,
    // and becomes 0x0705 when the equal key has mode 7, or 0x0205 when a new key takes mode 2. A
    // nonlinear word is the mode itself, so 0x4001 turns into 0x4000.
    const Row rows[] = {
        {"an equal key is reused, the low byte kept", 0x0305, {7}, 0x0705, {7}},
        {"no equal key: a new one", 0x0305, {}, 0x0205, {2}},
        {"a nonlinear key", 0x4001, {}, 0x4000, {0x4000}},
        {"a standard key names no record", 0x0103, {}, 0x0103, {}},
    };
    PutKey(source, 3, Family(1, 5));
    PutKey(source, 0x4001, Family(2));
    for (const Row& row : rows) {
        // The previous round left its new document current, and both the tool and its key must be
        // read from the source.
        Host::Get().SetCurrentDocument(source);
        // Tool 8 is overwritten in each round. The kind of 4 checks that the data after the key
        // word survives the paste.
        PutTool(source, 8, row.keyWord, 4);
        const std::vector<uint8_t> blob = SerializedTool(8);
        // Made only after the blob is taken, because it becomes the current document and
        // serializing reads from the current one.
        const int16_t document = Host::Get().NewDocument(row.what);
        for (const uint16_t mode : row.targetKeys)
            PutKey(document, mode, Family(1, 5));
        ASSERT_TRUE(PasteTool(blob, 8)) << row.what;
        EXPECT_EQ(KeyWordOf(document, 8), row.expectedWord) << row.what;
        EXPECT_EQ(Get<EDTMetatoolStandard>(document, tag::KeySigMetatool, Key(8)).kind, 4) << row.what;
        EXPECT_EQ(KeyModes(document), row.expectedModes) << row.what;
    }
}

TEST_F(KeySigMetatools, ALinearModeThatNoKeyWordCarriesIsNotWritten) {
    PutKey(source, 3, Family(1, 5));
    PutTool(source, 8, 0x0305);
    const std::vector<uint8_t> blob = SerializedTool(8);
    Host::Get().SetCurrentDocument(target);
    // 0x45 shifted up gives 0x4500, which reads as a nonlinear mode. Only linear modes up to 0x3F
    // fit in a key word, since 0x40 already gives 0x4000.
    PutKey(target, 0x45, Family(1, 5)); // equal, but (0x45 << 8) would name another key
    EXPECT_FALSE(PasteTool(blob, 8));
    // The refused paste leaves no tool behind, not even one with the source's key word, which
    // could name a different key here.
    EXPECT_FALSE(Has(target, tag::KeySigMetatool, Key(8)));
    EXPECT_NE(Tavi::pException, nullptr);
}

TEST_F(KeySigMetatools, AcrossDocumentsTheNamedKeysAreCompared) {
    PutKey(source, 3, Family(1, 5));
    PutTool(source, 8, 0x0305);
    struct Row {
        const char* what;
        KeyFamily targetKey;
        tbool same;
    };
    KeyFamily otherSymbols = Family(1, 5);
    otherSymbols.symbols[1].symbol[1] = 77;
    const Row rows[] = {
        {"an equal key under another mode and list number", Family(1, 9), 1},
        {"a key whose symbols differ", otherSymbols, 0},
        {"a key without symbols", Family(1), 0},
    };
    for (const Row& row : rows) {
        // A cache remembers one copy per source record: each target document gets its own.
        Host::Get().SetCurrentDocument(source);
        // The cache is tied to the score view of the source, and the tool is loaded and cached
        // while the source is still current, before the new document takes over.
        TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
        TaviKeySigMetatool cachedTool(8);
        ASSERT_TRUE(cachedTool.Load());
        ASSERT_TRUE(cachedTool.CacheThis(cache, 1, 1));
        const int16_t document = Host::Get().NewDocument(row.what);
        PutKey(document, 7, row.targetKey);
        TaviKeySigMetatool mine(1);
        // Names mode 7 in the target, while the cached tool's 0x0305 names mode 3 in the source.
        // The words differ although the low byte is 5 in both, so the first row can only match by
        // comparing the keys themselves.
        mine.value = 0x0705;
        TaviKeySigMetatool theirs(8);
        EDataID at{};
        twobyte copied = 0;
        // Brings back the source's tool while the target is the current document, so that the two
        // sides belong to different documents.
        ASSERT_TRUE(theirs.LoadFromCache(cache, at, copied));
        EXPECT_EQ(mine.IsSame(theirs, cache), row.same) << row.what;
    }
}

TEST_F(KeySigMetatools, ComparisonWithinADocument) {
    struct Row {
        const char* what;
        uint16_t keyWord;
        int16_t kind;
        tbool same;
    };
    const Row rows[] = {
        {"same key word and bytes", 0x0305, 1, 1},
        {"another low byte", 0x0306, 1, 0},
        {"another byte after the key word", 0x0305, 2, 0},
        {"a standard key", 0x0005, 1, 0},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The tools exist in memory only and no key record is written for mode 3. Within one document
    // an equal key word is enough, so the first row matches without a key to load.
    TaviKeySigMetatool base(1);
    base.value = 0x0305;
    base.kind = 1;
    for (const Row& row : rows) {
        TaviKeySigMetatool other(2);
        other.value = int16_t(row.keyWord);
        other.kind = row.kind;
        EXPECT_EQ(base.IsSame(other, cache), row.same) << row.what;
    }
    // 0x0305 gives its high byte, 3, and 0x4001 is returned whole. 0x01FF has the high byte 1,
    // below the first linear mode 2, and gives 0, meaning that no nonstandard key is named.
    EXPECT_EQ(TaviKeySigMetatool::KeyModeOf(0x0305), 3);
    EXPECT_EQ(TaviKeySigMetatool::KeyModeOf(0x4001), 0x4001);
    EXPECT_EQ(TaviKeySigMetatool::KeyModeOf(0x01FF), 0);
}

} // namespace
