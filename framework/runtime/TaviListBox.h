// List boxes: dialog items that show rows of text, each row carrying a data value of type T, with
// one or (with the multiple-selection switch) several rows selected. Rows are counted from 1 here,
// as the entries of every sequence control are; the host's list counts them from 0.
//
// The host list is reached through the item's control, taken when the list is displayed; before
// that (or for item 0) every operation does nothing and every count reads 0.
#pragma once

#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviUtil.h"

#include "host/dialogs.h"

#include <cstdio>
#include <vector>

// The type name that the list's error where-text carries.
template <typename T> struct TaviListBoxTypeName;
template <> struct TaviListBoxTypeName<int> { static constexpr const char* kName = "int"; };
template <> struct TaviListBoxTypeName<twobyte> { static constexpr const char* kName = "short"; };

template <typename T> class TaviListBoxTemplate : public TaviSequenceControlTemplate<T> {
public:
    // multiple: several rows may be selected at once; passed to every selection call.
    TaviListBoxTemplate(twobyte itemID, twobyte multiple)
        : TaviSequenceControlTemplate<T>(itemID, 0, 0, nullptr, 0, T{}), m_multiple(multiple) {}

    // Binds the window, takes the host list, then selects row value (none for 0) and enables the
    // item. A list that cannot be reached leaves an application error pending.
    void InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enable) override {
        this->Bind(window);
        if (!this->HasItem()) return;
        m_list = TaviUtil::ZEPH_CreateDlgItemList(window, this->m_itemID, m_multiple);
        if (!m_list || !IsFXList(View())) {
            m_list = nullptr;
            char where[160];
            std::snprintf(where, sizeof where,
                          "virtual void TaviListBoxTemplate<%s>::InitializeDisplay(const FXDLG, const ELONG, const "
                          "tbool) [DATATYPE = %s]",
                          TaviListBoxTypeName<T>::kName, TaviListBoxTypeName<T>::kName);
            TaviAppError(where, "Unable to creat List Handle").Raise();
            return;
        }
        if (value > 0) this->SetValue(value);
        this->Enable(enable);
    }

    void PrePopulateControl(OpaqueCocoaWindow*) override {}
    bool IsSelectionEvent(long notification) const override { return notification == hostdlg::kNotifySelect; }

    // Appends a row, unselected.
    void AddItemToControl(const eUniChar16* text) override {
        if (m_list) TaviUtil::ZEPH_AddDlgListItem(m_list, this->m_itemID, text, 0, m_multiple);
    }
    void GetItemFromControl(int row, eUniChar16* out, unsigned long size) const override {
        if (out && size > 0) out[0] = 0;
        if (m_list && IsRow(row)) TaviUtil::ZEPH_GetDlgListItem(m_list, this->m_itemID, HostRow(row), out, size);
    }
    // The row keeps its selection.
    void ReplaceItemInControl(const eUniChar16* text, int row) override {
        if (m_list && IsRow(row)) TaviUtil::ZEPH_SetDlgListItemText(m_list, this->m_itemID, HostRow(row), text);
    }
    void DeleteItemFromControl(int row) override {
        if (m_list && IsRow(row)) TaviUtil::ZEPH_DeleteDlgListItem(m_list, this->m_itemID, HostRow(row));
    }
    void ClearControl() override {
        if (m_list) TaviUtil::ZEPH_ClearDlgList(m_list, this->m_itemID);
    }
    int NumItemsInControl() const override {
        return m_list ? TaviUtil::ZEPH_DlgItemListCount(m_list, this->m_itemID) : 0;
    }
    // Selects (on) or deselects row; with multiple selection the other rows stay as they are.
    void SelectItemOnControl(int row, twobyte on) override {
        if (m_list && IsRow(row))
            TaviUtil::ZEPH_SelectDlgListItem(m_list, this->m_itemID, HostRow(row), on, m_multiple);
    }
    // The first selected row; 0 when none is.
    int GetValueFromControl() const override {
        return m_list ? TaviUtil::ZEPH_DlgListFirstSelected(m_list, this->m_itemID, m_multiple) + 1 : 0;
    }
    // Selects row alone (0: no row).
    void PutValueToControl(int row) override {
        SelectAll(0);
        SelectItemOnControl(row, 1);
    }
    void GetItemString(const T&, eUniChar16* out, unsigned long size) const override {
        if (out && size > 0) out[0] = 0;
    }

    // Appends a row of dataValue titled text, or GetItemString's text when text is null; answers
    // the number of rows.
    int AddRow(const eUniChar16* text, const T& dataValue) {
        std::vector<eUniChar16> own;
        if (!text) {
            own.assign(256, 0);
            GetItemString(dataValue, own.data(), own.size());
            text = own.data();
        }
        AddItemToControl(text);
        this->m_dataValues.push_back(dataValue);
        return NumItemsInControl();
    }
    // Empties the rows and their data values.
    void ClearRows() {
        ClearControl();
        this->m_dataValues.clear();
    }

    // Selects (or deselects) the first row whose data value is value; nothing when none is.
    void SelectDataValue(const T& value, twobyte select) {
        const int count = NumItemsInControl();
        for (int row = 1; row <= count; ++row) {
            if (!(this->DataValue(row) == value)) continue;
            SelectItemOnControl(row, select);
            return;
        }
    }
    // Selects (or deselects) every row.
    void SelectAll(twobyte select) {
        if (m_list) CocoaGlue_ListSelectAll(View(), select != 0);
    }
    tbool IsRowSelected(int row) const {
        return m_list && IsRow(row) ? TaviUtil::ZEPH_DlgListItemSelected(m_list, this->m_itemID, HostRow(row)) : 0;
    }
    // Number of rows selected.
    int CountSelected() const { return m_list ? TaviUtil::ZEPH_DlgItemListCountSelected(m_list, this->m_itemID) : 0; }
    // The data values of the selected rows, in row order.
    std::vector<T> SelectedDataValues() const {
        std::vector<T> values;
        const int count = NumItemsInControl();
        for (int row = 1; row <= count; ++row)
            if (IsRowSelected(row)) values.push_back(this->DataValue(row));
        return values;
    }
    // Scrolls the first selected row into view.
    void ScrollToSelection() {
        if (m_list) CocoaGlue_ListAutoscroll(View());
    }

    twobyte Multiple() const { return m_multiple; }
    // The host list taken at display time; null before, or when it could not be reached. The
    // host's list paint and click services take it.
    void* ListHandle() const { return m_list; }

protected:
    bool IsRow(int row) const { return row >= 1 && row <= NumItemsInControl(); }
    static twobyte HostRow(int row) { return static_cast<twobyte>(row - 1); }
    platform::ui::View* View() const { return static_cast<platform::ui::View*>(m_list); }

    twobyte m_multiple;     // 1: several rows may be selected
    void* m_list = nullptr; // the host list (the item's control), taken at display time
};

// A list box whose rows given no text read "Item <data value>".
template <typename T> class TaviListBoxInt : public TaviListBoxTemplate<T> {
public:
    using TaviListBoxTemplate<T>::TaviListBoxTemplate;

    void GetItemString(const T& value, eUniChar16* out, unsigned long size) const override {
        if (!out || size == 0) return;
        char text[32];
        std::snprintf(text, sizeof text, "Item %d", static_cast<int>(value));
        unsigned long i = 0;
        for (; text[i] && i + 1 < size; ++i)
            out[i] = static_cast<eUniChar16>(text[i]);
        out[i] = 0;
    }
};

// A list of part ids (the score is part 0), several rows selectable.
class TaviPartListBox : public TaviListBoxInt<twobyte> {
public:
    explicit TaviPartListBox(twobyte itemID) : TaviListBoxInt<twobyte>(itemID, 1) {}
};
