// (URLs handed out by the host and not released show up as leaks in the sanitizer build.)
// Documents and views: edits that end with a redraw and the restored document, the walk over the
// views of a document, view existence and the current part, window records and document names.
#include "FrameworkTest.h"
#include "HostCurrentState.h"
#include "testsupport/DocumentDiff.h"

#include "host/functions.h"
#include "host/tags.h"
#include "platform/url.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"
#include "score/TaviExDocWindow.h"
#include "score/TaviPartView.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using testsupport::U16;
using testsupport::W;

namespace {

using simhost::DocumentServices;
using simhost::Host;

// Drives the document, view and window wrappers with two documents open and the second current, so
// that a query about the first has to reach a document that is not current. Such queries are often
// wrapped in LeavesCurrentStateAlone, which expects the host's current document and view to be as
// before once the lambda has run. Tests prepare the host directly through Host::Get(), with parts,
// selections, view states or failing calls, and then read the result through the wrappers. The
// edit cases add the redraw count and the undo steps, and the name cases check what lands in a
// caller's buffer.
class DocumentsAndViews : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        first = Host::Get().NewDocument("First");
        second = Host::Get().NewDocument("Second"); // current
    }
    twobyte first = 0;
    twobyte second = 0;
};

// ---- Edits ended with a document to restore ----

struct EndEditCase {
    const char* what;
    tbool commit;
    bool errorPending;
    bool restoreOther; // restore the other document (else the edit's own)
    tbool committed;
    // The expected redraws of the first document: 1 only where the edit commits and another
    // document is restored, since the edited document is then not the one left current.
    size_t redraws;
};
void PrintTo(const EndEditCase& c, std::ostream* out) {
    *out << c.what;
}

class EndEdit : public DocumentsAndViews, public ::testing::WithParamInterface<EndEditCase> {};

TEST_P(EndEdit, CommitsOnlyWithoutPendingErrorRedrawsOnlyAfterACommitElsewhereAndRestores) {
    const EndEditCase& c = GetParam();
    const auto before = simhost::DocumentJson(first);
    // The answer is the document that was current before the edit, second, and serves below as the
    // other document to restore.
    const twobyte previous = TaviDoc(first).StartFinaleEdit(W(u"Respace"));
    ASSERT_EQ(previous, second);
    ASSERT_TRUE(Host::Get().PutRecord(first, tag::Meas, EDataID{{1, 0, 0, 0}}, {1, 2}));
    if (c.errorPending) TaviAppError("w", "t").Raise();
    // Cleared once the edit is open, so that the redraw count below covers EndFinaleEdit alone.
    Host::Get().ClearCallLog();

    const twobyte restore = c.restoreOther ? previous : first;
    EXPECT_EQ(TaviDoc(first).EndFinaleEdit(c.commit, restore), c.committed);

    EXPECT_EQ(Host::Get().CurrentDocument(), restore) << "the document to restore is current";
    EXPECT_EQ(Host::Get().EditDepth(first), 0);
    EXPECT_EQ(DocumentServices::Get().RedrawCount(first), c.redraws);
    EXPECT_EQ(Host::Get().CallCount("FX_RedrawMusic"), c.redraws);
    // Guards the call to back(), which is undefined on an empty list; a case without a redraw may
    // have left the list empty.
    if (c.redraws) {
        EXPECT_FALSE(DocumentServices::Get().Redraws().back().region) << "the whole document";
    }
    if (!c.committed) {
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(first), before) << "cancelled: the document is as it was";
        EXPECT_TRUE(Host::Get().UndoSteps(first).empty());
    } else {
        EXPECT_EQ(Host::Get().UndoSteps(first), std::vector<std::u16string>{u"Respace"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, EndEdit,
    ::testing::Values(EndEditCase{"a commit with another document to restore redraws once", 1, false, true, 1, 1},
                      EndEditCase{"a commit in the document to restore does not redraw", 1, false, false, 1, 0},
                      EndEditCase{"a pending error cancels and does not redraw", 1, true, true, 0, 0},
                      EndEditCase{"a cancel asked for does not redraw", 0, false, true, 0, 0}));

// ---- Staves, regions ----

TEST_F(DocumentsAndViews, RegionQueriesAskTheirOwnDocumentAndRestoreTheCurrentOne) {
    // Three staves and twelve measures give the far corner expected below: slot 3, measure 12.
    Host::Get().SetScoreSize(first, 3, 12);
    EREGION region{};
    EXPECT_TRUE(LeavesCurrentStateAlone([&] { TaviDoc(first).GetEffectiveSelRegion(region); }));
    EXPECT_EQ(region.end.meas, 12) << "nothing selected: the whole document";
    EXPECT_EQ(region.end.slot, 3);

    EREGION selection{};
    // The selection runs from measure 4 to 5. The region still holds measure 12 from the first
    // query, so a second query that overlooked the selection would show up in end.meas.
    selection.start = {0, 2, 4, 0};
    selection.end = {0, 2, 5, kEndOfMeasure};
    Host::Get().SetSelection(first, &selection);
    TaviDoc(first).GetEffectiveSelRegion(region);
    EXPECT_EQ(region.start.meas, 4);
    EXPECT_EQ(region.end.meas, 5);

    // Still 12 although the selection ends in measure 5: the last measure is that of the document,
    // not of the selection.
    EXPECT_EQ(TaviDoc(first).LastMeas(), 12);
    EXPECT_EQ(Host::Get().CurrentDocument(), second);
}

// ---- The walk over views ----

std::vector<twobyte> Walk(TaviStaffView& view) {
    std::vector<twobyte> seen;
    // LoadNext moves the caller's own view forward and answers 0 at the end, which is why the view
    // comes in by reference: a test can look at the state the finished walk left behind.
    while (view.LoadNext())
        seen.push_back(view.GetPartID());
    return seen;
}

TEST_F(DocumentsAndViews, WalkFromNoneVisitsTheScoreThenThePartsInTheHostsOrder) {
    const twobyte oboe = Host::Get().AddPart(second, "Oboe");
    const twobyte horn = Host::Get().AddPart(second, "Horn");
    // This view stands before the score, so its first step lands on part id 0. A view that starts
    // at 0 has the score behind it already.
    TaviPartView all(kNewPartID);
    EXPECT_EQ(Walk(all), (std::vector<twobyte>{0, oboe, horn}));
    EXPECT_FALSE(all.IsLoaded());
    EXPECT_EQ(all.GetInci(), -1) << "the finished walk leaves the wrapper new";

    TaviPartView parts(0);
    EXPECT_EQ(Walk(parts), (std::vector<twobyte>{oboe, horn})) << "from the score: the parts only";

    TaviScoreView score;
    EXPECT_EQ(Walk(score), std::vector<twobyte>{}) << "a score view's walk ends at once";
}

TEST_F(DocumentsAndViews, WalkEndsWhenTheHostsNextIdIsNotLarger) {
    const twobyte oboe = Host::Get().AddPart(second, "Oboe");
    Host::Get().AddPart(second, "Horn");
    // The host answers 0 (no larger id) to the second question.
    Host::Get().FailCall("FX_GetNextPartID", 0, 2);
    // By the second question the walk has seen the score and the oboe. The answer 0 is smaller
    // than the oboe's id, and following it would lead back to the score instead of ending the
    // walk.
    TaviPartView view(kNewPartID);
    EXPECT_EQ(Walk(view), (std::vector<twobyte>{0, oboe}));
}

TEST_F(DocumentsAndViews, ScoreCountsAsLoadedWithoutADefinitionAPartDoesNot) {
    TaviPartView score(0);
    EXPECT_EQ(score.Load(), 1);
    EXPECT_TRUE(score.IsLoaded());

    const twobyte oboe = Host::Get().AddPart(second, "Oboe");
    TaviPartView part(oboe);
    EXPECT_EQ(part.Load(), 1);
    EXPECT_EQ(part.listPosition, oboe) << "a new part goes to the end of the list";
    // The oboe is the only part added, so an id five higher names none. The sum is an int and
    // needs the cast back.
    TaviPartView missing(twobyte(oboe + 5));
    EXPECT_EQ(missing.Load(), 0);
}

// ---- Existence, current part ----

TEST_F(DocumentsAndViews, PartExistsOnlyWhileItsDocumentIsOpenAndHasIt) {
    const twobyte oboe = Host::Get().AddPart(first, "Oboe");
    struct Row {
        const char* what;
        TaviDoc document;
        twobyte part;
        tbool exists;
    };
    // The oboe's id is valid in first only. In second the same number names nothing, so a query
    // that asked the current document would get the second and third rows wrong.
    const Row rows[] = {
        {"the score of an open document", TaviDoc(first), 0, 1},
        {"a part of an open document", TaviDoc(first), oboe, 1},
        {"a part the document lacks", TaviDoc(second), oboe, 0},
        {"a negative part id", TaviDoc(first), -100, 0},
        {"no document", TaviDoc(0), 0, 0},
        {"a document never opened", TaviDoc(9), 0, 0},
    };
    for (const Row& row : rows) {
        // Set inside the lambda, so that the answer outlives the check that the current state was
        // left alone.
        bool exists = false;
        EXPECT_TRUE(LeavesCurrentStateAlone([&] { exists = TaviPartView(row.document, row.part).DoesThisPartExist(); }))
            << row.what;
        EXPECT_EQ(exists, row.exists != 0) << row.what;
    }
    // Closed only after the table, whose rows need the first document open. Part 0 then stops
    // existing as well, since the score goes with its document.
    Host::Get().CloseDocument(first);
    EXPECT_FALSE(TaviPartView(TaviDoc(first), 0).DoesThisPartExist()) << "a closed document";
}

TEST_F(DocumentsAndViews, CurrentPartOfADocumentIsAskedInThatDocument) {
    const twobyte oboe = Host::Get().AddPart(first, "Oboe");
    Host::Get().SetCurrentPart(first, oboe);
    // A placeholder that belongs to second, the current document. The assignment in the lambda has
    // to bring over the document as well as the part, which the two checks below tell apart.
    TaviPartView current(0);
    EXPECT_TRUE(LeavesCurrentStateAlone([&] { current = TaviStaffView::CurrPartForDoc(first); }));
    EXPECT_EQ(current.GetDocumentID(), first);
    EXPECT_EQ(current.GetPartID(), oboe);
}

TEST_F(DocumentsAndViews, CurrentPartIsTheScoreWhenTheHostHasNoWindow) {
    const twobyte oboe = Host::Get().AddPart(first, "Oboe");
    // The oboe is made current first, so that the answer 0 below can only come from the failed
    // window query and not from a document that shows its score anyway.
    Host::Get().SetCurrentPart(first, oboe);
    Host::Get().FailCall("FX_GetCurrentWindowInfo");
    EXPECT_EQ(TaviStaffView::CurrPartForDoc(first).GetPartID(), 0);
}

TEST_F(DocumentsAndViews, MakeCurrentInViewShowsThePartAndLeavesItCurrent) {
    const twobyte oboe = Host::Get().AddPart(first, "Oboe");
    TaviPartView(TaviDoc(first), oboe).MakeCurrentInView();
    EXPECT_EQ(Host::Get().CurrentDocument(), first);
    EXPECT_EQ(Host::Get().CurrentPart(first), oboe);
    EXPECT_EQ(Host::Get().CallCount("FX_SetCurrentPartInView"), 1u);
}

TEST_F(DocumentsAndViews, VoicedStaffIsReadInTheViewAndTheCurrentViewComesBack) {
    const twobyte oboe = Host::Get().AddPart(first, "Oboe");
    // Staff 3 is voiced in the part only: the part's own copy of the voicing record.
    const __XEDTVoicingDef plain{0, {}};
    const __XEDTVoicingDef voiced{kPartVoicedStaff, {}};
    // PutRecord takes raw bytes, so the struct is copied from its first byte up to the one before
    // &plain + 1, the address just past it.
    ASSERT_TRUE(Host::Get().PutRecord(
        first, tag::PartVoicing, EDataID{{3, 0, 0, 0}},
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&plain), reinterpret_cast<const uint8_t*>(&plain + 1))));
    {
        // The block limits the switch to the part. Load and Save run while the part is the view,
        // so the changed flags end up in the part's own copy and the score's record stays plain;
        // the queries for staff 3 below therefore answer 1 for the part and 0 for the score.
        TaviViewSwitch inPart(TaviPartView(TaviDoc(first), oboe));
        TaviPartVoicing record(3);
        ASSERT_TRUE(record.Load());
        record.flags = voiced.flags;
        ASSERT_TRUE(record.Save());
    }
    EXPECT_TRUE(LeavesCurrentStateAlone([&] {
        EXPECT_EQ(TaviPartView(TaviDoc(first), oboe).IsVoicedStaff(3), 1);
        EXPECT_EQ(TaviPartView(TaviDoc(first), 0).IsVoicedStaff(3), 0);
        EXPECT_EQ(TaviPartView(TaviDoc(first), oboe).IsVoicedStaff(4), 0) << "no voicing record";
    }));
}

// ---- Windows and document names ----

TEST_F(DocumentsAndViews, WindowOfADocumentIsFoundAndItsUrlIsOwnedByTheCopy) {
    Host::Get().SetViewState(first, simhost::ViewState{true, 100, 1, "file:///scores/First%20Draft.musx"});
    {
        TaviExDocWindow window;
        ASSERT_EQ(window.Load1stForDocument(first), 1);
        EXPECT_EQ(window.Info().document, first);
        // The original window is overwritten before the copy's URL is read, so the copy must hold
        // the URL in its own right. A bare pointer shared by both would be left dangling once the
        // original lets go of it.
        TaviExDocWindow copy(window);
        window = TaviExDocWindow();
        void* const url = copy.Info().path.url; // a packed field: read, never bound
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(platform::UrlString(static_cast<platform::Url*>(url)), "file:///scores/First%20Draft.musx");
        EXPECT_EQ(window.Load1stForDocument(42), 0) << "no window shows that document";
    }
}

struct NameCase {
    const char* what;
    const char* path;
    // Counted in UTF-16 units with the terminator included: a size of 4 leaves room for the three
    // units of "Etu" and the closing zero.
    uint64_t size;
    tbool hasFile;
    const char16_t* name;
};

TEST_F(DocumentsAndViews, DocumentNameIsTheLastPathComponentCutToTheBuffer) {
    // In the escaped row the bytes C3 A9 are the UTF-8 form of one character, U+00E9, so decoding
    // has to work on UTF-8 sequences and not turn each escape into a character of its own.
    const NameCase rows[] = {
        {"a file", "file:///scores/Etude.musx", 64, 1, u"Etude.musx"},
        {"escaped characters are decoded", "file:///scores/Caf%C3%A9%20Suite.musx", 64, 1, u"Caf\u00e9 Suite.musx"},
        {"a short buffer keeps size - 1 units", "file:///scores/Etude.musx", 4, 1, u"Etu"},
        {"a plain path", "/tmp/Nocturne.musx", 64, 1, u"Nocturne.musx"},
        {"no file", "", 64, 0, u""},
    };
    for (const NameCase& row : rows) {
        Host::Get().SetViewState(first, simhost::ViewState{true, 100, 1, row.path});
        eUniChar16 name[64];
        // The buffer starts without a zero anywhere, so reading it back gives the right name only
        // if GetDocumentName writes the terminator itself. That includes the row without a file,
        // where the name must become empty.
        std::fill(std::begin(name), std::end(name), eUniChar16('x'));
        EXPECT_EQ(TaviExDocWindow::GetDocumentName(first, name, row.size), row.hasFile) << row.what;
        EXPECT_EQ(U16(name), std::u16string(row.name)) << row.what;
    }
}

TEST_F(DocumentsAndViews, DocumentNameFallsBackOnlyWhenAllowedAndNeverWritesIntoAnEmptyBuffer) {
    eUniChar16 name[32] = {};
    // A last argument of 0 allows the fallback and 1 turns it off.
    TaviUtil::ZEPH_GetDocumentName(first, name, 32, "Untitled", 0);
    EXPECT_EQ(U16(name), u"Untitled") << "no file: the fallback";
    // The buffer still holds "Untitled" from the call above, so the empty result shows that the
    // old text is cleared and not merely left unfilled.
    TaviUtil::ZEPH_GetDocumentName(first, name, 32, "Untitled", 1);
    EXPECT_EQ(U16(name), u"") << "no fallback asked for";

    Host::Get().SetViewState(first, simhost::ViewState{true, 100, 1, "file:///a/Song.musx"});
    // The fallback is allowed here but not taken, because the document now has a file.
    TaviUtil::ZEPH_GetDocumentName(first, name, 32, "Untitled", 0);
    EXPECT_EQ(U16(name), u"Song.musx");

    // Compared unit by unit because it has no terminator. Even a lone closing zero written for
    // size 0 would change guard[0].
    eUniChar16 guard[2] = {'g', 'g'};
    TaviUtil::ZEPH_GetDocumentName(first, guard, 0, "Untitled", 0);
    EXPECT_EQ(guard[0], 'g') << "a buffer of size 0 is left alone";

    TaviVarStringUtf16 description;
    TaviDoc(first).DocumentDescription(description);
    EXPECT_EQ(U16(description.GetText()), u"Song.musx");
}

} // namespace
