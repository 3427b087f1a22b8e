// The dialog item helpers of TaviUtil: texts, geometry, popups, lists and values of the items of a
// host dialog, through the host's dialog functions and the window glue.
#include "host/functions.h"
#include "host/rect.h"
#include "host/tags.h"
#include "platform/text.h"
#include "runtime/CocoaGlue.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviTextFit.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ui = platform::ui;

namespace {

// Each host call in these helpers passes this version as its last argument.
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Space between a label and the item after it, and around a caption inside its control.
constexpr int kItemGap = 7;
constexpr int kLabelMargin = 5;
// Added to the caption's width, not split per side: a caption 80 wide asks for a button of 105 and
// a label of 85. ZEPH_SetDlgItemAlignedPairList picks between the two margins.
constexpr int kButtonMargin = 25;

// The public helpers mostly take the item as a long while the host takes 16 bits, so an item
// number has to fit in a twobyte to name the same item after this cast.
twobyte ItemNumber(long item) {
    return static_cast<twobyte>(item);
}

// The host knows the item by number and the glue works on views. Geometry, popup and width helpers
// cross from one to the other here, and look the view up again on each call instead of keeping it.
ui::View* Control(OpaqueCocoaWindow* window, long item) {
    return CocoaGlue_GetControlFromFXCNTL(FX_GetDlgCntl(window, ItemNumber(item), kVersion));
}

ui::View* ListView(void* list) {
    return CocoaGlue_GetControlFromFXCNTL(list);
}

CocoaGlue_Rect ViewRect(ui::View* view) {
    // Zeroed first, so a glue call that fills nothing in leaves an empty rectangle at 0, 0 and not
    // stray values.
    CocoaGlue_Rect rect{};
    CocoaGlue_GetCtrlRect(view, &rect);
    return rect;
}

// The glue's top, left, bottom, right as the host's left, top, right, bottom.
void ToHostRect(const CocoaGlue_Rect& in, ERECT* out) {
    if (out) *out = {in.left, in.top, in.right, in.bottom};
}

// Half away from zero; values beyond 32 bits (an item's text is the user's) are held at the ends.
fourbyte RoundHalfAway(double value) {
    // NaN has to go first: it compares false with both limits, so the clamp below would let it
    // through to the cast.
    if (std::isnan(value)) return 0;
    // 2.5 becomes 3 and -2.5 becomes -3. A plain floor(value + 0.5) would turn -2.5 into -2.
    const double rounded = value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    constexpr double kMin = std::numeric_limits<fourbyte>::min();
    constexpr double kMax = std::numeric_limits<fourbyte>::max();
    // The clamp is done in double, before the cast, because converting a double outside the
    // target's range is undefined. Both limits are exact in a double.
    return static_cast<fourbyte>(std::clamp(rounded, kMin, kMax));
}

// The item's text read into a buffer of units units, with a terminator at unit last.
std::u16string ReadText(OpaqueCocoaWindow* window, long item, size_t units, size_t last) {
    std::vector<eUniChar16> buffer(units, 0);
    FX_GetDlgString_UTF16(window, ItemNumber(item), buffer.data(), static_cast<ufourbyte>(units), kVersion);
    // The terminator is written whatever the host did, so the conversion below stops inside the
    // buffer. Callers pass last = units - 1, which makes last the greatest length that can come
    // back; the min keeps a larger last in bounds.
    buffer[std::min(last, units - 1)] = 0;
    return CocoaGlue_GetStringFromUTF16(buffer.data());
}

// text as UTF-8 in size bytes, cut on a character boundary; empty when it is no valid UTF-16.
void CopyUtf8(const std::u16string& text, char* out, size_t size) {
    if (!out || size == 0) return;
    const std::string utf8 = platform::text::Utf16ToUtf8(text).value_or(std::string());
    // One byte is kept back for the closing 0. With size 2, a character that takes two bytes does
    // not fit and out becomes empty instead of holding half of it.
    const size_t length = TaviUtf8FitLength(utf8, size - 1);
    std::memcpy(out, utf8.data(), length);
    out[length] = 0;
}

// units is the whole buffer, terminator included. The buffer starts as zeros, so a lookup that
// writes nothing gives an empty string.
std::u16string LocalizedText(int stringID, size_t units) {
    std::vector<eUniChar16> text(units, 0);
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), units, stringID);
    return CocoaGlue_GetStringFromUTF16(text.data());
}

void SetText(OpaqueCocoaWindow* window, long item, const std::u16string& text) {
    FX_SetDlgString_UTF16(window, ItemNumber(item), reinterpret_cast<const eUniChar16*>(text.c_str()), kVersion);
}

void Show(OpaqueCocoaWindow* window, long item, bool show) {
    FX_ShowHideDlgItem(window, ItemNumber(item), show ? 1 : 0, kVersion);
}

// The label's width becomes its caption's width + margin (its height stays).
void FitWidthToCaption(OpaqueCocoaWindow* window, long item, int margin) {
    // The -1 is the "keep" value of ZEPH_SetDlgItemSize. The caption is read back from the item,
    // so a new text must be set before this call, as ReplaceLabel does.
    TaviUtil::ZEPH_SetDlgItemSize(window, item, -1, TaviUtil::ZEPH_GetCtrlCaptionWidth(window, item) + margin);
}

// Hidden while its text and width change, so the label never shows a text cut to its old width.
void ReplaceLabel(OpaqueCocoaWindow* window, long label, const std::u16string& text) {
    Show(window, label, false);
    SetText(window, label, text);
    FitWidthToCaption(window, label, kLabelMargin);
    Show(window, label, true);
}

// Moves the view's top by topDelta and its bottom by bottomDelta.
void ShiftVertical(ui::View* view, int topDelta, int bottomDelta) {
    if (!view) return;
    // The rectangle is read once, before the move, and both new edges are worked out from it.
    // Reading it again after SetCtrlPos would count topDelta twice.
    const CocoaGlue_Rect rect = ViewRect(view);
    CocoaGlue_SetCtrlPos(view, rect.top + topDelta, rect.left, false);
    // The height is the new bottom minus the new top. With top 100, bottom 120 and deltas 10 and
    // 30, the view goes to 110 and becomes 150 - 110 = 40 high. Equal deltas move it without
    // resizing.
    CocoaGlue_SetCtrlSize(view, (rect.bottom + bottomDelta) - (rect.top + topDelta), rect.right - rect.left);
}

// The longest leading decimal number of text (blanks first are passed over); 0 without one.
double LeadingDecimal(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    const char* start = text;
    if (*text == '+' || *text == '-') ++text;
    const char* digits = text;
    while (*text >= '0' && *text <= '9')
        ++text;
    if (*text == '.') {
        ++text;
        while (*text >= '0' && *text <= '9')
            ++text;
    }
    // The scan also gets through a lone sign or a lone point. Without a digit these are no number
    // and count as 0.
    const bool anyDigit = std::any_of(digits, text, [](char c) { return c >= '0' && c <= '9'; });
    if (!anyDigit) return 0;
    return std::strtod(std::string(start, text).c_str(), nullptr);
}

// "%1.2f" without trailing zeros after the point, and without the point when nothing follows it.
std::string PercentText(double percent) {
    char text[64];
    std::snprintf(text, sizeof text, "%1.2f", percent);
    std::string result(text);
    // The zeros may be stripped only behind a point: without this test a text with no point would
    // lose zeros that belong to its value. It also lets "inf" and "nan" through unchanged.
    if (result.find('.') == std::string::npos) return result;
    // "12.50" becomes "12.5". "100.00" becomes "100." and stops there, as the point shields the
    // zeros before it; the next step then drops the point. The point also keeps the string from
    // running empty.
    while (result.back() == '0')
        result.pop_back();
    if (result.back() == '.') result.pop_back();
    return result;
}

bool RadioOn(OpaqueCocoaWindow* window, int item) {
    return FX_GetDlgItemVal(window, static_cast<twobyte>(item), hostdlg::kValueRadio, kVersion) != 0;
}

} // namespace

// Texts.

void TaviUtil::ZEPH_SetCtrlCaption(OpaqueCocoaWindow* window, long item, const eUniChar16* text) {
    // A null text clears the item: the host is handed a real empty string instead of the null
    // pointer.
    static constexpr eUniChar16 kEmpty[] = {0};
    FX_SetDlgString_UTF16(window, ItemNumber(item), text ? text : kEmpty, kVersion);
}

void TaviUtil::ZEPH_SetCtrlCaption_UTF8(OpaqueCocoaWindow* window, long item, const char* text) {
    SetText(window, item, TaviUniStringUtil::CFString_encode(text ? text : "", 0));
}

eUniChar16* TaviUtil::ZEPH_GetCtrlCaption(OpaqueCocoaWindow* window, long item, eUniChar16* out, twobyte size) {
    // A size of 0 or less must be turned away before the cast to unsigned below, which would make
    // a negative size huge. out comes back untouched in that case.
    if (!out || size <= 0) return out;
    // Empty first: the host leaves the buffer alone for an item it does not have.
    out[0] = 0;
    FX_GetDlgString_UTF16(window, ItemNumber(item), out, static_cast<ufourbyte>(size), kVersion);
    out[size - 1] = 0;
    return out;
}

char* TaviUtil::ZEPH_GetCtrlCaption_UTF8(OpaqueCocoaWindow* window, long item, char* out, twobyte size) {
    if (!out || size <= 0) return out;
    // Reads more units than the result can need: a size of 64 reads up to 255 units of text and
    // keeps at most 63 bytes of UTF-8. The cut to size is then left to CopyUtf8.
    const size_t units = 4 * size_t(size);
    CopyUtf8(ReadText(window, item, units, units - 1), out, size_t(size));
    return out;
}

// The length is in UTF-16 units, so a character outside the basic plane counts as 2. It never
// exceeds 1023, the room of the buffer.
fourbyte TaviUtil::ZEPH_GetDlgStringLength(OpaqueCocoaWindow* window, long item) {
    return static_cast<fourbyte>(ReadText(window, item, 1024, 1023).size());
}

twobyte TaviUtil::ZEPH_GetDlgItemStrlen(OpaqueCocoaWindow* window, twobyte item) {
    return static_cast<twobyte>(ReadText(window, item, 1023, 1022).size());
}

// Measures at most the first 254 units of the item's current text, through the item's own control.
// The label and button fitting helpers build on this width.
int TaviUtil::ZEPH_GetCtrlCaptionWidth(OpaqueCocoaWindow* window, long item) {
    const std::u16string caption = ReadText(window, item, 255, 254);
    return CocoaGlue_GetCtrlStringWidth(Control(window, item), reinterpret_cast<const eUniChar16*>(caption.c_str()));
}

int TaviUtil::ZEPH_GetDlgItemStringWidth(OpaqueCocoaWindow* window, long item, const eUniChar16* text) {
    return CocoaGlue_GetCtrlStringWidth(Control(window, item), text);
}

void TaviUtil::ZEPH_GetWindowTitle(OpaqueCocoaWindow* window, eUniChar16* out, uint64_t size) {
    CocoaGlue_GetWindowTitle(CocoaGlue_GetNSWindowFromDlg(window), out, size);
}

void TaviUtil::ZEPH_SetWindowTitle(OpaqueCocoaWindow* window, const eUniChar16* title) {
    CocoaGlue_SetWindowTitle(CocoaGlue_GetNSWindowFromDlg(window), title);
}

ui::Window* TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(OpaqueCocoaWindow* window) {
    return CocoaGlue_GetNSWindowFromDlg(window);
}

void* TaviUtil::ZEPH_MacGetDlgItemControlHandle(OpaqueCocoaWindow* window, twobyte item) {
    return FX_GetDlgCntl(window, item, kVersion);
}

// The two settings are independent: a nonzero hide hides the item, and a negative stringID leaves
// its text as it is. An ID of 0 is still looked up.
void TaviUtil::ZEPH_SetDlgItemAttributes(OpaqueCocoaWindow* window, long item, int stringID, twobyte hide) {
    Show(window, item, !hide);
    if (stringID >= 0) SetText(window, item, LocalizedText(stringID, 256));
}

void TaviUtil::ZEPH_SetDlgItemEscapeKey(OpaqueCocoaWindow* window, long item) {
    CocoaGlue_SetEscapeKeyFor(Control(window, item));
}

void TaviUtil::ZEPH_SetLabelStringID(OpaqueCocoaWindow* window, long label, int stringID) {
    ReplaceLabel(window, label, LocalizedText(stringID, 1024));
}

void TaviUtil::ZEPH_SetLabelString(OpaqueCocoaWindow* window, long label, const eUniChar16* text) {
    const std::u16string wanted = CocoaGlue_GetStringFromUTF16(text);
    // An unchanged text returns before ReplaceLabel, which sets the text, refits the width and
    // hides and shows the label.
    if (ReadText(window, label, 512, 511) == wanted) return;
    ReplaceLabel(window, label, wanted);
}

void TaviUtil::ZEPH_SwitchLabelEditPair(OpaqueCocoaWindow* window, long label, long edit, int stringID, int value,
                                        twobyte focus) {
    Show(window, label, false);
    SetText(window, label, LocalizedText(stringID, 1024));
    FitWidthToCaption(window, label, kLabelMargin);
    Show(window, edit, false);
    // The edit's place comes from the label's right edge, so the label must have its new text and
    // width by now. The -1 keeps the edit's top.
    ZEPH_SetDlgItemPos(window, edit, -1, ZEPH_DlgItemNextLeftPos(window, label), 0);
    FX_SetDlgItemVal(window, ItemNumber(edit), hostdlg::kValueNumber, value, kVersion);
    Show(window, label, true);
    Show(window, edit, true);
    // Focus comes last, once the edit has its value and is shown again.
    if (focus) FX_SetDlgFocus(window, ItemNumber(edit), kVersion);
}

// Geometry.

void TaviUtil::GetDlgItemRect_MAC(OpaqueCocoaWindow* window, twobyte item, CocoaGlue_Rect& rect) {
    rect = ViewRect(Control(window, item));
}

void TaviUtil::ZEPH_GetDlgItemRect(OpaqueCocoaWindow* window, long item, ERECT* rect) {
    ToHostRect(ViewRect(Control(window, item)), rect);
}

ui::View* TaviUtil::ZEPH_GetDlgEnclosingItemRect(OpaqueCocoaWindow* window, long item, const char* className,
                                                 ERECT* rect) {
    ui::View* enclosing = CocoaGlue_GetEnclosingCtrl(Control(window, item), className);
    ToHostRect(ViewRect(enclosing), rect);
    return enclosing;
}

void TaviUtil::ZEPH_SetDlgSize(OpaqueCocoaWindow* window, twobyte width, twobyte height) {
    // The glue takes height before width, the reverse of this method's own order.
    CocoaGlue_SetWindowSize(CocoaGlue_GetNSWindowFromDlg(window), height, width);
}

void TaviUtil::ZEPH_SetDlgItemSize(OpaqueCocoaWindow* window, long item, int height, int width) {
    // A negative value means "keep this one", and two of them leave nothing to do. 0 is not a keep
    // value and is applied as a size.
    if (height < 0 && width < 0) return;
    ui::View* view = Control(window, item);
    const CocoaGlue_Rect rect = ViewRect(view);
    CocoaGlue_SetCtrlSize(view, height < 0 ? rect.bottom - rect.top : height,
                          width < 0 ? rect.right - rect.left : width);
}

void TaviUtil::ZEPH_SetDlgItemPos(OpaqueCocoaWindow* window, long item, int top, int left, twobyte keepRightEdge) {
    // Negative means "keep", so this method cannot place an item at a negative coordinate.
    // ZEPH_DlgItemPlaceBefore calls the glue itself for that reason.
    if (top < 0 && left < 0) return;
    ui::View* view = Control(window, item);
    const CocoaGlue_Rect rect = ViewRect(view);
    CocoaGlue_SetCtrlPos(view, top < 0 ? rect.top : top, left < 0 ? rect.left : left, keepRightEdge != 0);
}

void TaviUtil::ZEPH_ShiftDlgItemVerticalBy(OpaqueCocoaWindow* window, long item, int topDelta, int bottomDelta) {
    ShiftVertical(Control(window, item), topDelta, bottomDelta);
}

void TaviUtil::ZEPH_ShiftDlgEnclosingItemVerticalBy(OpaqueCocoaWindow* window, long item, const char* className,
                                                    int topDelta, int bottomDelta) {
    ShiftVertical(CocoaGlue_GetEnclosingCtrl(Control(window, item), className), topDelta, bottomDelta);
}

void TaviUtil::ZEPH_SetCmdBtnWidth(OpaqueCocoaWindow* window, long item) {
    ui::View* view = Control(window, item);
    const CocoaGlue_Rect rect = ViewRect(view);
    const int wanted = ZEPH_GetCtrlCaptionWidth(window, item) + kButtonMargin;
    // The button only grows. A caption 60 wide wants 85: a button of 80 is widened to 85, one of
    // 90 stays as it is.
    if (wanted > rect.right - rect.left) CocoaGlue_SetCtrlSize(view, rect.bottom - rect.top, wanted);
}

void TaviUtil::ZEPH_SetCmdBtnWidthShiftLeft(OpaqueCocoaWindow* window, long item) {
    ui::View* view = Control(window, item);
    const CocoaGlue_Rect before = ViewRect(view);
    ZEPH_SetCmdBtnWidth(window, item);
    const CocoaGlue_Rect after = ViewRect(view);
    // Moves the button left by as much as its right edge went out, which puts that edge back. A
    // button from 200 to 280 that grew to 300 moves to 180. If nothing grew, it is not moved.
    if (after.right > before.right)
        CocoaGlue_SetCtrlPos(view, after.top, after.left - (after.right - before.right), false);
}

int TaviUtil::ZEPH_DlgItemNextLeftPos(OpaqueCocoaWindow* window, long item) {
    return ViewRect(Control(window, item)).right + kItemGap;
}

void TaviUtil::ZEPH_DlgItemPlaceBefore(OpaqueCocoaWindow* window, long item, long beforeItem, twobyte keepRightEdge) {
    ui::View* view = Control(window, item);
    const CocoaGlue_Rect rect = ViewRect(view);
    const CocoaGlue_Rect before = ViewRect(Control(window, beforeItem));
    // Directly through the glue: a place left of the window's edge is still a place.
    CocoaGlue_SetCtrlPos(view, rect.top, before.left - kItemGap - (rect.right - rect.left), keepRightEdge != 0);
}

// pairs holds label, field, label, field and so on. The first pass fits each label and finds the
// rightmost end, the second puts the fields in one column there. Two passes are needed because the
// column is not known until the last label is fitted.
void TaviUtil::ZEPH_SetDlgItemAlignedPairList(OpaqueCocoaWindow* window, twobyte buttonWidths, twobyte keepRightEdge,
                                              int pairCount, const long* pairs, size_t available) {
    if (pairCount < 1 || !pairs) return;
    // Both counts are in pairs, not in numbers: the array must hold twice the smaller of them.
    const size_t count = std::min(size_t(pairCount), available);
    const int extra = buttonWidths ? kButtonMargin : kLabelMargin;
    twobyte column = 0;
    for (size_t i = 0; i < count; ++i) {
        const long label = pairs[2 * i];
        // A label of 0 or less stands for none. It adds nothing to the column, but its field is
        // still aligned in the second pass.
        if (label <= 0) continue;
        FitWidthToCaption(window, label, extra);
        // Labels ending at 90 and 120 give a column of 127, the larger end plus the gap.
        column = std::max<twobyte>(column, static_cast<twobyte>(ZEPH_DlgItemNextLeftPos(window, label)));
    }
    for (size_t i = 0; i < count; ++i)
        ZEPH_SetDlgItemPos(window, pairs[2 * i + 1], -1, column, keepRightEdge);
}

// Check boxes with a mixed state and popups.

twobyte TaviUtil::ZEPH_Get3StateCtrlVal(OpaqueCocoaWindow* window, long item) {
    // The value is passed on as a number, not reduced to on or off, so a third state is kept.
    return static_cast<twobyte>(CocoaGlue_GetCtrlValue(Control(window, item)));
}

void TaviUtil::ZEPH_Set3StateCtrlVal(OpaqueCocoaWindow* window, long item, twobyte state) {
    CocoaGlue_SetCtrlValue(Control(window, item), state);
}

void TaviUtil::ZEPH_SetDlgMenuItem(OpaqueCocoaWindow* window, long item, twobyte index) {
    FX_SetDlgCntlVal(window, ItemNumber(item), index, 0, kVersion);
}

twobyte TaviUtil::ZEPH_GetDlgMenuItemCount(OpaqueCocoaWindow* window, twobyte item) {
    return static_cast<twobyte>(CocoaGlue_PopupItemCount(Control(window, item)));
}

eUniChar16* TaviUtil::ZEPH_GetDlgMenuItemText(OpaqueCocoaWindow* window, twobyte item, twobyte index, eUniChar16* out,
                                              uint64_t size) {
    if (!out || size == 0) return out;
    out[0] = 0;
    // Popup indexes here are one higher than the glue's: index 1 asks for the glue's item 0. The
    // text, delete and enable helpers below all subtract 1 in the same way.
    CocoaGlue_PopopItemText(Control(window, item), index - 1, out, size);
    return out;
}

char* TaviUtil::ZEPH_GetDlgMenuItemText_Utf8(OpaqueCocoaWindow* window, twobyte item, twobyte index, char* out,
                                             uint64_t size) {
    if (!out || size == 0) return out;
    // As many units as out has bytes are enough, since a UTF-16 unit never takes less than one
    // byte in UTF-8.
    std::vector<eUniChar16> text(size, 0);
    ZEPH_GetDlgMenuItemText(window, item, index, text.data(), size);
    CopyUtf8(CocoaGlue_GetStringFromUTF16(text.data()), out, size);
    return out;
}

void TaviUtil::ZEPH_SetDlgMenuItemText(OpaqueCocoaWindow* window, twobyte item, twobyte index, const eUniChar16* text,
                                       twobyte select) {
    CocoaGlue_PopopItemSetText(Control(window, item), index - 1, text);
    // The host gets the index unshifted, while the glue call above needed index - 1.
    if (select) ZEPH_SetDlgMenuItem(window, item, index);
}

void TaviUtil::ZEPH_InsertDlgMenuItem(OpaqueCocoaWindow* window, twobyte item, twobyte position,
                                      const eUniChar16* text) {
    // The position goes to the glue as it is, without the subtraction the other popup helpers
    // make.
    CocoaGlue_PopopItemInsert(Control(window, item), position, text);
}

void TaviUtil::ZEPH_DeleteDlgMenuItem(OpaqueCocoaWindow* window, twobyte item, twobyte index) {
    CocoaGlue_PopopItemDelete(Control(window, item), index - 1);
}

void TaviUtil::ZEPH_EnableDlgMenuItem(OpaqueCocoaWindow* window, twobyte item, twobyte index, twobyte enable) {
    CocoaGlue_PopopItemEnable(Control(window, item), index - 1, enable != 0);
}

void TaviUtil::ZEPH_ClearDlgMenu(OpaqueCocoaWindow* window, twobyte item) {
    CocoaGlue_PopupItemClear(Control(window, item));
}

// Lists.

void* TaviUtil::ZEPH_CreateDlgItemList(OpaqueCocoaWindow* window, long item, twobyte) {
    // The handle is the host's control for the item. The list helpers below take it as list and
    // turn it into a view on each call; their unnamed arguments have no effect.
    return FX_GetDlgCntl(window, ItemNumber(item), kVersion);
}

twobyte TaviUtil::ZEPH_DlgItemListCount(void* list, long) {
    return static_cast<twobyte>(CocoaGlue_ListItemCount(ListView(list)));
}

twobyte TaviUtil::ZEPH_DlgItemListCountSelected(void* list, long) {
    return static_cast<twobyte>(CocoaGlue_ListItemCountSelected(ListView(list)));
}

void TaviUtil::ZEPH_SelectDlgListItem(void* list, long, twobyte row, twobyte select, twobyte extend) {
    // Rows go to the glue unshifted, unlike popup indexes.
    CocoaGlue_ListItemSelect(ListView(list), row, select != 0, extend != 0);
}

tbool TaviUtil::ZEPH_DlgListItemSelected(void* list, long, twobyte row) {
    return CocoaGlue_ListItemIsSelected(ListView(list), row) ? 1 : 0;
}

twobyte TaviUtil::ZEPH_DlgListFirstSelected(void* list, long, twobyte) {
    return static_cast<twobyte>(CocoaGlue_ListItemFirstSelected(ListView(list)));
}

twobyte TaviUtil::ZEPH_AddDlgListItem(void* list, long, const eUniChar16* text, twobyte select, twobyte extend) {
    const int row = CocoaGlue_ListItemAdd(ListView(list), text);
    // A negative row means nothing was added, so there is nothing to select. The caller gets that
    // negative value back as the answer.
    if (row >= 0 && select) CocoaGlue_ListItemSelect(ListView(list), row, true, extend != 0);
    return static_cast<twobyte>(row);
}

void TaviUtil::ZEPH_GetDlgListItem(void* list, long, twobyte row, eUniChar16* out, uint64_t size) {
    CocoaGlue_ListItemGetText(ListView(list), row, out, size);
}

void TaviUtil::ZEPH_SetDlgListItemText(void* list, long, twobyte row, const eUniChar16* text) {
    CocoaGlue_ListItemSetText(ListView(list), row, text);
}

void TaviUtil::ZEPH_DeleteDlgListItem(void* list, long, twobyte row) {
    CocoaGlue_ListItemDelete(ListView(list), row);
}

void TaviUtil::ZEPH_ClearDlgList(void* list, long) {
    CocoaGlue_ListClear(ListView(list));
}

// Values.

fourbyte TaviUtil::ZEPH_GetDlgItemEVPUVal(OpaqueCocoaWindow* window, twobyte item) {
    // Starts at 0, so the answer is 0 when the host writes no value. The two helpers after this
    // one do the same.
    double value = 0;
    FX_GetDlgItemUser(window, item, hostdlg::kUserMeasurement, &value, kVersion);
    return RoundHalfAway(value);
}

fourbyte TaviUtil::ZEPH_GetDlgItemEFIXVal(OpaqueCocoaWindow* window, twobyte item) {
    double value = 0;
    FX_GetDlgItemUser(window, item, hostdlg::kUserMeasurement, &value, kVersion);
    // Scaled before rounding, which keeps the fraction to 1/64: 1.51 gives 96.64 and so 97, where
    // rounding first would give 2 * 64 = 128.
    return RoundHalfAway(value * 64);
}

double TaviUtil::ZEPH_GetDlgItemFloatVal(OpaqueCocoaWindow* window, twobyte item) {
    double value = 0;
    FX_GetDlgItemUser(window, item, hostdlg::kUserNumber, &value, kVersion);
    return value;
}

fourbyte TaviUtil::ZEPH_GetDlgItemPct(OpaqueCocoaWindow* window, twobyte item, double whole) {
    char text[64];
    ZEPH_GetCtrlCaption_UTF8(window, item, text, sizeof text);
    // The item holds a percentage of whole: "12.5%" with a whole of 200 gives 25. A text that does
    // not start with a number gives 0.
    return RoundHalfAway(LeadingDecimal(text) * 0.01 * whole);
}

void TaviUtil::ZEPH_SetDlgItemPct(OpaqueCocoaWindow* window, twobyte item, double whole, twobyte part) {
    // No whole: no share of it either, rather than a division by zero.
    const std::string text = whole == 0 ? std::string("0") : PercentText(part / whole * 100);
    ZEPH_SetCtrlCaption_UTF8(window, item, text.c_str());
}

void TaviUtil::ZEPH_SetRadioButton(OpaqueCocoaWindow* window, twobyte item, twobyte first, twobyte last,
                                   twobyte force) {
    // Without force, the group is touched only when item is already on, which makes the call a way
    // to switch off the others after a click.
    if (!force && !RadioOn(window, item)) return;
    // The counter is an int: a twobyte could never pass a last of 32767, and the loop would not
    // end. An item outside first to last leaves the whole group off.
    for (int i = first; i <= last; ++i)
        FX_SetDlgItemVal(window, static_cast<twobyte>(i), hostdlg::kValueRadio, i == item ? 1 : 0, kVersion);
}

twobyte TaviUtil::ZEPH_GetRadioButtonVal(OpaqueCocoaWindow* window, twobyte first, twobyte last, twobyte skip) {
    // A skip with its top bit set, such as -1, names no item and turns skipping off.
    const bool skipping = (static_cast<utwobyte>(skip) & 0x8000) == 0;
    for (int i = first; i <= last; ++i) {
        if (skipping && i == skip) continue;
        // The answer counts from first, and a skipped item keeps its place in the count: with
        // first 10, skip 11 and item 12 on, it is 2. When no button is on the answer is -1.
        if (RadioOn(window, i)) return static_cast<twobyte>(i - first);
    }
    return -1;
}
