// The scrapbook's stored slots: their key in the preferences, the current format read back as
// stored, the older formats converted, and records that are refused.
#include "DrummelowTest.h"

#include "runtime/TaviUtil.h"

#include <numeric>

namespace drummelow_test {
namespace {

// Tag, slot number and name together address a stored slot. The tests use them to reach the
// settings directly, so they must match what the plug-in itself uses.
constexpr ufourbyte kSlotTag = MakeTag("KQDV");
constexpr const char* kName = "Drummelow";
constexpr twobyte kTwelveByteItem = 11; // 'otOC': table size 12, numbers from 1
constexpr twobyte kLayerItem = 4;       // 'pfLA': table size 4, numbers from 0

using Bytes = std::vector<uint8_t>;

// Keeps the low 16 bits of the value. The copy through memcpy allows odd offsets, and the caller
// must make sure that two bytes exist at the given place.
void PutI16(Bytes& bytes, size_t at, int32_t value) {
    const auto word = int16_t(value);
    std::memcpy(bytes.data() + at, &word, 2);
}
void PutI32(Bytes& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}
int32_t I16(const uint8_t* bytes, size_t at) {
    int16_t word = 0;
    std::memcpy(&word, bytes + at, 2);
    return word;
}

// A data block's bytes: length bytes counting up from seed.
Bytes Data(size_t length, uint8_t seed) {
    // The bytes wrap after 255. Data(12, 1) is 1 to 12 and Data(12, 13) continues with 13 to 24,
    // so neighbouring records can be cut from one longer run.
    Bytes data(length);
    std::iota(data.begin(), data.end(), seed);
    return data;
}

// A slot of the current format holding the given (number, data) blocks.
Bytes CurrentSlot(const std::vector<std::pair<int16_t, Bytes>>& blocks) {
    // The header is zeroed first and filled in last, because its total is known only once the
    // blocks have been appended.
    Bytes bytes(66, 0);
    for (const auto& [number, data] : blocks) {
        const size_t at = bytes.size();
        // Each block takes 4 bytes for number and length plus its data, without padding: one block
        // of 12 bytes makes a slot of 66 + 4 + 12 = 82.
        bytes.resize(at + 4 + data.size());
        PutI16(bytes, at, number);
        PutI16(bytes, at + 2, int32_t(data.size()));
        std::copy(data.begin(), data.end(), bytes.begin() + ptrdiff_t(at + 4));
    }
    PutI16(bytes, 2, 66);
    PutI32(bytes, 4, 0x19000000);
    // Copies 13 characters without a terminator; the zeroed bytes that follow end the text.
    std::memcpy(bytes.data() + 8, "Score - Flute", 13);
    PutI16(bytes, 56, 4);
    // The total counts the header too and is a 32-bit field, unlike the 16-bit total at offset 0
    // of the older formats.
    PutI32(bytes, 60, int32_t(bytes.size()));
    PutI16(bytes, 64, int16_t(blocks.size()));
    return bytes;
}

// A slot of an older format: a header of headerSize bytes (total at offset 0, the version at 56
// and the data length at 58 when the header holds them), then the blocks' bytes as given.
Bytes OlderSlot(int16_t headerSize, int16_t version, int16_t dataLength, const Bytes& blocks) {
    Bytes bytes(size_t(headerSize), 0);
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    PutI16(bytes, 0, int32_t(bytes.size()));
    PutI16(bytes, 2, headerSize);
    PutI32(bytes, 4, 0x12000000);
    std::memcpy(bytes.data() + 8, "Old Score", 9);
    // A header of 56 bytes ends before the version and one of 58 before the data length. Writing
    // the fields regardless would overwrite the first block's bytes.
    if (headerSize > 57) PutI16(bytes, 56, version);
    if (headerSize > 59) PutI16(bytes, 58, dataLength);
    return bytes;
}

// Slots are written and read both through the plug-in and straight through the settings, so that
// each direction is checked against bytes the other did not produce.
class Slots : public ScrapbookTest {
protected:
    static void Store(twobyte item, utwobyte serial, const Bytes& bytes) {
        // Bypasses PutPrefItemToCfg, which writes only the claimed total and refuses slots shorter
        // than that, so older and contradictory records can be stored as they are.
        ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(kSlotTag, Drevin::SlotNumber(item, serial), bytes.data(),
                                               fourbyte(bytes.size()), kName, 0));
    }
    static fourbyte StoredSize(twobyte item, utwobyte serial) {
        // A null buffer of length 0 asks for the size alone; the answer is 0 when nothing is
        // stored under the number.
        return TaviUtil::ZEPH_GetSettings(kSlotTag, Drevin::SlotNumber(item, serial), nullptr, 0, kName, nullptr);
    }
    static std::vector<std::pair<int32_t, Bytes>> BlocksOf(const DrevinSlot& slot) {
        std::vector<std::pair<int32_t, Bytes>> blocks;
        for (const auto& block : slot.Blocks())
            blocks.emplace_back(block.number, Bytes(block.data, block.data + block.length));
        return blocks;
    }
};

TEST_F(Slots, ASlotIsKeyedByItemAndSerialUnderThePlugInName) {
    struct Case {
        twobyte item;
        utwobyte serial;
        twobyte number;
    };
    // The number is 20201 + item + 100 * serial: item 11 with serial 3 gives 20201 + 11 + 300 =
    // 20512. The last case, 32601, is close to the top of the signed 16-bit range.
    const Case cases[] = {{0, 0, 20201}, {71, 0, 20272}, {11, 3, 20512}, {0, 124, 32601}};
    for (const Case& c : cases) {
        EXPECT_EQ(Drevin::SlotNumber(c.item, c.serial), c.number);
        const DrevinSlot slot(CurrentSlot({{1, Data(12, 1)}}));
        ASSERT_TRUE(plugIn->PutPrefItemToCfg(c.item, slot, c.serial));
        EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kSlotTag, c.number, nullptr, 0, kName, nullptr), 82) << c.number;
    }
}

TEST_F(Slots, TheCurrentFormatReadsBackAsStoredPerSerial) {
    const DrevinSlot first(CurrentSlot({{1, Data(12, 1)}, {5, Data(12, 50)}}));
    const DrevinSlot second(CurrentSlot({{2, Data(3, 9)}}));
    ASSERT_TRUE(plugIn->PutPrefItemToCfg(kTwelveByteItem, first, 0));
    ASSERT_TRUE(plugIn->PutPrefItemToCfg(kTwelveByteItem, second, 1));

    const auto read = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0);
    ASSERT_NE(read, nullptr);
    // The whole slot is compared byte for byte, header included, since the current format must not
    // be touched by any conversion.
    EXPECT_EQ(Bytes(read->Data(), read->Data() + read->Size()), Bytes(first.Data(), first.Data() + first.Size()));
    EXPECT_EQ(BlocksOf(*read), (std::vector<std::pair<int32_t, Bytes>>{{1, Data(12, 1)}, {5, Data(12, 50)}}));
    EXPECT_EQ(read->SourceDescription(), "Score - Flute");
    EXPECT_EQ(read->HostVersion(), 0x19000000u);

    const auto other = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(BlocksOf(*other), (std::vector<std::pair<int32_t, Bytes>>{{2, Data(3, 9)}}));
    EXPECT_EQ(plugIn->GetPrefItemFromCfg(kTwelveByteItem, 2), nullptr) << "nothing stored under serial 2";
    // An empty serial is an ordinary answer and not an error, so reading it must not show an
    // alert.
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), 0u);
}

TEST_F(Slots, AVersionZeroSlotGetsNumberedFourByteBlockHeaders) {
    const Bytes records = Data(36, 1); // three 12-byte records, no block headers
    // A header of 56 bytes has no version field, which makes the slot version 0. The block count
    // then follows from the item's record size: 36 / 12 = 3, numbered from 1 as this item's table
    // is.
    Store(kTwelveByteItem, 0, OlderSlot(56, 0, 0, records));

    const auto slot = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0);
    ASSERT_NE(slot, nullptr);
    const DrevinSlotHeader header = slot->Header();
    EXPECT_EQ(header.headerSize, 66);
    EXPECT_EQ(header.headerVersion, 4);
    EXPECT_EQ(int32_t{header.totalSize}, 66 + 3 * 16); // copied: the field is not aligned
    EXPECT_EQ(header.blockCount, 3);
    // The 16-bit total and length of the old format are cleared, leaving the 32-bit total as the
    // only size.
    EXPECT_EQ(header.oldTotal, 0);
    EXPECT_EQ(header.oldLength, 0);
    EXPECT_EQ(uint32_t{header.hostVersion}, 0x12000000u);
    EXPECT_EQ(slot->SourceDescription(), "Old Score");
    EXPECT_EQ(BlocksOf(*slot),
              (std::vector<std::pair<int32_t, Bytes>>{{1, Data(12, 1)}, {2, Data(12, 13)}, {3, Data(12, 25)}}));
    // The conversion happens in memory on each read; the record keeps its 92 bytes until something
    // writes the slot again.
    EXPECT_EQ(StoredSize(kTwelveByteItem, 0), 56 + 36) << "the stored record is not rewritten";
}

TEST_F(Slots, OlderBlockHeadersBecomeTheCurrentOnes) {
    struct Case {
        const char* what;
        int16_t headerSize;
        int16_t version;
        int16_t dataLength; // at offset 58 when the header holds it
        Bytes blocks;
    };
    const Bytes a = Data(12, 1);
    const Bytes b = Data(12, 40);
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // The numbers 7 and 9 leave a gap, so they have to be taken from the stored blocks and cannot
    // come from counting. Headers of 58 bytes hold no data length, and the 12 then has to come
    // from the item's table size.
    const Case cases[] = {
        {"version 1: the number's low byte", 58, 1, 0, join({{7}, a, {9}, b})},
        {"version 2: the i16 number", 58, 2, 0, join({{7, 0}, a, {9, 0}, b})},
        {"version 3: number and one-byte length", 60, 3, 12, join({{7, 0, 12}, a, {9, 0, 12}, b})},
        {"version 4 behind a short header", 60, 4, 12, join({{7, 0, 12, 0}, a, {9, 0, 12, 0}, b})},
    };
    for (const Case& c : cases) {
        Store(kTwelveByteItem, 0, OlderSlot(c.headerSize, c.version, c.dataLength, c.blocks));
        const auto slot = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0);
        ASSERT_NE(slot, nullptr) << c.what;
        EXPECT_EQ(slot->Header().headerSize, 66) << c.what;
        EXPECT_EQ(slot->Header().headerVersion, 4) << c.what;
        // Each old block header, whether 1, 2, 3 or 4 bytes long, becomes one of 4, so all four
        // cases end at the same 98 bytes.
        EXPECT_EQ(slot->TotalSize(), 66 + 2 * 16) << c.what;
        EXPECT_EQ(slot->BlockCount(), 2) << c.what;
        EXPECT_EQ(BlocksOf(*slot), (std::vector<std::pair<int32_t, Bytes>>{{7, a}, {9, b}})) << c.what;
    }
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), 0u);
}

// Without a count field, the count is the bytes after the header over the size of one block,
// its header bytes included: counting the data alone would find blocks that are not there.
TEST_F(Slots, OlderSlotsWithoutACountAreCountedWithTheirBlockHeaders) {
    struct Case {
        const char* what;
        int16_t headerSize;
        int16_t version;
        int16_t dataLength;
        Bytes blockHeader; // in front of every 12-byte record; the number follows it
    };
    const Case cases[] = {
        {"version 1", 58, 1, 0, {0}},
        {"version 2", 58, 2, 0, {0, 0}},
        {"version 3", 60, 3, 12, {0, 0, 12}},
    };
    // Twelve blocks are enough to tell the two ways of counting apart. In version 1 they take 12 *
    // 13 = 156 bytes, and 156 / 12 would give 13 blocks; with eleven, 143 / 12 would still round
    // down to the right 11.
    constexpr int kBlocks = 12;
    for (const Case& c : cases) {
        Bytes blocks;
        std::vector<std::pair<int32_t, Bytes>> expected;
        for (int i = 0; i < kBlocks; ++i) {
            Bytes header = c.blockHeader;
            // The number's low byte comes first in all three layouts, so setting this one byte
            // numbers the block.
            header[0] = uint8_t(i + 1);
            blocks.insert(blocks.end(), header.begin(), header.end());
            // The data runs on from block to block, 0 to 143 in all, so a block cut at the wrong
            // place shows in its bytes.
            const Bytes data = Data(12, uint8_t(i * 12));
            blocks.insert(blocks.end(), data.begin(), data.end());
            expected.emplace_back(i + 1, data);
        }
        Store(kTwelveByteItem, 0, OlderSlot(c.headerSize, c.version, c.dataLength, blocks));
        // Alerts pile up over the cases, so each case looks only at those added after this mark.
        const size_t alerts = simhost::Host::Get().Alerts().size();
        const auto slot = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0);
        ASSERT_NE(slot, nullptr) << c.what;
        EXPECT_EQ(slot->BlockCount(), kBlocks) << c.what;
        EXPECT_EQ(slot->TotalSize(), 66 + kBlocks * 16) << c.what;
        EXPECT_EQ(BlocksOf(*slot), expected) << c.what;
        EXPECT_EQ(AlertsSince(alerts), std::vector<std::u16string>{}) << c.what;
    }
}

TEST_F(Slots, AFullHeaderOfAnOlderVersionIsMarkedCurrentWhenConverted) {
    // Header size 66 with version 2: the count comes from offset 64, the blocks are rebuilt.
    Bytes bytes(66, 0);
    const Bytes a = Data(12, 3);
    bytes.insert(bytes.end(), {4, 0});
    bytes.insert(bytes.end(), a.begin(), a.end());
    PutI16(bytes, 2, 66);
    PutI16(bytes, 56, 2);
    PutI16(bytes, 58, 12);
    // The old total is 66 + 2 + 12 = 80. The converted slot has 82, because the block header grows
    // from 2 bytes to 4.
    PutI32(bytes, 60, int32_t(bytes.size()));
    PutI16(bytes, 64, 1);
    Store(kTwelveByteItem, 0, bytes);

    const auto slot = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0);
    ASSERT_NE(slot, nullptr);
    // The header already has its full size, so only the version tells that the blocks are old.
    // Left at 2, it would have the new block headers read in the old layout.
    EXPECT_EQ(slot->Header().headerVersion, 4);
    EXPECT_EQ(slot->TotalSize(), 66 + 16);
    EXPECT_EQ(BlocksOf(*slot), (std::vector<std::pair<int32_t, Bytes>>{{4, a}}));
}

TEST_F(Slots, ALargeOldSlotConvertsWithoutLosingBlocks) {
    // 8000 four-byte layer records grow by a 4-byte header each: past what 16 bits can count.
    const int count = 8000;
    Bytes records(size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        PutI16(records, size_t(i) * 4, i * 3);
    // The old total, 56 + 32000 = 32056, still fits the signed 16-bit field at offset 0; the
    // converted total of 64066 no longer would.
    Store(kLayerItem, 0, OlderSlot(56, 0, 0, records));

    const auto slot = plugIn->GetPrefItemFromCfg(kLayerItem, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->TotalSize(), 66 + count * 8);
    const auto blocks = slot->Blocks();
    ASSERT_EQ(blocks.size(), size_t(count));
    // This item's numbers start at 0, so the last of 8000 blocks is 7999, and its first word is
    // 7999 * 3 = 23997.
    EXPECT_EQ(blocks.back().number, count - 1);
    EXPECT_EQ(I16(blocks.back().data, 0), (count - 1) * 3);
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), 0u);
}

TEST_F(Slots, RecordsThatContradictTheirSizesAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes longer = CurrentSlot({{1, Data(12, 1)}});
    // The slot has 82 bytes but claims 200, so trusting the claim would read past what was stored.
    PutI32(longer, 60, 200);
    Bytes tinyHeader = OlderSlot(56, 0, 0, Data(12, 1));
    // The header size itself lies in bytes 2 and 3, so a header of 2 bytes would end before its
    // own size field.
    PutI16(tinyHeader, 2, 2);
    Bytes headerPastTotal = OlderSlot(56, 0, 0, {});
    PutI16(headerPastTotal, 0, 40);
    // The record is cut to the 40 bytes it claims, so that stored size and total agree and only
    // the header of 56 contradicts them.
    headerPastTotal.resize(40);
    const Case cases[] = {
        {"total size above the stored size", longer},
        {"header too short to hold its size", tinyHeader},
        {"header longer than the total", headerPastTotal},
    };
    for (const Case& c : cases) {
        Store(kTwelveByteItem, 0, c.bytes);
        const size_t alerts = simhost::Host::Get().Alerts().size();
        EXPECT_EQ(plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0), nullptr) << c.what;
        const auto shown = AlertsSince(alerts);
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_NE(shown[0].find(u"Size Read does not match Stored Size Read"), std::u16string::npos) << c.what;
        EXPECT_EQ(Tavi::pException, nullptr) << "the error was shown";
    }
}

TEST_F(Slots, SlotsOfANewerPlugInAreRefused) {
    struct Case {
        const char* what;
        int16_t headerSize;
        int16_t version;
    };
    const Case cases[] = {{"header size 80", 80, 4}, {"header version 5", 66, 5}};
    for (const Case& c : cases) {
        Bytes bytes = CurrentSlot({{1, Data(12, 1)}});
        // Pads the header to its claimed size: 14 bytes are added for 80 and none for 66.
        bytes.insert(bytes.begin() + 66, size_t(std::max(0, c.headerSize - 66)), uint8_t{0});
        PutI16(bytes, 2, c.headerSize);
        PutI16(bytes, 56, c.version);
        // The total is brought up to date, 96 or 82, so that the sizes agree and the refusal can
        // only come from the header's size or version.
        PutI32(bytes, 60, int32_t(bytes.size()));
        Store(kTwelveByteItem, 0, bytes);
        const size_t alerts = simhost::Host::Get().Alerts().size();
        EXPECT_EQ(plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0), nullptr) << c.what;
        EXPECT_EQ(AlertsSince(alerts),
                  std::vector<std::u16string>{
                      u"The stored data come from a newer version of this plug-in and cannot be read."})
            << c.what;
    }
}

TEST_F(Slots, BlocksRunningPastEitherBufferStopTheConversion) {
    struct Case {
        uint8_t claimed; // the first block's one-byte length; the header says 4
        const char* message;
    };
    // The buffers are 14 bytes in and 2 * (4 + 4) = 16 out. A claim of 12 needs 3 + 12 = 15 in and
    // 4 + 12 = 16 out, so only the source overruns. A claim of 20 overruns both, and the message
    // shows that the destination is checked first.
    const Case cases[] = {
        {12, "Source overrun while updating Item Header Size."},
        {20, "Destination overrun while updating Item Header Size."},
    };
    for (const Case& c : cases) {
        // Two version-3 blocks of 4 bytes: 14 bytes after the header, room for 16 in the new form.
        Bytes blocks = {1, 0, c.claimed, 1, 2, 3, 4, 2, 0, 4, 5, 6, 7, 8};
        Store(kTwelveByteItem, 0, OlderSlot(60, 3, 4, blocks));
        const size_t alerts = simhost::Host::Get().Alerts().size();
        const auto slot = plugIn->GetPrefItemFromCfg(kTwelveByteItem, 0);
        ASSERT_NE(slot, nullptr) << "the partly converted slot is answered";
        const auto shown = AlertsSince(alerts);
        // Exactly one alert: the conversion stops at the first bad block and does not report the
        // next one as well.
        ASSERT_EQ(shown.size(), 1u) << c.message;
        EXPECT_NE(shown[0].find(std::u16string(c.message, c.message + std::strlen(c.message))), std::u16string::npos);
    }
}

TEST_F(Slots, AWriteStoresTheTotalSizeOnlyAndRefusesASlotShorterThanItClaims) {
    Bytes bytes = CurrentSlot({{1, Data(12, 1)}});
    bytes.resize(bytes.size() + 10, 0xEE); // bytes beyond the total are not stored
    ASSERT_TRUE(plugIn->PutPrefItemToCfg(kTwelveByteItem, DrevinSlot(bytes), 0));
    EXPECT_EQ(StoredSize(kTwelveByteItem, 0), 82);

    Bytes claimsMore = CurrentSlot({{1, Data(12, 1)}});
    PutI32(claimsMore, 60, 500);
    // Storing the claimed 500 bytes would read far past the 82 the slot holds, so the write is
    // refused before anything reaches the settings.
    EXPECT_FALSE(plugIn->PutPrefItemToCfg(kTwelveByteItem, DrevinSlot(claimsMore), 1));
    EXPECT_EQ(StoredSize(kTwelveByteItem, 1), 0);
}

TEST_F(Slots, ADeletionRemovesOnlyItsOwnSlot) {
    struct Case {
        twobyte item;
        utwobyte serial;
    };
    // Serial 125 item 67 and serial 300 give numbers with bit 0x8000, which would name every slot.
    const Case cases[] = {{kTwelveByteItem, 0}, {kTwelveByteItem, 7}, {67, 125}, {5, 300}};
    const DrevinSlot slot(CurrentSlot({{1, Data(12, 1)}}));
    // Item 67 with serial 125 gives 20201 + 67 + 12500 = 32768, the first number with that bit
    // set, and item 5 with serial 300 gives 50206. Both can be stored, so a deletion has to cope
    // with them too.
    for (const Case& c : cases) {
        ASSERT_TRUE(plugIn->PutPrefItemToCfg(c.item, slot, c.serial));
        ASSERT_TRUE(plugIn->PutPrefItemToCfg(3, slot, 0)); // a neighbour that must survive
        plugIn->DelPrefItemFromCfg(c.item, c.serial);
        EXPECT_EQ(plugIn->GetPrefItemFromCfg(c.item, c.serial), nullptr) << c.item << "/" << c.serial;
        // The neighbour is item 3 of serial 0; losing it would mean that the deletion had taken
        // the number for a request to clear all slots.
        EXPECT_NE(plugIn->GetPrefItemFromCfg(3, 0), nullptr) << c.item << "/" << c.serial;
    }
}

// Slot numbers are 16-bit: serial 655 would put item 36 on serial 0's slot of item 0.
TEST_F(Slots, ASerialWhoseNumbersRunPastSixteenBitsKeepsNoSlots) {
    const DrevinSlot plain(CurrentSlot({{1, Data(12, 1)}}));
    const DrevinSlot other(CurrentSlot({{2, Data(12, 90)}}));
    ASSERT_TRUE(plugIn->PutPrefItemToCfg(0, plain, 0));
    // The number would be 20201 + 36 + 65500 = 85737, and less 65536 that is 20201 again, the slot
    // just written. The write has to fail instead of wrapping round.
    EXPECT_FALSE(plugIn->PutPrefItemToCfg(36, other, 655));
    EXPECT_EQ(plugIn->GetPrefItemFromCfg(36, 655), nullptr);
    // The deletion must check the range as well, or it would remove the slot of item 0; the read
    // below proves that this slot kept its own block.
    plugIn->DelPrefItemFromCfg(36, 655);
    const auto kept = plugIn->GetPrefItemFromCfg(0, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(BlocksOf(*kept), (std::vector<std::pair<int32_t, Bytes>>{{1, Data(12, 1)}}));
}

} // namespace
} // namespace drummelow_test
