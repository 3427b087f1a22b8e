// The record wrapper against the host's record store: what Commit decides, loads and walks, and
// the errors that wrong use and refused host calls leave behind.
#include "WrapperTestSupport.h"

#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"

#include <functional>

using namespace wrapper_test;

namespace {

// ---- Commit ----

struct CommitCase {
    const char* name;
    tbool keepIfEmpty;
    bool empty;
    // When set, the record is stored as (1, 2, 3) and loaded before its bytes are replaced.
    bool loaded;
    std::vector<std::string> calls; // record functions Commit asks of the host
    bool existsAfter;               // record (1, 0) exists afterwards
    Bytes storedAfter;              // its bytes when it exists
    // What WasCreated answers after the commit: 1 in the rows that call FX_CreateEData, 0 in the
    // others.
    tbool createdFlag;
};

// The eight rows cover every combination of keepIfEmpty, empty and loaded. Loaded chooses between
// save and create; empty without keepIfEmpty turns these into delete and nothing.
const CommitCase kCommitCases[] = {
    {"empty, never loaded: nothing written", 0, true, false, {}, false, {}, 0},
    {"empty, loaded: deleted", 0, true, true, {"FX_DeleteEData"}, false, {}, 0},
    {"filled, loaded: saved", 0, false, true, {"FX_SaveEData"}, true, BytesOf(4, 5, 6), 0},
    {"filled, new: created and read back",
     0,
     false,
     false,
     {"FX_CreateEData", "FX_LoadEData"},
     true,
     BytesOf(4, 5, 6),
     1},
    {"keep empty, loaded: zeros saved", 1, true, true, {"FX_SaveEData"}, true, BytesOf(0, 0, 0), 0},
    {"keep empty, new: zeros created", 1, true, false, {"FX_CreateEData", "FX_LoadEData"}, true, BytesOf(0, 0, 0), 1},
    {"keep, filled, loaded: saved", 1, false, true, {"FX_SaveEData"}, true, BytesOf(4, 5, 6), 0},
    {"keep, filled, new: created", 1, false, false, {"FX_CreateEData", "FX_LoadEData"}, true, BytesOf(4, 5, 6), 1},
};

// Checks each row by the host calls made and by what is stored afterwards, since a right result
// reached through the wrong call would still be a fault.
TEST_F(WrapperTest, CommitDecidesBetweenDeleteSaveAndCreate) {
    for (const CommitCase& row : kCommitCases) {
        SCOPED_TRACE(row.name);
        // Record (1, 0) must not survive from the row before, or the rows for new records would
        // find their key occupied.
        Host::Get().CloseDocument(document);
        document = Host::Get().NewDocument("Commit");
        OtherRecord record(1, 0);
        if (row.loaded) {
            Put(kOtherTag, Id(1, 0), BytesOf(1, 2, 3));
            ASSERT_TRUE(record.Load());
        }
        record.SetKeepIfEmpty(row.keepIfEmpty);
        // Set after the load, so the buffer differs from the stored (1, 2, 3) and a save can be
        // told from no write at all.
        if (row.empty)
            SetBytes(record, 0, 0, 0);
        else
            SetBytes(record, 4, 5, 6);
        // Loading has already called the host; clearing the log leaves the calls made by Commit.
        Host::Get().ClearCallLog();

        // Writing nothing for an empty new record counts as success as well.
        EXPECT_EQ(record.Commit(), 1);
        EXPECT_EQ(RecordCalls(), row.calls);
        const auto stored = Get(kOtherTag, Id(1, 0));
        EXPECT_EQ(stored.has_value(), row.existsAfter);
        // EXPECT_EQ does not stop the test, so stored may still be empty here and must be checked
        // before it is dereferenced.
        if (row.existsAfter && stored) {
            EXPECT_EQ(*stored, row.storedAfter);
        }
        EXPECT_EQ(record.WasCreated(), row.createdFlag);
        EXPECT_EQ(Tavi::pException, nullptr);
    }
}

// Zeroed bytes make the commit delete (3, 0). The host then closes the gap: the record that was
// (3, 1) is found at (3, 0), so incidences read earlier may no longer be right.
TEST_F(WrapperTest, DeleteByCommitLeavesTheWrapperNewAndLaterIncidencesMoveDown) {
    Put(kOtherTag, Id(3, 0), BytesOf(1, 1, 1));
    Put(kOtherTag, Id(3, 1), BytesOf(2, 2, 2));
    OtherRecord record(3, 0);
    ASSERT_TRUE(record.Load());
    SetBytes(record, 0, 0, 0);
    ASSERT_TRUE(record.Commit());
    EXPECT_TRUE(record.IsNew());
    EXPECT_FALSE(record.IsLoaded());
    EXPECT_EQ(Get(kOtherTag, Id(3, 0)), BytesOf(2, 2, 2));
    EXPECT_FALSE(Get(kOtherTag, Id(3, 1)));
}

TEST_F(WrapperTest, CreateAppendsAndTakesTheKeyTheHostAssigned) {
    Put(kOtherTag, Id(2, 0), BytesOf(1, 1, 1));
    // Incidence -1 leaves the choice to the host, which appends after (2, 0) and gives 1.
    OtherRecord appended(2, -1);
    SetBytes(appended, 7, 7, 7);
    ASSERT_TRUE(appended.Commit());
    EXPECT_EQ(appended.GetInci(), 1);
    EXPECT_EQ(Get(kOtherTag, Id(2, 1)), BytesOf(7, 7, 7));

    OtherRecord numbered(0, 0);
    // InitNew(0) asks for a new number. Number 2 is the highest stored, so the create yields 3,
    // and the wrapper takes that key over.
    numbered.InitNew(0);
    SetBytes(numbered, 8, 8, 8);
    ASSERT_TRUE(numbered.Commit());
    EXPECT_EQ(numbered.GetCmper1(), 3) << "one above the highest number in use";
    EXPECT_EQ(Get(kOtherTag, Id(3, 0)), BytesOf(8, 8, 8));
    EXPECT_TRUE(numbered.IsLoaded());
}

TEST_F(WrapperTest, SaveWithIncidenceMinusOneTakesTheIncidenceTheHostAssigned) {
    Put(kOtherTag, Id(5, 0), BytesOf(1, 1, 1));
    Put(kOtherTag, Id(5, 1), BytesOf(2, 2, 2));
    OtherRecord record(5, 0);
    ASSERT_TRUE(record.Load());
    // With -1 the save does not overwrite the record that was loaded. Incidences 0 and 1 are
    // taken, so the bytes go to a new incidence 2 and (5, 0) keeps its own.
    record.SetInci(-1);
    SetBytes(record, 9, 9, 9);
    ASSERT_TRUE(record.Save());
    EXPECT_EQ(record.GetInci(), 2);
    EXPECT_EQ(Get(kOtherTag, Id(5, 2)), BytesOf(9, 9, 9));
    EXPECT_EQ(Get(kOtherTag, Id(5, 0)), BytesOf(1, 1, 1));
}

TEST_F(WrapperTest, LoadOnALoadedWrapperDoesNotReadAgain) {
    Put(kOtherTag, Id(1, 0), BytesOf(1, 2, 3));
    OtherRecord record(1, 0);
    ASSERT_TRUE(record.Load());
    // Changes the store behind the wrapper's back; a wrapper that still answers 1 has not read
    // again.
    Put(kOtherTag, Id(1, 0), BytesOf(9, 9, 9));
    Host::Get().ClearCallLog();
    EXPECT_TRUE(record.Load());
    EXPECT_TRUE(RecordCalls().empty());
    EXPECT_EQ(ValueOf(record).a, 1);
    // Clearing the loaded mark is what makes the next Load go to the host and pick up the 9.
    record.SetLoaded(0);
    EXPECT_TRUE(record.Load());
    EXPECT_EQ(ValueOf(record).a, 9);
}

TEST_F(WrapperTest, LoadInCurrentDocumentReadsAsLoadDoesWithoutAskingWhichDocumentIsCurrent) {
    Put(kOtherTag, Id(1, 0), BytesOf(1, 2, 3));
    OtherRecord record(1, 0);
    Host::Get().ClearCallLog();
    ASSERT_TRUE(record.LoadInCurrentDocument(document));
    EXPECT_EQ(ValueOf(record).a, 1);
    EXPECT_EQ(record.GetDocumentID(), document);
    std::vector<std::string> calls;
    // Collects the whole call log, not just the record calls, so a question about the current
    // document would show up as an extra entry.
    for (const auto& call : Host::Get().CallLog())
        calls.push_back(std::string(call.function));
    EXPECT_EQ(calls, std::vector<std::string>{"FX_LoadEData"});
    Put(kOtherTag, Id(1, 0), BytesOf(9, 9, 9));
    EXPECT_TRUE(record.LoadInCurrentDocument(document));
    EXPECT_EQ(ValueOf(record).a, 1) << "a loaded wrapper is not read again";
    OtherRecord missing(2, 0);
    EXPECT_FALSE(missing.LoadInCurrentDocument(document));
}

// Load looks in the current document, whereas LoadWithDocumentSwitch goes to the document set on
// the wrapper and makes the earlier one current again afterwards.
TEST_F(WrapperTest, LoadTakesTheCurrentDocumentAndDocumentSwitchRestoresIt) {
    const twobyte other = Host::Get().NewDocument("Other");
    Put(kOtherTag, Id(1, 0), BytesOf(5, 5, 5), other);
    Host::Get().SetCurrentDocument(document);
    OtherRecord record(1, 0);
    EXPECT_FALSE(record.Load()) << "the record is in the other document";
    record.SetDocumentID(other);
    EXPECT_TRUE(record.LoadWithDocumentSwitch());
    EXPECT_EQ(ValueOf(record).a, 5);
    EXPECT_EQ(Host::Get().CurrentDocument(), document);
    EXPECT_EQ(record.GetDocumentID(), other);
}

// ---- Walks ----

TEST_F(WrapperTest, WalksVisitRecordsInKeyOrderFromTheZeroAndTheNewRecordKeys) {
    // Stored out of key order, so a sorted walk cannot be the mere order of insertion. The first
    // two words repeat the key for the check further down.
    for (const EDataID& id : {Id(7, 0), Id(2, 1), Id(2, 0), Id(0, 0), Id(0xFFFE, 3)})
        Put(kOtherTag, id, BytesOf(id.word[0], id.word[1], 0));
    const std::vector<std::pair<int, int>> all = {{0, 0}, {2, 0}, {2, 1}, {7, 0}, {0xFFFE, 3}};

    OtherRecord record(0, 0);
    record.InitZero();
    std::vector<std::pair<int, int>> fromZero;
    while (record.LoadNext())
        fromZero.emplace_back(record.GetCmper1(), record.GetInci());
    EXPECT_EQ(fromZero, (std::vector<std::pair<int, int>>(all.begin() + 1, all.end())))
        << "a next-walk is strictly after the key it starts from";
    EXPECT_TRUE(record.IsNew());
    EXPECT_FALSE(record.IsLoaded());

    // The walk from this key does reach (0, 0), unlike the one from InitZero, so it is the start
    // to use for visiting all records.
    record.InitNew(-1);
    std::vector<std::pair<int, int>> fromNew;
    while (record.LoadNext()) {
        fromNew.emplace_back(record.GetCmper1(), record.GetInci());
        // The first word was stored equal to the number, so this shows that bytes and key belong
        // to the same record.
        EXPECT_EQ(ValueOf(record).a, record.GetCmper1());
    }
    EXPECT_EQ(fromNew, all);
}

// The second word outranks the incidence: (1, 2, 1) comes before (1, 9, 0), although its incidence
// is higher.
TEST_F(WrapperTest, DetailWalkOrdersByBothWordsThenIncidence) {
    for (const EDataID& id : {Id(2, 1, 0), Id(1, 9, 0), Id(1, 2, 1), Id(1, 2, 0)})
        Put(kDetailTag, id, BytesOf(1, 1, 1));
    DetailRecord record(0, 0, 0);
    record.InitNew(-1);
    std::vector<std::vector<int>> keys;
    while (record.LoadNext())
        keys.push_back({record.GetCmper1(), record.GetCmper2(), record.GetInci()});
    EXPECT_EQ(keys, (std::vector<std::vector<int>>{{1, 2, 0}, {1, 2, 1}, {1, 9, 0}, {2, 1, 0}}));
}

// The last incidence is accepted only if its record has the wrapper's own key. Otherwise the call
// fails, keeps the key it was given and leaves the wrapper new.
TEST_F(WrapperTest, LoadLastInciTakesOnlyAnIncidenceOfItsOwnKey) {
    Put(kOtherTag, Id(4, 0), BytesOf(1, 0, 0));
    Put(kOtherTag, Id(4, 1), BytesOf(2, 0, 0));
    Put(kOtherTag, Id(4, 2), BytesOf(3, 0, 0));
    Put(kDetailTag, Id(4, 1, 0), BytesOf(1, 0, 0));

    OtherRecord withRecords(4, 0);
    EXPECT_TRUE(withRecords.LoadLastInci());
    EXPECT_EQ(withRecords.GetInci(), 2);
    EXPECT_EQ(ValueOf(withRecords).a, 3);

    OtherRecord without(6, 0);
    EXPECT_FALSE(without.LoadLastInci()) << "record 4 lies before 6 but is not an incidence of 6";
    EXPECT_EQ(without.GetCmper1(), 6);
    EXPECT_TRUE(without.IsNew());
    EXPECT_FALSE(without.IsLoaded());

    DetailRecord otherCmper2(4, 3, 0);
    EXPECT_FALSE(otherCmper2.LoadLastInci()) << "(4, 1) precedes (5, 3) but is another detail key";
    EXPECT_EQ(otherCmper2.GetCmper2(), 3);
    DetailRecord sameKey(4, 1, 0);
    EXPECT_TRUE(sameKey.LoadLastInci());
    EXPECT_EQ(sameKey.GetInci(), 0);
}

// LoadLast goes to the highest key, (9, 1). LoadPrevCmper1(9) then skips both incidences of 9 and
// reaches 2; nothing lies below 2, so the next call fails.
TEST_F(WrapperTest, LoadLastAndLoadPrevCmper1WalkBackFromANumber) {
    Put(kOtherTag, Id(2, 0), BytesOf(2, 0, 0));
    Put(kOtherTag, Id(9, 0), BytesOf(9, 0, 0));
    Put(kOtherTag, Id(9, 1), BytesOf(9, 1, 0));
    OtherRecord record(0, 0);
    EXPECT_TRUE(record.LoadLast());
    EXPECT_EQ(record.GetCmper1(), 9);
    EXPECT_EQ(record.GetInci(), 1);
    EXPECT_TRUE(record.LoadPrevCmper1(9));
    EXPECT_EQ(record.GetCmper1(), 2);
    EXPECT_FALSE(record.LoadPrevCmper1(2));
    EXPECT_TRUE(record.IsNew());
}

// Running past the last incidence leaves the wrapper new, yet it can still be used: LoadInci(0)
// reads the first incidence again.
TEST_F(WrapperTest, LoadNextInciStepsThroughIncidencesAndEndsNew) {
    Put(kOtherTag, Id(3, 0), BytesOf(1, 0, 0));
    Put(kOtherTag, Id(3, 1), BytesOf(2, 0, 0));
    OtherRecord record(3, 0);
    ASSERT_TRUE(record.Load());
    EXPECT_TRUE(record.LoadNextInci());
    EXPECT_EQ(ValueOf(record).a, 2);
    EXPECT_FALSE(record.LoadNextInci());
    EXPECT_TRUE(record.IsNew());
    EXPECT_TRUE(record.LoadInci(0));
    EXPECT_EQ(ValueOf(record).a, 1);
}

// ---- Errors ----

struct ErrorCase {
    const char* name;
    // Receives the document the row starts in, which some rows need for building a cache after
    // they have opened another one.
    std::function<tbool(twobyte document)> operation;
    fourbyte code;
    const char* where;
    const char* text; // TaviAppError only
    ufourbyte tag;    // record I/O errors only
    // Tells a refusal by the wrapper itself from a failure that came after the host had been
    // asked.
    bool hostCalled;  // whether any record function ran
};

// Every operation runs in a new document that holds just record (1, 0) with the bytes (1, 2, 3).
const ErrorCase kErrorCases[] = {
    {"save never loaded",
     [](twobyte) {
         OtherRecord record(1, 0);
         return record.Save();
     },
     kTaviAppError, "TaviEnigmaData::Save", "Attempted to Save but never Loaded.", 0, false},
    {"save after a failed load",
     [](twobyte) {
         OtherRecord record(8, 0);
         // The failed Load is the host call this row expects; Save is then refused because the
         // wrapper is still not loaded.
         record.Load();
         return record.Save();
     },
     kTaviAppError, "TaviEnigmaData::Save", "Attempted to Save but never Loaded.", 0, true},
    {"create when loaded",
     [](twobyte) {
         OtherRecord record(1, 0);
         // Sets the mark without reading anything, so Create fails on the wrapper's state before
         // the host is asked.
         record.SetLoaded(1);
         return record.Create();
     },
     kTaviAppError, "TaviEnigmaData::Create", "Attempted to Create but already Loaded.", 0, false},
    {"create over an occupied key",
     [](twobyte) {
         OtherRecord record(1, 0);
         return record.Create();
     },
     kTaviCreateEDataFailed, "TaviEnigmaData::Create", "", kOtherTag, true},
    {"save refused by the host",
     [](twobyte) {
         OtherRecord record(1, 0);
         record.Load();
         // Set up after the load, so that the save is the call that fails.
         Host::Get().FailCall("FX_SaveEData");
         return record.Save();
     },
     kTaviSaveEDataFailed, "TaviEnigmaData::Save", "", kOtherTag, true},
    {"save without a buffer",
     [](twobyte) {
         Bufferless record;
         // Without this mark Save would complain that the record was never loaded, and the missing
         // buffer would go untested.
         record.SetLoaded(1);
         return record.Save();
     },
     kTaviAppError, "TaviEnigmaData::Save", "No data buffer exists.", 0, false},
    {"create without a buffer",
     [](twobyte) {
         Bufferless record;
         return record.Create();
     },
     kTaviAppError, "TaviEnigmaData::Create", "No data buffer exists.", 0, false},
    {"last incidence without a buffer",
     [](twobyte) {
         Bufferless record;
         return record.LoadLastInci();
     },
     kTaviAppError, "TaviEnigmaData::LoadLastInci", "No data buffer exists.", 0, false},
    {"previous number without a buffer",
     [](twobyte) {
         Bufferless record;
         return record.LoadPrevCmper1(3);
     },
     kTaviAppError, "TaviEnigmaData::LoadLastCmper1", "No data buffer exists.", 0, false},
    {"cache without a buffer",
     [](twobyte) {
         Bufferless record;
         TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
         return record.CacheThis(cache, 0, 0);
     },
     kTaviAppError, "TaviEnigmaData::CacheThis", "No data buffer exists.", 0, false},
    {"cache of another document",
     [](twobyte document) {
         OtherRecord record(1, 0);
         record.Load();
         // Record and cache both belong to the first document. Opening another one makes that
         // current, and this alone has CacheThis refuse.
         Host::Get().NewDocument("Elsewhere");
         TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
         return record.CacheThis(cache, 0, 0);
     },
     kTaviAppError, "TaviEnigmaData::CacheThis", "Wrong Enigma Document for Enigma Cache.", 0, true},
    {"every incidence into a cache of another document",
     [](twobyte document) {
         OtherRecord record(1, 0);
         // The document is checked before the walk begins, so the row expects no record call.
         Host::Get().NewDocument("Elsewhere");
         TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
         return record.CacheEveryInci(cache);
     },
     kTaviAppError, "TaviMeasOther::CacheDetail", "Wrong Enigma Document for Enigma Cache.", 0, false},
    {"preference delete",
     [](twobyte) {
         ShortPref pref(1);
         return pref.Delete();
     },
     kTaviAppError, "TaviEnigmaPref::Delete", "An Enigma Pref cannot be deleted.", 0, false},
    {"preference create",
     [](twobyte) {
         ShortPref pref(1);
         return pref.Create();
     },
     kTaviAppError, "TaviEnigmaPref::Create", "An Enigma Pref cannot be created.", 0, false},
    {"commit with target cache refused",
     [](twobyte) {
         OtherRecord source(1, 0);
         OtherRecord target(1, 0); // emptied: the commit deletes it, and the host refuses
         target.Load();
         SetBytes(target, 0, 0, 0);
         // An emptied record that was loaded is deleted by the commit, so the delete is the call
         // to refuse.
         Host::Get().FailCall("FX_DeleteEData");
         TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
         return target.CommitWithTargetCache(source, cache);
     },
     kTaviCreateEDataFailed, "TaviEnigmaData::CommitWithTargetCache", "", kOtherTag, true},
};

// Runs each operation from the same clean state, expects it to answer 0, and compares every part
// of the pending error with the row.
TEST_F(WrapperTest, WrongUseAndRefusedCallsLeaveTheirErrors) {
    for (const ErrorCase& row : kErrorCases) {
        SCOPED_TRACE(row.name);
        // A fault set by an earlier row must not reach the records stored for this one.
        Host::Get().ClearFaults();
        // Some rows open a second document, so all open ones are closed, not just the fixture's.
        for (const int16_t open : Host::Get().Documents())
            Host::Get().CloseDocument(open);
        document = Host::Get().NewDocument("Errors");
        Put(kOtherTag, Id(1, 0), BytesOf(1, 2, 3));
        ClearPendingError();
        // Storing the record and opening the document are not part of the operation and must not
        // count for hostCalled.
        Host::Get().ClearCallLog();

        EXPECT_EQ(row.operation(document), 0);
        const Pending pending = PendingError();
        EXPECT_EQ(pending.code, row.code);
        EXPECT_EQ(pending.where, row.where);
        EXPECT_EQ(pending.text, row.text);
        EXPECT_EQ(pending.tag, row.tag);
        EXPECT_EQ(!RecordCalls().empty(), row.hostCalled);
    }
}

// In an empty document these calls simply find nothing. They answer false and leave no pending
// error, so callers can use them to ask whether a record exists.
TEST_F(WrapperTest, PlainLoadsWalksAndDeletesFailWithoutAnError) {
    OtherRecord record(4, 0);
    EXPECT_FALSE(record.Load());
    EXPECT_FALSE(record.LoadNext());
    EXPECT_FALSE(record.Delete());
    EXPECT_FALSE(record.LoadLast());
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(WrapperTest, CopyAndReadBytesStayInsideTheBuffer) {
    OtherRecord record(1, 0);
    // Ten bytes against a record of six: the copy takes the first three words and drops 4 and 5.
    const uint16_t longer[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(record.CopyEnigmaData(longer, sizeof longer));
    EXPECT_EQ(ValueOf(record).c, 3);
    uint16_t out[5] = {9, 9, 9, 9, 9};
    EXPECT_TRUE(record.GetEnigmaData(out, sizeof out));
    // Reading more than the record holds fills the rest with zeros, so the last two 9s become 0.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 5), (std::vector<uint16_t>{1, 2, 3, 0, 0}));
    // A null source is refused by CopyEnigmaData, while CopyButSaveIDs takes it as a request to
    // clear the bytes.
    EXPECT_FALSE(record.CopyEnigmaData(nullptr, 6));
    EXPECT_TRUE(record.CopyButSaveIDs(nullptr, 0));
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_EQ(record.GetCmper1(), 1) << "the key is never touched";
    // Without a buffer the wrapper counts as empty, and copying into it fails instead of writing
    // anywhere.
    Bufferless none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.CopyEnigmaData(longer, sizeof longer));
}

} // namespace
