// Score files: round trips, stable output, and refusal of malformed files.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"

#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

using namespace simhost_test;
using nlohmann::json;
using simhost::Host;
using ::testing::HasSubstr;

namespace {

// Builds documents through host calls, turns them into JSON with SaveScore and back with
// LoadScore, and compares the result with the original. MakeDocument supplies the shared document,
// and the exact record count, order and key shapes checked later depend on the records it puts.
// Refusals run from a table of texts that are valid JSON but wrong as score files, each matched to
// part of its message. The disk tests go through the file functions in the fixture's home folder,
// including a write that fails halfway. Documents live in the one Host instance, so a load that
// fails must leave no document there.
class ScoreFiles : public testsupport::HostTest {
protected:
    // A document with records of every key form, parts and a selection.
    int16_t MakeDocument() {
        auto& host = Host::Get();
        const int16_t document = host.NewDocument("Etude \xC3\xA9");
        host.SetScoreSize(document, 2, 3);
        host.AddPart(document, "Flute");
        host.AddPart(document, "Oboe");
        const EREGION selection{{0, 1, 2, 0}, {0, 2, 2, kEndOfMeasure}};
        host.SetSelection(document, &selection);
        // The records are put in another order than the file lists them, so the order test can't
        // pass by echoing the order of these calls.
        host.PutRecord(document, tag::BackwardRepeat, Id(2, 1), {0x00, 0xFF, 0x10});
        host.PutRecord(document, tag::Meas, Id(1, 0), {1, 2, 3, 4});
        // A record without bytes is still a record: it is one of the six the order test counts.
        host.PutRecord(document, tag::Gfhold, Id(1, 2, 3), {});
        host.PutRecord(document, tag::MiscDocPrefs, Id(0), {7});
        host.PutRecord(document, tag::Pref22, Id(0xFFFE, 5), {8});
        // 70000 doesn't fit in 16 bits (70000 = 65536 + 4464), so the entry number needs two words
        // of the key.
        host.PutRecord(document, tag::Articulation, EntryId(70000, 2), {9, 9});
        return document;
    }
};

TEST_F(ScoreFiles, ASavedDocumentLoadsBackTheSame) {
    const int16_t original = MakeDocument();
    const json saved = simhost::SaveScore(original);
    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // Loading opens a further document and makes it the current one; the original stays open for
    // the comparison.
    EXPECT_NE(loaded.document, original);
    EXPECT_EQ(Host::Get().CurrentDocument(), loaded.document);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(loaded.document), simhost::DocumentJson(original));
    EXPECT_EQ(Host::Get().GetRecord(loaded.document, tag::Articulation, EntryId(70000, 2)), (Bytes{9, 9}));
    EXPECT_EQ(Host::Get().PartName(loaded.document, 2), "Oboe");
}

TEST_F(ScoreFiles, RecordsAreWrittenInTheHostsOrderWithReadableTagsAndKeyFields) {
    const json saved = simhost::SaveScore(MakeDocument());
    const json& records = saved["records"];
    ASSERT_EQ(records.size(), 6u);
    // The whole item is compared, so an extra field would fail. The bytes 00 FF 10 become
    // lower-case hex, and the non-printing second byte of the tag is escaped.
    EXPECT_EQ(records[0], json({{"tag", "O\\x02BR"}, {"key", {2, 1}}, {"bytes", "00ff10"}}));
    // The first four tags rise by character value: 'O' before 'S' before 'e', and SD before SO.
    EXPECT_EQ(records[1]["tag"], "SDGF");
    EXPECT_EQ(records[2]["tag"], "SOMS");
    EXPECT_EQ(records[3]["tag"], "edIM");
    EXPECT_EQ(records[3]["key"], json::array({70000, 2})); // an entry number is one field
    EXPECT_EQ(records[4]["key"], json::array({0xFFFE, 5}));
    // The key has just one field because that is how many this tag uses; the unused words of the
    // key are not written.
    EXPECT_EQ(records[5]["key"], json::array({0}));
}

TEST_F(ScoreFiles, TagTextEscapesNonPrintingBytesAndTheBackslash) {
    struct Case {
        uint32_t tag;
        const char* text;
    };
    // Each row is checked in both directions. An escape is \x and two upper-case digits, and the
    // bytes run from the highest to the lowest, so 0xFF000001 starts with \xFF and ends with \x01.
    // The backslash is escaped too, or the text could be read in two ways.
    const Case cases[] = {{MakeTag("SOMS"), "SOMS"},
                          {tag::ShapeNotes, "D\\x15HI"},
                          {MakeTag('a', '\\', 'b', 'c'), "a\\x5Cbc"},
                          {0xFF000001, "\\xFF\\x00\\x00\\x01"}};
    for (const auto& row : cases) {
        EXPECT_EQ(simhost::TagText(row.tag), row.text);
        uint32_t parsed = 0;
        EXPECT_TRUE(simhost::ParseTagText(row.text, parsed)) << row.text;
        EXPECT_EQ(parsed, row.tag);
    }
    // Left unset on purpose of the check: the refusal is read from the return value alone.
    uint32_t ignored;
    // In order: three characters, five characters, an escape with one hex digit (H is none), a
    // backslash followed by y instead of x, a backslash at the end, and a raw tab that should have
    // been escaped.
    for (const char* bad : {"SOM", "SOMSX", "D\\x1HI", "D\\y15HI", "SOM\\", "SO\tS"})
        EXPECT_FALSE(simhost::ParseTagText(bad, ignored)) << bad;
}

// The sentence names the row in a failure trace; error need only occur somewhere in the message.
struct BadFile {
    const char* sentence;
    const char* text;
    const char* error; // part of the message
};

// Several rows sit one step past a limit: 65536 for a 16-bit key field, 4294967296 for a 32-bit
// position or entry number. 65535 does fit a key field, but as a signed 16-bit incidence it is -1,
// which a stored record can't have.
const BadFile kBadFiles[] = {
    {"a file that is not an object", R"([])", "JSON object"},
    {"an unknown field", R"({"title": "x", "tempo": 3})", "/tempo: unknown field"},
    {"a title that is not text", R"({"title": 5})", "title"},
    {"a negative staff count", R"({"staves": -1})", "out of range"},
    {"a measure count beyond 32767", R"({"measures": 40000})", "out of range"},
    {"a fractional count", R"({"measures": 1.5})", "not an integer"},
    {"parts that are not a list", R"({"parts": {}})", "parts"},
    {"part id 0", R"({"parts": [{"id": 0, "name": "a"}]})", "out of range"},
    {"a part given twice", R"({"parts": [{"id": 1}, {"id": 1}]})", "twice"},
    {"a selection without its end", R"({"selection": {"start": {"list": 0, "slot": 1, "measure": 1, "pos": 0}}})",
     "start and end"},
    {"a selection position beyond 32 bits",
     R"({"selection": {"start": {"list": 0, "slot": 1, "measure": 1, "pos": 4294967296},
                       "end": {"list": 0, "slot": 1, "measure": 1, "pos": 0}}})",
     "out of range"},
    {"records that are not a list", R"({"records": 3})", "records"},
    {"a tag of three characters", R"({"records": [{"tag": "SOM", "key": [1, 0], "bytes": ""}]})", "tag"},
    {"a key one field short", R"({"records": [{"tag": "SOMS", "key": [1], "bytes": ""}]})",
     "/records/0/key: the key of SOMS needs 2 fields"},
    {"a key field beyond 16 bits", R"({"records": [{"tag": "SOMS", "key": [65536, 0], "bytes": ""}]})", "out of range"},
    {"an entry number beyond 32 bits", R"({"records": [{"tag": "edIM", "key": [4294967296, 0], "bytes": ""}]})",
     "out of range"},
    {"a stored incidence of -1", R"({"records": [{"tag": "SOMS", "key": [1, 65535], "bytes": ""}]})", "incidence"},
    {"an odd number of hex digits", R"({"records": [{"tag": "SOMS", "key": [1, 0], "bytes": "abc"}]})", "hex"},
    {"bytes that are not hex", R"({"records": [{"tag": "SOMS", "key": [1, 0], "bytes": "zz"}]})", "hex"},
    {"a key given twice",
     R"({"records": [{"tag": "SOMS", "key": [1, 0], "bytes": ""}, {"tag": "SOMS", "key": [1, 0], "bytes": "01"}]})",
     "twice"},
};

TEST_F(ScoreFiles, MalformedFilesAreRefusedWithAReasonAndOpenNothing) {
    for (const auto& row : kBadFiles) {
        SCOPED_TRACE(row.sentence);
        const auto result = simhost::LoadScore(json::parse(row.text));
        EXPECT_FALSE(result);
        EXPECT_THAT(result.error, HasSubstr(row.error));
    }
    // Checked after the whole table, so a half-loaded document left behind by any row would show
    // here.
    EXPECT_TRUE(Host::Get().Documents().empty());
}

TEST_F(ScoreFiles, OversizedRecordBytesAreRefused) {
    // 2 * 1048577 digits stand for one byte more than 1 MiB. The count is even and the digits are
    // valid hex, so only the length can be the reason for the refusal.
    const std::string hex(2 * ((1u << 20) + 1), '0');
    // The extra braces make records a list holding one object; without them the library would
    // build a different shape.
    const json file = {{"records", {{{"tag", "SOMS"}, {"key", {1, 0}}, {"bytes", hex}}}}};
    EXPECT_FALSE(simhost::LoadScore(file));
}

TEST_F(ScoreFiles, FilesRoundTripThroughDiskAndBadFilesAreRefused) {
    const int16_t original = MakeDocument();
    const std::string path = Home() + "/etude.json";
    ASSERT_TRUE(simhost::SaveScoreFile(original, path));
    const auto loaded = simhost::LoadScoreFile(path);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(loaded.document), simhost::DocumentJson(original));

    EXPECT_THAT(simhost::LoadScoreFile(Home() + "/missing.json").error, HasSubstr("cannot read"));
    // The temporary stream is closed at the end of this statement, so the cut-off text is on disk
    // before the next line reads it.
    std::ofstream(Home() + "/broken.json") << "{\"title\": ";
    EXPECT_THAT(simhost::LoadScoreFile(Home() + "/broken.json").error, HasSubstr("not valid JSON"));
    // No document 99 was opened here, so saving it has to report failure.
    EXPECT_FALSE(simhost::SaveScoreFile(99, Home() + "/none.json"));
}

std::string FileText(const std::string& path) {
    // Binary mode keeps the bytes as they are, which the before-and-after comparison needs.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t FilesIn(const std::string& folder) {
    size_t count = 0;
    // Counts the direct entries of the folder, without going into subfolders.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// A write cut short (here by a file size limit, as a full disk would) leaves the file that was
// there whole, and no temporary file behind.
TEST_F(ScoreFiles, AFailedWriteLeavesTheOldFileIntact) {
    const int16_t document = MakeDocument();
    const std::string folder = Home() + "/out";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/etude.json";
    std::ofstream(path) << "{\"title\": \"old\"}\n";
    // Read back before the limit is set, as the reference for the check at the end.
    const std::string old = FileText(path);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that WriteScoreFile can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. 64 bytes is
    // less than the JSON of six records needs.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = simhost::WriteScoreFile(simhost::SaveScore(document), path, &error);
    // The limit and then the signal handler are put back before the checks below, so a failing
    // check can print and later tests can write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_THAT(error, HasSubstr("cannot be written"));
    EXPECT_EQ(FileText(path), old);
    // One entry is the old file itself; a leftover temporary file would make it two.
    EXPECT_EQ(FilesIn(folder), 1u);
}

TEST_F(ScoreFiles, TheFileReadCanBeWrittenOverAndAFolderIsNotAFile) {
    const int16_t document = MakeDocument();
    const std::string path = Home() + "/same.json";
    ASSERT_TRUE(simhost::SaveScoreFile(document, path));
    const auto loaded = simhost::LoadScoreFile(path);
    ASSERT_TRUE(loaded) << loaded.error;
    std::string error;
    EXPECT_TRUE(simhost::CheckScoreFileWritable(path, error)) << error;
    // Writes over the very file the document was loaded from; the next line compares the result
    // with the first document, not with the loaded one.
    ASSERT_TRUE(simhost::WriteScoreFile(simhost::SaveScore(loaded.document), path));
    EXPECT_SAME_DOCUMENT(json::parse(FileText(path)), simhost::SaveScore(document));

    EXPECT_FALSE(simhost::CheckScoreFileWritable(Home(), error));
    EXPECT_THAT(error, HasSubstr("is a folder"));
    // Here the parent folder is absent, which gives another message than a path that is itself a
    // folder.
    EXPECT_FALSE(simhost::CheckScoreFileWritable(Home() + "/no-such-folder/out.json", error));
    EXPECT_THAT(error, HasSubstr("cannot write in its folder"));
    EXPECT_FALSE(simhost::SaveScoreFile(document, Home()));
}

} // namespace
