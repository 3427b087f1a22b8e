// The copy and paste engines on records that travel through their record wrappers: definitions
// reused instead of duplicated, metatools with the records they name, staff names by slot, the
// grids and guides, and serialized blocks the wrappers cannot read.
#include "CustomLineFixture.h"
#include "DrevinItemRecords.h"
#include "DrummelowEngineTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "host/articulations.h"
#include "host/expressions.h"
#include "host/layout.h"
#include "host/measure_numbers.h"
#include "host/metatools.h"
#include "host/smart_shapes.h"
#include "host/staff_groups.h"
#include "host/staff_styles.h"
#include "markings/TaviCustomLine.h"
#include "markings/TaviFont.h"
#include "markings/TaviShape.h"
#include "markings/TaviShapeExpression.h"
#include "markings/TaviTextExpression.h"
#include "markings/TaviTupletMetatool.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviClef.h"
#include "score/TaviStaff.h"
#include "simhost/Documents.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

namespace drummelow_test {
namespace {

using score_records::PutArray;

constexpr twobyte kTupletMetatoolItem = 6;
constexpr twobyte kGridGuideItem = 23;
constexpr twobyte kTextExpressionItem = 50;
constexpr twobyte kStaffNameItem = 62;
constexpr twobyte kTimeSigMetatoolItem = 64;
constexpr ufourbyte kTupletMetatoolTag = MakeTag('O', '\x03', '&', 'u');

const eUniChar16* W(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

// The texts of the current document's text expression definitions, by number.
std::vector<std::pair<utwobyte, std::u16string>> TextDefinitions() {
    std::vector<std::pair<utwobyte, std::u16string>> found;
    TaviTextExpression definition(0);
    for (tbool loaded = definition.LoadNext(); loaded && found.size() < 100; loaded = definition.LoadNext())
        found.emplace_back(definition.GetCmper1(), definition.Text());
    return found;
}

utwobyte AddTextDefinition(const std::u16string& text) {
    TaviTextExpression definition(TaviEnigmaData::kNewRecord, W(text));
    EXPECT_TRUE(definition.Commit());
    return definition.GetCmper1();
}

TEST_F(EngineTest, TextExpressionsAreAddedOnceAndFoundAgainOnTheNextPaste) {
    Use(source);
    AddTextDefinition(u"dolce");
    AddTextDefinition(u"rit.");
    Use(target);
    AddTextDefinition(u"pizz.");
    EXPECT_EQ(Drevin::MaxCmperInDoc(kTextExpressionItem), 1);

    EXPECT_EQ(Transfer(kTextExpressionItem), 1);
    using Definitions = std::vector<std::pair<utwobyte, std::u16string>>;
    const Definitions expected = {{1, u"pizz."}, {2, u"dolce"}, {3, u"rit."}};
    EXPECT_EQ(TextDefinitions(), expected);

    // The same definitions pasted again are found among those there before the paste.
    EXPECT_EQ(Transfer(kTextExpressionItem), 1);
    EXPECT_EQ(TextDefinitions(), expected);
    EXPECT_EQ(PendingCode(), 0);
}

// A definition that no longer loads whole (its enclosure is gone from the document) is passed
// over: the copy goes on to the definitions after it.
TEST_F(EngineTest, ACopyGoesOnPastADefinitionThatDoesNotLoadWhole) {
    Use(source);
    const utwobyte broken = AddTextDefinition(u"dolce");
    AddTextDefinition(u"rit.");
    auto fixed = score_records::Get<EDTTextExpression2012>(source, tag::TextExpression, Key(broken));
    fixed.flags = uint16_t(fixed.flags | kExprHasEnclosure);
    auto bytes = Get(source, tag::TextExpression, Key(broken));
    ASSERT_TRUE(bytes.has_value());
    std::memcpy(bytes->data(), &fixed, sizeof fixed);
    Put(source, tag::TextExpression, Key(broken), *bytes);

    const DrevinSlot slot = Copy(kTextExpressionItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{2}));
}

TEST_F(EngineTest, TimeSigMetatoolsTravelWithTheirCompositeParts) {
    // Tool 2 names a composite numerator the document lacks: it cannot be serialised and is
    // passed over; tools 4 (composite) and 6 (plain) are copied.
    PutArray(source, tag::TimeAltNumerator, 3, std::vector<ECompositeTimeUpper>{{3, 0, 1}, {2, 0, 0}});
    Put(source, tag::TimeSigMetatool, Key(2),
        score_records::Bytes(EDTTimeSigMetatool{{{9, 512, kTimeSigToolCompositeBeats}, {4, 1024, 0}}}));
    Put(source, tag::TimeSigMetatool, Key(4),
        score_records::Bytes(EDTTimeSigMetatool{{{3, 512, kTimeSigToolCompositeBeats}, {5, 512, 0}}}));
    Put(source, tag::TimeSigMetatool, Key(6), score_records::Bytes(EDTTimeSigMetatool{{{3, 1024, 0}, {3, 1024, 0}}}));
    Use(source);
    const DrevinSlot slot = Copy(kTimeSigMetatoolItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{4, 6}));

    Use(target);
    for (int paste = 1; paste <= 2; ++paste) {
        SCOPED_TRACE(paste);
        ASSERT_EQ(plugIn->PutPrefItemToDoc(kTimeSigMetatoolItem, slot), 1);
        const auto tool = score_records::Get<EDTTimeSigMetatool>(target, tag::TimeSigMetatool, Key(4));
        EXPECT_EQ(tool.signatures[0].flags, kTimeSigToolCompositeBeats);
        // Each paste replaces the tool and its composite part with new ones.
        EXPECT_EQ(Count(target, tag::TimeAltNumerator), 1u);
        const auto part = Get(target, tag::TimeAltNumerator, Key(tool.signatures[0].beats));
        ASSERT_TRUE(part.has_value());
        EXPECT_EQ(part, Get(source, tag::TimeAltNumerator, Key(3)));
        EXPECT_EQ(score_records::Get<EDTTimeSigMetatool>(target, tag::TimeSigMetatool, Key(6)).signatures[1].beats, 3);
    }
}

TEST_F(EngineTest, ATupletMetatoolTakesTheKeyOfAnEqualOne) {
    Put(source, kTupletMetatoolTag, Key(3), Pattern(36, 1));
    Put(target, kTupletMetatoolTag, Key(7), Pattern(36, 1));
    Put(target, kTupletMetatoolTag, Key(8), Pattern(36, 2));
    EXPECT_EQ(Transfer(kTupletMetatoolItem), 1);
    EXPECT_EQ(Get(target, kTupletMetatoolTag, Key(3)), Pattern(36, 1));
    EXPECT_FALSE(Get(target, kTupletMetatoolTag, Key(7)).has_value());
    EXPECT_EQ(Get(target, kTupletMetatoolTag, Key(8)), Pattern(36, 2));

    // A block shorter than the record is not written.
    const auto before = simhost::DocumentJson(target);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kTupletMetatoolItem, MakeSlot({{5, Pattern(20, 5)}})), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
}

TEST_F(EngineTest, GridsAndGuidesKeepTheTargetsOwnWordAtOffset84) {
    Bytes mine = Pattern(132, 1);
    Bytes theirs = Pattern(132, 100);
    Put(source, MakeTag("pfGG"), Key(0), mine);
    Put(target, MakeTag("pfGG"), Key(0), theirs);
    EXPECT_EQ(Transfer(kGridGuideItem), 1);
    Bytes expected = mine;
    std::copy(theirs.begin() + 84, theirs.begin() + 88, expected.begin() + 84);
    EXPECT_EQ(Get(target, MakeTag("pfGG"), Key(0)), expected);
}

TEST_F(EngineTest, StaffNamesGoToTheStaffInTheSameSlotAndPassOverMissingSlots) {
    const twobyte from = score_records::NewScore("Named", 2, 1);
    Use(from);
    for (twobyte staffNumber : {1, 2}) {
        TaviStaff staff(utwobyte(staffNumber), 0);
        ASSERT_TRUE(staff.Load());
        ASSERT_TRUE(staff.LoadNames());
        ASSERT_TRUE(staff.FullName().SetText_UTF8(staffNumber == 1 ? "Flute" : "Oboe"));
        ASSERT_TRUE(staff.Commit());
    }
    const DrevinSlot slot = Copy(kStaffNameItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{1, 2}));

    const twobyte into = score_records::NewScore("Unnamed", 1, 1);
    EDTStaffSpec2014 single = score_records::Staff(1);
    score_records::PutStaff(into, 1, single);
    Use(into);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kStaffNameItem, slot), 1);
    EXPECT_EQ(PendingCode(), 0);
    const EDTStaffSpec2014 stored = score_records::GetStaff(into, 1);
    EXPECT_EQ(stored.lines, 1) << "only the names are taken";
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    ASSERT_TRUE(staff.LoadNames());
    EXPECT_EQ(score_records::Text(staff.FullName().GetPlainText(0).GetText()), u"Flute");
}

TEST_F(EngineTest, SerializedBlocksShorterThanTheirRecordsAreRefused) {
    // Items whose wrappers name the shortest blob they can read.
    const std::pair<twobyte, size_t> items[] = {{0, 19}, {1, 13}, {2, 31}, {5, 165}, {7, 89}, {8, 73}};
    Use(target);
    const auto before = simhost::DocumentJson(target);
    for (const auto& [item, minimum] : items) {
        SCOPED_TRACE(item);
        const size_t alerts = AlertCount();
        EXPECT_EQ(plugIn->PutPrefItemToDoc(item, MakeSlot({{1, Pattern(minimum - 1, 1)}})), 0);
        EXPECT_EQ(PendingCode(), 29988);
        EXPECT_EQ(PendingWhere(), "tbool Drevin::PutPrefItemToDoc(twobyte, Drevin::PrefDataPtr) const");
        EXPECT_EQ(AlertCount(), alerts + 1);
        ClearPending();
    }
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
}

// A later block refused with an error pending: the caller cancels the whole paste for that error,
// so the paste fails instead of telling the user that part of it went in.
TEST_F(EngineTest, ALaterBlockThatFailsWithAnErrorFailsThePasteWithoutThePartialMessage) {
    constexpr twobyte kRegionItem = 7; // measure-number regions: blobs of at least 89 bytes
    Put(source, tag::MeasNumberRegion, Key(1), Bytes(sizeof(EDTMeasNumberRegion25_4), 0));
    Use(source);
    const DrevinSlot regions = Copy(kRegionItem);
    ASSERT_EQ(Numbers(regions), std::vector<twobyte>{1});
    const DrevinSlot slot = MakeSlot({{1, Data(regions.Blocks()[0])}, {2, Pattern(88, 1)}});

    Use(target);
    const size_t alerts = AlertCount();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kRegionItem, slot), 0);
    EXPECT_EQ(PendingCode(), 29988);
    EXPECT_EQ(AlertCount(), alerts) << "no partial paste is reported; the caller shows the error";
    ClearPending();
}

TEST_F(EngineTest, AnItemWithoutReaderOrWriterReportsIt) {
    // Item 67's group needs a later host.
    Tavi::FinaleVersion = 0x1A200000;
    Use(source);
    DrevinSlot sizes(Bytes(66, 0));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(67, sizes, 1, 1, 0), 1);
    EXPECT_EQ(PendingText(), "No Retrieval Block for Save Special Pref Item");
    EXPECT_EQ(PendingWhere(), "Drevin::GetPrefNextPrefItem");
    ClearPending();

    Use(target);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(67, MakeSlot({{0, Pattern(8, 1)}}, 0x1A200000)), 0);
    EXPECT_EQ(PendingText(), "No Save Block for Save Special Pref Item");
    EXPECT_EQ(PendingWhere(), "Drevin::PutPrefItemToDoc");
    ClearPending();
}

TEST_F(EngineTest, MaxCmperIsTheLastDefinitionOnlyForReusedDefinitions) {
    Use(target);
    EXPECT_EQ(Drevin::MaxCmperInDoc(kTextExpressionItem), 0);
    AddTextDefinition(u"a");
    AddTextDefinition(u"b");
    EXPECT_EQ(Drevin::MaxCmperInDoc(kTextExpressionItem), 2);
    for (twobyte item : {0, 18, 47, 59, 64, 68})
        EXPECT_EQ(Drevin::MaxCmperInDoc(item), 0xFFFF) << item;
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

constexpr twobyte kStaffGroupItem = 15;
constexpr twobyte kStaffStyleItem = 60;

EDTGroupSpec Group(int16_t first, int16_t last, int16_t bracket) {
    EDTGroupSpec group{};
    group.firstStaff = first;
    group.lastStaff = last;
    group.displayAttributes[0] = bracket;
    group.startMeas = 1;
    group.endMeas = kGroupToTheEnd;
    return group;
}

TEST_F(EngineTest, StaffGroupsAreWalkedThroughTheExistingOnesAndFittedToTheTarget) {
    const twobyte from = score_records::NewScore("Groups", 4, 2);
    score_records::Put(from, tag::StaffGroup, Key(0, 2), Group(1, 2, 3));
    score_records::Put(from, tag::StaffGroup, Key(0, 5), Group(3, 4, 6));
    SetPath(from, "file:///scores/Groups.musx");
    Use(from);
    const DrevinSlot slot = Copy(kStaffGroupItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{2, 5}));
    // Staff groups belong to a part: the source names it.
    EXPECT_EQ(slot.SourceDescription(), "Groups.musx - Score");

    // The target has staves for the first group only: the second one is left out.
    const twobyte into = score_records::NewScore("Fewer staves", 2, 2);
    Use(into);
    const size_t alerts = AlertCount();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kStaffGroupItem, slot), 1);
    EXPECT_EQ(PendingCode(), 0);
    EXPECT_EQ(AlertCount(), alerts) << "a group left out is no partial paste";
    const auto first = score_records::Get<EDTGroupSpec>(into, tag::StaffGroup, Key(0, 2));
    EXPECT_EQ(first.firstStaff, 1);
    EXPECT_EQ(first.lastStaff, 2);
    EXPECT_EQ(first.displayAttributes[0], 3);
    EXPECT_EQ(Count(into, tag::StaffGroup), 1u);
}

TEST_F(EngineTest, StaffStylesAreNotDuplicated) {
    const auto style = [](const std::u16string& name, uint16_t mask1, uint16_t mask2 = 0, uint16_t mask3 = 0) {
        EDTStaffStyle2014 record{};
        record.mask1 = mask1;
        record.mask2 = mask2;
        record.mask3 = mask3;
        std::copy(name.begin(), name.end(), record.name);
        return score_records::Bytes(record);
    };
    const twobyte from = score_records::NewScore("Styled", 1, 1);
    const twobyte into = score_records::NewScore("Plain", 1, 1);
    Put(from, tag::StaffStyle, Key(1), style(u"Slash", 1));
    // An instrument style cannot be copied: it is passed over and the walk goes on.
    Put(from, tag::StaffStyle, Key(2),
        style(u"Flute", kStyleInstrumentMask1, kStyleInstrumentMask2, kStyleInstrumentMask3));
    Put(from, tag::StaffStyle, Key(3), style(u"Names", 2));
    Put(into, tag::StaffStyle, Key(1), style(u"Names", 2));
    Use(from);
    const DrevinSlot slot = Copy(kStaffStyleItem);
    ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{1, 3}));
    Use(into);
    EXPECT_EQ(Drevin::MaxCmperInDoc(kStaffStyleItem), 1);
    ASSERT_EQ(plugIn->PutPrefItemToDoc(kStaffStyleItem, slot), 1);
    // "Slash" is new; "Names" was there already.
    EXPECT_EQ(Count(into, tag::StaffStyle), 2u);
    ASSERT_EQ(plugIn->PutPrefItemToDoc(kStaffStyleItem, slot), 1);
    EXPECT_EQ(Count(into, tag::StaffStyle), 2u);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(EngineTest, TheSourceDescriptionNamesTheDocumentAndWhenAskedItsPart) {
    const twobyte part = simhost::Host::Get().AddPart(source, "Flute");
    struct Case {
        const char* name;
        twobyte part;
        tbool withPart;
        size_t size;
        std::u16string expected;
    };
    const Case cases[] = {
        {"document", 0, 0, 64, u"Source.musx"},
        {"score", 0, 1, 64, u"Source.musx - Score"},
        {"part", part, 1, 64, u"Source.musx - Flute"},
        {"cut", part, 1, 8, u"Source."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(source, c.part));
        std::vector<eUniChar16> out(c.size, 0xFFFF);
        plugIn->GetCurDocName(out.data(), out.size(), c.withPart);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data())), c.expected);
    }
}

TEST_F(EngineTest, ALongSourceDescriptionIsCutBeforeACharacterThatDoesNotFit) {
    // 46 letters, then a two-byte character: 47 bytes cannot hold it whole.
    SetPath(source, "file:///scores/" + std::string(46, 'a') + "%C3%A9.musx");
    Put(source, MakeTag("pfTX"), Key(0), Pattern(108, 1));
    Use(source);
    const DrevinSlot slot = Copy(18);
    EXPECT_EQ(slot.SourceDescription(), std::string(46, 'a'));
    EXPECT_EQ(slot.Header().source[46], 0);

    SetPath(source, "file:///scores/" + std::string(45, 'a') + "%C3%A9.musx");
    EXPECT_EQ(Copy(18).SourceDescription(), std::string(45, 'a') + "\xC3\xA9");
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

constexpr twobyte kFontItem = 3;

// The font preference entry the host keeps for font kind n.
EFontPrefEntry FontEntry(twobyte doc, utwobyte n) {
    const auto entries =
        score_records::Get<EDTFontPrefEntries>(doc, tag::FontPrefEntries, EDataID{{0xFFFE, utwobyte(n / 2), 0, 0}});
    return entries.entry[n & 1];
}

TEST_F(EngineTest, DocumentFontsArriveUnderTheTargetsNumberForTheirName) {
    const utwobyte sourceFont = simhost::DocumentServices::Get().AddFont(source, u"Garamond");
    simhost::DocumentServices::Get().AddFont(target, u"Baskerville");
    const utwobyte targetFont = simhost::DocumentServices::Get().AddFont(target, u"Garamond");
    ASSERT_NE(sourceFont, targetFont);
    Put(source, tag::Font, Key(2), score_records::Bytes(EEnigmaFont{sourceFont, 17, TaviFont::kBold, 0}));
    Use(source);
    const DrevinSlot slot = Copy(kFontItem);
    ASSERT_GE(slot.BlockCount(), 2);
    // The kinds in order from the first.
    const std::vector<twobyte> numbers = Numbers(slot);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], twobyte(i + 1));

    Use(target);
    ASSERT_EQ(plugIn->PutPrefItemToDoc(kFontItem, slot), 1);
    const EFontPrefEntry pasted = FontEntry(target, 2);
    EXPECT_EQ(pasted.font, targetFont);
    EXPECT_EQ(pasted.size, 17);
    EXPECT_EQ(pasted.effects, TaviFont::kBold);

    // A bare record (the older stored form) is taken as it stands.
    const EEnigmaFont bare{targetFont, 9, TaviFont::kItalic, 0};
    Bytes bytes(6);
    std::memcpy(bytes.data(), &bare, bytes.size());
    ASSERT_EQ(plugIn->PutPrefItemToDoc(kFontItem, MakeSlot({{3, bytes}})), 1);
    const EFontPrefEntry third = FontEntry(target, 3);
    EXPECT_EQ(third.font, targetFont);
    EXPECT_EQ(third.size, 9);
    EXPECT_EQ(third.effects, TaviFont::kItalic);
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

// The page of item as the current document holds it.
Bytes PageBytes(twobyte item) {
    const auto page = DrevinItemRecords::MakeWrapper(item, Drevin::prefItem[size_t(item)].firstNumber);
    if (!page || !page->Load()) return {};
    const auto* bytes = static_cast<const uint8_t*>(page->DataBuffer());
    return Bytes(bytes, bytes + page->DataSize());
}

TEST_F(EngineTest, OptionPagesArriveWhole) {
    // Fresh documents have no chord options.
    for (const twobyte doc : {source, target})
        Put(doc, MakeTag("pfcp"), Key(0), Bytes(12, 0));
    // The source's option records hold other values than a fresh document's (page formats: the
    // score's number 0, the parts' number 1).
    const std::pair<ufourbyte, utwobyte> optionRecords[] = {
        {MakeTag("pfDP"), 0}, {MakeTag("pfSI"), 0}, {MakeTag("pfMS"), 0}, {MakeTag("pfmc"), 0}, {MakeTag("pfTP"), 0},
        {MakeTag("pfTI"), 0}, {MakeTag("pfMM"), 0}, {MakeTag("pfcp"), 0}, {MakeTag("pfPF"), 0}, {MakeTag("pfPF"), 1}};
    uint8_t seed = 3;
    for (const auto& [tag, number] : optionRecords) {
        const auto stored = Get(source, tag, Key(number));
        ASSERT_TRUE(stored.has_value()) << tag;
        Bytes values = Pattern(stored->size(), seed++);
        // The multimeasure rests' shape number names a shape the source does not hold.
        if (tag == MakeTag("pfMM")) values[6] = values[7] = 0;
        Put(source, tag, Key(number), values);
    }
    const twobyte items[] = {1, 2, 5, 17, 24, 25, 28, 29, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46};
    for (twobyte item : items) {
        SCOPED_TRACE(item);
        Use(source);
        const Bytes copied = PageBytes(item);
        ASSERT_FALSE(copied.empty());
        Use(target);
        ASSERT_NE(PageBytes(item), copied) << "the test needs pages that differ";
        EXPECT_EQ(Transfer(item), 1);
        EXPECT_EQ(PageBytes(item), copied);
        EXPECT_EQ(PendingCode(), 0);
    }
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

constexpr twobyte kMultiStaffItem = 63;

void PutInstrument(twobyte doc, utwobyte number, utwobyte top, utwobyte bottom, utwobyte group) {
    EDTMultiStaffInstGroup instrument{};
    instrument.staves[0] = top;
    instrument.staves[1] = bottom;
    instrument.groupID = group;
    score_records::Put(doc, tag::MultiStaffInstGroup, Key(number), instrument);
}

TEST_F(EngineTest, AMultiStaffInstrumentGivesItsGroupsLookToTheInstrumentInTheSameSlots) {
    const twobyte from = score_records::NewScore("Piano", 4, 8);
    EDTGroupSpec piano = Group(2, 3, 3);
    piano.groupAttributes[1] = 30;
    score_records::Put(from, tag::StaffGroup, Key(0, 1), piano);
    PutInstrument(from, 1, 2, 3, 1);
    Use(from);
    const DrevinSlot slot = Copy(kMultiStaffItem);
    ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{1}));

    // The target's instrument in slots 2 and 3 has another number, group and measure range.
    const twobyte into = score_records::NewScore("Other piano", 4, 8);
    EDTGroupSpec own = Group(2, 3, 7);
    own.startMeas = 2;
    own.endMeas = 6;
    score_records::Put(into, tag::StaffGroup, Key(0, 5), own);
    PutInstrument(into, 4, 2, 3, 5);
    Use(into);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kMultiStaffItem, slot), 1);
    const auto group = score_records::Get<EDTGroupSpec>(into, tag::StaffGroup, Key(0, 5));
    EXPECT_EQ(group.displayAttributes[0], 3);
    EXPECT_EQ(group.groupAttributes[1], 30);
    EXPECT_EQ(group.startMeas, 2);
    EXPECT_EQ(group.endMeas, 6);
    EXPECT_EQ(Count(into, tag::StaffGroup), 1u);

    // A document without an instrument in those slots is left as it is.
    const twobyte none = score_records::NewScore("Solo", 4, 8);
    Use(none);
    const auto before = simhost::DocumentJson(none);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kMultiStaffItem, slot), 1);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(none), before);
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

constexpr twobyte kCustomLineItem = 47;

using custom_line_fixture::AddSolidLine;

std::vector<uint8_t> LineLooks(twobyte doc) {
    std::vector<uint8_t> looks;
    for (utwobyte number = 1; number < 20; ++number) {
        const auto bytes = simhost::Host::Get().GetRecord(doc, tag::CustomLineDefinition, Key(number));
        if (bytes && bytes->size() > 2) looks.push_back((*bytes)[2]);
    }
    return looks;
}

TEST_F(EngineTest, CustomLinesReuseEqualLinesOfTheTarget) {
    Use(source);
    AddSolidLine(3);
    AddSolidLine(5);
    Use(target);
    AddSolidLine(5);
    EXPECT_EQ(Transfer(kCustomLineItem), 1);
    EXPECT_EQ(LineLooks(target), (std::vector<uint8_t>{5, 3}));
    EXPECT_EQ(Transfer(kCustomLineItem), 1);
    EXPECT_EQ(LineLooks(target), (std::vector<uint8_t>{5, 3}));
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

TEST_F(EngineTest, BlocksThatAreNoSerializationChangeNothing) {
    // Every item written through a wrapper that reads a serialization (on this host's groups).
    const twobyte items[] = {0,  1,  2,  3,  5,  7,  8,  9,  15, 17, 24, 25, 28, 29, 30, 35, 36, 37, 38, 39, 40,
                             41, 42, 43, 45, 46, 47, 49, 50, 51, 52, 53, 60, 61, 62, 63, 64, 65, 66, 68, 69, 71};
    const twobyte doc = score_records::NewScore("Guarded", 2, 2);
    Use(doc);
    for (twobyte item : items) {
        for (size_t length : {size_t(7), size_t(200), size_t(1200)}) {
            SCOPED_TRACE(testing::Message() << "item " << item << ", " << length << " bytes");
            const auto before = simhost::DocumentJson(doc);
            const size_t alerts = AlertCount();
            // Bytes whose leading size and version words name no serialization.
            EXPECT_EQ(plugIn->PutPrefItemToDoc(item, MakeSlot({{1, Pattern(length, uint8_t(item))}})), 0);
            EXPECT_EQ(AlertCount(), alerts + 1);
            EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
            ClearPending();
        }
    }
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

TEST_F(EngineTest, ClefDefinitionsGoIntoTheTargetsArrayOfClefs) {
    constexpr twobyte kClefItem = 0;
    const twobyte from = score_records::NewScore("Clefs", 1, 1);
    const twobyte into = score_records::NewScore("Other clefs", 1, 1);
    // The target keeps its definitions as one array; the source's bass clef is moved.
    PutArray(into, tag::ClefArray, 0xFFFE, std::vector<EDTClefDef2012>(4));
    Use(from);
    TaviClef bass(3);
    ASSERT_TRUE(bass.Load());
    const twobyte moved = twobyte(bass.MiddleCPos() + 5);
    auto record = score_records::Get<EDTClefDef2012>(from, tag::Clef, Key(3));
    record.middleCPos = moved;
    score_records::Put(from, tag::Clef, Key(3), record);
    const DrevinSlot slot = Copy(kClefItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{0, 1, 2, 3}));

    Use(into);
    ASSERT_EQ(plugIn->PutPrefItemToDoc(kClefItem, slot), 1);
    TaviClefArrayRaw array;
    ASSERT_TRUE(array.Load());
    ASSERT_EQ(array.Count(), 4u);
    EXPECT_EQ(array.Element(3).middleCPos, moved);
    EXPECT_EQ(array.Element(0).middleCPos, score_records::Get<EDTClefDef2012>(from, tag::Clef, Key(0)).middleCPos);
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

constexpr twobyte kMarkingCategoryItem = 61;

// A marking category as the host keeps it: the record and its name in 12-byte pieces.
void PutCategory(twobyte doc, utwobyte id, int16_t type, const std::u16string& name) {
    EDTMarkingCategoryRaw raw{};
    raw.type = type;
    raw.positioning[0] = int16_t(type * 10);
    score_records::Put(doc, tag::MarkingCategoryRaw, Key(id), raw);
    std::u16string units = name + u'\0';
    units.resize((units.size() + 5) / 6 * 6, u'\0');
    for (size_t piece = 0; piece * 6 < units.size(); ++piece) {
        Bytes bytes(12);
        std::memcpy(bytes.data(), units.data() + piece * 6, 12);
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::MarkingCategoryName, Key(id, utwobyte(piece)), bytes));
    }
}

TEST_F(EngineTest, MarkingCategoriesAreNotDuplicated) {
    PutCategory(source, 1, 1, u"Dynamics");
    PutCategory(source, 2, 2, u"Tempo Marks");
    PutCategory(target, 1, 2, u"Tempo Marks");
    Use(source);
    const DrevinSlot slot = Copy(kMarkingCategoryItem);
    ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{1, 2}));
    Use(target);
    for (int paste = 1; paste <= 2; ++paste) {
        SCOPED_TRACE(paste);
        ASSERT_EQ(plugIn->PutPrefItemToDoc(kMarkingCategoryItem, slot), 1);
        EXPECT_EQ(Count(target, tag::MarkingCategoryRaw), 2u);
        EXPECT_EQ(score_records::Get<EDTMarkingCategoryRaw>(target, tag::MarkingCategoryRaw, Key(1)).type, 2);
        EXPECT_EQ(score_records::Get<EDTMarkingCategoryRaw>(target, tag::MarkingCategoryRaw, Key(2)).type, 1);
    }
    EXPECT_EQ(PendingCode(), 0);
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

utwobyte AddDescribedTextDefinition(const std::u16string& text, const std::u16string& description) {
    TaviTextExpression definition(TaviEnigmaData::kNewRecord, W(text));
    EXPECT_TRUE(definition.SetDescription(W(description)));
    EXPECT_TRUE(definition.Commit());
    return definition.GetCmper1();
}

// Only the definitions the target held before the paste are searched, and text expressions only
// for exactly equal ones: equal definitions within one slot each arrive, and a target definition
// that differs in its description alone is not taken for the stored one.
TEST_F(EngineTest, ATextExpressionPasteReusesOnlyExactlyEqualDefinitionsTheTargetHeldBefore) {
    Use(source);
    AddDescribedTextDefinition(u"dolce", u"soft");
    AddDescribedTextDefinition(u"dolce", u"soft");
    AddDescribedTextDefinition(u"rit.", u"slower");
    AddDescribedTextDefinition(u"pizz.", u"plucked");
    Use(target);
    AddDescribedTextDefinition(u"rit.", u"held back");
    AddDescribedTextDefinition(u"pizz.", u"plucked");

    EXPECT_EQ(Transfer(kTextExpressionItem), 1);
    using Definitions = std::vector<std::pair<utwobyte, std::u16string>>;
    EXPECT_EQ(TextDefinitions(),
              (Definitions{{1, u"rit."}, {2, u"pizz."}, {3, u"dolce"}, {4, u"dolce"}, {5, u"rit."}}));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(EngineTest, EqualMarkingCategoriesWithinOneSlotEachArrive) {
    PutCategory(source, 1, 1, u"Dynamics");
    PutCategory(source, 2, 1, u"Dynamics");
    PutCategory(target, 1, 3, u"Miscellaneous");
    Use(source);
    const DrevinSlot slot = Copy(kMarkingCategoryItem);
    ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{1, 2}));
    Use(target);
    ASSERT_EQ(plugIn->PutPrefItemToDoc(kMarkingCategoryItem, slot), 1);
    EXPECT_EQ(Count(target, tag::MarkingCategoryRaw), 3u);
    for (utwobyte id : {2, 3})
        EXPECT_EQ(score_records::Get<EDTMarkingCategoryRaw>(target, tag::MarkingCategoryRaw, Key(id)).type, 1) << id;
    EXPECT_EQ(PendingCode(), 0);
}

// A shape definition made or copied by the program carries flag 0x0800; only those are copied.
TEST_F(EngineTest, OnlyShapeExpressionsCarryingTheirMarkAreCopied) {
    constexpr twobyte kShapeExpressionItem = 51;
    Use(source);
    TaviShape drawn(0);
    ASSERT_TRUE(drawn.SetNewSize(140));
    std::memset(drawn.DataBuffer(), 0x33, 140);
    ASSERT_TRUE(drawn.Commit());
    TaviShapeExpression unmarked(TaviEnigmaData::kNewRecord);
    unmarked.shape = drawn.GetCmper1();
    unmarked.flags = 0;
    ASSERT_TRUE(unmarked.Commit());
    TaviShapeExpression marked(TaviEnigmaData::kNewRecord);
    marked.shape = drawn.GetCmper1();
    marked.word6 = 2;
    ASSERT_TRUE(marked.Commit());

    const DrevinSlot slot = Copy(kShapeExpressionItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{twobyte(marked.GetCmper1())}));
    Use(target);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kShapeExpressionItem, slot), 1);
    EXPECT_EQ(Count(target, tag::ShapeExpression), 1u);
    EXPECT_EQ(PendingCode(), 0);
}

// Metatools that name a clef or a standard key travel under their own numbers.
TEST_F(EngineTest, ClefAndKeyMetatoolsArriveUnderTheirNumbers) {
    struct Case {
        twobyte item;
        ufourbyte tag;
        int16_t values[2]; // of keys 1 and 4: clef indexes of every document / standard key words
    };
    const Case cases[] = {{65, tag::ClefMetatool, {3, 1}}, {69, tag::KeySigMetatool, {0x0002, 0x0003}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const twobyte from = NewDocument("Tools");
        const twobyte into = NewDocument("No tools");
        for (const utwobyte number : {1, 4}) {
            EDTMetatoolStandard tool{};
            tool.value = c.values[number == 1 ? 0 : 1];
            tool.words[0] = int16_t(number * 10);
            score_records::Put(from, c.tag, Key(number), tool);
        }
        Use(from);
        const DrevinSlot slot = Copy(c.item);
        EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{1, 4}));
        Use(into);
        EXPECT_EQ(plugIn->PutPrefItemToDoc(c.item, slot), 1);
        EXPECT_EQ(Count(into, c.tag), 2u);
        for (const utwobyte number : {1, 4})
            EXPECT_EQ(Get(into, c.tag, Key(number)), Get(from, c.tag, Key(number))) << number;
        EXPECT_EQ(PendingCode(), 0);
    }
}

// An articulation metatool whose definition cannot be written into the document keeps the
// definition it named: the paste stops with the create error instead of saving the metatool
// pointed at definition 0.
TEST_F(EngineTest, AnArticulationMetatoolWhoseDefinitionCannotBeWrittenKeepsItsDefinition) {
    constexpr twobyte kArticulationMetatoolItem = 52;
    const auto definition = [](uint32_t character) {
        EDTArticulationDefinition25_6 record{};
        record.mainChar = record.flipChar = character;
        record.mainSize = record.flipSize = 24;
        return record;
    };
    score_records::Put(source, tag::ArticulationDefinition, Key(1), definition(0x3E));
    score_records::Put(target, tag::ArticulationDefinition, Key(1), definition(0x21));
    for (const twobyte doc : {source, target}) {
        EDTMetatoolStandard tool{};
        tool.value = 1;
        score_records::Put(doc, tag::ArticulationMetatool, Key(3), tool);
    }
    Use(source);
    const DrevinSlot slot = Copy(kArticulationMetatoolItem);
    ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{3}));

    Use(target);
    const auto before = simhost::DocumentJson(target);
    simhost::Host::Get().FailCall("FX_CreateEData", tag::ArticulationDefinition);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kArticulationMetatoolItem, slot), 0);
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(score_records::Get<EDTMetatoolStandard>(target, tag::ArticulationMetatool, Key(3)).value, 1)
        << "not definition 0";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
    EXPECT_EQ(PendingCode(), kTaviCreateEDataFailed);
}

TEST_F(EngineTest, TheScoresStaffListArrivesSlotBySlot) {
    constexpr twobyte kStaffListItem = 14;
    // The group of the staff list is offered to hosts up to 0x0F000000.
    Tavi::FinaleVersion = 0x0E000000;
    const twobyte from = score_records::NewScore("Reordered", 3, 1);
    ASSERT_TRUE(simhost::SetStaffList(from, 0, {3, 1, 2}));
    Use(from);
    const DrevinSlot slot = Copy(kStaffListItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{1, 2, 3}));

    const twobyte into = score_records::NewScore("In order", 3, 1);
    Use(into);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kStaffListItem, slot), 1);
    EXPECT_EQ(simhost::StaffList(into, 0), (std::vector<int16_t>{3, 1, 2}));
    EXPECT_EQ(PendingCode(), 0);
}

// A staff list entry carries its vertical offset in 16 bits: one beyond them is refused with an
// error, not copied as its low bits (-70000 came back as -4464).
TEST_F(EngineTest, AStaffOffsetBeyondSixteenBitsIsNotCopiedChanged) {
    constexpr twobyte kStaffListItem = 14;
    Tavi::FinaleVersion = 0x0E000000;
    const twobyte from = score_records::NewScore("Far apart", 3, 1);
    ASSERT_TRUE(simhost::SetStaffList(from, 0, {1, 2, 3}));
    EDataID second{};
    second.word[1] = 1; // slot 2 of the score's list
    auto entry = score_records::Get<EDTInstrumentUsed>(from, tag::InstrumentUsed, second);
    entry.offset = -70000;
    score_records::Put(from, tag::InstrumentUsed, second, entry);
    Use(from);
    const DrevinSlot slot = Copy(kStaffListItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{1})) << "the copy stops at the entry it cannot carry";
    EXPECT_EQ(PendingCode(), kTaviAppError);

    const twobyte into = score_records::NewScore("Close", 3, 1);
    Use(into);
    plugIn->PutPrefItemToDoc(kStaffListItem, slot);
    for (twobyte inci = 0; inci < 3; ++inci) {
        EDataID key{};
        key.word[1] = utwobyte(inci);
        const auto pasted = score_records::Get<EDTInstrumentUsed>(into, tag::InstrumentUsed, key);
        EXPECT_NE(pasted.offset, int32_t(int16_t(-70000))) << "slot " << inci + 1;
    }
}

// A copy whose read stops on an error keeps nothing of the group: the staff list read up to the
// entry it cannot carry is only part of the list, and pasted it would put that part over the
// target's list. The user is told the read's own error.
TEST_F(EngineTest, ACopyWhoseReadStopsOnAnErrorKeepsNothingOfTheGroup) {
    constexpr twobyte kStavesMenuNumber = 49; // the staves (item 13) and the score's staff list (item 14)
    Tavi::FinaleVersion = 0x0E000000;
    const twobyte group = Drevin::MenuItemToPrefGroup(kStavesMenuNumber);
    plugIn->ReadConfig();
    plugIn->Display(simhost::Host::Get().MainWindow(), 0);
    OpaqueCocoaWindow* window = plugIn->ShownWindow();
    ASSERT_NE(window, nullptr);

    const twobyte whole = score_records::NewScore("Whole", 3, 1);
    ASSERT_TRUE(simhost::SetStaffList(whole, 0, {1, 2, 3}));
    Use(whole);
    ASSERT_EQ(plugIn->OnCopy(window, group, 0), 1);
    ASSERT_TRUE(plugIn->IsItemPastable(kStavesMenuNumber)) << "an earlier copy is stored";

    // Staff 2 first: pasted alone, the part would put staff 2 into the target's slot of staff 1.
    const twobyte from = score_records::NewScore("Far apart", 3, 1);
    ASSERT_TRUE(simhost::SetStaffList(from, 0, {2, 1, 3}));
    auto entry = score_records::Get<EDTInstrumentUsed>(from, tag::InstrumentUsed, Key(0, 1));
    entry.offset = -70000; // slot 2 of the score's list
    score_records::Put(from, tag::InstrumentUsed, Key(0, 1), entry);
    Use(from);
    const size_t alerts = AlertCount();
    EXPECT_EQ(plugIn->OnCopy(window, group, 0), 0);
    EXPECT_EQ(PendingCode(), 0) << "the error is told, not left pending";
    EXPECT_EQ(AlertsSince(alerts),
              std::vector<std::u16string>{u"virtual tbool TaviInstrumentUsed::GetField(twobyte, utwobyte, void *, "
                                          u"fourbyte) const: The staff offset does not fit in 16 bits."});
    EXPECT_FALSE(plugIn->IsItemPastable(kStavesMenuNumber));
    eUniChar16 shown[128] = {}, empty[128] = {};
    TaviUtil::ZEPH_GetDlgMenuItemText(window, Drevin::kGroupPopup, plugIn->PopupPosition(kStavesMenuNumber), shown,
                                      128);
    plugIn->GetIDWhichText(kStavesMenuNumber, empty, 128, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown)),
              std::u16string(reinterpret_cast<const char16_t*>(empty)))
        << "the pop-up shows the group without a copy";

    const twobyte into = score_records::NewScore("Three staves", 3, 1);
    ASSERT_TRUE(simhost::SetStaffList(into, 0, {1, 2, 3}));
    Use(into);
    const nlohmann::json before = simhost::DocumentJson(into);
    plugIn->OnPaste(window, group, 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(into), before);
    EXPECT_EQ(simhost::StaffList(into, 0), (std::vector<int16_t>{1, 2, 3}));
}

// Staves follow the score's staff list: a staff without a slot in it is not copied, and the
// pasted staves keep their numbers.
TEST_F(EngineTest, OnlyStavesWithASlotInTheScoreAreCopied) {
    constexpr twobyte kStaffItem = 13;
    // The group of the staves is offered to hosts up to 0x0F000000.
    Tavi::FinaleVersion = 0x0E000000;
    const twobyte from = score_records::NewScore("Three staves", 3, 1);
    ASSERT_TRUE(simhost::SetStaffList(from, 0, {1, 3}));
    score_records::PutStaff(from, 1, score_records::Staff(4));
    score_records::PutStaff(from, 2, score_records::Staff(3));
    score_records::PutStaff(from, 3, score_records::Staff(1));
    Use(from);
    const DrevinSlot slot = Copy(kStaffItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{1, 3}));

    const twobyte into = score_records::NewScore("Three plain staves", 3, 1);
    Use(into);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kStaffItem, slot), 1);
    EXPECT_EQ(score_records::GetStaff(into, 1).lines, 4);
    EXPECT_EQ(score_records::GetStaff(into, 2).lines, 5);
    EXPECT_EQ(score_records::GetStaff(into, 3).lines, 1);
    EXPECT_EQ(PendingCode(), 0);
}

} // namespace
} // namespace drummelow_test

namespace drummelow_test {
namespace {

// A clef definition is written only over one the target has: the target keeps its definitions as
// one array of fixed length, so a definition beyond it ends the paste as a partial one.
TEST_F(EngineTest, AClefDefinitionTheTargetLacksIsNotAdded) {
    constexpr twobyte kClefItem = 0;
    const twobyte from = score_records::NewScore("Five clefs", 1, 1);
    const twobyte into = score_records::NewScore("Four clefs", 1, 1);
    score_records::Put(from, tag::Clef, Key(4), score_records::Get<EDTClefDef2012>(from, tag::Clef, Key(3)));
    PutArray(into, tag::ClefArray, 0xFFFE, std::vector<EDTClefDef2012>(4));
    Use(from);
    const DrevinSlot slot = Copy(kClefItem);
    ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{0, 1, 2, 3, 4}));

    Use(into);
    const size_t alerts = AlertCount();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kClefItem, slot), 1);
    EXPECT_EQ(AlertsSince(alerts), std::vector<std::u16string>{PartialPasteMessage(kClefItem, 4)});
    EXPECT_FALSE(score_records::Has(into, tag::Clef, Key(4)));
    EXPECT_EQ(PendingCode(), 0);
}

} // namespace
} // namespace drummelow_test
