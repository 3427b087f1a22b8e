// The options dialog of the multimeasure rest commands.
#include "YarloDlg.h"

#include "Yarlo.h"

#include "host/functions.h"
#include "host/tags.h"
#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMultimeasureRest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Item numbers of the dialog's controls. The constructor ties boxes and edits to option fields by
// them, and OnCommandExecute receives the same numbers, so a change here must match the dialog
// resource. The kForceCreate below is an item number, not the command of that name in Yarlo.
constexpr long kStartAdjust = 6, kEndAdjust = 8, kEndAdjustAtClef = 10, kNoSymbolsAtClef = 11, kCentre = 12;
constexpr long kNumberHorizontal = 16, kNumberVertical = 18, kThreshold = 20, kRestWidth = 22;
constexpr long kUseSymbols = 25, kSymbolThreshold = 26, kSymbolSpacing = 28, kSymbolSpacingMany = 30;
constexpr long kWidthPerSymbol = 32, kWidthAtClef = 34, kWidthAtClefAbove = 36, kClearFirst = 38;
constexpr long kForceCreate = 39, kLoneIsRest = 40, kWritePrefs = 41, kSaveSettings = 42, kRevert = 43;
constexpr long kLoneWidth = 44, kHiddenExps = 45, kOwnNonStandard = 46, kOwnBetween = 47, kShape = 48;
constexpr long kNumberFont = 49, kFlagBit1 = 50, kNoNumbers = 51;

constexpr const char16_t* kFontSample = u"1 2 3 4 5 6 7 8 9 0";
constexpr char16_t kSMuFLDigitZero = 0xE080;
constexpr twobyte kNumberFontPreference = 12;
constexpr twobyte kYes = 6;
constexpr utwobyte kYesNo = 4;
// Walks over the document's rests stop here.
constexpr int kMaxRests = 0x7FFF;

// The pointer borrows the string's buffer. A temporary string may be passed only when the pointer
// is used up within the same full expression.
const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

std::u16string Localized(fourbyte stringID) {
    std::array<eUniChar16, 512> text{};
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()));
}

// Opens an edit of the current document named by a localized string; keeps the document and the
// one current before, for End. An edit the host refuses is shown and leaves opened clear: the
// caller then changes nothing.
struct OwnEdit {
    // Members are initialised in declaration order, so document and previous must stay declared
    // before opened, whose initialiser uses both.
    explicit OwnEdit(fourbyte nameID) : opened(document.TryStartFinaleEdit(Units(Localized(nameID)), previous)) {
        if (!opened) Tavi::HandleException();
    }
    // There is no destructor to close the edit, so a caller that found opened set must reach End
    // on every path. The music is redrawn after a cancelled edit as well as after a committed one.
    tbool End(tbool ok) const {
        if (!opened) return 0;
        const tbool committed = document.EndFinaleEdit(ok, previous);
        FX_RedrawMusic(nullptr, kHostInterfaceVersion);
        return committed;
    }
    TaviDoc document = TaviDoc::Current();
    twobyte previous = 0;
    tbool opened;
};

// Gives every rest of the document the shape; stops at the first that does not reload.
void ShapeEveryRest(utwobyte shape) {
    TaviMultimeasureRest rest(nullptr, nullptr, 0);
    for (int walked = 0; walked < kMaxRests && rest.LoadNext(); ++walked) {
        // Clearing the loaded mark makes the next call read the record again before it is changed.
        // Just shapeID is then replaced, and the remaining fields go back as read.
        rest.SetLoaded(0);
        if (!rest.Load()) return;
        rest.shapeID = twobyte(shape);
        rest.Commit();
    }
}

} // namespace

YarloDlg::YarloDlg(Yarlo& owner, twobyte resourceID, const eUniChar16* plugInName)
    : TaviDialog(owner, resourceID, plugInName, nullptr, Units(kTaviVersionText16.data())), m_owner(&owner) {
    // A null field marks a box whose value is a bit of the options' flags rather than a field of
    // its own. OnInitializeWindow and CopyDialogToConfigData tell the two such boxes apart by
    // item, so a further one would need a branch in both.
    for (const auto& [item, field] : std::initializer_list<std::pair<twobyte, int16_t YarloConfig::*>>{
             {kFlagBit1, nullptr},
             {kNoSymbolsAtClef, &YarloConfig::noSymbolsAtClef},
             {kCentre, &YarloConfig::centreNumbers},
             {kNoNumbers, &YarloConfig::noNumbers},
             {kUseSymbols, nullptr},
             {kForceCreate, &YarloConfig::forceCreate},
             {kWritePrefs, &YarloConfig::writePrefs},
             {kClearFirst, &YarloConfig::clearFirst},
             {kLoneWidth, &YarloConfig::loneWidthFromSpacing},
             {kHiddenExps, &YarloConfig::hiddenExpsDontBreak},
             {kLoneIsRest, &YarloConfig::loneMeasureIsRest},
             {kOwnNonStandard, &YarloConfig::ownNumbersNonStandard},
             {kOwnBetween, &YarloConfig::ownNumbersBetween}})
        m_boxes.push_back({item, field, std::make_unique<TaviCheckBox>(item)});
    for (const auto& [item, field] : std::initializer_list<std::pair<twobyte, int16_t YarloConfig::*>>{
             {kStartAdjust, &YarloConfig::startAdjust},
             {kEndAdjust, &YarloConfig::endAdjust},
             {kEndAdjustAtClef, &YarloConfig::endAdjustAtClef},
             {kNumberHorizontal, &YarloConfig::numberHorizontal},
             {kRestWidth, &YarloConfig::restWidth},
             {kSymbolSpacing, &YarloConfig::symbolSpacing},
             {kSymbolSpacingMany, &YarloConfig::symbolSpacingMany},
             {kWidthPerSymbol, &YarloConfig::widthPerSymbol},
             {kWidthAtClef, &YarloConfig::widthAtClef}})
        m_edits.push_back({item, field, std::make_unique<TaviEditEVPUUnits>(item), {item, INT16_MIN, INT16_MAX, true}});
    // The box shows the field negated: what it may show is the negation of what the field holds.
    m_edits.push_back({twobyte(kNumberVertical),
                       &YarloConfig::numberVertical,
                       std::make_unique<TaviEditEVPUUnitsNegative>(kNumberVertical),
                       {kNumberVertical, -INT16_MAX, -INT16_MIN, true}});
    // These are plain counts, not lengths, so they get number edits without unit conversion. Their
    // limits are those of the 16-bit fields they are stored in.
    for (const auto& [item, field] : std::initializer_list<std::pair<twobyte, int16_t YarloConfig::*>>{
             {kThreshold, &YarloConfig::numberingThreshold},
             {kSymbolThreshold, &YarloConfig::symbolThreshold},
             {kWidthAtClefAbove, &YarloConfig::widthAtClefAbove}})
        m_edits.push_back({item, field, std::make_unique<TaviEditNumber>(item), {item, INT16_MIN, INT16_MAX}});
}

TaviCheckBox* YarloDlg::FindBox(long item) const {
    for (const Box& box : m_boxes)
        if (box.item == item) return box.control.get();
    return nullptr;
}

TaviEditNumber* YarloDlg::FindEdit(long item) const {
    for (const Edit& edit : m_edits)
        if (edit.item == item) return edit.control.get();
    return nullptr;
}

// Reads what the box shows, not the remembered choice, so a box that EnableBox has greyed counts
// as off. An unknown item is off too.
bool YarloDlg::IsOn(long item) const {
    const TaviCheckBox* box = FindBox(item);
    return box && box->GetValueFromControl() != 0;
}

// Greying changes what is shown but not the remembered choice. A box the user had checked shows
// off while disabled and comes back checked when enabled again.
void YarloDlg::EnableBox(long item, bool enable) const {
    TaviCheckBox* box = FindBox(item);
    if (!box) return;
    box->Enable(enable ? 1 : 0);
    box->PutValueToControl(enable ? box->UserSelectedValue() : 0);
}

void YarloDlg::EnableEdit(long item, bool enable) const {
    if (TaviEditNumber* edit = FindEdit(item)) edit->Enable(enable ? 1 : 0);
}

// Makes the shown state the remembered choice after a click. Without this, EnableBox would restore
// the old choice and CopyDialogToConfigData would store it.
void YarloDlg::TakeShownState(long item) const {
    if (TaviCheckBox* box = FindBox(item)) box->SetValue(box->GetValueFromControl());
}

void YarloDlg::SetEdit(long item, int value) const {
    if (TaviEditNumber* edit = FindEdit(item)) edit->SetValue(value);
}

tbool YarloDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const YarloConfig& config = m_owner->Config();
    for (const Box& box : m_boxes) {
        int value = 0;
        if (box.field) {
            // A stored record may hold a nonzero value other than 1; it is reduced to 1 for the
            // box.
            value = config.*box.field != 0;
        } else if (box.item == kUseSymbols) {
            value = (config.flags & kMMRestUseSymbols) != 0;
        } else {
            value = (config.flags & kMMRestFlagBit1) == 0; // shown inverted
        }
        box.control->InitializeDisplay(window, value, 1);
    }
    for (const Edit& edit : m_edits)
        edit.control->InitializeDisplay(window, config.*edit.field, 1);
    // Must follow both loops, because greying is worked out from what the boxes show.
    EnableDisable(window);
    FindEdit(kStartAdjust)->OnSetFocus();
    return 1;
}

// Works out the greying from three boxes that this method does not itself grey, so the order of
// the steps below does not affect the outcome and repeated calls agree.
void YarloDlg::EnableDisable(OpaqueCocoaWindow*) {
    const bool symbols = IsOn(kUseSymbols);
    const bool clefNoSymbols = IsOn(kNoSymbolsAtClef);
    const bool numbers = !IsOn(kNoNumbers);
    for (long item : {kSymbolThreshold, kSymbolSpacing, kSymbolSpacingMany, kWidthPerSymbol})
        EnableEdit(item, symbols);
    // The extra width at a clef change depends on symbols being drawn there, so symbols must be on
    // and not suppressed at clefs.
    for (long item : {kWidthAtClef, kWidthAtClefAbove})
        EnableEdit(item, symbols && !clefNoSymbols);
    EnableBox(kFlagBit1, Tavi::FinaleVersion >= YarloConfig::kFlagBit1Version);
    for (long item : {kNumberHorizontal, kNumberVertical, kThreshold})
        EnableEdit(item, numbers);
    for (long item : {kLoneIsRest, kOwnNonStandard, kOwnBetween})
        EnableBox(item, numbers);
    // Saving is offered just when the options command itself runs and not from a saved setting.
    const bool dialogCommand = m_owner->CommandIndex() == Yarlo::kOptions && m_owner->SavedSettingIndex() == 0;
    FX_EnableDlgItem(ShownWindow(), twobyte(kSaveSettings), dialogCommand ? 1 : 0, kHostInterfaceVersion);
}

void YarloDlg::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte) {
    if (item == kUseSymbols || item == kNoSymbolsAtClef) EnableDisable(window);
}

std::vector<TaviEditRange> YarloDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    std::vector<TaviEditRange> ranges;
    // Greyed edits are left out, so a bad number the user cannot reach does not stop the dialog.
    for (const Edit& edit : m_edits)
        if (edit.control->Enabled()) ranges.push_back(edit.range);
    return ranges;
}

void YarloDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    YarloConfig& config = m_owner->Config();
    // A greyed box shows off; the options keep the user's choice, which it shows again once enabled.
    for (const Box& box : m_boxes) {
        const bool on = box.control->UserSelectedValue() != 0;
        if (box.field) {
            config.*box.field = on ? 1 : 0;
        } else if (box.item == kUseSymbols) {
            // The bit operations work in int, hence the conversion back to 16 bits. Other bits of
            // flags are kept.
            config.flags = uint16_t(on ? config.flags | kMMRestUseSymbols : config.flags & ~kMMRestUseSymbols);
        } else {
            // The box is shown inverted, so a checked box clears the bit, mirroring
            // OnInitializeWindow.
            config.flags = uint16_t(on ? config.flags & ~kMMRestFlagBit1 : config.flags | kMMRestFlagBit1);
        }
    }
    // The edits in use were checked before; a greyed edit whose number its field cannot hold
    // leaves the field as it was.
    for (const Edit& edit : m_edits)
        if (edit.range.Holds(window)) config.*edit.field = int16_t(edit.control->Value());
}

tbool YarloDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // OK and Cancel are dealt with first; the switch sees just the remaining items. A result of 1
    // means the item was handled here, 0 that it was not.
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kNoSymbolsAtClef:
    case kCentre:
    case kUseSymbols:
    case kClearFirst:
    case kForceCreate:
    case kWritePrefs:
        TakeShownState(item);
        // Has to come after TakeShownState, since it passes on the choice that call has just
        // recorded.
        SetNewCheckBoxVal(window, item, FindBox(item)->UserSelectedValue(), 1);
        return 1;
    case kLoneIsRest:
    case kLoneWidth:
    case kHiddenExps:
    case kOwnNonStandard:
    case kOwnBetween:
    case kFlagBit1:
        TakeShownState(item);
        return 1;
    case kNoNumbers:
        TakeShownState(item);
        // Seven controls depend on this box: three number edits and three boxes are greyed with
        // it, so the greying is worked out again at once.
        EnableDisable(window);
        return 1;
    case kSaveSettings:
        // A number its field cannot hold is refused before the setting is saved.
        if (EditBoxesHeld(window)) DoSaveSettingsDialog(window, 0, 1);
        return 1;
    case kRevert:
        RevertSettingsFromDoc(window);
        return 1;
    case kShape:
        OnUpdateShape();
        return 1;
    case kNumberFont:
        OnUpdateNumberFont();
        return 1;
    default:
        return 0;
    }
}

// Changes just the controls; the options themselves follow when CopyDialogToConfigData runs.
// Settings of the plug-in's own, such as the clef widths, are not in the document's preferences
// and keep what the dialog shows. If the preferences do not load, no control is changed.
void YarloDlg::RevertSettingsFromDoc(OpaqueCocoaWindow* window) {
    TaviMultiMeasRestPrefs prefs;
    if (!prefs.Load()) {
        TaviLoadEDataFailed("void YarloDlg::RevertSettingsFromDoc(const FXDLG)", tag::MultiMeasRestPrefs).Raise();
        Tavi::HandleException();
        return;
    }
    SetEdit(kRestWidth, prefs.measWidth);
    SetEdit(kNumberHorizontal, prefs.look14);
    // This edit negates on the way in and out: a preference of 28 is kept and shown as -28, and
    // Value gives 28 again.
    SetEdit(kNumberVertical, prefs.look4);
    SetEdit(kThreshold, prefs.minLength);
    SetEdit(kSymbolThreshold, prefs.symbolLimit);
    SetEdit(kSymbolSpacing, prefs.look12);
    SetEdit(kStartAdjust, prefs.barAdjust1);
    SetEdit(kEndAdjust, prefs.barAdjust2);
    FindBox(kUseSymbols)->SetValue((prefs.mmPrefFlags & kMMRestUseSymbols) != 0);
    // The symbols box may have changed, and the symbol edits must be greyed or enabled to match
    // it.
    EnableDisable(window);
}

// Changes the document at once, in an edit separate from the options, so it does not wait for the
// dialog to be confirmed. The shape is chosen before the edit opens, and backing out of the choice
// therefore leaves no edit behind.
tbool YarloDlg::OnUpdateShape() const {
    TaviMultiMeasRestPrefs prefs;
    if (!prefs.Load()) {
        TaviLoadEDataFailed("tbool YarloDlg::OnUpdateShape() const", tag::MultiMeasRestPrefs).Raise();
        Tavi::HandleException();
        return 0;
    }
    utwobyte shape = utwobyte(prefs.shapeID);
    if (!TaviUtil::ZEPH_SelectShapeDialog(ShownWindow(), &shape, kShapeTitleID)) return 0;
    const OwnEdit edit(kShapeTitleID);
    if (!edit.opened) return 0;
    prefs.shapeID = twobyte(shape);
    const tbool committed = prefs.Commit();
    // The question comes only after the preferences took the shape. The rests are changed before
    // End, so they and the preferences are committed as one edit.
    if (committed && TaviUtil::ZEPH_NativeMessageBox(Tavi::ms_finaleWindow, kYesNo, kShapeToEveryRestID) == kYes)
        ShapeEveryRest(shape);
    return edit.End(committed);
}

tbool YarloDlg::OnUpdateNumberFont() {
    TaviFont font(kNumberFontPreference);
    font.Load();
    std::u16string sample = kFontSample;
    // A SMuFL font has its digits at code points of their own, starting at U+E080, so '7' becomes
    // U+E087; the blanks stay as they are. The sample follows the font loaded before the user
    // picks another.
    if (font.IsSMuFL())
        for (char16_t& unit : sample)
            if (unit >= u'0' && unit <= u'9') unit = char16_t(kSMuFLDigitZero + (unit - u'0'));
    if (!font.QueryUserForFont(ShownWindow(), Units(sample), 0, 0)) return 0;
    const OwnEdit edit(kNumberFontUndoID);
    if (!edit.opened) return 0;
    const tbool committed = font.Commit();
    if (committed) {
        TaviMarkingCategory category;
        // The category is loaded, not created: a document without one just gets the new font
        // preference. Its outcome does not affect the result, which depends on the font's own
        // commit.
        if (category.LoadName(Units(Localized(Yarlo::kCategoryNameID))) && category.SetTextFontAndUpdateExps(font, 1))
            category.Commit();
    }
    return edit.End(committed);
}
