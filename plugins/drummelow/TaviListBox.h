// TaviListBoxTemplate: the rows of a host list item, each row a text with one data value, the
// data values kept in row order. The host's list handle is made when the control is displayed;
// every selection call passes the control's multiple-selection switch. Rows are numbered from 1
// here (the host counts them from 0).
//
// TaviListBoxInt adds the default row text "Item %d" of a data value.
#pragma once

#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include "host/dialogs.h"

#include <cstdio>
#include <string>

template <typename DATATYPE> class TaviListBoxTemplate : public TaviSequenceControlTemplate<DATATYPE> {
public:
    TaviListBoxTemplate(twobyte itemID, twobyte multipleSelection)
        : TaviSequenceControlTemplate<DATATYPE>(itemID, 0, 0, nullptr, 0, DATATYPE{}), m_multiple(multipleSelection) {}

    // Binds the window, selects row value (0: none) and sets the enabled state when the control has
    // an item, then takes the host's list handle; without one an application error is raised.
    void InitializeDisplay(OpaqueCocoaWindow* window, int value, twobyte enabled) override {
        this->PrePopulateControl(window);
        this->Bind(window);
        m_list = this->HasItem() ? TaviUtil::ZEPH_CreateDlgItemList(window, this->m_itemID, 0) : nullptr;
        if (!m_list) {
            TaviAppError("virtual void TaviListBoxTemplate<int>::InitializeDisplay(const FXDLG, const ELONG, const "
                         "tbool) [DATATYPE = int]",
                         "Unable to creat List Handle")
                .Raise();
            return;
        }
        this->SetValue(value);
        this->Enable(enabled);
    }

    void PrePopulateControl(OpaqueCocoaWindow*) override {}
    bool IsSelectionEvent(long notification) const override { return notification == hostdlg::kNotifySelect; }
    // Appended unselected.
    void AddItemToControl(const eUniChar16* text) override {
        TaviUtil::ZEPH_AddDlgListItem(m_list, 0, text, 0, m_multiple);
    }
    void GetItemFromControl(int row, eUniChar16* out, unsigned long size) const override {
        if (out && size > 0) out[0] = 0;
        if (IsRow(row)) TaviUtil::ZEPH_GetDlgListItem(m_list, 0, twobyte(row - 1), out, size);
    }
    // The row keeps its selection.
    void ReplaceItemInControl(const eUniChar16* text, int row) override {
        if (IsRow(row)) TaviUtil::ZEPH_SetDlgListItemText(m_list, 0, twobyte(row - 1), text);
    }
    // The row's data value goes with it, so that the values stay in row order.
    void DeleteItemFromControl(int row) override {
        if (!IsRow(row)) return;
        TaviUtil::ZEPH_DeleteDlgListItem(m_list, 0, twobyte(row - 1));
        if (size_t(row) <= this->m_dataValues.size()) this->m_dataValues.erase(this->m_dataValues.begin() + (row - 1));
    }
    // Empties the rows and their data values.
    void ClearControl() override {
        TaviUtil::ZEPH_ClearDlgList(m_list, 0);
        this->m_dataValues.clear();
    }
    int NumItemsInControl() const override { return m_list ? TaviUtil::ZEPH_DlgItemListCount(m_list, 0) : 0; }
    void SelectItemOnControl(int row, twobyte on) override {
        if (IsRow(row)) TaviUtil::ZEPH_SelectDlgListItem(m_list, 0, twobyte(row - 1), on, m_multiple);
    }
    // The first selected row; 0 when none is.
    int GetValueFromControl() const override {
        return m_list ? TaviUtil::ZEPH_DlgListFirstSelected(m_list, 0, 0) + 1 : 0;
    }
    // Selects row value alone; 0 deselects every row.
    void PutValueToControl(int value) override {
        for (int row = 1; row <= NumItemsInControl(); ++row)
            SelectItemOnControl(row, 0);
        SelectItemOnControl(value, 1);
    }

    // Appends a row of text carrying dataValue; answers the row count.
    int AddRow(const eUniChar16* text, const DATATYPE& dataValue) {
        AddItemToControl(text);
        this->m_dataValues.push_back(dataValue);
        return NumItemsInControl();
    }
    bool IsRowSelected(int row) const {
        return IsRow(row) && TaviUtil::ZEPH_DlgListItemSelected(m_list, 0, twobyte(row - 1));
    }
    int NumSelected() const { return m_list ? TaviUtil::ZEPH_DlgItemListCountSelected(m_list, 0) : 0; }
    // Scrolls the first selected row into view.
    void ScrollToSelection() const {
        if (m_list) CocoaGlue_ListAutoscroll(CocoaGlue_GetControlFromFXCNTL(m_list));
    }
    // The host list draws and tracks itself; these pass the dialog's messages on.
    void OnPaint() const { TaviUtil::ZEPH_OnListPaint(m_list); }
    twobyte OnClick() const { return TaviUtil::ZEPH_OnListClick(m_list, 0, m_multiple); }

    void* ListHandle() const { return m_list; }
    twobyte MultipleSelection() const { return m_multiple; }

private:
    bool IsRow(int row) const { return m_list && row >= 1 && row <= NumItemsInControl(); }

    twobyte m_multiple;     // several rows may be selected
    void* m_list = nullptr; // the host's list handle, made at display time
};

template <typename DATATYPE> class TaviListBoxInt : public TaviListBoxTemplate<DATATYPE> {
public:
    using TaviListBoxTemplate<DATATYPE>::TaviListBoxTemplate;

    void GetItemString(const DATATYPE& value, eUniChar16* out, unsigned long size) const override {
        if (!out || size == 0) return;
        char text[32] = {};
        std::snprintf(text, sizeof text, "Item %d", int(value));
        TaviUniStringUtil::UniChar_SafeStrcpy(out, text, UniChar_len_t(size));
    }
};
