// Undoable edits: one undo step per outermost edit, byte-exact cancel, savepoint nesting.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"

#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

using namespace simhost_test;
using simhost::DocumentJson;
using simhost::Host;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Exercises nested edits through thin wrappers that fill in the interface version. They name no
// document, so each acts on the current one. Most tests take a DocumentJson snapshot of the seeded
// document, change records inside one or two edits, end or cancel them, and compare the JSON and
// the undo steps. Every opened edit needs its own End or Cancel, innermost first, because one left
// open is reported as misuse.
bool Start(const char16_t* name) {
    return simhost::fx::FX_StartFinaleEdit_UTF16(HostText(name), kHostInterfaceVersion);
}
bool End() {
    return simhost::fx::FX_EndFinaleEdit(kHostInterfaceVersion);
}
bool Cancel() {
    return simhost::fx::FX_CancelFinaleEdit(kHostInterfaceVersion);
}

class Edits : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document_ = Host::Get().NewDocument("Edits");
        Host::Get().SetScoreSize(document_, 2, 4);
        // Two records share number 1, so deleting the first leaves one behind that has to move
        // down.
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Meas, Id(1, 0), {1, 1}));
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Meas, Id(1, 1), {1, 2}));
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Articulation, EntryId(9, 0), {9}));
    }
    // A change of every kind: overwrite, append, create with a new number, delete with compaction.
    static void ChangeEverything() {
        EDataID overwrite = Id(1, 1);
        // Three bytes replace two, so a cancel has to bring back the length as well as the
        // content.
        ASSERT_TRUE(Save(tag::Meas, overwrite, {0xFF, 0xFF, 0xFF}));
        // 0xFFFF in the second place asks for the next free position under number 1; in the first
        // place, as for the page below, it asks for a new number.
        EDataID append = Id(1, 0xFFFF);
        ASSERT_TRUE(Save(tag::Meas, append, {3}));
        EDataID fresh = Id(0xFFFF, 0);
        ASSERT_TRUE(Create(tag::Page, fresh, {4}));
        // This comes after the overwrite and the append because it renumbers the records behind
        // it: done first, Id(1, 1) would no longer name the record {1, 2}.
        ASSERT_TRUE(Delete(tag::Meas, Id(1, 0)));
        ASSERT_TRUE(Delete(tag::Articulation, EntryId(9, 0)));
    }
    int16_t document_ = 0;
};

TEST_F(Edits, EndCommitsTheChangesAsOneNamedUndoStep) {
    const auto before = DocumentJson(document_);
    ASSERT_TRUE(Start(u"Transpose"));
    ChangeEverything();
    ASSERT_TRUE(End());
    EXPECT_NE(DocumentJson(document_), before);
    EXPECT_THAT(Host::Get().UndoSteps(document_), ElementsAre(u"Transpose"));
    EXPECT_EQ(Host::Get().EditDepth(document_), 0);
}

TEST_F(Edits, CancelRestoresTheDocumentByteForByte) {
    const auto before = DocumentJson(document_);
    ASSERT_TRUE(Start(u"Transpose"));
    ChangeEverything();
    ASSERT_TRUE(Cancel());
    EXPECT_SAME_DOCUMENT(DocumentJson(document_), before);
    EXPECT_THAT(Host::Get().UndoSteps(document_), IsEmpty());
}

TEST_F(Edits, EndingAnInnerEditKeepsItsChangesInsideTheOuterOne) {
    ASSERT_TRUE(Start(u"Outer"));
    ASSERT_TRUE(Start(u"Inner"));
    EDataID id = Id(0xFFFF, 0);
    ASSERT_TRUE(Create(tag::Page, id, {1}));
    ASSERT_TRUE(End());
    // Ending the inner edit only lowers the depth from 2 to 1. The undo step waits for the outer
    // end and takes the outer name.
    EXPECT_EQ(Host::Get().EditDepth(document_), 1);
    EXPECT_THAT(Host::Get().UndoSteps(document_), IsEmpty());
    ASSERT_TRUE(End());
    EXPECT_THAT(Host::Get().UndoSteps(document_), ElementsAre(u"Outer"));
    EXPECT_EQ(Host::Get().RecordCount(document_, tag::Page), 1u);
}

TEST_F(Edits, CancellingAnInnerEditRestoresWhereItBeganAndKeepsTheOuterChanges) {
    ASSERT_TRUE(Start(u"Outer"));
    EDataID outer = Id(0xFFFF, 0);
    ASSERT_TRUE(Create(tag::Page, outer, {1}));
    // Taken after the outer edit's own change, so the comparison fails if the inner cancel goes
    // back too far and loses the page.
    const auto atInnerStart = DocumentJson(document_);
    ASSERT_TRUE(Start(u"Inner"));
    ChangeEverything();
    ASSERT_TRUE(Cancel());
    EXPECT_SAME_DOCUMENT(DocumentJson(document_), atInnerStart);
    ASSERT_TRUE(End());
    EXPECT_THAT(Host::Get().UndoSteps(document_), ElementsAre(u"Outer"));
}

TEST_F(Edits, CancellingTheOuterEditUndoesCommittedInnerEditsToo) {
    const auto before = DocumentJson(document_);
    ASSERT_TRUE(Start(u"Outer"));
    ASSERT_TRUE(Start(u"Inner"));
    ChangeEverything();
    ASSERT_TRUE(End());
    // The inner edit has already ended, so this cancels the outer one, and the inner changes go
    // with it.
    ASSERT_TRUE(Cancel());
    EXPECT_SAME_DOCUMENT(DocumentJson(document_), before);
    EXPECT_THAT(Host::Get().UndoSteps(document_), IsEmpty());
}

TEST_F(Edits, EditsBelongToTheirDocument) {
    ASSERT_TRUE(Start(u"First"));
    // The new document becomes current while the first one's edit stays open, so the next Start
    // and End act on the second alone.
    const int16_t second = Host::Get().NewDocument("Second");
    EXPECT_EQ(Host::Get().EditDepth(second), 0);
    ASSERT_TRUE(Start(u"Second"));
    ASSERT_TRUE(End());
    // Without switching back, the next End would go to the second document, where no edit is open.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document_));
    ASSERT_TRUE(End());
    EXPECT_THAT(Host::Get().UndoSteps(document_), ElementsAre(u"First"));
    EXPECT_THAT(Host::Get().UndoSteps(second), ElementsAre(u"Second"));
}

TEST_F(Edits, EndingOrCancellingWithoutAnOpenEditIsMisuse) {
    // Both refused calls are recorded as misuse, so the test has to allow it before making them.
    AllowMisuse();
    EXPECT_FALSE(End());
    EXPECT_FALSE(Cancel());
    EXPECT_THAT(Host::Get().Misuse(),
                ElementsAre("FX_EndFinaleEdit: no edit is open", "FX_CancelFinaleEdit: no edit is open"));
}

TEST_F(Edits, AnEditLeftOpenIsReportedWhenTheTestEnds) {
    AllowMisuse();
    ASSERT_TRUE(Start(u"Forgotten"));
    // Called here by hand so that the report can be examined while the test is still running.
    Host::Get().ReportUnfinished();
    ASSERT_EQ(Host::Get().Misuse().size(), 1u);
    EXPECT_THAT(Host::Get().Misuse()[0], ::testing::HasSubstr("edit never ended"));
}

} // namespace
