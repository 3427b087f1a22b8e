// The note-spacing command run in the test process: how the selection is cut into runs by the
// option list's entries and by skip markers, the parameters each run hands to the host's spacing
// command, the options put back afterwards, the score's spacing taken into a part, and the
// stored options and their older, shorter records.
#include "DefinitionFixture.h"
#include "ExpressionFixture.h"
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "Trosk.h"

#include "BundleFaultSweep.h"
#include "ButtonUser.h"
#include "entries/TaviPalvorin.h"
#include "host/beat_charts.h"
#include "host/cells.h"
#include "host/layout.h"
#include "host/music_spacing.h"
#include "host/prefs.h"
#include "markings/TaviDocumentSettings.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace expression_fixture;

// This program stands in for the bundle: its enumeration lists the bundle's items.
extern "C" twobyte FinaleExtensionEnumerate_UTF16(void*, int index, FINALEMENUITEM_UTF16* item) {
    return TaviEntry_Enumerate(TaviThisBundle(), index, item);
}

namespace {

using simhost::Host;

// The category fixture's store of a raw category, reachable from this fixture.
struct Categories : definitions::DefinitionTest {
    using DefinitionTest::PutCategory;
};

// StoreOptions files its raw bytes under this tag, together with Trosk::kBaseID and kName.
// ReadConfig finds them again only if it looks under the same three, so a change to one of them
// here makes the option tests fall back to default options.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Palvorin";

// What the host's spacing command saw when it ran.
struct SpacingRun {
    // Both stay 0 when the host has no selection, a value no expected run uses.
    int16_t first = 0, last = 0; // measures of the selection
    int32_t duration = 0, width = 0, scaling = 0;
    int16_t mode = 0, ignoreGrace = 0;
    // Member-wise equality lets a test compare whole vectors of runs, so the number of runs, their
    // order and each parameter are checked in one expectation.
    bool operator==(const SpacingRun&) const = default;
};

// Found by argument-dependent lookup when googletest prints a mismatch. Without it a failed
// comparison of runs would show raw bytes instead of something like {1-4 d1024 w100 s12000 m0 g0}.
std::ostream& operator<<(std::ostream& out, const SpacingRun& run) {
    return out << "{" << run.first << "-" << run.last << " d" << run.duration << " w" << run.width << " s"
               << run.scaling << " m" << run.mode << " g" << run.ignoreGrace << "}";
}

// The values differ from those the tests give their option entries, so a recorded run shows
// whether its parameters came from the document or from an entry. Mode is 1 here while runs made
// from an entry are expected with mode 0, which separates the two sources further. Fields not set
// stay zero, among them ignoreGraceNotes and the two flag bytes that some tests switch on.
EDTMusicSpacingPrefs DocumentSpacing() {
    EDTMusicSpacingPrefs prefs{};
    prefs.emptyMeasureWidth = 200;
    prefs.lineReference = 12;
    prefs.mode = 1;
    prefs.referenceDuration = 2048;
    prefs.referenceWidth = 300;
    prefs.scaling = 15000;
    return prefs;
}

// Both measure numbers are inclusive: Entry(1, 4, ...) followed by Entry(5, 8, ...) covers eight
// measures without a gap or an overlap.
PalvorinOpts Entry(utwobyte first, utwobyte last, fourbyte duration, fourbyte width, fourbyte scaling,
                   utwobyte flags = 0) {
    PalvorinOpts entry{};
    entry.referenceDuration = duration;
    entry.referenceWidth = width;
    entry.scaling = scaling;
    entry.firstMeas = first;
    entry.lastMeas = last;
    entry.flags = flags;
    return entry;
}

// Runs the real command against the simulated host and records what the host's spacing command
// would have worked on. A test stores options, a list or markers, then Apply selects measures and
// starts the plug-in. For each run the plug-in changes the selection and the spacing options and
// calls the host's menu command, and the handler registered here appends a SeenRun to runs. The
// checks then compare runs, and often the document's records before and after.
class TroskCommand : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        TaviAlert::SetPresenter(&user);
        // The cache is static and outlives a test, so it is emptied on both sides: here against
        // what an earlier test left, and in TearDown for the next one.
        TaviDocumentSettings::g_docStoreCache.clear();
        document = SpacingScore();
        // The handler runs in the middle of the command, while the run's selection and options are
        // in place. A test that registers its own handler under this tag replaces this one, and
        // must push to runs itself if it wants to check them.
        Host::Get().AddMenuCommand(MakeTag("MSpN"), [this] { runs.push_back(SeenRun()); });
    }
    // Two staves of eight laid-out measures with the document's spacing options, the category of
    // the plug-in's data and the marker expressions 1-5.
    int16_t SpacingScore() {
        // Two staves and eight measures are the bounds the tests rely on: regions end at slot 2,
        // and the staff system is expected to end at 9, one past the last measure.
        const int16_t made = NewScore("Spacing", 2, 8);
        EXPECT_TRUE(Host::Get().SetScoreSize(made, 2, 8));
        Put(made, tag::MusicSpacingPrefs, Key(0), DocumentSpacing());
        // The category the document's plug-in data is made from.
        Categories::PutCategory(made, {4, 4, u"Tempo Alterations", {1, 12, 0}});
        // The numbers 1 to 5 are what PutAssigns refers to: {{1}} attaches the skip marker, {{1,
        // 2}} the same marker on the second staff. Changing this order changes the meaning of the
        // markers in the tests below.
        PutTextDef(made, 1, {u"Palvorin: skip measure"});
        PutTextDef(made, 2, {u"Palvorin: use score spacing"});
        PutTextDef(made, 3, {u"Palvorin: ignore grace notes"});
        PutTextDef(made, 4, {u"Palvorin: ignore clefs"});
        PutTextDef(made, 5, {u"Palvorin: match score system"});
        // The layout has to be made after the score is filled. The tests on matching systems read
        // the staff system records it produces.
        EXPECT_TRUE(simhost::UpdateLayout(made));
        return made;
    }
    // The plug-in object goes first, while the host and the presenter it works with are still
    // there. The presenter is then unset because it points at a member of this fixture, which is
    // about to be destroyed.
    void TearDown() override {
        plugIn.reset();
        TaviAlert::SetPresenter(nullptr);
        TaviDocumentSettings::g_docStoreCache.clear();
        FrameworkTest::TearDown();
    }

    // Meant to be called from inside the spacing command's handler. After the command has
    // finished, the selection and the options have been put back and would no longer show the run.
    SpacingRun SeenRun() const {
        SpacingRun run;
        const auto selection = Host::Get().Selection(document);
        if (selection) {
            run.first = selection->start.meas;
            run.last = selection->end.meas;
        }
        // The options the current view sees (a part keeps its own copy).
        EDTMusicSpacingPrefs prefs{};
        const auto bytes =
            Host::Get().GetRecordInView(document, Host::Get().CurrentPart(document), tag::MusicSpacingPrefs, Key(0));
        // Copies no more than the record holds, so a shorter record leaves the remaining fields
        // zero. With no record at all the parameters read as 0, which matches none of the expected
        // runs.
        if (bytes) std::memcpy(&prefs, bytes->data(), std::min(bytes->size(), sizeof prefs));
        run.duration = prefs.referenceDuration;
        run.width = prefs.referenceWidth;
        run.scaling = prefs.scaling;
        run.mode = prefs.mode;
        run.ignoreGrace = prefs.ignoreGraceNotes;
        return run;
    }

    // Built on first use and kept until plugIn.reset(). Tests reset it after storing options or a
    // list, so that the next call builds a new object that has to read the stored data instead of
    // relying on what the old one held.
    Trosk& PlugIn() {
        if (!plugIn) plugIn = std::make_unique<Trosk>(Host::Get().MainWindow(), Trosk::kBaseID, 0, kName);
        return *plugIn;
    }
    // Stores the current part's default list for the plug-in's own item.
    void StoreList(const std::vector<PalvorinOpts>& entries) {
        // The list is tied to a plug-in object, so this call creates one if there is none. That is
        // why callers reset plugIn before they run the command.
        DocStorePalvorinOptsPtr list(&PlugIn(), entries.data(), twobyte(entries.size()));
        ASSERT_TRUE(list.PutToDoc());
    }
    // Runs the command over measures first to last of every staff.
    void Apply(int16_t first, int16_t last) {
        // The second number of each end is the staff slot and the third the measure. The end
        // position 0x7FFFFFFF takes in the whole of the last measure, whatever its length.
        const EREGION region{{0, 1, first, 0}, {0, 2, last, 0x7FFFFFFF}};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
        // The options must be read before the command starts. Reading them on every call also lets
        // a test change the stored options or the document between two calls of Apply.
        PlugIn().ReadConfig();
        bool closed = false;
        PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    }
    // Writes the record as raw bytes, so that short records can be stored too. As the tests use
    // it, the record begins with its size, 16; byte 4 is closeAfterGo, bytes 6-7 the line
    // reference and 8-9 the rest reduction, low byte first. Byte 10 narrows empty measures, byte
    // 12 keeps clefs in parts and byte 14 ignores grace notes in parts.
    static void StoreOptions(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(
            TaviUtil::ZEPH_PutSettings(kOptionsTag, Trosk::kBaseID, bytes.data(), fourbyte(bytes.size()), kName, 0));
    }
    // The run expected where no entry covers the measures: the document's own parameters, mode 1
    // included, with grace notes not ignored. It is built from DocumentSpacing, so the two cannot
    // drift apart.
    SpacingRun Document(int16_t first, int16_t last) const {
        const EDTMusicSpacingPrefs prefs = DocumentSpacing();
        return {first, last, prefs.referenceDuration, prefs.referenceWidth, prefs.scaling, prefs.mode, 0};
    }

    // Spacing options that allow clefs to be put back; measures 2 and 4 of staff 1 change clef at
    // 512 (lists 5 and 6), measure 2 with the keep-clefs marker; the host's spacing moves the clef
    // changes of the measures it spaces to the start of their measure.
    void ClefChangesThatSpacingMoves() {
        auto spacing = DocumentSpacing();
        // Without this flag the keep-clefs marker has no effect and the marked measure would not
        // be split off, as the row "clefs cannot be kept" further down shows.
        spacing.flags10 = kSpacingKeepsClefs;
        Put(document, tag::MusicSpacingPrefs, Key(0), spacing);
        for (const uint16_t measure : {2, 4}) {
            const uint16_t list = measure == 2 ? 5 : 6;
            // The cell holds the number of a clef list instead of a single clef. The list has two
            // entries: clef 0 at the start of the measure and clef 3 at position 512, which is the
            // one that gets moved.
            EDTGfholdStored cell{int16_t(list), kGfholdClefList, 100, {}};
            Put(document, tag::Gfhold, Key(1, measure, 0), cell);
            Put(document, tag::ClefChange, Key(list, 0), EDTClefExtra{0, 0, 0, 100, 0, 0});
            Put(document, tag::ClefChange, Key(list, 1), EDTClefExtra{3, 512, 0, 100, 0, 0});
        }
        PutAssigns(document, 2, {{4}});
        // Takes the place of the handler from SetUp, hence the push of SeenRun first. The loop
        // below also needs that push, because it reads the bounds of the current run from
        // runs.back().
        Host::Get().AddMenuCommand(MakeTag("MSpN"), [this] {
            runs.push_back(SeenRun());
            for (const uint16_t measure : {2, 4}) {
                // Clefs outside the run stay where they are, as the host spaces the selected
                // measures alone. Otherwise a later run could move a clef that had already been
                // put back after its own run.
                if (measure < runs.back().first || measure > runs.back().last) continue;
                const uint16_t list = uint16_t(Get<EDTGfholdStored>(document, tag::Gfhold, Key(1, measure, 0)).clef);
                auto change = Get<EDTClefExtra>(document, tag::ClefChange, Key(list, 1));
                change.position = 0;
                Put(document, tag::ClefChange, Key(list, 1), change);
            }
        });
    }
    // The second clef of the measure's list on staff 1 as the view sees it.
    EDTClefExtra ClefChangeInView(int16_t view, uint16_t measure) const {
        // Two lookups: the measure's cell gives the list number, then entry 1 of that list gives
        // the clef change. A record that is not found leaves its struct zero, so reading back
        // position 512 shows that both lookups succeeded.
        EDTGfholdStored cell{};
        if (const auto bytes = Host::Get().GetRecordInView(document, view, tag::Gfhold, Key(1, measure, 0)))
            std::memcpy(&cell, bytes->data(), std::min(bytes->size(), sizeof cell));
        EDTClefExtra change{};
        if (const auto bytes =
                Host::Get().GetRecordInView(document, view, tag::ClefChange, Key(uint16_t(cell.clef), 1)))
            std::memcpy(&change, bytes->data(), std::min(bytes->size(), sizeof change));
        return change;
    }
    // Reads through the given view, so a part without a width of its own reports the score's. The
    // result is 0 if the measure has no record.
    int16_t PartWidth(int16_t part, int16_t measure) const {
        const auto record = Host::Get().GetRecordInView(document, part, tag::Meas, Key(uint16_t(measure)));
        EDTMeasureSpec2014 seen{};
        if (record) std::memcpy(&seen, record->data(), std::min(record->size(), sizeof seen));
        return seen.width;
    }

    ButtonUser user;
    std::unique_ptr<Trosk> plugIn;
    int16_t document = 0;
    // Filled in the order in which the command spaces the runs. It keeps growing over several
    // calls of Apply, so tests that call it more than once clear it in between.
    std::vector<SpacingRun> runs;
};

TEST_F(TroskCommand, EmptyListSpacesTheSelectionOnceWithTheDocumentsParameters) {
    // The whole record is kept as bytes, so the comparison at the end covers fields this test does
    // not know about as well.
    const auto before = Host::Get().GetRecord(document, tag::MusicSpacingPrefs, Key(0));
    Apply(2, 7);
    EXPECT_EQ(runs, std::vector<SpacingRun>{Document(2, 7)});
    EXPECT_EQ(Host::Get().GetRecord(document, tag::MusicSpacingPrefs, Key(0)), before);
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Parameters are settled measure by measure and a run ends where they change. In the overlap row
// measures 2 and 3 lie in both entries and go to the first, so the second entry is left with 4 to
// 6. In the last row two entries with the same values give one run, because the values count and
// not the entry they came from.
TEST_F(TroskCommand, EntriesCutTheSelectionIntoRuns) {
    struct Row {
        const char* what;
        std::vector<PalvorinOpts> entries;
        int16_t first, last;
        std::vector<SpacingRun> expected;
    };
    const Row rows[] = {
        {"two ranges",
         {Entry(1, 4, 1024, 100, 12000), Entry(5, 8, 512, 80, 18000)},
         1,
         8,
         {{1, 4, 1024, 100, 12000, 0, 0}, {5, 8, 512, 80, 18000, 0, 0}}},
        {"overlap: the first entry wins",
         {Entry(1, 3, 1024, 100, 12000), Entry(2, 6, 512, 80, 18000)},
         1,
         6,
         {{1, 3, 1024, 100, 12000, 0, 0}, {4, 6, 512, 80, 18000, 0, 0}}},
        {"uncovered measures keep the document's",
         {Entry(3, 4, 1024, 100, 12000)},
         1,
         6,
         {Document(1, 2), {3, 4, 1024, 100, 12000, 0, 0}, Document(5, 6)}},
        {"scaling held to 1.0-2.0",
         {Entry(1, 2, 1024, 100, 25000), Entry(3, 4, 1024, 100, 5000)},
         1,
         4,
         {{1, 2, 1024, 100, 20000, 0, 0}, {3, 4, 1024, 100, 10000, 0, 0}}},
        {"equal neighbours form one run",
         {Entry(1, 2, 1024, 100, 12000), Entry(3, 5, 1024, 100, 12000)},
         1,
         5,
         {{1, 5, 1024, 100, 12000, 0, 0}}},
    };
    for (const Row& row : rows) {
        runs.clear();
        // Reset twice: here to drop the object that ran the previous row, and after StoreList to
        // drop the one that stored the new list. Apply then starts from what is in the document.
        plugIn.reset();
        StoreList(row.entries);
        plugIn.reset();
        const auto before = Host::Get().GetRecord(document, tag::MusicSpacingPrefs, Key(0));
        Apply(row.first, row.last);
        EXPECT_EQ(runs, row.expected) << row.what;
        EXPECT_EQ(Host::Get().GetRecord(document, tag::MusicSpacingPrefs, Key(0)), before) << row.what;
    }
}

// Measures 3 and 6 are left out of 1 to 8, which gives the runs 1-2, 4-5 and 7-8. The parameters
// are the same on both sides of a marker, so the marker alone causes the cut.
TEST_F(TroskCommand, SkipMarkerSplitsTheRunAndIsNeverSpaced) {
    PutAssigns(document, 3, {{1}});
    PutAssigns(document, 6, {{1, 2}}); // on the second staff: in the selection too
    Apply(1, 8);
    EXPECT_EQ(runs, (std::vector<SpacingRun>{Document(1, 2), Document(4, 5), Document(7, 8)}));
}

TEST_F(TroskCommand, SkipMarkerOutsideTheSelectedStavesIsIgnored) {
    PutAssigns(document, 3, {{1, 2}});
    // Both ends are in slot 1, so the marker on the second staff lies outside. Apply cannot be
    // used here, since it selects both staves; the lines below repeat its remaining steps.
    const EREGION topStaff{{0, 1, 1, 0}, {0, 1, 5, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(document, &topStaff));
    PlugIn().ReadConfig();
    bool closed = false;
    PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    EXPECT_EQ(runs, std::vector<SpacingRun>{Document(1, 5)});
}

TEST_F(TroskCommand, ShortestBeatTakesTheTimeSignaturesDivision) {
    PutMeasure(document, 2, Measure(2, 1536)); // compound duple: dotted-quarter beats
    // One entry covers both measures, yet two runs are expected. The flag takes the reference
    // duration from the time signature: measure 2 has beats of 1536 (1.5 times 1024), so its
    // duration differs from the 1024 of measure 1 and the run is cut. Width and scaling still come
    // from the entry.
    StoreList({Entry(1, 2, 1024, 100, 12000, PalvorinOpts::kShortestBeat)});
    plugIn.reset();
    Apply(1, 2);
    EXPECT_EQ(runs, (std::vector<SpacingRun>{{1, 1, 1024, 100, 12000, 0, 0}, {2, 2, 1536, 100, 12000, 0, 0}}));
}

TEST_F(TroskCommand, UseScoreSpacingMarkerTakesTheScoresWidthInAPart) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    PutAssigns(document, 3, {{2}});
    EDTMeasureSpec2014 wide = GetMeasure(document, 3);
    // Three widths keep the outcomes apart: 777 in the score, 400 in the part before the command,
    // and whatever the spacing would have left if measure 3 had not been taken from the score.
    wide.width = 777;
    PutMeasure(document, 3, wide);

    // In the score the marker does nothing.
    Apply(1, 5);
    EXPECT_EQ(runs, std::vector<SpacingRun>{Document(1, 5)});

    runs.clear();
    // The part must be current before the measure is committed below, so that the width of 400
    // goes to the part and the score keeps 777.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // The part has a width of its own for the measure.
    TaviMeas narrow(3, 1);
    narrow.width = 400;
    ASSERT_TRUE(narrow.Commit());
    ASSERT_EQ(PartWidth(part, 3), 400);
    Apply(1, 5);
    // The marked measure is left out of the runs: spacing it would overwrite the width taken from
    // the score.
    EXPECT_EQ(runs, (std::vector<SpacingRun>{Document(1, 2), Document(4, 5)}));
    EXPECT_EQ(PartWidth(part, 3), 777);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TroskCommand, FailedOptionsWriteStopsTheWalkAndRestoresTheOptions) {
    StoreList({Entry(1, 2, 1024, 100, 12000), Entry(3, 4, 512, 80, 18000)});
    plugIn.reset();
    const auto before = Host::Get().GetRecord(document, tag::MusicSpacingPrefs, Key(0));
    // The first run's options write fails; the restore at the end goes through.
    Host::Get().FailCall("FX_SaveEData", tag::MusicSpacingPrefs, 1);
    Apply(1, 4);
    // No run at all, although only the options write for the first entry failed. The command must
    // not space 1-2 with the wrong parameters, and it must not carry on with the entry for 3-4
    // either.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(Host::Get().GetRecord(document, tag::MusicSpacingPrefs, Key(0)), before);
}

TEST_F(TroskCommand, MissingSpacingOptionsAreALoadError) {
    Host::Get().FailCall("FX_LoadEData", tag::MusicSpacingPrefs);
    const EREGION region{{0, 1, 1, 0}, {0, 2, 2, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    // GetWorkRegion and DoPlugIn are called directly here instead of through OnDoPlugIn, which
    // leaves no error pending when it returns. This way the exception can still be examined.
    PlugIn().GetWorkRegion(nullptr, nullptr);
    EXPECT_EQ(PlugIn().DoPlugIn(nullptr, nullptr), 0);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29998);
    EXPECT_TRUE(runs.empty());
}

TEST_F(TroskCommand, PagesThatDoNotLoadStopBeforeAnythingIsSpaced) {
    struct Row {
        uint32_t tag;
        const char* text;
    };
    const Row rows[] = {{tag::SizePrefs, "TaviLinesPrefs load failed."},
                        {tag::MusicCharsPrefs, "TaviMusicCharsPrefs load failed."}};
    const EREGION region{{0, 1, 1, 0}, {0, 2, 2, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    for (const Row& row : rows) {
        // A new object for each row, so that no page loaded for the previous row can stand in for
        // the load that is made to fail.
        plugIn.reset();
        const nlohmann::json before = simhost::DocumentJson(document);
        Host::Get().FailCall("FX_LoadEData", row.tag);
        PlugIn().GetWorkRegion(nullptr, nullptr);
        EXPECT_EQ(PlugIn().DoPlugIn(nullptr, nullptr), 0) << row.text;
        // The fault has to be lifted before the checks, since they read the document again, and
        // before the next row, which is to fail on its own tag alone.
        Host::Get().ClearFaults();
        // The text and the place of the error belong to TaviAppError, so the cast also checks that
        // an error of this type was raised.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        ASSERT_NE(error, nullptr) << row.text;
        EXPECT_EQ(error->GetCode(), 29999);
        EXPECT_STREQ(error->GetText(), row.text);
        // This is the function's full signature, so renaming DoPlugIn or changing its parameters
        // means changing this string too.
        EXPECT_STREQ(error->GetWhere(), "virtual tbool Trosk::DoPlugIn(EREGION *, EREGION *)");
        EXPECT_TRUE(runs.empty()) << row.text;
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before) << row.text;
        // Disposes of the pending error, so that the next row cannot pass or fail on this one.
        Tavi::HandleException();
    }
}

TEST_F(TroskCommand, StoredOptionsAndTheirShortForms) {
    struct Row {
        std::vector<uint8_t> stored;
        int16_t lineReference;
        int16_t closeAfterGo;
    };
    const Row rows[] = {
        {{}, 12, 0},                                                 // nothing stored: the document's reference
        {{16, 0, 0, 0, 1, 0}, 12, 1},                                // six bytes: the reference is filled in
        {{16, 0, 0, 0, 1, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 30, 1}, // a whole record as read
    };
    // The rows share one document and stored options stay in it, so the row with nothing stored
    // has to come first.
    for (const Row& row : rows) {
        if (!row.stored.empty()) StoreOptions(row.stored);
        plugIn.reset();
        PlugIn().ReadConfig();
        // The size is 16 in all rows, even when six bytes or none were stored: a short record is
        // completed in memory, and the fields it lacks get their defaults.
        EXPECT_EQ(PlugIn().Config().size, 16);
        EXPECT_EQ(PlugIn().Config().lineReference, row.lineReference);
        EXPECT_EQ(PlugIn().Config().closeAfterGo, row.closeAfterGo);
    }
}

TEST_F(TroskCommand, GraceNotesAreIgnoredByMarkerOrInPartsByOption) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    PutAssigns(document, 3, {{3}});
    struct Row {
        const char* what;
        int16_t view;
        int16_t option;
        std::vector<SpacingRun> expected;
    };
    // The marked run differs from its neighbours in the last value alone, which is enough to cut
    // 1-5 into three. In the part with the option on, all five measures have that value, so the
    // marker makes no difference and one run is left.
    const SpacingRun plain = Document(1, 2), marked = {3, 3, 2048, 300, 15000, 1, 1}, after = Document(4, 5);
    const Row rows[] = {
        {"score: the marked measure alone", 0, 0, {plain, marked, after}},
        {"score: the option is for parts", 0, 1, {plain, marked, after}},
        {"part with the option: every run", part, 1, {{1, 5, 2048, 300, 15000, 1, 1}}},
    };
    for (const Row& row : rows) {
        runs.clear();
        ASSERT_TRUE(Host::Get().SetCurrentPart(document, row.view));
        StoreOptions({16, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, uint8_t(row.option), 0});
        plugIn.reset();
        Apply(1, 5);
        EXPECT_EQ(runs, row.expected) << row.what;
    }
}

TEST_F(TroskCommand, LinesAndRestOffsetsAreAdjustedForTheRunsOnly) {
    auto sizes = Get<EDTSizePrefs>(document, tag::SizePrefs, Key(0));
    sizes.lines3 = 10;
    sizes.lines5 = 1;
    Put(document, tag::SizePrefs, Key(0), sizes);
    auto chars = Get<EDTMusicCharsPrefs2012>(document, tag::MusicCharsPrefs, Key(0));
    const int16_t offsets[7] = {100, 7, 50, 7, -20, 7, 0};
    std::memcpy(chars.restOffsets, offsets, sizeof offsets);
    Put(document, tag::MusicCharsPrefs, Key(0), chars);
    const auto sizesBefore = Host::Get().GetRecord(document, tag::SizePrefs, Key(0));
    const auto charsBefore = Host::Get().GetRecord(document, tag::MusicCharsPrefs, Key(0));

    // The values have to be caught inside the handler. Once the command is done the old records
    // are back, and the test would see no change.
    struct Seen {
        int16_t lines3, lines5;
        std::vector<int16_t> rests;
    };
    std::vector<Seen> seen;
    Host::Get().AddMenuCommand(MakeTag("MSpN"), [&] {
        const auto inRun = Get<EDTSizePrefs>(document, tag::SizePrefs, Key(0));
        const auto restsInRun = Get<EDTMusicCharsPrefs2012>(document, tag::MusicCharsPrefs, Key(0));
        seen.push_back({inRun.lines3, inRun.lines5, {restsInRun.restOffsets, restsInRun.restOffsets + 7}});
    });
    // Line reference 8 against the document's 12: 4 EVPU taken off, 2 from each line value (the
    // second held at 0); 10 EFIX off the even rest offsets.
    StoreOptions({16, 0, 0, 0, 0, 0, 8, 0, 10, 0, 0, 0, 0, 0, 0, 0});
    Apply(1, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].lines3, 8);
    EXPECT_EQ(seen[0].lines5, 0);
    EXPECT_EQ(seen[0].rests, (std::vector<int16_t>{90, 7, 40, 7, -30, 7, -10}));
    EXPECT_EQ(Host::Get().GetRecord(document, tag::SizePrefs, Key(0)), sizesBefore);
    EXPECT_EQ(Host::Get().GetRecord(document, tag::MusicCharsPrefs, Key(0)), charsBefore);

    // Lines fixed in the spacing options: no adjustment.
    auto fixed = DocumentSpacing();
    fixed.flags11 = kSpacingLinesFixed;
    Put(document, tag::MusicSpacingPrefs, Key(0), fixed);
    // The option still asks for a line reference of 8. Only the document's flag is different, so
    // unchanged values of 10 and 1 show that the flag overrides the option.
    seen.clear();
    Apply(1, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].lines3, 10);
    EXPECT_EQ(seen[0].lines5, 1);
}

TEST_F(TroskCommand, AdjustedLinesAndRestOffsetsAreHeldToSixteenBits) {
    auto sizes = Get<EDTSizePrefs>(document, tag::SizePrefs, Key(0));
    sizes.lines3 = 30000;
    sizes.lines5 = 30000;
    Put(document, tag::SizePrefs, Key(0), sizes);
    struct Row {
        const char* what;
        int16_t lineReference, reduction;
        int16_t rests[7];
        int16_t lines3, lines5;
        std::vector<int16_t> expectedRests;
    };
    // A line reference far above the document's 12 raises both line values by 15994; a negative
    // reduction raises the rest offsets; a positive one lowers them.
    const Row rows[] = {
        {"raised", 32000, -10000, {32000, 7, -5, 7, 0, 7, 0}, 32767, 32767, {32767, 7, 9995, 7, 10000, 7, 10000}},
        {"lowered", 12, 10000, {-30000, 7, 5, 7, 0, 7, 0}, 30000, 30000, {-32768, 7, -9995, 7, -10000, 7, -10000}},
    };
    std::vector<EDTSizePrefs> seenSizes;
    std::vector<std::vector<int16_t>> seenRests;
    Host::Get().AddMenuCommand(MakeTag("MSpN"), [&] {
        seenSizes.push_back(Get<EDTSizePrefs>(document, tag::SizePrefs, Key(0)));
        const auto inRun = Get<EDTMusicCharsPrefs2012>(document, tag::MusicCharsPrefs, Key(0));
        seenRests.emplace_back(inRun.restOffsets, inRun.restOffsets + 7);
    });
    for (const Row& row : rows) {
        seenSizes.clear();
        seenRests.clear();
        auto chars = Get<EDTMusicCharsPrefs2012>(document, tag::MusicCharsPrefs, Key(0));
        std::memcpy(chars.restOffsets, row.rests, sizeof row.rests);
        Put(document, tag::MusicCharsPrefs, Key(0), chars);
        // Converted to unsigned before being split into bytes, so a negative value is stored in
        // two's complement: -10000 becomes 0xD8F0, that is 0xF0 followed by 0xD8.
        const auto reference = uint16_t(row.lineReference), reduction = uint16_t(row.reduction);
        StoreOptions({16, 0, 0, 0, 0, 0, uint8_t(reference), uint8_t(reference >> 8), uint8_t(reduction),
                      uint8_t(reduction >> 8), 0, 0, 0, 0, 0, 0});
        plugIn.reset();
        Apply(1, 2);
        ASSERT_EQ(seenSizes.size(), 1u) << row.what;
        EXPECT_EQ(seenSizes[0].lines3, row.lines3) << row.what;
        EXPECT_EQ(seenSizes[0].lines5, row.lines5) << row.what;
        EXPECT_EQ(seenRests[0], row.expectedRests) << row.what;
        EXPECT_EQ(Get<EDTMusicCharsPrefs2012>(document, tag::MusicCharsPrefs, Key(0)).restOffsets[0], row.rests[0])
            << row.what << ": put back";
    }
}

TEST_F(TroskCommand, ARegionEndingAtTheLastMeasureNumberEnds) {
    // Counting measures in 16 bits past 0x7FFF would wrap and never end.
    TaviRegion region;
    // The region is given straight to the methods that walk measures, as the score has only eight.
    // If a loop counted in 16 bits, 0x7FFF + 1 would become negative and still be below the end;
    // the test would then hang instead of failing.
    region.start.meas = 0x7FFE;
    region.end.meas = 0x7FFF;
    region.start.slot = 1;
    region.end.slot = 2;
    EXPECT_TRUE(PlugIn().CacheMidmeasureClefs(region).empty());
    EXPECT_TRUE(PlugIn().RestoreMidmeasureClefs(region, {}));
    // The option for empty measures is switched on so that the walk it brings with it is covered
    // as well.
    PlugIn().Config().emptyMeasures = 1;
    EXPECT_TRUE(PlugIn().SpaceRegionWithParameters(region));
}

TEST_F(TroskCommand, EmptyMeasuresWiderThanTheOptionAreNarrowed) {
    struct Row {
        int16_t width, expected;
    };
    // The limit is the document's emptyMeasureWidth of 200, not a value from the options, which
    // merely turn the narrowing on. 400 comes down to 200, 150 is not widened, and exactly 200
    // stays.
    const Row rows[] = {{400, 200}, {150, 150}, {200, 200}};
    for (int16_t measure = 1; measure <= 3; ++measure) {
        EDTMeasureSpec2014 record = GetMeasure(document, measure);
        record.width = rows[measure - 1].width;
        PutMeasure(document, measure, record);
    }
    StoreOptions({16, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    Apply(1, 3);
    for (int16_t measure = 1; measure <= 3; ++measure)
        EXPECT_EQ(GetMeasure(document, measure).width, rows[measure - 1].expected) << measure;
}

TEST_F(TroskCommand, MidMeasureClefsArePutBackWhereAsked) {
    ClefChangesThatSpacingMoves();
    Apply(1, 5);
    // Measure 2 carries the keep-clefs marker and so forms a run of its own. Its clef is moved to
    // 0 by the handler and put back to 512 by the plug-in, while measure 4 is spaced within 3-5
    // and keeps the moved position.
    EXPECT_EQ(runs, (std::vector<SpacingRun>{Document(1, 1), Document(2, 2), Document(3, 5)}));
    EXPECT_EQ(ClefChangeInView(0, 2).position, 512);
    EXPECT_EQ(ClefChangeInView(0, 2).clef, 3);
    EXPECT_EQ(ClefChangeInView(0, 4).position, 0) << "no marker: not kept";
}

TEST_F(TroskCommand, InAPartTheOptionKeepsTheClefsOfEveryMeasure) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    ClefChangesThatSpacingMoves();
    // Byte 12 is the option that keeps clefs in parts. It applies to measure 4 as well, which has
    // no marker, and the marker on measure 2 no longer sets that measure apart.
    StoreOptions({16, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    Apply(1, 5);
    EXPECT_EQ(runs, std::vector<SpacingRun>{Document(1, 5)}) << "every measure keeps its clefs: one run";
    EXPECT_EQ(ClefChangeInView(part, 2).position, 512);
    EXPECT_EQ(ClefChangeInView(part, 4).position, 512);
}

TEST_F(TroskCommand, MatchScoreSystemMarkerFreezesThePartsSystemLikeTheScores) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    PutAssigns(document, 3, {{5}});
    // Loaded while the score is still the current view, so this is the score's system. Its first
    // measure is the key under which a freeze record is stored, and its end is what the part's
    // freeze must repeat.
    TaviStaffSystem scoreSystem;
    ASSERT_TRUE(scoreSystem.LoadForMeas(3));
    const uint16_t first = uint16_t(scoreSystem.startMeas);

    Apply(1, 5); // the score: nothing to match
    EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::FreezeSystem, Key(first)));
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::FreezeSystem, Key(first)));

    runs.clear();
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    Apply(1, 5);
    EXPECT_EQ(runs, std::vector<SpacingRun>{Document(1, 5)}) << "the measure stays in its run";
    // Asks for the part's own record, so a freeze seen through from the score would not satisfy
    // the test.
    const auto frozen = Host::Get().GetPartOwnRecord(document, part, tag::FreezeSystem, Key(first));
    ASSERT_TRUE(frozen);
    EDTFreezeMeasures freeze{};
    std::memcpy(&freeze, frozen->data(), std::min(frozen->size(), sizeof freeze));
    EXPECT_EQ(freeze.endMeas, scoreSystem.endMeas);
    EXPECT_EQ(freeze.flag, 1);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TroskCommand, TheSelectionIsGivenBackAfterTheRuns) {
    // The runs are 2-3 and 4-7, the first entry being cut off by the selection. Had the selection
    // not been put back, it would still stand at 4-7, so the start measure of 2 is the telling
    // check.
    StoreList({Entry(1, 3, 1024, 100, 12000), Entry(4, 8, 512, 80, 18000)});
    plugIn.reset();
    Apply(2, 7);
    ASSERT_EQ(runs.size(), 2u);
    const auto selection = Host::Get().Selection(document);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->start.meas, 2);
    EXPECT_EQ(selection->end.meas, 7);
    EXPECT_EQ(selection->end.slot, 2);
}

TEST_F(TroskCommand, MarkersTheSpacingOptionsCannotHonourLeaveTheRunWhole) {
    // Grace notes already ignored by the document's options, or options that cannot keep clefs:
    // the markers asking for them change nothing, so the marked measure stays in its run.
    struct Row {
        const char* what;
        int16_t ignoreGrace;
        uint16_t flags10;
        uint16_t marker;
        std::vector<SpacingRun> expected;
    };
    const Row rows[] = {
        {"grace notes ignored already", 1, 0, 3, {{1, 5, 2048, 300, 15000, 1, 1}}},
        {"clefs cannot be kept", 0, 0, 4, {Document(1, 5)}},
        {"clefs can be kept: the marker splits the run",
         0,
         kSpacingKeepsClefs,
         4,
         {Document(1, 2), Document(3, 3), Document(4, 5)}},
    };
    for (const Row& row : rows) {
        runs.clear();
        // Each row gets a new score, so markers and options of earlier rows cannot add up. The
        // handler reads the document member when it runs and therefore follows the change.
        document = SpacingScore();
        auto spacing = DocumentSpacing();
        spacing.ignoreGraceNotes = row.ignoreGrace;
        spacing.flags10 = uint8_t(row.flags10);
        Put(document, tag::MusicSpacingPrefs, Key(0), spacing);
        PutAssigns(document, 3, {{row.marker}});
        plugIn.reset();
        Apply(1, 5);
        EXPECT_EQ(runs, row.expected) << row.what;
    }
}

TEST_F(TroskCommand, AnOddLineDifferenceTakesTheLargerHalfOffTheFirstLineValue) {
    // d = document's reference 12 - the option's; the fourth value loses d - d/2, the sixth d/2,
    // the halves truncated towards zero (a negative d raises them).
    struct Row {
        int16_t lineReference;
        int16_t lines3, lines5;
    };
    // For 9, d = 3: the halves are 2 and 1, giving 98 and 99. For 15, d = -3: d/2 is -1 and the
    // rest -2, giving 102 and 101. For 11, d = 1: d/2 is 0, so the first value alone drops, to 99.
    const Row rows[] = {{9, 98, 99}, {15, 102, 101}, {11, 99, 100}};
    std::vector<EDTSizePrefs> seen;
    Host::Get().AddMenuCommand(MakeTag("MSpN"),
                               [&] { seen.push_back(Get<EDTSizePrefs>(document, tag::SizePrefs, Key(0))); });
    for (const Row& row : rows) {
        auto sizes = Get<EDTSizePrefs>(document, tag::SizePrefs, Key(0));
        sizes.lines3 = 100;
        sizes.lines5 = 100;
        Put(document, tag::SizePrefs, Key(0), sizes);
        seen.clear();
        StoreOptions({16, 0, 0, 0, 0, 0, uint8_t(row.lineReference), 0, 0, 0, 0, 0, 0, 0, 0, 0});
        plugIn.reset();
        Apply(1, 2);
        ASSERT_EQ(seen.size(), 1u) << row.lineReference;
        EXPECT_EQ(seen[0].lines3, row.lines3) << row.lineReference;
        EXPECT_EQ(seen[0].lines5, row.lines5) << row.lineReference;
    }
}

TEST_F(TroskCommand, EmptyMeasuresOnlyAreNarrowed) {
    // The note is on the second staff while the first stays empty there, so a check that looked at
    // the top staff alone would wrongly narrow measure 2. Both measures start at 400, above the
    // limit of 200.
    ASSERT_TRUE(
        simhost::PutEntries(document, 2, 2, 0, {testsupport::Note(4096, {0})})); // the second staff of measure 2
    for (int16_t measure = 1; measure <= 2; ++measure) {
        EDTMeasureSpec2014 record = GetMeasure(document, measure);
        record.width = 400;
        PutMeasure(document, measure, record);
    }
    StoreOptions({16, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    Apply(1, 2);
    EXPECT_EQ(GetMeasure(document, 1).width, 200);
    EXPECT_EQ(GetMeasure(document, 2).width, 400) << "a measure with notes keeps its width";
}

TEST_F(TroskCommand, InAPartTheScoresBeatChartsSurviveTheSpacing) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    const MyEDTBeatChartElement header{1024 * 4, 600, 1, 0, 1, 0, 0, 0};
    const MyEDTBeatChartElement element{0, 0, 600, 0, 0, 0, 0, 0};
    Put(document, tag::BeatChartElement, Key(2, 0), header);
    Put(document, tag::BeatChartElement, Key(2, 1), element);
    const auto before = Host::Get().GetRecord(document, tag::BeatChartElement, Key(2, 0));
    // The host's command in a part also respaces the score's chart.
    Host::Get().AddMenuCommand(MakeTag("MSpN"), [this, header] {
        runs.push_back(SeenRun());
        MyEDTBeatChartElement respaced = header;
        respaced.hStart = 999;
        Put(document, tag::BeatChartElement, Key(2, 0), respaced);
    });
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    Apply(1, 3);
    // Shows that the handler did run and write 999. Without this check the comparison below would
    // also hold if nothing had been spaced.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Host::Get().GetRecord(document, tag::BeatChartElement, Key(2, 0)), before);
}

TEST_F(TroskCommand, UseScoreSpacingMarkerTakesTheScoresBeatChartInAPart) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    const MyEDTBeatChartElement header{1024 * 4, 600, 1, 0, 1, 0, 0, 0};
    const MyEDTBeatChartElement element{0, 0, 600, 0, 0, 0, 0, 0};
    Put(document, tag::BeatChartElement, Key(3, 0), header);
    Put(document, tag::BeatChartElement, Key(3, 1), element);
    PutAssigns(document, 3, {{2}});
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // The part has a chart of its own for the measure.
    TaviPalvorin own(3, nullptr, nullptr);
    ASSERT_TRUE(own.Load());
    own.Chart()[0].hStart = 111;
    ASSERT_TRUE(own.Commit());
    Apply(1, 5);
    // A record owned by the part is required. Dropping the part's chart and letting the score's
    // show through would not be enough.
    const auto taken = Host::Get().GetPartOwnRecord(document, part, tag::BeatChartElement, Key(3, 0));
    ASSERT_TRUE(taken);
    MyEDTBeatChartElement seen{};
    std::memcpy(&seen, taken->data(), std::min(taken->size(), sizeof seen));
    EXPECT_EQ(seen.hStart, 600);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TroskCommand, MatchingTheScoresSystemClearsThePartSystemsOldFreezes) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    // The score breaks its one system before measure 3; the part keeps measures 1-8 on one system,
    // with an old freeze of its own at measure 1.
    auto first = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(1));
    ASSERT_EQ(first.startMeas, 1);
    // The end of a system is exclusive: 9 closes a system that holds measures 1 to 8. The split
    // below follows from this, with 3 both as the end of the first system and as the start of the
    // second.
    ASSERT_EQ(first.endMeas, 9);
    ASSERT_FALSE(Has(document, tag::StaffSystem, Key(2)));
    auto second = first;
    first.endMeas = 3;
    second.startMeas = 3;
    Put(document, tag::StaffSystem, Key(1), first);
    Put(document, tag::StaffSystem, Key(2), second);
    PutAssigns(document, 3, {{5}});
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    TaviFreezeSystem stale{1};
    ASSERT_TRUE(stale.Commit());
    ASSERT_TRUE(Host::Get().GetPartOwnRecord(document, part, tag::FreezeSystem, Key(1)));
    Apply(1, 5);
    // In the score, measure 3 now belongs to the system from 3 up to 9, so the new freeze is keyed
    // by 3. The old one at measure 1 lies in the part's system that holds measure 3 and has to go,
    // or two freezes would govern the same stretch.
    EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::FreezeSystem, Key(1)));
    const auto frozen = Host::Get().GetPartOwnRecord(document, part, tag::FreezeSystem, Key(3));
    ASSERT_TRUE(frozen);
    EDTFreezeMeasures freeze{};
    std::memcpy(&freeze, frozen->data(), std::min(frozen->size(), sizeof freeze));
    EXPECT_EQ(freeze.endMeas, 9);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TroskCommand, AMeasureOutsideTheScoresSystemsCannotMatchThem) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    // The score's last system stops before measure 8.
    uint16_t last = 1;
    // System records are numbered from 1 without gaps, so the last one is found by stepping on
    // until the next number is missing.
    while (Has(document, tag::StaffSystem, Key(uint16_t(last + 1))))
        ++last;
    auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(last));
    ASSERT_EQ(system.endMeas, 9);
    // The end is exclusive, so 8 leaves measure 8 in no system of the score, though the measure
    // itself still exists.
    system.endMeas = 8;
    Put(document, tag::StaffSystem, Key(last), system);
    PutAssigns(document, 8, {{5}});
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // Alerts are counted against the number already there, so the test requires exactly one new
    // alert.
    const size_t alertsBefore = Host::Get().Alerts().size();
    Apply(7, 8);
    ASSERT_EQ(Host::Get().Alerts().size(), alertsBefore + 1);
    const std::u16string shown = Host::Get().Alerts().back().text;
    EXPECT_NE(shown.find(u"Unable to find Score System for measure 8"), std::u16string::npos)
        << std::string(shown.begin(), shown.end());
    // The score's systems have to be looked up in the score's view. This checks that the part is
    // made current again even when the lookup finds nothing.
    EXPECT_EQ(Host::Get().CurrentPart(document), part) << "the part is current again";
    EXPECT_EQ(runs, std::vector<SpacingRun>{Document(7, 8)}) << "spaced in the part all the same";
}

TEST_F(TroskCommand, InAPartEachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    // In a part, with the option that keeps clefs: measure 2 has a mid-measure clef the spacing
    // moves, measure 3 takes the score's width (777) and measure 5 the score's system. One clean
    // run records the host calls, then the bundle sweep makes each of them fail in turn; no run
    // may leave an error pending.
    StoreOptions({16, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    // Builds the same starting state for each run of the sweep, as a command that failed halfway
    // may have changed the previous score. The old plug-in object is dropped last, so the next run
    // begins without its state.
    const auto sample = [this] {
        document = SpacingScore();
        const int16_t part = Host::Get().AddPart(document, "Flute");
        EXPECT_TRUE(simhost::UpdateLayout(document, part));
        ClefChangesThatSpacingMoves();
        PutAssigns(document, 3, {{2}});
        PutAssigns(document, 5, {{5}});
        EDTMeasureSpec2014 wide = GetMeasure(document, 3);
        wide.width = 777;
        PutMeasure(document, 3, wide);
        EXPECT_TRUE(Host::Get().SetCurrentPart(document, part));
        const EREGION region{{0, 1, 1, 0}, {0, 2, 6, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(document, &region));
        plugIn.reset();
        return document;
    };
    const bundle_fault_sweep::Command command{
        .prepare = [&] { return std::vector<int16_t>{sample()}; },
        .run =
            [this] {
                // The steps of Apply without the selection, which the sample has already made, and
                // without its assertion, so the sweep's run holds nothing but the plug-in's own
                // work.
                PlugIn().ReadConfig();
                bool closed = false;
                PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
            },
        .finish = [] { EXPECT_EQ(Tavi::pException, nullptr); },
        .checkClean =
            [this] {
                // The sample's part number is local to the lambda that made it. Taking the current
                // part works because the command has to leave the part current.
                const int16_t cleanPart = simhost::Host::Get().CurrentPart(document);
                EXPECT_EQ(PartWidth(cleanPart, 3), 777) << "the score's width was taken";
                EXPECT_EQ(ClefChangeInView(cleanPart, 2).position, 512) << "the clef was put back";
                EXPECT_EQ(runs.size(), 2u) << "measure 3 stays out of the runs";
            },
    };
    const bundle_fault_sweep::CleanResult clean = bundle_fault_sweep::CleanRun(command);
    // If the clean run already fails, its recorded host calls are no sound basis for the sweep, so
    // the test stops here.
    ASSERT_FALSE(HasFailure()) << "the clean run";
    // A sweep that made no call fail would prove nothing, so at least one is required.
    EXPECT_GT(bundle_fault_sweep::SweepFailures(command, clean), 0);
}

} // namespace
