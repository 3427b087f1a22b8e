// The trill-to parentheses command run in the test process on small scores: its stored options and
// their older versions, the grace entries it treats and those it leaves alone, the parentheses it
// places (once, however often it runs), the document record of the definitions, reposition only,
// the make-manual question, and the alignment of grace entries over layers.
#include "DefinitionFixture.h"
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Quorbit.h"

#include "ButtonUser.h"
#include "entries/TaviArticulation.h"
#include "entries/TaviBeamAlt.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviStemAlt.h"
#include "entries/TaviTGFPtr.h"
#include "markings/TaviDocumentSettings.h"
#include "markings/TaviFont.h"
#include "records/TaviPseudoPref.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using simhost::Host;

// The tag StoreBytes files the raw option bytes under. ReadConfig has to look under the same one,
// since the version test finds its stored gap of 33 again only that way.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Quiravel";
// Both bits together: the stem points up and is frozen there, so the direction does not depend on
// the note's height or on a second layer in the measure.
constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
// Equal to the default graceDuration of 1024, which is why Grace(kQuarter) is treated with
// untouched options while Grace(512) is passed over.
constexpr int16_t kQuarter = 1024;

using Bytes = std::vector<uint8_t>;

// The category fixture's store of a raw category, reachable from this fixture.
struct Categories : definitions::DefinitionTest {
    using DefinitionTest::PutCategory;
};

// One grace note with a fixed up stem. The default displacement of 4 lies inside the staff, so no
// ledger line widens its edges unless a test asks for another height.
EXENTRY Grace(int16_t duration, int16_t displacement = 4) {
    return Note(duration, {displacement}, kEntryGrace | kUp);
}

// Fixture for whole runs of the command. A test builds a score, reads the options, changes them
// through the returned reference, calls Apply and then reads the stored entry back with Look or
// DocRecord. The order matters: the options belong to the current plug-in object, so a
// plugIn.reset() throws changed options and linked definition numbers away.
class QuiravelCommand : public EntryTest {
protected:
    // The base fixture is set up first. Presenter, record cache and version are statics shared by
    // all tests in the process, so each is put into a known state here instead of relying on what
    // an earlier test left behind.
    void SetUp() override {
        EntryTest::SetUp();
        TaviAlert::SetPresenter(&user);
        // Records cached for the documents of an earlier test must not answer for the documents of
        // this one.
        TaviDocumentSettings::g_docStoreCache.clear();
        Tavi::FinaleVersion = 0x1A100000;
    }
    // Taken down in the reverse order: the plug-in goes while the presenter is still in place, and
    // the presenter is unset before the user object it points to dies with the fixture.
    void TearDown() override {
        plugIn.reset();
        TaviAlert::SetPresenter(nullptr);
        EntryTest::TearDown();
    }

    // Made at the first call and then kept, so repeated calls within a test see the same options
    // and definition numbers. Tests with several cases call plugIn.reset() to get a fresh object
    // at the next call; references taken from the old one must not be used after that.
    Quorbit& PlugIn() {
        if (!plugIn) plugIn = std::make_unique<Quorbit>(Host::Get().MainWindow(), Quorbit::kBaseID, 0, kName);
        return *plugIn;
    }
    // Options as a first run reads them.
    QuorbitConfig& FirstRunOptions() {
        // Reading comes before the reference is handed out, so a value assigned through it
        // afterwards replaces the stored or default one and holds for the next Apply.
        PlugIn().ReadConfig();
        return PlugIn().Config();
    }

    // A score whose staff 1, measure 1 holds the given entries in layer 0, laid out.
    int16_t ScoreWith(const std::vector<EXENTRY>& entries) {
        // The order is document, category, entries, layout. The layout comes last so that it
        // covers the entries just put in.
        const int16_t doc = OpenScore();
        // The category the document's plug-in data is made from.
        Categories::PutCategory(doc, {4, 4, u"Tempo Alterations", {1, 12, 0}});
        Put(doc, 1, 1, 0, entries);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns the document number.
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        return doc;
    }
    // Runs the command through OnDoPlugIn on staff 1, measure 1. A failed ASSERT leaves only this
    // helper; the calling test is marked as failed but runs on.
    void Apply(int16_t doc) {
        // The end position is the largest signed 32-bit value, so the region reaches past the last
        // entry however long the measure is.
        const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
        ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
        bool closed = false;
        PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    }

    // Writes the option record byte for byte, past the plug-in's own WriteConfig. That is how a
    // test can store a record with an old version number, which the current code would not write
    // itself.
    static void StoreBytes(const Bytes& bytes) {
        ASSERT_TRUE(
            TaviUtil::ZEPH_PutSettings(kOptionsTag, Quorbit::kBaseID, bytes.data(), fourbyte(bytes.size()), kName, 0));
    }

    // What the tests look at on one entry of staff 1, measure 1.
    struct Seen {
        int16_t hOffset = 0;
        std::vector<twobyte> definitions; // of its articulations, by incidence
        bool stemHidden = false;
        bool beamsHidden = false;
        std::vector<twobyte> vertical; // of its articulations
        uint32_t noteFlags = 0;        // of its first note
    };
    // Reads through a newly built frame pointer, so it shows what is stored and not what the
    // plug-in still holds in memory. Layer and slot count from 0: in a score of a grace note and
    // its main note, slot 0 is the grace note and slot 1 the main note.
    static Seen Look(int16_t layer, twobyte slot) {
        Seen seen;
        const TaviTGFPtr frame(1, 1, layer, 0);
        const TaviEntryPtr entry = frame.Entry(slot);
        seen.hOffset = entry.GetEntry()->hOffset;
        TaviArticulation mark(entry);
        // Ends at the first incidence that does not load, so the list holds the marks without a
        // gap from 0 on. The limit of 16 is far above the two parentheses expected and keeps the
        // loop finite.
        for (twobyte inci = 0; inci < 16 && mark.LoadInci(inci); ++inci) {
            seen.definitions.push_back(mark.DefinitionNumber());
            // values[1] is the vertical offset; the horizontal one in values[0] is checked by the
            // placement tests.
            seen.vertical.push_back(mark.values[1]);
        }
        // That a custom stem record exists on the entry counts as hidden; its contents are not
        // looked at. The beam record on the next line is treated alike.
        seen.stemHidden = TaviCustomStem(entry, 0).Load() != 0;
        seen.beamsHidden = TaviBeamAlt(entry, 0, tag::BeamAlt).Load() != 0;
        seen.noteFlags = entry.GetEntry()->notes[0].flags;
        return seen;
    }
    // The record under key 0 as six two-byte numbers, 12 bytes in all: left and right definition
    // number, then left horizontal, left vertical, right horizontal and right vertical offset. An
    // empty vector means that no record is stored, which differs from a record full of zeros.
    static std::vector<twobyte> DocRecord() {
        std::vector<twobyte> record(6, 0);
        const unsigned long read =
            TaviDocumentSettings::GetDocSettings(QuorbitDocStore::kSettingID, 0, record.data(), 12);
        if (read == 0) record.clear();
        return record;
    }

    // Declared before the plug-in, so it is destroyed after it.
    ButtonUser user;
    std::unique_ptr<Quorbit> plugIn;
};

// ---- Stored options ----

TEST_F(QuiravelCommand, NothingStoredGivesTheDefaultsAndTheOlderHostsFontName) {
    OpenScore();
    const QuorbitConfig& config = FirstRunOptions();
    EXPECT_EQ(config.version, 60);
    // The characters lie misaligned in the packed record: copied before they are compared.
    const uint32_t leftChar = config.leftChar, rightChar = config.rightChar;
    EXPECT_EQ(leftChar, uint32_t('('));
    EXPECT_EQ(rightChar, uint32_t(')'));
    // The placement tests further down count with these defaults: a gap of 15 minus a left offset
    // of -15 gives the 30 that every move there contains besides the distance.
    EXPECT_EQ(config.leftH, -15);
    EXPECT_EQ(config.leftV, -6);
    EXPECT_EQ(config.rightH, 0);
    EXPECT_EQ(config.rightV, -6);
    EXPECT_EQ(config.gap, 15);
    EXPECT_EQ(config.fontSize, 36);
    EXPECT_EQ(config.clearNoteheads, 1);
    EXPECT_EQ(config.clearNoteFlag, 0);
    EXPECT_EQ(config.repositionOnly, 0);
    EXPECT_EQ(config.graceDuration, 1024);
    EXPECT_EQ(config.unused34, 32767);
    EXPECT_EQ(PlugIn().Holder().FontName(), "Maestro");
    // "Maestro" has 7 letters and a terminating zero, which gives the 8 on top of the 60 bytes of
    // the fixed part.
    EXPECT_EQ(PlugIn().ConfigDataSize(), 60 + 8) << "the fixed part, the name and its terminating zero";
}

// Each case stores a record with a gap of 33, the name "Bravura" and reserved bytes of 9, none of
// which are defaults. What comes back as 33, "Bravura" or 9 was therefore kept, and what comes
// back as "Maestro" or 0 was reset.
TEST_F(QuiravelCommand, OlderVersionsAreRaisedToTheCurrentOne) {
    OpenScore();
    struct Case {
        const char* sentence;
        int16_t version;
        int16_t versionAfter;
        const char* fontAfter;
        uint8_t reservedAfter;
    };
    // The cases lie on both sides of each limit: 0 is raised without any loss, 40 and 59 lose name
    // and reserved bytes, 60 and 61 pass unchanged. A later version is not lowered to 60.
    const Case cases[] = {
        {"version 0 only gets the current number", 0, 60, "Bravura", 9},
        {"an older version loses its font name and its reserved bytes", 40, 60, "Maestro", 0},
        {"the version before the current one as well", 59, 60, "Maestro", 0},
        {"the current version stays as stored", 60, 60, "Bravura", 9},
        {"a later version stays as stored", 61, 61, "Bravura", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        QuorbitConfig fixed{};
        fixed.SetDefaults();
        // Set after SetDefaults, which would otherwise put the current version number back.
        fixed.version = c.version;
        fixed.gap = 33;
        // Any value but 0 would do: it tells bytes that were kept from bytes that were cleared.
        // Indexes 0 and 17 are looked at later, so clearing just the first byte would not pass.
        std::memset(fixed.reserved42, 9, sizeof fixed.reserved42);
        Bytes bytes(sizeof fixed);
        // The stored form is the fixed part with the font name directly behind it, letter by
        // letter, closed by a zero byte.
        std::memcpy(bytes.data(), &fixed, sizeof fixed);
        for (const char ch : std::string("Bravura"))
            bytes.push_back(uint8_t(ch));
        bytes.push_back(0);
        StoreBytes(bytes);

        // Without a new object the case could see options and a font name the previous case had
        // read.
        plugIn.reset();
        const QuorbitConfig& config = FirstRunOptions();
        EXPECT_EQ(config.version, c.versionAfter);
        EXPECT_EQ(config.gap, 33) << "the stored options are kept";
        EXPECT_EQ(PlugIn().Holder().FontName(), c.fontAfter);
        EXPECT_EQ(config.reserved42[0], c.reservedAfter);
        EXPECT_EQ(config.reserved42[17], c.reservedAfter);
    }
}

TEST_F(QuiravelCommand, WrittenOptionsAreReadBackWithTheirFontName) {
    OpenScore();
    // The stored name is one letter longer than the default, so the record has to grow while the
    // fixed part keeps its values. Config() is called again after the name change instead of using
    // a reference taken before it.
    FirstRunOptions().extraGap = 7;
    PlugIn().Holder().SetFontName("Petaluma");
    EXPECT_EQ(PlugIn().Config().extraGap, 7) << "a new name keeps the fixed part";
    PlugIn().WriteConfig();
    // A second object has none of the values of the first in memory, so a match proves that they
    // went through the store.
    Quorbit other(Host::Get().MainWindow(), Quorbit::kBaseID, 0, kName);
    other.ReadConfig();
    EXPECT_EQ(other.Config().extraGap, 7);
    EXPECT_EQ(other.Holder().FontName(), "Petaluma");
    // "Petaluma" has 8 letters, which with the terminating zero makes 9.
    EXPECT_EQ(other.ConfigDataSize(), 60 + 9);
}

// ---- Treated grace entries ----

TEST_F(QuiravelCommand, ATrillToGraceNoteGetsParenthesesNoStemAndMovesRightOfItsMainNote) {
    // The grace note comes before its main note in the frame, so it starts out on the left and
    // needs a positive offset to end up on the right.
    const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp), Note(kQuarter, {0}, kUp)});
    FirstRunOptions();
    Apply(doc);

    EXPECT_EQ(Tavi::pException, nullptr);
    // The run itself makes or finds the two definitions, as nothing was linked before. A number of
    // 0 would mean that a side has no definition.
    const twobyte left = PlugIn().LeftNumber(), right = PlugIn().RightNumber();
    EXPECT_NE(left, 0);
    EXPECT_NE(right, 0);
    EXPECT_NE(left, right);
    const Seen grace = Look(0, 0);
    // The order is part of the result: the left parenthesis is incidence 0 and the right one
    // incidence 1. Other tests load them by these numbers.
    EXPECT_EQ(grace.definitions, (std::vector<twobyte>{left, right}));
    EXPECT_TRUE(grace.stemHidden);
    EXPECT_GT(grace.hOffset, 0) << "right of its main note";
    EXPECT_EQ(DocRecord(), (std::vector<twobyte>{left, right, -15, -6, 0, -6}));
    const Seen main = Look(0, 1);
    EXPECT_TRUE(main.definitions.empty());
    EXPECT_EQ(main.hOffset, 0);
}

// The second Apply uses the same plug-in object, so its definition numbers stay the same and the
// two lists can be compared directly. Four entries would mean that the old parentheses were not
// removed first.
TEST_F(QuiravelCommand, ApplyingAgainReplacesTheParenthesesInsteadOfAddingMore) {
    const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
    FirstRunOptions();
    Apply(doc);
    const Seen first = Look(0, 0);
    Apply(doc);
    const Seen second = Look(0, 0);
    EXPECT_EQ(second.definitions, first.definitions);
    EXPECT_EQ(second.definitions.size(), 2u);
}

// Parentheses and movement are checked apart because they do not always go together: before a rest
// with the rest option on, the grace note gets both parentheses and loses its stem but stays where
// it is.
TEST_F(QuiravelCommand, GraceNotesThatDoNotQualifyAreLeftAloneOrOnlyDressed) {
    struct Case {
        const char* sentence;
        EXENTRY grace;
        EXENTRY main;
        uint16_t restOptions;
        size_t parentheses;
        bool moved;
    };
    // The first case fails on 512 against the default graceDuration of 1024. The two rest cases
    // differ only in restOptions, so the option alone explains their different results.
    const Case cases[] = {
        {"another duration", Grace(512), Note(kQuarter, {0}, kUp), 0, 0, false},
        {"a rest as main entry", Grace(kQuarter), Rest(kQuarter), 0, 0, false},
        {"a rest as main entry with the rest option", Grace(kQuarter), Rest(kQuarter), 1, 2, false},
        {"a note as main entry", Grace(kQuarter), Note(kQuarter, {0}, kUp), 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = ScoreWith({c.grace, c.main});
        // The definition numbers in the old object belong to the document of the previous case,
        // and restOptions would carry over as well.
        plugIn.reset();
        FirstRunOptions().restOptions = c.restOptions;
        Apply(doc);
        const Seen grace = Look(0, 0);
        EXPECT_EQ(grace.definitions.size(), c.parentheses);
        EXPECT_EQ(grace.stemHidden, c.parentheses != 0);
        EXPECT_EQ(grace.hOffset != 0, c.moved);
        Host::Get().CloseDocument(doc);
    }
}

// ---- Skip markers ----

TEST_F(QuiravelCommand, AMainNoteMarkedToBeSkippedKeepsItsGraceNoteAsItWas) {
    // The unmarked pass is the control: the same score without the marker does get its parentheses
    // and its move, so the marked pass cannot succeed just because the command did nothing at all.
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "not marked");
        const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
        if (marked) {
            // Stores the marker text as definition 1; the assignment below it refers to that
            // number in measure 1.
            expression_fixture::PutTextDef(doc, 1, {.description = u"Dosquen: skip", .hAlign = 9});
            expression_fixture::PutAssigns(doc, 1, {{1}});
        }
        plugIn.reset();
        FirstRunOptions();
        Apply(doc);
        const Seen grace = Look(0, 0);
        EXPECT_EQ(grace.definitions.size(), marked ? 0u : 2u);
        EXPECT_EQ(grace.hOffset != 0, !marked);
        Host::Get().CloseDocument(doc);
    }
}

// Two pairs of grace and main note stand in the measure, so a marker placed for every treated note
// would give 2 assignments instead of 1. A missing definition is no error: the run goes through
// and places nothing.
TEST_F(QuiravelCommand, TheSpacingMarkerIsPlacedOncePerStaffAndMeasureWhenAskedFor) {
    struct Case {
        const char* sentence;
        int16_t placeMarker;
        bool definitionExists;
        size_t assignments;
    };
    const Case cases[] = {
        {"asked for: one for the two positions of the measure", 1, true, 1},
        {"not asked for", 0, true, 0},
        {"asked for without a definition", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc =
            ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp), Grace(kQuarter), Note(kQuarter, {2}, kUp)});
        if (c.definitionExists)
            expression_fixture::PutTextDef(doc, 3, {.description = u"Palvorin: ignore grace notes", .category = 4});
        plugIn.reset();
        // Changed after the options are read and before the run, like the other options in these
        // tests.
        FirstRunOptions().placeMarker = c.placeMarker;
        Apply(doc);
        EXPECT_EQ(Tavi::pException, nullptr);
        // Fatal, because the loop below reads the stored assignments by index and needs that many
        // to exist.
        ASSERT_EQ(expression_fixture::AssignCount(doc, 1), c.assignments);
        for (uint16_t inci = 0; inci < c.assignments; ++inci) {
            const MyExpressionAssign assign = expression_fixture::StoredAssign(doc, 1, inci);
            EXPECT_EQ(assign.expressionID, 3);
            EXPECT_EQ(assign.staff, 1);
        }
        // Compares the whole document after one run and after two. This also catches an offset
        // added on top of the first run's move, doubled parentheses or a second marker.
        const nlohmann::json once = simhost::DocumentJson(doc);
        Apply(doc);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), once) << "a second run changes nothing";
        Host::Get().CloseDocument(doc);
    }
}

// Each assignment already present matches in one half only: the first is definition 3 but on staff
// 2, the second is on staff 1 but of definition 2. Neither may count as the marker, so a third is
// added at incidence 2 and the two old ones stay.
TEST_F(QuiravelCommand, TheSpacingMarkerOfAnotherStaffOrAnotherDefinitionDoesNotCount) {
    const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
    expression_fixture::PutTextDef(doc, 2, {.description = u"Tempo", .category = 4});
    expression_fixture::PutTextDef(doc, 3, {.description = u"Palvorin: ignore grace notes", .category = 4});
    expression_fixture::PutAssigns(doc, 1, {{3, 2}, {2, 1}});
    FirstRunOptions().placeMarker = 1;
    Apply(doc);
    EXPECT_EQ(Tavi::pException, nullptr);
    ASSERT_EQ(expression_fixture::AssignCount(doc, 1), 3u);
    const MyExpressionAssign added = expression_fixture::StoredAssign(doc, 1, 2);
    EXPECT_EQ(added.expressionID, 3);
    EXPECT_EQ(added.staff, 1);
}

// A chord's parentheses go up by half its height. Displacements 0 and 4 span four steps, the half
// of which is 24, and with the default vertical offset of -6 that gives 18. A single note has no
// height, which leaves -6.
TEST_F(QuiravelCommand, ShortGraceNotesLoseTheirBeamsAndChordsCentreTheirParentheses) {
    struct Case {
        const char* sentence;
        EXENTRY grace;
        bool beamsHidden;
        twobyte vertical; // of both parentheses
    };
    const Case cases[] = {
        {"an eighth loses its beams", Grace(512), true, -6},
        {"a quarter keeps them", Grace(kQuarter), false, -6},
        {"a chord four steps wide: half its height above the offsets", Note(kQuarter, {0, 4}, kEntryGrace | kUp), false,
         24 - 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = ScoreWith({c.grace, Note(kQuarter, {0}, kUp)});
        plugIn.reset();
        // Follows the duration of the case, as an eighth would otherwise be passed over and its
        // beams would say nothing about the beam rule.
        FirstRunOptions().graceDuration = c.grace.duration;
        Apply(doc);
        const Seen grace = Look(0, 0);
        EXPECT_EQ(grace.beamsHidden, c.beamsHidden);
        // One value serves for both marks because leftV and rightV are both -6 by default.
        EXPECT_EQ(grace.vertical, (std::vector<twobyte>{c.vertical, c.vertical}));
        Host::Get().CloseDocument(doc);
    }
}

// The flag goes only if the option is on and the metrics byte is 0. Each of the other two rows
// changes one of these conditions, and either change is enough to keep the flag.
TEST_F(QuiravelCommand, TheNoteFlagIsClearedOnlyOnNotesTheMetricsDoNotHold) {
    constexpr uint32_t kFlag = 0x2;
    struct Case {
        const char* sentence;
        int16_t option;
        uint8_t held;
        bool cleared;
    };
    const Case cases[] = {
        {"a note the metrics do not hold", 1, 0, true},
        {"a note the metrics hold", 1, 1, false},
        {"the option off", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The note starts out with the flag set, so finding it gone afterwards can only come from
        // the run.
        const int16_t doc = ScoreWith({Note(kQuarter, {4}, kEntryGrace | kUp, kFlag), Note(kQuarter, {0}, kUp)});
        // Copied into a local so that the hook keeps its own value and no reference to the case.
        const uint8_t held = c.held;
        // Set after the score has been laid out and before Apply, whose metrics queries are the
        // ones it should answer.
        simhost::SetEntryMetricsHook(
            [held](int16_t, int16_t, uint32_t, EEntryMetrics2014& metrics) { metrics.reserved356[0] = held; });
        plugIn.reset();
        FirstRunOptions().clearNoteFlag = c.option;
        Apply(doc);
        EXPECT_EQ((Look(0, 0).noteFlags & kFlag) == 0, c.cleared);
        // Removed here so that the value of this case does not reach into the layout of the next
        // score.
        simhost::SetEntryMetricsHook(nullptr);
        Host::Get().CloseDocument(doc);
    }
}

// A linked number from the record is checked before it is taken: the manual definition is linked,
// the automatic one leaves its side at 0. The offsets are taken regardless, even for the side
// whose definition was refused.
TEST_F(QuiravelCommand, TheDocumentRecordGivesTheDefinitionsAndTheParenthesisOffsets) {
    ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
    TaviFont font(0);
    TaviArticulationDefinition manual('(', font), automatic(')', font);
    automatic.options = 0x0001;
    ASSERT_TRUE(manual.Commit());
    ASSERT_TRUE(automatic.Commit());
    // Offsets 7 to 10 are all different and none is a default, so a mix-up of two fields or a
    // record that was not read would show.
    const twobyte record[6] = {twobyte(manual.GetCmper1()), twobyte(automatic.GetCmper1()), 7, 8, 9, 10};
    ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(&PlugIn(), QuorbitDocStore::kSettingID, 0, record, 12));

    // The record has to be in the document before this call, as ReadConfig is where it is looked
    // up.
    const QuorbitConfig& config = FirstRunOptions();
    EXPECT_EQ(PlugIn().LeftNumber(), twobyte(manual.GetCmper1()));
    EXPECT_EQ(PlugIn().RightNumber(), 0) << "a definition placed automatically is not taken";
    EXPECT_EQ(config.leftH, 7);
    EXPECT_EQ(config.leftV, 8);
    EXPECT_EQ(config.rightH, 9);
    EXPECT_EQ(config.rightV, 10);
}

// A Quorbit started from a saved setting with the given serial.
struct SavedSettingQuorbit : Quorbit {
    // The serial is set in the constructor so that it is in place before ReadConfig chooses the
    // key of the document record.
    SavedSettingQuorbit(utwobyte serial) : Quorbit(Host::Get().MainWindow(), Quorbit::kBaseID, 0, kName) {
        m_savedSettingSerial = serial;
    }
};

TEST_F(QuiravelCommand, TheDocumentRecordIsReadUnderTheSavedSettingsKeyElseUnderTheCommonOne) {
    // Two manual definitions; the record under key 0 links the first, under key 1 the second.
    // A record of 4 bytes holds only the numbers: the parenthesis offsets keep the options' own.
    struct Case {
        const char* sentence;
        utwobyte serial;
        bool commonRecord, ownRecord;
        // 12 bytes hold both numbers and the four offsets, 4 bytes only the two numbers.
        fourbyte commonBytes;
        int linked; // 0 none, 1 the common record's definition, 2 the own record's
        int16_t leftH;
    };
    // The first two rows store both records and differ only in the serial, so the serial alone
    // decides which is read. With serial 1 the own record wins if there is one; otherwise the
    // common one is used, and with neither the side stays unlinked and leftH keeps its default of
    // -15.
    const Case cases[] = {
        {"the plug-in's own item reads key 0", 0, true, true, 12, 1, 7},
        {"a saved setting reads its own key", 1, true, true, 12, 2, 17},
        {"a saved setting without its own record falls back to key 0", 1, true, false, 12, 1, 7},
        {"a saved setting with no record at all", 1, false, false, 12, 0, -15},
        {"a short record gives only the numbers", 0, true, false, 4, 1, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
        TaviFont font(0);
        TaviArticulationDefinition common('[', font), own(']', font);
        ASSERT_TRUE(common.Commit());
        ASSERT_TRUE(own.Commit());
        const twobyte commonRecord[6] = {twobyte(common.GetCmper1()), 0, 7, 8, 9, 10};
        // Each offset is 10 more than in the common record, so a leftH of 7 or 17 tells which
        // record was read.
        const twobyte ownRecord[6] = {twobyte(own.GetCmper1()), 0, 17, 18, 19, 20};
        SavedSettingQuorbit quorbit(c.serial);
        if (c.commonRecord) {
            ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(&quorbit, QuorbitDocStore::kSettingID, 0, commonRecord,
                                                             c.commonBytes));
        }
        if (c.ownRecord) {
            ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(&quorbit, QuorbitDocStore::kSettingID, 1, ownRecord, 12));
        }

        quorbit.ReadConfig();

        // Indexed by the linked column: 0 for no definition, 1 for the common one, 2 for the own
        // one.
        const twobyte expected[3] = {0, twobyte(common.GetCmper1()), twobyte(own.GetCmper1())};
        EXPECT_EQ(quorbit.LeftNumber(), expected[c.linked]);
        EXPECT_EQ(quorbit.Config().leftH, c.leftH);
        const int16_t rightV = quorbit.Config().rightV;
        // In both records rightV is leftH plus 3: 7 and 10, or 17 and 20. A leftH of -15 means
        // that no offsets were read, and then rightV has its own default of -6.
        EXPECT_EQ(rightV, c.leftH == -15 ? -6 : c.leftH + 3);
        Host::Get().CloseDocument(doc);
        // The cache is static and outlives the closed document, so it is emptied before the next
        // case stores and reads its own records.
        TaviDocumentSettings::g_docStoreCache.clear();
    }
}

// Even a run that only moves needs the left definition, so the test has it made beforehand. The
// right one is not looked up, which is why its number stays 0.
TEST_F(QuiravelCommand, RepositionOnlyMovesTheGraceEntryAndTouchesNothingElse) {
    const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
    FirstRunOptions();
    // The left parenthesis as a full run makes it; the right one is not needed.
    twobyte made = 0;
    ASSERT_TRUE(PlugIn().GetArticulationFor('(', made));
    // Switched on only after the definition has been made: with the option on, a definition that
    // does not exist is an error and is not created.
    PlugIn().Config().repositionOnly = 1;

    Apply(doc);

    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(PlugIn().LeftNumber(), made) << "the identical definition is found";
    EXPECT_EQ(PlugIn().RightNumber(), 0);
    const Seen grace = Look(0, 0);
    EXPECT_NE(grace.hOffset, 0);
    EXPECT_TRUE(grace.definitions.empty());
    EXPECT_FALSE(grace.stemHidden);
    EXPECT_TRUE(DocRecord().empty()) << "the document record is not written";
}

// ---- Failures ----

TEST_F(QuiravelCommand, AFailedWriteEndsTheRunWithAnErrorThatNamesIt) {
    struct Case {
        const char* sentence;
        const char* function;
        uint32_t tag;
        bool applyFirst;
        fourbyte code;
        const char* where; // start of the where-text; empty for the missing-definition error
        bool cancelled;
    };
    const Case cases[] = {
        {"a new definition cannot be stored", "FX_CreateEData", tag::ArticulationDefinition, false,
         Quorbit::kCannotStoreDefinitionID, "", true},
        {"a parenthesis cannot be added", "FX_CreateEData", tag::Articulation, false, kTaviSaveEDataFailed,
         "tbool Quorbit::AddNewParens(", false},
        {"an old parenthesis cannot be deleted", "FX_DeleteEData", tag::Articulation, true, kTaviDeleteEDataFailed,
         "tbool Quorbit::RemoveExistingParens(TaviEntryPtr &) const", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
        plugIn.reset();
        FirstRunOptions();
        // Something can be deleted only if it exists: this run adds the parentheses the second run
        // then fails to remove.
        if (c.applyFirst) Apply(doc);
        EREGION selection{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}}, whole{};
        // DoQuiravel is called directly here and not by way of OnDoPlugIn, so the region has to be
        // handed over first.
        PlugIn().GetWorkRegion(&selection, &whole);
        // The tag narrows the failure to one kind of record. That is how the first two rows can
        // fail the same host function at different steps: making a definition and adding a mark.
        Host::Get().FailCall(c.function, c.tag);

        EXPECT_EQ(PlugIn().DoQuiravel(), 0);

        // Lifted before the checks and the closing of the document, so that just the run itself
        // meets the failure.
        Host::Get().ClearFaults();
        EXPECT_EQ(bool(PlugIn().Cancelled()), c.cancelled);
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_EQ(Tavi::pException->GetCode(), c.code);
        // A result of 0 means that the text begins with the expected words. An empty string
        // matches any text, so the first row does not check the place.
        EXPECT_EQ(std::string(Tavi::pException->GetWhere()).rfind(c.where, 0), 0u) << Tavi::pException->GetWhere();
        // The pending exception is a static pointer. It is freed and set to null so that the next
        // case does not start with the error of this one.
        delete Tavi::pException;
        Tavi::pException = nullptr;
        Host::Get().CloseDocument(doc);
    }
}

// Nothing has made a '(' definition in this document, so the lookup fails at the left parenthesis.
// The error carries that character, and the document is the same as before, with neither a new
// definition nor a moved note.
TEST_F(QuiravelCommand, RepositionOnlyWithoutAnIdenticalDefinitionStopsBeforeAnythingChanges) {
    const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
    FirstRunOptions().repositionOnly = 1;
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    const nlohmann::json before = simhost::DocumentJson(doc);

    EXPECT_EQ(PlugIn().DoQuiravel(), 0);

    EXPECT_TRUE(PlugIn().Cancelled());
    // The cast gives null both for an error of another type and for no error at all, so the
    // assertion after it covers both.
    const auto* error = dynamic_cast<const QuorbitNoArticulation*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->MessageID(), Quorbit::kNoIdenticalDefinitionID);
    EXPECT_EQ(error->Character(), uint32_t('('));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "no definition is made";
}

// With Yes the definition is rewritten as manual and the run goes on to place both parentheses.
// With No the definition stays automatic, the link is dropped to 0 and the entry gets no marks.
TEST_F(QuiravelCommand, AnAutomaticLinkedDefinitionIsMadeManualOnlyWhenTheUserAgrees) {
    struct Case {
        const char* sentence;
        int16_t answer;
        bool applied;
    };
    const Case cases[] = {{"Yes", Tavi::kAnswerYes, true}, {"No", Tavi::kAnswerNo, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
        TaviFont font(0);
        font.size = 24;
        TaviArticulationDefinition automatic('[', font);
        automatic.options = 0x0001; // an automatic placement mode
        ASSERT_TRUE(automatic.Commit());
        plugIn.reset();
        FirstRunOptions();
        // Assigned after the options are read, since reading them also sets the numbers from the
        // document record.
        PlugIn().LeftNumber() = twobyte(automatic.GetCmper1());
        Host::Get().ScriptAlertAnswers({c.answer});

        Apply(doc);

        // Loaded anew by number, because the object above still holds the automatic mode it was
        // committed with, whatever the run has stored.
        TaviArticulationDefinition stored(automatic.GetCmper1());
        ASSERT_TRUE(stored.Load());
        EXPECT_EQ(bool(stored.IsFullyManual()), c.applied);
        EXPECT_EQ(Look(0, 0).definitions.size(), c.applied ? 2u : 0u);
        EXPECT_EQ(PlugIn().LeftNumber() != 0, c.applied);
        Host::Get().CloseDocument(doc);
        // After a Yes the pointer may be null, and deleting null does nothing, so one cleanup
        // serves both answers.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

// Moving does not place the mark, so the automatic mode is no obstacle here. The definition is
// neither changed nor unlinked, and the grace note still moves.
TEST_F(QuiravelCommand, RepositionOnlyTakesALinkedAutomaticDefinitionWithoutAsking) {
    const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
    TaviFont font(0);
    TaviArticulationDefinition automatic('[', font);
    automatic.options = 0x0001; // an automatic placement mode
    ASSERT_TRUE(automatic.Commit());
    FirstRunOptions().repositionOnly = 1;
    PlugIn().LeftNumber() = twobyte(automatic.GetCmper1());
    // A Yes would make the definition manual: the question must not come.
    Host::Get().ScriptAlertAnswers({Tavi::kAnswerYes});

    Apply(doc);

    EXPECT_EQ(Tavi::pException, nullptr);
    TaviArticulationDefinition stored(automatic.GetCmper1());
    ASSERT_TRUE(stored.Load());
    EXPECT_FALSE(stored.IsFullyManual());
    EXPECT_EQ(PlugIn().LeftNumber(), twobyte(automatic.GetCmper1()));
    EXPECT_NE(Look(0, 0).hOffset, 0) << "the grace entry is moved";
}

TEST_F(QuiravelCommand, APickedDefinitionThatCannotBeMadeManualIsNotLinked) {
    // Rows: the host call that fails, of that tag (0 any), its n-th call (0 every one): the
    // definition's write, or the edit it would be written in (the picker's own edit is the first).
    struct Row {
        const char* function;
        uint32_t tag;
        int number;
    };
    // The second row fails the second edit and not the first, so the picker itself still works and
    // only the change to manual goes wrong.
    for (const Row row : {Row{"FX_SaveEData", tag::ArticulationDefinition, 0}, Row{"FX_StartFinaleEdit_UTF16", 0, 2}}) {
        SCOPED_TRACE(row.function);
        const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {0}, kUp)});
        TaviFont font(0);
        font.size = 24;
        TaviArticulationDefinition automatic('[', font);
        automatic.options = 0x0001; // an automatic placement mode
        ASSERT_TRUE(automatic.Commit());
        FirstRunOptions();
        // Taken after the automatic definition is committed, so the comparison at the end expects
        // that definition to be there, unchanged.
        const nlohmann::json before = simhost::DocumentJson(doc);
        Host::Get().PushPickerAnswer({.ok = true, .id = uint16_t(automatic.GetCmper1()), .category = 0});
        Host::Get().ScriptAlertAnswers({Tavi::kAnswerYes});
        Host::Get().FailCall(row.function, row.tag, row.number);
        QuorbitLinkUnlinkButton button(Quorbit::kLeftLink, Quorbit::kLeftValue);
        TaviEditUnicodeChar character(Quorbit::kLeftChar, true);
        twobyte shown = 0;

        // Returns false although the picker gave an answer and the user agreed. Button, number and
        // document all stay as they were, so no link points to a definition that could not be
        // changed.
        EXPECT_FALSE(PlugIn().SelectArticulationMark(button, shown, character));

        Host::Get().ClearFaults();
        EXPECT_FALSE(button.ValidValue());
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(Tavi::pException, nullptr) << "the failure was shown, not left for the next apply";
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the definition stays automatic";
        // Every edit that was opened has been closed again, also on the path where one could not
        // be opened. The next check covers the opposite mistake, closing one too many.
        EXPECT_EQ(Host::Get().EditDepth(doc), 0);
        EXPECT_EQ(Host::Get().Misuse(), std::vector<std::string>{}) << "no edit ended that was never opened";
        Host::Get().CloseDocument(doc);
    }
}

// ---- Placement with metrics the test decides ----

// Grace entries of a quarter before a quarter note in layers 0 and 1 of staff 1, measure 1: the
// metrics put each grace entry's noteheads and stem from graceLeft[layer] to 30 further right and
// every main note's right edge at 300; no attachments, scale 100 %.
class QuiravelPlacement : public QuiravelCommand {
protected:
    // Takes the array by reference, so passing anything but exactly two left edges, one for each
    // layer, does not compile.
    int16_t GraceScore(const int32_t (&graceLeft)[2]) {
        const int16_t doc = OpenScore();
        Categories::PutCategory(doc, {4, 4, u"Tempo Alterations", {1, 12, 0}});
        // Both layers have the same rhythm, which puts their main notes at the same position. The
        // alignment over layers needs that.
        for (int16_t layer = 0; layer < 2; ++layer)
            Put(doc, 1, 1, layer, {Grace(kQuarter), Note(kQuarter, {0}, kUp), Note(kQuarter, {2}, kUp)});
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        std::map<uint32_t, int32_t> lefts;
        for (int16_t layer = 0; layer < 2; ++layer) {
            const TaviTGFPtr frame(1, 1, layer, 0);
            lefts[frame.Entry(0).GetEntryNumber()] = graceLeft[layer];
            // A left edge of 270 and the width of 30 from the hook give the right edge of 300 that
            // the expected moves count with.
            for (twobyte slot : {1, 2})
                lefts[frame.Entry(slot).GetEntryNumber()] = 270;
        }
        // 10000 stands for 100 %, so the distances in the metrics reach the offsets without being
        // scaled.
        simhost::SetMeasureMetricsHook(
            [](int16_t, int16_t, EMeasureMetrics& metrics) { metrics.scale14 = metrics.scale18 = 10000; });
        // The map is captured by copy because the hook is called long after this function has
        // returned. Entries not in the map keep the metrics they came with.
        simhost::SetEntryMetricsHook([lefts](int16_t, int16_t, uint32_t number, EEntryMetrics2014& metrics) {
            const auto found = lefts.find(number);
            if (found == lefts.end()) return;
            const int32_t left = found->second, right = left + 30;
            metrics.head.noteRect = {left, 10, right, 0};
            // The same rectangle as the noteheads, so it makes no difference here which of the two
            // the reference edge is taken from. The edges fixture below sets them apart.
            metrics.head.stemRect = {left, 10, right, 0};
            std::memcpy(metrics.head.reserved48, &right, 4);
            std::memcpy(metrics.head.reserved48 + 4, &left, 4);
        });
        simhost::SetEntryAttachmentsHook(
            [](int16_t, int16_t, uint32_t, int16_t, std::vector<EMetricsAttachment>& list) { list.clear(); });
        return doc;
    }
};

TEST_F(QuiravelPlacement, GraceEntriesMoveRightOfTheirMainNotesAndAlignToTheRightmost) {
    // Layer 0's grace entry starts at 100, layer 1's at 120. Each moves by the gap (15) minus the
    // left parenthesis offset (-15) plus the distance from its left edge to the main note's right
    // edge (300); then the one further left follows the other by the difference of their edges.
    struct Case {
        const char* sentence;
        int32_t lefts[2];
        int16_t extraGap;
        int16_t expected[2];
    };
    // Traced for edges 100 and 120: the moves are 15 + 15 + 200 = 230 and 15 + 15 + 180 = 210, and
    // the first then gains the difference of 20 and ends at 250. An extra gap of 5 raises both.
    // From -40000 the move would be 40330, more than the 16-bit field can hold, so it stops at
    // 32767.
    const Case cases[] = {
        {"the left one follows", {100, 120}, 0, {230 + 20, 210}},
        {"the rightmost in the first layer leads", {120, 100}, 0, {210, 230 + 20}},
        {"the same edges stay", {100, 100}, 0, {230, 230}},
        {"the extra gap where the main note's edges call for it", {100, 120}, 5, {235 + 20, 215}},
        {"a move beyond the field stops at its largest value", {-40000, -40000}, 0, {32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = GraceScore(c.lefts);
        plugIn.reset();
        FirstRunOptions().extraGap = c.extraGap;
        Apply(doc);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(Look(0, 0).hOffset, c.expected[0]);
        EXPECT_EQ(Look(1, 0).hOffset, c.expected[1]);
        EXPECT_EQ(PlugIn().PointMap().size(), 1u) << "both main notes stand at one point";
        Host::Get().CloseDocument(doc);
    }
}

// Runs the command twice on equal scores: once undisturbed to count the frame saves, then with the
// last of them failing. The count is not written down as a number, so it follows the code if a run
// saves more or fewer frames.
TEST_F(QuiravelPlacement, AFrameTheAlignmentCannotSaveCancelsTheRun) {
    const int32_t lefts[2] = {100, 120};
    // The alignment's save of layer 0 is the run's last frame save: count the saves of a run.
    GraceScore(lefts);
    FirstRunOptions();
    // Cleared after the score is built, so that saves made while setting it up are not counted as
    // part of the run.
    Host::Get().ClearCallLog();
    Apply(Host::Get().CurrentDocument());
    ASSERT_EQ(Tavi::pException, nullptr);
    const auto saves = std::count_if(Host::Get().CallLog().begin(), Host::Get().CallLog().end(),
                                     [](const simhost::CallRecord& call) { return call.function == "FX_SaveTGF"; });
    // A count of 0 would be passed on as the number of the call to fail, where 0 means every call
    // and not the last one.
    ASSERT_GT(saves, 0);
    const int16_t doc = GraceScore(lefts);
    // A new object makes the second run start from the same state as the counted one; otherwise
    // the number of saves could differ.
    plugIn.reset();
    FirstRunOptions();
    EREGION selection{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}}, whole{};
    ASSERT_TRUE(Host::Get().SetSelection(doc, &selection));
    PlugIn().GetWorkRegion(&selection, &whole);
    Host::Get().FailCall("FX_SaveTGF", 0, int(saves));

    PlugIn().DoQuiravel();

    Host::Get().ClearFaults();
    // The alignment comes after the entries were treated, yet its failure still cancels the whole
    // run, and so the document record is not written either.
    EXPECT_TRUE(PlugIn().Cancelled());
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "tbool Quorbit::DoAlignment()");
    const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetText(), "Unable to save TGF.");
    EXPECT_TRUE(DocRecord().empty()) << "a cancelled run stores no document record";
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

TEST_F(QuiravelPlacement, TheParenthesesSitAroundTheNoteheadsAtTheirOffsets) {
    const int32_t lefts[2] = {100, 100};
    GraceScore(lefts);
    FirstRunOptions();
    Apply(Host::Get().CurrentDocument());
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The second argument is the incidence: 0 for the left parenthesis, 1 for the right one.
    TaviArticulation left(frame.Entry(0), 0), right(frame.Entry(0), 1);
    ASSERT_TRUE(left.Load());
    ASSERT_TRUE(right.Load());
    // From the reference edge (100): the left edge is 0 away, the right edge 30; a single note
    // has no vertical spread.
    EXPECT_EQ(left.values[0], -15);
    EXPECT_EQ(left.values[1], -6);
    EXPECT_EQ(right.values[0], 30);
    EXPECT_EQ(right.values[1], -6);
}

// All four offsets differ, so swapped sides or swapped directions would give other numbers. The
// right mark adds its 4 to the notehead width of 30, while the left one starts at the reference
// edge and shows its -10 alone.
TEST_F(QuiravelPlacement, EachParenthesisTakesItsOwnConfiguredOffsets) {
    const int32_t lefts[2] = {100, 100};
    GraceScore(lefts);
    QuorbitConfig& config = FirstRunOptions();
    config.leftH = -10;
    config.leftV = 3;
    config.rightH = 4;
    config.rightV = -9;
    Apply(Host::Get().CurrentDocument());
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviArticulation left(frame.Entry(0), 0), right(frame.Entry(0), 1);
    ASSERT_TRUE(left.Load());
    ASSERT_TRUE(right.Load());
    EXPECT_EQ(left.values[0], -10);
    EXPECT_EQ(left.values[1], 3);
    EXPECT_EQ(right.values[0], 30 + 4);
    EXPECT_EQ(right.values[1], -9);
}

// A grace entry and its main note in layer 0 whose notehead and stem rectangles the test sets
// apart ({left, top, right, bottom}); the third metrics edge of each is its right edge (value 48)
// and its left edge (value 52) as given. No attachments, scale 100 %.
class QuiravelEdges : public QuiravelCommand {
protected:
    // Rectangles and third edges are given separately so that a test can let them disagree, which
    // the placement fixture above never does.
    struct Edges {
        ERECT note, stem;
        int32_t right48, left52;
    };
    int16_t EdgeScore(const Edges& grace, const Edges& main) {
        // Displacement 4 for the grace note and its main note keeps both off ledger lines, so only
        // the edges given by the test count.
        const int16_t doc = ScoreWith({Grace(kQuarter), Note(kQuarter, {4}, kUp), Note(kQuarter, {2}, kUp)});
        // Looked up before the hook is set, as the hook tells the grace note from the other
        // entries by this number.
        const uint32_t graceNumber = TaviTGFPtr(1, 1, 0, 0).Entry(0).GetEntryNumber();
        simhost::SetMeasureMetricsHook(
            [](int16_t, int16_t, EMeasureMetrics& metrics) { metrics.scale14 = metrics.scale18 = 10000; });
        simhost::SetEntryMetricsHook(
            [graceNumber, grace, main](int16_t, int16_t, uint32_t number, EEntryMetrics2014& metrics) {
                // Any entry that is not the grace note gets the main edges, the note after the
                // main note included.
                const Edges& edges = number == graceNumber ? grace : main;
                metrics.head.noteRect = edges.note;
                metrics.head.stemRect = edges.stem;
                std::memcpy(metrics.head.reserved48, &edges.right48, 4);
                std::memcpy(metrics.head.reserved48 + 4, &edges.left52, 4);
            });
        simhost::SetEntryAttachmentsHook(
            [](int16_t, int16_t, uint32_t, int16_t, std::vector<EMetricsAttachment>& list) { list.clear(); });
        return doc;
    }
    // The hooks are taken away first, then the base class takes down the plug-in and the
    // presenter.
    void TearDown() override {
        simhost::SetEntryMetricsHook(nullptr);
        simhost::SetMeasureMetricsHook(nullptr);
        simhost::SetEntryAttachmentsHook(nullptr);
        QuiravelCommand::TearDown();
    }
};

TEST_F(QuiravelEdges, TheParenthesesAreMeasuredFromTheReferenceEdge) {
    // Grace noteheads from 100 to 130. The reference edge is the notehead rectangle's left when
    // the stem rectangle's top is not below its top and its bottom lies below the notehead's
    // bottom; else the stem rectangle's left (120).
    struct Case {
        const char* sentence;
        ERECT stem;
        twobyte left, right; // horizontal offsets of the parentheses
    };
    // The noteheads' rectangle has top 10 and bottom 0. A stem with 40 and 5 makes 100 the
    // reference: left 100 - 100 - 15 = -15, right 130 - 100 = 30. With a stem top of 5, or a stem
    // bottom of 0, it is 120: left 100 - 120 - 15 = -35, right 130 - 120 = 10.
    const Case cases[] = {
        {"the stem reaches higher and lower: the noteheads", {120, 40, 130, 5}, -15, 30},
        {"the stem's top lies lower: the stem", {120, 5, 130, 5}, -35, 10},
        {"the stem's bottom is not lower: the stem", {120, 40, 130, 0}, -35, 10},
    };
    // The main note is the same in all cases, as only the grace note's own edges matter for its
    // parentheses.
    const Edges main{{270, 10, 300, 0}, {270, 10, 300, 0}, 300, 270};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = EdgeScore({{100, 10, 130, 0}, c.stem, 130, 100}, main);
        plugIn.reset();
        FirstRunOptions();
        Apply(doc);
        EXPECT_EQ(Tavi::pException, nullptr);
        const TaviTGFPtr frame(1, 1, 0, 0);
        TaviArticulation left(frame.Entry(0), 0), right(frame.Entry(0), 1);
        ASSERT_TRUE(left.Load());
        ASSERT_TRUE(right.Load());
        EXPECT_EQ(left.values[0], c.left);
        EXPECT_EQ(right.values[0], c.right);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(QuiravelEdges, TheExtraGapFollowsTheMainNotesRightEdges) {
    // The grace entry (left edge 100) moves by the gap (15), the extra gap (5) where the main
    // note's edges call for it, minus the left parenthesis offset (-15), plus the distance to the
    // main note's rightmost edge. Edges: m22 notehead right, m38 stem right, m48 the third.
    struct Case {
        const char* sentence;
        int32_t m22, m38, m48;
        int16_t moved;
    };
    // The last term is the largest of the three edges minus 100. The extra gap comes in when the
    // stem reaches the third edge (300 and 300), or when the notehead does and passes the stem by
    // no more than one (301 over 300). It stays out at ten past the stem (300 over 290) and with a
    // notehead short of the third edge (295 against 300).
    const Case cases[] = {
        {"stem as far right as the third edge", 305, 300, 300, 15 + 5 + 15 + 205},
        {"stem short of it, notehead beyond the stem", 300, 290, 300, 15 + 15 + 200},
        {"notehead left of the third edge", 295, 296, 300, 15 + 15 + 200},
        {"notehead at most one past the stem and at the third edge", 301, 300, 301, 15 + 5 + 15 + 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const Edges grace{{100, 10, 130, 0}, {100, 10, 130, 0}, 130, 100};
        const int16_t doc = EdgeScore(grace, {{270, 10, c.m22, 0}, {270, 10, c.m38, 0}, c.m48, 270});
        plugIn.reset();
        // Not 0, as the default rows could not show whether the extra gap was applied.
        FirstRunOptions().extraGap = 5;
        Apply(doc);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(Look(0, 0).hOffset, c.moved);
        Host::Get().CloseDocument(doc);
    }
}

// One grace entry (left edge 100) before a quarter note (left edge 270, right edge 300) in layer
// 0 of staff 1, measure 1, each with one listed note as wide as its rectangle; ledger lines reach
// 8 to the left and 6 to the right of a notehead, scale 100 %.
class QuiravelLedgerLines : public QuiravelPlacement {
protected:
    // Like the other scores here, but with ledger line reaches of its own and a listed note per
    // entry, so that the edges can be widened note by note.
    int16_t LedgerScore(int16_t graceDisplacement, int16_t mainDisplacement) {
        const int16_t doc = OpenScore();
        Categories::PutCategory(doc, {4, 4, u"Tempo Alterations", {1, 12, 0}});
        Put(doc, 1, 1, 0,
            {Grace(kQuarter, graceDisplacement), Note(kQuarter, {mainDisplacement}, kUp), Note(kQuarter, {2}, kUp)});
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        TaviLinesPrefs lines;
        // Loaded before it is changed, so that committing it alters the two ledger values and
        // leaves the other line settings as they are.
        EXPECT_TRUE(lines.Load());
        lines.lines[TaviPseudoLinesPrefs::kLedgerLeft] = 8;
        lines.lines[TaviPseudoLinesPrefs::kLedgerRight] = 6;
        EXPECT_TRUE(lines.Commit());
        const TaviTGFPtr frame(1, 1, 0, 0);
        const uint32_t grace = frame.Entry(0).GetEntryNumber();
        simhost::SetMeasureMetricsHook(
            [](int16_t, int16_t, EMeasureMetrics& metrics) { metrics.scale14 = metrics.scale18 = 10000; });
        simhost::SetEntryMetricsHook([grace](int16_t, int16_t, uint32_t number, EEntryMetrics2014& metrics) {
            const int32_t left = number == grace ? 100 : 270, right = left + 30;
            metrics.head.noteRect = {left, 10, right, 0};
            metrics.head.stemRect = {left, 10, right, 0};
            std::memcpy(metrics.head.reserved48, &right, 4);
            std::memcpy(metrics.head.reserved48 + 4, &left, 4);
            // One note is listed, at the left edge and with the width of the rectangle. Without a
            // ledger line it therefore adds nothing to the edges of the entry.
            metrics.head.noteCount = 1;
            metrics.notes[0].horizontal = left;
            metrics.notes[0].width = 30;
        });
        simhost::SetEntryAttachmentsHook(
            [](int16_t, int16_t, uint32_t, int16_t, std::vector<EMetricsAttachment>& list) { list.clear(); });
        return doc;
    }
};

TEST_F(QuiravelLedgerLines, NotesOnLedgerLinesWidenTheEdgesTheGraceEntryMovesBy) {
    // Without ledger lines the grace entry moves by the gap (15) minus the left parenthesis offset
    // (-15) plus 300 - 100. A grace note on a ledger line starts 8 further left (its left
    // parenthesis with it); a main note on one ends 6 further right.
    struct Case {
        const char* sentence;
        int16_t grace, main; // displacements: 4 (G4) inside the staff, 12 (A5) and 0 (C4) on ledger lines
        int16_t moved;
        twobyte leftParenthesis;
    };
    // With the grace note on a ledger line its left edge is 100 - 8 = 92: the move is 30 + 300 -
    // 92 = 238 and the left parenthesis 92 - 100 - 15 = -23. With the main note on one, its right
    // edge is 306 and the move 236. Both give 30 + 306 - 92 = 244. The last row also swaps the
    // sides of the staff, so each note is tried above and below.
    const Case cases[] = {
        {"no ledger lines", 4, 4, 230, -15},
        {"the grace note above the staff", 12, 4, 238, -23},
        {"the main note below the staff", 4, 0, 236, -15},
        {"both", 0, 12, 244, -23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t doc = LedgerScore(c.grace, c.main);
        plugIn.reset();
        FirstRunOptions();
        Apply(doc);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(Look(0, 0).hOffset, c.moved);
        const TaviTGFPtr frame(1, 1, 0, 0);
        TaviArticulation left(frame.Entry(0), 0);
        ASSERT_TRUE(left.Load());
        EXPECT_EQ(left.values[0], c.leftParenthesis);
        Host::Get().CloseDocument(doc);
    }
}

} // namespace
