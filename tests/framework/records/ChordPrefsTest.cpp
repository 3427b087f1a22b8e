// The chord options page: gathered from the chord options and four miscellaneous options,
// written back into both records, and serialized as one 22-byte field.
#include "FrameworkTest.h"

#include "host/option_records.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "records/TaviChordPrefs.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using simhost::Host;

// The value-initialized number has all its parts zero, which is where both option records are
// filed.
EDataID Number0() {
    return EDataID{};
}

// Copies no more than the smaller of the two sizes: a shorter stored record leaves the rest zero,
// and a longer one cannot run over the struct.
template <class T> T Stored(int16_t document, uint32_t tag) {
    T record{};
    const auto bytes = Host::Get().GetRecord(document, tag, Number0());
    EXPECT_TRUE(bytes.has_value());
    if (bytes) std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
    return record;
}

// The fatal assertion ends only this function, not the test that called it.
template <class T> void Store(int16_t document, uint32_t tag, const T& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag, Number0(), bytes));
}

class ChordOptions : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Chords");
        EDTChordPrefs chords{};
        chords.chordStyle = 0x07;
        // Not part of the page; planted so that a commit can be seen to leave it alone.
        chords.reserved1 = 0x55;
        chords.chordWord2 = 2;
        chords.chordWord4 = 4;
        chords.chordWord6 = 6;
        chords.chordWord8 = 8;
        chords.chordWord10 = 10;
        Store(document, tag::ChordPrefs, chords);
        // Starts from the document's own record, so that only the values set here differ from its
        // defaults.
        EDTMiscDocPrefs misc = Stored<EDTMiscDocPrefs>(document, tag::MiscDocPrefs);
        misc.chord0 = 0x12345678;
        misc.chord1 = 9;
        // Deliberately neither 0 nor 1, because the page reduces it to a flag.
        misc.chord2 = 92;
        misc.chordStyle = 2;
        misc.beamSlope = 77; // not the page's
        Store(document, tag::MiscDocPrefs, misc);
    }
    int16_t document = 0;
};

TEST_F(ChordOptions, LoadGathersBothRecords) {
    TaviChordPrefs page;
    ASSERT_TRUE(page.Load());
    EXPECT_EQ(page.chord0, 0x12345678);
    EXPECT_EQ(page.chordWord6, 6);
    EXPECT_EQ(page.chordWord8, 8);
    EXPECT_EQ(page.chordWord10, 10);
    EXPECT_EQ(page.chord1Set, 1) << "any non-zero value reads as 1";
    EXPECT_EQ(page.chord2, 92);
    EXPECT_EQ(page.chordWord4, 4);
    EXPECT_EQ(page.chordStyle, 7);
    EXPECT_EQ(page.chordWord2, 2);
    // Derived from the chordStyle of the miscellaneous options, which is 2. The page's own
    // chordStyle, 7, comes from the field of the same name in the chord options.
    EXPECT_EQ(page.styleIsTwo, 1);

    // The new document becomes current and was given no chord options record, so the load as a
    // whole fails.
    Host::Get().NewDocument("Without chord options");
    TaviChordPrefs missing;
    EXPECT_FALSE(missing.Load());
}

TEST_F(ChordOptions, CommitWritesTheFieldsBackIntoBothRecords) {
    struct Row {
        const char* what;
        twobyte styleIsTwo;
        int16_t expectedStyle;
    };
    const Row rows[] = {{"a set flag writes 2", 1, 2}, {"a clear flag writes 1", 0, 1}};
    for (const Row& row : rows) {
        TaviChordPrefs page;
        // Loaded anew for each row, so the second round starts from what the first one committed.
        ASSERT_TRUE(page.Load());
        page.chord0 = -5;
        page.chordWord6 = 60;
        page.chord1Set = 0;
        page.chord2 = 20;
        // 0x0103 is stored as 0x03. If the high byte were written too, it would land in reserved1,
        // whose 0x55 is checked below.
        page.chordStyle = 0x0103; // only the low byte has a place
        page.styleIsTwo = row.styleIsTwo;
        ASSERT_TRUE(page.Commit()) << row.what;
        const auto chords = Stored<EDTChordPrefs>(document, tag::ChordPrefs);
        const auto misc = Stored<EDTMiscDocPrefs>(document, tag::MiscDocPrefs);
        EXPECT_EQ(chords.chordStyle, 0x03) << row.what;
        EXPECT_EQ(chords.reserved1, 0x55) << "byte 1 keeps the document's value";
        EXPECT_EQ(chords.chordWord6, 60);
        EXPECT_EQ(chords.chordWord10, 10);
        EXPECT_EQ(misc.chord0, -5);
        EXPECT_EQ(misc.chord1, 0);
        EXPECT_EQ(misc.chord2, 20);
        EXPECT_EQ(misc.chordStyle, row.expectedStyle) << row.what;
        EXPECT_EQ(misc.beamSlope, 77) << "other options keep their values";
    }
}

TEST_F(ChordOptions, SerializedPageIsOneFieldThatPastesIntoAnotherDocument) {
    TaviChordPrefs page;
    ASSERT_TRUE(page.Load());
    EXPECT_EQ(page.GetFieldSize(1, 2), 22);
    EXPECT_EQ(page.GetFieldSize(2, 2), 0);
    const fourbyte size = page.GetSerializedSize();
    std::vector<uint8_t> blob(static_cast<size_t>(size));
    ASSERT_TRUE(page.GetSerialized(blob.data(), size, 0));

    const int16_t target = Host::Get().NewDocument("Target");
    // The new document gets a zeroed chord options record first; the values found afterwards must
    // therefore come from the paste.
    Store(target, tag::ChordPrefs, EDTChordPrefs{});
    TaviChordPrefs pasted;
    ASSERT_TRUE(pasted.PutAndCommitSerialized(blob.data(), size, 0, 1, 0, nullptr, 0, 0xFFFF, 0));
    const auto chords = Stored<EDTChordPrefs>(target, tag::ChordPrefs);
    const auto misc = Stored<EDTMiscDocPrefs>(target, tag::MiscDocPrefs);
    EXPECT_EQ(chords.chordStyle, 7);
    EXPECT_EQ(chords.chordWord8, 8);
    EXPECT_EQ(misc.chord0, 0x12345678);
    // The source document held 9, but the page carries only the flag, so 1 arrives. The style
    // makes the same detour and comes back as 2, since its flag stands for exactly that value.
    EXPECT_EQ(misc.chord1, 1);
    EXPECT_EQ(misc.chordStyle, 2);
}

} // namespace
