// The fixture of the copy and paste engine tests: a source and a target document, the copy of an
// item into a slot (the size pass, then the full pass, as the window does) and its paste.
#pragma once

#include "DrummelowTest.h"

#include "host/functions.h"
#include "host/parts.h"
#include "host/tags.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviVarString.h"

#include <optional>

namespace drummelow_test {

using Bytes = std::vector<uint8_t>;

inline EDataID Key(utwobyte number, utwobyte second = 0) {
    return EDataID{{number, second, 0, 0}};
}

inline Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + seed);
    return bytes;
}

// A slot built by hand: the header's host version, then the blocks as given.
inline DrevinSlot MakeSlot(const std::vector<std::pair<twobyte, Bytes>>& blocks, ufourbyte hostVersion = kRunningHost) {
    Bytes bytes(sizeof(DrevinSlotHeader), 0);
    for (const auto& [number, data] : blocks) {
        const DrevinBlockHeader block{number, utwobyte(data.size())};
        const auto* raw = reinterpret_cast<const uint8_t*>(&block);
        bytes.insert(bytes.end(), raw, raw + sizeof block);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    DrevinSlot slot(bytes);
    DrevinSlotHeader header{};
    header.headerSize = DrevinSlotHeader::kHeaderSize;
    header.hostVersion = hostVersion;
    header.headerVersion = DrevinSlotHeader::kHeaderVersion;
    header.totalSize = int32_t(bytes.size());
    header.blockCount = twobyte(blocks.size());
    slot.SetHeader(header);
    return slot;
}

class EngineTest : public ScrapbookTest {
protected:
    void SetUp() override {
        ScrapbookTest::SetUp();
        source = NewDocument("Source");
        target = NewDocument("Target");
        SetPath(source, "file:///scores/Source.musx");
        Use(source);
    }

    // A document whose score has a part definition, as the host's documents do.
    static twobyte NewDocument(const std::string& title) {
        auto& host = simhost::Host::Get();
        const twobyte doc = host.NewDocument(title);
        EXPECT_TRUE(host.PutRecord(doc, tag::StaffView, EDataID{}, Bytes(sizeof(EDTPartDefinition), 0)));
        return doc;
    }
    static void SetPath(twobyte doc, const std::string& url) {
        auto& host = simhost::Host::Get();
        simhost::ViewState state = host.GetViewState(doc);
        state.path = url;
        ASSERT_TRUE(host.SetViewState(doc, state));
    }
    static void Use(twobyte doc) { ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(doc)); }

    static void Put(twobyte doc, ufourbyte tag, const EDataID& key, const Bytes& bytes) {
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag, key, bytes));
    }
    // Removes a record the host's fresh documents hold.
    static void Remove(twobyte doc, ufourbyte tag, EDataID key) {
        Use(doc);
        ASSERT_TRUE(FX_DeleteEData(tag, &key, kHostInterfaceVersion));
    }
    static std::optional<Bytes> Get(twobyte doc, ufourbyte tag, const EDataID& key) {
        return simhost::Host::Get().GetRecord(doc, tag, key);
    }
    static size_t Count(twobyte doc, ufourbyte tag) { return simhost::Host::Get().RecordCount(doc, tag); }

    // The item copied out of the current document as the window copies it: sizes first, then a
    // slot of the reported total filled with as many records as the size pass found.
    DrevinSlot Copy(twobyte item, tbool quiet = 1) {
        DrevinSlot sizes(Bytes(sizeof(DrevinSlotHeader), 0));
        const twobyte found = plugIn->GetPrefItemFromDoc(item, sizes, 1, quiet, 0);
        const auto total = size_t(std::max<int32_t>(sizes.TotalSize(), sizeof(DrevinSlotHeader)));
        DrevinSlot slot(Bytes(total, 0));
        const twobyte filled = plugIn->GetPrefItemFromDoc(item, slot, 0, quiet, found);
        EXPECT_EQ(filled, found);
        EXPECT_EQ(slot.TotalSize(), sizes.TotalSize());
        return slot;
    }
    // The item copied out of source and pasted into target (target current afterwards).
    tbool Transfer(twobyte item) {
        Use(source);
        const DrevinSlot slot = Copy(item);
        Use(target);
        return plugIn->PutPrefItemToDoc(item, slot);
    }

    static std::vector<twobyte> Numbers(const DrevinSlot& slot) {
        std::vector<twobyte> numbers;
        for (const auto& block : slot.Blocks())
            numbers.push_back(block.number);
        return numbers;
    }
    static Bytes Data(const DrevinSlot::Block& block) { return Bytes(block.data, block.data + block.length); }

    // The message of a paste of item that stopped after written records: the group named as its
    // pop-up entry names it.
    std::u16string PartialPasteMessage(twobyte item, int written) const {
        eUniChar16 group[64] = {};
        plugIn->GetIDWhichText(Drevin::prefGroup[size_t(Drevin::PrefIndexToPrefGroup(item))].menuNumber, group, 64, 0);
        char name[192] = {};
        TaviUniStringUtil::UniChar_Utf8encode(name, group, sizeof name);
        TaviVarStringUtf16 expected;
        expected.CreateFromFormatStrID(20205, name, written);
        return std::u16string(reinterpret_cast<const char16_t*>(expected.GetText()));
    }

    static size_t AlertCount() { return simhost::Host::Get().Alerts().size(); }
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }

    twobyte source = 0;
    twobyte target = 0;
};

} // namespace drummelow_test
