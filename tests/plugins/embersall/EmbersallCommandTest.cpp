// The blank page appender's command run in the test process: the page numbers it stays within,
// a page that cannot take the page format, and its one edit item.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "Embrik.h"

#include "host/layout.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using score_records::Get;
using score_records::Has;
using score_records::Key;
using score_records::Put;
using simhost::Host;

// Fields not set here stay zero because of the empty braces, so a test record differs only in its
// first system.
EDTPageSpec Page(int16_t firstSystem) {
    EDTPageSpec page{};
    page.height = 1400;
    page.width = 1000;
    page.firstSystem = firstSystem;
    page.percent = 100;
    return page;
}

// Drives the command object directly, with no window opened: a test seeds page records, sets the
// page count in the config, calls one method, then checks the records and the pending exception.
class EmbrikCommand : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = score_records::NewScore("Score", 1, 2);
        plugIn = std::make_unique<Embrik>(Host::Get().MainWindow(), Embrik::kBaseID, 0, "Embersall");
        plugIn->Config() = EmbrikConfig::Defaults();
    }
    void TearDown() override {
        // The command is destroyed before the base fixture is torn down, as it was created after
        // the base was set up.
        plugIn.reset();
        FrameworkTest::TearDown();
    }

    // With nothing pending this gives an empty string, and the code below gives 0, so comparing
    // the code with 0 checks that no error was raised.
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }

    int16_t document = 0;
    std::unique_ptr<Embrik> plugIn;
};

TEST_F(EmbrikCommand, PagesStopAtTheHighestPageNumber) {
    // Five pages after 0x7FFD would run to 0x8002, but only 0x7FFE and 0x7FFF fit below the limit.
    // Stopping short still counts as success.
    Put(document, tag::Page, Key(0x7FFD), Page(1));
    plugIn->Config().pageCount = 5;

    EXPECT_TRUE(plugIn->AddThePages(0x7FFD));

    EXPECT_TRUE(Has(document, tag::Page, Key(0x7FFE)));
    EXPECT_TRUE(Has(document, tag::Page, Key(0x7FFF)));
    EXPECT_FALSE(Has(document, tag::Page, Key(0x8000)));
    // The seeded page plus the two added: the total also rules out a page written under some
    // number not checked above.
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Page), 3u);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(EmbrikCommand, APageWithoutThePageFormatIsNotWritten) {
    Put(document, tag::Page, Key(1), Page(1));
    plugIn->Config().pageCount = 2;
    Host::Get().FailCall("FX_LoadEData", tag::PageFormatPrefs);

    EXPECT_FALSE(plugIn->AddThePages(1));

    EXPECT_FALSE(Has(document, tag::Page, Key(2)));
    // The failed load of the page format surfaces as a create error, reported from AddThePages
    // itself.
    EXPECT_EQ(PendingCode(), kTaviCreateEDataFailed);
    EXPECT_EQ(PendingWhere(), "tbool Embrik::AddThePages(const CMPER)");
}

TEST_F(EmbrikCommand, OnlyTheCountItemHasAValueHolder) {
    int* holder = plugIn->EditBoxValueHolder(nullptr, Embrik::kCount);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(plugIn->EditBoxValueHolder(nullptr, Embrik::kCount), holder);
    EXPECT_EQ(PendingCode(), 0);

    for (const long item :
         {Embrik::kApply, Embrik::kClose, Embrik::kUpToFour, Embrik::kCountLabel, Embrik::kDeleteOrphans,
          Embrik::kAllDocuments, Embrik::kCloseAfterApply, Embrik::kSaveSettings, Embrik::kCountTrailer}) {
        SCOPED_TRACE(item);
        // The first error raised stays pending: each item's own error is looked at alone.
        delete Tavi::pException;
        // Without the reset, the pointer would still refer to the deleted exception.
        Tavi::pException = nullptr;
        EXPECT_EQ(plugIn->EditBoxValueHolder(nullptr, item), nullptr);
        ASSERT_NE(Tavi::pException, nullptr);
        // The refusal is raised under Cradlo's name, not Embrik's.
        EXPECT_EQ(PendingWhere(), "Cradlo::EditBoxValueHolder");
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->GetText(), "The input cmdID is not an edit box.");
    }
}

} // namespace
