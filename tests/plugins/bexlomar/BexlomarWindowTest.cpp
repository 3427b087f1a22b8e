// The smart-shape editor's window through the bundle: the shapes it lists and their texts, the
// values it shows for the chosen one, its enable rules and the changes its Apply writes.
#include "BexlomarWindowItems.h"
#include "BundleTest.h"
#include "ScriptedWindow.h"
#include "testsupport/ScoreBuilder.h"

#include "host/dialogs.h"
#include "host/frames.h"
#include "host/records_score.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"
#include "testsupport/DocumentDiff.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

constexpr int16_t kQuestion = 20001, kOK = 1;

EDTSmartShape ReadShape(int16_t doc, uint16_t number) {
    EDTSmartShape shape{};
    const auto bytes = Host::Get().GetRecord(doc, tag::SmartShape, EDataID{{number, 0, 0, 0}});
    if (bytes && bytes->size() >= sizeof shape) std::memcpy(&shape, bytes->data(), sizeof shape);
    return shape;
}

class BexlomarWindow : public BundleTest {
protected:
    // One staff of four measures; shape 1 an 8va from measure 1 to measure 2, shape 2 of type 24
    // (which has no name) in measure 3.
    void SetUp() override {
        BundleTest::SetUp();
        doc = testsupport::ScoreBuilder("Shapes").Staves(1).Measures(4).Open();
        ASSERT_NE(doc, 0);
        PutShape(1, kSmartShapeOctaveUp, 1, 2, 20, -10);
        PutShape(2, 24, 3, 3, 0, 0);
        simhost::ViewState view = Host::Get().GetViewState(doc);
        view.pageView = false;
        ASSERT_TRUE(Host::Get().SetViewState(doc, view));
    }
    // A shape on staff 1 from (first, 0) to (last, 2048) with its left offsets, listed in each
    // of its measures.
    void PutShape(uint16_t number, int16_t type, int16_t first, int16_t last, int16_t leftX, int16_t leftY,
                  int16_t rightY = 0) {
        EDTSmartShape shape{};
        shape.shapeType = type;
        shape.left = {1, first, 0, leftX, leftY, 0, {}, 0, 0, 0};
        shape.right = {1, last, 2048, 0, rightY == 0 ? leftY : rightY, 0, {}, 0, 0, 0};
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShape, EDataID{{number, 0, 0, 0}}, Bytes(shape)));
        for (int16_t measure = first; measure <= last; ++measure) {
            EDTSmartShapeMeas listed{};
            listed.shapeID = int16_t(number);
            // A measure strictly inside the shape holds its centre shape, numbered by the measure.
            if (measure > first && measure < last) {
                listed.centerID = measure;
                const EDataID centre{{number, uint16_t(measure), 0, 0}};
                ASSERT_TRUE(Host::Get().PutRecord(doc, tag::CenterShape, centre, Bytes(EDTCenterShape{})));
            }
            const uint16_t inci = uint16_t(
                Host::Get().GetRecord(doc, tag::SmartShapeMeas, EDataID{{uint16_t(measure), 0, 0, 0}}) ? 1 : 0);
            ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShapeMeas, EDataID{{uint16_t(measure), inci, 0, 0}},
                                              Bytes(listed)));
        }
    }
    template <class T> static std::vector<uint8_t> Bytes(const T& value) {
        std::vector<uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    }
    void Select(int16_t first, int16_t last) {
        const EREGION region{{0, 1, first, 0}, {0, 1, last, 0x7FFFFFFF}};
        ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    }
    OpaqueCocoaWindow* Open() {
        LoadedPlugin& plugin = StartProductBundle("Bexlomar");
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    static std::vector<std::u16string> Entries(OpaqueCocoaWindow* window) {
        std::vector<std::u16string> entries;
        const platform::ui::View* popup = View(window, kPopup);
        for (int i = 0; i < platform::ui::PopupItemCount(popup); ++i)
            entries.push_back(platform::ui::PopupItemTitle(popup, i));
        return entries;
    }
    static std::u16string Text(OpaqueCocoaWindow* window, int16_t item) { return Title(window, item); }

    int16_t doc = 0;
};

TEST_F(BexlomarWindow, ListsTheSelectedShapesByTypeNameAndLeftStaff) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entries(window), (std::vector<std::u16string>{u"Octave - Staff 1", u"Shape Type 24 - Staff 1"}));
    EXPECT_TRUE(Enabled(window, kApply));
    // The first shape is shown.
    EXPECT_EQ(Text(window, kLeftMeasure), u"1");
    EXPECT_EQ(Text(window, kRightMeasure), u"2");
    EXPECT_EQ(Text(window, kLeftX), u"20");
    EXPECT_EQ(Text(window, kLeftY), u"-10");
}

TEST_F(BexlomarWindow, WithoutASelectionNothingIsListedAndApplyIsDisabled) {
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Entries(window).empty());
    EXPECT_FALSE(Enabled(window, kApply));
    EXPECT_FALSE(Enabled(window, kLeftX));
}

TEST_F(BexlomarWindow, ChoosingAShapeShowsItAndApplyWritesTheTypedOffsetToItAlone) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kPopup, 2));
    EXPECT_EQ(Text(window, kLeftMeasure), u"3");
    EXPECT_EQ(Text(window, kLeftX), u"0");
    ASSERT_TRUE(Type(window, kLeftX, u"36"));
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_EQ(ReadShape(doc, 2).left.x, 36);
    EXPECT_EQ(ReadShape(doc, 1).left.x, 20) << "the other shape is left alone";
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);
    EXPECT_EQ(platform::ui::PopupSelectedIndex(View(window, kPopup)), 1) << "rebuilt at the same position";
    EXPECT_EQ(Text(window, kLeftX), u"36");
}

// The right height follows a typed left height while the distance is kept, or while the right
// height cannot be typed (a shape whose slope may not change).
TEST_F(BexlomarWindow, RightHeightFollowsTheLeftWhenKeptOrNotEditable) {
    struct Case {
        int32_t shape;
        bool keep;
        bool rightEditable;
        std::u16string typed;  // the left height typed, 6 above the shown one
        std::u16string rightY; // the right height then
    };
    const Case cases[] = {
        {1, false, false, u"-4", u"-4"}, // the octave line keeps its slope: -10 follows to -4
        {2, true, false, u"6", u"6"},
        {2, false, true, u"6", u"0"},
    };
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.keep);
        ASSERT_TRUE(Choose(window, kPopup, c.shape));
        ASSERT_TRUE(SetCheck(window, kKeepVertical, c.keep));
        EXPECT_EQ(Enabled(window, kRightY), c.rightEditable);
        ASSERT_TRUE(Type(window, kLeftY, c.typed));
        EXPECT_EQ(Text(window, kRightY), c.rightY);
    }
}

TEST_F(BexlomarWindow, ChoosingWhichShapesTakeHorizontalChangesTurnsThemOn) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetCheck(window, kApplyHorizontal, false));
    for (int16_t item = kBothEnds; item <= kRightEnd; ++item)
        EXPECT_FALSE(Enabled(window, item)) << item;
    ASSERT_TRUE(Choose(window, kHorizontalTargets, 2));
    EXPECT_EQ(Value(window, kApplyHorizontal), 1);
    for (int16_t item = kBothEnds; item <= kRightEnd; ++item)
        EXPECT_TRUE(Enabled(window, item)) << item;
}

TEST_F(BexlomarWindow, FlipAndMakeHorizontalChangeTheChosenShapeInTheirOwnEdits) {
    PutShape(3, 22, 4, 4, 0, -10, 30);
    Select(1, 4);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Entries(window).size(), 3u);
    EXPECT_TRUE(Enabled(window, kFlip)) << "an 8va flips to an 8vb";
    ASSERT_TRUE(Press(window, kFlip));
    EXPECT_EQ(ReadShape(doc, 1).shapeType, kSmartShapeOctaveDown);

    ASSERT_TRUE(Choose(window, kPopup, 3));
    ASSERT_TRUE(Press(window, kMakeHorizontal));
    EXPECT_EQ(ReadShape(doc, 3).right.y, -10) << "the right end takes the left end's height";
    EXPECT_EQ(ReadShape(doc, 3).left.y, -10);
    EXPECT_EQ(Text(window, kRightY), u"-10");

    const std::vector<std::u16string> steps = Host::Get().UndoSteps(doc);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].rfind(u"Flip Smart Shape", 0), 0u);
    EXPECT_EQ(steps[1].rfind(u"Make Smart Shape Horizontal", 0), 0u);
}

TEST_F(BexlomarWindow, ListOptionsRebuildTheListAndAreStoredOnClosing) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetCheck(window, kListUnattached, false));
    EXPECT_TRUE(Entries(window).empty()) << "every shape here is not attached to notes";
    EXPECT_FALSE(Enabled(window, kApply));
    ASSERT_TRUE(SetCheck(window, kListUnattached, true));
    EXPECT_EQ(Entries(window).size(), 2u);
    ASSERT_TRUE(SetCheck(window, kListUnattached, false));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    platform::prefs::ResetForTesting();
    const auto stored = platform::prefs::CopyValue("ZECF21900 Bexlomar", "org.tavi.plugins");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->data.size(), 18u);
    EXPECT_EQ(stored->data[12], 0) << "shapes not attached to notes are not listed";
    EXPECT_EQ(stored->data[14], 1);
}

// The option controls decide what an Apply gives the other listed shapes: here their left ends.
TEST_F(BexlomarWindow, ApplyGivesOtherShapesTheChosenEndsWhenAskedTo) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetCheck(window, kApplyHorizontal, true));
    ASSERT_TRUE(Choose(window, kHorizontalTargets, 1));
    ASSERT_TRUE(Press(window, kBothEnds + 1)); // the left end
    ASSERT_TRUE(Type(window, kLeftX, u"44"));
    ASSERT_TRUE(Type(window, kRightX, u"12"));
    ASSERT_TRUE(Press(window, kApply));
    const EDTSmartShape chosen = ReadShape(doc, 1), other = ReadShape(doc, 2);
    EXPECT_EQ(chosen.left.x, 44);
    EXPECT_EQ(chosen.right.x, 12);
    EXPECT_EQ(other.left.x, 44);
    EXPECT_EQ(other.left.measure, 1) << "the left anchor too";
    EXPECT_EQ(other.right.x, 0) << "the right end is left alone";
    EXPECT_EQ(other.right.measure, 3);
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);
}

// A chosen shape is shown as the document holds it now; one that no longer loads as listed.
TEST_F(BexlomarWindow, AChosenShapeIsReloadedUnlessItNoLongerLoads) {
    struct Case {
        bool loads;
        std::u16string leftX;
    };
    const Case cases[] = {{true, u"50"}, {false, u"0"}};
    const EDTSmartShape original = ReadShape(doc, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loads);
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShape, EDataID{{2, 0, 0, 0}}, Bytes(original)));
        Select(1, 3);
        OpaqueCocoaWindow* window = Open();
        ASSERT_NE(window, nullptr);
        EDTSmartShape changed = ReadShape(doc, 2);
        changed.left.x = 50;
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShape, EDataID{{2, 0, 0, 0}}, Bytes(changed)));
        if (!c.loads) Host::Get().FailCall("FX_LoadEData", tag::SmartShape);
        ASSERT_TRUE(Choose(window, kPopup, 2));
        EXPECT_EQ(Text(window, kLeftMeasure), u"3");
        EXPECT_EQ(Text(window, kLeftX), c.leftX);
        Host::Get().ClearFaults();
        ASSERT_TRUE(Press(window, kClose));
    }
}

TEST_F(BexlomarWindow, PositionsFollowTheirFormatAndOffsetsTheMeasurementUnit) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The right end of the 8va lies at 2048 EDU of measure 2: beat 3 of 4/4.
    EXPECT_EQ(Text(window, kRightPos), u"3");
    ASSERT_TRUE(Choose(window, kRightFormat, 2));
    EXPECT_EQ(Text(window, kRightPos), u"2048");
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(doc, hostdlg::kUnitPoints));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Text(window, kLeftX), u"5") << "20 EVPU";
    EXPECT_EQ(Text(window, kRightPos), u"2048") << "positions are no lengths";
}

// A typed anchor measure keeps the position shown, now counted in the new measure; Apply moves the
// end there.
TEST_F(BexlomarWindow, ATypedMeasureMovesTheEndKeepingItsPosition) {
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kRightMeasure, u"3"));
    EXPECT_EQ(Text(window, kRightPos), u"3") << "beat 3 of measure 3";
    ASSERT_TRUE(Press(window, kApply));
    const EDTSmartShape shape = ReadShape(doc, 1);
    EXPECT_EQ(shape.right.measure, 3);
    EXPECT_EQ(shape.right.value, 2048u);
    EXPECT_EQ(shape.left.measure, 1);
    EXPECT_EQ(Text(window, kRightMeasure), u"3") << "the list is rebuilt with the moved shape";
}

TEST_F(BexlomarWindow, ATypedMeasureShowsThePositionInThatMeasuresBeats) {
    // The same shapes in a score whose third measure has half-note beats: 2048 EDU is beat 3 of
    // measure 2 and beat 2 of measure 3.
    doc = testsupport::ScoreBuilder("Meters").Staves(1).Measures(2).Measures(1, "2/2").Open();
    ASSERT_NE(doc, 0);
    PutShape(1, kSmartShapeOctaveUp, 1, 2, 20, -10);
    simhost::ViewState view = Host::Get().GetViewState(doc);
    view.pageView = false;
    ASSERT_TRUE(Host::Get().SetViewState(doc, view));
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Text(window, kRightPos), u"3");
    ASSERT_TRUE(Type(window, kRightMeasure, u"3"));
    EXPECT_EQ(Text(window, kRightPos), u"2");
}

// A typed value the shape's record cannot hold (an offset beyond a 16-bit word, a position typed
// in EDU before the measure) is refused with the range message by apply, make horizontal and flip:
// the document and the stored options stay as they were and the window stays open. A value the
// record holds is still written.
TEST_F(BexlomarWindow, TypedValuesBeyondWhatTheRecordHoldsAreRefusedAndNeverWritten) {
    struct Row {
        int16_t item;
        std::u16string typed;
        std::string message;
    };
    const Row rows[] = {
        {kLeftX, u"40000", "Enter a number from -32768 to 32767."},
        {kLeftY, u"-32769", "Enter a number from -32768 to 32767."},
        {kRightX, u"-40000", "Enter a number from -32768 to 32767."},
        {kRightPos, u"-100", "Enter a number from 0 to 2147483647."},
    };
    const auto storedOptions = [] {
        platform::prefs::ResetForTesting();
        return platform::prefs::CopyValue("ZECF21900 Bexlomar", "org.tavi.plugins");
    };
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kRightFormat, 2)); // the right position in EDU
    const nlohmann::json before = simhost::DocumentJson(doc);
    const auto options = storedOptions();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const std::u16string shown = Text(window, row.item);
        ASSERT_TRUE(Type(window, row.item, row.typed));
        const size_t alertsBefore = AlertTexts().size();
        for (const int16_t button : {kApply, kMakeHorizontal, kFlip})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, row.message));
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_EQ(storedOptions(), options);
        EXPECT_TRUE(Dialogs::Get().IsOpen(window));
        ASSERT_TRUE(Type(window, row.item, shown));
    }
    // The ends of the ranges are taken.
    ASSERT_TRUE(Type(window, kLeftX, u"32767"));
    ASSERT_TRUE(Type(window, kRightX, u"-32768"));
    ASSERT_TRUE(Type(window, kRightPos, u"0"));
    ASSERT_TRUE(Press(window, kApply));
    const EDTSmartShape shape = ReadShape(doc, 1);
    EXPECT_EQ(shape.left.x, 32767);
    EXPECT_EQ(shape.right.x, -32768);
    EXPECT_EQ(shape.right.value, 0u);
    EXPECT_EQ(shape.right.measure, 2);
}

// A right height that follows the typed left one (its box greyed: the 8va's slope may not change)
// is written with it, so a right height pushed beyond the word refuses the apply too; a left
// height that keeps it within the word is taken.
TEST_F(BexlomarWindow, AFollowingRightHeightBeyondTheWordIsRefused) {
    EDTSmartShape octave = ReadShape(doc, 1);
    octave.right.y = 30000;
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShape, EDataID{{1, 0, 0, 0}}, Bytes(octave)));
    Select(1, 3);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(Enabled(window, kRightY));
    const nlohmann::json before = simhost::DocumentJson(doc);
    ASSERT_TRUE(Type(window, kLeftY, u"2800"));
    ASSERT_EQ(Text(window, kRightY), u"32810");
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Enter a number from -32768 to 32767."});
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    ASSERT_TRUE(Type(window, kLeftY, u"2700"));
    ASSERT_TRUE(Press(window, kApply));
    const EDTSmartShape shape = ReadShape(doc, 1);
    EXPECT_EQ(shape.left.y, 2700);
    EXPECT_EQ(shape.right.y, 32710);
}

// Nine measures laid out three to a system, shown in page view.
class BexlomarWindowPieces : public BexlomarWindow {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        doc = testsupport::ScoreBuilder("Pieces").Staves(1).Measures(9).Open();
        ASSERT_NE(doc, 0);
        for (uint16_t measure = 1; measure <= 9; ++measure) {
            const EDataID key{{measure, 0, 0, 0}};
            auto bytes = Host::Get().GetRecord(doc, tag::Meas, key);
            ASSERT_TRUE(bytes);
            EDTMeasureSpec2014 spec{};
            std::memcpy(&spec, bytes->data(), std::min(bytes->size(), sizeof spec));
            spec.width = 650;
            ASSERT_TRUE(Host::Get().PutRecord(doc, tag::Meas, key, Bytes(spec)));
        }
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        ASSERT_EQ(simhost::PlaceOfMeasure(doc, 0, 4)->system, 2);
        ASSERT_EQ(simhost::PlaceOfMeasure(doc, 0, 7)->system, 3);
    }
    // Shape 1: a slur attached to the notes of measures 3 and 5 (across the first system break),
    // whose offsets are not active; shape 2 of type 24 in measure 1.
    void PutNoteAttachedSlur() {
        const EXENTRY note = testsupport::Note(4096, {0});
        ASSERT_TRUE(simhost::PutEntries(doc, 1, 3, 0, {note}));
        ASSERT_TRUE(simhost::PutEntries(doc, 1, 5, 0, {note}));
        const uint32_t first = (*simhost::StoredEntries(doc, 1, 3, 0))[0].entryNumber;
        const uint32_t last = (*simhost::StoredEntries(doc, 1, 5, 0))[0].entryNumber;
        PutShape(1, 0, 3, 5, 0, 0);
        EDTSmartShape shape = ReadShape(doc, 1);
        shape.flags = kSmartShapeEntryAttached;
        shape.left.value = first;
        shape.right.value = last;
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShape, EDataID{{1, 0, 0, 0}}, Bytes(shape)));
        PutShape(2, 24, 1, 1, 0, 0);
    }
};

TEST_F(BexlomarWindowPieces, PiecesOfShapesAcrossSystemsAreNamedInTheList) {
    PutShape(1, kSmartShapeOctaveUp, 3, 5, 0, 0); // from the end of system 1 into system 2
    PutShape(2, kSmartShapeOctaveUp, 2, 8, 0, 0); // through the whole of system 2
    Select(4, 6);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entries(window), (std::vector<std::u16string>{u"Octave (middle system piece 4 - 6) - Staff 1",
                                                            u"Octave (last system piece) - Staff 1"}));
}

// A shape attached to notes whose offsets are not active takes no typed values; across a system
// break the window says so once per run of the host, however often such a shape is chosen.
TEST_F(BexlomarWindowPieces, TheNoteAttachedWarningIsShownOnce) {
    PutNoteAttachedSlur();
    Select(1, 6);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Entries(window),
              (std::vector<std::u16string>{u"Shape Type 24 - Staff 1", u"Note-attached Slur - Staff 1"}));
    Dialogs::Get().User().In(kQuestion).Press(kOK);
    ASSERT_TRUE(Choose(window, kPopup, 2));
    EXPECT_FALSE(Enabled(window, kLeftX)) << "not editable";
    ASSERT_TRUE(Choose(window, kPopup, 1));
    ASSERT_TRUE(Choose(window, kPopup, 2));
    const auto& log = Dialogs::Get().Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "dialog 20001 shown modally"), 1);
    EXPECT_TRUE(Dialogs::Get().User().Empty());
}

// The editable mark (item 32) is shown for a shape that takes typed values and hidden for one
// that does not; a shape attached to notes cannot be made horizontal.
TEST_F(BexlomarWindowPieces, TheEditableMarkAndMakeHorizontalFollowTheChosenShape) {
    constexpr int16_t kEditableMark = 32;
    PutNoteAttachedSlur();
    RememberAnswer(21903, kOK);
    Select(1, 6);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(platform::ui::ViewHidden(View(window, kEditableMark))) << "the shape of type 24 is editable";
    EXPECT_TRUE(Enabled(window, kMakeHorizontal));
    ASSERT_TRUE(Choose(window, kPopup, 2));
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, kEditableMark))) << "the note-attached slur is not";
    EXPECT_FALSE(Enabled(window, kMakeHorizontal));
    ASSERT_TRUE(Choose(window, kPopup, 1));
    EXPECT_FALSE(platform::ui::ViewHidden(View(window, kEditableMark)));
    EXPECT_TRUE(Enabled(window, kMakeHorizontal));
}

// A user who chose not to see the warning again does not see it in a later run either.
TEST_F(BexlomarWindowPieces, TheNoteAttachedWarningStaysAwayOnceTheUserSaidSo) {
    PutNoteAttachedSlur();
    RememberAnswer(21903, kOK);
    Select(1, 6);
    OpaqueCocoaWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kPopup, 2));
    EXPECT_FALSE(Enabled(window, kLeftX)) << "the note-attached slur is chosen";
    const auto& log = Dialogs::Get().Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "dialog 20001 shown modally"), 0);
}

} // namespace
} // namespace bundletest
