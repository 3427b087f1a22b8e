#include "runtime/TaviAlert.h"

#include "host/functions.h"
#include "runtime/TaviAlertDialog.h"
#include "runtime/TaviException.h"
#include "runtime/TaviTextFit.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <bit>
#include <cstring>
#include <string>

// The remembered answer is stored little-endian and read and written in place.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr long kButtonOK = 1;
constexpr long kButtonCancel = 2;
constexpr long kMessageItem = 3;
constexpr long kDontShowAgainBox = 4;
// Room for the box itself beside its caption.
constexpr int kCheckBoxMargin = 25;
constexpr fourbyte kYesCaptionID = 20001;
constexpr fourbyte kNoCaptionID = 20002;
// Longest localized text an alert built from a string id shows, in bytes or units.
constexpr size_t kAlertTextSize = 1024;

// The presenter installed in place of the question dialog; null: the dialog itself.
TaviAlertPresenter* gPresenter = nullptr;

TaviAlertPresenter& Presenter() {
    return gPresenter ? *gPresenter : TaviAlertDialog::Presenter();
}

// A terminated UTF-8 text cut to at most size - 1 bytes on a character boundary.
void CopyFitted(char* out, size_t size, const std::string& text) {
    const size_t length = TaviUtf8FitLength(text, size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

// The question of stringID with its remembered answer.
TaviAlert Question(Tavi* owner, fourbyte stringID, utwobyte buttonSet) {
    return TaviAlert(owner, stringID, buttonSet, TaviAlert::kDialogID,
                     reinterpret_cast<const eUniChar16*>(u"Dont Show Again Alert"));
}

twobyte ShowHostAlert(OpaqueCocoaWindow* window, twobyte type, const std::string& utf8) {
    const std::u16string text = TaviUniStringUtil::CFString_encode(utf8.c_str(), 0);
    return FX_AlertMessage_UTF16(window, type, 0, reinterpret_cast<const eUniChar16*>(text.c_str()),
                                 kHostInterfaceVersion);
}

} // namespace

TaviAlert::TaviAlert(Tavi* owner, fourbyte stringID, utwobyte buttonSet, twobyte dialogID,
                     const eUniChar16* positionKey)
    : m_owner(owner), m_dialogID(dialogID), m_record{0, 0}, m_stringID(stringID), m_buttonSet(buttonSet) {
    m_positionKey[0] = 0;
    if (positionKey) TaviUniStringUtil::UniChar_SafeStrcpy(m_positionKey, positionKey, std::size(m_positionKey));
    m_text[0] = 0;
    TaviUtil::ZEPH_GetStringFromID(m_text, sizeof m_text, stringID);

    TaviAlertRecord stored{0, 0};
    const fourbyte length = TaviUtil::ZEPH_GetSettings(kRecordTag, static_cast<twobyte>(stringID), &stored,
                                                       sizeof stored, kRecordName, nullptr);
    m_record.dontShowAgain = length > 0 ? stored.dontShowAgain : 0;
    // An answer needs at least one of its bytes stored; a shorter record keeps only the flag.
    m_record.answer = length >= 3 ? stored.answer : DefaultAnswer();
    if (length == fourbyte(sizeof stored)) m_stored = stored;
}

TaviAlert::~TaviAlert() {
    // A lookup (menu status checks make many) leaves the preferences as they are, and so does an
    // answer the preferences already hold.
    if (!m_answered || m_record == m_stored) return;
    TaviUtil::ZEPH_PutSettings(kRecordTag, static_cast<twobyte>(m_stringID), &m_record, sizeof m_record, kRecordName,
                               0);
}

twobyte TaviAlert::DefaultAnswer() const {
    return m_buttonSet == kYesNo ? kYes : kOk;
}

void TaviAlert::OnInitializeWindowSize(TaviAlertItems& items) {
    items.SetWidth(kDontShowAgainBox, items.CaptionWidth(kDontShowAgainBox) + kCheckBoxMargin);
    switch (m_buttonSet) {
    case kYesNo: {
        eUniChar16 caption[256];
        items.SetText(kButtonOK, TaviUtil::ZEPH_GetUtf16StringFromID(caption, std::size(caption), kYesCaptionID));
        items.SetText(kButtonCancel, TaviUtil::ZEPH_GetUtf16StringFromID(caption, std::size(caption), kNoCaptionID));
        break;
    }
    case kOkCancel:
        break;
    case kOkOnly:
        items.Hide(kButtonCancel);
        break;
    default:
        TaviAppError("TaviAlert::OnInitializeWindow", "Invalid Alert Type.").Raise();
        break;
    }
    items.FitButtonShiftLeft(kButtonCancel);
}

twobyte TaviAlert::OnInitializeWindow(TaviAlertItems& items) {
    items.SetCheck(kDontShowAgainBox, m_record.dontShowAgain);
    if (m_text[0])
        items.SetText(kMessageItem,
                      reinterpret_cast<const eUniChar16*>(TaviUniStringUtil::CFString_encode(m_text, 0).c_str()));
    return 1;
}

void TaviAlert::OnCommandExecute(TaviAlertItems& items, long item, bool& dismissed) {
    const bool yesNo = m_buttonSet == kYesNo;
    if (item == kButtonOK) Press(items, yesNo ? kYes : kOk, true, dismissed);
    // Only a Yes/No question remembers its second button; a cancelled message is asked again.
    if (item == kButtonCancel) Press(items, yesNo ? kNo : kCancel, yesNo, dismissed);
}

void TaviAlert::Press(TaviAlertItems& items, twobyte result, bool remembered, bool& dismissed) {
    m_result = result;
    m_answered = true;
    if (remembered) {
        m_record.dontShowAgain = items.GetCheck(kDontShowAgainBox);
        m_record.answer = result;
    }
    items.Dismiss();
    dismissed = true;
}

void TaviAlert::FormatText(std::span<const TaviFormatArg> args) {
    CopyFitted(m_text, sizeof m_text, TaviSafeFormat::Format(m_text, args));
}

void TaviAlert::SetPresenter(TaviAlertPresenter* presenter) {
    gPresenter = presenter;
}

twobyte TaviAlert::AlertStrIDCheckAgainArgs(Tavi* owner, OpaqueCocoaWindow* window, utwobyte buttonSet,
                                            fourbyte stringID, std::span<const TaviFormatArg> args) {
    TaviAlert alert = Question(owner, stringID, buttonSet);
    if (alert.m_record.dontShowAgain) return alert.m_record.answer;
    alert.FormatText(args);
    // When the question cannot be shown no button was pressed and the result stays 0.
    Presenter().ShowModal(alert, window);
    return alert.m_result;
}

tbool TaviAlert::GetAlertCheckAgainResult(Tavi* owner, utwobyte buttonSet, fourbyte stringID, twobyte* answer) {
    TaviAlert alert = Question(owner, stringID, buttonSet);
    if (!alert.m_record.dontShowAgain) return 0;
    if (answer) *answer = alert.m_record.answer;
    return 1;
}

void TaviAlert::SetAlertCheckAgainResult(Tavi* owner, utwobyte buttonSet, fourbyte stringID, twobyte value) {
    TaviAlert alert = Question(owner, stringID, buttonSet);
    alert.m_record.answer = value;
    alert.m_answered = true;
}

twobyte TaviAlert::MsgBoxArgs(const char* format, std::span<const TaviFormatArg> args) {
    return ShowHostAlert(nullptr, 0, TaviSafeFormat::Format(format ? format : "", args));
}

twobyte TaviAlert::MsgBox(fourbyte stringID, twobyte type) {
    return AlertStrID(nullptr, utwobyte(type), stringID);
}

twobyte TaviAlert::AlertStrID(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID) {
    eUniChar16 text[kAlertTextSize];
    TaviUtil::ZEPH_GetUtf16StringFromID(text, std::size(text), stringID);
    return FX_AlertMessage_UTF16(window, twobyte(type), 0, text, kHostInterfaceVersion);
}

twobyte TaviAlert::AlertStrIDWithParamsArgs(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID,
                                            std::span<const TaviFormatArg> args) {
    char format[kAlertTextSize];
    format[0] = 0;
    TaviUtil::ZEPH_GetStringFromID(format, sizeof format, stringID);
    return ShowHostAlert(window, static_cast<twobyte>(type), TaviSafeFormat::Format(format, args));
}
