// The smart-shape editor run in the test process on small scores: its stored options, the shapes
// it lists for a selection, and the changes Apply, flip and make horizontal make to them.
#include "EntryFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Bexal.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace {

using simhost::Host;

// Settings are filed under this tag together with Bexal::kBaseID. A test that plants a record by
// hand has to use the same pair, or the editor would come up with its defaults instead.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Bexlomar";
// Nine measures make three full systems of three once ThreeMeasuresASystem has run. A shape from
// measure 2 to 8 then starts in system 1, crosses the whole of system 2 and ends in system 3.
constexpr int kMeasures = 9;

// Keeps one score and one editor for a test. The usual order is to commit shapes, set the list
// options, select measures so that the editor gathers its list, copy a listed shape into the
// fields, change some of them and run a command. What the command did is then read back from the
// document by shape number.
class BexlomarCommand : public EntryTest {
protected:
    // Tests with a table of cases call TearDown and SetUp at the top of each pass, so every row
    // starts from an empty score and a new editor. The calls stay paired: the framework's own
    // SetUp is closed by the first row, and its final TearDown closes the last row.
    void SetUp() override {
        EntryTest::SetUp();
        nlohmann::json measures = nlohmann::json::array();
        for (int i = 0; i < kMeasures; ++i)
            measures.push_back({{"time", "4/4"}});
        document = OpenScore(measures);
    }
    void TearDown() override {
        // The editor was built on the host's main window, so it is destroyed before the base
        // fixture takes its turn.
        plugIn.reset();
        EntryTest::TearDown();
    }

    // Builds the editor on first use and reads its options at that moment. Resetting plugIn
    // therefore makes the next call read the stored options again, which is how the option tests
    // tell saved values from those still in memory.
    Bexal& PlugIn() {
        if (!plugIn) {
            plugIn = std::make_unique<Bexal>(Host::Get().MainWindow(), Bexal::kBaseID, 0, kName);
            plugIn->ReadConfig();
        }
        return *plugIn;
    }
    // A measure-attached shape on staff 1 from (first, 0) to (last, 2048), committed.
    static utwobyte Committed(twobyte first, twobyte last, twobyte type = kSmartShapeOctaveUp, ufourbyte flags = 0) {
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.flags = flags;
        shape.SetLeftGlobalEDUEndpoint(1, first, 0, 0);
        shape.SetRightGlobalEDUEndpoint(1, last, 2048, 0);
        // The function returns a value, so it can't use ASSERT_TRUE, which needs a void function.
        // A failed commit is reported, and the test goes on with whatever number the shape has.
        EXPECT_TRUE(shape.Commit());
        return shape.GetCmper1();
    }
    // Reads the shape by its number, apart from the editor's list, so that an expectation sees
    // what the document holds and not the listed copy.
    static TaviSmartShape Stored(utwobyte number) { return TaviSmartShape(number); }
    // Selects measures first..last of staff 1 and lets the editor see the selection.
    void Select(twobyte first, twobyte last) {
        // The end position is the largest signed 32-bit value, far beyond the 4096 units of a 4/4
        // measure, so the last measure is selected to its end whatever its length.
        const EREGION region{{0, 1, first, 0}, {0, 1, last, 0x7FFFFFFF}};
        // A failed assertion leaves just this helper, not the test that called it, so many tests
        // check the size of the list before they index into it.
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
        PlugIn().CheckSelectionChanged();
        PlugIn().OnSelectionChanged(nullptr);
    }
    // Selects staff 1 from the start of measure first to position endPos of measure last.
    void SelectTo(twobyte first, twobyte last, fourbyte endPos) {
        // Differs from Select in the end position alone: with endPos 3072 the last quarter of a
        // 4/4 measure stays outside the selection.
        const EREGION region{{0, 1, first, 0}, {0, 1, last, endPos}};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
        PlugIn().CheckSelectionChanged();
        PlugIn().OnSelectionChanged(nullptr);
    }
    // Widens every measure so that each system holds three of them, and lays the score out.
    void ThreeMeasuresASystem() {
        for (uint16_t measure = 1; measure <= kMeasures; ++measure) {
            const EDataID key{{measure, 0, 0, 0}};
            auto bytes = Host::Get().GetRecord(document, tag::Meas, key);
            ASSERT_TRUE(bytes);
            EDTMeasureSpec2014 spec{};
            // Copies no more than the smaller of the two sizes. A record shorter than the
            // structure leaves the remaining fields zero, and a longer one can't run past the end
            // of spec.
            std::memcpy(&spec, bytes->data(), std::min(bytes->size(), sizeof spec));
            spec.width = kMeasureWidth;
            // The buffer is brought to the full size of the structure before the copy back, since
            // the record that was read may have been shorter.
            bytes->assign(sizeof spec, 0);
            std::memcpy(bytes->data(), &spec, sizeof spec);
            ASSERT_TRUE(Host::Get().PutRecord(document, tag::Meas, key, *bytes));
        }
        // The new widths count for the systems after the layout has been worked out again, so this
        // comes before the places are checked.
        ASSERT_TRUE(simhost::UpdateLayout(document));
        for (int16_t measure = 1; measure <= kMeasures; ++measure) {
            const auto place = simhost::PlaceOfMeasure(document, 0, measure);
            ASSERT_TRUE(place);
            // Integer division gives the system: measures 1 to 3 give 3/3, 4/3 and 5/3, all 1;
            // measure 4 gives 6/3 = 2; measure 9 gives 11/3 = 3. The piece tests rely on these
            // exact breaks.
            ASSERT_EQ(place->system, (measure + 2) / 3) << "measure " << measure;
        }
    }
    // Call this before Select: the view decides whether pieces of shapes are listed, and the list
    // is gathered when the selection is handed over.
    void SetPageView(bool pageView) {
        simhost::ViewState state = Host::Get().GetViewState(document);
        state.pageView = pageView;
        ASSERT_TRUE(Host::Get().SetViewState(document, state));
    }
    std::vector<utwobyte> Listed() {
        std::vector<utwobyte> numbers;
        for (const TaviSmartShape& shape : PlugIn().Shapes())
            numbers.push_back(shape.GetCmper1());
        return numbers;
    }
    // The fields as the window shows them for the listed shape at position.
    void ShowFieldsOf(size_t position) {
        // Positions count from 1 and the list from 0. Position 0 would wrap round to a huge index,
        // so the caller must pass 1 up to the size of the list.
        const TaviSmartShape& shape = PlugIn().Shapes()[position - 1];
        PlugIn().Select(position);
        // Every field starts at the shape's own value. A test then alters just the fields it is
        // about, and Apply sees no change in the others.
        BexalFields& f = PlugIn().Fields();
        f.leftMeasure = shape.LeftMeasure();
        f.leftPos = shape.LeftStaffEDU();
        f.leftX = shape.LeftX();
        f.leftY = shape.LeftY();
        f.rightMeasure = shape.RightMeasure();
        f.rightPos = shape.RightStaffEDU();
        f.rightX = shape.RightX();
        f.rightY = shape.RightY();
    }

    // The width at which the layout puts three measures on a system; ThreeMeasuresASystem checks
    // that it does. Another value would move the system breaks that the piece tests count on.
    static constexpr int16_t kMeasureWidth = 650;
    int16_t document = 0;
    // Null until PlugIn() is first called, and again after a reset.
    std::unique_ptr<Bexal> plugIn;
};

TEST_F(BexlomarCommand, OptionsDefaultWithoutARecordAndReadAShortOneAsFarAsItGoes) {
    BexalConfig& defaults = PlugIn().Config();
    EXPECT_EQ(defaults.size, 18);
    EXPECT_EQ(defaults.keepVertical, 1);
    EXPECT_EQ(defaults.horizontalTargets, BexalConfig::kEveryShape);
    EXPECT_EQ(defaults.verticalTargets, BexalConfig::kEveryShape);
    EXPECT_EQ(defaults.listUnattached, 1);
    EXPECT_EQ(defaults.listAttached, 1);
    EXPECT_EQ(defaults.applyHorizontal, 0);
    EXPECT_EQ(defaults.ends, BexalConfig::kBothEnds);

    // An older, shorter record: size word 6, keep-vertical off, horizontal on.
    const int16_t shortRecord[3] = {6, 0, 1};
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(kOptionsTag, Bexal::kBaseID, shortRecord, sizeof shortRecord, kName, 0));
    // The live editor already holds the defaults. It is dropped so that the next PlugIn() reads
    // the record just stored.
    plugIn.reset();
    const BexalConfig& read = PlugIn().Config();
    EXPECT_EQ(read.size, 18) << "the size word is set after every read";
    EXPECT_EQ(read.keepVertical, 0);
    EXPECT_EQ(read.applyHorizontal, 1);
    // The default here is 1, so the zero shows that a stored record replaces the defaults as a
    // whole: fields it is too short to hold do not fall back to them.
    EXPECT_EQ(read.listUnattached, 0) << "beyond the stored bytes the record is zero";
    EXPECT_EQ(read.listAttached, 0);
}

TEST_F(BexlomarCommand, WrittenOptionsAreReadBack) {
    // Both values differ from the defaults, kBothEnds and kEveryShape, so a new editor that failed
    // to read the record could not pass.
    PlugIn().Config().ends = BexalConfig::kRightEnd;
    PlugIn().Config().verticalTargets = BexalConfig::kSameType;
    PlugIn().WriteConfig();
    plugIn.reset();
    EXPECT_EQ(PlugIn().Config().ends, BexalConfig::kRightEnd);
    EXPECT_EQ(PlugIn().Config().verticalTargets, BexalConfig::kSameType);
}

TEST_F(BexlomarCommand, WithoutASelectionNothingIsListedAndApplyChangesNothing) {
    // With a shape in the score, the empty list below comes from the missing selection and not
    // from an empty document.
    Committed(1, 2);
    PlugIn().OnSelectionChanged(nullptr);
    EXPECT_TRUE(PlugIn().Shapes().empty());
    EXPECT_FALSE(PlugIn().ApplyChanges(1, Bexal::kBaseID));
}

TEST_F(BexlomarCommand, ListsTheShapesThatStartInTheSelectionAndHonoursTheListOptions) {
    const utwobyte inside = Committed(2, 3);
    Committed(1, 2); // starts before the selection
    // This shape and the next start inside the selection and both list options are on by default,
    // yet neither is listed: one is kept out by its flag, the other by its type.
    Committed(2, 2, kSmartShapeOctaveUp, kSmartShapeEntryAttached2);
    Committed(3, 3, kSmartShapeEntryOnly38);
    Select(2, 3);
    EXPECT_EQ(Listed(), std::vector<utwobyte>{inside});
    EXPECT_EQ(PlugIn().Selected(), 1u);

    // Drops the plain shape and leaves listAttached on. The list becomes empty, so the flagged
    // shape and the entry-only one do not count as attached shapes for this option either.
    PlugIn().Config().listUnattached = 0;
    Select(2, 4);
    EXPECT_TRUE(PlugIn().Shapes().empty()) << "only shapes attached to notes are asked for";
}

TEST_F(BexlomarCommand, TheSearchStopsBeforeTheNextMeasureOnceAHundredAreListed) {
    for (int i = 0; i < 60; ++i)
        Committed(1, 1);
    for (int i = 0; i < 60; ++i)
        Committed(2, 2);
    for (int i = 0; i < 5; ++i)
        Committed(3, 3);
    // The count is compared between measures, not between shapes. After measure 1 it is 60 and the
    // search goes on; measure 2 is then read to its end, giving 120, and the search stops there.
    Select(1, 3);
    EXPECT_EQ(PlugIn().Shapes().size(), 120u) << "the second measure takes the list past 100; the third is not read";
}

// Pins the limit itself: 50 + 50 = 100 already ends the search, while 50 + 49 = 99 lets measure 3
// add its 5, which makes 104.
TEST_F(BexlomarCommand, AListOfExactlyAHundredEndsTheSearch) {
    struct Case {
        const char* sentence;
        int first, second; // shapes in measures 1 and 2; measure 3 holds 5
        size_t listed;
    };
    const Case cases[] = {
        {"a hundred after the second measure: the third is not read", 50, 50, 100},
        {"one short of a hundred: the third is read", 50, 49, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        TearDown();
        SetUp();
        for (int i = 0; i < c.first; ++i)
            Committed(1, 1);
        for (int i = 0; i < c.second; ++i)
            Committed(2, 2);
        for (int i = 0; i < 5; ++i)
            Committed(3, 3);
        Select(1, 3);
        EXPECT_EQ(PlugIn().Shapes().size(), c.listed);
    }
}

TEST_F(BexlomarCommand, EachListOptionAsksForItsOwnKindOfShape) {
    struct Case {
        const char* sentence;
        int16_t listUnattached, listAttached;
        bool plainListed, attachedListed;
    };
    const Case cases[] = {
        {"both", 1, 1, true, true},
        {"only shapes not attached to notes", 1, 0, true, false},
        {"only shapes attached to notes", 0, 1, false, true},
        {"neither", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        TearDown();
        SetUp();
        const utwobyte plain = Committed(2, 3);
        // Same type and same measures as the plain shape, so the flag is the one thing that can
        // make the two list differently.
        const utwobyte attached = Committed(2, 3, kSmartShapeOctaveUp, kSmartShapeEntryAttached);
        PlugIn().Config().listUnattached = c.listUnattached;
        PlugIn().Config().listAttached = c.listAttached;
        Select(2, 3);
        const std::vector<utwobyte> listed = Listed();
        // Each shape is counted by its number, so the check depends neither on the order of the
        // list nor on what else is in it.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), plain), c.plainListed ? 1 : 0);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), attached), c.attachedListed ? 1 : 0);
    }
}

TEST_F(BexlomarCommand, AnItemTextNamesItsLeftStaffOnlyWhereThereIsRoomForIt) {
    // "Shape Type 24" is 13 units: the staff name follows when 13 + 4 is less than the room.
    TaviSmartShape shape(Committed(1, 2, 24));
    ASSERT_TRUE(shape.IsLoaded());
    struct Case {
        unsigned long capacity;
        std::u16string text;
    };
    // With 17 units, 13 + 4 is not less than the room and the type stands alone. With 18 the
    // separator takes 3 units, one letter of the staff name fits, and the last unit is left for
    // the closing zero: 13 + 3 + 1 + 1 = 18.
    const Case cases[] = {{17, u"Shape Type 24"}, {18, u"Shape Type 24 - S"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // Filled with a value other than zero, so the string read back ends in the right place
        // only if the call wrote the closing zero itself.
        std::vector<eUniChar16> buffer(c.capacity, 0xFFFF);
        TaviShapePopupList::GetItemStringForShapeID(shape, buffer.data(), c.capacity);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), c.text);
    }
}

TEST_F(BexlomarCommand, ApplyGivesTheChosenShapeItsAnchorsAndOffsetsAndRaisesTheRightMeasure) {
    const utwobyte number = Committed(1, 2);
    Select(1, 2);
    ShowFieldsOf(1);
    BexalFields& f = PlugIn().Fields();
    // The right measure field still says 2, so the two anchors are in the wrong order when Apply
    // starts. It settles this by raising the right measure to 3; the left position 1024 then lies
    // before the right one at 2048.
    f.leftMeasure = 3; // after the right measure
    f.leftPos = 1024;
    f.leftX = 12;
    f.leftY = -24;
    f.rightX = 36;
    f.rightY = 48;
    ASSERT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));
    const TaviSmartShape stored = Stored(number);
    EXPECT_EQ(stored.LeftMeasure(), 3);
    EXPECT_EQ(stored.RightMeasure(), 3) << "the right measure follows the new left measure";
    EXPECT_EQ(stored.LeftGlobalEDU(), 1024);
    EXPECT_EQ(stored.LeftX(), 12);
    EXPECT_EQ(stored.LeftY(), -24);
    EXPECT_EQ(stored.RightX(), 36);
    EXPECT_EQ(stored.RightY(), 48);
}

TEST_F(BexlomarCommand, HorizontalChangesForSameTypedShapesOnlyTouchTheChosenEnd) {
    const utwobyte chosen = Committed(2, 3);
    const utwobyte sameType = Committed(2, 4);
    const utwobyte otherType = Committed(3, 4, kSmartShapeOctaveDown);
    Select(2, 4);
    ASSERT_EQ(PlugIn().Shapes().size(), 3u);
    // Taken before Apply, because the document is the one place that holds the old values of the
    // shapes that are not chosen.
    const TaviSmartShape sameBefore = Stored(sameType), otherBefore = Stored(otherType);
    BexalConfig& options = PlugIn().Config();
    options.applyHorizontal = 1;
    options.horizontalTargets = BexalConfig::kSameType;
    options.ends = BexalConfig::kLeftEnd;
    ShowFieldsOf(1);
    // The fields belong to position 1, so the test first makes sure that the intended shape stands
    // there.
    ASSERT_EQ(PlugIn().Shapes()[0].GetCmper1(), chosen);
    PlugIn().Fields().leftMeasure = 1;
    PlugIn().Fields().leftX = 30;
    PlugIn().Fields().rightX = 60;
    ASSERT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));

    const TaviSmartShape same = Stored(sameType);
    EXPECT_EQ(same.LeftMeasure(), 1);
    EXPECT_EQ(same.LeftX(), 30);
    EXPECT_EQ(same.RightMeasure(), sameBefore.RightMeasure()) << "the right end stays";
    EXPECT_EQ(same.RightX(), sameBefore.RightX());
    const TaviSmartShape other = Stored(otherType);
    EXPECT_EQ(other.LeftMeasure(), otherBefore.LeftMeasure()) << "another type is left alone";
    EXPECT_EQ(other.LeftX(), otherBefore.LeftX());
    // The choice of ends limits what other shapes receive. The chosen shape takes all of its
    // fields, the right offset included, although the option names the left end.
    EXPECT_EQ(Stored(chosen).RightX(), 60);
}

TEST_F(BexlomarCommand, HorizontalChangesForTheRightEndOnlyKeepTheLeftEnd) {
    Committed(2, 3);
    const utwobyte other = Committed(2, 4);
    Select(2, 4);
    ASSERT_EQ(PlugIn().Shapes().size(), 2u);
    const TaviSmartShape before = Stored(other);
    BexalConfig& options = PlugIn().Config();
    options.applyHorizontal = 1;
    options.ends = BexalConfig::kRightEnd;
    ShowFieldsOf(1);
    // The left fields are changed as well, so a left value passed on to the other shape by mistake
    // would show up in the checks below.
    PlugIn().Fields().leftMeasure = 1;
    PlugIn().Fields().leftX = 30;
    PlugIn().Fields().rightMeasure = 5;
    PlugIn().Fields().rightX = 60;
    ASSERT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));

    const TaviSmartShape after = Stored(other);
    EXPECT_EQ(after.LeftMeasure(), before.LeftMeasure());
    EXPECT_EQ(after.LeftX(), before.LeftX());
    EXPECT_EQ(after.RightMeasure(), 5);
    EXPECT_EQ(after.RightX(), 60);
}

TEST_F(BexlomarCommand, KeepingTheVerticalDistanceDoesNotHoldForAShapeAttachedToNotes) {
    // The other shape is attached to notes (its offsets active, so it can be edited): it takes
    // both heights although keep-vertical is on.
    Committed(1, 2);
    TaviSmartShape attached;
    attached.shapeType = 12;
    attached.flags = kSmartShapeEntryAttached;
    attached.SetLeftGlobalEDUEndpoint(1, 1, 0, 0);
    attached.SetRightGlobalEDUEndpoint(1, 3, 2048, 0);
    attached.ActivateOffsets();
    ASSERT_TRUE(attached.Commit());
    const utwobyte other = attached.GetCmper1();
    Select(1, 3);
    ASSERT_EQ(PlugIn().Shapes().size(), 2u);
    PlugIn().Config().applyVertical = 1;
    PlugIn().Config().keepVertical = 1;
    ShowFieldsOf(1);
    PlugIn().Fields().leftY = 20;
    PlugIn().Fields().rightY = 50;
    ASSERT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));
    TaviSmartShape stored = Stored(other);
    // The end points are prepared before the heights are read, because this shape is attached to
    // notes. An unattached shape of type 12 given the same fields keeps its left height and ends
    // at 0 and 30; this one ends at 20 and 50.
    stored.PrepareEndPointsForEditing(0);
    EXPECT_EQ(stored.LeftY(), 20);
    EXPECT_EQ(stored.RightY(), 50);
}

TEST_F(BexlomarCommand, FlipTurnsAWholeShapeButNotAPiece) {
    const utwobyte number = Committed(1, 2);
    Select(1, 2);
    ShowFieldsOf(1);
    ASSERT_TRUE(PlugIn().OnFlip());
    EXPECT_EQ(Stored(number).shapeType, kSmartShapeOctaveDown);
    EXPECT_EQ(PlugIn().Shapes().size(), 1u) << "the list is rebuilt";

    Select(1, 2);
    ShowFieldsOf(1);
    // Marks the listed copy as a piece by hand, which spares the test a layout with system breaks.
    // The document still holds the whole shape. A flip that went through would turn it back to an
    // octave up, so the stored type tells the two outcomes apart.
    PlugIn().Shapes()[0].SetKind(TaviSmartShape::kFirstSystemPiece);
    EXPECT_FALSE(PlugIn().OnFlip());
    EXPECT_EQ(Stored(number).shapeType, kSmartShapeOctaveDown) << "a piece is not flipped";
}

TEST_F(BexlomarCommand, MakeHorizontalGivesTheRightEndTheLeftEndsHeight) {
    const utwobyte number = Committed(1, 2);
    Select(1, 2);
    ShowFieldsOf(1);
    PlugIn().Fields().leftY = 40;
    PlugIn().Fields().rightY = -10;
    // For a whole shape the left height wins: 40 replaces -10, in the fields as well as in the
    // document, so the window shows what was stored.
    ASSERT_TRUE(PlugIn().OnMakeHorizontal());
    EXPECT_EQ(PlugIn().Fields().rightY, 40);
    EXPECT_EQ(Stored(number).LeftY(), 40);
    EXPECT_EQ(Stored(number).RightY(), 40);
}

TEST_F(BexlomarCommand, TheButtonsChangeOnlyTheChosenShapeWhateverTheApplyOptions) {
    const utwobyte chosen = Committed(1, 2);
    const utwobyte other = Committed(1, 3);
    Select(1, 3);
    ASSERT_EQ(PlugIn().Shapes().size(), 2u);
    ASSERT_EQ(PlugIn().Shapes()[0].GetCmper1(), chosen);
    PlugIn().Config().applyHorizontal = 1;
    PlugIn().Config().applyVertical = 1;
    // Needed for the test to prove anything. With keep-vertical on, an octave shape would be left
    // alone even by a full Apply; with it off, Apply would move the other shape by the change of
    // 40, so the unchanged heights show that the button ignores the options.
    PlugIn().Config().keepVertical = 0;
    const TaviSmartShape otherBefore = Stored(other);
    ShowFieldsOf(1);
    PlugIn().Fields().leftX = 24;
    PlugIn().Fields().leftY = 40;
    PlugIn().Fields().rightY = -10;
    ASSERT_TRUE(PlugIn().OnMakeHorizontal());
    EXPECT_EQ(Stored(chosen).RightY(), 40);
    const TaviSmartShape otherAfter = Stored(other);
    EXPECT_EQ(otherAfter.LeftX(), otherBefore.LeftX());
    EXPECT_EQ(otherAfter.LeftY(), otherBefore.LeftY());
    EXPECT_EQ(otherAfter.RightY(), otherBefore.RightY());
}

TEST_F(BexlomarCommand, APieceOnTheNextSystemIsListedInPageViewOnly) {
    ThreeMeasuresASystem();
    const utwobyte number = Committed(3, 5); // from the end of system 1 into system 2
    SetPageView(true);
    Select(4, 6);
    // The shape starts in measure 3, before the selection, so it can be here just as the piece
    // that ends in system 2.
    ASSERT_EQ(Listed(), std::vector<utwobyte>{number});
    EXPECT_EQ(PlugIn().Shapes()[0].Kind(), TaviSmartShape::kLastSystemPiece);

    SetPageView(false);
    Select(4, 5);
    EXPECT_TRUE(PlugIn().Shapes().empty()) << "scroll view lists no pieces";

    // A selection from the shape's start to the end of its first system lists that piece.
    SetPageView(true);
    Select(2, 3);
    ASSERT_EQ(Listed(), std::vector<utwobyte>{number});
    EXPECT_EQ(PlugIn().Shapes()[0].Kind(), TaviSmartShape::kFirstSystemPiece);
}

TEST_F(BexlomarCommand, AFirstSystemPieceNeedsTheSelectionToReachTheEndOfItsSystem) {
    ThreeMeasuresASystem();
    const utwobyte number = Committed(3, 5); // from the end of system 1 into system 2
    SetPageView(true);
    struct Case {
        const char* sentence;
        twobyte lastMeasure;
        fourbyte endPos;
        bool listed;
    };
    // Measure 3 closes system 1 and is 4096 units long. An end at 4096 reaches the break exactly,
    // 3072 falls a quarter short, and measure 4 at 1024 lies beyond it, which also counts.
    const Case cases[] = {
        {"to the end of the system's last measure", 3, 4096, true},
        {"short of that end", 3, 3072, false},
        {"into the next system", 4, 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        SelectTo(2, c.lastMeasure, c.endPos);
        if (!c.listed) {
            EXPECT_TRUE(PlugIn().Shapes().empty());
            continue;
        }
        ASSERT_EQ(Listed(), std::vector<utwobyte>{number});
        EXPECT_EQ(PlugIn().Shapes()[0].Kind(), TaviSmartShape::kFirstSystemPiece);
    }
}

TEST_F(BexlomarCommand, MakeHorizontalOnALastSystemPieceMovesItsLeftHeightToTheRightOne) {
    ThreeMeasuresASystem();
    const utwobyte number = Committed(3, 5);
    SetPageView(true);
    Select(4, 6);
    ASSERT_EQ(PlugIn().Shapes().size(), 1u);
    ShowFieldsOf(1);
    PlugIn().Fields().leftY = 40;
    PlugIn().Fields().rightY = -10;
    ASSERT_TRUE(PlugIn().OnMakeHorizontal());
    // The reverse of a whole shape: for the piece on the last system the right height is kept and
    // the left one follows, so 40 becomes -10.
    EXPECT_EQ(PlugIn().Fields().leftY, -10);
    EXPECT_EQ(PlugIn().Fields().rightY, -10);
    // The piece as stored: both of its ends at the right end's height.
    TaviSmartShape piece = Stored(number);
    // A shape read by number is not yet marked as a piece. The kind is set before the end points
    // are prepared, so that the heights read next belong to the piece on the last system.
    piece.SetKind(TaviSmartShape::kLastSystemPiece);
    piece.PrepareEndPointsForEditing(0);
    EXPECT_EQ(piece.LeftY(), -10);
    EXPECT_EQ(piece.RightY(), -10);
}

TEST_F(BexlomarCommand, AFailedWriteRollsTheWholeApplyBackAndShowsTheError) {
    Committed(1, 2);
    Committed(1, 3);
    Select(1, 3);
    ASSERT_EQ(PlugIn().Shapes().size(), 2u);
    PlugIn().Config().applyVertical = 1;
    // With keep-vertical on, the second octave shape would be left alone. Turning it off gives
    // that shape a change to write, and so a second write that can fail.
    PlugIn().Config().keepVertical = 0;
    ShowFieldsOf(1);
    PlugIn().Fields().leftY = 30;
    PlugIn().Fields().rightY = 30;
    const nlohmann::json before = simhost::DocumentJson(document);
    const size_t alerts = Host::Get().Alerts().size();
    Host::Get().FailCall("FX_SaveEData", tag::SmartShape, 2); // the second shape's write fails

    EXPECT_FALSE(PlugIn().ApplyChanges(1, Bexal::kBaseID));

    // Lifted before the document is read for the comparison, so the checks run against a host that
    // works normally again.
    Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before) << "the first shape's change is rolled back too";
    EXPECT_EQ(Host::Get().Alerts().size(), alerts + 1) << "the error is shown";
    // The error has been dealt with by the time Apply returns: it was shown and is no longer
    // pending, so it can't make a later command fail.
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(BexlomarCommand, AFailedWriteEndsTheApplyBeforeTheNextShape) {
    Committed(1, 2);
    Committed(1, 3);
    Committed(1, 4);
    Select(1, 4);
    ASSERT_EQ(PlugIn().Shapes().size(), 3u);
    PlugIn().Config().applyVertical = 1;
    PlugIn().Config().keepVertical = 0;
    ShowFieldsOf(1);
    const twobyte thirdBefore = PlugIn().Shapes()[2].LeftY();
    PlugIn().Fields().leftY = 30;
    PlugIn().Fields().rightY = 30;
    // Committing the three shapes also wrote SmartShape records. Clearing the log here leaves the
    // writes of this Apply alone to be counted.
    Host::Get().ClearCallLog();
    Host::Get().FailCall("FX_SaveEData", tag::SmartShape, 2); // the second shape's write fails

    EXPECT_FALSE(PlugIn().ApplyChanges(1, Bexal::kBaseID));

    Host::Get().ClearFaults();
    const auto writes =
        std::count_if(Host::Get().CallLog().begin(), Host::Get().CallLog().end(), [](const simhost::CallRecord& call) {
            return call.function == "FX_SaveEData" && call.tag == tag::SmartShape;
        });
    // The count includes the attempt that failed: one write for the first shape, one for the
    // second.
    EXPECT_EQ(writes, 2) << "the third shape is not written";
    EXPECT_EQ(PlugIn().Shapes()[2].LeftY(), thirdBefore) << "its listed copy keeps what the document holds";
    EXPECT_EQ(Tavi::pException, nullptr);
}

// An error without a code: a note for the caller, no failure.
struct NoteOnly : TaviException {
    NoteOnly() : TaviException(0, "note") {}
    // Gives a heap copy of the same type, which whoever receives it has to delete.
    TaviException* clone() const override { return new NoteOnly(*this); }
};

TEST_F(BexlomarCommand, AnErrorPendingAtTheEndKeepsTheApplyOnlyWhenItHasNoCode) {
    struct Row {
        const char* sentence;
        bool failure;
    };
    for (const Row row : {Row{"an error without a code", false}, Row{"a failure", true}}) {
        SCOPED_TRACE(row.sentence);
        TearDown();
        SetUp();
        const utwobyte number = Committed(1, 2);
        Select(1, 2);
        ShowFieldsOf(1);
        PlugIn().Fields().leftX = 24;
        // The error is left pending before Apply starts, though Apply itself does nothing wrong.
        // The row then shows how Apply judges a pending error: one with a code undoes the new
        // offset, so 0 is stored, while one without a code lets 24 stand.
        if (row.failure)
            TaviAppError("test", "left pending").Raise();
        else
            NoteOnly().Raise();

        EXPECT_EQ(bool(PlugIn().ApplyChanges(1, Bexal::kBaseID)), !row.failure);

        EXPECT_EQ(Stored(number).LeftX(), row.failure ? 0 : 24);
        // Checked for both outcomes, since the edit has to be closed whether it is kept or undone.
        EXPECT_EQ(Host::Get().EditDepth(document), 0);
        // Whatever is still pending is freed and cleared here so that it can't reach the next row.
        // Deleting a null pointer is harmless when nothing is left.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(BexlomarCommand, VerticalChangesForOtherShapesKeepTheirSlopeOrTakeBothHeights) {
    struct Row {
        const char* sentence;
        twobyte type; // of the other shape
        int16_t keepVertical;
        twobyte leftY, rightY; // the other shape's ends afterwards
    };
    constexpr twobyte kSloped = 12;
    // Both shapes start at heights 0 and 0, and the fields ask for 20 and 50. Type 12 takes 20 and
    // 50, or with keep-vertical stays at 0 on the left and gets 0 + (50 - 20) = 30 on the right.
    // An octave shape moves both ends by 20, or with keep-vertical stays at 0 and 0.
    const Row rows[] = {
        {"without keep-vertical both heights are taken", kSloped, 0, 20, 50},
        {"keep-vertical sets only the distance of the right end from the left", kSloped, 1, 0, 30},
        {"a shape that keeps its slope moves by the change of its left height", kSmartShapeOctaveUp, 0, 20, 20},
        {"keep-vertical leaves a shape that keeps its slope alone", kSmartShapeOctaveUp, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TearDown();
        SetUp();
        Committed(1, 2);
        const utwobyte other = Committed(1, 3, row.type);
        Select(1, 3);
        ASSERT_EQ(PlugIn().Shapes().size(), 2u);
        PlugIn().Config().applyVertical = 1;
        PlugIn().Config().keepVertical = row.keepVertical;
        ShowFieldsOf(1);
        PlugIn().Fields().leftY = 20;
        PlugIn().Fields().rightY = 50;
        ASSERT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));
        EXPECT_EQ(Stored(other).LeftY(), row.leftY);
        EXPECT_EQ(Stored(other).RightY(), row.rightY);
    }
}

TEST_F(BexlomarCommand, AShapeWhoseOffsetsAreNotActiveTakesChangesOnlyWithBothDirections) {
    // A slur attached to the notes of measures 3 and 5 (across a system break) whose offsets are
    // not active cannot be edited as it is: another shape's Apply reaches it only when both
    // horizontal and vertical changes go to other shapes.
    struct Row {
        const char* sentence;
        int16_t horizontal, vertical;
        bool changed;
    };
    const Row rows[] = {
        {"horizontal changes only", 1, 0, false},
        {"vertical changes only", 0, 1, false},
        {"both", 1, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TearDown();
        SetUp();
        ThreeMeasuresASystem();
        Put(document, 1, 3, 0, {Note(4096, {0})});
        Put(document, 1, 5, 0, {Note(4096, {0})});
        // This plain shape is the chosen one, at position 1. The slur comes second, so it can
        // change only through the options for other shapes.
        Committed(3, 4);
        TaviSmartShape slur(Committed(3, 5, 0, kSmartShapeEntryAttached));
        // The slur is first committed like a measure-attached shape. Its ends are then tied to the
        // notes just entered by their entry numbers, and it has to be committed again for the
        // document to hold that.
        slur.left.value = TaviTGFPtr(1, 3, 0, 0).Entry(0).GetEntryNumber();
        slur.right.value = TaviTGFPtr(1, 5, 0, 0).Entry(0).GetEntryNumber();
        ASSERT_TRUE(slur.Commit());
        const EDataID key{{utwobyte(slur.GetCmper1()), 0, 0, 0}};
        // The stored bytes are compared instead of single offsets, so a change to any part of the
        // record is noticed.
        const auto before = Host::Get().GetRecord(document, tag::SmartShape, key);
        Select(3, 5);
        ASSERT_EQ(PlugIn().Shapes().size(), 2u);
        // Asked of a copy, so the question can't alter the listed shape that Apply is about to
        // work from.
        ASSERT_FALSE(TaviSmartShape(PlugIn().Shapes()[1]).IsEditable());
        PlugIn().Config().applyHorizontal = row.horizontal;
        PlugIn().Config().applyVertical = row.vertical;
        PlugIn().Config().keepVertical = 0;
        ShowFieldsOf(1);
        PlugIn().Fields().leftX = 24;
        PlugIn().Fields().rightX = 24;
        PlugIn().Fields().leftY = 36;
        PlugIn().Fields().rightY = 36;
        ASSERT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));
        EXPECT_EQ(Host::Get().GetRecord(document, tag::SmartShape, key) != before, row.changed);
    }
}

TEST_F(BexlomarCommand, ASystemInsideALongShapeIsListedAsItsMiddlePiece) {
    ThreeMeasuresASystem();
    const utwobyte number = Committed(2, 8); // systems 1 to 3; system 2 lies inside
    SetPageView(true);
    Select(4, 6);
    ASSERT_EQ(Listed(), std::vector<utwobyte>{number});
    EXPECT_EQ(PlugIn().Shapes()[0].Kind(), TaviSmartShape::kMiddlePiece);

    // System 2 holds measures 4 to 6. Without measure 6 the middle piece is not covered, and the
    // shape's own start in measure 2 lies outside the selection too, so nothing is left to list.
    Select(4, 5);
    EXPECT_TRUE(PlugIn().Shapes().empty()) << "the selection must hold the whole system";
}

TEST_F(BexlomarCommand, AShapeGoneFromTheDocumentIsSkippedAndTheOthersStillChange) {
    const utwobyte gone = Committed(1, 2);
    const utwobyte kept = Committed(1, 3);
    Select(1, 3);
    ASSERT_EQ(PlugIn().Shapes().size(), 2u);
    // Sends the horizontal change to every listed shape, so Apply also comes to the deleted one.
    PlugIn().Config().applyHorizontal = 1;
    ShowFieldsOf(2);
    ASSERT_EQ(PlugIn().Shapes()[1].GetCmper1(), kept);
    // Deleted after the list was gathered and with no new selection, so the editor still lists a
    // shape that the document no longer has.
    TaviSmartShape(gone).Delete();
    PlugIn().Fields().leftX = 24;

    // A missing shape does not count as a failure: Apply succeeds and the change to the remaining
    // shape is kept.
    EXPECT_TRUE(PlugIn().ApplyChanges(1, Bexal::kBaseID));
    EXPECT_EQ(Stored(kept).LeftX(), 24);
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::SmartShape, EDataID{{gone, 0, 0, 0}}).has_value())
        << "the deleted shape is not written again";
}

} // namespace
