/*
 * Moves values between dialog items and their control objects through the host's dialog functions.
 * InitializeDisplay has to come first, as it binds the window that later reads and writes use. In
 * the base, Value and SetValue go through the virtual GetValueFromControl and PutValueToControl,
 * so number edits and check boxes change the item's format by overriding those two. Both also keep
 * the last value they were given, which an edit event is compared with and UserSelectedValue
 * answers from; radio groups work on a range of items instead.
 */
#include "runtime/TaviGenericControl.h"

#include "host/functions.h"
#include "platform/text.h"
#include "runtime/CocoaGlue.h"
#include "runtime/TaviTextFit.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
constexpr eUniChar16 kEmptyText[] = {0};

// A number cut toward zero and held to the range of int (an edit's text is the user's).
int WholePart(double value) {
    // clamp lets NaN through, and casting it to int is undefined, so it becomes 0 here. Otherwise
    // -2.7 gives -2 and 1e12 gives 2147483647.
    if (std::isnan(value)) return 0;
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(value), kMin, kMax));
}

} // namespace

// The base control.

void TaviGenericControl::InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable) {
    Bind(window);
    if (!HasItem()) return;
    SetValue(value);
    Enable(enable);
}

void TaviGenericControl::InitializeDisplay_UTF16(OpaqueCocoaWindow* window, const eUniChar16* text, twobyte enable) {
    Bind(window);
    if (!HasItem()) return;
    SetValue_UTF16(text);
    Enable(enable);
}

void TaviGenericControl::OnSetFocus() const {
    if (HasItem()) FX_SetDlgFocus(m_window, m_itemID, kVersion);
}

int TaviGenericControl::Value() const {
    return GetValueFromControl();
}

eUniChar16* TaviGenericControl::Value_UTF16(eUniChar16* out, unsigned long size) const {
    if (!out || size == 0) return out;
    // Empty first: the host leaves the buffer alone for an item it does not have.
    out[0] = 0;
    if (HasItem()) FX_GetDlgString_UTF16(m_window, m_itemID, out, static_cast<ufourbyte>(size), kVersion);
    return out;
}

char* TaviGenericControl::Value_UTF8(char* out, unsigned long size) const {
    if (!out || size == 0) return out;
    // Each UTF-16 unit makes at least one UTF-8 byte, so size units are enough to fill the size -
    // 1 bytes of the answer.
    std::vector<eUniChar16> text(size, 0);
    Value_UTF16(text.data(), size);
    const std::string utf8 =
        platform::text::Utf16ToUtf8(CocoaGlue_GetStringFromUTF16(text.data())).value_or(std::string());
    const size_t length = TaviUtf8FitLength(utf8, size - 1);
    std::memcpy(out, utf8.data(), length);
    out[length] = 0;
    return out;
}

double TaviGenericControl::ValueFloat() const {
    return HasItem() ? TaviUtil::ZEPH_GetDlgItemFloatVal(m_window, m_itemID) : 0;
}

int TaviGenericControl::UserSelectedValue() const {
    return Value();
}

void TaviGenericControl::Enable(twobyte enable) {
    if (HasItem()) FX_EnableDlgItem(m_window, m_itemID, enable, kVersion);
    // Recorded without an item too, though InitializeDisplay returns before calling Enable in that
    // case.
    m_enabled = enable;
}

void TaviGenericControl::SetValue(int value) {
    PutValueToControl(value);
}

void TaviGenericControl::SetValue_UTF8(const char* text) {
    // The encoded string is a temporary that lives until this call returns; its pointer must not
    // be kept beyond it.
    SetValue_UTF16(
        reinterpret_cast<const eUniChar16*>(TaviUniStringUtil::CFString_encode(text ? text : "", 0).c_str()));
}

void TaviGenericControl::SetValue_UTF16(const eUniChar16* text) {
    if (HasItem()) FX_SetDlgString_UTF16(m_window, m_itemID, text ? text : kEmptyText, kVersion);
}

void TaviGenericControl::SetValueFloat(double value) {
    if (HasItem()) FX_SetDlgItemUser(m_window, m_itemID, hostdlg::kUserNumber, value, kVersion);
}

void TaviGenericControl::OnDismiss() {}

int TaviGenericControl::GetValueFromControl() const {
    return HasItem() ? FX_GetDlgCntlVal(m_window, m_itemID, 0, 0, kVersion) : 0;
}

void TaviGenericControl::PutValueToControl(int value) {
    if (HasItem()) FX_SetDlgCntlVal(m_window, m_itemID, value, 0, kVersion);
}

// Number edits.

void TaviEditNumber::InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable) {
    TaviEditText::InitializeDisplay(window, value, enable);
    // The base returns before SetValue when there is no item, so the number is recorded here as
    // well.
    m_lastValue = value;
}

void TaviEditNumber::SetValue(int value) {
    // Recorded with every write by the program, so that the next OnEditEvent does not take that
    // write for a change by the user.
    m_lastValue = value;
    PutValueToControl(value);
}

void TaviEditNumber::PutValueToControl(int value) {
    SetValueFloat(value);
}

int TaviEditNumber::GetValueFromControl() const {
    return WholePart(ValueFloat());
}

int TaviEditNumber::CheckBoxTriggerValue() const {
    return 1;
}

void TaviEditNumber::LinkCheckBox(TaviGenericControl* box, twobyte zeroCounts) {
    m_linkedCheckBox = box;
    m_zeroCounts = zeroCounts;
}

tbool TaviEditNumber::OnEditEvent() {
    const int value = Value();
    const bool changed = value != m_lastValue;
    // With a last value of 3, an edit to 5 gives the box CheckBoxTriggerValue(). An edit to 0
    // leaves the box alone unless m_zeroCounts is set, yet still counts as a change and becomes
    // the new last value.
    if (changed && (m_zeroCounts || value != 0) && m_linkedCheckBox) m_linkedCheckBox->SetValue(CheckBoxTriggerValue());
    m_lastValue = value;
    return changed ? 1 : 0;
}

void TaviEditNumber::OnCheckboxClick() {
    if (!m_linkedCheckBox) return;
    // Writing the shown state back looks idle, but SetValue is what makes a TaviCheckBox remember
    // it for UserSelectedValue.
    m_linkedCheckBox->SetValue(m_linkedCheckBox->Value());
    if (!m_linkedCheckBox->Value()) return;
    OnEditEvent();
    OnSetFocus();
}

void TaviEditTextSpaceZero::PutValueToControl(int value) {
    if (value == 0)
        SetValue_UTF16(kEmptyText);
    else
        TaviEditNumber::PutValueToControl(value);
}

int TaviEditReplicateNumber::CheckBoxTriggerValue() const {
    // A changed count of 2 ticks the linked box, while a change from 3 to 1 unticks it.
    return Value() > 1 ? 1 : 0;
}

// Check boxes.

void TaviCheckBox::SetValue(int value) {
    m_rememberedValue = static_cast<twobyte>(value);
    PutValueToControl(value);
}

void TaviCheckBox::PutValueToControl(int value) {
    if (HasItem()) FX_SetDlgItemVal(m_window, m_itemID, hostdlg::kValueCheckBox, value, kVersion);
}

int TaviCheckBox::GetValueFromControl() const {
    return HasItem() ? FX_GetDlgItemVal(m_window, m_itemID, hostdlg::kValueCheckBox, kVersion) : 0;
}

int TaviCheckBox::UserSelectedValue() const {
    // Does not ask the item: a click shows up here only after a handler has passed the new state
    // to SetValue.
    return m_rememberedValue;
}

// Radio groups.

int TaviRadioButton::Value() const {
    if (!HasItem()) return -1;
    for (int item = m_itemID; item <= m_lastItem; ++item) {
        // The answer is relative to the first item: in a group of items 10 to 13, item 12 being on
        // reads as 2.
        if (FX_GetDlgItemVal(m_window, static_cast<twobyte>(item), hostdlg::kValueRadio, kVersion))
            return item - m_itemID;
    }
    return -1;
}

void TaviRadioButton::OnButtonHit(twobyte hit) {
    if (!HasItem()) return;
    // A hit outside the group matches no item and so turns all its buttons off.
    for (int item = m_itemID; item <= m_lastItem; ++item)
        FX_SetDlgItemVal(m_window, static_cast<twobyte>(item), hostdlg::kValueRadio, item == hit ? 1 : 0, kVersion);
}

void TaviRadioButton::SetValue(int value) {
    // The lower bound of 0 keeps the clamp's limits in order even if the last item lies before the
    // first. For items 10 to 13, last is 3, so value 7 turns on item 13 and -1 turns on item 10.
    const int last = std::max(0, m_lastItem - m_itemID);
    OnButtonHit(static_cast<twobyte>(m_itemID + std::clamp(value, 0, last)));
}

void TaviRadioButton::Enable(twobyte enable) {
    if (HasItem()) {
        for (int item = m_itemID; item <= m_lastItem; ++item)
            FX_EnableDlgItem(m_window, static_cast<twobyte>(item), enable, kVersion);
    }
    m_enabled = enable;
}

// Containers.

void TaviContainerControl::InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable) {
    // Runs before the base binds m_window, so on first display an override must use the window it
    // is handed, not the member.
    EmbedContainedItems(window);
    TaviGenericControl::InitializeDisplay(window, value, enable);
}

void TaviContainerControl::EmbedContainedItems(OpaqueCocoaWindow*) {}
