// The copy and paste engines on records copied byte for byte: the slot they build, the walks over
// an item's numbers, and what a paste refuses or reports.
#include "DrummelowEngineTest.h"
#include "ScoreRecords.h"

namespace drummelow_test {
namespace {

constexpr twobyte kTextItem = 18;     // 'pfTX', 108 bytes, number 0
constexpr twobyte kLayerItem = 4;     // 'pfLA', 4 bytes, numbers 0..3: only a missing first is passed
constexpr twobyte kNumberedItem = 44; // detail records {0, n}, 410 bytes, numbers 0..3 one after another
constexpr twobyte kSparseItem = 6;    // tuplet metatools, 36 bytes, the existing numbers from 0 on
constexpr twobyte kClearedItem = 27;  // 'otDA', 12 bytes, cleared before a paste
constexpr ufourbyte kTextTag = MakeTag("pfTX");
constexpr ufourbyte kLayerTag = MakeTag("pfLA");
constexpr ufourbyte kNumberedTag = MakeTag('D', '\x15', 'H', 'I');
constexpr ufourbyte kSparseTag = MakeTag('O', '\x03', '&', 'u');
constexpr ufourbyte kClearedTag = MakeTag("otDA");
constexpr size_t kNumberedSize = 410;

EDataID DetailKey(utwobyte number) {
    return EDataID{{0, number, 0, 0}};
}

TEST_F(EngineTest, CopiesARawRecordIntoASlotAndPastesItIntoAnotherDocument) {
    Put(source, kTextTag, Key(0), Pattern(108, 1));
    Use(source);
    const DrevinSlot slot = Copy(kTextItem, 0);

    const DrevinSlotHeader header = slot.Header();
    EXPECT_EQ(header.headerSize, 66);
    EXPECT_EQ(header.headerVersion, 4);
    EXPECT_EQ(header.totalSize, 66 + 4 + 108);
    EXPECT_EQ(header.hostVersion, kRunningHost);
    EXPECT_EQ(header.blockCount, 1);
    EXPECT_EQ(slot.SourceDescription(), "Source.musx");
    ASSERT_EQ(slot.Blocks().size(), 1u);
    EXPECT_EQ(Data(slot.Blocks()[0]), Pattern(108, 1));

    // The target has no such record yet: the paste makes it.
    Use(target);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kTextItem, slot), 1);
    EXPECT_EQ(Get(target, kTextTag, Key(0)), Pattern(108, 1));
    // An existing record is written over.
    Put(target, kTextTag, Key(0), Pattern(108, 9));
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kTextItem, slot), 1);
    EXPECT_EQ(Get(target, kTextTag, Key(0)), Pattern(108, 1));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(EngineTest, WalksFollowTheirItemsNumbering) {
    struct Case {
        const char* name;
        twobyte item;
        ufourbyte tag;
        size_t size;
        std::vector<utwobyte> stored;
        std::vector<twobyte> copied;
    };
    const Case cases[] = {
        // Numbers one after another: the first gap ends the walk.
        {"numbered", kNumberedItem, kNumberedTag, kNumberedSize, {0, 1, 3}, {0, 1}},
        {"numbered, first missing", kNumberedItem, kNumberedTag, kNumberedSize, {1, 2}, {}},
        // Sparse preferences: only a missing first number is passed over.
        {"layers", kLayerItem, kLayerTag, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"layers, first missing", kLayerItem, kLayerTag, 4, {1, 2}, {1, 2}},
        {"layers, gap", kLayerItem, kLayerTag, 4, {0, 2}, {0}},
        {"layers, first two missing", kLayerItem, kLayerTag, 4, {2}, {}},
        // Sparse records: every existing one, wherever the numbers start.
        {"sparse", kSparseItem, kSparseTag, 36, {2, 5, 900}, {2, 5, 900}},
        {"sparse from the first", kSparseItem, kSparseTag, 36, {0, 3}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const twobyte doc = NewDocument(c.name);
        // Fresh documents hold every layer's options: the cases say which exist.
        if (c.item == kLayerItem)
            for (utwobyte layer = 0; layer < 4; ++layer)
                Remove(doc, kLayerTag, Key(layer));
        for (utwobyte number : c.stored)
            Put(doc, c.tag, c.item == kNumberedItem ? DetailKey(number) : Key(number),
                Pattern(c.size, uint8_t(number)));
        Use(doc);
        const DrevinSlot slot = Copy(c.item);
        EXPECT_EQ(Numbers(slot), c.copied);
        for (const auto& block : slot.Blocks())
            EXPECT_EQ(Data(block), Pattern(c.size, uint8_t(block.number)));
    }
}

TEST_F(EngineTest, SizePassCountsWithoutWritingAndTheCountLimitsTheFullPass) {
    for (utwobyte number : {0, 1, 2})
        Put(source, kNumberedTag, DetailKey(number), Pattern(kNumberedSize, uint8_t(number)));
    Use(source);
    constexpr int32_t kBlock = 4 + int32_t(kNumberedSize);
    // A slot of only a header: the size pass must stay inside it.
    DrevinSlot sizes(Bytes(66, 0xAB));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kNumberedItem, sizes, 1, 0, 0), 3);
    EXPECT_EQ(sizes.TotalSize(), 66 + 3 * kBlock);
    EXPECT_EQ(sizes.BlockCount(), 3);

    DrevinSlot two(Bytes(66 + 2 * kBlock, 0));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kNumberedItem, two, 0, 0, 2), 2);
    EXPECT_EQ(Numbers(two), (std::vector<twobyte>{0, 1}));
    EXPECT_EQ(two.TotalSize(), 66 + 2 * kBlock);

    // The count stops the walk also when the slot has room for more.
    DrevinSlot roomy(Bytes(66 + 3 * kBlock, 0));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kNumberedItem, roomy, 0, 0, 2), 2);
    EXPECT_EQ(Numbers(roomy), (std::vector<twobyte>{0, 1}));
    EXPECT_EQ(roomy.TotalSize(), 66 + 2 * kBlock);

    // A slot too small for what the document holds now ends the walk at the last whole record.
    DrevinSlot small(Bytes(66 + kBlock + 10, 0));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kNumberedItem, small, 0, 0, 0), 1);
    EXPECT_EQ(Numbers(small), (std::vector<twobyte>{0}));
}

TEST_F(EngineTest, NothingToCopyAlertsOutsideQuietMode) {
    Use(source);
    const size_t alerts = AlertCount();
    DrevinSlot slot(Bytes(66, 0));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kNumberedItem, slot, 1, 1, 0), 1);
    EXPECT_EQ(slot.TotalSize(), 0);
    EXPECT_EQ(slot.BlockCount(), 0);
    EXPECT_EQ(AlertCount(), alerts);

    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kNumberedItem, slot, 1, 0, 0), 0);
    EXPECT_EQ(slot.TotalSize(), 0);
    ASSERT_EQ(AlertCount(), alerts + 1);
    EXPECT_EQ(AlertsSince(alerts)[0], u"The document has nothing of this group to copy.");
}

TEST_F(EngineTest, AClearedItemReplacesEveryRecordOfItsTag) {
    struct Case {
        const char* name;
        std::vector<EDataID> stored;
    };
    const Case cases[] = {
        {"two records", {Key(1), Key(4)}},
        {"two incidences of one number", {Key(1), Key(1, 1), Key(4)}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const twobyte from = NewDocument(std::string("from ") + c.name);
        const twobyte into = NewDocument(std::string("into ") + c.name);
        for (const EDataID& key : c.stored)
            Put(from, kClearedTag, key, Pattern(12, uint8_t(key.word[0] * 8 + key.word[1])));
        Put(into, kClearedTag, Key(3), Pattern(12, 30));
        Put(into, kClearedTag, Key(3, 1), Pattern(12, 31));
        Put(into, kClearedTag, Key(0xFFFF), Pattern(12, 32));
        Use(from);
        const size_t alerts = AlertCount();
        const DrevinSlot slot = Copy(kClearedItem, 0);
        // Having nothing is a valid state of this item: no alert, an empty slot.
        EXPECT_EQ(AlertCount(), alerts);
        EXPECT_EQ(slot.BlockCount(), twobyte(c.stored.size()));
        EXPECT_EQ(slot.TotalSize(), int32_t(66 + 16 * c.stored.size()));

        Use(into);
        EXPECT_EQ(plugIn->PutPrefItemToDoc(kClearedItem, slot), 1);
        EXPECT_EQ(Count(into, kClearedTag), c.stored.size());
        for (const EDataID& key : c.stored)
            EXPECT_EQ(Get(into, kClearedTag, key), Pattern(12, uint8_t(key.word[0] * 8 + key.word[1])));
    }
}

TEST_F(EngineTest, VersionRefusals) {
    Put(source, kTextTag, Key(0), Pattern(108, 1));
    Use(source);
    const DrevinSlot slot = Copy(kTextItem);
    Use(target);

    // A host older than the group: neither copy nor paste.
    Tavi::FinaleVersion = 0x07000000;
    DrevinSlot sizes(Bytes(66, 0));
    EXPECT_EQ(plugIn->GetPrefItemFromDoc(kTextItem, sizes, 1, 0, 0), 0);
    EXPECT_EQ(PendingText(), "Incompatible Finale version.");
    EXPECT_EQ(PendingWhere(), "Drevin::GetPrefItemFromDoc");
    ClearPending();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kTextItem, slot), 0);
    EXPECT_EQ(PendingWhere(), "Drevin::PutPrefItemToDoc");
    ClearPending();
    Tavi::FinaleVersion = kRunningHost;

    // Stored by a host outside the group's versions: alert, nothing written.
    const std::pair<twobyte, ufourbyte> outside[] = {
        {kTextItem, 0x07000000}, // below the group's first version
        {20, 0x1A200000},        // above the last version of the group of item 20
    };
    for (const auto& [item, version] : outside) {
        SCOPED_TRACE(item);
        const size_t alerts = AlertCount();
        const DrevinSlot old = MakeSlot({{0, Pattern(size_t(Drevin::prefItem[size_t(item)].tableSize), 5)}}, version);
        EXPECT_EQ(plugIn->PutPrefItemToDoc(item, old), 0);
        ASSERT_EQ(AlertCount(), alerts + 1);
        EXPECT_EQ(AlertsSince(alerts)[0],
                  u"The stored data do not fit this version of the program and cannot be pasted.");
    }
    EXPECT_EQ(Count(target, kTextTag), 0u);
    EXPECT_EQ(Count(target, MakeTag("pfSC")), 0u);
}

TEST_F(EngineTest, ARawBlockOfAnotherSizeIsRefused) {
    Use(target);
    for (size_t size : {size_t(107), size_t(109), size_t(0)}) {
        SCOPED_TRACE(size);
        const size_t alerts = AlertCount();
        EXPECT_EQ(plugIn->PutPrefItemToDoc(kTextItem, MakeSlot({{0, Pattern(size, 3)}})), 0);
        EXPECT_EQ(AlertCount(), alerts + 1);
    }
    EXPECT_EQ(Count(target, kTextTag), 0u);
}

TEST_F(EngineTest, BlocksThatRunPastTheSlotRefuseTheWholeSlot) {
    // The header names three blocks, but the bytes end inside the second one: the slot is damaged,
    // and not even its first block is written.
    DrevinSlot whole =
        MakeSlot({{0, Pattern(kNumberedSize, 1)}, {1, Pattern(kNumberedSize, 2)}, {2, Pattern(kNumberedSize, 3)}});
    Bytes bytes(whole.Data(), whole.Data() + whole.Size());
    bytes.resize(66 + 4 + kNumberedSize + 10);
    DrevinSlot cut(bytes);
    DrevinSlotHeader header = cut.Header();
    header.totalSize = int32_t(bytes.size());
    cut.SetHeader(header);

    Use(target);
    const size_t alerts = AlertCount();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kNumberedItem, cut), 0);
    EXPECT_EQ(AlertCount(), alerts + 1);
    EXPECT_EQ(Count(target, kNumberedTag), 0u);
}

TEST_F(EngineTest, AFailingBlockEndsThePaste) {
    Put(target, kNumberedTag, DetailKey(0), Pattern(kNumberedSize, 20));
    Put(target, kNumberedTag, DetailKey(1), Pattern(kNumberedSize, 50));
    const DrevinSlot slot = MakeSlot({{0, Pattern(kNumberedSize, 2)}, {1, Pattern(kNumberedSize, 5)}});
    Use(target);
    auto& host = simhost::Host::Get();

    // The first block: the save error is shown and nothing counts as pasted.
    host.FailCall("FX_SaveEData", kNumberedTag, 1);
    size_t alerts = AlertCount();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kNumberedItem, slot), 0);
    ASSERT_EQ(AlertCount(), alerts + 1);
    const std::u16string shown = AlertsSince(alerts)[0];
    EXPECT_NE(shown.find(u"Drevin::PutPrefItemToDoc"), std::u16string::npos) << "the save error, not an alert";
    EXPECT_NE(shown.find(u"could not be saved."), std::u16string::npos);
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(Get(target, kNumberedTag, DetailKey(0)), Pattern(kNumberedSize, 20));
    host.ClearFaults();

    // A later block: the paste stands as far as it got and the user is told.
    host.FailCall("FX_SaveEData", kNumberedTag, 2);
    alerts = AlertCount();
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kNumberedItem, slot), 1);
    ASSERT_EQ(AlertCount(), alerts + 1);
    // The partial-paste message names the group as its pop-up entry does and the records written.
    EXPECT_EQ(AlertsSince(alerts)[0], PartialPasteMessage(kNumberedItem, 1));
    EXPECT_EQ(Get(target, kNumberedTag, DetailKey(0)), Pattern(kNumberedSize, 2));
    EXPECT_EQ(Get(target, kNumberedTag, DetailKey(1)), Pattern(kNumberedSize, 50));
    host.ClearFaults();
}

TEST_F(EngineTest, DeletingAnItemRemovesEveryRecordOfItsTag) {
    for (utwobyte number : {0, 3, 70, 0xFFFF})
        Put(target, kClearedTag, Key(number), Pattern(12, 1));
    Put(target, kClearedTag, Key(3, 1), Pattern(12, 2));
    Put(target, kTextTag, Key(0), Pattern(108, 3));
    Use(target);
    EXPECT_EQ(Drevin::DeletePrefItemInDoc(kClearedItem), 1);
    EXPECT_EQ(Count(target, kClearedTag), 0u);
    EXPECT_EQ(Count(target, kTextTag), 1u);
}

void PutRun(twobyte doc, ufourbyte tag, utwobyte number, const Bytes& bytes) {
    for (size_t at = 0, piece = 0; at < bytes.size(); at += 12, ++piece) {
        const Bytes chunk(bytes.begin() + long(at), bytes.begin() + long(std::min(at + 12, bytes.size())));
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag, Key(number, utwobyte(piece)), chunk));
    }
}

// Records the host keeps as runs of 12-byte pieces of one tag and answers whole under another:
// the copy reads the pieces, the paste saves the whole record, which the host keeps as pieces
// again, so a copy of the target gives back what was pasted.
TEST_F(EngineTest, RecordsReadAsPiecesArePastedWhole) {
    struct Case {
        twobyte item;
        ufourbyte pieceTag;
        ufourbyte wholeTag;
        size_t size;
        ufourbyte host; // the group of item 12 is offered to hosts up to 0x0E000000
    };
    const Case cases[] = {
        {12, MakeTag("otoc"), MakeTag('O', '\x02', 'o', 'c'), 24, 0x0D000000},
        {48, MakeTag("otFN"), MakeTag("SOFN"), 1036, kRunningHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Tavi::FinaleVersion = c.host;
        PutRun(source, c.pieceTag, 2, Pattern(c.size, 2));
        PutRun(source, c.pieceTag, 7, Pattern(c.size, 7));
        PutRun(target, c.pieceTag, 2, Pattern(c.size, 60));

        Use(source);
        const DrevinSlot slot = Copy(c.item);
        ASSERT_EQ(Numbers(slot), (std::vector<twobyte>{2, 7}));
        EXPECT_EQ(Data(slot.Blocks()[1]), Pattern(c.size, 7));

        Use(target);
        EXPECT_EQ(plugIn->PutPrefItemToDoc(c.item, slot), 1);
        EXPECT_EQ(Count(target, c.wholeTag), 0u) << "the host keeps no record under the whole tag";
        const DrevinSlot back = Copy(c.item);
        ASSERT_EQ(Numbers(back), (std::vector<twobyte>{2, 7}));
        EXPECT_EQ(Data(back.Blocks()[0]), Pattern(c.size, 2)) << "saved over";
        EXPECT_EQ(Data(back.Blocks()[1]), Pattern(c.size, 7)) << "created";
    }
}

// Item 21's record is copied at its table size even when the host keeps it shorter, so that the
// block has the size a paste asks of it.
TEST_F(EngineTest, AShortRecordOfTheItemTakingItsTableSizeIsCopiedWholeAndPastes) {
    constexpr twobyte kTableSizeItem = 21;
    const ufourbyte tag = Drevin::prefItem[kTableSizeItem].tag;
    const auto size = size_t(Drevin::prefItem[kTableSizeItem].tableSize);
    Put(source, tag, Key(0), Pattern(size - 4, 3));
    Use(source);
    const DrevinSlot slot = Copy(kTableSizeItem);
    ASSERT_EQ(slot.Blocks().size(), 1u);
    Bytes expected = Pattern(size - 4, 3);
    expected.resize(size, 0);
    EXPECT_EQ(Data(slot.Blocks()[0]), expected);

    Use(target);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kTableSizeItem, slot), 1);
    EXPECT_EQ(Get(target, tag, Key(0)), expected);
}

TEST_F(EngineTest, AWalkEndsAtTheLastSixteenBitNumber) {
    // Bookmarks are numbered from 0x8000 to 0xFFFF: the walk after 0xFFFF must not start over.
    constexpr twobyte kBookmarkItem = 8;
    const ufourbyte bookmark = MakeTag("SOBK");
    Put(source, bookmark, Key(0x8001), Pattern(20, 1));
    Put(source, bookmark, Key(0xFFFF), Pattern(20, 2));
    Use(source);
    const DrevinSlot slot = Copy(kBookmarkItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{twobyte(0x8001), twobyte(0xFFFF)}));
}

TEST_F(EngineTest, PerStaffRecordsGoOnlyToStavesTheTargetShows) {
    // The group of the per-staff records is offered to hosts up to 0x0E000000.
    Tavi::FinaleVersion = 0x0B000000;
    constexpr twobyte kPerStaffItem = 16;
    const ufourbyte perStaff = Drevin::prefItem[kPerStaffItem].tag;
    const twobyte from = score_records::NewScore("Two staves", 2, 1);
    const twobyte into = score_records::NewScore("One staff", 1, 1);
    Put(from, perStaff, Key(1), Pattern(48, 1));
    Put(from, perStaff, Key(2), Pattern(48, 2));
    Use(from);
    const DrevinSlot slot = Copy(kPerStaffItem);
    EXPECT_EQ(Numbers(slot), (std::vector<twobyte>{1, 2}));

    Use(into);
    EXPECT_EQ(plugIn->PutPrefItemToDoc(kPerStaffItem, slot), 1);
    EXPECT_EQ(Get(into, perStaff, Key(1)), Pattern(48, 1));
    EXPECT_EQ(Count(into, perStaff), 1u);
    EXPECT_EQ(PendingCode(), 0);
}

} // namespace
} // namespace drummelow_test
