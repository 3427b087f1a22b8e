// Dialog controls: one small object per dialog item (or per group of radio buttons), kept inside
// the dialog object. A control remembers its item and, once the dialog is shown, its window; it
// reads and writes the item through the host's dialog functions and adds the behaviours the
// plug-in dialogs share: number edits that tick a linked check box when their number changes,
// check boxes that remember the value the program gave them, radio groups addressed by position.
// Popups with data values are in TaviPopupList.h.
//
// A control with item id 0 stands for no item: it never touches the host.
#pragma once

#include "host/types.h"

#include <optional>

class TaviGenericControl {
public:
    explicit TaviGenericControl(twobyte itemID) : m_itemID(itemID) {}
    virtual ~TaviGenericControl() = default;
    TaviGenericControl(const TaviGenericControl&) = delete;
    TaviGenericControl& operator=(const TaviGenericControl&) = delete;

    // Binds the window; with an item, shows value / text and enables (or disables) the item.
    virtual void InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable);
    virtual void InitializeDisplay_UTF16(OpaqueCocoaWindow* window, const eUniChar16* text, twobyte enable);
    virtual void OnSetFocus() const;
    virtual int Value() const;
    // The item's text: at most size - 1 units / bytes (UTF-8, cut on a character boundary),
    // terminated. Answers out.
    virtual eUniChar16* Value_UTF16(eUniChar16* out, unsigned long size) const;
    virtual char* Value_UTF8(char* out, unsigned long size) const;
    // The item's text as a plain number.
    virtual double ValueFloat() const;
    // What the user chose: the value by default.
    virtual int UserSelectedValue() const;
    virtual void Enable(twobyte enable);
    virtual void SetValue(int value);
    virtual void SetValue_UTF8(const char* text);
    virtual void SetValue_UTF16(const eUniChar16* text);
    virtual void SetValueFloat(double value);
    virtual void OnDismiss();
    // The item's control value (a popup's entry from 1, a box's state, an edit's whole number).
    virtual int GetValueFromControl() const;
    virtual void PutValueToControl(int value);

    twobyte ItemID() const { return m_itemID; }
    OpaqueCocoaWindow* Window() const { return m_window; }
    twobyte Enabled() const { return m_enabled; }

protected:
    // Whether the control stands for an item of the host's dialog.
    bool HasItem() const { return m_itemID != 0; }
    void Bind(OpaqueCocoaWindow* window) { m_window = window; }

    twobyte m_itemID;                      // dialog item; 0 = none
    OpaqueCocoaWindow* m_window = nullptr; // the dialog's window, bound at display time
    twobyte m_enabled = 0;                 // as last set with Enable
};

// A text edit.
class TaviEditText : public TaviGenericControl {
public:
    using TaviGenericControl::TaviGenericControl;
};

// An edit holding a whole number, optionally tied to a check box that a changed number ticks.
class TaviEditNumber : public TaviEditText {
public:
    using TaviEditText::TaviEditText;

    void InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable) override;
    void SetValue(int value) override;
    // Written and read as a plain number; reading cuts toward zero.
    void PutValueToControl(int value) override;
    int GetValueFromControl() const override;
    // The value a changed number gives the linked box.
    virtual int CheckBoxTriggerValue() const;

    // Ties the edit to box (null: none); with zeroCounts a change to 0 ticks it too.
    void LinkCheckBox(TaviGenericControl* box, twobyte zeroCounts);
    // The edit reported a change: ticks the linked box when the number changed (to a non-zero
    // number unless zero counts). Answers whether the number changed since the last event.
    tbool OnEditEvent();
    // The linked box was clicked: it takes its shown state; when checked, the edit's number is
    // taken again and the edit gets the focus.
    void OnCheckboxClick();

    int LastValue() const { return m_lastValue; }

private:
    TaviGenericControl* m_linkedCheckBox = nullptr; // ticked by a changed number; may be null
    twobyte m_zeroCounts = 0;                       // a change to 0 ticks the box too
    int m_lastValue = 0;                            // the number as last given or reported
};

// A number edit that shows 0 as an empty text.
class TaviEditTextSpaceZero : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;
    void PutValueToControl(int value) override;
};

// A repeat count tied to a check box: the box is ticked only by counts above 1.
class TaviEditReplicateNumber : public TaviEditTextSpaceZero {
public:
    using TaviEditTextSpaceZero::TaviEditTextSpaceZero;
    int CheckBoxTriggerValue() const override;
};

// A position in a measure (staff EDU), shown in the context of a measure and staff: in mode 1 as a
// beat value of the measure's time signature, in mode 2 as EDU. A measure that does not load (or
// another mode) reads as 0 and shows nothing. (TaviScoreControls.cpp)
class TaviEditTimeEDU : public TaviEditNumber {
public:
    static constexpr int kBeats = 1;
    static constexpr int kEDU = 2;

    explicit TaviEditTimeEDU(twobyte itemID) : TaviEditNumber(itemID) {}
    // The format and the context of the position shown; takes effect at the next read or write.
    void SetDisplayContext(int mode, twobyte measure, twobyte staff);
    void PutValueToControl(int edu) override;
    int GetValueFromControl() const override;

    int Mode() const { return m_mode; }

private:
    int m_mode = kEDU;     // kBeats or kEDU
    twobyte m_measure = 1; // measure whose time signature gives the beats
    twobyte m_staff = 0;   // staff whose time it is; 0 the measure's own
};

// A measure shown as its display text (the host's measure number, "#n" or "region:text"); a text
// that names no measure reads as the last value. (TaviScoreControls.cpp)
class TaviEditMeasText : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;
    void PutValueToControl(int measure) override;
    int GetValueFromControl() const override;
    // The measure the text of item names; none when it names no measure.
    static std::optional<twobyte> MeasureNamed(OpaqueCocoaWindow* window, twobyte item);
};

// A text edit for any Unicode text.
class TaviEditUnicodeText : public TaviEditText {
public:
    using TaviEditText::TaviEditText;
};

// A check box that remembers the value the program (or its own click handler) last gave it.
class TaviCheckBox : public TaviGenericControl {
public:
    using TaviGenericControl::TaviGenericControl;
    void SetValue(int value) override;
    void PutValueToControl(int value) override;
    int GetValueFromControl() const override;
    int UserSelectedValue() const override;

private:
    twobyte m_rememberedValue = 0; // as last set with SetValue
};

// A group of consecutive radio buttons first..last, addressed by position (0 = first).
class TaviRadioButton : public TaviGenericControl {
public:
    TaviRadioButton(twobyte first, twobyte last) : TaviGenericControl(first), m_lastItem(last) {}
    // The position of the first button that is on; -1 when none is.
    int Value() const override;
    // Turns the button of position value on (held to the group) and the others off.
    void SetValue(int value) override;
    void Enable(twobyte enable) override;
    // Turns item on and every other button of the group off.
    void OnButtonHit(twobyte item);

    twobyte LastItem() const { return m_lastItem; }

private:
    twobyte m_lastItem; // last item of the group; the item id is the first
};

// A control that holds other items (a group box, a tab view).
class TaviContainerControl : public TaviGenericControl {
public:
    using TaviGenericControl::TaviGenericControl;
    void InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable) override;
    // Puts the contained items in place before the control is shown.
    virtual void EmbedContainedItems(OpaqueCocoaWindow* window);
};
