// TaviDialog: one dialog that the host builds from a dialog resource of the bundle and shows
// through its dialog service (FX_Dialog).
//
// It turns the host's numbered dialog messages into virtual hooks that each concrete dialog
// overrides, keeps the dialog's title with an optional version suffix, remembers the window's
// position per user (preferences tag 'WPOS') and puts it back at the next opening, runs the
// keep-alive of windows that start a host timer, and ties check boxes to edit boxes and to
// sub-dialogs.
//
// Calling order: construct; optionally SetTitle; Display; the host then sends the initialization
// message, commands, timer ticks and finally the destroy message. A modal caller reads Confirmed()
// after Display returns and then destroys the object. Main thread only.
#pragma once

#include "host/types.h"
#include "runtime/TaviEditRange.h"

#include <vector>

class Tavi;

class TaviDialog {
public:
    static constexpr ufourbyte kPositionTag = MakeTag("WPOS");
    // Stored left and top both at this value: no position.
    static constexpr twobyte kNoPosition = static_cast<twobyte>(0x8000);
    static constexpr twobyte kDisplayModal = 0x0001;
    static constexpr size_t kTitleUnits = 256;
    static constexpr size_t kPositionKeyUnits = 256;
    static constexpr size_t kVersionSuffixUnits = 64;

    // positionKey names the stored window position (null: empty); title null keeps the resource's
    // title; version (null: none) is shown as " v<version>" after the title.
    TaviDialog(Tavi& owner, twobyte resourceID, const eUniChar16* positionKey, const eUniChar16* title,
               const eUniChar16* version);
    virtual ~TaviDialog();
    TaviDialog(const TaviDialog&) = delete;
    TaviDialog& operator=(const TaviDialog&) = delete;

    // Ends the dialog (FX_EndDialog).
    virtual void Dismiss(OpaqueCocoaWindow* window);
    // Reads the stored position of subID (see PositionNumber) into stored left and top; false,
    // with nothing changed, when none is stored.
    virtual tbool GetStoredWPos(utwobyte subID);
    // The subID the position is stored under (0: the plain resource id).
    virtual utwobyte FixedIDForWPOS() const;
    // Display flags added to those of every Display.
    virtual twobyte ExtraDisplayBits() const;
    // Initialization; answering 0 leaves the dialog inert (commands are ignored), but closable.
    virtual tbool OnInitializeWindow(OpaqueCocoaWindow* window);
    virtual void OnInitializeWindowSize(OpaqueCocoaWindow* window);
    virtual void OnInitializeAfterShowWindow(OpaqueCocoaWindow* window);
    virtual tbool OnActivate(OpaqueCocoaWindow* window);
    // An item was pressed or changed (Notification() says how). A handler that ends the dialog sets
    // dismissed. Answers whether it handled the command.
    virtual tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) = 0;
    // Stores the window position and stops the timer.
    virtual tbool OnCloseWindow(OpaqueCocoaWindow* window);
    // Each timer tick (not while a command runs or after a handler ended the dialog).
    virtual void OnKeepAlive(OpaqueCocoaWindow* window);
    // The document's measurement unit changed while a modeless dialog was open.
    virtual void OnUnitsChanged(OpaqueCocoaWindow* window);
    virtual tbool OnPaint(OpaqueCocoaWindow* window);
    virtual tbool OnChar(OpaqueCocoaWindow* window, utwobyte character);
    virtual tbool OnOtherMessage(OpaqueCocoaWindow* window, unsigned int message, long wParam, long lParam);
    virtual tbool OnLButtonDown(OpaqueCocoaWindow* window, long x, long y);
    // The item that the Escape key presses.
    virtual twobyte EscButton() const;
    // Copies what the dialog shows into the owner's options; the base reports that it was not
    // overridden.
    virtual void CopyDialogToConfigData(OpaqueCocoaWindow* window);
    // The int that mirrors an edit item (null: none).
    virtual int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item);
    // A check box was set to value (on, or with alwaysNotify) by SetNewCheckBoxVal.
    virtual void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value);
    // The value a launcher check box takes after its sub-dialog was confirmed.
    virtual tbool CheckBoxCanBeChecked(OpaqueCocoaWindow* window, long item) const;
    // The sub-dialog a check box opens (null: none); the launcher deletes it.
    virtual TaviDialog* CheckBoxDialog(OpaqueCocoaWindow* window, long item);
    // The edit item's value in EVPU, rounded.
    virtual fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const;
    // The number edit boxes in use, each with the numbers it may hold (none by default).
    virtual std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const;
    // Whether every box of EditRangesInUse holds a number it may hold; the first that does not
    // is refused with the range message (TaviEditRange::AllHeld). Commands that store what the
    // dialog shows ask first; OK of EndOnOKOrCancel does.
    tbool EditBoxesHeld(OpaqueCocoaWindow* window) const;

    // Title: copied (at most 255 units); with a version the suffix follows as far as it fits in
    // 255 units. Null: the window keeps its resource's title.
    void SetTitle(const eUniChar16* title);
    // Puts the own title on the window, or the resource's title followed by the version suffix.
    void OnSetWindowTitle(OpaqueCocoaWindow* window);
    // Shows the dialog over parent; with flags bit 0 modally (returns once it has ended).
    void Display(OpaqueCocoaWindow* parent, twobyte flags);
    // The host's message handler; data is the dialog. Answers 1 when the message was handled.
    static tbool CallBack(OpaqueCocoaWindow* window, unsigned int message, long wParam, long lParam, void* data);
    // Runs the command path for item as if the host had sent it, with value as the notification.
    tbool DoCommand(OpaqueCocoaWindow* window, long item, long value);
    // The timer tick: reports a changed measurement unit (modeless only), then OnKeepAlive.
    void DoKeepAlive(OpaqueCocoaWindow* window);

    // Window position: moved to the stored one / the present one remembered / stored / deleted.
    void InitializeWPos(OpaqueCocoaWindow* window);
    void RememberWPos(OpaqueCocoaWindow* window);
    void PutStoredWPos(utwobyte subID) const;
    void DelStoredWPos(utwobyte subID) const;

    // Sets a check box; then, when value is not 0 or alwaysNotify is set, CheckBoxTrigger.
    void SetNewCheckBoxVal(OpaqueCocoaWindow* window, long item, int value, twobyte alwaysNotify);
    // A check box whose checking opens a sub-dialog: unchecking just clears it; checking shows the
    // sub-dialog and leaves the box checked only when it was confirmed. Without a sub-dialog the box
    // is cleared (and a pending error is shown).
    void OnCheckBoxDlgLauncher(OpaqueCocoaWindow* window, long item, int checked);
    // Takes the edit's new value into its holder; a change to a non-zero value (any change with
    // zeroCounts) ticks checkBoxItem (when above 0). Answers whether such a change happened.
    twobyte CheckAndUpdateEditBox(OpaqueCocoaWindow* window, long editItem, long checkBoxItem, twobyte zeroCounts);
    // Writes value (EVPU) into the edit, updates its holder and ticks checkBoxItem (when not 0).
    void SetNewEditBoxVal(OpaqueCocoaWindow* window, long editItem, int value, long checkBoxItem);

    // Opens the save-settings dialog over this one with the options this dialog shows; the owner's
    // own options stay as they were. a and b go to the save-settings dialog unchanged.
    void DoSaveSettingsDialog(OpaqueCocoaWindow* window, twobyte a, twobyte b);

    tbool Confirmed() const { return m_confirmed; }
    void SetConfirmed(tbool confirmed) { m_confirmed = confirmed; }
    twobyte ResourceID() const { return m_resourceID; }
    long CommandItem() const { return m_commandItem; }
    long Notification() const { return m_notification; }
    twobyte DisplayFlags() const { return m_displayFlags; }
    tbool Initialized() const { return m_initialized; }
    tbool InCommand() const { return m_inCommand; }
    OpaqueCocoaWindow* ShownWindow() const { return m_shownWindow; }
    const eUniChar16* Title() const { return m_title; }
    tbool HasOwnTitle() const { return m_hasOwnTitle; }
    const eUniChar16* PositionKey() const { return m_positionKey; }
    twobyte StoredLeft() const { return m_storedLeft; }
    twobyte StoredTop() const { return m_storedTop; }
    void SetStoredPosition(twobyte left, twobyte top) {
        m_storedLeft = left;
        m_storedTop = top;
    }
    Tavi* Owner() const { return m_owner; }
    // The record number a position of subID is stored under: the resource id plus subID - 10000
    // (nothing for subID 0), as a 16-bit value.
    twobyte PositionNumber(utwobyte subID) const;

protected:
    // The buttons of a modal options or list dialog: OK (item 1), when AcceptsOK, runs TakeOnOK
    // and confirms; OK and Cancel (item 2) then end the dialog. Answers whether item was one of
    // them.
    tbool EndOnOKOrCancel(OpaqueCocoaWindow* window, long item, bool& dismissed);
    // Whether OK may end the dialog; a refusal has told the user why and the dialog stays. By
    // default every edit box in use must hold its number (EditBoxesHeld).
    virtual tbool AcceptsOK(OpaqueCocoaWindow* window);
    // What OK takes before the dialog confirms: by default CopyDialogToConfigData.
    virtual void TakeOnOK(OpaqueCocoaWindow* window);
    // The Close button of a window: StoreOnClose, then the window ends. Answers 1 (handled).
    tbool CloseFromButton(OpaqueCocoaWindow* window, bool& dismissed);
    // What Close keeps of what the window shows: by default the options
    // (CopyDialogToConfigData); a window that keeps nothing on Close overrides it to do nothing.
    virtual void StoreOnClose(OpaqueCocoaWindow* window);
    // Ends the dialog from one of its own buttons: Dismiss, and dismissed set.
    void EndFromButton(OpaqueCocoaWindow* window, bool& dismissed);

    // For the framework's own dialogs, which may serve no plug-in object (owner null).
    TaviDialog(Tavi* owner, twobyte resourceID, const eUniChar16* positionKey, const eUniChar16* title,
               const eUniChar16* version);

    // Shows sub modally over this dialog's window, 10 points right and 30 down from this window
    // unless sub has a stored position of its own.
    void DisplaySubDialog(OpaqueCocoaWindow* window, TaviDialog& sub);
    // Starts host timer 1 (100 ms) for the window; stopped when the window closes.
    void StartTimer(OpaqueCocoaWindow* window);

    fourbyte m_timerID = 0; // host timer running for this window, 0 when none

private:
    tbool Dispatch(OpaqueCocoaWindow* window, unsigned int message, long wParam, long lParam);
    tbool Initialize(OpaqueCocoaWindow* window);
    tbool RunCommand(OpaqueCocoaWindow* window, long item, long notification);

    Tavi* m_owner;                                    // plug-in the dialog serves; null for framework questions
    twobyte m_resourceID;                             // dialog resource; also the base of the position number
    tbool m_hasOwnTitle = 0;                          // 1 when SetTitle got a title
    eUniChar16 m_title[kTitleUnits] = {};             // own title with the version suffix, terminated
    long m_commandItem = 0;                           // item whose command runs, or whose value is being written
    long m_notification = 0;                          // notification code of the command that runs
    twobyte m_displayFlags = 0;                       // flags given to the host; bit 0 modal
    tbool m_initialized = 0;                          // 1 once OnInitializeWindow answered true
    tbool m_confirmed = 0;                            // set by a concrete dialog's OK handler
    OpaqueCocoaWindow* m_shownWindow = nullptr;       // set by the initialization message; other windows are ignored
    eUniChar16 m_positionKey[kPositionKeyUnits] = {}; // name the window position is stored under
    twobyte m_unitAtDisplay = 0;                      // measurement unit at Display or at the last report
    tbool m_inCommand = 0;                            // 1 while a command runs; stays 1 after a dismissing handler
    tbool m_hasVersion = 0;                           // 1 when the constructor got a version
    eUniChar16 m_versionSuffix[kVersionSuffixUnits] = {}; // " v" and the version, terminated
    twobyte m_storedLeft = kNoPosition;                   // top-left corner in window coordinates (points,
    twobyte m_storedTop = kNoPosition;                    // y down); kNoPosition in both = no position
};
