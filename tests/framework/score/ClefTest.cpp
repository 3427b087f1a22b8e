// Clefs: the clef in force at a point, clef changes inside a measure (lists made and dissolved),
// positions on the common time line, G clefs by font, and definitions written through the array.
#include "FrameworkTest.h"

#include "host/cells.h"
#include "host/clefs.h"
#include "host/functions.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviClef.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Clef indexes, the numbers that cells, list records and TaviClef::Index() share.
constexpr twobyte kTreble = 0;
constexpr twobyte kBass = 3;
constexpr twobyte kAlto = 1;

// The tests work on staff 1 of three 4/4 measures; staff 2 serves as a staff without a time of its
// own. A cell's Clef() has two meanings: a clef index in a plain cell, or the number of a clef
// list when kGfholdClefList is set, so a test has to look at the flag before it reads the value as
// a list number.
class Clefs : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        const auto loaded = simhost::LoadScore(
            {{"title", "Clefs"},
             {"staves", nlohmann::json::array({{{"id", 1}}, {{"id", 2}}})},
             {"measures", nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}})}});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a score
        // that did not load.
        ASSERT_TRUE(loaded) << loaded.error;
        document = loaded.document;
    }

    // A plain cell of staff 1 in measure with clef.
    void PutCell(twobyte measure, twobyte clef) {
        // The cell is filled without a Load, so flags of a cell already stored there are not
        // carried over by this helper.
        TaviGfhold cell{1, utwobyte(measure)};
        cell.SetClef(clef);
        // ASSERT_TRUE leaves just this helper: the calling test is marked as failed but runs on.
        ASSERT_TRUE(cell.Commit());
    }
    static TaviGfhold Cell(twobyte measure) {
        TaviGfhold cell{1, utwobyte(measure)};
        // The result of Load is dropped on purpose: a measure without a cell gives an object whose
        // IsLoaded() is false, which the test of the repeated start clef asks for.
        cell.Load();
        return cell;
    }
    // The list's records as {clef, position}, incidence by incidence.
    static std::vector<std::pair<int, int>> List(utwobyte listID) {
        std::vector<std::pair<int, int>> out;
        // The list ends at the first incidence the host cannot load; 20 is a bound that keeps the
        // loop finite. An empty result therefore means that incidence 0 is gone, which is how a
        // dissolved list shows.
        for (twobyte inci = 0; inci < 20; ++inci) {
            EDTClefExtra record{};
            EDataID id{{listID, utwobyte(inci), 0, 0}};
            ufourbyte size = sizeof record;
            if (!FX_LoadEData(tag::ClefChange, &id, &record, &size, kHostInterfaceVersion)) break;
            out.emplace_back(record.clef, record.position);
        }
        return out;
    }
    // Incidence -1 makes the change a new one. Its position decides what Commit does: inside the
    // measure it turns a plain cell into a list or joins the list there, while position 0 sets the
    // measure's start clef.
    static tbool CommitChange(twobyte measure, twobyte clef, twobyte position) {
        TaviClefChange change(nullptr, nullptr, 1, measure, -1);
        change.clef = clef;
        change.position = position;
        return change.Commit();
    }
    static std::string PendingText() {
        // The cast gives null both when no error is pending and when the pending one is of another
        // type; either way the text is empty, so a comparison fails instead of crashing.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : std::string();
    }

    int16_t document = 0;
};

TEST_F(Clefs, ChangeInsideAMeasureMakesAListAndDeletingItDissolvesTheList) {
    PutCell(1, kTreble);
    ASSERT_TRUE(CommitChange(1, kBass, 512));

    const TaviGfhold cell = Cell(1);
    // Without this check a plain clef index could be taken for a list number below.
    ASSERT_TRUE(cell.Flag() & kGfholdClefList);
    const utwobyte listID = utwobyte(cell.Clef());
    // The plain clef of the cell becomes incidence 0 at position 0, and the new change follows as
    // incidence 1.
    EXPECT_EQ(List(listID), (std::vector<std::pair<int, int>>{{kTreble, 0}, {kBass, 512}}));

    TaviClefChange change(nullptr, nullptr, 1, 1, -1);
    ASSERT_TRUE(change.HasList());
    // Incidence 1 is the bass change. Once it is deleted the start clef stands alone, so treble
    // goes back into the cell, the list flag is cleared and the list's records are removed.
    ASSERT_TRUE(change.LoadInci(1));
    ASSERT_TRUE(change.Delete());
    const TaviGfhold after = Cell(1);
    EXPECT_EQ(after.Clef(), kTreble);
    EXPECT_FALSE(after.Flag() & kGfholdClefList);
    // The number was kept from before the deletion, because the cell no longer names the list.
    EXPECT_TRUE(List(listID).empty());
    EXPECT_FALSE(TaviClefChange(nullptr, nullptr, 1, 1, -1).HasList());
}

// The second commit has to go between two stored records: alto at 1024 becomes incidence 1 and
// moves bass at 2048 to incidence 2. The third, at 3072, is added at the end.
TEST_F(Clefs, ChangesInsertedOutOfOrderKeepTheListInPositionOrder) {
    PutCell(1, kTreble);
    ASSERT_TRUE(CommitChange(1, kBass, 2048));
    ASSERT_TRUE(CommitChange(1, kAlto, 1024));
    ASSERT_TRUE(CommitChange(1, kTreble, 3072));
    EXPECT_EQ(List(utwobyte(Cell(1).Clef())),
              (std::vector<std::pair<int, int>>{{kTreble, 0}, {kAlto, 1024}, {kBass, 2048}, {kTreble, 3072}}));
}

TEST_F(Clefs, ClefInForceFollowsTheListAndCarriesIntoMeasuresWithoutCells) {
    PutCell(1, kTreble);
    ASSERT_TRUE(CommitChange(1, kBass, 1024));
    struct Case {
        twobyte measure;
        fourbyte position;
        twobyte clef;
    };
    const Case cases[] = {
        {1, 0, kTreble},        // the start clef of the list
        {1, 1023, kTreble},     // just before the change
        {1, 1024, kBass},       // at the change
        {1, 0x7FFFFFFF, kBass}, // the end of the measure
        {2, 0, kBass},          // no cell: the clef at the end of measure 1
    };
    for (const Case& c : cases) {
        // The three-argument form looks up the clef in force at a staff, measure and position; the
        // one-argument form used further down takes a clef index.
        const TaviClef clef(1, c.measure, c.position);
        EXPECT_EQ(clef.Index(), utwobyte(c.clef)) << "measure " << c.measure << " position " << c.position;
    }
}

TEST_F(Clefs, APlainStartClefShowsTheCellsFlagsAsAChangesFlags) {
    struct Row {
        uint16_t cellFlags, changeFlags;
    };
    // The same meaning sits on different bits in a cell and in a change. The fourth row sets three
    // flags together to show that they are translated independently, and the last shows that no
    // flag appears from nothing.
    const Row rows[] = {
        {kGfholdClefFlag10, kClefExtraFlag2},
        {kGfholdClefPercent, kClefExtraFlag8},
        {kGfholdClefFlag1, kClefExtraFlag10},
        {kGfholdClefFlag1 | kGfholdClefFlag10 | kGfholdClefPercent,
         kClefExtraFlag2 | kClefExtraFlag8 | kClefExtraFlag10},
        {0, 0},
    };
    for (const Row& row : rows) {
        TaviGfhold cell{1, 2};
        cell.Load(); // written over from the second row on
        cell.SetClef(kBass);
        // The loaded cell still has the flags of the row before, so they are cleared before the
        // new ones are set.
        cell.ClearFlag(0xFFFF);
        cell.SetFlag(row.cellFlags);
        ASSERT_TRUE(cell.Commit());
        // Makes sure the commit stored exactly the row's flags, so that a mismatch further down is
        // due to the translation.
        ASSERT_EQ(Cell(2).Flag(), row.cellFlags);
        // Incidence 0 is the start clef. With no list in measure 2 there is no change record to
        // read, so its values come from the cell.
        TaviClefChange start(nullptr, nullptr, 1, 2, 0);
        ASSERT_TRUE(start.Load());
        EXPECT_EQ(start.clef, kBass);
        EXPECT_EQ(start.flags, row.changeFlags) << "cell flags " << row.cellFlags;
    }
}

TEST_F(Clefs, StartClefThatRepeatsThePreviousClefStoresNothing) {
    PutCell(1, kBass);
    // The commit reports success although it makes no cell: measure 1 already carries bass into
    // measure 2. Treble, committed next, differs and does make one.
    ASSERT_TRUE(CommitChange(2, kBass, 0));
    EXPECT_FALSE(Cell(2).IsLoaded());
    ASSERT_TRUE(CommitChange(2, kTreble, 0));
    EXPECT_EQ(Cell(2).Clef(), kTreble);
}

TEST_F(Clefs, DeletingTheStartClefTakesThePreviousMeasuresClefButNotInMeasureOne) {
    PutCell(1, kBass);
    PutCell(2, kTreble);
    TaviClefChange first(nullptr, nullptr, 1, 1, 0);
    ASSERT_TRUE(first.Load());
    // Measure 1 has no measure before it to take a clef from, so Delete succeeds and leaves bass
    // in place.
    EXPECT_TRUE(first.Delete());
    EXPECT_EQ(Cell(1).Clef(), kBass);

    TaviClefChange second(nullptr, nullptr, 1, 2, 0);
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(second.clef, kTreble);
    EXPECT_TRUE(second.Delete());
    EXPECT_EQ(Cell(2).Clef(), kBass);
}

TEST_F(Clefs, DeletingAPlainStartClefPutsBackTheDocumentsClefPercent) {
    PutCell(1, kBass);
    TaviGfhold resized{1, 2};
    resized.SetClef(kTreble);
    // Read from the document so that the test holds whatever its default is; 20 less is certain to
    // differ from it.
    const twobyte usual = TaviDoc::Current().ClefChangePercent();
    resized.SetClefPercent(twobyte(usual - 20));
    ASSERT_TRUE(resized.Commit());
    // Unless the flag is set here, its absence after the deletion would prove nothing.
    ASSERT_TRUE(Cell(2).Flag() & kGfholdClefPercent);

    TaviClefChange start(nullptr, nullptr, 1, 2, 0);
    ASSERT_TRUE(start.Load());
    ASSERT_TRUE(start.Delete());
    const TaviGfhold after = Cell(2);
    EXPECT_EQ(after.Clef(), kBass);
    EXPECT_EQ(after.ClefPercent(), usual);
    EXPECT_FALSE(after.Flag() & kGfholdClefPercent);
}

TEST_F(Clefs, ListLookupsOnEqualPositionsAndJustBeforeAChange) {
    PutCell(1, kTreble);
    ASSERT_TRUE(CommitChange(1, kBass, 512));
    ASSERT_TRUE(CommitChange(1, kAlto, 1024));
    const utwobyte listID = utwobyte(Cell(1).Clef());
    // The host may keep two changes at one position: move the third onto the second's.
    EDTClefExtra third{};
    // Incidence 2 is alto. After the move the list reads treble at 0, bass at 512 and alto at 512.
    EDataID id{{listID, 2, 0, 0}};
    ufourbyte size = sizeof third;
    ASSERT_TRUE(FX_LoadEData(tag::ClefChange, &id, &third, &size, kHostInterfaceVersion));
    third.position = 512;
    ASSERT_TRUE(FX_SaveEData(tag::ClefChange, &id, &third, sizeof third, kHostInterfaceVersion));

    TaviClefChange next(nullptr, nullptr, 1, 1, -1);
    // Searches for the first change after position 0, which passes over the start clef.
    ASSERT_TRUE(next.LoadNextMidMeasClefChange(0));
    EXPECT_EQ(next.GetInci(), 1) << "on equal positions the lower incidence comes first";
    EXPECT_EQ(next.clef, kBass);

    // A new change at 512 is judged against the clef in force just before it (treble), not at it.
    struct Case {
        twobyte clef;
        bool skipOnCopyTo;
    };
    // Treble is already in force up to 512, so a copy of it there changes nothing and is skipped.
    // Judged at 512 itself, the changes stored there would answer and treble would count as a
    // change.
    for (const Case& c : {Case{kTreble, true}, Case{kBass, false}}) {
        TaviClefChange change(nullptr, nullptr, 1, 1, -1);
        change.clef = c.clef;
        change.position = 512;
        EXPECT_EQ(change.SkipOnCopyTo() != 0, c.skipOnCopyTo) << "clef " << c.clef;
    }
}

TEST_F(Clefs, LoadEffectiveAtBeforeAListsFirstChangeFindsNothing) {
    PutCell(1, kTreble);
    ASSERT_TRUE(CommitChange(1, kBass, 1024));
    const utwobyte listID = utwobyte(Cell(1).Clef());
    // Incidence 0 moved off position 0, as the host allows.
    EDTClefExtra start{};
    EDataID id{{listID, 0, 0, 0}};
    ufourbyte size = sizeof start;
    ASSERT_TRUE(FX_LoadEData(tag::ClefChange, &id, &start, &size, kHostInterfaceVersion));
    start.position = 256;
    ASSERT_TRUE(FX_SaveEData(tag::ClefChange, &id, &start, sizeof start, kHostInterfaceVersion));

    TaviClefChange change(nullptr, nullptr, 1, 1, -1);
    // The list now starts at 256, so position 100 lies before its first record. That is an
    // ordinary "no" and leaves no pending error; 300 lies after it and before bass at 1024, so it
    // finds treble.
    EXPECT_FALSE(change.LoadEffectiveAt(100));
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_TRUE(change.LoadEffectiveAt(300));
    EXPECT_EQ(change.clef, kTreble);
}

TEST_F(Clefs, PositionsScaleToTheCommonTimeLineOnAStaffOfItsOwnTime) {
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    own.beats = 3;
    // Three beats of 512 make 1536 on this staff, against 4 x 1024 = 4096 on the common time line.
    own.divBeat = 512; // 3/8 on staff 1 against 4/4
    std::vector<uint8_t> bytes(sizeof own);
    std::memcpy(bytes.data(), &own, sizeof own);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::MeasFloat, EDataID{{1, 1, 0, 0}}, bytes));
    const TaviClefChange scaled(nullptr, nullptr, 1, 1, -1);
    EXPECT_EQ(scaled.Staff2GlobalEDU(512), 1365); // 512 x 4096 / 1536, rounded
    // 1365 x 1536 / 4096 is 511.875, so the way back has to round to the nearest value; cutting
    // off the fraction would give 511 and positions would drift.
    EXPECT_EQ(scaled.Global2StaffEDU(1365), 512);
    // The largest 32-bit value marks the end and is passed through unscaled; multiplied, it would
    // no longer fit in 32 bits.
    EXPECT_EQ(scaled.Staff2GlobalEDU(0x7FFFFFFF), 0x7FFFFFFF) << "the end of the measure stays the end";
    const TaviClefChange plain(nullptr, nullptr, 2, 1, -1);
    EXPECT_EQ(plain.Staff2GlobalEDU(513), 513);
    EXPECT_EQ(plain.Global2StaffEDU(513), 513);
}

TEST_F(Clefs, MeasureItemStepsPassOverClefsThatChangeNothing) {
    PutCell(1, kTreble);
    PutCell(2, kBass);
    PutCell(3, kBass);
    const TaviMeas any(1, 0);
    struct Case {
        const char* sentence;
        twobyte measure;
        twobyte clef, position; // of a new change (incidence -1)
        bool skipOnClear, measHas, skipOnCopyTo;
    };
    // Without a list a change is cleared as the measure's start clef: against the previous measure.
    const Case cases[] = {
        {"measure 1's start clef is never cleared", 1, kTreble, 0, true, true, false},
        {"a start clef that changes the clef", 2, kBass, 0, false, true, false},
        {"a start clef that repeats the clef before it", 3, kBass, 0, true, false, false},
        {"a change inside the measure to the clef in force", 2, kBass, 512, false, true, true},
        {"a change inside the measure to another clef", 2, kTreble, 512, true, true, false},
    };
    for (const Case& c : cases) {
        // A start clef exists as incidence 0 and can be loaded; a change inside the measure is new
        // here, so its fields are just filled in.
        TaviClefChange change(nullptr, nullptr, 1, c.measure, c.position == 0 ? twobyte(0) : twobyte(-1));
        if (c.position == 0) {
            ASSERT_TRUE(change.Load()) << c.sentence;
        }
        change.clef = c.clef;
        change.position = c.position;
        EXPECT_EQ(change.SkipOnClear() != 0, c.skipOnClear) << c.sentence;
        EXPECT_EQ(change.MeasHasThisOther(any) != 0, c.measHas) << c.sentence;
        EXPECT_EQ(change.SkipOnCopyTo() != 0, c.skipOnCopyTo) << c.sentence;
        EXPECT_TRUE(change.SkipOnRelink()) << c.sentence << ": no list";
    }
}

TEST_F(Clefs, NextClefChangeIsFoundInsideTheMeasureThenInLaterMeasuresThatChangeTheClef) {
    PutCell(1, kTreble);
    PutCell(2, kTreble);
    PutCell(3, kBass);
    TaviClefChange start(nullptr, nullptr, 1, 1, 0);
    ASSERT_TRUE(start.Load());
    TaviClefChange next(nullptr, nullptr, 1, 1, -1);
    // The search starts from the change passed in: measure 2 has treble again and is passed over,
    // and bass in measure 3 is the first real change.
    ASSERT_TRUE(next.LoadNextClefChange(start));
    EXPECT_EQ(next.MeasNum(), 3) << "measure 2 repeats the clef";
    EXPECT_EQ(next.clef, kBass);
    TaviClefChange after(nullptr, nullptr, 1, 1, -1);
    EXPECT_FALSE(after.LoadNextClefChange(next)) << "nothing after the last change";

    ASSERT_TRUE(CommitChange(1, kAlto, 1024));
    // Loaded anew, because start was read while measure 1 still had a plain cell.
    TaviClefChange listStart(nullptr, nullptr, 1, 1, 0);
    ASSERT_TRUE(listStart.Load());
    // next still stands in measure 3 from the first search. It ends up in measure 1, so the
    // starting point comes from the argument and not from where the object was.
    ASSERT_TRUE(next.LoadNextClefChange(listStart));
    EXPECT_EQ(next.MeasNum(), 1);
    EXPECT_EQ(next.clef, kAlto);
    EXPECT_EQ(next.position, 1024);
}

TEST_F(Clefs, ACopiedClefCarriesIntoTheFollowingCellsUpToTheFirstList) {
    // The cells below reach measure 6, so they need this longer score; the fixture's document
    // member still names the one with three measures.
    const auto six = simhost::LoadScore({{"title", "Clefs over six measures"},
                                         {"staves", nlohmann::json::array({{{"id", 1}}, {{"id", 2}}})},
                                         {"measures", nlohmann::json::array({{{"time", "4/4"}},
                                                                             {{"time", "4/4"}},
                                                                             {{"time", "4/4"}},
                                                                             {{"time", "4/4"}},
                                                                             {{"time", "4/4"}},
                                                                             {{"time", "4/4"}}})}});
    ASSERT_TRUE(six) << six.error;
    PutCell(1, kBass);
    PutCell(4, kTreble);
    PutCell(5, kTreble);
    ASSERT_TRUE(CommitChange(5, kAlto, 1024));
    PutCell(6, kTreble);

    // Measures 1-3 (no clef change after measure 1's) copied onto 4-6: the bass clef runs to measure 6.
    TaviRegion from, to;
    // Each corner gives a staff, a measure and a position; 0x7FFFFFFF takes in the last measure up
    // to its end.
    const EREGION source{{0, 1, 1, 0}, {0, 1, 3, 0x7FFFFFFF}}, target{{0, 1, 4, 0}, {0, 1, 6, 0x7FFFFFFF}};
    from.Init(&source);
    to.Init(&target);
    ASSERT_TRUE(to.MoveFirstMeas(1)) << "the paste goes where the target's walk stands";
    TaviClefChange copied(&from, nullptr, 1, 1, 0);
    ASSERT_TRUE(copied.Load());
    TaviClefChange pasted(&to, nullptr, 1, 4, -1);
    // Bass is pasted into measure 4 and carried on into measure 5. There the list's first record
    // turns from treble to bass while alto at 1024 stays, and alto governs from that point, so
    // measure 6 keeps its own treble.
    ASSERT_TRUE(pasted.CopyMeasOtherAttributes(copied, 0, 0, 0));
    EXPECT_EQ(pasted.clef, kBass);
    EXPECT_EQ(pasted.position, 0);
    const TaviGfhold withList = Cell(5);
    ASSERT_TRUE(withList.Flag() & kGfholdClefList);
    EXPECT_EQ(List(utwobyte(withList.Clef())), (std::vector<std::pair<int, int>>{{kBass, 0}, {kAlto, 1024}}))
        << "the list's start clef takes the copied clef";
    EXPECT_EQ(Cell(6).Clef(), kTreble) << "the walk stops at the measure that has a list";
}

TEST_F(Clefs, SaveWritesTheDefinitionIntoTheArrayAndRefusesAnIndexOutsideIt) {
    TaviClefArrayRaw array;
    // InciSize turns the byte size of two definitions into the size the array counts in, so
    // indexes 0 and 1 are inside it.
    array.SetNewSize(array.InciSize(2 * sizeof(EDTClefDef2012)));
    array.Element(0).character = 38;
    array.Element(1).character = 63;
    ASSERT_TRUE(array.Create());

    TaviClef bass(1);
    bass.character = 0xE062;
    bass.middleCPos = 2;
    EXPECT_TRUE(bass.Save());
    TaviClefArrayRaw reread;
    ASSERT_TRUE(reread.Load());
    const ufourbyte second = reread.Element(1).character, first = reread.Element(0).character;
    EXPECT_EQ(second, 0xE062u);
    // The neighbouring definition is unchanged: Save writes its own element into the stored array
    // and keeps the rest.
    EXPECT_EQ(first, 38u);

    // As a signed 16-bit number 0x8000 is -32768, which a test against the upper bound alone would
    // let through.
    TaviClef outside(0x8000);
    EXPECT_FALSE(outside.Save());
    EXPECT_EQ(PendingText(), "Array element out of range");
    // A pending error stays until it is removed, so without this the next check would read the
    // text left by the first Save.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    // Index 2 is the first one past an array of two.
    TaviClef pastEnd(2);
    EXPECT_FALSE(pastEnd.Save());
    EXPECT_EQ(PendingText(), "Array element out of range");
}

TEST_F(Clefs, GClefIsToldByTheCharacterOfItsFont) {
    const utwobyte smufl = simhost::DocumentServices::Get().AddFont(document, u"Bravura");
    const utwobyte older = simhost::DocumentServices::Get().AddFont(document, u"Maestro");
    const std::filesystem::path folder =
        std::filesystem::path(Home()) / "Library/Application Support/SMuFL/Fonts/Bravura";
    std::filesystem::create_directories(folder);
    // What marks the font as SMuFL is this file in its folder; an empty object is enough. The
    // folder must exist first, since a stream does not create it, and the temporary stream closes
    // the file at the end of the statement.
    std::ofstream(folder / "Bravura.json") << "{}";
    struct Case {
        utwobyte font;
        ufourbyte character;
        bool gClef;
    };
    const Case cases[] = {
        {older, 38, true},     // an older font's G clef
        {older, 63, false},    // its F clef
        {smufl, 0xE050, true}, // a SMuFL G clef
        {smufl, 38, false},    // an older font's G clef code in a SMuFL font
        {older, 0xE050, false},
    };
    for (const Case& c : cases) {
        TaviClef clef(0);
        // The font is set together with the flag for a font of the clef's own, so the row's font
        // decides: character 38 is a G clef in one font and not in the other.
        clef.flags = kClefDefOwnFont;
        clef.fontID = c.font;
        clef.character = c.character;
        EXPECT_EQ(clef.IsGClef() != 0, c.gClef) << c.font << " " << c.character;
    }
}

} // namespace
