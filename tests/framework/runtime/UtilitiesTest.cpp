// Framework utilities: digits, host version names, host menu commands, window information,
// pickers inside an edit, modifier keys, URLs and the bundle's own path.
#include "FrameworkTest.h"
#include "testsupport/PrefRecords.h"

#include "host/prefs.h"
#include "host/tags.h"
#include "platform/bundle.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/url.h"
#include "runtime/FinMenus.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using simhost::Host;

// Only reinterprets the pointer. Nothing is copied, so the result is valid no longer than the
// string it was made from.
const eUniChar16* W(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}
// Copies up to the terminating zero, which the buffer must therefore hold. The copy stays valid
// when a test fills the same buffer again.
std::u16string Text(const eUniChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// --- Digits. ---

struct DigitsCase {
    const char* what;
    std::u16string text;
    uint64_t length; // npos: the whole text
    ufourbyte base;
    char16_t first;
    // With 1 the character in first counts as 0, so '7' from '0' is 7. With 0 it counts as 1, so
    // 'A' from 'A' is 1 and 'Z' is 26.
    twobyte zeroBased;
    tbool ok;
    // The output expected on failure too: the rows with ok 0 want 0 here, not the value the
    // variable had before the call.
    fourbyte value;
};
// GoogleTest finds this overload through the type's namespace and prints the row's description
// where it would otherwise dump the struct's bytes.
void PrintTo(const DigitsCase& c, std::ostream* out) {
    *out << c.what;
}

class ConvertChar2Bin : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(ConvertChar2Bin, ReadsFromTheLastCharacterToTheFirst) {
    const DigitsCase& c = GetParam();
    // A start value that no row expects, so a conversion that returns without writing its output
    // fails the second check, in the failing rows as well.
    fourbyte value = 12345;
    const uint64_t length = c.length == std::u16string::npos ? c.text.size() : c.length;
    EXPECT_EQ(TaviUtil::ZEPH_ConvertChar2Bin(value, W(c.text.c_str()), length, c.base, c.first, c.zeroBased), c.ok)
        << c.what;
    EXPECT_EQ(value, c.value) << c.what;
}

constexpr uint64_t kAll = std::u16string::npos;

// Worked rows: AA in base 26 is 1 * 26 + 1 = 27. A minus sign counts wherever it stands, so 1-2
// reads as -12, and a second one cancels the first. An empty text fails, yet a length of 0 over a
// text that has characters succeeds with 0. The 24 characters of the leading-zeros row run past
// the place values of 32 bits, but zeros add nothing, so 7 is valid. Seven Zs make 8353082582,
// which does not fit. INT_MIN has no positive 32-bit counterpart, so the range check has to take
// the sign into account.
INSTANTIATE_TEST_SUITE_P(
    Utilities, ConvertChar2Bin,
    ::testing::Values(DigitsCase{"a minus sign before the digits", u"-12", kAll, 10, u'0', 1, 1, -12},
                      DigitsCase{"a minus sign between the digits", u"1-2", kAll, 10, u'0', 1, 1, -12},
                      DigitsCase{"two minus signs cancel", u"--5", kAll, 10, u'0', 1, 1, 5},
                      DigitsCase{"a plus sign is skipped", u"+5", kAll, 10, u'0', 1, 1, 5},
                      DigitsCase{"a letter after the digits", u"12a", kAll, 10, u'0', 1, 0, 0},
                      DigitsCase{"an empty text", u"", 0, 10, u'0', 1, 0, 0},
                      DigitsCase{"a length of 0", u"12", 0, 10, u'0', 1, 1, 0},
                      DigitsCase{"only the first length characters", u"123", 2, 10, u'0', 1, 1, 12},
                      DigitsCase{"letters from A, not zero-based: A", u"A", kAll, 26, u'A', 0, 1, 1},
                      DigitsCase{"letters from A, not zero-based: Z", u"Z", kAll, 26, u'A', 0, 1, 26},
                      DigitsCase{"letters from A, not zero-based: AA", u"AA", kAll, 26, u'A', 0, 1, 27},
                      DigitsCase{"an unpaired surrogate is skipped",
                                 u"1\xD800"
                                 u"2",
                                 kAll, 10, u'0', 1, 1, 12},
                      DigitsCase{"a whole pair is a character, and no digit", u"1\U0001F6002", kAll, 10, u'0', 1, 0, 0},
                      DigitsCase{"the largest 32-bit value", u"2147483647", kAll, 10, u'0', 1, 1, INT_MAX},
                      DigitsCase{"one above it overflows", u"2147483648", kAll, 10, u'0', 1, 0, 0},
                      DigitsCase{"the smallest 32-bit value", u"-2147483648", kAll, 10, u'0', 1, 1, INT_MIN},
                      DigitsCase{"one below it overflows", u"-2147483649", kAll, 10, u'0', 1, 0, 0},
                      DigitsCase{"far beyond 32 bits", u"99999999999999999999", kAll, 10, u'0', 1, 0, 0},
                      DigitsCase{"many leading zeros are no overflow", u"000000000000000000000007", kAll, 10, u'0', 1,
                                 1, 7},
                      DigitsCase{"letters that overflow", u"ZZZZZZZ", kAll, 26, u'A', 0, 0, 0}));

TEST(EffectiveDigit, ValidOnlyInsideTheBase) {
    fourbyte digit = 0;
    EXPECT_EQ(TaviUtil::ZEPH_EffectiveDigit(digit, '7', 10, '0', 1), 1);
    EXPECT_EQ(digit, 7);
    // 'C' is two characters after 'A', and counting starts at 1, hence 3.
    EXPECT_EQ(TaviUtil::ZEPH_EffectiveDigit(digit, 'C', 26, 'A', 0), 1);
    EXPECT_EQ(digit, 3);
    // '/' and ':' are the character codes directly before '0' and directly after '9', so both
    // edges of the base are tested.
    EXPECT_EQ(TaviUtil::ZEPH_EffectiveDigit(digit, '/', 10, '0', 1), 0);
    EXPECT_EQ(TaviUtil::ZEPH_EffectiveDigit(digit, ':', 10, '0', 1), 0);
}

// --- Host version names. ---

TEST(FinaleDescription, NamesEachRangeOfHostVersions) {
    // The first three names are tested at the edges of their ranges: 0x1204FFFF is still 2014 and
    // 0x12050000 is already 2014.5. From 0x19 on the name is built from the number: the top byte
    // is the major version (0x1A is 26) and the next four bits the minor one, so 0x1A10 gives
    // v26.1. A minor version of 0 is left out, as in v27.
    const std::pair<ufourbyte, const char*> rows[] = {
        {0x11000000, "Finale 2012"},    {0x11FFFFFF, "Finale 2012"},   {0x12000000, "Finale 2014"},
        {0x1204FFFF, "Finale 2014"},    {0x12050000, "Finale 2014.5"}, {0x18FFFFFF, "Finale 2014.5"},
        {0x1A100000, "Finale (v26.1)"}, {0x1B000000, "Finale (v27)"},  {0x19200000, "Finale (v25.2)"}};
    for (const auto& [version, name] : rows) {
        char out[32];
        TaviUtil::ZEPH_FinaleDescription(version, out, sizeof out);
        EXPECT_STREQ(out, name) << std::hex << version;
    }
    // Eight bytes hold seven characters and the terminating zero, so "Finale (v26.1)" is cut after
    // the space and still ends properly.
    char out[8];
    TaviUtil::ZEPH_FinaleDescription(0x1A100000, out, sizeof out);
    EXPECT_STREQ(out, "Finale ");
}

// --- Host menu commands. ---

TEST(FinMenus, CommandCodesComeFromTheTablePlusTheOffset) {
    struct Row {
        FinMenus::enumFinaleMenuItem item;
        twobyte offset;
        fourbyte code;
    };
    // The offset counts up from the item's own code, so kMenuStS1 with offset 2 gives StS3. An
    // item without a code must stay at 0 whatever the offset is: kMenuNone with 5 is 0, not 5. The
    // last two rows cast bare numbers to the enum, one of them negative, and must answer 0 as
    // well.
    const Row rows[] = {{FinMenus::kMenuVwPg, 0, fourbyte(MakeTag("VwPg"))},
                        {FinMenus::kMenuV75, 0, fourbyte(MakeTag("V75 "))},
                        {FinMenus::kMenuStS1, 2, fourbyte(MakeTag("StS3"))},
                        {FinMenus::kMenuLyr1, 1, fourbyte(MakeTag("Lyr2"))},
                        {FinMenus::kMenuTOEd, 0, fourbyte(MakeTag("TOEd"))},
                        {FinMenus::kMenuNone, 0, 0},
                        {FinMenus::kMenuNone, 5, 0},
                        {FinMenus::enumFinaleMenuItem(29), 0, 0},
                        {FinMenus::enumFinaleMenuItem(-1), 0, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(FinMenus::ZEPH_GetMenuCommandID(row.item, row.offset), row.code) << row.item;
}

// Gives each test one open document. The tests set the host's state for it through its number,
// then call TaviUtil functions that take no document and so have to find the current one
// themselves.
class Utilities : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Utilities");
    }
    twobyte document = 0;
};

TEST_F(Utilities, MenuCommandRunsThroughTheHost) {
    int runs = 0;
    Host::Get().AddMenuCommand(MakeTag("MSpN"), [&] { ++runs; });
    EXPECT_EQ(FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuMSpN, kHostInterfaceVersion, nullptr, 0), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuNone, kHostInterfaceVersion, nullptr, 0), 0);
    // One command in the host's list means that kMenuNone was turned down before anything was sent
    // to the host.
    EXPECT_EQ(Host::Get().MenuCommands(), std::vector<uint32_t>{MakeTag("MSpN")});
}

TEST_F(Utilities, CheckMarkIsReadFromTheFirstMenuItemWithTheCommand) {
    using namespace platform::menu;
    // Builds a main menu item "View" whose submenu holds the two commands. The items with the
    // commands lie one level down, so the lookup has to descend into submenus to find them.
    auto* view = NewItem(u"View");
    Menu* submenu = NewMenu(u"View");
    auto* pageView = NewItem(u"Page View", int(MakeTag("VwPg")));
    auto* scrollView = NewItem(u"Scroll View", int(MakeTag("VwSc")));
    ItemSetChecked(pageView, true);
    MenuAppendItem(submenu, pageView);
    MenuAppendItem(submenu, scrollView);
    ItemSetSubmenu(view, submenu);
    // The lookup is handed no menu, so the tree must hang under the main menu before the checks
    // below can find its items.
    MenuAppendItem(MainMenu(), view);

    EXPECT_EQ(FinMenus::ZEPH_MenuItemChecked(FinMenus::kMenuVwPg, nullptr, 0), 1);
    EXPECT_EQ(FinMenus::ZEPH_MenuItemChecked(FinMenus::kMenuVwSc, nullptr, 0), 0);
    EXPECT_EQ(FinMenus::ZEPH_MenuItemChecked(FinMenus::kMenuV200, nullptr, 0), 0) << "no item has the command";
    EXPECT_EQ(FinMenus::ZEPH_MenuItemChecked(FinMenus::kMenuNone, nullptr, 0), 0);
}

// --- Window information, document region. ---

TEST_F(Utilities, WindowInformationOfThePageView) {
    // The state reads page view, zoom in percent, current page and file address. The three
    // expectations after it pick out the first three.
    Host::Get().SetViewState(document, {true, 75, 3, "file:///scores/a.json"});
    EXPECT_EQ(TaviUtil::ZEPH_GetPageView(), 1);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentViewPctg(), 75);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentPage(), 3);
    EXPECT_EQ(TaviUtil::ZEPH_GetDocumentWindow(), Host::Get().MainWindow());
}

TEST_F(Utilities, ScrollViewHasNoCurrentPage) {
    // Page 3 is stored here too, but a page number has no meaning in scroll view, so 0 is expected
    // instead of the stored 3.
    Host::Get().SetViewState(document, {false, 100, 3, ""});
    EXPECT_EQ(TaviUtil::ZEPH_GetPageView(), 0);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentPage(), 0);
}

TEST_F(Utilities, WithoutWindowInformation) {
    // With the function gone the zoom and the page become -1, which callers can tell from the 0 of
    // scroll view. The page view question has no such third answer and falls back to 0.
    Host::Get().RemoveFunction("FX_GetCurrentWindowInfo");
    EXPECT_EQ(TaviUtil::ZEPH_GetPageView(), 0);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentViewPctg(), -1);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentPage(), -1);
    // The function is still missing at this point, yet the answer changes from -1 to 0: having no
    // document outranks having no window information.
    Host::Get().CloseDocument(document);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentPage(), 0) << "no document is open";
}

TEST_F(Utilities, DocumentRegionIsTheWholeDocument) {
    Host::Get().SetScoreSize(document, 3, 8);
    EREGION region{};
    // The return value tells only whether something is selected. The region is filled with the
    // whole document in both cases, as the comparison below shows.
    EXPECT_EQ(TaviUtil::ZEPH_GetDocRegion(region), 0) << "nothing selected";
    const EREGION whole = Host::Get().WholeDocumentRegion(document);
    EXPECT_EQ(std::memcmp(&region, &whole, sizeof region), 0);
    // Selects measure 2 of slot 1 alone. The end measure read back is still 8, so the region comes
    // from the document and not from the selection.
    const EREGION selection{{0, 1, 2, 0}, {0, 1, 2, kEndOfMeasure}};
    Host::Get().SetSelection(document, &selection);
    EXPECT_EQ(TaviUtil::ZEPH_GetDocRegion(region), 1);
    EXPECT_EQ(region.end.meas, 8);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentIUListForDoc(), whole.start.iuList);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentHolmar(), 0) << "the score's own list is no staff set";
}

// The staff list the host's whole-document region starts in, for the host below.
uint16_t gShownList = 0;

// Takes the place of the host's FX_GetCurERegions. Either pointer may be null, and the answer 0
// says that nothing is selected. It is a plain function with the host's signature, so the list to
// report reaches it through the global gShownList.
tbool RegionsOfAStaffSetView(EREGION* selection, EREGION* wholeDocument, ufourbyte) {
    if (selection) *selection = EREGION{};
    if (wholeDocument) {
        *wholeDocument = EREGION{};
        wholeDocument->start.iuList = gShownList;
    }
    return 0;
}

TEST_F(Utilities, StaffSetShownIsReadFromTheWholeDocumentsList) {
    // A host that shows a staff set answers that set's list in the whole-document region.
    platform::Bundle* host = Host::Get().Bundle();
    // Registers the host's bundle again under its own identifier and path, now with a lookup that
    // answers FX_GetCurERegions itself and hands other names on to the simulated host. The null
    // check must come first, since strcmp may not be given a null pointer.
    platform::BundleRegisterInProcess(platform::BundleIdentifier(host), platform::BundlePath(host),
                                      [](const char* name) -> void* {
                                          if (name && std::strcmp(name, "FX_GetCurERegions") == 0)
                                              return reinterpret_cast<void*>(&RegionsOfAStaffSetView);
                                          return simhost::fx::Lookup(name);
                                      });
    // The staff set is the list number minus 65499, for lists 65500 to 65507: 65503 gives 4. The
    // rows at 65499 and 65508 lie just outside on either side and must give 0, as must the
    // ordinary list 0.
    struct Row {
        uint16_t list;
        twobyte staffSet;
    } const rows[] = {
        {65499, 0}, {65500, 1}, {65503, 4}, {65507, 8}, {65508, 0}, {0, 0},
    };
    for (const Row& row : rows) {
        gShownList = row.list;
        EXPECT_EQ(TaviUtil::ZEPH_GetCurrentIUListForDoc(), row.list);
        EXPECT_EQ(TaviUtil::ZEPH_GetCurrentHolmar(), row.staffSet) << "list " << row.list;
    }
}

// --- Measurement units. ---

class MeasurementUnits : public Utilities {
protected:
    // Writes the unit into the stored general preferences, which is where the functions under test
    // have to read it, so it can be changed between two calls.
    void SetUnit(int16_t unit) {
        testsupport::EditPrefRecord<EDTGeneralPrefs2008>(
            document, tag::GeneralPrefs, 0, [unit](EDTGeneralPrefs2008& prefs) { prefs.measurementUnit = unit; });
    }
};

TEST_F(MeasurementUnits, EachUnitHasItsNameAndItsEVPUFactor) {
    struct Row {
        int16_t unit;
        twobyte nameID; // 0: no name
        double of576;   // ZEPH_ConvertEVPUToCurrentMeasUnits(576)
    };
    // 576 divided by the unit's size in EVPU: 288 for unit 2 gives 2, 4 for unit 4 gives 144, 48
    // for unit 5 gives 12 and 24 for unit 6 gives 24. Units 0 and 1 both leave lengths as they
    // are, but only 1 has a name. The numbers 7 and -1 are handed back as stored, with no name and
    // no conversion.
    const Row rows[] = {
        {0, 0, 576},    {1, 20091, 576}, {2, 20090, 2}, {3, 20089, 576.0 / 114}, {4, 20088, 144}, {5, 20087, 12},
        {6, 20086, 24}, {7, 0, 576},     {-1, 0, 576},
    };
    for (const Row& row : rows) {
        SetUnit(row.unit);
        EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnits(), row.unit);
        EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnitsStrID(), row.nameID) << "unit " << row.unit;
        EXPECT_DOUBLE_EQ(TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(576), row.of576) << "unit " << row.unit;
    }
    // Follows the name all the way from the stored unit through its string ID to the text shown.
    SetUnit(2);
    eUniChar16 name[32];
    EXPECT_EQ(Text(TaviUtil::ZEPH_GetUtf16StringFromID(name, 32, TaviUtil::ZEPH_GetCurrentMeasUnitsStrID())),
              u"Inches");
    // -144 / 288 is -0.5: a negative length keeps its sign.
    EXPECT_DOUBLE_EQ(TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(-144), -0.5);
}

TEST(NumberText, NumbersAreShownWithAtMostFourDecimalsAndNoTrailingZeros) {
    // 32767 / 288 is 113.77430..., shown as 113.7743. -0.00001 rounds to zero at four decimals and
    // must then lose its minus sign too, giving "0" and not "-0".
    const std::pair<double, std::string> rows[] = {
        {2, "2"}, {1.5, "1.5"}, {-32768, "-32768"}, {32767.0 / 288, "113.7743"}, {-0.00001, "0"}, {0.25, "0.25"},
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ(TaviUtil::ZEPH_NumberText(value), text) << value;
}

TEST_F(MeasurementUnits, WithoutGeneralOptionsLengthsStayInEVPU) {
    // Stores a unit that does convert, so the zeros below can come only from the failed load and
    // not from the stored value.
    SetUnit(2);
    Host::Get().FailCall("FX_LoadEData", tag::GeneralPrefs);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnits(), 0);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnitsStrID(), 0);
    EXPECT_DOUBLE_EQ(TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(576), 576);
    Host::Get().CloseDocument(document);
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnits(), 0) << "no document is open";
}

// --- Pickers. ---

TEST_F(Utilities, PickerRunsInsideOneEditNamedByItsUndoString) {
    // The pushed answer reads accepted, chosen id, category. It is used up by the next picker
    // call.
    Host::Get().PushPickerAnswer({true, 7, 0});
    // The id goes both ways: 2 is handed to the picker as the present choice, seen again as idIn,
    // and is overwritten with the 7 chosen there.
    utwobyte id = 2;
    EXPECT_EQ(TaviUtil::ZEPH_SelectArticulationDialog(Host::Get().MainWindow(), &id, 21100), 1);
    EXPECT_EQ(id, 7);
    ASSERT_EQ(Host::Get().PickerCalls().size(), 1u);
    EXPECT_EQ(Host::Get().PickerCalls()[0].kind, 1);
    EXPECT_EQ(Host::Get().PickerCalls()[0].idIn, 2);
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
    // 21100 is a string ID. Its text, "Framework Tests", becomes the name of the single undo step.
    EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{u"Framework Tests"});
}

TEST_F(Utilities, ExpressionPickerAnswersItsCategory) {
    Host::Get().PushPickerAnswer({true, 12, 3});
    utwobyte id = 0;
    twobyte category = 0;
    EXPECT_EQ(TaviUtil::ZEPH_SelectExpressionDialog(nullptr, &id, &category, 21100), 1);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(category, 3);
    EXPECT_EQ(Host::Get().PickerCalls().at(0).function, "FX_SelectExpressionDialog");
}

TEST_F(Utilities, CancelledPickerLeavesTheIdAndClosesItsEdit) {
    // No answer was pushed, so the picker counts as cancelled. The id passed in must then survive
    // unchanged, since callers go on using it.
    utwobyte id = 4;
    EXPECT_EQ(TaviUtil::ZEPH_SelectShapeDialog(nullptr, &id, 21100), 0);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(Host::Get().PickerCalls().at(0).kind, 3);
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
}

TEST_F(Utilities, PendingErrorCancelsThePickersEdit) {
    // Raise leaves the error pending in Tavi::pException and returns, so the picker below still
    // runs. Its edit must be cancelled although the user's choice was accepted, which is why no
    // undo step remains.
    TaviAppError("earlier", "failure").Raise();
    Host::Get().PushPickerAnswer({true, 7, 0});
    utwobyte id = 0;
    TaviUtil::ZEPH_SelectArticulationDialog(nullptr, &id, 21100);
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
}

TEST_F(Utilities, APickerWhoseEditTheHostRefusesIsNotShown) {
    Host::Get().PushPickerAnswer({true, 7, 0});
    // The edit is opened before the picker. If the host refuses it, no picker may appear, because
    // the choice could not be made inside an edit. The pushed answer therefore stays unused.
    Host::Get().FailCall("FX_StartFinaleEdit_UTF16");
    utwobyte id = 3;
    EXPECT_EQ(TaviUtil::ZEPH_SelectArticulationDialog(nullptr, &id, 21100), 0);
    Host::Get().ClearFaults();
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(Host::Get().PickerCalls().empty());
    EXPECT_EQ(Host::Get().Alerts().size(), 1u) << "the refusal is shown";
    // The error has been shown and then cleared, so it does not stay pending for the next command.
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_TRUE(Host::Get().Misuse().empty());
}

// --- Modifier keys. ---

TEST_F(Utilities, ModifierKeysOfTheEventAndOfThisMoment) {
    struct Row {
        bool eventShift, eventOption, downShift, downOption;
    };
    // The event's modifiers and the keys held down are set to opposite values in the first two
    // rows, so a function that reads the wrong source gets a wrong answer.
    const Row rows[] = {{true, false, false, true}, {false, true, true, false}, {false, false, false, false}};
    for (const Row& row : rows) {
        platform::keys::SetEventModifiers(row.eventShift, row.eventOption);
        platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, row.downShift);
        platform::keys::SetKeyDown(platform::keys::kOptionKeyCode, row.downOption);
        EXPECT_EQ(TaviUtil::ZEPH_ShiftState(), row.eventShift);
        EXPECT_EQ(TaviUtil::ZEPH_OptionState(), row.eventOption);
        EXPECT_EQ(TaviUtil::ZEPH_ShiftStateRealtime(), row.downShift);
        EXPECT_EQ(TaviUtil::ZEPH_OptionStateRealtime(), row.downOption);
    }
}

// --- URLs. ---

TEST_F(Utilities, LoadURLOnlyRecordsTheRequest) {
    EXPECT_EQ(TaviUtil::ZEPH_LoadURL(nullptr, "https://example.invalid/help"), 1);
    EXPECT_EQ(platform::UrlOpenRequests(), std::vector<std::string>{"https://example.invalid/help"});
    EXPECT_EQ(TaviUtil::ZEPH_LoadURL(nullptr, nullptr), 0);
}

TEST_F(Utilities, TextFromAUrlIsReadLocallyAndLosesItsPrefix) {
    const std::string path = Home() + "/version.txt";
    // The last letter takes two bytes in UTF-8, which makes the text 18 bytes long. The row that
    // cuts it depends on this.
    std::ofstream(path) << "VERSION:6.10 caf\xC3\xA9";
    const std::string url = "file://" + path;
    struct Row {
        const char* what;
        std::string url;
        const char* prefix;
        size_t size;
        tbool ok;
        std::string out;
    };
    // In the cut row a size of 18 leaves 17 bytes besides the terminating zero. The 17th would be
    // the first half of the last letter, so the text ends after 16 bytes, at "caf". A prefix that
    // does not match answers 0 but still leaves the whole text in the buffer, unlike a file that
    // cannot be read, which leaves it empty.
    const Row rows[] = {
        {"whole text", url, nullptr, 64, 1, "VERSION:6.10 caf\xC3\xA9"},
        {"prefix removed", url, "VERSION:", 64, 1, "6.10 caf\xC3\xA9"},
        {"another prefix", url, "BUILD:", 64, 0, "VERSION:6.10 caf\xC3\xA9"},
        {"cut on a character boundary", url, nullptr, 18, 1, "VERSION:6.10 caf"},
        {"a missing file", "file://" + Home() + "/none.txt", nullptr, 64, 0, ""},
        {"nothing is read over the network", "https://example.invalid/version.txt", nullptr, 64, 0, ""},
    };
    for (const Row& row : rows) {
        // Filled beforehand so that a failed read has to empty the buffer: the last two rows
        // expect "" and not "stale".
        char out[64] = "stale";
        EXPECT_EQ(TaviUtil::ZEPH_GetStringFromURL(out, row.size, row.url.c_str(), row.prefix), row.ok) << row.what;
        EXPECT_EQ(std::string(out), row.out) << row.what;
    }
}

// --- Messages. ---

TEST_F(Utilities, NativeMessageBoxShowsTheLocalizedText) {
    // Queues the button the simulated user presses. The message box must return that same 2.
    Host::Get().PushAlertAnswer(2);
    EXPECT_EQ(TaviUtil::ZEPH_NativeMessageBox(Host::Get().MainWindow(), 1, fourbyte{21100}), 2);
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_EQ(Host::Get().Alerts()[0].text, u"Framework Tests");
    EXPECT_EQ(Host::Get().Alerts()[0].type, 1);
    EXPECT_EQ(Host::Get().Alerts()[0].window, Host::Get().MainWindow());
}

// --- The bundle's own path. This test program lies in UtilityTests.bundle/Contents/MacOS. ---

TEST(ExecutionPath, IsTheBundleThatHoldsTheCode) {
    const std::filesystem::path bundle = std::filesystem::path(UTILITY_TESTS_BUNDLE_PATH);
    eUniChar16 out[512];
    TaviUtil::ZEPH_GetExecutonFilePath(out, 512);
    EXPECT_EQ(Text(out), bundle.u16string());
    TaviUtil::ZEPH_GetExecutonFolder(out, 512);
    EXPECT_EQ(Text(out), bundle.parent_path().u16string());
    // Room for five characters means four of the path and the terminating zero.
    TaviUtil::ZEPH_GetExecutonFilePath(out, 5);
    EXPECT_EQ(Text(out), bundle.u16string().substr(0, 4));
    // A size of 0 leaves no room even for the terminating zero, so the marker must survive.
    out[0] = 'x';
    TaviUtil::ZEPH_GetExecutonFilePath(out, 0);
    EXPECT_EQ(out[0], 'x');
}

} // namespace
