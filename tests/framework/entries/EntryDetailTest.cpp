// Entry-detail wrappers: records on an entry kept in step with the entry's flag bits, the two-tag
// stem variants, walks over incidences, relink, and copies between documents through a cache.
#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviEntryDetail.h"
#include "score/TaviPartView.h"

#include <cstring>
#include <memory>

namespace {

// With 0 as the second tag there is no variant for the other stem direction, so tuplet records sit
// under one tag whichever way the stem points. kEntryTupletStart is the entry bit that Commit and
// Delete keep in step with the records stored under that tag.
class TupletDetail : public TaviEntDetTemplate<EDTTuplet2005, tag::Tuplet, 0, kEntryTupletStart, 0> {
public:
    using TaviEntDetTemplate::TaviEntDetTemplate;
    // The copy constructor carries over the record, the loaded state and the entry, and the caller
    // owns the returned object.
    TaviEntryDetail* Clone() const override { return new TupletDetail(*this); }
};

// Tuplets told apart by their number, so that identical ones are matched one to one.
class KeyedTupletDetail : public TupletDetail {
public:
    using TupletDetail::TupletDetail;
    // Two tuplets numbered 3 both give key 3. The key therefore puts equal records in one group,
    // and a copy still has to pair them off by count.
    ufourbyte IdentityKey() const override { return ufourbyte(number); }
    // Overridden again because the inherited Clone would build a plain TupletDetail, and the copy
    // would lose this IdentityKey.
    TaviEntryDetail* Clone() const override { return new KeyedTupletDetail(*this); }
};

// A small record under the two beam-extension tags (upward and downward stem), one flag.
struct TestBeamExtension {
    int16_t left;  // EVPU
    int16_t right; // EVPU
};
// Naming both tags makes the tag depend on the entry: ExTag(0) is the one for the entry's own stem
// direction and ExTag(1) the opposite one.
class BeamExtensionDetail
    : public TaviEntDetTemplate<TestBeamExtension, tag::BeamExtension, tag::BeamExtensionDown, kEntryBeamExtension, 0> {
public:
    using TaviEntDetTemplate::TaviEntDetTemplate;
    TaviEntryDetail* Clone() const override { return new BeamExtensionDetail(*this); }
};

// A kind of two flag bits only (the tie-direction bits), with its mask.
using TieFlagsDetail = TaviNullEntryDetail<kEntryTieByStem, kEntryTieByFlip, kEntryTieByStem | kEntryTieByFlip, 0>;

class EntryDetailTest : public EntryTest {
protected:
    // A document whose staff 1, measure 1 holds a note (stem up), a note (stem down) and a rest.
    int16_t OpenWithEntries() {
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(1024, {0}, kEntryStemUp), Note(1024, {2}), Rest(2048)});
        return doc;
    }
    static uint32_t Flags(const TaviEntryPtr& entry) { return entry.GetFlags(); }
    // LoadLastInci returns the number of incidences, 0 when there are none and 2 when incidences 0
    // and 1 exist. It works on the detail passed in, so tests load an incidence explicitly before
    // they read its fields.
    static int Count(TaviEntryDetail& detail) { return detail.LoadLastInci(); }
    // Asks the entry for one tag directly, past the wrapper's own choice of stem variant. The
    // buffer is null because the result alone matters here.
    static bool Stored(const TaviEntryPtr& entry, uint32_t recordTag, int16_t inci) {
        return entry.LoadEntryDetail(recordTag, inci, nullptr, 4, kHostInterfaceVersion);
    }
    // A detail built with -1 and not loaded is created as a new record by Commit, behind those
    // already there: after 3 and 5 are added, 5 is at incidence 1. The entry is passed by
    // reference so that the flag set by Commit shows on the caller's entry. A failed ASSERT leaves
    // this helper but not the calling test.
    static void AddTuplet(TaviEntryPtr& entry, int16_t number) {
        TupletDetail tuplet(entry, -1);
        tuplet.number = number;
        tuplet.referenceNumber = 2;
        ASSERT_TRUE(tuplet.Commit(entry));
    }
};

TEST_F(EntryDetailTest, CommitAndDeleteKeepTheEntryFlagInStep) {
    OpenWithEntries();
    // The last argument, 0, selects the current document, which is the one just opened.
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);

    TupletDetail empty(entry, -1);
    EXPECT_TRUE(empty.Commit(entry)); // an all-zero detail never loaded writes nothing
    EXPECT_EQ(Count(empty), 0);
    EXPECT_FALSE(Flags(entry) & kEntryTupletStart);

    AddTuplet(entry, 3);
    AddTuplet(entry, 5);
    EXPECT_TRUE(Flags(entry) & kEntryTupletStart);
    TupletDetail walk(entry, -1);
    EXPECT_EQ(Count(walk), 2);
    ASSERT_TRUE(walk.LoadInci(1));
    EXPECT_EQ(walk.number, 5);

    // Deleting one of two keeps the flag; the other moves down to incidence 0.
    ASSERT_TRUE(walk.LoadInci(0));
    // Delete removes the incidence that was loaded last, which is why incidence 0 is loaded first;
    // the wrapper was standing on incidence 1.
    ASSERT_TRUE(walk.Delete(entry));
    // After a delete the wrapper stands on no record, so it has to load again before the next
    // Delete.
    EXPECT_EQ(walk.GetInci(), -1);
    EXPECT_TRUE(Flags(entry) & kEntryTupletStart);
    ASSERT_TRUE(walk.LoadInci(0));
    EXPECT_EQ(walk.number, 5);
    // This removes the last record under the tag, so the flag goes with it, where the delete
    // before had to leave it set.
    ASSERT_TRUE(walk.Delete(entry));
    EXPECT_FALSE(Flags(entry) & kEntryTupletStart);
    EXPECT_EQ(Count(walk), 0);
}

TEST_F(EntryDetailTest, AnAllZeroDetailIsSavedInAPartAndDeletedInTheScore) {
    const int16_t doc = OpenWithEntries();
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    AddTuplet(entry, 3);

    // CanDeleteEmpty follows the part that is current, so the switch has to come before the detail
    // is emptied and committed.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, part));
    TupletDetail tuplet(entry, -1);
    ASSERT_TRUE(tuplet.LoadInci(0));
    EXPECT_FALSE(tuplet.CanDeleteEmpty());
    // Zeroes the record's bytes alone. The wrapper stays loaded at incidence 0, so Commit updates
    // an existing record, unlike the never loaded empty detail in the test above.
    std::memset(tuplet.DataBuffer(), 0, sizeof(EDTTuplet2005));
    ASSERT_TRUE(tuplet.Commit(entry));
    // Reading incidence 0 back shows that the zeros were stored as a record; a deleted one could
    // not be loaded.
    ASSERT_TRUE(tuplet.LoadInci(0));
    EXPECT_TRUE(tuplet.IsEmpty());

    // Part 0 is the score. The same wrapper, still loaded and all zero, now deletes its record on
    // Commit, so the choice between saving and deleting is made at the time of the call and not
    // when the record was loaded.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, 0));
    EXPECT_TRUE(tuplet.CanDeleteEmpty());
    ASSERT_TRUE(tuplet.Commit(entry));
    EXPECT_EQ(Count(tuplet), 0);
    EXPECT_FALSE(Flags(entry) & kEntryTupletStart);
}

TEST_F(EntryDetailTest, SaveAndCreateRefuseWrongUse) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    TupletDetail tuplet(entry, -1);
    // Save needs a record to overwrite, and a wrapper built with -1 has none until a load
    // succeeds.
    EXPECT_FALSE(tuplet.Save());
    EXPECT_EQ(PendingText(), "TaviEntryDetail::Save | Attempted to Save but never Loaded.");
    // The pending exception is held by a raw pointer. It is freed and reset here so that the next
    // PendingText reads the message of Create and not this one.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    AddTuplet(entry, 3);
    // AddTuplet works through a wrapper of its own, so this one is still unloaded until here.
    // Loading it brings about the state that Create refuses.
    ASSERT_TRUE(tuplet.LoadInci(0));
    EXPECT_FALSE(tuplet.Create());
    EXPECT_EQ(PendingText(), "TaviEntryDetail::Create | Attempted to Create but already Loaded.");
}

TEST_F(EntryDetailTest, StemVariantFollowsTheEntryAndReplacesTheWrongOne) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    // Entry 1 was made without kEntryStemUp, so its stem points down and its direction is 2.
    TaviEntryPtr down = frame.Entry(1);
    TestBeamExtension stale{7, 8};
    // Written straight to the entry under the upward tag, because the wrapper would pick the
    // downward one for this entry.
    ASSERT_TRUE(down.CreateEntryDetail(tag::BeamExtension, &stale, sizeof stale, -1, kHostInterfaceVersion));

    BeamExtensionDetail extension(down, -1);
    EXPECT_EQ(extension.StemDirection(), 2);
    EXPECT_EQ(extension.ExTag(0), tag::BeamExtensionDown);
    EXPECT_EQ(extension.ExTag(1), tag::BeamExtension);
    extension.left = 12;
    // Commit does two things: it stores left = 12 under the downward tag, and it removes the
    // record 7, 8 left under the upward tag. The entry ends with one variant, the one that matches
    // its stem.
    ASSERT_TRUE(extension.Commit(down));
    EXPECT_TRUE(Stored(down, tag::BeamExtensionDown, 0));
    EXPECT_FALSE(Stored(down, tag::BeamExtension, 0));
    EXPECT_TRUE(Flags(down) & kEntryBeamExtension);

    BeamExtensionDetail up(frame.Entry(0), -1);
    EXPECT_EQ(up.ExTag(0), tag::BeamExtension);
    EXPECT_EQ(up.ExTag(1), tag::BeamExtensionDown);
}

TEST_F(EntryDetailTest, WalksStopOnAnEntryWithoutFrame) {
    OpenWithEntries();
    // A default-constructed entry belongs to no frame, so the calls below have nothing to read or
    // write.
    TaviEntryPtr none;
    TupletDetail tuplet(none, -1);
    EXPECT_EQ(tuplet.LoadLastInci(), 0);
    EXPECT_FALSE(tuplet.LoadNext());
    TupletDetail other(none, -1);
    EXPECT_FALSE(tuplet.LoadSameDetail(other, 0));
    EXPECT_TRUE(tuplet.RelinkDetail(0));
    twobyte changed = 0, deleted = 0;
    EXPECT_TRUE(tuplet.ClearDetail(none, &changed, deleted));
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(tuplet.Commit(none)); // writes are treated as absent
    // The Commit before this had an all-zero detail, which writes nothing on a real entry either.
    // A nonzero number takes the next Commit past that case, so it shows that the missing entry
    // alone is enough to skip the write.
    tuplet.number = 3;
    EXPECT_TRUE(tuplet.Commit(none));
    EXPECT_TRUE(tuplet.Delete(none));
    // A missing entry counts as nothing to do, so the calls return without leaving an error
    // pending.
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(EntryDetailTest, ClearDetailDeletesEveryRecordAndAStaleFlag) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    AddTuplet(entry, 3);
    AddTuplet(entry, 5);
    TupletDetail tuplet(entry, -1);
    twobyte changed = 0, deleted = 0;
    ASSERT_TRUE(tuplet.ClearDetail(entry, &changed, deleted));
    // Both results are yes-or-no values and not counts: two records were deleted, and each is 1.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Count(tuplet), 0);
    EXPECT_FALSE(Flags(entry) & kEntryTupletStart);

    TaviEntryPtr stale = frame.Entry(1);
    // Sets the bit by hand on an entry without a tuplet, so flag and records disagree.
    stale.GetEntry()->flags = stale.GetFlags() | kEntryTupletStart;
    TupletDetail gone(stale, -1);
    // Reset so that the 1 expected below must come from this call. deleted is left at 1 from the
    // first call on purpose: reading 0 afterwards shows that ClearDetail writes it itself.
    changed = 0;
    ASSERT_TRUE(gone.ClearDetail(stale, &changed, deleted));
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(Flags(stale) & kEntryTupletStart);
}

TEST_F(EntryDetailTest, RelinkKeepsTheOrderAndAFailedRecreateIsReported) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    AddTuplet(entry, 3);
    AddTuplet(entry, 5);
    AddTuplet(entry, 7);
    TupletDetail tuplet(entry, -1);
    // Relinking creates the records anew, and a new record goes behind the existing ones, so the
    // order 3, 5, 7 could easily be disturbed.
    ASSERT_TRUE(tuplet.RelinkDetail(0));
    const int16_t expected[] = {3, 5, 7};
    for (int16_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(tuplet.LoadInci(i));
        EXPECT_EQ(tuplet.number, expected[i]);
    }

    // Makes the host refuse to create tuplet records, so the relink fails at its create step and
    // must leave an exception with the matching code.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::Tuplet);
    ASSERT_TRUE(tuplet.LoadInci(0));
    EXPECT_FALSE(tuplet.Relink());
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviCreateEDataFailed);
}

TEST_F(EntryDetailTest, CopyBetweenDocumentsThroughTheCache) {
    const int16_t source = OpenWithEntries();
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    AddTuplet(from, 3);
    AddTuplet(from, 5);
    // The tuplet flag was set on the frame's entries in memory; saving puts it in the source
    // document before another one is opened.
    ASSERT_TRUE(sourceFrame.SaveTGF());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    TupletDetail cacher(from, -1);
    // Has to run while the source is still the current document, since the copy below takes the
    // records from the cache.
    ASSERT_TRUE(cacher.CacheEveryInci(cache));

    const int16_t target = OpenWithEntries();
    ASSERT_NE(target, source);
    // Details are written to the current document, so the target has to be current before the
    // copy.
    TaviDoc(target).SetFinaleToThisDocument();
    // The cache is attached before sourceDetail is built from this entry, and that detail then
    // reports IsFromCache.
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    TupletDetail sourceDetail(from, -1);
    TupletDetail targetDetail(to, -1);
    ASSERT_TRUE(sourceDetail.IsFromCache());
    twobyte changed = 0;
    // The target entry starts without tuplets, so both 3 and 5 are created in source order and the
    // flag is set with them.
    ASSERT_TRUE(targetDetail.CopyDetail(sourceDetail, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(Flags(to) & kEntryTupletStart);
    EXPECT_EQ(Count(targetDetail), 2);
    ASSERT_TRUE(targetDetail.LoadInci(1));
    EXPECT_EQ(targetDetail.number, 5);

    // A second copy finds both and changes nothing.
    changed = 0;
    ASSERT_TRUE(targetDetail.CopyDetail(sourceDetail, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Count(targetDetail), 2);

    // Onto a rest with sameKindOnly: nothing is copied.
    TaviEntryPtr rest = targetFrame.Entry(2);
    TupletDetail onRest(rest, -1);
    // The source is a note and the target a rest, so the kinds differ. The call still succeeds,
    // because leaving the target alone is a valid outcome and not an error.
    ASSERT_TRUE(onRest.CopyDetail(sourceDetail, rest, 1, 1, 0, &changed, 0));
    EXPECT_EQ(Count(onRest), 0);
    EXPECT_FALSE(Flags(rest) & kEntryTupletStart);
}

TEST_F(EntryDetailTest, IdenticalDetailsWithOneKeyAreMatchedOneToOne) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr from = frame.Entry(0);
    TaviEntryPtr to = frame.Entry(1);
    AddTuplet(from, 3);
    AddTuplet(from, 3);
    AddTuplet(to, 3);
    KeyedTupletDetail source(from, -1);
    KeyedTupletDetail target(to, -1);
    twobyte changed = 0;
    // The source has two tuplets with key 3 and the target has one. The target's record is paired
    // with the first, and the second is left over and created, giving 2. Matching by key alone
    // would have stopped at 1, and copying blindly would have given 3.
    ASSERT_TRUE(target.CopyDetail(source, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Count(target), 2);
    ASSERT_TRUE(target.CopyDetail(source, to, 1, 0, 0, &changed, 0));
    EXPECT_EQ(Count(target), 2);
}

TEST_F(EntryDetailTest, FlagOnlyKindsCopyTheirBits) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr from = frame.Entry(0); // stem up: kEntryTieByStem is its own variant
    TaviEntryPtr to = frame.Entry(1);
    from.GetEntry()->flags = from.GetFlags() | kEntryTieByStem;
    to.GetEntry()->flags = to.GetFlags() | kEntryTieByFlip;
    // Such a kind has no records, so its constructor takes no incidence and the entry's flag bits
    // are all the data there is.
    TieFlagsDetail source(from);
    TieFlagsDetail target(to);
    twobyte changed = 0;
    // The mask covers both tie bits, so the target's kEntryTieByFlip is cleared when
    // kEntryTieByStem is set. Without the mask both bits would end up set.
    ASSERT_TRUE(target.CopyDetail(source, to, 0, 0, 0, &changed, 1));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Flags(to) & (kEntryTieByStem | kEntryTieByFlip), kEntryTieByStem);

    // A source without the bits clears them on the target when a missing source is allowed.
    from.GetEntry()->flags = from.GetFlags() & ~kEntryTieByStem;
    TieFlagsDetail empty(from);
    ASSERT_TRUE(target.CopyDetail(empty, to, 0, 0, 0, &changed, 1));
    EXPECT_EQ(Flags(to) & (kEntryTieByStem | kEntryTieByFlip), 0u);
}

TEST_F(EntryDetailTest, FlagOnlyKindWithoutMaskClearsAFlagTheSourceLacks) {
    using HiddenDetail = TaviNullEntryDetail<kEntryHidden, 0, 0, 0>;
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr from = frame.Entry(0);
    TaviEntryPtr to = frame.Entry(1);
    to.GetEntry()->flags = to.GetFlags() | kEntryHidden;
    HiddenDetail source(from);
    HiddenDetail target(to);
    twobyte changed = 0;
    // With no mask given, the kind still owns its one flag. The source lacks it and the last
    // argument allows a missing source, so the target's bit is cleared.
    ASSERT_TRUE(target.CopyDetail(source, to, 0, 0, 0, &changed, 1));
    EXPECT_FALSE(Flags(to) & kEntryHidden);
    EXPECT_EQ(changed, 1);
}

TEST_F(EntryDetailTest, CloneCopiesTheRecordBytes) {
    OpenWithEntries();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    AddTuplet(entry, 3);
    TupletDetail tuplet(entry, -1);
    ASSERT_TRUE(tuplet.LoadInci(0));
    std::unique_ptr<TaviEntryDetail> copy(tuplet.Clone());
    EXPECT_TRUE(copy->IsSame(tuplet));
    // The loaded state is copied with the bytes, so the clone stands for a stored record and not a
    // new one.
    EXPECT_TRUE(copy->IsLoaded());
    EXPECT_EQ(copy->GetEntry().GetEntryNumber(), entry.GetEntryNumber());
}

} // namespace
