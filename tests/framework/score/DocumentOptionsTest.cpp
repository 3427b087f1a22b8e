// Document options read through TaviDoc: each from its own record in its own document, with the
// load error a missing record leaves, and the active layer found by showing only that layer.
#include "FrameworkTest.h"
#include "HostCurrentState.h"

#include "host/functions.h"
#include "host/parts.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "simhost/Host.h"
#include "simhost/LayerDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using simhost::Host;

EDataID Key(uint16_t word0, uint16_t word1 = 0) {
    return EDataID{{word0, word1, 0, 0}};
}

// Copies the record's memory as it stands, so T has to be a plain struct without pointers or
// members that own something.
template <class T> std::vector<uint8_t> Bytes(const T& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Changes a record of a document in place.
template <class T> void Edit(twobyte document, uint32_t tag, const EDataID& id, const std::function<void(T&)>& edit) {
    // Starting from zeros and copying the smaller of the two sizes keeps both a shorter and a
    // longer stored record in bounds; fields that were not stored read as 0.
    T record{};
    const auto stored = Host::Get().GetRecord(document, tag, id);
    // Leaves Edit before the change is made, so a missing record is never created by accident.
    ASSERT_TRUE(stored) << "the document has the record";
    std::memcpy(&record, stored->data(), std::min(stored->size(), sizeof record));
    edit(record);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag, id, Bytes(record)));
}

class DocumentOptions : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Options");
        other = Host::Get().NewDocument("Other"); // current; its options stay at the defaults
        // Edit needs a stored record, so both documents get this one up front with its default
        // values.
        for (twobyte each : {document, other})
            ASSERT_TRUE(Host::Get().PutRecord(each, tag::MiscPrefs, Key(10), Bytes(EDTPrefFI10Record{})));
    }
    void TearDown() override {
        // The version is a global that one test lowers; put back here, it cannot leak into later
        // tests even if that test ends early.
        Tavi::FinaleVersion = kHostInterfaceVersion;
        FrameworkTest::TearDown();
    }
    twobyte document = 0;
    twobyte other = 0;
};

TEST_F(DocumentOptions, EachOptionIsReadFromItsRecordInItsOwnDocument) {
    Edit<EDTDistancePrefs>(document, tag::DistancePrefs, Key(0), [](EDTDistancePrefs& p) {
        p.beamSeparation = 17;
        p.clefChangeOffset = -9;
        p.tupletStemUpOffset = 31;
        p.tupletStemDownOffset = -32;
    });
    Edit<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0), [](EDTMiscDocPrefs& p) {
        // The two flags replace the whole field, so the one for a primary beam in a space is off.
        // One reader has to answer 0 while its two neighbours answer 1, which shows that the bits
        // are not mixed up.
        p.beamOptions = kBeamIncludeRests | kBeamExtendSecondaryOverRests;
        p.beamSlope = 44;
        p.clefChangePercent = 66;
    });
    Edit<EDTSizePrefs>(document, tag::SizePrefs, Key(0), [](EDTSizePrefs& p) { p.stems2 = 91; });
    Edit<EDTPrefFI10Record>(document, tag::MiscPrefs, Key(10), [](EDTPrefFI10Record& p) {
        p.keepOctaveTransposition = 1;
        p.showActiveLayerOnly = 1;
    });
    // The stored word runs against the option: 0 means that concert pitch is shown, so the reader
    // has to answer 1.
    Edit<EDTPartPrefs>(document, tag::PartPrefs, Key(0xFFFE), [](EDTPartPrefs& p) { p.concertPitch = 0; });

    const TaviDoc doc(document);
    struct Row {
        const char* what;
        std::function<twobyte()> read;
        twobyte expected;
    };
    // The numbers differ from one another so that a reader that takes a neighbouring field is
    // caught. For the tuplet offset, 1 selects stems up and 2 stems down; another value such as 99
    // has no record field and gives 0.
    const Row rows[] = {
        {"concert pitch: part options' first word 0", [&] { return doc.DisplayConcertPitchOption(); }, 1},
        {"octave transposition kept", [&] { return doc.KeepOctaveTranspositionInConcertPitchOption(); }, 1},
        {"active layer only", [&] { return doc.ShowActiveLayerOnlyOption(); }, 1},
        {"clef change percent", [&] { return doc.ClefChangePercent(); }, 66},
        {"clef change offset", [&] { return doc.ClefChangeOffsetFromBarline(); }, -9},
        {"rests in beam groups", [&] { return doc.IncludeRestsInBeamGroup(); }, 1},
        {"primary beam in a space", [&] { return doc.AllowPrimaryBeamInSpace(); }, 0},
        {"secondary beams over rests", [&] { return doc.ExtendSecondaryBeamOverRests(); }, 1},
        {"beam separation", [&] { return doc.BeamSeparation(); }, 17},
        {"beam slope", [&] { return doc.BeamSlope(); }, 44},
        {"normal stem length", [&] { return doc.StemLengthNormal(); }, 91},
        {"tuplet offset, stems up", [&] { return doc.TupletStemOff(1); }, 31},
        {"tuplet offset, stems down", [&] { return doc.TupletStemOff(2); }, -32},
        {"tuplet offset, undetermined direction", [&] { return doc.TupletStemOff(99); }, 0},
    };
    for (const Row& row : rows) {
        twobyte value = 0;
        // The other document is current, so each reader has to switch to its own document and back
        // again.
        EXPECT_TRUE(LeavesCurrentStateAlone([&] { value = row.read(); })) << row.what;
        EXPECT_EQ(value, row.expected) << row.what;
    }
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(TaviDoc(other).BeamSeparation(), 18) << "the other document keeps its own value";
}

TEST_F(DocumentOptions, DocumentWithoutPartOptionsShowsTransposedPitch) {
    // No part options record: it reads as a fresh one, whose first word is 1.
    ASSERT_EQ(Host::Get().RecordCount(document, tag::PartPrefs), 1u);
    // The host's delete call takes no document and works on the current one, which is still the
    // other document at this point.
    TaviDoc(document).SetFinaleToThisDocument();
    EDataID key = Key(0xFFFE);
    ASSERT_TRUE(FX_DeleteEData(tag::PartPrefs, &key, kHostInterfaceVersion));
    // A record of zeros would answer 1 here, because the first word is read inverted. The
    // substitute therefore needs its default values and not just cleared memory.
    EXPECT_EQ(TaviDoc(document).DisplayConcertPitchOption(), 0);
    EXPECT_EQ(Tavi::pException, nullptr) << "a missing part options record is no error";
}

TEST_F(DocumentOptions, OctaveTranspositionIsNotAskedOfOlderHosts) {
    Edit<EDTPrefFI10Record>(document, tag::MiscPrefs, Key(10),
                            [](EDTPrefFI10Record& p) { p.keepOctaveTransposition = 1; });
    // The stored option is 1, so an answer of 0 must come from the version. The count of zero
    // loads shows that the version is tested before the record is asked for.
    Tavi::FinaleVersion = 0x191FFFFF;
    Host::Get().ClearCallLog();
    EXPECT_EQ(TaviDoc(document).KeepOctaveTranspositionInConcertPitchOption(), 0);
    EXPECT_EQ(Host::Get().CallCount("FX_LoadEData"), 0u);
}

TEST_F(DocumentOptions, MissingRecordAnswersZeroAndLeavesTheLoadErrorOfItsReader) {
    // Loads fail for this one tag, so the error can be traced to the record the option needs.
    Host::Get().FailCall("FX_LoadEData", tag::MiscPrefs);
    EXPECT_EQ(TaviDoc(document).ShowActiveLayerOnlyOption(), 0);
    // Fatal, because the lines below read through the pointer.
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29998);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "tbool TaviDoc::ShowActiveLayerOnlyOption() const");
    // The cast is unchecked and relies on code 29998 belonging to this error type.
    EXPECT_EQ(static_cast<TaviEDataIOFailed*>(Tavi::pException)->GetTag(), tag::MiscPrefs);
    // The setter fails as well when its record cannot be loaded, and answers 0.
    EXPECT_EQ(TaviDoc(document).SetShowActiveLayerOnlyOption(1), 0);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "tbool TaviDoc::ShowActiveLayerOnlyOption() const")
        << "the first error stays";
}

TEST_F(DocumentOptions, ActiveLayerIsFoundByShowingOnlyItAndTheOptionComesBack) {
    // The search turns the option on for a while, so both starting values are needed: off shows
    // that it is turned back, on that it is not simply switched off at the end.
    for (const tbool optionWasOn : {tbool(0), tbool(1)}) {
        SCOPED_TRACE(optionWasOn ? "option on" : "option off");
        ASSERT_TRUE(TaviDoc(document).SetShowActiveLayerOnlyOption(optionWasOn));
        ASSERT_TRUE(simhost::SetActiveLayer(document, 2));
        // -1 is no layer, so an answer that was never assigned cannot pass for layer 2.
        twobyte layer = -1;
        EXPECT_TRUE(LeavesCurrentStateAlone([&] { layer = TaviDoc(document).GetCurrentLayer(); }));
        EXPECT_EQ(layer, 2);
        EXPECT_EQ(TaviDoc(document).ShowActiveLayerOnlyOption(), optionWasOn);
    }
}

} // namespace
