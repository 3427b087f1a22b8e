// What an open edit shares with its document until one of them writes, and the lookup table of a
// large tag: reads after any change see exactly what a document without the sharing or the table
// would hold.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

using namespace simhost_test;
using simhost::DocumentJson;
using simhost::Host;

namespace {

// Enough records of one tag for it to get a lookup table once read over and over.
constexpr uint16_t kRecords = 300;
// The measure whose record has three incidences (a delete of the first moves the others down).
constexpr uint16_t kStacked = 150;

bool Start() {
    return simhost::fx::FX_StartFinaleEdit_UTF16(HostText(u"Edit"), V);
}

std::optional<Bytes> Loaded(uint16_t number, uint16_t incidence) {
    Bytes bytes;
    if (!Load(tag::Meas, Id(number, incidence), bytes)) return std::nullopt;
    return bytes;
}

// Every key the tests touch, one past the last number and incidence included.
std::vector<std::optional<Bytes>> LoadAll() {
    std::vector<std::optional<Bytes>> all;
    for (uint16_t number = 1; number <= kRecords + 1; ++number)
        for (uint16_t incidence = 0; incidence <= 3; ++incidence)
            all.push_back(Loaded(number, incidence));
    return all;
}

class SharedContent : public testsupport::HostTest {
protected:
    // A document with kRecords measure records {n, 0} and two more incidences of kStacked.
    static int16_t OpenLargeTag() {
        const int16_t document = Host::Get().NewDocument("Large");
        for (uint16_t number = 1; number <= kRecords; ++number)
            EXPECT_TRUE(
                Host::Get().PutRecord(document, tag::Meas, Id(number, 0), {uint8_t(number), uint8_t(number >> 8)}));
        EXPECT_TRUE(Host::Get().PutRecord(document, tag::Meas, Id(kStacked, 1), {0xB1}));
        EXPECT_TRUE(Host::Get().PutRecord(document, tag::Meas, Id(kStacked, 2), {0xB2}));
        return document;
    }
};

struct ChangeCase {
    const char* says;
    std::function<void()> change;
};

const ChangeCase kChanges[] = {
    {"overwrite",
     [] {
         EDataID id = Id(10, 0);
         ASSERT_TRUE(Save(tag::Meas, id, {0xAA}));
     }},
    {"delete moving the later incidences down", [] { ASSERT_TRUE(Delete(tag::Meas, Id(kStacked, 0))); }},
    {"delete of a record alone under its number", [] { ASSERT_TRUE(Delete(tag::Meas, Id(42, 0))); }},
    {"create with a new number",
     [] {
         EDataID id = Id(0xFFFF, 0);
         ASSERT_TRUE(Create(tag::Meas, id, {0xCC}));
     }},
    {"append an incidence",
     [] {
         EDataID id = Id(20, 0xFFFF);
         ASSERT_TRUE(Save(tag::Meas, id, {0xDD}));
     }},
};

TEST_F(SharedContent, LookupsOfALargeTagReadOverAndOverSeeEveryLaterChange) {
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.says);
        // The same change in a document that was never read before it.
        const int16_t fresh = OpenLargeTag();
        c.change();
        const auto expected = LoadAll();

        const int16_t read = OpenLargeTag();
        for (int pass = 0; pass < 3; ++pass)
            LoadAll();
        c.change();
        EXPECT_EQ(LoadAll(), expected);
        EXPECT_SAME_DOCUMENT(DocumentJson(read), DocumentJson(fresh));
    }
}

TEST_F(SharedContent, AnEditOverALargeTagCancelsToWhatItsLookupsSawBeforeAndEndsWithItsChanges) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "ended" : "cancelled");
        const int16_t document = OpenLargeTag();
        LoadAll(); // the document's lookups before the edit
        const auto before = LoadAll();
        const auto json = DocumentJson(document);
        ASSERT_TRUE(Start());
        for (const ChangeCase& c : kChanges)
            c.change();
        const auto changed = LoadAll();
        LoadAll(); // and the changed records read over and over inside the edit
        ASSERT_NE(changed, before);
        ASSERT_TRUE(commit ? simhost::fx::FX_EndFinaleEdit(V) : simhost::fx::FX_CancelFinaleEdit(V));
        EXPECT_EQ(LoadAll(), commit ? changed : before);
        if (!commit) {
            EXPECT_SAME_DOCUMENT(DocumentJson(document), json);
        }
    }
}

TEST_F(SharedContent, TheScoresStavesFollowEveryChangeOfTheStaffRecords) {
    const int16_t document = Host::Get().NewDocument("Staves");
    const Bytes staff(136, 0);
    for (const uint16_t id : {1, 2, 3})
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::Staff, Id(id), staff));
    const auto slots = [] {
        std::vector<twobyte> staves;
        for (twobyte slot = 1; const twobyte id = simhost::fx::FX_SlotToInst(slot, 0, V); ++slot)
            staves.push_back(id);
        return staves;
    };
    EXPECT_EQ(slots(), (std::vector<twobyte>{1, 2, 3}));
    ASSERT_TRUE(Delete(tag::Staff, Id(2)));
    EXPECT_EQ(slots(), (std::vector<twobyte>{1, 3}));
    EDataID id = Id(7);
    ASSERT_TRUE(Create(tag::Staff, id, staff));
    EXPECT_EQ(slots(), (std::vector<twobyte>{1, 3, 7}));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Delete(tag::Staff, Id(1)));
    EXPECT_EQ(slots(), (std::vector<twobyte>{3, 7}));
    ASSERT_TRUE(simhost::fx::FX_CancelFinaleEdit(V));
    EXPECT_EQ(slots(), (std::vector<twobyte>{1, 3, 7}));
}

std::vector<EXENTRY> Quarters(int count) {
    return std::vector<EXENTRY>(static_cast<size_t>(count), testsupport::Rest(1024));
}

// Loads a frame of staff 1 (slot 1 of the score's list), optionally changes its first entry's
// duration, saves and frees it.
void SaveFrame(int16_t measure, std::optional<int16_t> firstDuration) {
    EXTGF2005a* frame = simhost::fx::FX_LoadTGF(0, 1, measure, 0, 1, V);
    ASSERT_NE(frame, nullptr);
    if (firstDuration) frame->entries[0].duration = *firstDuration;
    EXPECT_TRUE(simhost::fx::FX_SaveTGF(frame, V));
    EXPECT_TRUE(simhost::fx::FX_FreeTGF(frame, V));
}

int16_t FirstDuration(int16_t document, int16_t measure) {
    const auto entries = simhost::StoredEntries(document, 1, measure, 0);
    return entries && !entries->empty() ? (*entries)[0].duration : int16_t(-1);
}

TEST_F(SharedContent, FramesSavedInsideAnEditComeBackOnCancelAndStayOnEnd) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "ended" : "cancelled");
        const int16_t document = Host::Get().NewDocument("Frames");
        Host::Get().SetScoreSize(document, 1, 3);
        for (int16_t measure = 1; measure <= 3; ++measure)
            ASSERT_TRUE(simhost::PutEntries(document, 1, measure, 0, Quarters(4)));
        const auto json = DocumentJson(document);
        ASSERT_TRUE(Start());
        SaveFrame(1, std::nullopt); // unchanged: stored as it was
        SaveFrame(2, 2048);
        ASSERT_TRUE(commit ? simhost::fx::FX_EndFinaleEdit(V) : simhost::fx::FX_CancelFinaleEdit(V));
        EXPECT_EQ(FirstDuration(document, 1), 1024);
        EXPECT_EQ(FirstDuration(document, 2), commit ? 2048 : 1024);
        EXPECT_EQ(FirstDuration(document, 3), 1024);
        if (!commit) {
            EXPECT_SAME_DOCUMENT(DocumentJson(document), json);
        }
    }
}

TEST_F(SharedContent, AnEditStartedAfterACommittedOneCancelsOnlyItsOwnFrameChanges) {
    const int16_t document = Host::Get().NewDocument("Frames");
    Host::Get().SetScoreSize(document, 1, 2);
    for (int16_t measure = 1; measure <= 2; ++measure)
        ASSERT_TRUE(simhost::PutEntries(document, 1, measure, 0, Quarters(4)));
    ASSERT_TRUE(Start());
    SaveFrame(1, 512);
    ASSERT_TRUE(simhost::fx::FX_EndFinaleEdit(V));
    const auto committed = DocumentJson(document);
    ASSERT_TRUE(Start());
    SaveFrame(1, 256);
    SaveFrame(2, 256);
    ASSERT_TRUE(simhost::fx::FX_CancelFinaleEdit(V));
    EXPECT_EQ(FirstDuration(document, 1), 512);
    EXPECT_EQ(FirstDuration(document, 2), 1024);
    EXPECT_SAME_DOCUMENT(DocumentJson(document), committed);
}

} // namespace
