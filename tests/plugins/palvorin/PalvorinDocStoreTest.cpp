// The note-spacing lists kept in the document: option lists and their stored layout, ranges
// brought up to date at reading, the table of named lists (insertion, removal, deletion of a list
// and what that does to its parts), the assignment of lists to parts and the independence of the
// saved settings' records.
#include "DefinitionFixture.h"
#include "ScoreRecords.h"

#include "PalvorinDocStore.h"
#include "TroskListsDlg.h"

#include "ButtonUser.h"
#include "host/measure_numbers.h"
#include "markings/TaviDocumentSettings.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "score/TaviSelectedPartsList.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using simhost::Host;

// A bare plug-in object for the doc store classes to work on. It has no configuration data of its
// own. 21800 is also the id under which the tests look up stored option lists. SetSerial chooses
// which saved setting's records objects built with kPlugInSerial refer to.
class Owner : public Tavi {
public:
    Owner() : Tavi(nullptr, 21800, 0) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Palvorin"); }
    void SetSerial(utwobyte serial) { m_savedSettingSerial = serial; }
};

// Width and scaling are the same for every entry, so tests tell entries apart by duration, range,
// flags or region. A region of 0 leaves the entry tied to no region.
PalvorinOpts Entry(utwobyte first, utwobyte last, fourbyte duration = 1024, utwobyte flags = 0, twobyte region = 0) {
    PalvorinOpts entry{};
    entry.referenceDuration = duration;
    entry.referenceWidth = 144;
    entry.scaling = 16180;
    entry.firstMeas = first;
    entry.lastMeas = last;
    entry.region = region;
    entry.flags = flags;
    return entry;
}

// Copies at most 47 units into the 48-unit name. The entry starts zeroed, so even a cut name keeps
// its terminator. The factor 2 turns UTF-16 units into bytes.
PalvorinListType Named(utwobyte id, const std::u16string& name) {
    PalvorinListType entry{};
    entry.listID = id;
    std::memcpy(entry.name, name.c_str(), std::min(name.size(), size_t(47)) * 2);
    return entry;
}

// Makes a string object so that EXPECT_EQ compares characters and not addresses. The text must be
// terminated.
std::u16string Text(const eUniChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// Gives each test a twelve-measure document with three parts, and helpers that write records
// through the doc store classes themselves. Serial 0 is the default throughout.
class PalvorinDocStore : public definitions::DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        // The cache is static and outlives a test, so it is emptied before and after each one to
        // keep one document's records from turning up in the next.
        TaviDocumentSettings::g_docStoreCache.clear();
        TaviAlert::SetPresenter(&user);
        PutCategory(document, {4, 4, u"Tempo Alterations", {1, 12, 0}});
        for (int16_t measure = 1; measure <= 12; ++measure)
            score_records::PutMeasure(document, measure, score_records::Measure());
        // The score size must match the measures just stored: whole-piece entries take their last
        // measure from it.
        Host::Get().SetScoreSize(document, 1, 12);
        // The order of creation matters: the assignment test below names these parts by the ids 1,
        // 2 and 3. Part 0 is the score.
        flute = Host::Get().AddPart(document, "Flute");
        oboe = Host::Get().AddPart(document, "Oboe");
        horn = Host::Get().AddPart(document, "Horn");
    }
    void TearDown() override {
        // The presenter is a member of this fixture, so the global pointer to it must be dropped
        // before the fixture goes away.
        TaviAlert::SetPresenter(nullptr);
        TaviDocumentSettings::g_docStoreCache.clear();
        DefinitionTest::TearDown();
    }

    // The assignment stored for a part, -1 when it has no record.
    int Assigned(twobyte part, utwobyte serial = 0) {
        DocStorePartListMapPtr assignment(&owner, serial, part);
        // Keeps two cases apart: 0 is a record that names the default list, -1 is no record at
        // all.
        return assignment.GetFromDoc() ? assignment.Value() : -1;
    }
    void Assign(twobyte part, utwobyte listID, utwobyte serial = 0) {
        DocStorePartListMapPtr assignment(&owner, serial, part);
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(assignment.SetValue(listID));
        ASSERT_TRUE(assignment.PutToDoc());
    }
    // A table of the given lists, stored for serial.
    void StoreTable(const std::vector<PalvorinListType>& lists, twobyte lastID, utwobyte serial = 0) {
        // The first insertion gives the table its buffer, so lists must not be empty: the header
        // is written right after the loop. Position -1 appends, which keeps the order of the
        // vector.
        DocStoreListTypePtr table(&owner, serial);
        for (const PalvorinListType& list : lists)
            table.InsertItem(list, -1);
        table.GetHeader()->lastListID = lastID;
        ASSERT_TRUE(table.PutToDoc());
    }
    void StoreList(utwobyte listID, const std::vector<PalvorinOpts>& entries, utwobyte serial = 0) {
        // One object is built from the entries, the other from the serial and list id that form
        // the record's key. Assigning through the base class copies the variable-length contents
        // alone, so keyed still has its own key when it is stored.
        DocStorePalvorinOptsPtr list(&owner, entries.data(), twobyte(entries.size()));
        DocStorePalvorinOptsPtr keyed(&owner, serial, listID);
        static_cast<TaviVarLenStruct<DocStorePalvorinOptsHeader>&>(keyed) = list;
        ASSERT_TRUE(keyed.PutToDoc());
    }

    ButtonUser user;
    Owner owner;
    twobyte flute = 0, oboe = 0, horn = 0;
};

// Without any record, the current part falls back to list 0. A failed read still leaves an object
// that can be asked for its count. The default list has no entry in the table, hence index -1, and
// its name comes from a string resource.
TEST_F(PalvorinDocStore, NewDocumentUsesTheEmptyDefaultList) {
    EXPECT_EQ(DocStorePalvorinOptsPtr::GetListIDForCurrentPart(&owner), 0);
    DocStorePalvorinOptsPtr list(&owner, DocStorePalvorinOptsPtr::kPlugInSerial,
                                 DocStorePalvorinOptsPtr::kCurrentPartList);
    EXPECT_FALSE(list.GetFromDoc());
    EXPECT_EQ(list.Count(), 0);
    DocStoreListTypePtr table(&owner, 0);
    EXPECT_EQ(table.GetFromDoc(), 0u);
    EXPECT_EQ(table.IndexOfList(0), -1);
    eUniChar16 name[64], expected[64];
    TaviUtil::ZEPH_GetUtf16StringFromID(expected, 64, DocStoreListTypePtr::kDefaultListStringID);
    EXPECT_EQ(Text(table.Name(0, name, 64)), Text(expected));
}

TEST_F(PalvorinDocStore, OptionListIsStoredInItsLayout) {
    StoreList(3, {Entry(1, 4, 512), Entry(5, 8, 2048, PalvorinOpts::kShortestBeat)}, 2);
    // Key: list 3, serial 2.
    std::vector<uint8_t> bytes(8 + 48);
    // The key is the list id in the upper 16 bits plus the serial plus one: list 3 with serial 2
    // gives (3 << 16) + 3. The size is an 8-byte header and two entries of 24 bytes, 56 in all.
    ASSERT_EQ(TaviDocumentSettings::GetDocSettings(21800, (3u << 16) + 3, bytes.data(), bytes.size()), 56u);
    EXPECT_EQ(bytes[0], 8); // header size
    EXPECT_EQ(bytes[6], 2); // entry count
    EXPECT_EQ(bytes[8], 0); // 512 little-endian
    EXPECT_EQ(bytes[9], 2);
    EXPECT_EQ(bytes[8 + 24 + 12], 5); // second entry's first measure
    EXPECT_EQ(bytes[8 + 24 + 18], 1); // its flags

    DocStorePalvorinOptsPtr read(&owner, utwobyte(2), utwobyte(3));
    ASSERT_TRUE(read.GetFromDoc());
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Items()[1].referenceDuration, 2048);
    EXPECT_EQ(read.Items()[1].lastMeas, 8);
}

TEST_F(PalvorinDocStore, RangesAreBroughtUpToDateAtReading) {
    // Region 2 runs from measure 5 up to, but not including, its endMeas of 10, so an entry tied
    // to it must read as 5 to 9.
    score_records::Put(document, tag::MeasNumberRegion, score_records::Key(2), [] {
        EDTMeasNumberRegion25_4 region{};
        region.startMeas = 5;
        region.endMeas = 10;
        return region;
    }());
    // The first two stored ranges are wrong on purpose, so the expected values can only come from
    // the recalculation. The third names region 9, which has no record, and keeps its stored 6 to
    // 7.
    StoreList(0, {Entry(3, 4, 1024, PalvorinOpts::kWholePiece), Entry(1, 2, 1024, 0, 2), Entry(6, 7, 1024, 0, 9)});
    // The casts keep a literal 0 from also matching the constructor that takes a pointer to
    // entries.
    DocStorePalvorinOptsPtr list(&owner, utwobyte(0), utwobyte(0));
    ASSERT_TRUE(list.GetFromDoc());
    struct Row {
        utwobyte first, last;
    };
    const Row expected[] = {{1, 12}, {5, 9}, {6, 7}}; // whole piece; region 2; region 9 is gone
    for (twobyte i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Items()[i].firstMeas, expected[i].first) << i;
        EXPECT_EQ(list.Items()[i].lastMeas, expected[i].last) << i;
    }
    // The document grows: the whole-piece entry follows it.
    for (int16_t measure = 13; measure <= 20; ++measure)
        score_records::PutMeasure(document, measure, score_records::Measure());
    Host::Get().SetScoreSize(document, 1, 20);
    // The stored list has not changed, but reading it again into the same object works out the
    // range anew from the present score size.
    ASSERT_TRUE(list.GetFromDoc());
    EXPECT_EQ(list.Items()[0].lastMeas, 20);
}

TEST_F(PalvorinDocStore, TableEntriesAreInsertedAndRemovedByPosition) {
    struct Step {
        bool insert;
        twobyte position; // insertion position or removal index
        utwobyte id;
        std::vector<utwobyte> after;
    };
    // The steps build on one another, so their order counts. Inserting at -1 or past the end (7 in
    // a table of two) appends. Removing at -1 or at an index equal to the count (4 in a table of
    // four) does nothing.
    const Step steps[] = {
        {true, -1, 1, {1}},          {true, 0, 2, {2, 1}},         {true, 7, 3, {2, 1, 3}},  {true, 1, 4, {2, 4, 1, 3}},
        {false, 4, 0, {2, 4, 1, 3}}, {false, -1, 0, {2, 4, 1, 3}}, {false, 1, 0, {2, 1, 3}}, {false, 2, 0, {2, 1}},
    };
    DocStoreListTypePtr table(&owner, 0);
    for (const Step& step : steps) {
        if (step.insert)
            table.InsertItem(Named(step.id, u"L"), step.position);
        else
            table.RemoveItem(step.position);
        std::vector<utwobyte> ids;
        for (twobyte i = 0; i < table.Count(); ++i)
            ids.push_back(table.Items()[i].listID);
        EXPECT_EQ(ids, step.after) << step.insert << " " << step.position;
        // The buffer follows the count exactly: a 10-byte header and 106 bytes a list, so four
        // lists take 434 bytes.
        EXPECT_EQ(table.GetSize(), 10u + 106u * step.after.size());
    }
}

TEST_F(PalvorinDocStore, StoredCountIsHeldToTheBytesPresent) {
    // A table that claims 50 entries but holds two, and a name without terminator.
    std::vector<uint8_t> bytes(10 + 2 * 106, 0);
    bytes[8] = 50;
    bytes[10] = 1;
    for (size_t unit = 0; unit < 48; ++unit)
        bytes[10 + 10 + 2 * unit] = 'x';
    bytes[116] = 2;
    // Tables are stored under 21802, not 21800, and keyed by the serial plus one.
    ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(&owner, 21802, 1, bytes.data(), bytes.size()));
    DocStoreListTypePtr table(&owner, 0);
    ASSERT_GT(table.GetFromDoc(), 0u);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.IndexOfList(2), 1);
    eUniChar16 name[100];
    // The name fills its 48 units to the end of the entry. Reading on for a terminator would take
    // the id of list 2 as a 49th character.
    EXPECT_EQ(Text(table.Name(1, name, 100)), std::u16string(48, u'x'));
}

TEST_F(PalvorinDocStore, DeletingListsRetiresThemAndFreesTheirParts) {
    StoreTable({Named(1, u"Slow"), Named(2, u"Fast")}, 2);
    StoreList(1, {Entry(1, 4)});
    StoreList(2, {Entry(5, 8)});
    Assign(flute, 1);
    Assign(oboe, 2);
    Assign(horn, 1);

    DocStoreListTypePtr table(&owner, 0);
    ASSERT_GT(table.GetFromDoc(), 0u);
    // One call has three effects, checked below: the table entry goes, the option list's own
    // record goes, and the parts that used the list are set to 0.
    table.DeleteList(1);
    EXPECT_EQ(table.IndexOfList(1), -1);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.GetHeader()->lastListID, 2); // ids are not given out again while the table holds lists
    // With a null buffer the call only reports the stored size, so 0 means that the record is
    // gone.
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(21800, (1u << 16) + 1, nullptr, 0), 0u);
    EXPECT_GT(TaviDocumentSettings::GetDocSettings(21800, (2u << 16) + 1, nullptr, 0), 0u);
    EXPECT_EQ(Assigned(flute), 0);
    EXPECT_EQ(Assigned(oboe), 2);
    EXPECT_EQ(Assigned(horn), 0);

    table.DeleteList(7); // not in the table: nothing
    EXPECT_EQ(table.Count(), 1);
    table.DeleteList(2);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.GetHeader()->lastListID, 0); // the next new list is id 1 again
    EXPECT_EQ(Assigned(oboe), 0);
}

// A part without a record already uses the default list, so assigning that list to it succeeds
// without writing anything. Only the flute, which has a record, gets a stored 0.
TEST_F(PalvorinDocStore, DefaultListIsWrittenOnlyOverAnAssignment) {
    Assign(flute, 3);
    const PalvorinListType defaultList{};
    EXPECT_TRUE(defaultList.AssignToPart(&owner, flute, 0));
    EXPECT_TRUE(defaultList.AssignToPart(&owner, oboe, 0));
    EXPECT_EQ(Assigned(flute), 0);
    EXPECT_EQ(Assigned(oboe), -1);
}

TEST_F(PalvorinDocStore, ListsAreAssignedToSetsOfParts) {
    struct Row {
        utwobyte list;
        std::vector<twobyte> parts;
        twobyte keepOthers;
        std::vector<int> expected; // flute, oboe, horn
    };
    // Each row starts from flute 1, oboe 2, horn 1, and the parts are given by id. With keepOthers
    // 0, a part that had the list but is not in the set falls back to 0, as the oboe does in the
    // first row. With 1 it stays, as in the second.
    const Row rows[] = {
        {2, {1, 3}, 0, {2, 0, 2}},    // oboe had list 2: unassigned first
        {2, {1}, 1, {2, 2, 1}},       // others kept
        {9, {1, 2, 3}, 0, {1, 2, 1}}, // not in the table: nothing changes
        {0, {3}, 0, {1, 2, 0}},       // the default list
    };
    for (const Row& row : rows) {
        Assign(flute, 1);
        Assign(oboe, 2);
        Assign(horn, 1);
        StoreTable({Named(1, u"A"), Named(2, u"B")}, 2);
        DocStoreListTypePtr table(&owner, 0);
        ASSERT_GT(table.GetFromDoc(), 0u);
        TaviSelectedPartsList parts;
        for (const twobyte part : row.parts)
            parts.Add(part);
        // The result is true even for list 9, which the table lacks: an unknown list is not an
        // error.
        EXPECT_TRUE(table.AssignToParts(row.list, parts, row.keepOthers));
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((std::vector<int>{Assigned(flute), Assigned(oboe), Assigned(horn)}), row.expected) << row.list;
        // Clean up the table for the next row.
        DocStoreListTypePtr reset(&owner, 0);
        reset.DeleteFromDoc();
    }
}

TEST_F(PalvorinDocStore, AssigningWithoutATableLeavesAMemoryError) {
    // This table was neither read nor filled, so it has no buffer. The call fails even for list 0,
    // and no assignment is written.
    DocStoreListTypePtr table(&owner, 0);
    TaviSelectedPartsList parts;
    parts.Add(flute);
    EXPECT_FALSE(table.AssignToParts(0, parts, 0));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29991);
    EXPECT_EQ(Assigned(flute), -1);
}

TEST_F(PalvorinDocStore, PartsOfAListAreGathered) {
    Assign(flute, 1);
    Assign(oboe, 2);
    Assign(horn, 1);
    Assign(oboe, 1, 5); // another serial's
    DocStorePartListMapCollection assignments(&owner, 0);
    ASSERT_TRUE(assignments.GetFromDoc());
    TaviSelectedPartsList parts;
    // A part put in beforehand must vanish: the call replaces the selection and does not add to
    // it.
    parts.Add(7);
    assignments.InitializeSelectedParts(parts, 1);
    EXPECT_EQ(std::vector<twobyte>(parts.Parts().begin(), parts.Parts().end()), (std::vector<twobyte>{flute, horn}));
}

TEST_F(PalvorinDocStore, ListRowsNameTheirAssignedParts) {
    // List 1 has the score, the flute and the oboe (as many ids as there are parts, but not every
    // part), list 2 no part; the horn's record says "default list", which a row never names.
    Assign(0, 1);
    Assign(flute, 1);
    Assign(oboe, 1);
    Assign(horn, 0);
    // The horn must not show up in the row of list 2, because the rows are built for serial 0.
    Assign(horn, 2, 1); // another saved setting's assignment
    const TroskListsType rows(3, &owner, 0);
    struct Row {
        PalvorinListType entry;
        std::u16string text;
    };
    const Row table[] = {
        {Named(1, u"Slow"), u"Slow [Score, Flute, Oboe]"},
        {Named(2, u"Fast"), u"Fast"},
        {Named(0, u"Default"), u"Default"},
    };
    for (const Row& row : table) {
        eUniChar16 text[128] = {};
        rows.GetItemString({TroskListsInfo::kUnchanged, row.entry}, text, std::size(text));
        EXPECT_EQ(Text(text), row.text);
    }
}

TEST_F(PalvorinDocStore, SavedSettingsKeepTheirOwnRecords) {
    owner.SetSerial(1);
    StoreTable({Named(1, u"One")}, 1, 1);
    StoreList(1, {Entry(1, 2)}, 1);
    Assign(0, 1, 1);
    owner.SetSerial(2);
    StoreTable({Named(1, u"Two"), Named(2, u"Three")}, 2, 2);
    // Both serials use list id 1 with different contents. The numbers of lists and of entries
    // equal the serial, so the loop below can use the serial as the expected count.
    StoreList(1, {Entry(3, 4), Entry(5, 6)}, 2);

    for (const utwobyte serial : {utwobyte(1), utwobyte(2)}) {
        owner.SetSerial(serial);
        DocStoreListTypePtr table(&owner, serial);
        ASSERT_GT(table.GetFromDoc(), 0u);
        EXPECT_EQ(table.Count(), serial);
        // kPlugInSerial takes the serial from the owner, so this read depends on the SetSerial
        // call above, while the table is given its serial directly.
        DocStorePalvorinOptsPtr list(&owner, DocStorePalvorinOptsPtr::kPlugInSerial, 1);
        ASSERT_TRUE(list.GetFromDoc());
        EXPECT_EQ(list.Count(), serial);
        // The score is assigned list 1 only under serial 1.
        EXPECT_EQ(DocStorePalvorinOptsPtr::GetListIDForCurrentPart(&owner), serial == 1 ? 1 : 0);
    }
}

TEST_F(PalvorinDocStore, ListEditsAreAppliedToTheTable) {
    StoreTable({Named(1, u"One"), Named(2, u"Two"), Named(3, u"Three")}, 3);
    StoreList(2, {Entry(1, 4)});
    Assign(oboe, 2);
    DocStoreListTypePtr table(&owner, 0);
    ASSERT_GT(table.GetFromDoc(), 0u);

    // Deletions come in a tracker of their own and are applied first; the other tracker holds the
    // rows that remain.
    TroskListsTracker deleted;
    deleted.infos.push_back({TroskListsInfo::kDelete, Named(2, u"Two")});
    TroskListsTracker rows;
    rows.infos = {{TroskListsInfo::kUnchanged, Named(0, u"Default")},
                  {TroskListsInfo::kRename, Named(1, u"Uno")},
                  {TroskListsInfo::kUnchanged, Named(3, u"Three")},
                  {TroskListsInfo::kAdd, Named(PalvorinListType::kNotStored, u"Four")},
                  {TroskListsInfo::kAdd, Named(PalvorinListType::kNotStored, u"Five")}};
    // An index into infos, not a list id. Row 4 is the new list "Five", and Process hands back the
    // id it was given in resultID. With 3 as the last id, the two new lists get 4 and 5, and the
    // freed 2 is not used again.
    rows.selected = 4;
    ASSERT_TRUE(deleted.Process(table));
    ASSERT_TRUE(rows.Process(table));

    // List 2 is gone with its option list and its part; the new lists take the ids after the last.
    std::vector<utwobyte> ids;
    for (twobyte i = 0; i < table.Count(); ++i)
        ids.push_back(table.Items()[i].listID);
    EXPECT_EQ(ids, (std::vector<utwobyte>{1, 3, 4, 5}));
    EXPECT_EQ(table.GetHeader()->lastListID, 5);
    EXPECT_EQ(rows.resultID, 5);
    eUniChar16 name[64];
    EXPECT_EQ(Text(table.Name(1, name, 64)), u"Uno");
    EXPECT_EQ(Text(table.Name(5, name, 64)), u"Five");
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(21800, (2u << 16) + 1, nullptr, 0), 0u);
    EXPECT_EQ(Assigned(oboe), 0);

    // Without a table buffer nothing is applied and the memory error is left.
    DocStoreListTypePtr missing(&owner, 9);
    EXPECT_FALSE(rows.Process(missing));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29991);
}

TEST_F(PalvorinDocStore, NewListIdsStayClearOfStoredOnes) {
    struct Row {
        twobyte lastID;
        std::vector<utwobyte> stored;
        utwobyte expected; // 0: no id is left, nothing is added
    };
    // The expected id is one more than the larger of the counter and the highest stored id:
    // counter 1 with lists 1 and 5 gives 6. 0x7FFF is the last id that can be given out.
    const Row rows[] = {
        {2, {1, 2}, 3},        {1, {1, 5}, 6}, // the counter is behind the table: the stored list 5 keeps its id alone
        {0x7FFE, {1}, 0x7FFF}, {0x7FFF, {1}, 0}, // the next id would mean "the current part's list"
        {-1, {1}, 0},
    };
    for (const Row& row : rows) {
        // The exception is static and would carry over from a failed row. Clearing it here makes
        // the check below prove that this row raised its own.
        delete Tavi::pException;
        Tavi::pException = nullptr;
        DocStoreListTypePtr table(&owner, 0);
        for (const utwobyte id : row.stored)
            table.InsertItem(Named(id, u"L"), -1);
        table.GetHeader()->lastListID = row.lastID;
        TroskListsTracker added;
        added.infos = {{TroskListsInfo::kAdd, Named(PalvorinListType::kNotStored, u"New")}};
        added.selected = 0;
        const tbool processed = added.Process(table);
        EXPECT_EQ(processed != 0, row.expected != 0) << row.lastID;
        if (!processed) {
            // A refused addition must leave the stored lists as they were.
            EXPECT_EQ(table.Count(), twobyte(row.stored.size())) << row.lastID;
            // The cast gives null both when no exception was left and when it is of another kind,
            // so this one check covers both.
            EXPECT_NE(dynamic_cast<const TaviAppError*>(Tavi::pException), nullptr) << row.lastID;
            continue;
        }
        ASSERT_EQ(table.Count(), twobyte(row.stored.size() + 1)) << row.lastID;
        EXPECT_EQ(table.Items()[table.Count() - 1].listID, row.expected) << row.lastID;
        // The counter moves up to the new id, even when it lagged behind the table: in the second
        // row it goes from 1 to 6.
        EXPECT_EQ(utwobyte(table.GetHeader()->lastListID), row.expected) << row.lastID;
        EXPECT_EQ(added.resultID, row.expected) << row.lastID;
    }
}

} // namespace
