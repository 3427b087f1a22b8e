// The record store as bundles reach it: ordering, loads, saves, creates and deletes, per key form.
#include "RecordCalls.h"

#include "simhost/Host.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

using namespace simhost_test;
using simhost::Host;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Checks the record store through the calls a bundle makes, with records set up, counted and
// partly read back through Host directly. Put writes into document_, while the calls under test
// work on whichever document is current. NewDocument makes its document current, so the two agree
// as long as a test that opens another document also assigns it to document_. Most tables run one
// case per row, and rows that would disturb each other each get a new document.
class RecordStore : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document_ = Host::Get().NewDocument("Records");
    }
    void Put(uint32_t tag, const EDataID& id, const Bytes& bytes) {
        // A fatal failure here returns from Put only, so the calling test goes on and may report
        // further failures that follow from this one.
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag, id, bytes));
    }
    // Every key of tag, walking forward from the new-record key.
    std::vector<std::vector<uint16_t>> WalkForward(uint32_t tag) {
        std::vector<std::vector<uint16_t>> keys;
        EDataID id = Id(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
        // Next writes the key it found back into id, so each step starts from the record before it
        // and the loop ends at the first failure.
        while (Next(tag, id))
            keys.push_back(Words(tag, id));
        return keys;
    }
    // from is a copy that serves as the cursor, so the caller's key is left alone.
    std::vector<std::vector<uint16_t>> WalkBackward(uint32_t tag, EDataID from) {
        std::vector<std::vector<uint16_t>> keys;
        while (Previous(tag, from))
            keys.push_back(Words(tag, from));
        return keys;
    }
    // Cuts a key down to the words its tag uses, so that comparisons do not depend on what the
    // remaining words hold.
    static std::vector<uint16_t> Words(uint32_t tag, const EDataID& id) {
        return std::vector<uint16_t>(id.word, id.word + KeyLayoutOf(tag).words);
    }
    int16_t document_ = 0;
};

// The stored order differs from the expected one in each row, so a store that merely kept the
// order of insertion would fail.
struct OrderCase {
    const char* form;
    uint32_t tag;
    std::vector<EDataID> stored;                 // in the order they are put
    std::vector<std::vector<uint16_t>> expected; // significant words, in the host's order
};

// Each row: records put in scrambled order come back in ascending order of the key's fields.
const OrderCase kOrderCases[] = {
    {"other: cmper then incidence",
     tag::Meas,
     {Id(2, 0), Id(1, 1), Id(0xFFFE, 0), Id(1, 0)},
     {{1, 0}, {1, 1}, {2, 0}, {0xFFFE, 0}}},
    {"detail: cmper1, cmper2, incidence",
     tag::Gfhold,
     {Id(1, 2, 0), Id(1, 1, 3), Id(0, 9, 0), Id(1, 1, 0)},
     {{0, 9, 0}, {1, 1, 0}, {1, 1, 3}, {1, 2, 0}}},
    {"short preference: number", tag::MiscDocPrefs, {Id(3), Id(1), Id(2)}, {{1}, {2}, {3}}},
    {"long preference: 0xFFFE then number", tag::Pref22, {Id(0xFFFE, 2), Id(0xFFFE, 1)}, {{0xFFFE, 1}, {0xFFFE, 2}}},
    // 0x10000 has the lower first word, but entry numbers order as whole numbers.
    {"entry detail: entry number as one 32-bit value",
     tag::Articulation,
     {EntryId(0x10000, 0), EntryId(2, 5), EntryId(2, 0)},
     {{2, 0, 0}, {2, 0, 5}, {0, 1, 0}}},
};

// The keys of a walk that the test stored itself: a new document already holds the host's default
// preference records, which the walks meet too.
std::vector<std::vector<uint16_t>> OnlyStored(std::vector<std::vector<uint16_t>> walked,
                                              const std::vector<std::vector<uint16_t>>& stored) {
    // Filtering keeps the order and any repeats of the walk, so a stored key met twice or out of
    // turn still fails the match.
    std::erase_if(walked,
                  [&](const auto& key) { return std::find(stored.begin(), stored.end(), key) == stored.end(); });
    return walked;
}

TEST_F(RecordStore, WalksAscendingKeysForwardAndBackward) {
    // The rows can share one document because each uses a tag of its own and a walk stays within
    // its tag.
    for (const auto& row : kOrderCases) {
        SCOPED_TRACE(row.form);
        for (const auto& id : row.stored)
            Put(row.tag, id, {1});
        EXPECT_THAT(OnlyStored(WalkForward(row.tag), row.expected), ElementsAreArray(row.expected));
        auto backward = row.expected;
        std::reverse(backward.begin(), backward.end());
        // Previous from the all-0xFFFF key finds the last record, then steps down.
        EXPECT_THAT(OnlyStored(WalkBackward(row.tag, Id(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF)), row.expected),
                    ElementsAreArray(backward));
    }
}

TEST_F(RecordStore, WalkStaysWithinItsTagAndStepsFromKeysThatAreNotStored) {
    Put(tag::Meas, Id(1, 0), {1});
    Put(tag::Meas, Id(5, 0), {5});
    Put(tag::Page, Id(3, 0), {3});
    // Key 3 exists under tag::Page but not under tag::Meas, so the step must start from a gap and
    // pass over the other tag's record to reach 5.
    EDataID between = Id(3, 0);
    Bytes bytes(1);
    // The size goes in as the room in the buffer: one byte is enough, since the record at 5 holds
    // one byte, and the walk delivers it along with the key.
    ufourbyte size = 1;
    ASSERT_TRUE(simhost::fx::FX_NextEData(tag::Meas, &between, bytes.data(), &size, kHostInterfaceVersion));
    EXPECT_EQ(between.word[0], 5);
    EXPECT_EQ(bytes, Bytes{5});
    EDataID last = Id(5, 0);
    EXPECT_FALSE(Next(tag::Meas, last));
    // The loader's way to the last record: cmper1 0xFFFF, then one step back.
    EDataID beyond = Id(0xFFFF, 0);
    // Nothing is stored at 0xFFFF, so Previous settles on the highest key below it, which is 5.
    ASSERT_TRUE(Previous(tag::Meas, beyond));
    EXPECT_EQ(beyond.word[0], 5);
    EDataID first = Id(1, 0);
    EXPECT_FALSE(Previous(tag::Meas, first));
}

TEST_F(RecordStore, WordsOutsideTheKeyFormAreIgnoredAndKeptAsGiven) {
    Put(tag::Meas, Id(4, 0, 0xFFFF), {7});
    Bytes bytes;
    // A tag::Meas key has two significant words, so 4, 0 finds the record although the third and
    // fourth words differ from those it was stored with.
    EXPECT_TRUE(Load(tag::Meas, Id(4, 0, 0x1234, 0x5678), bytes));
    // The significant words are 0xFFFF, which starts the walk at the first record; the odd last
    // word is there to show whether the call overwrites it.
    EDataID walk = Id(0xFFFF, 0xFFFF, 0xFFFF, 0xABCD);
    ASSERT_TRUE(Next(tag::Meas, walk));
    EXPECT_EQ(walk.word[0], 4);
    EXPECT_EQ(walk.word[1], 0);
    EXPECT_EQ(walk.word[2], 0xFFFF); // not significant: the caller's word stays
    EXPECT_EQ(walk.word[3], 0xABCD);
}

struct LoadCase {
    const char* sentence;
    bool buffer;     // a buffer is passed
    ufourbyte asked; // size passed in
    Bytes expected;  // the buffer afterwards (prefilled with 0xAA)
};

// The stored record is {1, 2, 3, 4, 5, 6}; the size always comes back as 6.
const LoadCase kLoadCases[] = {
    {"a smaller buffer gets the first bytes", true, 4, {1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA}},
    {"a larger buffer gets the record and zeroes up to its size", true, 8, {1, 2, 3, 4, 5, 6, 0, 0}},
    {"an exact buffer gets the record", true, 6, {1, 2, 3, 4, 5, 6, 0xAA, 0xAA}},
    {"no buffer asks for the size only", false, 0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
};

TEST_F(RecordStore, LoadCopiesWhatFitsZeroFillsTheRestAndReportsTheStoredSize) {
    Put(tag::Meas, Id(1, 0), {1, 2, 3, 4, 5, 6});
    for (const auto& row : kLoadCases) {
        SCOPED_TRACE(row.sentence);
        // The 0xAA filling tells bytes the call left alone from bytes it set to zero. Asked for 4,
        // it leaves bytes 4 to 7 at 0xAA; asked for 8, it zeroes bytes 6 and 7.
        Bytes buffer(8, 0xAA);
        EDataID id = Id(1, 0);
        // The size is both input and output, so it has to be set again for each row: the call
        // replaces it with 6 whatever was asked.
        ufourbyte size = row.asked;
        EXPECT_TRUE(simhost::fx::FX_LoadEData(tag::Meas, &id, row.buffer ? buffer.data() : nullptr, &size,
                                              kHostInterfaceVersion));
        EXPECT_EQ(size, 6u);
        EXPECT_EQ(buffer, row.expected);
    }
}

TEST_F(RecordStore, LoadOfAMissingKeyFails) {
    Put(tag::Meas, Id(1, 0), {1});
    Bytes bytes;
    // Both parts of the lookup must match: the first call has the right tag with a free incidence,
    // the second a stored key under the wrong tag.
    EXPECT_FALSE(Load(tag::Meas, Id(1, 1), bytes));
    EXPECT_FALSE(Load(tag::Page, Id(1, 0), bytes));
}

TEST_F(RecordStore, SaveOverwritesAppendsWithIncidenceMinusOneAndRefusesMissingKeys) {
    Put(tag::Meas, Id(3, 0), {1});
    Put(tag::Meas, Id(3, 1), {2});
    EDataID existing = Id(3, 1);
    EXPECT_TRUE(Save(tag::Meas, existing, {9, 9}));
    // 0xFFFF is -1 in 16 bits. The incidences in use for cmper 3 are 0 and 1, so the record goes
    // to 2; cmper 8 has none yet and starts at 0.
    EDataID append = Id(3, 0xFFFF);
    EXPECT_TRUE(Save(tag::Meas, append, {3}));
    EXPECT_EQ(append.word[1], 2); // written back
    EDataID firstOfKey = Id(8, 0xFFFF);
    EXPECT_TRUE(Save(tag::Meas, firstOfKey, {4}));
    EXPECT_EQ(firstOfKey.word[1], 0);
    EDataID missing = Id(3, 7);
    // Unlike Create, Save does not make a record at an explicit key that is free.
    EXPECT_FALSE(Save(tag::Meas, missing, {5}));

    Bytes bytes;
    ASSERT_TRUE(Load(tag::Meas, Id(3, 1), bytes));
    // The record held one byte before, so overwriting replaces its length as well as its contents.
    EXPECT_EQ(bytes, (Bytes{9, 9}));
    // The full walk also shows that the refused save left nothing at 3, 7 and that the overwrite
    // added no second record.
    EXPECT_THAT(WalkForward(tag::Meas),
                ElementsAre(ElementsAre(3, 0), ElementsAre(3, 1), ElementsAre(3, 2), ElementsAre(8, 0)));
}

// For a refused row, assigned repeats the key that was asked for, because the call must leave it
// unchanged.
struct CreateCase {
    const char* sentence;
    uint32_t tag;
    EDataID asked;
    bool created;
    std::vector<uint16_t> assigned; // significant words written back
};

// Stored before each row: 'SOMS' {2, 0}, {5, 0}, {5, 1}; 'SDGF' {4, 1, 0}.
const CreateCase kCreateCases[] = {
    {"cmper 0xFFFF takes one above the highest in use", tag::Meas, Id(0xFFFF, 0), true, {6, 0}},
    {"cmper 0xFFFF in an empty tag takes 1", tag::Page, Id(0xFFFF, 0), true, {1, 0}},
    {"cmper 0xFFFF with incidence -1 starts at incidence 0", tag::Meas, Id(0xFFFF, 0xFFFF), true, {6, 0}},
    {"incidence -1 appends after the key's last incidence", tag::Meas, Id(5, 0xFFFF), true, {5, 2}},
    {"an explicit free key is created there", tag::Meas, Id(3, 4), true, {3, 4}},
    {"an occupied explicit key is refused", tag::Meas, Id(5, 1), false, {5, 1}},
    {"a detail's cmper1 0xFFFF takes one above the highest", tag::Gfhold, Id(0xFFFF, 7, 0), true, {5, 7, 0}},
    {"a detail appends per cmper1 and cmper2", tag::Gfhold, Id(4, 1, 0xFFFF), true, {4, 1, 1}},
};

TEST_F(RecordStore, CreateAssignsNumbersAndIncidencesAndRefusesOccupiedKeys) {
    for (const auto& row : kCreateCases) {
        SCOPED_TRACE(row.sentence);
        document_ = Host::Get().NewDocument(row.sentence); // each row in a document of its own
        Put(tag::Meas, Id(2, 0), {0x20});
        Put(tag::Meas, Id(5, 0), {0x50});
        Put(tag::Meas, Id(5, 1), {0x51});
        Put(tag::Gfhold, Id(4, 1, 0), {0x41});
        // A copy is needed because Create writes the assigned numbers into the key. With 5 the
        // highest cmper under tag::Meas, asking for 0xFFFF, 0 turns it into 6, 0.
        EDataID id = row.asked;
        EXPECT_EQ(Create(row.tag, id, {0xCC}), row.created);
        EXPECT_EQ(Words(row.tag, id), row.assigned);
        Bytes bytes;
        // Loading by the key that came back proves that the record really is where Create says.
        // The one refused row asks for 5, 1, so it must still find the 0x51 stored there.
        ASSERT_TRUE(Load(row.tag, id, bytes));
        if (row.created)
            EXPECT_EQ(bytes, Bytes{0xCC});
        else
            EXPECT_EQ(bytes, Bytes{0x51}); // untouched
    }
}

TEST_F(RecordStore, CreateRefusesWhenNoNumberIsLeft) {
    // One above 0xFFFE would be 0xFFFF, which as a cmper asks for a new number and so cannot be a
    // record's own; Create has to fail and add nothing.
    Put(tag::Meas, Id(0xFFFE, 0), {1});
    EDataID id = Id(0xFFFF, 0);
    EXPECT_FALSE(Create(tag::Meas, id, {2}));
    EXPECT_EQ(Host::Get().RecordCount(document_, tag::Meas), 1u);
}

// Keys shift when a record is deleted, so the byte is what identifies a record before and after.
struct DeleteCase {
    const char* form;
    uint32_t tag;
    std::vector<EDataID> stored; // stored with bytes 0, 1, 2, ... in this order
    EDataID deleted;
    std::vector<std::pair<EDataID, uint8_t>> after; // every record left, with its byte
};

// In the first row, deleting 7, 1 drops byte 1; byte 2 moves from incidence 2 to 1 and byte 3 from
// 3 to 2, while 8, 0 keeps byte 4.
const DeleteCase kDeleteCases[] = {
    {"other: later incidences of the key move down, other keys stay",
     tag::Meas,
     {Id(7, 0), Id(7, 1), Id(7, 2), Id(7, 3), Id(8, 0)},
     Id(7, 1),
     {{Id(7, 0), 0}, {Id(7, 1), 2}, {Id(7, 2), 3}, {Id(8, 0), 4}}},
    {"detail: only the same cmper1 and cmper2 move",
     tag::Gfhold,
     {Id(1, 1, 0), Id(1, 1, 1), Id(1, 2, 0), Id(1, 2, 1)},
     Id(1, 1, 0),
     {{Id(1, 1, 0), 1}, {Id(1, 2, 0), 2}, {Id(1, 2, 1), 3}}},
    {"entry detail: the entry's later incidences move down",
     tag::Articulation,
     {EntryId(70000, 0), EntryId(70000, 1), EntryId(70001, 0)},
     EntryId(70000, 0),
     {{EntryId(70000, 0), 1}, {EntryId(70001, 0), 2}}},
    {"preference: nothing moves", tag::MiscDocPrefs, {Id(0), Id(1)}, Id(0), {{Id(1), 1}}},
};

TEST_F(RecordStore, DeleteRemovesTheRecordAndCompactsItsIncidences) {
    for (const auto& row : kDeleteCases) {
        SCOPED_TRACE(row.form);
        document_ = Host::Get().NewDocument(row.form);
        for (size_t i = 0; i < row.stored.size(); ++i)
            Put(row.tag, row.stored[i], {uint8_t(i)});
        EXPECT_TRUE(Delete(row.tag, row.deleted));
        // The count together with the loads below rules out a leftover, such as a copy still
        // standing at the last incidence after the others moved down.
        EXPECT_EQ(Host::Get().RecordCount(document_, row.tag), row.after.size());
        for (const auto& [id, byte] : row.after) {
            Bytes bytes;
            EXPECT_TRUE(Load(row.tag, id, bytes));
            EXPECT_EQ(bytes, Bytes{byte});
        }
    }
}

TEST_F(RecordStore, DeleteOfAMissingKeyFails) {
    Put(tag::Meas, Id(1, 0), {1});
    EXPECT_FALSE(Delete(tag::Meas, Id(1, 1)));
    EXPECT_EQ(Host::Get().RecordCount(document_, tag::Meas), 1u);
}

TEST_F(RecordStore, RecordsBelongToTheCurrentDocument) {
    Put(tag::Meas, Id(1, 0), {1});
    // document_ deliberately keeps the first document here, while the new one becomes current. The
    // same key then holds 2 in one and 1 in the other.
    const int16_t other = Host::Get().NewDocument("Other");
    Bytes bytes;
    EXPECT_FALSE(Load(tag::Meas, Id(1, 0), bytes));
    EDataID id = Id(1, 0);
    EXPECT_TRUE(Create(tag::Meas, id, {2}));
    EXPECT_EQ(Host::Get().GetRecord(other, tag::Meas, Id(1, 0)), Bytes{2});
    EXPECT_EQ(Host::Get().GetRecord(document_, tag::Meas, Id(1, 0)), Bytes{1});
}

TEST_F(RecordStore, RecordCallsWithoutADocumentFailAndAreReportedAsMisuse) {
    // The calls below are misuse on purpose, so the test has to permit it before making them.
    AllowMisuse();
    // This was the only open document, so none is current afterwards.
    Host::Get().CloseDocument(document_);
    Bytes bytes;
    EDataID id = Id(1, 0);
    EXPECT_FALSE(Load(tag::Meas, id, bytes));
    EXPECT_FALSE(Create(tag::Meas, id, {1}));
    // Stops the test before the indexing below if either call went unreported.
    ASSERT_EQ(Host::Get().Misuse().size(), 2u);
    EXPECT_EQ(Host::Get().Misuse()[0], "FX_LoadEData: no document is current");
    EXPECT_EQ(Host::Get().Misuse()[1], "FX_CreateEData: no document is current");
}

TEST_F(RecordStore, NullPointersAreMisuse) {
    AllowMisuse();
    ufourbyte size = 4;
    EDataID id = Id(1, 0);
    // These go to the FX_ functions directly because the helpers take a key by reference and
    // cannot pass a null one.
    EXPECT_FALSE(simhost::fx::FX_LoadEData(tag::Meas, nullptr, nullptr, &size, kHostInterfaceVersion));
    EXPECT_FALSE(simhost::fx::FX_LoadEData(tag::Meas, &id, nullptr, nullptr, kHostInterfaceVersion));
    // A null buffer is a plain size query for a load, but a save that names 4 bytes needs them to
    // read from.
    EXPECT_FALSE(simhost::fx::FX_SaveEData(tag::Meas, &id, nullptr, 4, kHostInterfaceVersion));
    EXPECT_THAT(Host::Get().Misuse(), ElementsAre("FX_LoadEData: null key", "FX_LoadEData: null size",
                                                  "FX_SaveEData: null buffer with a size"));
}

} // namespace
