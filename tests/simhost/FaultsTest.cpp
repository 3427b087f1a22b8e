// Fault injection, missing functions and the call log, seen through the platform's lookup by name
// as the framework's glue sees them.
#include "RecordCalls.h"

#include "host/identifiers.h"
#include "platform/bundle.h"
#include "simhost/Host.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

using namespace simhost_test;
using simhost::CallRecord;
using simhost::Host;
using ::testing::ElementsAre;

namespace {

// Arms faults in the simulated host and checks what callers then see and what the call log keeps.
// Functions are fetched by name from the host's registered bundle, so a removed one appears as
// null and an injected failure as a false answer. Most tests set a fault or a log limit, create
// records through the lookup, and compare answers, record counts and logged calls. Faults and log
// settings live in the one shared Host, so they have to be set or cleared before the calls they
// are meant to affect.
class Faults : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document_ = Host::Get().NewDocument("Faults");
    }
    template <class Fn> Fn Function(const char* name) {
        // The cast is unchecked: Fn has to match the function's real signature. Tests that only
        // ask whether a function exists use void*.
        return reinterpret_cast<Fn>(platform::BundleFunction(Host::Get().Bundle(), name));
    }
    // Creates a one-byte record through the looked-up function; answers the host's answer.
    bool CreateThroughLookup(uint32_t tag, uint16_t cmper) {
        // Looked up anew on each call, not cached, so a removal or a clearing of faults shows at
        // once.
        auto create = Function<FX_CreateEData_fn>("FX_CreateEData");
        EDataID id = Id(cmper, 0);
        const uint8_t byte = 1;
        // A missing function also answers false, so false alone does not tell a failed create from
        // a removed function.
        return create && create(tag, &id, &byte, 1, kHostInterfaceVersion);
    }
    int16_t document_ = 0;
};

TEST_F(Faults, TheHostIsRegisteredUnderItsIdentifierWithEveryFunction) {
    EXPECT_EQ(platform::BundleWithIdentifier(HOST_BUNDLE_IDENTIFIER), Host::Get().Bundle());
// The list expands this macro once per host function and only the name is used, so a function that
// is listed but not registered fails here under its own name.
#define FX_FUNCTION(ret, name, params, args) EXPECT_NE(Function<void*>(#name), nullptr) << #name;
#include "host/functions.def"
#undef FX_FUNCTION
    EXPECT_EQ(Function<void*>("FX_NoSuchFunction"), nullptr);
}

struct FailCase {
    const char* sentence;
    // 0 matches calls of any tag.
    uint32_t tag;                // FailCall's tag
    // 0 fails every matching call. Otherwise the count starts at 1 and takes in only calls that
    // match the tag.
    int callNumber;              // FailCall's call number
    std::vector<uint32_t> calls; // tags of the create calls, in turn
    std::vector<bool> expected;  // what each answers
};

// In the last row the first Page call is match 1 and passes, the Meas call is not counted, the
// second Page call is match 2 and fails, and the third passes again.
const FailCase kFailCases[] = {
    {"every call fails", 0, 0, {tag::Meas, tag::Page, tag::Meas}, {false, false, false}},
    {"only calls of the tag fail",
     tag::Page,
     0,
     {tag::Meas, tag::Page, tag::Meas, tag::Page},
     {true, false, true, false}},
    {"only the second call fails", 0, 2, {tag::Meas, tag::Meas, tag::Meas}, {true, false, true}},
    {"only the second call of the tag fails",
     tag::Page,
     2,
     {tag::Page, tag::Meas, tag::Page, tag::Page},
     {true, true, false, true}},
};

TEST_F(Faults, FailCallFailsTheMatchingCallsAndChangesNothing) {
    for (const auto& row : kFailCases) {
        SCOPED_TRACE(row.sentence);
        // The new document becomes current, so this row's creates land in it and not among the
        // records of the row before.
        document_ = Host::Get().NewDocument(row.sentence);
        // Drops the fault of the previous row; the first row's, which fails every create, would
        // otherwise still be armed for the rest.
        Host::Get().ClearFaults();
        Host::Get().FailCall("FX_CreateEData", row.tag, row.callNumber);
        // A new document already holds the host's default preference records.
        const size_t before = Host::Get().RecordCount(document_, 0);
        size_t created = 0;
        for (size_t i = 0; i < row.calls.size(); ++i) {
            EXPECT_EQ(CreateThroughLookup(row.calls[i], uint16_t(i + 1)), row.expected[i]) << "call " << i + 1;
            // A true adds 1, so created ends as the number of creates that should have left a
            // record.
            created += row.expected[i];
        }
        EXPECT_EQ(Host::Get().RecordCount(document_, 0), before + created);
    }
}

TEST_F(Faults, AFailedLoadLeavesTheCallersBufferAlone) {
    // The record exists and would fit the buffer, so the failure below can only come from the
    // injected fault.
    ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Meas, Id(1, 0), {1, 2}));
    Host::Get().FailCall("FX_LoadEData");
    uint8_t buffer[2] = {0xAA, 0xAA};
    ufourbyte size = 2;
    EDataID id = Id(1, 0);
    EXPECT_FALSE(Function<FX_LoadEData_fn>("FX_LoadEData")(tag::Meas, &id, buffer, &size, kHostInterfaceVersion));
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(size, 2u);
}

TEST_F(Faults, ARemovedFunctionIsNotFoundUntilFaultsAreCleared) {
    const uint64_t generation = platform::BundleRegistryGeneration();
    Host::Get().RemoveFunction("FX_CreateEData");
    EXPECT_GT(platform::BundleRegistryGeneration(), generation); // caches look again
    EXPECT_EQ(Function<void*>("FX_CreateEData"), nullptr);
    EXPECT_NE(Function<void*>("FX_LoadEData"), nullptr);
    // Read again after the removal, so the next comparison shows that clearing the faults moves
    // the generation on by itself.
    const uint64_t removed = platform::BundleRegistryGeneration();
    Host::Get().ClearFaults();
    EXPECT_GT(platform::BundleRegistryGeneration(), removed);
    EXPECT_TRUE(CreateThroughLookup(tag::Meas, 1));
}

TEST_F(Faults, ResetRegistersAFreshTableAndMovesTheGenerationOn) {
    // With the function removed first, finding it after Reset proves that the table was rebuilt
    // and not carried over.
    Host::Get().RemoveFunction("FX_LoadEData");
    const uint64_t generation = platform::BundleRegistryGeneration();
    Host::Get().Reset();
    EXPECT_GT(platform::BundleRegistryGeneration(), generation);
    EXPECT_NE(Function<void*>("FX_LoadEData"), nullptr);
    // Reset drops the documents too, so document_ no longer names one from here on.
    EXPECT_TRUE(Host::Get().Documents().empty());
}

TEST_F(Faults, UnknownFunctionNamesAreMisuse) {
    AllowMisuse();
    // The name is misspelt on purpose. Were it accepted silently, a typing error in a test would
    // leave it running with no fault armed.
    Host::Get().FailCall("FX_LoadEDta");
    Host::Get().RemoveFunction("FX_Nothing");
    EXPECT_THAT(Host::Get().Misuse(), ElementsAre("FailCall: no host function named FX_LoadEDta",
                                                  "RemoveFunction: no host function named FX_Nothing"));
}

TEST_F(Faults, TheCallLogRecordsEveryCallWithTagAndDocumentFailedOnesIncluded) {
    Host::Get().ClearCallLog();
    Host::Get().FailCall("FX_CreateEData");
    EXPECT_FALSE(CreateThroughLookup(tag::Meas, 1));
    Function<FX_GetCurrentEnigmaDocument_fn>("FX_GetCurrentEnigmaDocument")(kHostInterfaceVersion);
    // With its only document closed the host has no current one, so the load that follows is
    // logged under document 0.
    Host::Get().CloseDocument(document_);
    EDataID id = Id(1, 0);
    ufourbyte size = 0;
    AllowMisuse(); // the load below has no document
    Function<FX_LoadEData_fn>("FX_LoadEData")(tag::Page, &id, nullptr, &size, kHostInterfaceVersion);
    EXPECT_THAT(Host::Get().CallLog(), ElementsAre(CallRecord{"FX_CreateEData", tag::Meas, document_},
                                                   CallRecord{"FX_GetCurrentEnigmaDocument", 0, document_},
                                                   CallRecord{"FX_LoadEData", tag::Page, 0}));
    EXPECT_EQ(Host::Get().CallCount("FX_LoadEData"), 1u);
}

TEST_F(Faults, WithTheCallLogOffCallsStillRunAndFailButAreNotLogged) {
    Host::Get().ClearCallLog();
    Host::Get().SetCallLogging(false);
    // The second call fails although neither is logged, so the counting of calls for a fault does
    // not depend on the log.
    Host::Get().FailCall("FX_CreateEData", 0, 2);
    EXPECT_TRUE(CreateThroughLookup(tag::Meas, 1));
    EXPECT_FALSE(CreateThroughLookup(tag::Meas, 2));
    EXPECT_TRUE(Host::Get().CallLog().empty());
    Host::Get().SetCallLogging(true);
    EXPECT_TRUE(CreateThroughLookup(tag::Meas, 3));
    EXPECT_THAT(Host::Get().CallLog(), ElementsAre(CallRecord{"FX_CreateEData", tag::Meas, document_}));
}

TEST_F(Faults, ABoundedCallLogKeepsTheLatestCallsInOrderAndCountsTheOthers) {
    Host::Get().ClearCallLog();
    Host::Get().SetCallLogLimit(3);
    const auto create = [this](uint16_t cmper) { return CallRecord{"FX_CreateEData", uint32_t(cmper), document_}; };
    // Record tags tell the calls apart: the tag of call n is n.
    for (uint16_t n = 1; n <= 4; ++n)
        CreateThroughLookup(n, n);
    EXPECT_THAT(Host::Get().CallLog(), ElementsAre(create(2), create(3), create(4)));
    // Four calls with room for three: the oldest is dropped and counted.
    EXPECT_EQ(Host::Get().DroppedCalls(), 1u);
    // Reading the log in between changes nothing of what is kept after.
    for (uint16_t n = 5; n <= 9; ++n)
        CreateThroughLookup(n, n);
    EXPECT_THAT(Host::Get().CallLog(), ElementsAre(create(7), create(8), create(9)));
    // Nine calls so far, three kept, six dropped.
    EXPECT_EQ(Host::Get().DroppedCalls(), 6u);
    // CallCount looks only at what the log still holds, so it answers 3 and not 9.
    EXPECT_EQ(Host::Get().CallCount("FX_CreateEData"), 3u);

    // A lower bound keeps the latest of what is there; a higher one lets the log grow again.
    Host::Get().SetCallLogLimit(2);
    EXPECT_THAT(Host::Get().CallLog(), ElementsAre(create(8), create(9)));
    // Lowering the bound from 3 to 2 drops call 7 at once, and it joins the six counted before.
    EXPECT_EQ(Host::Get().DroppedCalls(), 7u);
    // Raising the bound does not bring dropped calls back; it only makes room, so call 10 joins 8
    // and 9.
    Host::Get().SetCallLogLimit(4);
    CreateThroughLookup(10, 10);
    EXPECT_THAT(Host::Get().CallLog(), ElementsAre(create(8), create(9), create(10)));

    Host::Get().ClearCallLog();
    EXPECT_TRUE(Host::Get().CallLog().empty());
    // Clearing the log sets the count of dropped calls back to 0 as well.
    EXPECT_EQ(Host::Get().DroppedCalls(), 0u);
}

TEST_F(Faults, AFreshHostLogsEveryCallUpToTheDefaultBound) {
    // A limit of 1 that outlived the Reset would leave one call in the log and count two as
    // dropped.
    Host::Get().SetCallLogLimit(1);
    Host::Get().Reset();
    // Reset has closed the fixture's document, so the creates below need a new one.
    document_ = Host::Get().NewDocument("Faults");
    for (uint16_t n = 1; n <= 3; ++n)
        CreateThroughLookup(n, n);
    EXPECT_EQ(Host::Get().CallLog().size(), 3u);
    EXPECT_EQ(Host::Get().DroppedCalls(), 0u);
}

} // namespace
