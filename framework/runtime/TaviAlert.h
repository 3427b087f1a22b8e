// TaviAlert: the framework's question dialog with a don't-show-again box, the owner of the
// remembered answers, and the plain host alerts built from localized texts.
//
// A remembered answer is one preferences record per question (tag 'CKAT', number = the question's
// string id), shared by every bundle that asks a question with that id.
//
// The dialog's handlers work on its items through TaviAlertItems; showing it modally goes through
// TaviAlertPresenter: the question dialog of the dialog windows (TaviAlertDialog) unless another
// presenter is installed. A question that cannot be shown is answered 0 (no answer).
#pragma once

#include <optional>

#include "host/types.h"
#include "runtime/TaviSafeFormat.h"

#include <span>

class Tavi;
class TaviAlert;

// The stored form of a remembered answer (4 bytes, little-endian).
struct TaviAlertRecord {
    twobyte dontShowAgain; // 1: answer with `answer` without showing the question
    twobyte answer;        // 6 Yes / 7 No for button set 4, 1 OK / 2 Cancel for the others
    bool operator==(const TaviAlertRecord&) const = default;
};
static_assert(sizeof(TaviAlertRecord) == 4);

// The items of the question dialog (resource 20001: 1 and 2 the buttons, 3 the message, 4 the
// don't-show-again box) as the dialog's handlers use them.
class TaviAlertItems {
public:
    virtual ~TaviAlertItems() = default;
    // Width in points of the item's own caption.
    virtual int CaptionWidth(long item) = 0;
    virtual void SetWidth(long item, int width) = 0;
    virtual void SetText(long item, const eUniChar16* text) = 0;
    virtual void Hide(long item) = 0;
    // Fits a button to its caption, keeping its right edge where it was.
    virtual void FitButtonShiftLeft(long item) = 0;
    virtual twobyte GetCheck(long item) = 0;
    virtual void SetCheck(long item, twobyte value) = 0;
    // Ends the modal dialog.
    virtual void Dismiss() = 0;
};

// Shows a question dialog modally over parent, calling its handlers with the dialog's items.
class TaviAlertPresenter {
public:
    virtual ~TaviAlertPresenter() = default;
    // Answers false when the dialog could not be shown; nothing was shown then.
    virtual bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow* parent) = 0;
};

class TaviAlert {
public:
    // Button sets: Yes and No (answers 6 and 7); the resource's OK and Cancel (1 and 2); OK only.
    static constexpr utwobyte kYesNo = 4;
    static constexpr utwobyte kOkCancel = 1;
    static constexpr utwobyte kOkOnly = 0;
    static constexpr twobyte kYes = 6;
    static constexpr twobyte kNo = 7;
    static constexpr twobyte kOk = 1;
    static constexpr twobyte kCancel = 2;

    static constexpr twobyte kDialogID = 20001;
    static constexpr const char* kRecordName = "Dont Show Again Alert";
    static constexpr ufourbyte kRecordTag = MakeTag("CKAT");
    // Size of the message text buffer, terminator included.
    static constexpr size_t kTextBytes = 1024;

    // Reads the remembered answer of stringID (defaults when none is stored) and the question's
    // localized text. owner may be null; the dialog part takes it as its owner.
    TaviAlert(Tavi* owner, fourbyte stringID, utwobyte buttonSet, twobyte dialogID, const eUniChar16* positionKey);
    // Stores the remembered answer once the question was answered or its answer set, unless the
    // preferences hold that very record already. A question only looked up writes nothing.
    ~TaviAlert();
    TaviAlert(const TaviAlert&) = delete;
    TaviAlert& operator=(const TaviAlert&) = delete;

    // Dialog handlers.
    void OnInitializeWindowSize(TaviAlertItems& items);
    twobyte OnInitializeWindow(TaviAlertItems& items);
    void OnCommandExecute(TaviAlertItems& items, long item, bool& dismissed);

    // Replaces the message with itself formatted with args (when its conversions suit them).
    void FormatText(std::span<const TaviFormatArg> args);

    const TaviAlertRecord& Record() const { return m_record; }
    twobyte Result() const { return m_result; }
    const char* Text() const { return m_text; }
    utwobyte ButtonSet() const { return m_buttonSet; }
    twobyte DialogID() const { return m_dialogID; }
    const eUniChar16* PositionKey() const { return m_positionKey; }
    Tavi* Owner() const { return m_owner; }

    // Installs the presenter that shows questions (null: the question dialog).
    static void SetPresenter(TaviAlertPresenter* presenter);

    // The remembered answer when the question is not to be shown again; else the question,
    // formatted with args, shown modally over window, and the button pressed (0 when it could not
    // be shown). The remembered answer is stored in both cases.
    template <typename... Args>
    static twobyte AlertStrIDCheckAgain(Tavi* owner, OpaqueCocoaWindow* window, utwobyte buttonSet, fourbyte stringID,
                                        const Args&... args) {
        return AlertStrIDCheckAgainArgs(owner, window, buttonSet, stringID, TaviSafeFormat::MakeArgs(args...));
    }
    static twobyte AlertStrIDCheckAgainArgs(Tavi* owner, OpaqueCocoaWindow* window, utwobyte buttonSet,
                                            fourbyte stringID, std::span<const TaviFormatArg> args);

    // True, with *answer the remembered answer, when the question is not to be shown again.
    static tbool GetAlertCheckAgainResult(Tavi* owner, utwobyte buttonSet, fourbyte stringID, twobyte* answer);
    // Remembers value as the answer of stringID; the don't-show-again flag stays as it was.
    static void SetAlertCheckAgainResult(Tavi* owner, utwobyte buttonSet, fourbyte stringID, twobyte value);

    // Host alert without parent window of format formatted with args; answers the host's result.
    template <typename... Args> static twobyte MsgBox(const char* format, const Args&... args) {
        return MsgBoxArgs(format, TaviSafeFormat::MakeArgs(args...));
    }
    static twobyte MsgBoxArgs(const char* format, std::span<const TaviFormatArg> args);
    // Host alert without parent window of the localized text of stringID, as it stands.
    static twobyte MsgBox(fourbyte stringID, twobyte type);

    // Host alert over window of the localized text of stringID formatted with args.
    template <typename... Args>
    static twobyte AlertStrIDWithParams(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID,
                                        const Args&... args) {
        return AlertStrIDWithParamsArgs(window, type, stringID, TaviSafeFormat::MakeArgs(args...));
    }
    static twobyte AlertStrIDWithParamsArgs(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID,
                                            std::span<const TaviFormatArg> args);
    // Host alert over window of the localized text of stringID, shown as it stands; answers the
    // host's answer.
    static twobyte AlertStrID(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID);

private:
    twobyte DefaultAnswer() const;
    // The answer of a button press, and whether the press is remembered.
    void Press(TaviAlertItems& items, twobyte result, bool remembered, bool& dismissed);

    Tavi* m_owner;                           // plug-in that asks; may be null
    twobyte m_dialogID;                      // dialog resource of the question (20001)
    eUniChar16 m_positionKey[256];           // name the window position is stored under, terminated
    TaviAlertRecord m_record;                // remembered answer: read at construction, stored at destruction
    std::optional<TaviAlertRecord> m_stored; // the whole record found at construction; none when absent or short
    bool m_answered = false;                 // a button was pressed or the answer set: the record may be stored
    fourbyte m_stringID;                     // the question's localized text; also the record's number
    utwobyte m_buttonSet;                    // 4 Yes/No, 1 OK/Cancel, 0 OK only; other values are refused
    twobyte m_result = 0;                    // button pressed: 6/7 or 1/2; 0 until one is pressed
    char m_text[kTextBytes];                 // localized text (UTF-8), later the formatted text; terminated
};
