// Fonts: effects, descriptions, command strings, measurement through the host, the font
// preference entries, the font dialog inside an edit, SMuFL metadata and the font name that
// carries a font into another document.
#include "FrameworkTest.h"
#include "HostCurrentState.h"

#include "host/tags.h"
#include "host/text.h"
#include "markings/TaviFont.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::U16;
using testsupport::W;

namespace {

using simhost::DocumentServices;
using simhost::Host;

// Assigns the three fields directly and loads nothing, so a test can build a font that no document
// holds, such as number 99 below.
TaviFont Font(utwobyte number, twobyte size, utwobyte effects) {
    TaviFont font(0);
    font.font = number;
    font.size = size;
    font.effects = effects;
    return font;
}

// Each test starts with a document of its own that holds Garamond. The number in garamond belongs
// to that document; another document may give the same name another number.
class Fonts : public FrameworkTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before the document and its font are added to the
        // simulated host.
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Fonts");
        garamond = DocumentServices::Get().AddFont(document, u"Garamond");
    }
    twobyte document = 0;
    utwobyte garamond = 0;
};

// Each setter returns the resulting state of its effect as 0 or 1. Outline and Shadow therefore
// answer 0 even when asked to switch on, and leave the effects word as it was.
TEST_F(Fonts, EffectsAreSetAndClearedOutlineAndShadowChangeNothing) {
    TaviFont font(0);
    EXPECT_EQ(font.Bold(1), 1);
    // A nonzero argument counts as on: 7 sets only the kFixedSize bit and comes back as 1, not as
    // 7.
    EXPECT_EQ(font.Absolute(7), 1);
    EXPECT_EQ(font.effects, TaviFont::kBold | TaviFont::kFixedSize);
    EXPECT_EQ(font.Bold(0), 0);
    EXPECT_EQ(font.Outline(1), 0);
    EXPECT_EQ(font.Shadow(1), 0);
    EXPECT_EQ(font.effects, TaviFont::kFixedSize);
}

TEST_F(Fonts, FontInfoIsTheSameOnlyWithTheSameNumberSizeAndEffects) {
    // Each differing row changes one field of this base, so a comparison that skipped that field
    // would fail on exactly that row.
    const TaviFont base = Font(garamond, 12, TaviFont::kBold);
    struct Row {
        const char* sentence;
        TaviFont other;
        bool same;
    } rows[] = {
        {"the same font, size and effects", Font(garamond, 12, TaviFont::kBold), true},
        {"another font", Font(utwobyte(garamond + 1), 12, TaviFont::kBold), false},
        {"another size", Font(garamond, 14, TaviFont::kBold), false},
        {"other effects", Font(garamond, 12, TaviFont::kBold | TaviFont::kFixedSize), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(base.IsSameFontInfo(row.other) != 0, row.same) << row.sentence;
}

// The description is built as name, size, the word fixed, then one style; ",..." stands for the
// further ones. Bold comes before italic and italic before strikeout, whatever number of bits is
// set.
TEST_F(Fonts, DescriptionNamesSizeFixedAndTheFirstStyle) {
    struct Row {
        const char* what;
        std::u16string name;
        twobyte size;
        utwobyte effects;
        // Counted in UTF-16 units including the closing zero: 12 leaves room for the 11 units of
        // "Arno 12 bol", and 6 for the 5 units of "Palat". At 8 the size and the style are left
        // off together.
        fourbyte capacity;
        std::u16string description;
    };
    const utwobyte bold = TaviFont::kBold, italic = TaviFont::kItalic, fixed = TaviFont::kFixedSize;
    const Row rows[] = {
        {"bold italic fixed", u"Times", 12, utwobyte(bold | italic | fixed), 64, u"Times 12 fixed bold,..."},
        {"underline only", u"Times", 9, TaviFont::kUnderline, 64, u"Times 9 underline"},
        {"strikeout after italic", u"Times", 9, utwobyte(italic | TaviFont::kStrikeout), 64, u"Times 9 italic,..."},
        {"a name that leaves no room: the name alone", u"Arno", 12, bold, 8, u"Arno"},
        {"room for some of it", u"Arno", 12, bold, 12, u"Arno 12 bol"},
        {"a long name cut to the capacity", u"Palatino", 12, 0, 6, u"Palat"},
    };
    for (const Row& row : rows) {
        eUniChar16 out[64];
        // This overload takes the name from the caller, so font number 0 is enough and the
        // document's font list plays no part.
        Font(0, row.size, row.effects).GetFontDescription(W(row.name), out, row.capacity);
        EXPECT_EQ(U16(out), row.description) << row.what;
    }

    // The buffer starts with a character so that an empty result proves the call wrote a closing
    // zero. A call that returned early without writing would leave the x.
    eUniChar16 out[64] = {'x', 0};
    Font(garamond, 0, bold).GetFontDescription(out, 64);
    EXPECT_EQ(U16(out), u"") << "size 0";
    Font(garamond, 11, 0).GetFontDescription(out, 64);
    EXPECT_EQ(U16(out), u"Garamond 11") << "the name from the document";
    // The call before left a G here; the marker is put back so that any write shows.
    out[0] = 'x';
    Font(garamond, 11, 0).GetFontDescription(out, 0);
    EXPECT_EQ(out[0], 'x') << "capacity 0 writes nothing";
}

// The string is three commands in a fixed order: font, size, effects. The caller chooses the name
// of the first one, which is how ^font and ^fontTxt come from the same function.
TEST_F(Fonts, CommandStringSelectsTheFontInsideAText) {
    TaviVarStringUtf16 text;
    Font(0, 12, 0).GetEnigmaFontString("^font", text);
    EXPECT_EQ(U16(text.GetText()), u"^font(Font0,0)^size(12)^nfx(0)");
    // The effects word is printed as a signed 16-bit value: 0x8001 is 32769, and 32769 - 65536 =
    // -32767.
    Font(garamond, 10, 0x8001).GetEnigmaFontString("^fontTxt", text);
    EXPECT_EQ(U16(text.GetText()), u"^fontTxt(Garamond)^size(10)^nfx(-32767)") << "effects as a signed number";
    // An unknown number only empties the name; size and effects are still written and the string
    // keeps its form.
    Font(99, 10, 0).GetEnigmaFontString("^font", text);
    EXPECT_EQ(U16(text.GetText()), u"^font()^size(10)^nfx(0)") << "a number the document lacks has no name";
}

// The expected widths are units x size x 2.5, with the factor 1.2 for bold. "abcdef" at 10 gives 6
// x 10 x 2.5 = 150, bold "ab" gives 2 x 10 x 2.5 x 1.2 = 60, and "a" at size 1 gives 2.5, which
// becomes 3.
TEST_F(Fonts, WidthIsTheWidestLineRoundedHalfAwayFromZero) {
    // The host advances 2.5 EVPU per unit and point of size (x 1.2 when bold).
    struct Row {
        const char* what;
        std::u16string text;
        twobyte size;
        utwobyte effects;
        fourbyte width;
    };
    const Row rows[] = {
        {"one line", u"abcd", 10, 0, 100},
        {"the wider of two lines", u"ab\rabcdef", 10, 0, 150},
        {"a carriage return at the end adds no line", u"abc\r", 10, 0, 75},
        {"a half rounds away from zero", u"a", 1, 0, 3},
        {"bold", u"ab", 10, TaviFont::kBold, 60},
        {"empty", u"", 10, 0, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Font(garamond, row.size, row.effects).StringWidth(W(row.text)), row.width) << row.what;
    // U+1D11E is a surrogate pair in UTF-16, so the host is given 2 units: 2 x 10 x 2.5 = 50.
    EXPECT_EQ(Font(garamond, 10, 0).CharWidth(0x1D11E), 50) << "a character beyond U+FFFF is two units";

    // CharDimensions fills four values, so the caller's array needs room for four.
    fourbyte dimensions[4];
    Font(garamond, 10, 0).CharDimensions('a', dimensions);
    EXPECT_EQ(dimensions[0], 32);
    EXPECT_EQ(dimensions[1], 8);
    EXPECT_EQ(dimensions[2], 4);
    EXPECT_EQ(dimensions[3], 44);
}

// A preference record holds two fonts, so Save has to load the record, change one entry and write
// both back. Preference 7 is 3 x 2 + 1: record 3, entry 1.
TEST_F(Fonts, SaveWritesThePreferencesEntryAndAnswersFailureWithoutError) {
    TaviFont font(7); // the second entry of record 3
    font.font = garamond;
    font.size = 14;
    font.effects = TaviFont::kItalic;
    // With the load failing, Save must answer 0 and raise no pending error. The fault is cleared
    // again before the second save, which has to reach the record.
    Host::Get().FailCall("FX_LoadEData", tag::FontPrefEntries);
    EXPECT_EQ(font.Save(), 0) << "the font preference record does not load";
    EXPECT_EQ(Tavi::pException, nullptr);
    Host::Get().ClearFaults();

    // The first entry gets values that differ from the saved font, so overwriting the neighbour
    // would be noticed.
    EDTFontPrefEntries entries{{{1, 12, 0}, {2, 9, 0}}};
    std::vector<uint8_t> bytes(sizeof entries);
    std::memcpy(bytes.data(), &entries, sizeof entries);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::FontPrefEntries, EDataID{{0xFFFE, 3, 0, 0}}, bytes));
    EXPECT_EQ(font.Save(), 1);
    const auto stored = Host::Get().GetRecord(document, tag::FontPrefEntries, EDataID{{0xFFFE, 3, 0, 0}});
    ASSERT_TRUE(stored);
    // The stored bytes replace the local values in entries, so the checks below see what Save
    // wrote and not what the test put in.
    std::memcpy(&entries, stored->data(), sizeof entries);
    EXPECT_EQ(entries.entry[0].font, 1) << "the other preference's entry stays";
    EXPECT_EQ(entries.entry[1].font, garamond);
    EXPECT_EQ(entries.entry[1].size, 14);
    EXPECT_EQ(entries.entry[1].effects, TaviFont::kItalic);
}

TEST_F(Fonts, FontDialogRunsInsideOneEditKeptOnlyWhenConfirmed) {
    TaviFont font = Font(garamond, 12, 0);
    // The answer is queued before the call because the simulated dialog takes it while
    // QueryUserForFont runs. It names another font and size although it is a cancel, to show that
    // these are ignored.
    DocumentServices::Get().PushFontDialogAnswer({false, u"Bodoni", 20, 0});
    EXPECT_EQ(font.QueryUserForFont(nullptr, "Title font", 0, 0), 0);
    EXPECT_EQ(font.font, garamond);
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty()) << "cancelled";
    EXPECT_EQ(DocumentServices::Get().FontDialogCalls().back().title, u"Title font");

    DocumentServices::Get().PushFontDialogAnswer({true, u"Bodoni", 20, TaviFont::kBold});
    // The title can be given as a char string, as above, or as UTF-16 text, as here.
    EXPECT_EQ(font.QueryUserForFont(nullptr, W(u"Title font"), 0, 0), 1);
    EXPECT_EQ(DocumentServices::Get().FontName(document, font.font), u"Bodoni");
    EXPECT_EQ(font.size, 20);
    EXPECT_EQ(font.effects, TaviFont::kBold);
    // Exactly one undo step is expected: the font added to the document and the choice belong to
    // the same edit. A depth of 0 afterwards shows that the edit was closed.
    EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{u"Choose Font"});
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
}

// The user confirms here, yet the edit is cancelled, so both sides must go back: the document
// loses the added font and the TaviFont keeps its old fields. Restoring only the document would
// leave the object with a number that names nothing.
TEST_F(Fonts, FontAddedByACancelledDialogIsTakenBack) {
    TaviFont font = Font(garamond, 12, 0);
    DocumentServices::Get().PushFontDialogAnswer({true, u"Bodoni", 20, 0});
    TaviAppError("w", "t").Raise(); // a pending error turns the end of the edit into a cancel
    EXPECT_EQ(font.QueryUserForFont(nullptr, W(u"Title"), 0, 0), 0) << "nothing was chosen in the end";
    // The number after Garamond's is the one Bodoni would have taken, so an empty name shows that
    // the addition was undone.
    EXPECT_EQ(DocumentServices::Get().FontName(document, utwobyte(garamond + 1)), u"");
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
    EXPECT_EQ(font.font, garamond) << "no number of a font the document no longer has";
    EXPECT_EQ(font.size, 12);
}

TEST_F(Fonts, SmuflFontHasItsMetadataFileInTheUsersFolder) {
    const utwobyte notation = DocumentServices::Get().AddFont(document, u"Notation");
    // The same font is asked before and after its metadata file appears. An answer remembered from
    // this first call would make the second check fail.
    EXPECT_FALSE(Font(notation, 24, 0).IsSMuFL());
    const std::filesystem::path folder =
        std::filesystem::path(Home()) / "Library/Application Support/SMuFL/Fonts/Notation";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Notation.json") << "{}";
    EXPECT_TRUE(Font(notation, 24, 0).IsSMuFL());
    EXPECT_FALSE(Font(garamond, 24, 0).IsSMuFL());
    EXPECT_FALSE(Font(0, 24, 0).IsSMuFL()) << "no font";
}

TEST_F(Fonts, SmuflTestRefusesAFontNameThatLeadsOutOfItsFolder) {
    // Each name, put into the metadata path, reaches a file that exists; none is a plain name.
    struct Row {
        std::u16string name;
        std::string reachedFile; // under the user's SMuFL folder
    };
    const Row rows[] = {
        {u"Sub/Name", "Fonts/Sub/Name/Sub/Name.json"}, {u"../Other", "Other.json"}, // Fonts/../Other/../Other.json
    };
    const std::filesystem::path smufl = std::filesystem::path(Home()) / "Library/Application Support/SMuFL";
    std::filesystem::create_directories(smufl / "Fonts" / "Sub" / "Name" / "Sub");
    // Nothing is put into this folder, but the path Fonts/../Other/../Other.json passes through it
    // and resolves only if it exists.
    std::filesystem::create_directories(smufl / "Other");
    for (const Row& row : rows) {
        // The file has to be there: with a missing file the test would answer no for the wrong
        // reason, and the check on the name would go untested.
        std::ofstream(smufl / row.reachedFile) << "{}";
        const utwobyte number = DocumentServices::Get().AddFont(document, row.name);
        EXPECT_FALSE(Font(number, 24, 0).IsSMuFL()) << std::string(row.name.begin(), row.name.end());
    }
}

TEST_F(Fonts, SmuflTestCountsOnlyARegularFile) {
    const std::filesystem::path fonts = std::filesystem::path(Home()) / "Library/Application Support/SMuFL/Fonts";
    // A folder in the place of the metadata file.
    std::filesystem::create_directories(fonts / "Folder" / "Folder.json");
    // The path exists but is a directory, so a test for mere existence would wrongly answer yes.
    EXPECT_FALSE(Font(DocumentServices::Get().AddFont(document, u"Folder"), 24, 0).IsSMuFL());

    // A FIFO in its place: the test answers at once instead of waiting for a writer. Should the
    // open wait, the writer below lets it go on, so a faulty test ends with a wrong answer.
    std::filesystem::create_directories(fonts / "Pipe");
    const std::string pipe = (fonts / "Pipe" / "Pipe.json").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> answered{false};
    // The thread only matters when IsSMuFL blocks while opening the pipe for reading. It tries
    // every 20 ms to become the writer and gives up after 10 seconds or once the answer is there.
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            // With O_NONBLOCK, opening a FIFO for writing fails while no reader has it open.
            // Success therefore means that a reader is there, and closing the end at once gives
            // that reader an end of file.
            const int end = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) {
                ::close(end);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const tbool smufl = Font(DocumentServices::Get().AddFont(document, u"Pipe"), 24, 0).IsSMuFL();
    // Set before the join; otherwise the thread would go on polling until its deadline and the
    // test would take the full 10 seconds.
    answered = true;
    writer.join();
    EXPECT_FALSE(smufl);
}

TEST_F(Fonts, NameCarriesTheFontIntoAnotherDocument) {
    TaviFont source = Font(garamond, 12, TaviFont::kBold);
    std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
    ASSERT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));

    const twobyte other = Host::Get().NewDocument("Other"); // current
    // Baskerville is added first to shift the numbers, so that Garamond gets a different one here
    // than in the source document.
    DocumentServices::Get().AddFont(other, u"Baskerville");
    const utwobyte otherGaramond = DocumentServices::Get().AddFont(other, u"Garamond");
    // With equal numbers, a serialization that carried the bare number would pass unnoticed.
    ASSERT_NE(otherGaramond, garamond);
    TaviFont target(0);
    // The target looks the name up in the document that is current now, which is why the blob is
    // written before the new document is made and read after it.
    ASSERT_TRUE(target.PutSerialized(blob.data(), fourbyte(blob.size())));
    EXPECT_EQ(target.font, otherGaramond);
    EXPECT_EQ(target.size, 12);
    EXPECT_EQ(target.effects, TaviFont::kBold);

    eUniChar16 name[TaviDoc::kFontNameUnits] = {};
    // Copies the 8 letters only; the closing zero comes from the zeroed array.
    std::copy_n(u"Garamond", 8, name);
    TaviFont bound = Font(1, 9, 0);
    bound.SetForNameInCurrentDocument(name);
    EXPECT_EQ(bound.GetDocumentID(), other);
    EXPECT_EQ(bound.font, otherGaramond);
    eUniChar16 none[TaviDoc::kFontNameUnits] = {};
    // Clearing covers all three fields: the size of 9 given above must be 0 as well for the
    // comparison to hold.
    bound.SetForNameInCurrentDocument(none);
    EXPECT_TRUE(bound.IsSameFontInfo(Font(0, 0, 0))) << "an empty name clears the font";
}

} // namespace
