// Kestrune's lyric move window run in the test process: a lyric line moved to an empty line or
// appended to a line that has text (its syllables renumbered, its kind changed), the choices that
// are refused, the append question answered No, the baselines that go along or stay, and the
// host's lyric update after a move.
#include "EntryFixture.h"

#include "ButtonUser.h"
#include "Ombric.h"
#include "OmbricCopyLyrNumDlg.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviLyricAssign.h"
#include "entries/TaviTGFPtr.h"
#include "host/lyrics.h"
#include "host/tags.h"
#include "markings/TaviBaseline.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "simhost/Layout.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using simhost::Host;

// These assignment tags stand for the kind of lyric throughout: Assign writes under them,
// SyllablesOf reads under them, and Move hands them to the window as its lyric types. The words of
// a line are stored under separate tags, LyricVerseText and LyricChorusText.
constexpr uint32_t kVerse = tag::LyricVerseAssign;
constexpr uint32_t kChorus = tag::LyricChorusAssign;

// A text record is two bytes per unit plus one zero unit, so "la" gives 6 bytes. StoredText relies
// on that zero to find the end.
std::vector<uint8_t> Units(const std::u16string& text) {
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// One entry's assignment as the test reads it: kind, text number, syllable.
struct Syllable {
    uint32_t kind;
    int text;
    int syllable;
    // Compares all three fields, which lets the tests compare whole vectors of syllables, order
    // included.
    bool operator==(const Syllable&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Syllable& s) {
    return out << "{"
               << (s.kind == kVerse    ? "verse"
                   : s.kind == kChorus ? "chorus"
                                       : "other")
               << " " << s.text << ", syllable " << s.syllable << "}";
}

// Each test writes verse or chorus text and assigns its syllables to notes through the plug-in's
// own entry classes, runs the window with Move, then reads text and assignments back from the
// host. The window's choices are static members, so Move sets them before DoPlugIn runs. Questions
// go to user, which counts them and answers with its button.
class KestruneLyrics : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        TaviAlert::SetPresenter(&user);
        doc = OpenScore();
        // Four notes in slots 0 to 3. Verse 1 takes the first three, which leaves slot 3 free for
        // a syllable that the move must not touch.
        Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Note(1024, {4}), Note(1024, {5})});
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        // The option is static and outlives a test. Since one test turns it off, it is set again
        // here for each.
        OmbricCopyLyrNumDlg::m_doBaselines = 1;
    }
    // The window was built on a reference to the owner, so it goes first. The presenter is cleared
    // because it points at user, which dies with the fixture.
    void TearDown() override {
        window.reset();
        owner.reset();
        TaviAlert::SetPresenter(nullptr);
        EntryTest::TearDown();
    }

    // Verse 1 "one two three" on the first three notes.
    void PutVerseOne() {
        PutText(tag::LyricVerseText, 1, u"one two three");
        for (int16_t slot = 0; slot < 3; ++slot)
            Assign(slot, kVerse, 1, int16_t(slot + 1));
    }
    // A failed ASSERT in this helper ends only the helper; the calling test goes on with the
    // failure recorded.
    void PutText(uint32_t textTag, utwobyte number, const std::u16string& text) const {
        ASSERT_TRUE(Host::Get().PutRecord(doc, textTag, EDataID{{number, 0, 0, 0}}, Units(text)));
    }
    static void Assign(int16_t slot, uint32_t kind, int16_t text, int16_t syllable) {
        const TaviTGFPtr frame(1, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(slot);
        TaviLyricAssign assignment(entry, -1, kind);
        assignment.SetTextNumber(text);
        assignment.syllable = syllable;
        ASSERT_TRUE(assignment.Commit(entry));
        // The assignment is committed to the entry first and the frame saved after it, because
        // SyllablesOf reads through a new frame of its own.
        ASSERT_TRUE(entry.GetTGFPtr().SaveTGF());
    }
    std::u16string StoredText(uint32_t textTag, utwobyte number) const {
        const auto bytes = Host::Get().GetRecord(doc, textTag, EDataID{{number, 0, 0, 0}});
        // A missing record and an empty line both read as empty text, so a check for u"" does not
        // tell them apart.
        if (!bytes || bytes->size() < 2) return {};
        std::u16string text(bytes->size() / 2, u'\0');
        std::memcpy(text.data(), bytes->data(), text.size() * 2);
        return text.substr(0, text.find(u'\0'));
    }
    // Every verse and chorus assignment of the note at slot.
    static std::vector<Syllable> SyllablesOf(int16_t slot) {
        // Verse syllables come before chorus ones, and within a kind they follow the incidence.
        // The expected vectors depend on this order. Reading a kind ends at the first incidence
        // that does not load, or after eight.
        std::vector<Syllable> found;
        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviEntryPtr entry = frame.Entry(slot);
        for (const uint32_t kind : {kVerse, kChorus}) {
            for (twobyte inci = 0; inci < 8; ++inci) {
                TaviLyricAssign assignment(entry, inci, kind);
                if (!assignment.Load()) break;
                found.push_back({kind, assignment.TextNumber(), assignment.SyllableNumber()});
            }
        }
        return found;
    }

    // Applies the window with those choices; answers DoPlugIn's result.
    twobyte Move(uint32_t fromKind, twobyte from, uint32_t toKind, twobyte to) {
        OmbricCopyLyrNumDlg::m_fromLyricType = fourbyte(fromKind);
        OmbricCopyLyrNumDlg::m_from = from;
        OmbricCopyLyrNumDlg::m_toLyricType = fourbyte(toKind);
        OmbricCopyLyrNumDlg::m_to = to;
        owner = std::make_unique<Ombric>(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kMoveLyrics, nullptr);
        window = std::make_unique<OmbricCopyLyrNumDlg>(*owner, reinterpret_cast<const eUniChar16*>(u"Move Lyrics"));
        // The tests expect 1 after a move and 0 when the choice is refused, the source line is
        // empty or the question is answered No.
        return window->DoPlugIn(nullptr, nullptr);
    }
    // Counts over the host's whole command list, not just since the last Move.
    static size_t LyricUpdates() {
        size_t count = 0;
        for (const uint32_t code : Host::Get().MenuCommands())
            if (code == MakeTag("UpLy")) ++count;
        return count;
    }

    int16_t doc = 0;
    ButtonUser user;
    // Declared before window, so that even without TearDown the window would be destroyed first.
    std::unique_ptr<Ombric> owner;
    std::unique_ptr<OmbricCopyLyrNumDlg> window;
};

TEST_F(KestruneLyrics, VerseMovesToAnEmptyVerseWithItsSyllablesAndLeavesItsLineEmpty) {
    PutVerseOne();
    ASSERT_EQ(Move(kVerse, 1, kVerse, 2), 1) << PendingText();
    EXPECT_EQ(StoredText(tag::LyricVerseText, 2), u"one two three");
    EXPECT_EQ(StoredText(tag::LyricVerseText, 1), u"");
    // Only the text number changes, from 1 to 2. An empty target has no syllables to count past,
    // so slot 0 keeps syllable 1, slot 1 keeps 2 and slot 2 keeps 3.
    for (int16_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(SyllablesOf(slot), (std::vector<Syllable>{{kVerse, 2, slot + 1}})) << "note " << slot;
    EXPECT_EQ(user.asked, 0);
    EXPECT_EQ(LyricUpdates(), 1u);
}

TEST_F(KestruneLyrics, VerseAppendedToAChorusWithTextFollowsItsSyllablesAsChorus) {
    PutVerseOne();
    // "la la" has two syllables, so the appended verse is renumbered by 2: its syllables 1, 2 and
    // 3 become 3, 4 and 5.
    PutText(tag::LyricChorusText, 1, u"la la");
    Assign(0, kChorus, 1, 1); // the first note already sings a chorus syllable
    Assign(3, kChorus, 1, 2);
    ASSERT_EQ(Move(kVerse, 1, kChorus, 1), 1) << PendingText();
    EXPECT_EQ(user.asked, 1);
    // Two carriage returns separate the old text from the appended line.
    EXPECT_EQ(StoredText(tag::LyricChorusText, 1), u"la la\r\rone two three");
    EXPECT_EQ(SyllablesOf(0), (std::vector<Syllable>{{kChorus, 1, 1}, {kChorus, 1, 3}}));
    EXPECT_EQ(SyllablesOf(1), (std::vector<Syllable>{{kChorus, 1, 4}}));
    EXPECT_EQ(SyllablesOf(2), (std::vector<Syllable>{{kChorus, 1, 5}}));
    // This note had no verse syllable, so its chorus syllable keeps its number.
    EXPECT_EQ(SyllablesOf(3), (std::vector<Syllable>{{kChorus, 1, 2}}));
}

TEST_F(KestruneLyrics, DecliningToAppendChangesNothing) {
    PutVerseOne();
    PutText(tag::LyricVerseText, 2, u"la");
    user.button = TaviAlert::kNo;
    // Counted after the setup has written its records, so a difference can only come from Move.
    // The count would miss a record changed in place, which is why text and syllable are checked
    // too.
    const size_t records = Host::Get().RecordCount(doc, 0);
    EXPECT_EQ(Move(kVerse, 1, kVerse, 2), 0);
    EXPECT_EQ(StoredText(tag::LyricVerseText, 2), u"la");
    EXPECT_EQ(SyllablesOf(0), (std::vector<Syllable>{{kVerse, 1, 1}}));
    EXPECT_EQ(Host::Get().RecordCount(doc, 0), records);
    EXPECT_EQ(LyricUpdates(), 0u);
}

TEST_F(KestruneLyrics, RefusedChoicesAndEmptySourcesShowTheirAlertAndChangeNothing) {
    struct Case {
        const char* name;
        uint32_t fromKind;
        twobyte from;
        uint32_t toKind;
        twobyte to;
        size_t alertsShown;
        bool refusedChoice; // the alert is the one of a refused choice (not of an empty line)
    };
    const Case cases[] = {
        {"same line", kVerse, 1, kVerse, 1, 1, true},
        {"source number 0", kVerse, 0, kVerse, 2, 1, true},
        {"negative target number", kVerse, 1, kChorus, -1, 1, true},
        {"source line without text", kVerse, 3, kVerse, 2, 1, false},
    };
    // The expected alert text is fetched by its string number rather than written out, so the test
    // does not depend on the wording.
    std::vector<eUniChar16> refused(1024, 0);
    TaviUtil::ZEPH_GetUtf16StringFromID(refused.data(), refused.size(), 21410);
    const std::u16string refusedText(reinterpret_cast<const char16_t*>(refused.data()));
    PutVerseOne();
    const size_t records = Host::Get().RecordCount(doc, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host's alert list grows from row to row, so each row checks the difference.
        const size_t before = Host::Get().Alerts().size();
        EXPECT_EQ(Move(c.fromKind, c.from, c.toKind, c.to), 0);
        EXPECT_EQ(Host::Get().Alerts().size() - before, c.alertsShown);
        ASSERT_FALSE(Host::Get().Alerts().empty());
        // Compares two truth values: the first three rows must show the refusal text, and the last
        // must show some other text.
        EXPECT_EQ(Host::Get().Alerts().back().text == refusedText, c.refusedChoice) << "the alert shown";
        EXPECT_EQ(Host::Get().RecordCount(doc, 0), records);
    }
    EXPECT_EQ(LyricUpdates(), 0u);
}

// Where verse 1's baselines are after the move with or without the baselines option: the line's
// own baseline and staff 1's baseline in system 1, both made for verse 1 before.
struct BaselinesAfter {
    bool lineOfTwo;
    int linePosition;
    bool systemOfTwo;
    bool systemOfOne;
};

TEST_F(KestruneLyrics, BaselinesGoWithTheLineOnlyWhenAsked) {
    // The checks inside are EXPECT because ASSERT returns without a value and would not compile in
    // a lambda that returns one.
    const auto moveWith = [this](twobyte withBaselines) {
        PutVerseOne();
        TaviLyricBaseline line(tag::LyricVerseBaseline, 0, 0, -1);
        line.values[0] = 30;
        line.SetLyricNumber(1);
        EXPECT_TRUE(line.Commit());
        // Unlike the line's own baseline, keyed 0, 0, this one is keyed to a system and a staff.
        // The values 30 and 40 differ, so the two cannot be mistaken for each other.
        TaviLyricBaseline system(tag::SystemLyricVerseBaseline, 1, 1, -1);
        system.values[0] = 40;
        system.SetLyricNumber(1);
        EXPECT_TRUE(system.Commit());
        OmbricCopyLyrNumDlg::m_doBaselines = withBaselines;
        EXPECT_EQ(Move(kVerse, 1, kVerse, 2), 1) << PendingText();
        BaselinesAfter after{};
        TaviLyricBaseline movedLine(tag::LyricVerseBaseline, 0, 0, -1);
        after.lineOfTwo = movedLine.LoadForTextNum(2);
        // Means something only if the load above succeeded, so the run without the option does not
        // check it.
        after.linePosition = movedLine.values[0];
        after.systemOfTwo = TaviLyricBaseline(tag::SystemLyricVerseBaseline, 1, 1, -1).LoadForTextNum(2);
        after.systemOfOne = TaviLyricBaseline(tag::SystemLyricVerseBaseline, 1, 1, -1).LoadForTextNum(1);
        return after;
    };
    const BaselinesAfter moved = moveWith(1);
    EXPECT_TRUE(moved.lineOfTwo);
    EXPECT_EQ(moved.linePosition, 30);
    EXPECT_TRUE(moved.systemOfTwo);
    EXPECT_FALSE(moved.systemOfOne);

    // A fresh score for the run without the option.
    Host::Get().CloseDocument(doc);
    // The first run already moved verse 1 and its baselines. TearDown's fixture members and the
    // helpers all use doc, so the new score takes its place there.
    doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Note(1024, {4}), Note(1024, {5})});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const BaselinesAfter kept = moveWith(0);
    EXPECT_FALSE(kept.lineOfTwo);
    EXPECT_FALSE(kept.systemOfTwo);
    EXPECT_TRUE(kept.systemOfOne);
}

TEST_F(KestruneLyrics, PerSystemBaselinesOfTheLinkedPartsMoveWithTheLine) {
    const int16_t part = Host::Get().AddPart(doc, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(doc, part));
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    TaviLyricBaseline inPart(tag::SystemLyricVerseBaseline, 1, 1, -1);
    inPart.values[0] = 50;
    inPart.SetLyricNumber(1);
    ASSERT_TRUE(inPart.Commit());
    // Back to the score before the move, so the window has to reach the part's baseline itself.
    // The baselines option is still 1 from SetUp.
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, 0));
    PutVerseOne();
    ASSERT_EQ(Move(kVerse, 1, kVerse, 2), 1) << PendingText();

    // Baselines are loaded from the current part, so the part is made current to see what the move
    // left there.
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    TaviLyricBaseline moved(tag::SystemLyricVerseBaseline, 1, 1, -1);
    EXPECT_TRUE(moved.LoadForTextNum(2));
    EXPECT_EQ(moved.values[0], 50);
    EXPECT_FALSE(TaviLyricBaseline(tag::SystemLyricVerseBaseline, 1, 1, -1).LoadForTextNum(1));
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, 0));
}

} // namespace
