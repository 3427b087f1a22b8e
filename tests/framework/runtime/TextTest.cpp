// Text buffers, UTF-16 routines, conversions, safe formatting of table texts and the lookup of
// localized strings.
#include "FrameworkTest.h"

#include "platform/bundle.h"
#include "runtime/CocoaGlue.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSafeFormat.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using UniString = TaviUniStringUtil;

// Both types hold one UTF-16 unit, so literals can be passed without copying. The result points
// into the argument and lives no longer than it does.
const eUniChar16* W(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}
// Reads up to the first zero, so the buffer must be terminated. Units after the terminator are not
// seen, which is why some tests compare whole buffers instead.
std::u16string Text(const eUniChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// None of the copied or appended texts contains this unit, so a unit that still holds it was not
// written.
constexpr eUniChar16 kUntouched = 0xAAAA;

// A buffer of n units plus two guard units, all marked untouched.
std::vector<eUniChar16> Buffer(size_t n) {
    // For n = 4 this gives 6 units, with indexes 4 and 5 as the guard.
    return std::vector<eUniChar16>(n + 2, kUntouched);
}

// --- Copies and appends: what lands in the n units, and that nothing lands beyond them. ---

struct CopyCase {
    const char* what;
    // One signature for all the copy routines, so that a single test body can run them.
    std::function<void(eUniChar16*, const eUniChar16*, size_t)> copy;
    std::u16string source;
    size_t n;
    // Includes zeros, so the table builds it with an explicit length; from a plain literal the
    // string would end at the first zero.
    std::u16string expected; // all n units
};
// The test library finds this function by the argument's type and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.what;
}

class Copies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copies, FillExactlyTheUnitsAllowed) {
    const CopyCase& c = GetParam();
    auto buffer = Buffer(c.n);
    c.copy(buffer.data(), W(c.source.c_str()), c.n);
    // Compares n units and not a terminated text, so missing zero-fill shows up, and so does a
    // terminator that should not be there.
    EXPECT_EQ(std::u16string(buffer.begin(), buffer.begin() + c.n), c.expected) << c.what;
    // The first guard unit sits at index n, where a terminator written one unit too far would
    // land.
    EXPECT_EQ(buffer[c.n], kUntouched) << c.what;
}

// Lambdas with typed parameters pick the UTF-16 overload; SafeStrcpy has an 8-bit form as well.
const auto kSafe = [](eUniChar16* d, const eUniChar16* s, size_t n) { UniString::UniChar_SafeStrcpy(d, s, n); };
const auto kWhole = [](eUniChar16* d, const eUniChar16* s, size_t n) { UniString::UniChar_SafeStrcpyWhole(d, s, n); };
const auto kStrncpy = [](eUniChar16* d, const eUniChar16* s, size_t n) { UniString::UniChar_strncpy(d, s, n); };

// The letter and the emoji take 3 units, or 4 with the terminator. With room for 3, SafeStrcpy
// keeps the letter and half of the pair, while SafeStrcpyWhole keeps the letter and fills the rest
// with zeros. strncpy differs from both in using all n units for text, so "abcdef" into 3 gives
// "abc" without a terminator.
INSTANTIATE_TEST_SUITE_P(
    UniStringUtil, Copies,
    ::testing::Values(
        CopyCase{"SafeStrcpy of six letters into 4 keeps three", kSafe, u"abcdef", 4, std::u16string(u"abc\0", 4)},
        CopyCase{"SafeStrcpy of two letters into 5 zero-fills", kSafe, u"ab", 5, std::u16string(u"ab\0\0\0", 5)},
        CopyCase{"SafeStrcpy into 1 gives the empty text", kSafe, u"ab", 1, std::u16string(u"\0", 1)},
        CopyCase{"SafeStrcpy may split a pair", kSafe, u"a\U0001F600", 3, std::u16string(u"a\xD83D\0", 3)},
        CopyCase{"SafeStrcpyWhole leaves out a pair that does not fit", kWhole, u"a\U0001F600", 3,
                 std::u16string(u"a\0\0", 3)},
        CopyCase{"SafeStrcpyWhole keeps a pair that fits", kWhole, u"a\U0001F600", 4,
                 std::u16string(u"a\xD83D\xDE00\0", 4)},
        CopyCase{"strncpy of two letters into 5 adds three zeros", kStrncpy, u"ab", 5, std::u16string(u"ab\0\0\0", 5)},
        CopyCase{"strncpy of a longer text leaves no terminator", kStrncpy, u"abcdef", 3, u"abc"}));

struct AppendCase {
    const char* what;
    std::function<void(eUniChar16*, const eUniChar16*, size_t)> append;
    std::u16string start;
    std::u16string source;
    // Means different things to the two routines: strncat appends up to n units and then a
    // terminator, while SafeStrcat counts the terminator within n.
    size_t n;
    std::u16string expected; // the text, then its terminator
};
void PrintTo(const AppendCase& c, std::ostream* out) {
    *out << c.what;
}

class Appends : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Appends, StayTerminatedAndInsideTheirRoom) {
    const AppendCase& c = GetParam();
    // Sized for the greedier routine: "ab" with strncat and n = 2 needs 2 + 2 + 1 = 5 units, and
    // the guard follows directly. SafeStrcat needs one unit less.
    const size_t room = c.start.size() + c.n + 1;
    auto buffer = Buffer(room);
    std::copy(c.start.begin(), c.start.end(), buffer.begin());
    // The buffer is filled with marker units, so the append would find no end of text without this
    // zero.
    buffer[c.start.size()] = 0;
    c.append(buffer.data(), W(c.source.c_str()), c.n);
    EXPECT_EQ(Text(buffer.data()), c.expected) << c.what;
    EXPECT_EQ(buffer[room], kUntouched) << c.what;
}

const auto kStrncat = [](eUniChar16* d, const eUniChar16* s, size_t n) { UniString::UniChar_strncat(d, s, n); };
const auto kSafeCat = [](eUniChar16* d, const eUniChar16* s, size_t n) { UniString::UniChar_SafeStrcat(d, s, n); };

// The same result "abcd" takes n = 2 with strncat and n = 3 with SafeStrcat.
INSTANTIATE_TEST_SUITE_P(
    UniStringUtil, Appends,
    ::testing::Values(AppendCase{"strncat stopping at n still terminates", kStrncat, u"ab", u"cdef", 2, u"abcd"},
                      AppendCase{"strncat of a shorter text appends it all", kStrncat, u"ab", u"c", 4, u"abc"},
                      AppendCase{"SafeStrcat appends n - 1 units", kSafeCat, u"ab", u"cdef", 3, u"abcd"},
                      AppendCase{"SafeStrcat with room 1 appends nothing", kSafeCat, u"ab", u"cdef", 1, u"ab"}));

TEST(UniStringUtil, SafeStrcatClosesTheWholeRoomItWasGiven) {
    // "ab", then room for 4 units after it: "c" is appended, and the last unit of the room is a
    // terminator too, whatever it held.
    std::vector<eUniChar16> buffer = {'a', 'b', 0, 'X', 'X', 'X', 'X'};
    // The room covers indexes 2 to 5: 'c' goes to 2, its terminator to 3, and 5 is closed as the
    // last unit. Index 4 keeps its old value, so the rest is not zero-filled, and index 6 lies
    // outside the room.
    UniString::UniChar_SafeStrcat(buffer.data(), W(u"c"), 4);
    EXPECT_EQ(buffer, (std::vector<eUniChar16>{'a', 'b', 'c', 0, 'X', 0, 'X'}));
}

TEST(UniStringUtil, EightBitFormsReadUtf8) {
    eUniChar16 buffer[16] = {'a', 0};
    // Five bytes of UTF-8 become three units.
    UniString::UniChar_strcat(buffer, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text(buffer), u"a\u00E9t\u00E9");
    UniString::UniChar_strncat(buffer, "xyz", 1);
    EXPECT_EQ(Text(buffer), u"a\u00E9t\u00E9x");
    // The room counts units and not bytes: 3 units hold two letters and the terminator, although
    // those two letters take three bytes in the source.
    UniString::UniChar_SafeStrcpy(buffer, "\xC3\xA9t\xC3\xA9", 3);
    EXPECT_EQ(Text(buffer), u"\u00E9t");
    EXPECT_EQ(UniString::UniChar_strcmp(W(u"\u00E9"), "\xC3\xA9"), 0);
}

// --- Code points. ---

TEST(UniStringUtil, CodePointsAboveTheBasicPlaneBecomeSurrogatePairs) {
    eUniChar16 buffer[4];
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten
    // bits, 0x200, give 0xDE00.
    UniString::UniChar_Utf16encode(buffer, 0x1F600);
    EXPECT_EQ(Text(buffer), u"\xD83D\xDE00");
    // The buffer still holds the pair from before, so a missing terminator would leave its second
    // half behind the letter.
    UniString::UniChar_Utf16encode(buffer, 'A');
    EXPECT_EQ(Text(buffer), u"A");
    eUniChar16 text[8] = {'a', 0};
    UniString::UniChar_charcat(text, 0x1F600);
    UniString::UniChar_charcat(text, 'b');
    EXPECT_EQ(Text(text), u"a\U0001F600b");
}

TEST(UniStringUtil, Utf32DecodingRejectsUnpairedSurrogates) {
    struct Row {
        std::u16string text;
        // 0xFFFFFFFF lies above the highest code point, 0x10FFFF, so it cannot be mistaken for a
        // decoded character.
        eUniChar32 expected;
    };
    // The last two rows are a low surrogate on its own and a high surrogate followed by a letter.
    // Neither may be returned as a code point.
    const Row rows[] = {{u"\U0001F600", 0x1F600},
                        {u"a", 'a'},
                        {std::u16string(1, char16_t(0xDE00)), 0xFFFFFFFF},
                        {std::u16string(1, char16_t(0xD83D)) + u"a", 0xFFFFFFFF}};
    for (const Row& row : rows)
        EXPECT_EQ(UniString::UniChar_Utf32encode(W(row.text.c_str())), row.expected);
}

// --- Comparisons. ---

TEST(UniStringUtil, ComparisonsAnswerTheFirstDifferenceOfUnsignedUnits) {
    EXPECT_EQ(UniString::UniChar_strcmp(W(u"abc"), W(u"abc")), 0);
    EXPECT_EQ(UniString::UniChar_strcmp(W(u"abc"), W(u"abd")), -1);
    // The result is 57344 - 97 = 57247. Units compared as signed 16-bit values would make 0xE000
    // negative and turn the order around.
    EXPECT_EQ(UniString::UniChar_strcmp(W(u"\uE000"), W(u"a")), 0xE000 - 'a');
    // The shorter text meets its terminator where the other still has a letter, so it sorts first.
    EXPECT_LT(UniString::UniChar_strcmp(W(u"ab"), W(u"abc")), 0);
    // The texts differ in their fourth unit: a limit of 3 does not reach it, a limit of 4 does.
    EXPECT_EQ(UniString::UniChar_strncmp(W(u"abcx"), W(u"abcy"), 3), 0);
    EXPECT_NE(UniString::UniChar_strncmp(W(u"abcx"), W(u"abcy"), 4), 0);
    EXPECT_EQ(UniString::UniChar_strncmp(W(u"abcx"), "abcy", 3), 0);
}

TEST(UniStringUtil, TokenComparisonLooksAtTheFirstTokenOnly) {
    struct Row {
        const char16_t* a;
        const char16_t* b;
        char16_t separator;
        // Just the sign is fixed here, so -1, 0 or 1 stands for any negative, zero or positive
        // result.
        int sign;
    };
    const Row rows[] = {
        {u"first second", u"first third", u',', 0}, // blanks separate whatever the separator
        {u"word", u"words", u',', -1},              // one more letter
        {u",,word,x", u"word", u',', 0},            // leading separators skipped
        {u"a,b", u"a\tc", u',', 0},                 // separator or white space
        {u"beta", u"alpha", u' ', 1},
    };
    for (const Row& row : rows) {
        const int result = UniString::UniChar_strcmptok(W(row.a), W(row.b), row.separator);
        // Reduces the result to its sign: 7 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), row.sign) << "row " << (&row - rows);
    }
}

// --- Numbers and blanks. ---

TEST(UniStringUtil, NumbersReadAsPrintfWritesThem) {
    struct Row {
        const char16_t* text;
        int base;
        long expected;
    };
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit of the base, so "12abc" gives 12. Without any digits the answer is 0. In base 8, "777"
    // is 448 + 56 + 7 = 511.
    const Row rows[] = {{u"  -42", 10, -42}, {u"+7", 10, 7},  {u"ff", 16, 255}, {u"777", 8, 511},
                        {u"12abc", 10, 12},  {u"xyz", 10, 0}, {u"", 10, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(UniString::UniChar_atol(W(row.text), row.base), row.expected);
        EXPECT_EQ(UniString::UniChar_atoi(W(row.text), row.base), row.expected);
    }
    eUniChar16 text[32] = {'n', '=', 0};
    // The number goes after the existing text, so the buffer must be terminated beforehand.
    UniString::UniChar_numcat(text, -305);
    EXPECT_EQ(Text(text), u"n=-305");
}

TEST(UniStringUtil, TrimRemovesOuterBlanksOnly) {
    // Blank means the space character here: in the last row the leading tab stays, while the
    // trailing space goes.
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"  a b  ", u"a b"}, {u"   ", u""}, {u"", u""}, {u"\ta ", u"\ta"}};
    for (const auto& [before, after] : rows) {
        // Trimming works in place, so it needs a writable copy of the row.
        std::u16string text = before;
        UniString::UniChar_trim(reinterpret_cast<eUniChar16*>(text.data()));
        // The string object does not learn about the new terminator and keeps its old length, so
        // the text is read through its pointer.
        EXPECT_EQ(Text(W(text.c_str())), after);
    }
}

// --- Conversions (errors go to the pending-error slot). ---

class Conversions : public FrameworkTest {};

TEST_F(Conversions, NativeTextIsMacRomanWithQuestionMarks) {
    char out[8];
    // In Mac Roman the accented letter is the byte 0x8E. The emoji has no counterpart and becomes
    // one question mark, although it takes two units.
    UniString::UniChar_Nativeencode(out, W(u"caf\u00E9\U0001F600"), sizeof out);
    EXPECT_STREQ(out, "caf\x8E?");
    // Text that does not fit gives an empty result, not a shortened one. Unlike the UTF-8
    // conversion below, this raises no error.
    UniString::UniChar_Nativeencode(out, W(u"too long for it"), sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(Conversions, NativeTextNeedsRoomForItsTerminator) {
    // The routine is told of 4 bytes; the fifth is a guard.
    char out[5];
    std::memset(out, '#', sizeof out);
    UniString::UniChar_Nativeencode(out, W(u"abcd"), 4);
    EXPECT_EQ(out[0], 0) << "four letters leave no room in 4 bytes";
    EXPECT_EQ(out[4], '#') << "nothing is written past the room";
    UniString::UniChar_Nativeencode(out, W(u"abc"), 4);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], '#');
}

TEST_F(Conversions, Utf8ThatDoesNotFitRaisesAndLeavesAnEmptyText) {
    char out[4];
    // Two bytes, one byte and the terminator fill the 4 bytes exactly.
    UniString::UniChar_Utf8encode(out, W(u"\u00E9a"), sizeof out);
    // The literal is split because an 'a' directly after \xA9 would be read as another hex digit
    // of the escape.
    EXPECT_STREQ(out, "\xC3\xA9"
                      "a");
    EXPECT_EQ(Tavi::pException, nullptr);
    // Two accented letters need 4 bytes and a terminator, one more than there is.
    UniString::UniChar_Utf8encode(out, W(u"\u00E9\u00E9"), sizeof out);
    EXPECT_STREQ(out, "");
    // The lines below follow this pointer, so the test must stop here if no error is pending.
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
    EXPECT_STREQ(Tavi::pException->GetWhere(),
                 "char *TaviUniStringUtil::UniChar_Utf8encode(char *, const eUniChar16 *, const size_t)");
    // The code checked above identifies the error as a TaviAppError, the type that carries a text,
    // so the cast is made after that check.
    EXPECT_STREQ(static_cast<TaviAppError*>(Tavi::pException)->GetText(), "UTF8 conversion failed.");
}

TEST_F(Conversions, LoneSurrogateCannotBecomeUtf8) {
    // Starts with old content, so that the empty text expected below has to come from the routine.
    char out[16] = "stale";
    const char16_t lone[] = {u'a', char16_t(0xD83D), 0};
    UniString::UniChar_Utf8encode(out, W(lone), sizeof out);
    EXPECT_STREQ(out, "");
    ASSERT_NE(Tavi::pException, nullptr);
}

TEST_F(Conversions, EightBitReadingOrderFollowsTheNativeFlag) {
    struct Row {
        const char* what;
        const char* text;
        // 0 tries UTF-8 first and falls back to Mac Roman; 1 goes straight to Mac Roman.
        tbool native;
        std::u16string expected;
    };
    // The byte 0x8E cannot begin a UTF-8 sequence, so the second row has to take the fallback. The
    // third row uses the same bytes as the first, and they turn into two unrelated characters when
    // read as Mac Roman.
    const Row rows[] = {
        {"UTF-8 read as UTF-8", "\xC3\xA9", 0, u"\u00E9"},
        {"text that is no UTF-8 falls back to Mac Roman", "\x8E", 0, u"\u00E9"},
        {"native reads Mac Roman even when the bytes are UTF-8", "\xC3\xA9", 1, u"\u221A\u00A9"},
    };
    for (const Row& row : rows) {
        eUniChar16 out[8];
        UniString::UniChar_Utf16encode(out, row.text, 8, row.native);
        EXPECT_EQ(Text(out), row.expected) << row.what;
        // Both entry points must agree on the order, so the same rows run through each of them.
        EXPECT_EQ(UniString::CFString_encode(row.text, row.native), row.expected) << row.what;
    }
    eUniChar16 out[3];
    // The letter, the pair and the terminator would need 4 units, and there are 3.
    UniString::UniChar_Utf16encode(out, "a\xF0\x9F\x98\x80", 3, 0);
    EXPECT_EQ(Text(out), u"a") << "a pair that does not fit is left out whole";
}

TEST_F(Conversions, StrchrFindsUnitsAndRefusesOtherPlanes) {
    std::u16string text = u"abc";
    auto* units = reinterpret_cast<eUniChar16*>(text.data());
    EXPECT_EQ(UniString::UniChar_strchr(units, 'b'), units + 1);
    // Searching for 0 finds the terminator, as the C library's strchr does.
    EXPECT_EQ(UniString::UniChar_strchr(units, 0), units + 3);
    EXPECT_EQ(UniString::UniChar_strchr(units, 'z'), nullptr);
    EXPECT_EQ(Tavi::pException, nullptr);
    // Null is also the answer for a unit that is not found. The pending error is what tells the
    // refused search apart, so the slot is checked to be empty before this call.
    EXPECT_EQ(UniString::UniChar_strchr(units, 0x1F600), nullptr);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(),
                 "eUniChar16 *TaviUniStringUtil::UniChar_strchr(eUniChar16 *, eUniChar32)");
    EXPECT_STREQ(static_cast<TaviAppError*>(Tavi::pException)->GetText(),
                 "Non-zero Unicode code pages not supported at this time.");
}

// --- Owned buffers. ---

// Marks fresh arrays, so that a test sees when InitNewPtr ran.
class MarkedBuffer : public TaviVarLenStruct<unsigned char> {
public:
    // Elements are single bytes in this buffer, so the size is also the number of bytes to fill.
    void InitNewPtr() override { std::memset(GetPtr(), 0x55, GetSize()); }
};

TEST(VarLenStruct, AllocationKeepsOldBytesAndZeroFillsGrowth) {
    MarkedBuffer buffer;
    EXPECT_EQ(buffer.AllocPtr(2), 1);
    EXPECT_EQ(buffer.GetPtr()[0], 0x55) << "a fresh array goes through InitNewPtr";
    buffer.GetPtr()[0] = 1;
    buffer.GetPtr()[1] = 2;
    // Growth from 2 to 4 keeps the old bytes and adds zeros. The filler 0x55 does not appear, so
    // InitNewPtr runs for a fresh array and not for a grown one.
    EXPECT_EQ(buffer.AllocPtr(4), 1);
    EXPECT_EQ(std::vector<unsigned char>(buffer.GetPtr(), buffer.GetPtr() + 4),
              (std::vector<unsigned char>{1, 2, 0, 0}));
    EXPECT_EQ(buffer.AllocPtr(1), 1);
    EXPECT_EQ(buffer.GetSize(), 1u);
    EXPECT_EQ(buffer.GetPtr()[0], 1);
    // Asking for nothing leaves no array, and AllocPtr answers 0 because there is no pointer to
    // give. SetNewSize(0) below reports success for the same size.
    EXPECT_EQ(buffer.AllocPtr(0), 0);
    EXPECT_EQ(buffer.GetPtr(), nullptr);
    EXPECT_EQ(buffer.SetNewSize(0), 1);
}

TEST(VarLenStruct, CopiesAreDeep) {
    TaviVarLenStruct<char> original;
    original.AllocPtr(3);
    std::memcpy(original.GetPtr(), "ab", 3);
    TaviVarLenStruct<char> copy(original);
    // Changing the copy would show in the original if both shared one array.
    copy.GetPtr()[0] = 'x';
    EXPECT_STREQ(original.GetPtr(), "ab");
    TaviVarLenStruct<char> assigned;
    assigned = original;
    // Another name for the same object. An assignment that dropped the target's array before
    // reading the source would lose the text here.
    const TaviVarLenStruct<char>& self = assigned;
    assigned = self; // assignment to itself keeps the array
    EXPECT_STREQ(assigned.GetPtr(), "ab");
    EXPECT_NE(assigned.GetPtr(), original.GetPtr());
}

TEST(VarArray, AppendGrowsTheCount) {
    TaviVarArray<short> values;
    EXPECT_EQ(values.Count(), 0u);
    values.Append(-3);
    values.Append(7);
    ASSERT_EQ(values.Count(), 2u);
    EXPECT_EQ(values[0], -3);
    EXPECT_EQ(values[1], 7);
}

TEST(VarString, CopyAndAppendKeepTheTextTerminated) {
    TaviVarString text;
    // There is no array yet, and GetText still answers with an empty text instead of null.
    EXPECT_STREQ(text.GetText(), "");
    text.Cat("ab");
    // The size includes the terminator: two letters and a zero.
    EXPECT_EQ(text.GetSize(), 3u);
    text.Cat("cd");
    EXPECT_STREQ(text.GetText(), "abcd");
    // The source lies in the array that has to grow. If growing moved the array before the text
    // was read, the pointer would no longer be valid.
    text.Cat(text.GetText());
    EXPECT_STREQ(text.GetText(), "abcdabcd");
    text.Cpy("x");
    EXPECT_EQ(text.GetSize(), 2u);
    // Copying from null drops the array altogether, unlike copying an empty text.
    text.Cpy(nullptr);
    EXPECT_EQ(text.GetPtr(), nullptr);
    text.CreateFromFormatString("%s-%03d", "n", 7);
    EXPECT_STREQ(text.GetText(), "n-007");
    // Five characters and the terminator.
    EXPECT_EQ(text.GetSize(), 6u);
}

TEST(VarString, AppendAfterAFullArrayStillFits) {
    TaviVarString text;
    text.SetNewSize(2);
    // Looking for the end of the text must stop at the array's size here, since no zero marks it.
    std::memcpy(text.GetPtr(), "ab", 2); // filled to its end, no terminator
    text.Cat("c");
    EXPECT_STREQ(text.GetText(), "abc");
}

TEST(VarStringUtf16, AppendingTwoLettersToAnEmptyTextMakesSixBytes) {
    TaviVarStringUtf16 text;
    text.Cat(W(u"ab"));
    // Sizes are in bytes: two letters and a terminator make three units of two bytes.
    EXPECT_EQ(text.GetSize(), 6u);
    EXPECT_EQ(Text(text.GetText()), u"ab");
    // The flag 0 reads the bytes as UTF-8, so they add one letter and not two.
    text.Cat("\xC3\xA9", 0);
    text.NumCat(-12);
    EXPECT_EQ(Text(text.GetText()), u"ab\u00E9-12");
    // As with the 8-bit string, the source is the very array that grows.
    text.Cat(text.GetText());
    EXPECT_EQ(Text(text.GetText()), u"ab\u00E9-12ab\u00E9-12");
    // The cast picks the UTF-16 overload, since a bare null would suit the 8-bit one as well.
    text.Cpy(static_cast<const eUniChar16*>(nullptr));
    EXPECT_EQ(Text(text.GetText()), u"");
    text.CreateFromFormatString("%d%%", 50);
    EXPECT_EQ(Text(text.GetText()), u"50%");
}

TEST(VarStrings, AppendingKeepsTheRoomTheArrayHadBeyondItsText) {
    TaviVarStringUtf16 text;
    // The 20 bytes hold no text yet, so the append begins at the front of the array.
    ASSERT_EQ(text.SetNewSize(20), 1);
    text.Cat(W(u"ab"));
    // 20 bytes plus two units of two bytes make 24, although text and terminator take up just 6.
    EXPECT_EQ(text.GetSize(), 24u) << "the array grows by the appended text";
    EXPECT_EQ(Text(text.GetText()), u"ab");
    TaviVarString narrow;
    ASSERT_EQ(narrow.SetNewSize(10), 1);
    narrow.Cat("ab");
    // The same rule with single bytes: 10 + 2 = 12.
    EXPECT_EQ(narrow.GetSize(), 12u);
    EXPECT_STREQ(narrow.GetText(), "ab");
}

TEST(VarStringUtf16, ConversionsFollowTheNativeFlag) {
    // With the flag 0 the letter is two bytes of UTF-8 and with 1 it is one byte of Mac Roman. The
    // two lines with TaviVarString show the same in the other direction.
    EXPECT_EQ(Text(TaviVarStringUtf16("\xC3\xA9", 0).GetText()), u"\u00E9");
    EXPECT_EQ(Text(TaviVarStringUtf16("\x8E", 1).GetText()), u"\u00E9");
    // A null source makes no array, so GetPtr is null here.
    EXPECT_EQ(TaviVarStringUtf16(nullptr, 0).GetPtr(), nullptr);
    EXPECT_STREQ(TaviVarString(W(u"\u00E9"), 0).GetText(), "\xC3\xA9");
    EXPECT_STREQ(TaviVarString(W(u"\u00E9"), 1).GetText(), "\x8E");
}

// --- Safe formatting of table texts. ---

struct FormatCase {
    const char* format;
    std::vector<TaviFormatArg> args;
    // A format that does not suit its arguments is expected back unchanged, with its percent
    // signs.
    std::string expected;
};
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.format;
}

class SafeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SafeFormat, FormatsOnlyWhatSuitsTheArguments) {
    const FormatCase& c = GetParam();
    // The whole text is formatted or none of it: "%s %n" comes back complete, although its first
    // conversion would suit the first argument.
    EXPECT_EQ(TaviSafeFormat::Format(c.format, c.args), c.expected) << c.format;
}

const auto kWhere = TaviFormatArg::Str("where");
const auto kFive = TaviFormatArg::Int(5);

// The precision in "%5.2s" cuts "where" to "wh" and the width pads it to five. "%hd" keeps the low
// 16 bits, so 70000 becomes 70000 - 65536 = 4464. Surplus arguments are accepted, while a
// conversion without an argument, or with one of the wrong kind, has the text refused.
INSTANTIATE_TEST_SUITE_P(
    TableTexts, SafeFormat,
    ::testing::Values(FormatCase{"%s: %d", {kWhere, kFive}, "where: 5"},
                      FormatCase{
                          "%s '%c%c'", {kWhere, TaviFormatArg::Char('a'), TaviFormatArg::Char('T')}, "where 'aT'"},
                      FormatCase{"%d%% of %s", {kFive, kWhere}, "5% of where"},
                      FormatCase{"%5.2s|%-3d|%03x", {kWhere, kFive, TaviFormatArg::Int(255)}, "   wh|5  |0ff"},
                      FormatCase{"%hd %c", {TaviFormatArg::Int(70000), TaviFormatArg::Int('A')}, "4464 A"},
                      FormatCase{"%s only", {kWhere, kFive}, "where only"}, // fewer conversions than arguments
                      FormatCase{"%s %d", {kWhere}, "%s %d"},               // a conversion past the last argument
                      FormatCase{"%s %s", {kWhere, kFive}, "%s %s"},        // a number where a text is read
                      FormatCase{"%d", {kWhere}, "%d"},                     // a text where a number is read
                      FormatCase{"%s %n", {kWhere, kFive}, "%s %n"},        // writes through an argument
                      FormatCase{"%*d", {kFive, kFive}, "%*d"},             // width from the arguments
                      FormatCase{"%1$s", {kWhere}, "%1$s"},                 // positional
                      FormatCase{"%f", {kFive}, "%f"},                      // floating point
                      FormatCase{"%99999d", {kFive}, "%99999d"},            // absurd width
                      FormatCase{"%ls", {kWhere}, "%ls"},                   // wide text
                      FormatCase{"100%", {kFive}, "100%"}));                // a lone percent at the end

// --- Localized strings. ---

class LocalizedStrings : public FrameworkTest {
protected:
    // A bundle folder with the given tables (null: no such table), made the main bundle.
    void UseBundle(const char* plugInTable, const char* taviTable) {
        // The tables go into the English resource folder of a bundle below the test's home folder.
        const std::filesystem::path strings =
            std::filesystem::path(Home()) / "Custom.bundle/Contents/Resources/en.lproj";
        std::filesystem::create_directories(strings);
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement.
        if (plugInTable) std::ofstream(strings / "PlugIn.Localizable.strings") << plugInTable;
        if (taviTable) std::ofstream(strings / "Tavi.Localizable.strings") << taviTable;
        // Comes last, so that the tables are already on disk when the bundle becomes the main one.
        platform::SetMainBundlePath((std::filesystem::path(Home()) / "Custom.bundle").string());
    }
};

TEST_F(LocalizedStrings, LookupGoesFromThePlugInTableToTheFrameworkTableToTheFallback) {
    struct Row {
        uint32_t id;
        std::u16string expected;
    };
    // The four rows follow the order of the search. A value equal to its key counts as missing, so
    // it ends in the fallback just as an unknown number does.
    const Row rows[] = {
        {21100, u"Framework Tests"},                         // plug-in table
        {20001, u"Yes"},                                     // framework table
        {21102, u"String ID 21102: LOCALIZATION NOT FOUND"}, // a value equal to its key
        {12345, u"String ID 12345: LOCALIZATION NOT FOUND"}, // in neither table
    };
    for (const Row& row : rows)
        EXPECT_EQ(CocoaGlue_GetLocalizedStringFromID(row.id), row.expected) << row.id;
}

TEST_F(LocalizedStrings, PlugInTableWinsOverTheFrameworkTable) {
    // The number 20001 stands in both tables with different texts, and 20002 in the framework
    // table alone.
    UseBundle("\"STR 20001\" = \"Oui\";\n", "\"STR 20001\" = \"Yes\";\n\"STR 20002\" = \"No\";\n");
    EXPECT_EQ(CocoaGlue_GetLocalizedStringFromID(20001), u"Oui");
    EXPECT_EQ(CocoaGlue_GetLocalizedStringFromID(20002), u"No");
}

TEST_F(LocalizedStrings, MissingTablesGiveTheFallbackText) {
    UseBundle(nullptr, nullptr);
    EXPECT_EQ(CocoaGlue_GetLocalizedStringFromID(20001), u"String ID 20001: LOCALIZATION NOT FOUND");
}

TEST_F(LocalizedStrings, EightBitTextThatDoesNotFitStaysEmpty) {
    char out[16] = "stale";
    // The text has 15 letters, so 16 bytes are the least that hold it with its terminator.
    EXPECT_EQ(TaviUtil::ZEPH_GetStringFromID(out, sizeof out, 21100), out);
    EXPECT_STREQ(out, "Framework Tests");
    // One byte less, and the two routines differ: this one reports the failure as null, while
    // TaviUtil returns the buffer with an empty text in it.
    EXPECT_EQ(CocoaGlue_GetLocalizedUtf8StringFromID(out, 15, 21100), nullptr);
    EXPECT_EQ(TaviUtil::ZEPH_GetStringFromID(out, 15, 21100), out);
    EXPECT_STREQ(out, "");
    // With no room at all not even a terminator can be written, so the answer is null.
    EXPECT_EQ(TaviUtil::ZEPH_GetStringFromID(out, 0, 21100), nullptr);
}

TEST_F(LocalizedStrings, Utf16TextIsCutOnWholeCodePoints) {
    struct Row {
        uint64_t size;
        std::u16string expected;
    };
    // The pair, the blank and "Grin" make 7 units. Room for 4 holds the pair, the blank and the
    // terminator. Room for 2 would hold half of the pair beside the terminator, so nothing is
    // kept.
    const Row rows[] = {{16, u"\U0001F600 Grin"}, {4, u"\U0001F600 "}, {2, u""}, {1, u""}};
    for (const Row& row : rows) {
        eUniChar16 out[16];
        ASSERT_EQ(TaviUtil::ZEPH_GetUtf16StringFromID(out, row.size, 21104), out);
        EXPECT_EQ(Text(out), row.expected) << row.size;
    }
    // Holds a letter and no terminator, to show below that a room of 0 leaves the buffer
    // untouched.
    eUniChar16 out[1] = {'x'};
    EXPECT_EQ(TaviUtil::ZEPH_GetUtf16StringFromID(out, 0, 21104), nullptr);
    EXPECT_EQ(out[0], 'x');
}

TEST_F(LocalizedStrings, FormatStringsFromTheTableAreCheckedAgainstTheArguments) {
    struct Row {
        const char* what;
        // A function for each row, because the calls differ in number and type of their arguments.
        std::function<void(TaviVarStringUtf16&)> make;
        std::u16string expected;
    };
    // Arguments in the wrong order and a text with %n both give back the table text unformatted.
    // The fallback text contains no conversions, so its argument is simply left over.
    const Row rows[] = {
        {"suiting arguments", [](TaviVarStringUtf16& s) { s.CreateFromFormatStrID(21101, 3, "Lead"); },
         u"Copied 3 measures of Lead."},
        {"arguments in the wrong order", [](TaviVarStringUtf16& s) { s.CreateFromFormatStrID(21101, "Lead", 3); },
         u"Copied %d measures of %s."},
        {"a table text that writes memory", [](TaviVarStringUtf16& s) { s.CreateFromFormatStrID(21103, 1, "x"); },
         u"Wrote %n bytes of %s."},
        {"a missing text, its id already in place", [](TaviVarStringUtf16& s) { s.CreateFromFormatStrID(54321, "x"); },
         u"String ID 54321: LOCALIZATION NOT FOUND"},
    };
    for (const Row& row : rows) {
        TaviVarStringUtf16 text;
        row.make(text);
        EXPECT_EQ(Text(text.GetText()), row.expected) << row.what;
    }
}

TEST_F(LocalizedStrings, SystemStringsConvertToBuffersOnWholeCodePoints) {
    eUniChar16 out[3];
    // The letter, the pair and the terminator need 4 units, so the pair is left out as a whole.
    CocoaGlue_GetUTF16FromString(u"a\U0001F600", out, 3);
    EXPECT_EQ(Text(out), u"a");
    EXPECT_EQ(CocoaGlue_GetStringFromUTF16(W(u"xy")), u"xy");
    // Null is accepted and reads as an empty text.
    EXPECT_EQ(CocoaGlue_GetStringFromUTF16(nullptr), u"");
    // The same key form that the table files written by UseBundle use.
    EXPECT_EQ(CocoaGlue_StrIDFromInt(20001), "STR 20001");
}

} // namespace
