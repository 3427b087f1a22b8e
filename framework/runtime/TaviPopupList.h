// Dialog controls with numbered entries (positions counted from 1), each entry carrying a data
// value of type T: the sequence template, popups built on it, and the ready-made popup of the
// bundle's own menu items.
#pragma once

#include "runtime/TaviGenericControl.h"
#include "runtime/TaviUtil.h"

#include "host/dialogs.h"

#include <vector>

class TaviStaffView;
class TaviPartView;

template <typename T> class TaviSequenceControlTemplate : public TaviGenericControl {
    friend class TaviStaffView; // fills part lists (PopulatePartList): entries with texts and data values

public:
    // count data values copied from values, or all ignoreValue when values is null; unused is kept
    // and not read.
    TaviSequenceControlTemplate(twobyte itemID, twobyte count, int unused, const T* values, twobyte hasIgnoreValue,
                                const T& ignoreValue)
        : TaviGenericControl(itemID), m_initialCount(count), m_hasIgnoreValue(hasIgnoreValue),
          m_ignoreValue(ignoreValue), m_unused(unused) {
        for (twobyte i = 0; i < count; ++i)
            m_dataValues.push_back(values ? values[i] : ignoreValue);
    }

    // Fills the control, binds the window and, with an item, selects position selection.
    void InitializeDisplay(OpaqueCocoaWindow* window, int selection, twobyte enable) override {
        PrePopulateControl(window);
        Bind(window);
        if (!HasItem()) return;
        SetValue(selection);
        Enable(enable);
    }
    void SetValue(int position) override {
        m_lastSelected = position;
        this->PutValueToControl(position);
    }

    // Selects the first entry whose data value is value; false when none is (or the list is empty).
    bool SetToDataValue(const T& value) {
        const int count = NumItemsInControl();
        for (int position = 1; position <= count; ++position) {
            if (!(DataValue(position) == value)) continue;
            SetValue(position);
            return true;
        }
        return false;
    }
    // Selects the first entry, or the second when the first one's data value is value; false when
    // the list has too few entries.
    bool SetToFirstDataValueOtherThan(const T& value) {
        const int count = NumItemsInControl();
        const int position = count >= 1 && DataValue(1) == value ? 2 : 1;
        if (position > count) return false;
        SetValue(position);
        return true;
    }

    // The data value of entry position; T{} for a position without one.
    virtual T DataValue(int position) const {
        if (position < 1 || size_t(position) > m_dataValues.size()) return T{};
        return m_dataValues[size_t(position) - 1];
    }
    virtual void PrePopulateControl(OpaqueCocoaWindow* window) = 0;
    virtual bool IsSelectionEvent(long notification) const = 0;
    virtual void AddItemToControl(const eUniChar16* text) = 0;
    virtual void GetItemFromControl(int position, eUniChar16* out, unsigned long size) const = 0;
    virtual void ReplaceItemInControl(const eUniChar16* text, int position) = 0;
    virtual void DeleteItemFromControl(int position) = 0;
    virtual void ClearControl() = 0;
    virtual int NumItemsInControl() const = 0;
    virtual void SelectItemOnControl(int, twobyte) {}
    // The text an entry of dataValue shows: none here.
    virtual void GetItemString(const T&, eUniChar16* out, unsigned long size) const {
        if (out && size > 0) out[0] = 0;
    }

    // Appends an entry titled with the localized string of stringID; answers the entry count.
    int AddItem(int stringID, const T& dataValue) {
        std::vector<eUniChar16> text(1024, 0);
        TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
        AddItemToControl(text.data());
        m_dataValues.push_back(dataValue);
        return NumItemsInControl();
    }

    // Whether a notification is a real change of selection: choosing the selected entry again
    // counts; choosing an entry whose data value is the ignore value does not, and the last
    // selected position stays.
    tbool OnEvent(long notification) {
        if (!IsSelectionEvent(notification)) return 0;
        const int position = this->Value();
        if (position == m_lastSelected) return 1;
        if (m_hasIgnoreValue && DataValue(position) == m_ignoreValue) return 0;
        m_lastSelected = position;
        return 1;
    }

    int LastSelected() const { return m_lastSelected; }
    size_t DataValueCount() const { return m_dataValues.size(); }

protected:
    twobyte m_initialCount;      // data values given at construction
    twobyte m_hasIgnoreValue;    // 1: entries of the ignore value are no real choice
    T m_ignoreValue;             // data value of entries that are no real choice
    std::vector<T> m_dataValues; // one per entry, in entry order
    int m_lastSelected = 0;      // position last selected (from 1); 0 none
    int m_unused;                // kept as given, not read
};

// The entries of a popup item.
template <typename T> class TaviPopupListTemplate : public TaviSequenceControlTemplate<T> {
public:
    using TaviSequenceControlTemplate<T>::TaviSequenceControlTemplate;

    void PrePopulateControl(OpaqueCocoaWindow*) override {}
    bool IsSelectionEvent(long notification) const override { return notification == hostdlg::kNotifySelect; }
    void AddItemToControl(const eUniChar16* text) override {
        if (this->HasItem())
            TaviUtil::ZEPH_InsertDlgMenuItem(this->m_window, this->m_itemID, static_cast<twobyte>(NumItemsInControl()),
                                             text);
    }
    void GetItemFromControl(int position, eUniChar16* out, unsigned long size) const override {
        TaviUtil::ZEPH_GetDlgMenuItemText(this->m_window, this->m_itemID, static_cast<twobyte>(position), out, size);
    }
    void ReplaceItemInControl(const eUniChar16* text, int position) override {
        if (this->HasItem())
            TaviUtil::ZEPH_SetDlgMenuItemText(this->m_window, this->m_itemID, static_cast<twobyte>(position), text, 0);
    }
    void DeleteItemFromControl(int position) override {
        if (this->HasItem())
            TaviUtil::ZEPH_DeleteDlgMenuItem(this->m_window, this->m_itemID, static_cast<twobyte>(position));
    }
    void ClearControl() override {
        if (this->HasItem()) TaviUtil::ZEPH_ClearDlgMenu(this->m_window, this->m_itemID);
    }
    int NumItemsInControl() const override {
        return this->HasItem() ? TaviUtil::ZEPH_GetDlgMenuItemCount(this->m_window, this->m_itemID) : 0;
    }
};

// A popup whose empty state and positions outside it read as 0.
template <typename T> class TaviPopupListInt : public TaviPopupListTemplate<T> {
public:
    using TaviPopupListTemplate<T>::TaviPopupListTemplate;

    int Value() const override { return this->NumItemsInControl() == 0 ? 0 : this->GetValueFromControl(); }
    T DataValue(int position) const override {
        if (position < 1 || position > this->NumItemsInControl()) return T(0);
        return TaviPopupListTemplate<T>::DataValue(position);
    }
};

// The menu items of this bundle, as its own enumeration entry point lists them; each entry's data
// value is the item's index. (Built in its own source: only bundles have the entry point.)
class TaviPopupPluginMenuItems : public TaviPopupListInt<int> {
public:
    explicit TaviPopupPluginMenuItems(twobyte itemID) : TaviPopupListInt<int>(itemID, 0, 0, nullptr, 0, 0) {}
    // Refills the popup and selects the entry of item selectIndex, else the first entry.
    void PopulatePluginMenuItems(twobyte selectIndex);
};

// The views of a document: its parts (and, as options ask, the score and the all-parts entries),
// each entry's data value the view's part id. (Built in its own source: it needs the score layer.)
class TaviPopupPartList : public TaviPopupListInt<twobyte> {
public:
    explicit TaviPopupPartList(twobyte itemID) : TaviPopupListInt<twobyte>(itemID, 0, 0, nullptr, 0, 0) {}
    using TaviPopupListInt<twobyte>::InitializeDisplay;
    // Fills the popup with the views of view's document (options as TaviStaffView::PopulatePartList
    // takes its flags) and selects view's entry.
    void InitializeDisplay(OpaqueCocoaWindow* window, const TaviPartView& view, twobyte enable, utwobyte options);

    twobyte PartID() const { return m_partID; }

private:
    twobyte m_partID = 0; // part id of the view the list was last filled for
};

// The open documents, in the host's order, each entry's data value the document id.
// (TaviScoreControls.cpp)
class TaviPopupDocList : public TaviPopupListInt<twobyte> {
public:
    explicit TaviPopupDocList(twobyte itemID) : TaviPopupListInt<twobyte>(itemID, 0, 0, nullptr, 0, 0) {}
    // Binds and enables the popup, then fills it and selects documentID's entry.
    void InitializeDisplay(OpaqueCocoaWindow* window, int documentID, twobyte enable) override;
    // Refills the popup and selects documentID's entry, else the first entry.
    void PopulateDocumentList(twobyte documentID);
    // Refills the popup keeping the document selected now.
    void RepopulateDocumentList();
};

// The measure-number regions of the current document, in record order, each entry's data value
// the region's number. (TaviScoreControls.cpp)
class TaviPopupMeasNumRegionsList : public TaviPopupListInt<utwobyte> {
public:
    explicit TaviPopupMeasNumRegionsList(twobyte itemID) : TaviPopupListInt<utwobyte>(itemID, 0, 0, nullptr, 0, 0) {}
    // Refills the popup and selects the first region that holds measure, else entry fallback (0
    // counts as 1) held to the number of entries; an empty popup selects nothing.
    void ShowMeasNumRegions(twobyte measure, utwobyte fallback);
};
