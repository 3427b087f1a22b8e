// Cell records: frames per layer, clef size, the clef in force at the end of a cell, mid-measure
// clef lists, and cells carried through a record cache.
#include "RecordAccessTest.h"

#include "host/cells.h"
#include "host/prefs.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviGfhold.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using namespace record_access_test;

// Builds a stored cell with one frame number per layer, 0 standing for a layer without a frame.
EDTGfholdStored StoredCell(int16_t clef, uint16_t flags, int16_t percent, std::array<int16_t, 4> frames) {
    EDTGfholdStored cell{clef, flags, percent, {}};
    std::copy(frames.begin(), frames.end(), cell.frames);
    return cell;
}

// Fills in what the tests use of a clef change; the two literal zeros are fields that none of them
// sets.
EDTClefExtra Change(int16_t clef, int16_t position, int16_t percent, uint16_t flags) {
    return EDTClefExtra{clef, position, 0, percent, 0, flags};
}

class Cells : public RecordAccessTest {
protected:
    // A cell is filed by staff and measure, and the third part of its number is 0.
    void PutCell(uint16_t staff, uint16_t measure, const EDTGfholdStored& cell, int16_t in = 0) {
        Put(tag::Gfhold, Id(staff, measure, 0), BytesOf(cell), in);
    }
    // A missing record fails the test through EXPECT and answers a zeroed cell, so the empty
    // optional is not dereferenced.
    EDTGfholdStored StoredAt(uint16_t staff, uint16_t measure) const {
        const auto bytes = Get(tag::Gfhold, Id(staff, measure, 0));
        EXPECT_TRUE(bytes);
        return bytes ? ValueOf<EDTGfholdStored>(*bytes) : EDTGfholdStored{};
    }
    // Each change is a record of its own, numbered by the list and its index from 0. Counting the
    // ClefChange records therefore counts changes, not lists.
    void PutList(uint16_t list, const std::vector<EDTClefExtra>& changes, int16_t in = 0) {
        for (size_t i = 0; i < changes.size(); ++i)
            Put(tag::ClefChange, Id(list, uint16_t(i)), BytesOf(changes[i]), in);
    }
    // Reads the options record, alters one value and writes it back, so that the document's other
    // options stay as they were.
    void SetDocumentClefChangePercent(int16_t percent) {
        auto misc = ValueOf<EDTMiscDocPrefs>(*Get(tag::MiscDocPrefs, Id(0)));
        misc.clefChangePercent = percent;
        Put(tag::MiscDocPrefs, Id(0), BytesOf(misc));
    }
};

TEST_F(Cells, FramesAreReadPerLayer) {
    struct Case {
        const char* sentence;
        std::array<int16_t, 4> frames;
        bool hasFrame;
        bool multiLayer;
    };
    // A frame in any layer makes hasFrame true; multiLayer needs frames in at least two. Each row
    // writes over the same cell.
    const Case cases[] = {
        {"only layer 3 has a frame", {0, 0, 17, 0}, true, false},
        {"layers 1 and 4 have frames", {5, 0, 0, 9}, true, true},
        {"no layer has a frame", {0, 0, 0, 0}, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sentence);
        PutCell(1, 2, StoredCell(3, 0, 100, row.frames));
        TaviGfhold cell(1, 2, 1);
        ASSERT_TRUE(cell.IsLoaded());
        EXPECT_EQ(cell.Clef(), 3);
        for (twobyte layer = 0; layer < 4; ++layer)
            EXPECT_EQ(cell.FrameID(layer), row.frames[size_t(layer)]);
        EXPECT_EQ(bool(cell.HasFrame()), row.hasFrame);
        EXPECT_EQ(bool(cell.IsMultiLayer()), row.multiLayer);
    }
    TaviGfhold cell(1, 2, 1);
    // The layers run from 0 to 3. A number outside them answers 0 instead of reaching beyond the
    // frames.
    for (const twobyte layer : {-1, 4, 100})
        EXPECT_EQ(cell.FrameID(layer), 0) << "layer " << layer;
}

TEST_F(Cells, ACellThatIsNotThereHasNoFramesAndLoadNowReportsIt) {
    // Without the third argument nothing is loaded, so no error is pending. The same cell built
    // with 1 is loaded at once and leaves the failure code behind, and its frames still read as 0.
    TaviGfhold quiet(4, 4);
    EXPECT_EQ(PendingCode(), 0);
    EXPECT_FALSE(quiet.HasFrame());
    TaviGfhold cell(4, 4, 1);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(cell.FrameID(0), 0);
}

TEST_F(Cells, ACommittedCellStoresItsValuesAndFramesAndAnEmptyCellIsKept) {
    TaviGfhold cell(2, 3);
    cell.SetClef(4);
    // Two flags are set and one is cleared again, so the stored record has to show exactly the
    // other.
    cell.SetFlag(kGfholdClefFlag10 | kGfholdClefFlag1);
    cell.ClearFlag(kGfholdClefFlag1);
    ASSERT_TRUE(cell.Commit());
    const auto stored = StoredAt(2, 3);
    EXPECT_EQ(stored.clef, 4);
    EXPECT_EQ(stored.flags, kGfholdClefFlag10);

    // A cell of zeros is saved, not deleted.
    TaviGfhold zero(2, 3, 1);
    zero.SetClef(0);
    zero.ClearFlag(0xFFFF);
    ASSERT_TRUE(zero.Commit());
    EXPECT_EQ(Count(tag::Gfhold), 1u);
    EXPECT_EQ(StoredAt(2, 3).flags, 0);
}

TEST_F(Cells, ACopiedCellKeepsItsOwnFrames) {
    PutCell(1, 1, StoredCell(0, 0, 100, {3, 4, 0, 0}));
    // Held in an optional so that it can be destroyed before the copies are read. Copies that
    // shared its frames instead of having their own would be left with storage that is gone.
    std::optional<TaviGfhold> original(std::in_place, 1, 1, 1);
    TaviGfhold copy(*original);
    TaviGfhold assigned(9, 9);
    assigned = *original;
    original.reset();
    EXPECT_EQ(copy.FrameID(1), 4);
    EXPECT_EQ(assigned.FrameID(1), 4);
    ASSERT_TRUE(copy.Commit());
    EXPECT_EQ(StoredAt(1, 1).frames[0], 3);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_TRUE(copy.IsSame(assigned, cache));
}

TEST_F(Cells, TheClefPercentFlagFollowsTheDocumentsClefChangePercent) {
    // Has to come first, because SetClefPercent compares with this value to decide about the flag.
    SetDocumentClefChangePercent(80);
    TaviGfhold cell(1, 1);
    cell.SetClefPercent(80);
    EXPECT_EQ(cell.Flag() & kGfholdClefPercent, 0) << "the document's value sets nothing";
    cell.SetClefPercent(60);
    EXPECT_EQ(cell.ClefPercent(), 60);
    EXPECT_NE(cell.Flag() & kGfholdClefPercent, 0);
    cell.SetClefPercent(80);
    EXPECT_NE(cell.Flag() & kGfholdClefPercent, 0) << "never cleared by SetClefPercent";
    cell.ClearClefPercent();
    EXPECT_EQ(cell.ClefPercent(), 80);
    EXPECT_EQ(cell.Flag() & kGfholdClefPercent, 0);
}

TEST_F(Cells, TheLastClefIsTheCellsOwnOrTheLastChangeOfItsList) {
    PutCell(1, 1, StoredCell(5, kGfholdClefPercent | 0x0100, 90, {}));
    TaviGfhold plain(1, 1, 1);
    utwobyte flags = 0;
    twobyte percent = 0;
    EXPECT_EQ(plain.LastClef(nullptr, &flags, &percent), 5);
    EXPECT_EQ(flags, kGfholdClefPercent | 0x0100);
    EXPECT_EQ(percent, 90);

    PutList(12, {Change(0, 0, 100, 0), Change(3, 512, 70, kClefExtraFlag2 | kClefExtraFlag10)});
    // With kGfholdClefList set, the clef field holds the number of a list, here 12, and no longer
    // a clef.
    PutCell(1, 2, StoredCell(12, kGfholdClefList | kGfholdClefPercent | 0x0100, 90, {}));
    TaviGfhold listed(1, 2, 1);
    EXPECT_EQ(listed.LastClef(nullptr, &flags, &percent), 3);
    // The cell's list bit and 0x0100 pass through. Its percent bit is dropped, because the last
    // change does not carry one, and that change's two flags come out as kGfholdClefFlag10 and
    // kGfholdClefFlag1.
    EXPECT_EQ(flags, kGfholdClefList | 0x0100 | kGfholdClefFlag10 | kGfholdClefFlag1);
    EXPECT_EQ(percent, 70);
    EXPECT_EQ(listed.GetMidMeasureClefList().Count(), 2u);

    // List 13 was never stored. The clef then reads as 0 with an error pending, and null may be
    // passed for values the caller does not want.
    PutCell(1, 3, StoredCell(13, kGfholdClefList, 100, {}));
    TaviGfhold broken(1, 3, 1);
    EXPECT_EQ(broken.LastClef(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PendingCode(), kTaviAppError);
    EXPECT_EQ(broken.GetMidMeasureClefList().GetCmper1(), TaviMidMeasureClefList::kNoList);
}

TEST_F(Cells, TheLastClefOfACachedCellIsReadInTheCachesDocument) {
    const int16_t source = document;
    PutList(12, {Change(0, 0, 100, 0), Change(8, 256, 75, kClefExtraFlag8)});
    PutCell(1, 2, StoredCell(12, kGfholdClefList, 100, {}));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    TaviGfhold cell(1, 2, 1);
    ASSERT_TRUE(cell.CacheThis(cache, 0, 0));

    // The new document is current from here on and has no list 12, so clef 8 can only be found by
    // going back to the cache's document for the call.
    const int16_t target = Host::Get().NewDocument("Target");
    TaviGfhold copy(1, 2);
    EDataID where{};
    twobyte copied = 0;
    ASSERT_TRUE(copy.LoadFromCache(cache, where, copied));
    utwobyte flags = 0;
    EXPECT_EQ(copy.LastClef(&cache, &flags, nullptr), 8);
    // The cell itself was stored without the percent bit; it comes from kClefExtraFlag8 of the
    // last change.
    EXPECT_EQ(flags, kGfholdClefList | kGfholdClefPercent);
    EXPECT_EQ(Host::Get().CurrentDocument(), target) << "the current document comes back";
}

TEST_F(Cells, ACellCachedInOneDocumentReadsTheSameInAnother) {
    PutCell(3, 7, StoredCell(2, kGfholdClefFlag10, 85, {11, 0, 13, 14}));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    TaviGfhold cell(3, 7, 1);
    ASSERT_TRUE(cell.CacheThis(cache, 1, 0));
    Host::Get().NewDocument("Target");

    TaviGfhold copy(3, 7);
    EDataID where{};
    twobyte copied = 0;
    ASSERT_TRUE(copy.LoadFromCache(cache, where, copied));
    // The copy keeps the number of the document it was cached from, not that of the current one.
    EXPECT_EQ(copy.GetDocumentID(), document);
    EXPECT_EQ(copy.Clef(), 2);
    EXPECT_EQ(copy.Flag(), kGfholdClefFlag10);
    EXPECT_EQ(copy.ClefPercent(), 85);
    for (twobyte layer = 0; layer < 4; ++layer)
        EXPECT_EQ(copy.FrameID(layer), cell.FrameID(layer));
    // Staff 4 was not put into the cache, so loading it fails.
    TaviGfhold absent(4, 7);
    EXPECT_FALSE(absent.LoadFromCache(cache, where, copied));
}

TEST_F(Cells, ACachedCellWithFewerLayersLeavesTheOtherLayersEmpty) {
    // A cell cached by a host that keeps one layer: three header words and one frame.
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    TaviGfholdForCache shorter(3, 7);
    // Four words are 8 bytes, less than three header words and four frames would take. Reading
    // must go by the cached size, or layers 1 to 3 would be filled from beyond its end.
    ASSERT_TRUE(shorter.SetNewSize(4 * sizeof(twobyte)));
    // Clef 2, flags 0, percent 100, and frame 11 for layer 0.
    const twobyte words[4] = {2, 0, 100, 11};
    for (size_t i = 0; i < 4; ++i)
        shorter.Element(i) = words[i];
    // Set by hand, since the content was filled in here and not loaded.
    shorter.SetLoaded(1);
    ASSERT_TRUE(shorter.CacheThis(cache, 0, 0));
    Host::Get().NewDocument("Target");

    TaviGfhold copy(3, 7);
    EDataID where{};
    twobyte copied = 0;
    ASSERT_TRUE(copy.LoadFromCache(cache, where, copied));
    EXPECT_EQ(copy.Clef(), 2);
    EXPECT_EQ(copy.FrameID(0), 11);
    for (twobyte layer = 1; layer < 4; ++layer)
        EXPECT_EQ(copy.FrameID(layer), 0) << "layer " << layer;
    EXPECT_FALSE(copy.IsMultiLayer());
}

TEST_F(Cells, AFirstClefListIsCreatedAndOnlyThenStoredInTheCell) {
    PutCell(1, 1, StoredCell(6, 0, 100, {}));
    TaviGfhold cell(1, 1, 1);
    TaviMidMeasureClefList list(TaviMidMeasureClefList::kNoList);
    const EDTClefExtra changes[] = {Change(6, 0, 100, 0), Change(1, 512, 75, 0)};
    list.CopyEnigmaData(changes, sizeof changes);

    // Makes the creation of the list fail. The list has to be written before the cell, or the cell
    // would be left marked as having a list that does not exist.
    Host::Get().FailCall("FX_CreateEData", tag::ClefChange);
    EXPECT_FALSE(cell.SetMidMeasureClefList(list));
    EXPECT_EQ(cell.Flag() & kGfholdClefList, 0) << "the cell is unchanged when the list is not written";
    EXPECT_EQ(cell.Clef(), 6);
    EXPECT_EQ(StoredAt(1, 1).flags, 0);

    Host::Get().ClearFaults();
    ASSERT_TRUE(cell.SetMidMeasureClefList(list));
    const auto stored = StoredAt(1, 1);
    EXPECT_NE(stored.flags & kGfholdClefList, 0);
    EXPECT_EQ(stored.clef, 1) << "the number the host chose";
    // Id(1, 1) is the second change of list 1. Its clef happens to be 1 as well, but that is the
    // value given in changes, not the list number.
    EXPECT_EQ(ValueOf<EDTClefExtra>(*Get(tag::ClefChange, Id(1, 1))).clef, 1);

    // A second list is written over the first.
    const EDTClefExtra single[] = {Change(2, 0, 100, 0)};
    TaviMidMeasureClefList shorter(TaviMidMeasureClefList::kNoList);
    shorter.CopyEnigmaData(single, sizeof single);
    ASSERT_TRUE(cell.SetMidMeasureClefList(shorter));
    // The first list had two changes and the new one has one, so the second record has to be
    // removed as well. The cell goes on naming list 1.
    EXPECT_EQ(Count(tag::ClefChange), 1u);
    EXPECT_EQ(StoredAt(1, 1).clef, 1);
}

} // namespace
