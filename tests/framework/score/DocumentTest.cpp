// Document and view handles: switching the current document and part without needless host
// calls, the open documents, and undoable edits that commit only when no error is pending.
#include "FrameworkTest.h"
#include "testsupport/DocumentDiff.h"

#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>

using testsupport::W;

namespace {

using simhost::Host;

// Runs TaviDoc and TaviPartView against the simulated host with two documents open at the start of
// a test. SetUp leaves the second document current, so work on the first needs a switch, which the
// tests observe through the current document, the call log and the edit depth. The edit tests
// share one path: open an edit, write a record, perhaps leave an error pending, end the edit, then
// look at the undo steps and the content. A pending error sits in the static Tavi::pException, so
// a test that loops has to clear it between rounds.
class Documents : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        first = Host::Get().NewDocument("First");
        second = Host::Get().NewDocument("Second"); // current
    }
    twobyte first = 0;
    twobyte second = 0;
};

TEST_F(Documents, SwitchingToTheCurrentDocumentAsksNothingOfTheHost) {
    Host::Get().ClearCallLog();
    // The answer is the document current before the call, which here is the same one, so the
    // answer alone cannot show whether a switch took place; the call count below does.
    EXPECT_EQ(TaviDoc(second).SetFinaleToThisDocument(), second);
    EXPECT_EQ(Host::Get().CallCount("FX_SetCurrentEnigmaDocument"), 0u);
    EXPECT_EQ(TaviDoc(first).SetFinaleToThisDocument(), second) << "answers the document current before";
    EXPECT_EQ(Host::Get().CurrentDocument(), first);
    EXPECT_EQ(TaviDoc::Current(), TaviDoc(first));
}

TEST_F(Documents, OpenDocumentsInTheHostsOrder) {
    EXPECT_EQ(TaviDoc::OpenDocuments(), (std::set<twobyte>{first, second}));
    EXPECT_EQ(TaviDoc::AreMultipleDocsOpen(), 1);
    // The walker steps from first to second, then answers 0 and drops its document id to 0, so
    // after a finished walk it no longer names a document.
    TaviDoc walker(first);
    EXPECT_EQ(walker.SetToNext(), 1);
    EXPECT_EQ(walker.GetDocumentID(), second);
    EXPECT_EQ(walker.SetToNext(), 0);
    EXPECT_EQ(walker.GetDocumentID(), 0);

    Host::Get().CloseDocument(first);
    EXPECT_EQ(TaviDoc::AreMultipleDocsOpen(), 0);
    Host::Get().CloseDocument(second);
    EXPECT_TRUE(TaviDoc::OpenDocuments().empty());
}

// An error of code 0, which the command paths treat as no error.
class ZeroCodeError final : public TaviException {
public:
    ZeroCodeError() : TaviException(0, "") {}
    TaviException* clone() const override { return new ZeroCodeError(*this); }
};

struct EditCase {
    const char* what;
    tbool commit;
    bool raise;     // an error is pending at the end
    bool raiseZero; // an error of code 0 is pending at the end
    // The expected answer of EndFinaleEdit, which differs from commit when an error with a
    // non-zero code is pending.
    tbool committed;
};
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.what;
}

class Edits : public Documents, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, CommitOnlyWhenAskedAndNoErrorIsPending) {
    const EditCase& c = GetParam();
    const auto before = simhost::DocumentJson(first);
    EXPECT_EQ(TaviDoc(first).StartFinaleEdit(W(u"Respace")), second);
    EXPECT_EQ(Host::Get().CurrentDocument(), first) << "the edit's document stays current";
    // The edit needs a real change: without this record a cancelled edit would match the snapshot
    // even if nothing had been rolled back.
    ASSERT_TRUE(Host::Get().PutRecord(first, tag::Meas, EDataID{{1, 0, 0, 0}}, {1, 2}));
    if (c.raise) TaviAppError("w", "t").Raise();
    if (c.raiseZero) ZeroCodeError().Raise();
    // Moves away in the middle of the edit, so that EndFinaleEdit has to find its way back to
    // first; otherwise the check of the current document below would hold by itself.
    Host::Get().SetCurrentDocument(second);

    EXPECT_EQ(TaviDoc(first).EndFinaleEdit(c.commit), c.committed) << c.what;
    EXPECT_EQ(Host::Get().CurrentDocument(), first) << c.what;
    EXPECT_EQ(Host::Get().EditDepth(first), 0) << c.what;
    if (c.committed) {
        EXPECT_EQ(Host::Get().UndoSteps(first), std::vector<std::u16string>{u"Respace"}) << c.what;
    } else {
        EXPECT_TRUE(Host::Get().UndoSteps(first).empty()) << c.what;
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(first), before) << c.what << ": the document is as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, Edits,
                         ::testing::Values(EditCase{"asked to commit", 1, false, false, 1},
                                           EditCase{"asked to cancel", 0, false, false, 0},
                                           EditCase{"an error is pending", 1, true, false, 0},
                                           EditCase{"an error of code 0 counts as none", 1, false, true, 1}));

TEST_F(Documents, AnEditThatCannotBeOpenedInItsDocumentIsNotOpenedAnywhere) {
    // The host call that fails: the switch to the document, then the edit itself.
    for (const char* function : {"FX_SetCurrentEnigmaDocument", "FX_StartFinaleEdit_UTF16"}) {
        SCOPED_TRACE(function);
        // The last argument picks the call that fails, here the first one.
        Host::Get().FailCall(function, 0, 1);
        twobyte previous = 0;

        EXPECT_FALSE(TaviDoc(first).TryStartFinaleEdit(W(u"Respace"), previous));

        // The fault goes before the next round sets its own, so that the second round gets past
        // the switch and fails at the edit.
        Host::Get().ClearFaults();
        EXPECT_EQ(previous, second);
        EXPECT_EQ(Host::Get().EditDepth(first), 0);
        EXPECT_EQ(Host::Get().EditDepth(second), 0) << "no edit of the document that stayed current";
        // In the first round the switch never happened. In the second it had succeeded, so the
        // failed start must also switch back to second.
        EXPECT_EQ(Host::Get().CurrentDocument(), second);
        ASSERT_NE(Tavi::pException, nullptr);
        Tavi::HandleException(); // shows and clears it
        ASSERT_FALSE(Host::Get().Alerts().empty());
        EXPECT_EQ(Host::Get().Alerts().back().text, u"TaviDoc::StartFinaleEdit: The edit could not be started.");
    }
}

TEST_F(Documents, EditNamedByAStringId) {
    TaviDoc(second).StartFinaleEdit(fourbyte{21100});
    TaviDoc(second).EndFinaleEdit(1);
    // The undo step carries the text found for id 21100, not the number.
    EXPECT_EQ(Host::Get().UndoSteps(second), std::vector<std::u16string>{u"Framework Tests"});
}

TEST_F(Documents, PartViewBecomesCurrentWithItsDocument) {
    const twobyte part = Host::Get().AddPart(first, "Oboe");
    const TaviPartView view(TaviDoc(first), part);
    view.MakeCurrentInFinale();
    EXPECT_EQ(Host::Get().CurrentDocument(), first);
    EXPECT_EQ(Host::Get().CurrentPart(first), part);

    Host::Get().ClearCallLog();
    view.MakeCurrentInFinale();
    EXPECT_EQ(Host::Get().CallCount("FX_SetCurrentPartID"), 0u) << "already current";

    const TaviPartView current(0);
    EXPECT_EQ(current.GetDocumentID(), first) << "a view built from a part id belongs to the current document";
}

TEST_F(Documents, SavedViewRestoresItsDocumentToo) {
    const twobyte part = Host::Get().AddPart(second, "Oboe");
    Host::Get().SetCurrentPart(second, part);
    // Built from a part id alone, the view takes the document current at this moment, second. It
    // must therefore be made before the next line switches to first.
    const TaviPartView saved(Host::Get().CurrentPart(second));
    TaviPartView(TaviDoc(first), 0).MakeCurrentInFinale();
    saved.MakeCurrentInFinale();
    EXPECT_EQ(Host::Get().CurrentDocument(), second);
    EXPECT_EQ(Host::Get().CurrentPart(second), part);
}

} // namespace
