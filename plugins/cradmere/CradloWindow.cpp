// Cradlo's window: the page size menu, the items filled from the options and read back, their
// enabled states, the captions that follow the shown page, the document and the view, and the
// commands of the items.
#include "Cradlo.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviEditRange.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Creep is stored in EFIX but shown as a length in EVPU: a stored 96 is put into its edit as 96 /
// 64 = 1.5. The divisor is a double so that the fraction survives the division.
constexpr double kEfixPerEvpu = 64.0;
// Percentages are mirrored in hundredths, so that a change after the decimal point counts.
constexpr double kPercentHolderScale = 100.0;
constexpr size_t kTextUnits = 256;

// The edits with a value holder; the holders keep this order.
constexpr long kEditItems[Cradlo::kEditCount] = {
    Cradlo::kWidth,       Cradlo::kHeight,     Cradlo::kMargin,        Cradlo::kTop,      Cradlo::kContentPercent,
    Cradlo::kPagePercent, Cradlo::kCreepFirst, Cradlo::kCreepPerSheet, Cradlo::kFromPage, Cradlo::kToPage};

// The numbers each edit takes: page sides from 1 up to what the page's 16-bit margins can measure
// from its edges; margins and page numbers what their options words hold (the top margin also
// negated, as the page stores it); percentages above 0 (0 would shrink the content to nothing);
// creeps in EFIX within their words.
constexpr TaviEditRange kEditRanges[Cradlo::kEditCount] = {
    {Cradlo::kWidth, 1, INT16_MAX, true},
    {Cradlo::kHeight, 1, INT16_MAX, true},
    {Cradlo::kMargin, INT16_MIN, INT16_MAX, true},
    {Cradlo::kTop, -INT16_MAX, INT16_MAX, true},
    {Cradlo::kContentPercent, 1, INT16_MAX},
    {Cradlo::kPagePercent, 1, INT16_MAX},
    {Cradlo::kCreepFirst, INT16_MIN / 64, INT16_MAX / 64, true},
    {Cradlo::kCreepPerSheet, INT16_MIN / 64, INT16_MAX / 64, true},
    {Cradlo::kFromPage, INT16_MIN, INT16_MAX},
    {Cradlo::kToPage, INT16_MIN, INT16_MAX},
};

// Linear lookup in kEditRanges by item number. CopyDialogToConfigData uses it to test one edit at
// a time, whereas EditRangesInUse walks the whole table.
const TaviEditRange& RangeOf(long item) {
    for (const TaviEditRange& range : kEditRanges)
        if (range.item == item) return range;
    return kEditRanges[0]; // not reached: every edit has its range
}

// Check boxes and the option each stands for.
struct CheckField {
    // The member pointer lets one table drive both directions: FillFromConfig writes the option
    // into the box and CopyDialogToConfigData reads it back.
    long item;
    int16_t CradloConfig::*field;
};
// IsCheckBox also searches this table, so a row added here is filled, stored and dispatched as a
// check box without further code. Side effects of a click belong in CheckBoxTrigger.
constexpr CheckField kCheckFields[] = {
    {Cradlo::kChangeSize, &CradloConfig::changeSize},
    {Cradlo::kMarginIsLeft, &CradloConfig::marginIsLeft},
    {Cradlo::kSetTop, &CradloConfig::setTop},
    {Cradlo::kScaleContent, &CradloConfig::scaleContent},
    {Cradlo::kScalePercent, &CradloConfig::scalePercent},
    {Cradlo::kNoOuterCreep, &CradloConfig::noOuterCreep},
    {Cradlo::kSignaturesFromRange, &CradloConfig::signaturesFromRange},
    {Cradlo::kCreepOneMargin, &CradloConfig::creepOneMargin},
    {Cradlo::kCreep, &CradloConfig::creep},
    {Cradlo::kUpdatePageFormat, &CradloConfig::updatePageFormat},
    {Cradlo::kCloseAfter, &CradloConfig::closeAfter},
};

// Radio groups: the option holds the position of the button that is on.
struct RadioField {
    // The buttons of a group must have consecutive item numbers in the order of the option's
    // values, because the stored value is the distance from first.
    long first, last;
    int16_t CradloConfig::*field;
};
// The range group shows the mapping: items 42 to 46 stand for pages 0 to 4, so kAllDocuments (item
// 45) is stored as 45 - 42 = 3, which is CradloConfig::kAllDocuments.
constexpr RadioField kRadioFields[] = {
    {Cradlo::kPortrait, Cradlo::kLandscape, &CradloConfig::landscape},
    {Cradlo::kShift, Cradlo::kScale, &CradloConfig::method},
    {Cradlo::kKeepTop, Cradlo::kKeepBottom, &CradloConfig::keepBottom},
    {Cradlo::kThroughSystems, Cradlo::kThroughPercent, &CradloConfig::reduceThroughPercent},
    {Cradlo::kCurrentPage, Cradlo::kFromTo, &CradloConfig::pages},
};

// Item groups whose enabled state follows a choice.
constexpr long kSizeFirst = 3, kSizeLast = 10;
// The span takes in the labels between the edits as well. The method buttons, items 12 and 13, lie
// outside it and outside the scale span, so the other method can still be chosen while one group
// is greyed.
constexpr long kShiftFirst = 14, kShiftLast = 25;
constexpr long kScaleFirst = 26, kScaleLast = 31;
// The span stops just before the creep check box (41). If it were included, unticking the box
// would grey it too, and creep could not be turned on again.
constexpr long kCreepFirstItem = 34, kCreepLastItem = 40;

// Edits whose change ticks the check box before them.
bool TicksBoxBefore(long item) {
    // The caller passes item - 1 as the box to tick, so each of these edits must directly follow
    // its check box: 19 after kSetTop 18, 21 after kScaleContent 20, 24 after kScalePercent 23.
    return item == Cradlo::kTop || item == Cradlo::kContentPercent || item == Cradlo::kPagePercent;
}

// Edits with neither a box to tick nor a menu to follow. Width and height are left out because a
// change there must also update the page size menu, which the command switch does.
bool TakesChangedValue(long item) {
    return item == Cradlo::kMargin || item == Cradlo::kCreepFirst || item == Cradlo::kCreepPerSheet ||
           item == Cradlo::kFromPage || item == Cradlo::kToPage;
}

bool IsCheckBox(long item) {
    for (const CheckField& check : kCheckFields)
        if (check.item == item) return true;
    return false;
}

// Finds the group whose span contains item, or answers null, which lets OnCommandExecute go on to
// its switch for items that are not radio buttons.
const RadioField* RadioGroupOf(long item) {
    for (const RadioField& radio : kRadioFields)
        if (item >= radio.first && item <= radio.last) return &radio;
    return nullptr;
}

bool IsOn(OpaqueCocoaWindow* window, long item, twobyte kind) {
    return FX_GetDlgItemVal(window, twobyte(item), kind, kVersion) != 0;
}
bool Checked(OpaqueCocoaWindow* window, long item) {
    return IsOn(window, item, hostdlg::kValueCheckBox);
}
bool RadioOn(OpaqueCocoaWindow* window, long item) {
    return IsOn(window, item, hostdlg::kValueRadio);
}

void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}
// Both ends are included. The default exception 0 matches no item of this window, as the item
// numbers start at 1.
void EnableRange(OpaqueCocoaWindow* window, long first, long last, bool enable, long except = 0) {
    for (long item = first; item <= last; ++item)
        if (item != except) Enable(window, item, enable);
}

// The length is a double so that a creep that is not a whole number of EVPU keeps its fraction.
void SetLength(OpaqueCocoaWindow* window, long item, double evpu) {
    FX_SetDlgItemUser(window, twobyte(item), hostdlg::kUserMeasurement, evpu, kVersion);
}
void SetNumber(OpaqueCocoaWindow* window, long item, double value) {
    FX_SetDlgItemUser(window, twobyte(item), hostdlg::kUserNumber, value, kVersion);
}
bool IsEfixEdit(long item) {
    return item == Cradlo::kCreepFirst || item == Cradlo::kCreepPerSheet;
}
bool IsPercentEdit(long item) {
    return item == Cradlo::kContentPercent || item == Cradlo::kPagePercent;
}
bool IsPageEdit(long item) {
    return item == Cradlo::kFromPage || item == Cradlo::kToPage;
}

// The localized text of id.
TaviVarStringUtf16 LocalizedText(fourbyte id) {
    // The buffer starts zeroed, so it reads as an empty string if nothing is written into it.
    eUniChar16 text[kTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kTextUnits, id);
    TaviVarStringUtf16 result;
    result.Cpy(text);
    return result;
}

TaviVarStringUtf16 Caption(OpaqueCocoaWindow* window, long item) {
    eUniChar16 text[kTextUnits] = {};
    TaviUtil::ZEPH_GetCtrlCaption(window, item, text, twobyte(kTextUnits));
    TaviVarStringUtf16 result;
    result.Cpy(text);
    return result;
}

// evpu written in the current unit by the hidden formatting edit.
TaviVarStringUtf16 FormattedLength(OpaqueCocoaWindow* window, fourbyte evpu) {
    // The hidden edit serves as a converter: the length is put in as a measurement and its text is
    // read back. Each call overwrites the previous content, so the text must be taken at once, as
    // here.
    SetLength(window, Cradlo::kFormatter, evpu);
    return Caption(window, Cradlo::kFormatter);
}

// Builds a new string and leaves text as it was, so repeated updates never pile up suffixes. With
// open " (1-" and number 12, the caption gains " (1-12)"; with " (" and 3 it gains " (3)".
TaviVarStringUtf16 WithSuffix(const TaviVarStringUtf16& text, const char* open, fourbyte number) {
    TaviVarStringUtf16 result;
    result.Cpy(text.GetText());
    result.Cat(open, 0);
    result.NumCat(number);
    result.Cat(")", 0);
    return result;
}

// A plain number of an edit, kept within the range the options can hold (the store commands
// refuse a number beyond it first).
double NumberOf(OpaqueCocoaWindow* window, long item) {
    const double value = TaviUtil::ZEPH_GetDlgItemFloatVal(window, twobyte(item));
    // Only NaN differs from itself. It has to be caught here because both comparisons of the clamp
    // below are false for NaN, which would then reach lround.
    if (!(value == value)) return 0;
    return value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value;
}

bool DocumentHasParts() {
    // Past the last part the host answers an id with the sign bit set: no part.
    return FX_GetCurrentEnigmaDocument(kVersion) != 0 && FX_GetNextPartID(0, kVersion) > 0;
}

bool ViewIsPart() {
    return FX_GetCurrentPartID(kVersion) > 0;
}

} // namespace

// ---- Opening ----

tbool Cradlo::OnInitializeWindow(OpaqueCocoaWindow* window) {
    // The formatting edit is prepared first because building the menu writes lengths through it.
    // Later steps read the window, so the options must be filled in before the enabled states and
    // the menu selection are derived from them.
    Enable(window, kFormatter, false);
    FX_ShowHideDlgItem(window, twobyte(kFormatter), 0, kVersion);
    BuildPageSizeMenu(window, true);
    // The bare captions are taken before the setters below append page numbers. Taken later, they
    // would already hold a suffix and each update would add another. The length test keeps the
    // text taken first.
    if (!m_currentPageText.Length()) m_currentPageText = Caption(window, kCurrentPage);
    if (!m_allPagesText.Length()) m_allPagesText = Caption(window, kAllPages);
    FillFromConfig(window);
    // This also updates Apply, but from the m_hasParts of before; SetAllPartsCaption then
    // refreshes that flag and updates Apply again, so the state is right after both.
    SetCurrentPageCaption(window);
    SetAllPartsCaption(window);
    SetAllPagesCaption(window);
    EnableDisable(window);
    SetPageSizeMenu(window);
    // Set before the caption, which reads the flag, and before the timer starts, since OnKeepAlive
    // flips it whenever the view differs.
    m_viewIsPart = ViewIsPart();
    SetUpdateFormatCaption(window);
    // The mirrors are taken once the edits have their opening values, so that they match what the
    // window shows.
    TakeEditValues(window);
    FX_SetDlgFocus(window, twobyte(kFromPage), kVersion);
    StartTimer(window);
    return 1;
}

void Cradlo::OnInitializeAfterShowWindow(OpaqueCocoaWindow* window) {
    TaviUtil::ZEPH_RedrawDlgItem(window, kShift);
    TaviUtil::ZEPH_RedrawDlgItem(window, kScale);
}

// Carries the options into the items, the counterpart of CopyDialogToConfigData. It leaves enabled
// states, the menu selection and the edit mirrors to later steps of OnInitializeWindow.
void Cradlo::FillFromConfig(OpaqueCocoaWindow* window) {
    for (const CheckField& check : kCheckFields)
        FX_SetDlgItemVal(window, twobyte(check.item), hostdlg::kValueCheckBox, m_config.*check.field ? 1 : 0, kVersion);
    for (const RadioField& radio : kRadioFields) {
        // A stored position outside the group turns its first button on.
        const long position = m_config.*radio.field;
        // For pages = 4 the span is 46 - 42 = 4, so item 46 (kFromTo) is turned on; a stored 7 or
        // -1 falls back to item 42, the current page.
        const long item = position >= 0 && position <= radio.last - radio.first ? radio.first + position : radio.first;
        TaviUtil::ZEPH_SetRadioButton(window, twobyte(item), twobyte(radio.first), twobyte(radio.last), 1);
    }
    SetLength(window, kWidth, m_config.newWidth);
    SetLength(window, kHeight, m_config.newHeight);
    SetLength(window, kMargin, m_config.margin);
    SetLength(window, kTop, m_config.top);
    // The float percentages are shown, not the rounded ones, so decimals are kept when the window
    // is opened and its values are stored again.
    SetNumber(window, kContentPercent, m_config.contentPercent);
    SetNumber(window, kPagePercent, m_config.pagePercent);
    SetLength(window, kCreepFirst, m_config.creepFirst / kEfixPerEvpu);
    SetLength(window, kCreepPerSheet, m_config.creepPerSheet / kEfixPerEvpu);
    SetNumber(window, kFromPage, m_config.fromPage);
    SetNumber(window, kToPage, m_config.toPage);
    TaviUtil::ZEPH_SetLabelStringID(window, kMarginLabel,
                                    m_config.marginIsLeft ? kLeftMarginLabelID : kFacingMarginLabelID);
}

// Reads through GetEditBoxValue, so the mirrors hold the same units it answers: EVPU, EFIX for
// creeps, hundredths for percentages and whole page numbers.
void Cradlo::TakeEditValues(OpaqueCocoaWindow* window) {
    for (size_t i = 0; i < kEditCount; ++i)
        m_editValues[i] = GetEditBoxValue(window, kEditItems[i]);
}

// ---- The page size menu ----

void Cradlo::BuildPageSizeMenu(OpaqueCocoaWindow* window, bool fullBuild) {
    // Read before any text is replaced, so that a rebuild for a new unit can put the same entry
    // back. A full build ignores it; its selection comes from SetPageSizeMenu.
    const twobyte selected = twobyte(FX_GetDlgCntlVal(window, twobyte(kPageSize), 0, 0, kVersion));
    if (fullBuild) TaviUtil::ZEPH_ClearDlgMenu(window, twobyte(kPageSize));
    // Entries count from 1, and the last one, kCustom, keeps the plain custom text. The others
    // take string 21059 + entry, so entry 1 uses 21060, followed by its size in the current unit.
    for (twobyte entry = 1; entry <= TaviPageSize::kCustom; ++entry) {
        TaviVarStringUtf16 text = LocalizedText(kCustomSizeID);
        if (entry < TaviPageSize::kCustom) {
            text = LocalizedText(kStandardSizeNamesID + entry);
            text.Cat(" (", 0);
            // The narrow side comes first whatever the orientation, so switching between portrait
            // and landscape needs no new menu texts.
            text.Cat(FormattedLength(window, TaviPageSize::NarrowDimension(entry)).GetText());
            text.Cat(" x ", 0);
            text.Cat(FormattedLength(window, TaviPageSize::WideDimension(entry)).GetText());
            text.Cat(")", 0);
        }
        // The two calls number differently: inserting takes the position after which the entry
        // goes, 0 for the first, while changing a text takes the entry's own number.
        if (fullBuild)
            TaviUtil::ZEPH_InsertDlgMenuItem(window, twobyte(kPageSize), twobyte(entry - 1), text.GetText());
        else
            TaviUtil::ZEPH_SetDlgMenuItemText(window, twobyte(kPageSize), entry, text.GetText(), 0);
    }
    if (!fullBuild) {
        TaviUtil::ZEPH_SetDlgMenuItem(window, kPageSize, selected);
        return;
    }
    // After the sizes the menu holds 16 entries, so the separator becomes entry 17 and the current
    // page entry 18, matching kSeparatorEntry and kCurrentPageEntry. A higher count means that
    // more entries are already there, and nothing is added.
    const twobyte count = TaviUtil::ZEPH_GetDlgMenuItemCount(window, twobyte(kPageSize));
    if (count > TaviPageSize::kCustom) return;
    const char16_t separator[] = u"-";
    TaviUtil::ZEPH_InsertDlgMenuItem(window, twobyte(kPageSize), count, reinterpret_cast<const eUniChar16*>(separator));
    TaviUtil::ZEPH_InsertDlgMenuItem(window, twobyte(kPageSize), twobyte(count + 1),
                                     LocalizedText(kCurrentPageSizeID).GetText());
}

// Works from the edits and the orientation button, not from the options, so it also fits sizes
// typed but not yet stored. The size number found is used directly as the menu entry.
void Cradlo::SetPageSizeMenu(OpaqueCocoaWindow* window) {
    const twobyte portrait = RadioOn(window, kPortrait) ? 1 : 0;
    const twobyte entry =
        TaviPageSize::WhatPageSize(portrait, GetEditBoxValue(window, kWidth), GetEditBoxValue(window, kHeight));
    TaviUtil::ZEPH_SetDlgMenuItem(window, kPageSize, entry);
}

void Cradlo::PutPageSize(OpaqueCocoaWindow* window, fourbyte width, fourbyte height) {
    SetNewEditBoxVal(window, kWidth, width, 0);
    SetNewEditBoxVal(window, kHeight, height, 0);
}

// A standard size fills the two edits according to the orientation. The current page also supplies
// its margins. Custom and the separator change no values and only move the focus to the width.
void Cradlo::OnPageSizeChosen(OpaqueCocoaWindow* window) {
    const twobyte entry = twobyte(FX_GetDlgCntlVal(window, twobyte(kPageSize), 0, 0, kVersion));
    if (entry >= 1 && entry < TaviPageSize::kCustom) {
        const fourbyte narrow = TaviPageSize::NarrowDimension(entry), wide = TaviPageSize::WideDimension(entry);
        if (RadioOn(window, kLandscape))
            PutPageSize(window, wide, narrow);
        else
            PutPageSize(window, narrow, wide);
    } else if (entry == kCurrentPageEntry) {
        // Without a shown page the number is below 1, and the test below skips the load. A page
        // that fails to load raises no error and leaves the edits as they were.
        const twobyte shown = TaviUtil::ZEPH_GetCurrentPage();
        TaviPage page(TaviPage::kNoPage);
        if (shown >= 1 && LoadPageQuietly(page, utwobyte(shown))) {
            PutPageSize(window, page.width, page.height);
            SetNewEditBoxVal(window, kMargin, page.left, 0);
            // The page stores its top margin as a negative offset, while this edit takes a
            // distance: a page.top of -144 is shown as 144.
            SetNewEditBoxVal(window, kTop, -page.top, 0);
        }
        // The menu shows the size of the edits again (also when the page did not load).
        SetPageSizeMenu(window);
    }
    FX_SetDlgFocus(window, twobyte(kWidth), kVersion);
}

// ---- Enabled states and captions ----

void Cradlo::EnableDisable(OpaqueCocoaWindow* window) {
    // The formatting edit stays disabled whatever the size choice.
    EnableRange(window, kSizeFirst, kSizeLast, Checked(window, kChangeSize), kFormatter);
    TaviUtil::ZEPH_RedrawDlgItem(window, kPageSize);
    // Shift and scale are the two buttons of one group, so with one of them on, exactly one of
    // these spans is enabled.
    EnableRange(window, kShiftFirst, kShiftLast, RadioOn(window, kShift));
    EnableRange(window, kScaleFirst, kScaleLast, RadioOn(window, kScale));
    TaviUtil::ZEPH_RedrawDlgItem(window, kShift);
    TaviUtil::ZEPH_RedrawDlgItem(window, kScale);
    EnableRange(window, kCreepFirstItem, kCreepLastItem, Checked(window, kCreep));
}

// Works from the cached m_shownPage and m_hasParts, so a caller that refreshes either must do so
// before calling. The ranges without a test of their own leave Apply enabled.
void Cradlo::UpdateApplyEnabled(OpaqueCocoaWindow* window) const {
    bool enable = true;
    if (RadioOn(window, kCurrentPage)) enable = m_shownPage >= 1;
    if (RadioOn(window, kAllParts)) enable = m_hasParts;
    Enable(window, kApply, enable);
}

// Stores the page number that OnKeepAlive compares against, then updates what depends on a page
// being shown: the caption, the range button, the menu's current page entry and Apply. The menu
// must have been built before.
void Cradlo::SetCurrentPageCaption(OpaqueCocoaWindow* window) {
    m_shownPage = TaviUtil::ZEPH_GetCurrentPage();
    const bool shown = m_shownPage >= 1;
    if (shown)
        TaviUtil::ZEPH_SetCtrlCaption(window, kCurrentPage, WithSuffix(m_currentPageText, " (", m_shownPage).GetText());
    else
        TaviUtil::ZEPH_SetCtrlCaption(window, kCurrentPage, m_currentPageText.GetText());
    TaviUtil::ZEPH_EnableDlgMenuItem(window, twobyte(kPageSize), kCurrentPageEntry, shown ? 1 : 0);
    Enable(window, kCurrentPage, shown);
    UpdateApplyEnabled(window);
}

void Cradlo::SetAllPagesCaption(OpaqueCocoaWindow* window) {
    m_lastPage = FX_GetCurrentEnigmaDocument(kVersion) != 0 ? TaviPage::LastPageInView() : 0;
    // Without pages to count, the caption stays as it is, because a range such as 1-0 would mean
    // nothing.
    if (m_lastPage == 0) return;
    TaviUtil::ZEPH_SetCtrlCaption(window, kAllPages, WithSuffix(m_allPagesText, " (1-", m_lastPage).GetText());
}

void Cradlo::SetAllPartsCaption(OpaqueCocoaWindow* window) {
    m_hasParts = DocumentHasParts();
    Enable(window, kAllParts, m_hasParts);
    UpdateApplyEnabled(window);
}

void Cradlo::SetUpdateFormatCaption(OpaqueCocoaWindow* window) const {
    TaviUtil::ZEPH_SetCtrlCaption(window, kUpdatePageFormat,
                                  LocalizedText(m_viewIsPart ? kPartFormatCaptionID : kScoreFormatCaptionID).GetText());
}

// Polls on each tick and compares with the values of the last update, so captions and enabled
// states are written only after a change.
void Cradlo::OnKeepAlive(OpaqueCocoaWindow* window) {
    TaviModeless::OnKeepAlive(window);
    if (TaviUtil::ZEPH_GetCurrentPage() != m_shownPage) SetCurrentPageCaption(window);
    // The document is tested first so that the last page is not asked for without one. While none
    // is open, the caption keeps its last page number.
    if (FX_GetCurrentEnigmaDocument(kVersion) != 0 && TaviPage::LastPageInView() != m_lastPage)
        SetAllPagesCaption(window);
    if (DocumentHasParts() != m_hasParts) SetAllPartsCaption(window);
    if (ViewIsPart() != m_viewIsPart) {
        // Flipping is enough: the flag has two states and was just found to differ from the view.
        m_viewIsPart = !m_viewIsPart;
        SetUpdateFormatCaption(window);
    }
}

// Lengths are rewritten from the mirrors, which do not depend on the display unit, rather than
// from the edits, whose text was written in the old one. The menu is rebuilt in place because its
// texts contain lengths too.
void Cradlo::OnUnitsChanged(OpaqueCocoaWindow* window) {
    BuildPageSizeMenu(window, false);
    for (size_t i = 0; i < kEditCount; ++i) {
        const long item = kEditItems[i];
        // Percentages and page numbers have no unit of length, so their texts stay valid.
        if (IsPercentEdit(item) || IsPageEdit(item)) continue;
        // A creep mirror is in EFIX and must be divided: 96 is written as 1.5 EVPU. The other
        // mirrors are in EVPU already.
        SetLength(window, item, IsEfixEdit(item) ? m_editValues[i] / kEfixPerEvpu : m_editValues[i]);
    }
}

// ---- Commands ----

tbool Cradlo::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // Items are sorted by kind first, through the tables, and only those left over reach the
    // switch. The answer is 1 for a handled item and 0 for one without a command, such as a label.
    if (IsCheckBox(item)) {
        // The click has set the box already; the trigger follows its new state.
        SetNewCheckBoxVal(window, item, Checked(window, item) ? 1 : 0, 1);
        return 1;
    }
    if (TakesChangedValue(item)) {
        CheckAndUpdateEditBox(window, item, 0, 1);
        return 1;
    }
    if (TicksBoxBefore(item)) {
        CheckAndUpdateEditBox(window, item, item - 1, 1);
        return 1;
    }
    if (const RadioField* group = RadioGroupOf(item)) {
        // A command from a button that is not on is taken as handled without effect, so the steps
        // below run for the chosen button alone.
        if (!RadioOn(window, item)) return 1;
        TaviUtil::ZEPH_SetRadioButton(window, twobyte(item), twobyte(group->first), twobyte(group->last), 1);
        // Turning the page swaps its sides. Both edits are read as arguments before PutPageSize
        // writes either, so no temporary is needed: 2448 x 3168 becomes 3168 x 2448.
        if (item == kPortrait || item == kLandscape)
            PutPageSize(window, GetEditBoxValue(window, kHeight), GetEditBoxValue(window, kWidth));
        if (item == kShift || item == kScale) EnableDisable(window);
        if (group->first == kCurrentPage) OnRangeChosen(window, item);
        return 1;
    }
    // A number an edit in use may not hold is refused before anything is stored.
    if ((item == kApply || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kApply:
        // The window is copied into the options first because the run takes its settings from
        // m_config, not from the items.
        CopyDialogToConfigData(window);
        OnGo(window, dismissed);
        return 1;
    case kClose:
        return CloseFromButton(window, dismissed);
    case kPageSize:
        OnPageSizeChosen(window);
        return 1;
    case kWidth:
    case kHeight:
        // The menu follows only when CheckAndUpdateEditBox answers true; otherwise the selected
        // entry is left alone.
        if (CheckAndUpdateEditBox(window, item, 0, 1)) SetPageSizeMenu(window);
        return 1;
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        return 1;
    default:
        return 0;
    }
}

// Called after the group has its new button on, since UpdateApplyEnabled reads the buttons to
// decide.
void Cradlo::OnRangeChosen(OpaqueCocoaWindow* window, long item) {
    if (item == kFromTo) FX_SetDlgFocus(window, twobyte(kFromPage), kVersion);
    UpdateApplyEnabled(window);
}

// The side effects of a box's new state. Boxes not listed change no other item, and their options
// are read when the window is copied.
void Cradlo::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) {
    switch (item) {
    case kChangeSize:
        EnableRange(window, kSizeFirst, kSizeLast, value != 0, kFormatter);
        return;
    case kMarginIsLeft:
        TaviUtil::ZEPH_SetLabelStringID(window, kMarginLabel, value ? kLeftMarginLabelID : kFacingMarginLabelID);
        return;
    case kSetTop:
    case kScaleContent:
    case kScalePercent:
        // Ticking one of these boxes moves the focus to its edit, which has the next item number:
        // kSetTop 18 leads to kTop 19. Unticking leaves the focus where it is.
        if (value) FX_SetDlgFocus(window, twobyte(item + 1), kVersion);
        return;
    case kCreep:
        EnableRange(window, kCreepFirstItem, kCreepLastItem, value != 0);
        return;
    default:
        return;
    }
}

// ---- Reading the window ----

void Cradlo::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    for (const CheckField& check : kCheckFields)
        m_config.*check.field = Checked(window, check.item) ? 1 : 0;
    for (const RadioField& radio : kRadioFields) {
        // A negative position means that no button of the group is on; the option then keeps its
        // value instead of taking an invalid one.
        const twobyte position = TaviUtil::ZEPH_GetRadioButtonVal(window, twobyte(radio.first), twobyte(radio.last), 0);
        if (position >= 0) m_config.*radio.field = position;
    }
    // An edit holding a number outside its range (greyed after it was typed: the store commands
    // refuse it while it is in use) leaves its option as it was.
    const auto held = [window](long item) { return RangeOf(item).Holds(window); };
    if (held(kWidth)) m_config.newWidth = GetEditBoxValue(window, kWidth);
    if (held(kHeight)) m_config.newHeight = GetEditBoxValue(window, kHeight);
    // The option is a 16-bit word; the range test before it keeps larger numbers from being cut to
    // a different margin by the cast.
    if (held(kMargin)) m_config.margin = twobyte(GetEditBoxValue(window, kMargin));
    if (held(kTop)) m_config.top = twobyte(GetEditBoxValue(window, kTop));
    if (held(kContentPercent)) {
        // The number itself is read, not the mirror's hundredths, so further decimals survive in
        // the float. The rounded word is derived from it: 87.5 gives 87.5 and 88, as lround rounds
        // halves away from zero.
        const double content = NumberOf(window, kContentPercent);
        m_config.contentPercent = float(content);
        m_config.contentPercentRounded = CradloClamp(std::lround(content));
    }
    if (held(kPagePercent)) {
        const double percent = NumberOf(window, kPagePercent);
        m_config.pagePercent = float(percent);
        m_config.pagePercentRounded = CradloClamp(std::lround(percent));
    }
    // A creep within its range in EVPU may still pass its word by a part of an EVPU.
    if (held(kCreepFirst)) m_config.creepFirst = CradloClamp(GetEditBoxValue(window, kCreepFirst));
    if (held(kCreepPerSheet)) m_config.creepPerSheet = CradloClamp(GetEditBoxValue(window, kCreepPerSheet));
    if (held(kFromPage)) m_config.fromPage = twobyte(GetEditBoxValue(window, kFromPage));
    if (held(kToPage)) m_config.toPage = twobyte(GetEditBoxValue(window, kToPage));
}

std::vector<TaviEditRange> Cradlo::EditRangesInUse(OpaqueCocoaWindow* window) const {
    // The edits of a greyed group are not in use.
    std::vector<TaviEditRange> ranges;
    // Width and height count while the size changes, items 14 to 25 while shift is chosen, and
    // creeps while creep is on. The page numbers pass all three tests, so they are checked
    // whatever range is chosen.
    for (const TaviEditRange& range : kEditRanges) {
        const long item = range.item;
        if ((item == kWidth || item == kHeight) && !Checked(window, kChangeSize)) continue;
        if (item >= kShiftFirst && item <= kShiftLast && !RadioOn(window, kShift)) continue;
        if (IsEfixEdit(item) && !Checked(window, kCreep)) continue;
        ranges.push_back(range);
    }
    return ranges;
}

// Answers a pointer into m_editValues, so writing through it changes the mirror that
// OnUnitsChanged later uses. The index is shared with kEditItems, and both must keep the same
// order.
int* Cradlo::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    for (size_t i = 0; i < kEditCount; ++i)
        if (kEditItems[i] == item) return &m_editValues[i];
    TaviAppError("Cradlo::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
    return nullptr;
}

fourbyte Cradlo::GetEditBoxValue(OpaqueCocoaWindow* window, long item) const {
    if (IsEfixEdit(item)) return TaviUtil::ZEPH_GetDlgItemEFIXVal(window, twobyte(item));
    // Hundredths make small changes visible in an integer: 87.25 becomes 8725, while whole
    // percents would lose the .25. NumberOf limits the value to 32767, so the product is at most
    // 3276700 and fits in four bytes.
    if (IsPercentEdit(item)) return fourbyte(std::lround(NumberOf(window, item) * kPercentHolderScale));
    if (IsPageEdit(item)) return fourbyte(std::lround(NumberOf(window, item)));
    // What remains is the plain lengths, which the framework's own reading handles.
    return TaviModeless::GetEditBoxValue(window, item);
}
