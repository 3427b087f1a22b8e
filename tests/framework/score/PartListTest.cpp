// Part names and the part list: names from the host or from the part's name block, renaming a
// part, and the list of a document's views in list order with the special entries.
#include "FrameworkTest.h"
#include "HostCurrentState.h"

#include "host/tags.h"
#include "markings/TaviText.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPopupList.h"
#include "score/TaviPartView.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::U16;
using testsupport::W;

namespace {

using simhost::DocumentServices;
using simhost::Host;

// A list control that keeps its entries in memory.
class ListControl : public TaviSequenceControlTemplate<twobyte> {
public:
    // The ID passed to the base here is also the data value that the tests expect for the
    // separator row "-".
    ListControl() : TaviSequenceControlTemplate<twobyte>(4, 0, 0, nullptr, 1, kNewPartID) {}
    void PrePopulateControl(OpaqueCocoaWindow*) override {}
    bool IsSelectionEvent(long) const override { return true; }
    void AddItemToControl(const eUniChar16* text) override { entries.push_back(U16(text)); }
    // Positions count from 1, while the vector counts from 0. The size is taken in UTF-16 units
    // including the terminator and must be at least 1: with a size of 4, "Flute" is cut to "Flu"
    // and a zero. A position outside the list makes at() throw.
    void GetItemFromControl(int position, eUniChar16* out, unsigned long size) const override {
        const std::u16string& text = entries.at(size_t(position) - 1);
        const size_t units = std::min<size_t>(text.size(), size - 1);
        std::copy_n(text.begin(), units, out);
        out[units] = 0;
    }
    void ReplaceItemInControl(const eUniChar16* text, int position) override {
        entries.at(size_t(position) - 1) = U16(text);
    }
    // Unlike at(), erase does not check its argument, so the position must be between 1 and the
    // number of entries.
    void DeleteItemFromControl(int position) override { entries.erase(entries.begin() + (position - 1)); }
    void ClearControl() override { entries.clear(); }
    int NumItemsInControl() const override { return int(entries.size()); }

    // The texts live in this class, but the data values are read through the base's DataValue.
    // Collecting them in list order lets a test compare them side by side with the entries.
    std::vector<twobyte> Data() const {
        std::vector<twobyte> data;
        for (int position = 1; position <= NumItemsInControl(); ++position)
            data.push_back(DataValue(position));
        return data;
    }
    std::vector<std::u16string> entries;
};

// The document with the parts is deliberately not the current one: "Other" is created last and
// takes that place. The list functions must therefore work from the view they are given and leave
// the host's current state alone.
class PartLists : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Suite");
        flute = Host::Get().AddPart(document, "Flute");
        oboe = Host::Get().AddPart(document, "Oboe");
        horn = Host::Get().AddPart(document, "Horn");
        other = Host::Get().NewDocument("Other"); // current
    }
    void TearDown() override {
        // The version is a static that one test lowers. It is put back here so that later tests do
        // not run as if on an older host.
        Tavi::FinaleVersion = kHostInterfaceVersion;
        FrameworkTest::TearDown();
    }
    twobyte document = 0, flute = 0, oboe = 0, horn = 0, other = 0;
};

TEST_F(PartLists, ViewsAreListedByPositionWithTheSpecialEntries) {
    // Horn first; oboe and flute share a position and keep part order.
    DocumentServices::Get().SetPartListPosition(document, horn, -5);
    // Oboe gets the shared position before flute, so the expected order, flute then oboe, cannot
    // come from the order of these two calls.
    DocumentServices::Get().SetPartListPosition(document, oboe, 7);
    DocumentServices::Get().SetPartListPosition(document, flute, 7);
    // The current view, the flags and what the list should then hold. Going by the rows, flag 1
    // adds the score and flag 2 "All Parts", and 6 adds both collective entries below a separator.
    // The selected position counts from 1.
    struct Row {
        const char* what;
        twobyte current;
        twobyte flags;
        std::vector<std::u16string> entries;
        std::vector<twobyte> data;
        twobyte selected;
    };
    const twobyte all = kPartIDAllParts, allAndScore = kPartIDAllPartsAndScore;
    // The score sorts like a part at position 0, so it falls between horn at -5 and the two parts
    // at 7. In the first row oboe is the third entry, hence a selection of 3; in the last, the
    // score is current but not listed, so the selection falls back to 1.
    const Row rows[] = {
        {"parts only", oboe, 0, {u"Horn", u"Flute", u"Oboe"}, {horn, flute, oboe}, 3},
        {"with the score at position 0", 0, 1, {u"Horn", u"Score", u"Flute", u"Oboe"}, {horn, 0, flute, oboe}, 2},
        {"all parts, selected",
         all,
         2,
         {u"Horn", u"Flute", u"Oboe", u"-", u"All Parts"},
         {horn, flute, oboe, kNewPartID, all},
         5},
        {"both special entries",
         allAndScore,
         6,
         {u"Horn", u"Flute", u"Oboe", u"-", u"All Parts", u"Score and All Parts"},
         {horn, flute, oboe, kNewPartID, all, allAndScore},
         6},
        {"a view not in the list selects the first entry", 0, 0, {u"Horn", u"Flute", u"Oboe"}, {horn, flute, oboe}, 1},
    };
    for (const Row& row : rows) {
        ListControl control;
        // An entry left over from before must be gone after filling, which shows that the list is
        // cleared first.
        control.entries = {u"stale"};
        twobyte selected = 0;
        EXPECT_TRUE(LeavesCurrentStateAlone([&] {
            selected =
                TaviStaffView::PopulatePartList(control, TaviPartView(TaviDoc(document), row.current), row.flags);
        })) << row.what;
        EXPECT_EQ(control.entries, row.entries) << row.what;
        EXPECT_EQ(control.Data(), row.data) << row.what;
        EXPECT_EQ(selected, row.selected) << row.what;
    }
}

// The return value is the selected position, so 0 stands for an empty list. The same control
// serves all three calls, and the last one must also remove the "Score" entry that the second one
// left.
TEST_F(PartLists, DocumentWithoutPartsListsNothingOrTheScoreAlone) {
    ListControl control;
    EXPECT_EQ(TaviStaffView::PopulatePartList(control, TaviPartView(TaviDoc(other), 0), 0), 0);
    EXPECT_TRUE(control.entries.empty());
    EXPECT_EQ(TaviStaffView::PopulatePartList(control, TaviPartView(TaviDoc(other), 0), 1), 1);
    EXPECT_EQ(control.entries, std::vector<std::u16string>{u"Score"});
    EXPECT_EQ(TaviStaffView::PopulatePartList(control, TaviPartView(TaviDoc(other), 0), 6), 0)
        << "no special entries in an empty list";
    EXPECT_TRUE(control.entries.empty());
}

TEST_F(PartLists, PartWithoutDefinitionIsLeftOutAndTheWalkGoesOn) {
    // A view made from a part ID alone names no document, so the document has to be made current
    // before the view is loaded and deleted.
    TaviDoc(document).SetFinaleToThisDocument();
    TaviPartView oboeView(oboe);
    ASSERT_TRUE(oboeView.Load());
    ASSERT_TRUE(oboeView.Delete());
    ListControl control;
    TaviStaffView::PopulatePartList(control, TaviPartView(TaviDoc(document), 0), 0);
    // Oboe lies between the other two in part order. Finding horn as well shows that the missing
    // definition did not end the walk.
    EXPECT_EQ(control.Data(), (std::vector<twobyte>{flute, horn}));
}

TEST_F(PartLists, RenamedPartIsNamedByItsNameBlock) {
    TaviDoc(document).SetFinaleToThisDocument();
    Host::Get().SetCurrentPart(document, oboe); // renaming from inside a part
    TaviPartView view(oboe);
    ASSERT_TRUE(view.Load());
    EXPECT_EQ(U16(view.Name(0).GetText()), u"Oboe") << "the host's name";
    // The rename is wrapped to check that the current document and part, here the oboe part, come
    // through it unchanged.
    EXPECT_TRUE(LeavesCurrentStateAlone([&] { view.SetAndCommitName(W(u"Oboe d'amore")); }));
    // A block number other than 0 means that the name now has a text of its own, from which later
    // reads are served.
    ASSERT_NE(view.nameBlock, 0);
    // No list position was set for oboe in this test, so it still equals the part's ID. Rewriting
    // the definition must not reset it.
    EXPECT_EQ(DocumentServices::Get().PartListPosition(document, oboe), oboe) << "the definition keeps its place";
    EXPECT_EQ(U16(view.Name(0).GetText()), u"Oboe d'amore");

    // Older hosts read the name block themselves, through its plain text.
    TaviPartView reread(oboe);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.nameBlock, view.nameBlock);
    // A lower version sends the name lookup down the other path. TearDown restores the value.
    Tavi::FinaleVersion = 0x1204FFFF;
    EXPECT_EQ(U16(reread.Name(1).GetText()), u"OBOE D'AMORE");

    // Renaming again writes the same block.
    reread.SetAndCommitName(W(u""));
    // A fresh view is loaded so that the checks see what was stored and not what the renaming view
    // still holds in memory.
    TaviPartView again(oboe);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.nameBlock, view.nameBlock);
    EXPECT_EQ(U16(again.Name(0).GetText()), u"") << "an empty name is kept as an empty text";
}

// The view knows its document and part but was never loaded. Renaming it must report an error
// through Tavi::pException and write nothing, so the document ends with no text records.
TEST_F(PartLists, ViewThatIsNotLoadedCannotBeRenamed) {
    TaviPartView view(TaviDoc(document), flute);
    view.SetAndCommitName(W(u"Piccolo"));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29999);
    // The where-text holds the full signature of the method, so a change to its name, class or
    // parameters also changes this string.
    EXPECT_STREQ(Tavi::pException->GetWhere(), "void TaviStaffView::SetAndCommitName(const eUniChar16 *const)");
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), 0u);
}

} // namespace
