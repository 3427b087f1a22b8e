// Records between the score and linked parts: what shows where, part copies and relinking.
#include "WrapperTestSupport.h"
#include "testsupport/DocumentDiff.h"

#include "host/functions.h"
#include "score/TaviPartView.h"
#include "simhost/ScoreFile.h"

using namespace wrapper_test;

namespace {

// A record with its own show/hide state, as page text has.
struct Shown {
    uint16_t value;
    uint16_t hidden; // 1 hidden in the view it is read in
    uint16_t unused;
};

constexpr uint32_t kShownTag = tag::PageText; // linked, {cmper1, inci}

// The hooks the base class calls for a record that can be hidden. Visibility is answered and
// changed in memory only, so SetHide and SetShow reach the document with the next save or create.
class Note : public TaviOtherTemplate<Shown, kShownTag> {
public:
    Note(utwobyte cmper, twobyte inci) : TaviOtherTemplate(cmper, inci) {}
    tbool IsVisible() const override { return hidden == 0; }
    void SetHide() override { hidden = 1; }
    void SetShow() override { hidden = 0; }
    tbool ExistsInPartView() const override { return inParts; }
    tbool HasOnlyOneInci() const override { return oneInci; }
    // The same key read with view current has the same bytes (or does not load here).
    tbool IsSameInThisView(const TaviPartView& view) const override {
        // The view is global host state, so the one found here is remembered and made current
        // again before the return; callers that go through several views rely on that.
        const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
        view.MakeCurrentInFinale();
        // A second object under the same key, so that the load in the other view does not
        // overwrite the bytes being compared.
        Note there(cmper1, inci);
        // The whole record is compared, including the hidden word: two copies with value 8 still
        // differ when only one is hidden. A record that does not load in the view counts as the
        // same.
        const bool same = !there.Load() || std::memcmp(DataBuffer(), there.DataBuffer(), sizeof(Shown)) == 0;
        saved.MakeCurrentInFinale();
        return same;
    }

    // Public switches that a test sets on one object, to play a record kind that cannot exist in
    // parts or has a single incidence.
    tbool inParts = 1;
    tbool oneInci = 0;
};

// The byte image of a record, for comparison with what the host stores. The third word is 0, so a
// record under test must leave it 0 to match.
Bytes NoteBytes(uint16_t value, uint16_t hidden) {
    const Shown shown{value, hidden, 0};
    const auto* first = reinterpret_cast<const uint8_t*>(&shown);
    return Bytes(first, first + sizeof shown);
}

class Views : public WrapperTest {
protected:
    // The parts are numbered in the order they are added, 1 and 2; view 0 is the score, and the
    // tests start there.
    void SetUp() override {
        WrapperTest::SetUp();
        Host::Get().AddPart(document, "Flute");
        Host::Get().AddPart(document, "Oboe");
    }
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void ShowPart(twobyte part) { ASSERT_TRUE(Host::Get().SetCurrentPart(document, part)); }
    // Part 1 gets its own copy of the record (key, 0) with value 9; the score is shown again.
    void GivePartOneItsOwnCopy(utwobyte key) {
        ShowPart(1);
        Note partCopy(key, 0);
        ASSERT_TRUE(partCopy.Load());
        partCopy.value = 9;
        ASSERT_TRUE(partCopy.Commit());
        ShowPart(0);
    }
    // What a view shows: the part's own copy if it has one, otherwise the score's record.
    std::optional<Bytes> Seen(twobyte part, const EDataID& id) const {
        return Host::Get().GetRecordInView(document, part, kShownTag, id);
    }
    // Empty when the part has no copy of its own, even if it shows the score's record; comparing
    // this with Seen tells a shared record from a separate one.
    std::optional<Bytes> Own(twobyte part, const EDataID& id) const {
        return Host::Get().GetPartOwnRecord(document, part, kShownTag, id);
    }
};

TEST_F(Views, ANewRecordCommittedInAPartShowsThereOnly) {
    ShowPart(1);
    Note note(1, -1);
    note.value = 5;
    // The part's copy can only stand beside a score record, hence two writes: {5, hidden} in the
    // score, then {5, shown} as part 1's copy. Part 2 needs no write, since it shows the hidden
    // score record.
    ASSERT_TRUE(note.CommitVisibleInCurrPartOrScoreOnly());
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(5, 1)) << "written hidden in the score first";
    EXPECT_EQ(Seen(1, Id(1, 0)), NoteBytes(5, 0));
    EXPECT_EQ(Own(1, Id(1, 0)), NoteBytes(5, 0)) << "the part's own copy";
    EXPECT_EQ(Seen(2, Id(1, 0)), NoteBytes(5, 1));
    EXPECT_FALSE(Own(2, Id(1, 0)));
    EXPECT_EQ(Host::Get().CurrentPart(document), 1);
}

TEST_F(Views, ARecordCommittedInTheScoreIsHiddenInEveryPart) {
    Note note(1, -1);
    note.value = 6;
    // The opposite layout to a commit in a part: the score's record is visible, so both parts need
    // a hidden copy of their own, and the walk that writes them has to end in the score again.
    ASSERT_TRUE(note.CommitVisibleInCurrPartOrScoreOnly());
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(6, 0));
    EXPECT_EQ(Own(1, Id(1, 0)), NoteBytes(6, 1));
    EXPECT_EQ(Own(2, Id(1, 0)), NoteBytes(6, 1));
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
    EXPECT_TRUE(note.IsVisible()) << "shown again in memory, for the score";

    Note scoreOnly(2, -1);
    scoreOnly.value = 7;
    scoreOnly.inParts = 0;
    ASSERT_TRUE(scoreOnly.CommitVisibleInScoreOnly());
    EXPECT_FALSE(Own(1, Id(2, 0))) << "a record that cannot exist in parts is left alone there";
}

TEST_F(Views, AFailedCommitInAPartIsReportedAndTheScoreComesBack) {
    Note note(1, -1);
    note.value = 6;
    // The failure strikes after the score's record is written. That record stays, so the call can
    // return false with value 6 already in the score.
    Host::Get().FailCall("FX_SaveEData", kShownTag, 1); // the first part's save only
    EXPECT_FALSE(note.CommitVisibleInScoreOnly());
    EXPECT_EQ(PendingError().code, kTaviSaveEDataFailed);
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(6, 0));
    EXPECT_FALSE(Own(2, Id(1, 0))) << "the walk over the parts stops at the first failure";
}

TEST_F(Views, InTheScoreANewRecordIsNotWrittenBeforeItsOwnCommit) {
    Note note(1, -1);
    note.value = 5;
    note.SetHide();
    Host::Get().ClearCallLog();
    // In a part this step would write a hidden score record first. In the score there is nothing
    // to hide from, so it only clears the hidden word in memory and reports success.
    EXPECT_TRUE(note.MakeVisibleInCurrentPartOnly());
    EXPECT_TRUE(RecordCalls().empty());
    EXPECT_FALSE(Seen(0, Id(1, 0)));
    EXPECT_TRUE(note.IsVisible()) << "shown for the commit that follows";
}

TEST_F(Views, DeleteOrHideDeletesWhatNoOtherViewShows) {
    Note note(1, -1);
    note.value = 6;
    // Leaves hidden copies in both parts, so once the score drops the record no view shows it, and
    // it can be deleted together with those copies.
    ASSERT_TRUE(note.CommitVisibleInScoreOnly());
    ASSERT_TRUE(note.DeleteOrHideInCurrPartOrScore());
    for (twobyte part : {0, 1, 2})
        EXPECT_FALSE(Seen(part, Id(1, 0))) << "view " << part;
    EXPECT_FALSE(Own(1, Id(1, 0)));
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
}

TEST_F(Views, DeleteOrHideHidesWhatAnotherViewStillShows) {
    Put(kShownTag, Id(1, 0), NoteBytes(8, 0));
    ShowPart(1);
    Note note(1, 0);
    ASSERT_TRUE(note.Load());
    // The score and part 2 still show value 8, so deleting is ruled out. Part 1 gets a hidden copy
    // of its own and the shared record is not touched.
    ASSERT_TRUE(note.DeleteOrHideInCurrPartOrScore());
    EXPECT_EQ(Seen(1, Id(1, 0)), NoteBytes(8, 1));
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(8, 0));
    EXPECT_EQ(Seen(2, Id(1, 0)), NoteBytes(8, 0));
    EXPECT_EQ(Host::Get().CurrentPart(document), 1);

    Note absent(1, 0);
    // Part 1 is still current, so a kind that cannot exist in parts has nothing to delete or hide;
    // that counts as success and makes no record calls.
    absent.inParts = 0;
    Host::Get().ClearCallLog();
    EXPECT_TRUE(absent.DeleteOrHideInCurrPartOrScore()) << "nothing to do where the record cannot exist";
    EXPECT_TRUE(RecordCalls().empty());
}

TEST_F(Views, DeleteOrHideIfUnlinkedKeepsThePartsCopies) {
    Put(kShownTag, Id(1, 0), NoteBytes(1, 0));
    Put(kShownTag, Id(2, 0), NoteBytes(2, 0));
    // Only record 1 is separated, with 9 in part 1 against 1 in the score. Record 2 stays shared,
    // so the two halves of the test take different branches: hide the first, delete the second.
    GivePartOneItsOwnCopy(1);

    Note unlinked(1, 0);
    ASSERT_TRUE(unlinked.Load());
    EXPECT_TRUE(unlinked.IsUnlinked());
    ASSERT_TRUE(unlinked.DeleteOrHideIfUnlinked());
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(1, 1)) << "hidden in the score";
    EXPECT_EQ(Seen(1, Id(1, 0)), NoteBytes(9, 0)) << "the part keeps its own copy";

    Note linked(2, 0);
    ASSERT_TRUE(linked.Load());
    EXPECT_FALSE(linked.IsUnlinked());
    ASSERT_TRUE(linked.DeleteOrHideIfUnlinked());
    EXPECT_FALSE(Seen(1, Id(2, 0)));
}

TEST_F(Views, IsUnlinkedLooksOnlyAtTheViewsOtherThanTheCurrentOne) {
    Put(kShownTag, Id(1, 0), NoteBytes(1, 0));
    GivePartOneItsOwnCopy(1);
    Note scoreRecord(1, 0);
    // Loaded once, in the score. The object keeps these bytes while the view changes below, and
    // they are what the other views are compared with.
    ASSERT_TRUE(scoreRecord.Load());

    ShowPart(1);
    // Part 1 shows 9 where the object holds 1, but it is the current view and is left out; views 0
    // and 2 both show 1. With part 2 current, part 1 is among the views compared and the answer
    // turns to true.
    EXPECT_FALSE(scoreRecord.IsUnlinked()) << "the score and the other part show these bytes";
    ShowPart(2);
    EXPECT_TRUE(scoreRecord.IsUnlinked()) << "the first part has its own copy";
    EXPECT_EQ(Host::Get().CurrentPart(document), 2);
}

TEST_F(Views, RelinkReplacesThePartCopyByTheScoreRecord) {
    Put(kShownTag, Id(1, 0), NoteBytes(1, 0));
    Put(kShownTag, Id(1, 1), NoteBytes(2, 0));
    ShowPart(1);
    Note note(1, 0);
    ASSERT_TRUE(note.Load());
    note.value = 9;
    ASSERT_TRUE(note.Commit());
    ASSERT_EQ(Own(1, Id(1, 0)), NoteBytes(9, 0));

    // The record is deleted before it is created again, and the delete closes the gap: value 2
    // moves from incidence 1 to 0, and the part's 9 is appended as 1. The score's old value 1 is
    // gone, so the object's incidence must be taken from the new record.
    ASSERT_TRUE(note.Relink());
    EXPECT_EQ(note.GetInci(), 1) << "written again after the last incidence";
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(2, 0));
    EXPECT_EQ(Seen(0, Id(1, 1)), NoteBytes(9, 0));
    EXPECT_FALSE(Own(1, Id(1, 0)));
    EXPECT_FALSE(Own(1, Id(1, 1)));
    EXPECT_EQ(Seen(1, Id(1, 1)), NoteBytes(9, 0)) << "shared with the parts";
    EXPECT_EQ(Host::Get().CurrentPart(document), 1);
}

TEST_F(Views, RelinkOfARecordWithOneIncidenceKeepsIt) {
    Put(kShownTag, Id(1, 0), NoteBytes(1, 0));
    ShowPart(2);
    Note note(1, 0);
    note.oneInci = 1;
    ASSERT_TRUE(note.Load());
    note.value = 5;
    ASSERT_TRUE(note.Commit());
    // The part's 5 replaces the score's 1 under the same key, and part 2 shares the record again.
    ASSERT_TRUE(note.Relink());
    EXPECT_EQ(note.GetInci(), 0);
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(5, 0));
    EXPECT_FALSE(Own(2, Id(1, 0)));
}

TEST_F(Views, ARelinkWhoseCreateFailsCancelsTheEditAndLosesNothing) {
    Put(kShownTag, Id(1, 0), NoteBytes(1, 0));
    ShowPart(1);
    Note note(1, 0);
    ASSERT_TRUE(note.Load());
    note.value = 9;
    ASSERT_TRUE(note.Commit());
    // Taken after the part's commit, so the state to come back to includes its separate copy with
    // value 9.
    const auto before = simhost::DocumentJson(document);

    const TaviDoc doc(document);
    const twobyte previous = doc.StartFinaleEdit(reinterpret_cast<const eUniChar16*>(u"Relink"));
    // Set only now, as the commits above must succeed. Relink has already deleted the record when
    // its create fails, so the data comes back only by cancelling the edit around it.
    Host::Get().FailCall("FX_CreateEData");
    EXPECT_FALSE(note.Relink());
    EXPECT_EQ(PendingError().code, kTaviCreateEDataFailed);
    EXPECT_EQ(PendingError().where, "TaviEnigmaData::Relink");
    EXPECT_EQ(PendingError().tag, kShownTag);
    EXPECT_EQ(Host::Get().CurrentPart(document), 1);
    EXPECT_FALSE(doc.EndFinaleEdit(1)) << "the pending error cancels the edit";
    // Starting the edit returned the document that was current before; it is restored once the
    // edit has ended.
    TaviDoc(previous).SetFinaleToThisDocument();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_EQ(Seen(1, Id(1, 0)), NoteBytes(9, 0));
}

TEST_F(Views, RelinkOfAMissingRecordCreatesNothing) {
    Note note(4, 0);
    Host::Get().ClearCallLog();
    // The delete comes first and finds nothing, which ends the call before a create could turn the
    // object's unloaded data into a new record. It returns false without leaving a pending error.
    EXPECT_FALSE(note.Relink());
    EXPECT_EQ(RecordCalls(), std::vector<std::string>{"FX_DeleteEData"});
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(Views, LoadAndCommitInScoreActInTheScoreAndComeBack) {
    Put(kShownTag, Id(1, 0), NoteBytes(1, 0));
    ShowPart(2);
    Note copy(1, 0);
    ASSERT_TRUE(copy.Load());
    copy.value = 3;
    ASSERT_TRUE(copy.Commit());

    Note score(1, 0);
    // Reads the score's 1 although part 2 is current and shows 3. The same detour on writing lets
    // part 1, which shares the record, show 4 while part 2 stays at 3.
    ASSERT_TRUE(score.LoadInScore());
    EXPECT_EQ(score.value, 1);
    EXPECT_EQ(Host::Get().CurrentPart(document), 2);
    score.value = 4;
    ASSERT_TRUE(score.CommitInScore());
    EXPECT_EQ(Seen(0, Id(1, 0)), NoteBytes(4, 0));
    EXPECT_EQ(Seen(2, Id(1, 0)), NoteBytes(3, 0)) << "the part keeps its copy";
    EXPECT_EQ(Seen(1, Id(1, 0)), NoteBytes(4, 0));
    EXPECT_EQ(Host::Get().CurrentPart(document), 2);
}

TEST_F(Views, ExistsInCurrentStaffViewAsksTheViewThatIsCurrent) {
    Note note(1, 0);
    // The kind's rule about parts decides the answer, with no record stored: in the score it is
    // true whatever inParts says.
    note.inParts = 0;
    EXPECT_TRUE(note.ExistsInCurrentStaffView());
    ShowPart(1);
    EXPECT_FALSE(note.ExistsInCurrentStaffView());
}

} // namespace
