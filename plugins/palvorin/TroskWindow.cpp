// Trosk's window: the option list of the part type in view (a working copy, stored into the
// document when the user goes, closes after a question, or moves to another document or part),
// the fields of one entry, the options record, and the timer that follows the host's selection.
#include "Trosk.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
constexpr utwobyte kOkAlert = 0;
constexpr utwobyte kYesNoAlert = 4;
constexpr size_t kRowUnits = 256;
// Factors are held times 10000, so the accepted scaling runs from 1.0 to 2.0.
constexpr fourbyte kMinScaling = 10000;
constexpr fourbyte kMaxScaling = 20000;
constexpr const char* kPrefsWhere = "tbool Trosk::CopyDocPrefsToDialog(const FXDLG, const TaviRegion &)";
constexpr const char* kStoreWhere = "tbool Trosk::CopyListDataToDoc(const FXDLG, const tbool)";

void EnableItem(OpaqueCocoaWindow* window, twobyte item, bool enable) {
    FX_EnableDlgItem(window, item, enable ? 1 : 0, kVersion);
}

bool DocumentOpen() {
    return FX_GetCurrentEnigmaDocument(kVersion) != 0;
}

// The linked region's range (its end mark minus one); false when the region does not load.
bool RegionRange(twobyte number, utwobyte& first, utwobyte& last) {
    // Number 0 stands for no linked region. On false, first and last keep the caller's values.
    if (number == 0) return false;
    TaviMeasNumberRegion region{utwobyte(number)};
    if (!region.Load()) return false;
    first = utwobyte(region.startMeas);
    // The end mark lies one past the last measure: marks 5 and 9 give measures 5 to 8.
    last = utwobyte(region.endMeas - 1);
    return true;
}

// The factor x 10000, rounded half away from zero and held to 32 bits (a typed factor may be any
// size; converting one beyond the range would be undefined).
fourbyte RoundScaling(double factor) {
    // A typed 1.23456 gives 12345.6 and is stored as 12346.
    const double scaled = std::round(factor * 10000.0);
    // NaN has no integer value and compares false with both bounds, so it is caught before the
    // clamp. The 0 returned lies below kMinScaling, and ValidateSpacingOpts then raises it to
    // 10000.
    if (std::isnan(scaled)) return 0;
    return fourbyte(
        std::clamp(scaled, double(std::numeric_limits<fourbyte>::min()), double(std::numeric_limits<fourbyte>::max())));
}

// Orders entries by first measure, then by last: 3 to 10 comes before 3 to 12, and both before 5
// to 6. Entries with equal ranges compare as equivalent, so the stable sort at storing keeps them
// in the order they had.
bool Before(const PalvorinOpts& a, const PalvorinOpts& b) {
    if (a.firstMeas != b.firstMeas) return a.firstMeas < b.firstMeas;
    return a.lastMeas < b.lastMeas;
}

} // namespace

// ---- Opening ----

tbool Trosk::OnInitializeWindow(OpaqueCocoaWindow* window) {
    ChangeWindowTitle(window);
    m_list.InitializeDisplay(window, 0, 0);
    for (TaviGenericControl* zeroed : std::initializer_list<TaviGenericControl*>{
             &m_duration, &m_shortestBeat, &m_width, &m_first, &m_last, &m_linkRegion, &m_wholePiece})
        zeroed->InitializeDisplay(window, 0, 0);
    FX_SetDlgItemUser(window, kScaling, hostdlg::kUserNumber, 0, kVersion);
    EnableItem(window, kScaling, false);
    m_durationPopup.InitializeDisplay(window, 1, 0);
    m_regions.InitializeDisplay(window, 0, 0);

    m_menuItems.InitializeDisplay(window, 0, 1);
    m_menuItems.PopulatePluginMenuItems(MenuIndex());
    // With one item or none there is no other setting to copy a list from, so the popup and its
    // label are hidden.
    if (m_menuItems.NumItemsInControl() <= 1) {
        FX_ShowHideDlgItem(window, kMenuItemsLabel, 0, kVersion);
        FX_ShowHideDlgItem(window, kMenuItems, 0, kVersion);
    }

    const bool fromSavedSetting = SavedSettingIndex() != 0;
    // For a window opened from a saved setting, that setting's own value replaces the one in the
    // options record.
    if (fromSavedSetting) m_config.skipOptions = SkipOptions();
    m_skipOptions.InitializeDisplay(window, m_config.skipOptions ? 1 : 0, fromSavedSetting ? 0 : 1);
    m_closeAfterGo.InitializeDisplay(window, m_config.closeAfterGo ? 1 : 0, 1);
    m_lineReference.InitializeDisplay(window, m_config.lineReference, 1);
    m_musicCharsReduction.InitializeDisplay(window, m_config.musicCharsReduction, 1);
    m_emptyMeasures.InitializeDisplay(window, m_config.emptyMeasures ? 1 : 0, 1);
    m_keepClefsBox.InitializeDisplay(window, m_config.keepClefsInParts ? 1 : 0, 1);
    m_ignoreGraceBox.InitializeDisplay(window, m_config.ignoreGraceInParts ? 1 : 0, 1);
    for (const twobyte button : {kAdd, kReplace, kDelete, kEditLists, kGo})
        EnableItem(window, button, false);
    // Started last, because the timer's work writes to the controls set up above. The fields begin
    // with zeros and the buttons disabled; OnKeepAlive brings in the document's values and enables
    // what applies.
    StartTimer(window);
    return 1;
}

// Builds a title such as "My setting - Strings": the saved setting's name, if there is one, then
// the name of the list used by the current part. Without a document the table is not read and the
// name of id 0 is asked for.
void Trosk::ChangeWindowTitle(OpaqueCocoaWindow* window) {
    TaviVarStringUtf16 title;
    title.Cpy(reinterpret_cast<const eUniChar16*>(u""));
    if (SavedSettingIndex() != 0) {
        title.Cpy(m_savedSettingName);
        title.Cat(" - ", 0);
    }
    eUniChar16 name[PalvorinListType::kNameUnits + 1] = {};
    DocStoreListTypePtr table(this, SavedSettingSerial());
    const bool document = DocumentOpen();
    if (document) table.GetFromDoc();
    table.Name(document ? DocStorePalvorinOptsPtr::GetListIDForCurrentPart(this) : 0, name, std::size(name));
    title.Cat(name);
    SetTitle(title.GetText());
    OnSetWindowTitle(window);
}

// ---- Following the host ----

void Trosk::OnKeepAlive(OpaqueCocoaWindow* window) {
    // Set while a command is changing the document or the window, when a reload would mix old and
    // new state.
    if (m_insideDoPlugIn) return;
    EREGION selection{}, whole{};
    const bool document = DocumentOpen();
    const bool selected = document && FX_GetCurERegions(&selection, &whole, kVersion) != 0;
    TaviRegion region;
    // Without a selection, the whole document's region stands in for it.
    region.Init(document ? (selected ? &selection : &whole) : nullptr);
    const twobyte listID = document ? twobyte(DocStorePalvorinOptsPtr::GetListIDForCurrentPart(this)) : 0;
    // A shown list id of -1 means that no view has been shown yet, so the stored region is not
    // compared with anything and the values are loaded.
    const bool sameView = m_shownListID != -1 && region.GetDocumentID() == m_shownRegion.GetDocumentID() &&
                          region.PartID() == m_shownRegion.PartID();
    const bool samePoints = sameView && region.start.meas == m_shownRegion.start.meas &&
                            region.end.meas == m_shownRegion.end.meas &&
                            region.start.slot == m_shownRegion.start.slot && region.end.slot == m_shownRegion.end.slot;
    // Without a change of document, part, range or list the fields are left alone; a tick would
    // otherwise overwrite what the user is typing.
    if (samePoints && listID == m_shownListID) return;
    if (document)
        CopyDocDataToDialog(window, region);
    else
        CopyDataToDialog(window, 0, 0, 0, 0, 0, 0, 0, 0);
    // Updated only after the copy above, which compares the new region with the old one and needs
    // the old one to store unsaved entries in the view they came from.
    m_shownRegion = region;
    m_shownListID = listID;
    EnableDisable(window);
}

void Trosk::CopyDocDataToDialog(OpaqueCocoaWindow* window, const TaviRegion& region) {
    const bool sameView = m_shownListID != -1 && region.GetDocumentID() == m_shownRegion.GetDocumentID() &&
                          region.PartID() == m_shownRegion.PartID();
    // With unsaved entries, a selection moved within the same view changes just the measure
    // fields. Reading the list again would discard those entries.
    if (sameView && m_dirty) {
        SetRange(region.start.meas, region.end.meas);
        return;
    }
    const twobyte shownDocument = m_shownRegion.GetDocumentID();
    // A document closed in the meantime can no longer take the list, so the shown document must
    // still be among the open ones.
    if (!sameView && m_dirty && shownDocument != 0 && TaviDoc::OpenDocuments().count(shownDocument)) {
        // The unsaved list belongs to the view it was read in.
        TaviPartView(TaviDoc(shownDocument), m_shownRegion.PartID()).MakeCurrentInFinale();
        // A quiet save stops at each entry it has to correct (a moved or lost region, a scaling out
        // of range) and leaves it corrected: the list is stored with its corrections, as Go would
        // store it, rather than dropped when the new view's list is shown. Each try corrects one.
        for (size_t attempt = 0; attempt <= m_entries.size(); ++attempt)
            if (CopyListDataToDoc(window, 1) || !m_dirty) break;
        // Switches back to the new view, since the title and the list read below are those of the
        // current part.
        TaviPartView(region).MakeCurrentInFinale();
    }
    ChangeWindowTitle(window);
    m_regions.ShowMeasNumRegions(region.start.meas, 0);
    // When no stored entry covers the region's first measure, the document's spacing preferences
    // fill the fields instead.
    if (!CopyListDataFromDoc(window, region)) CopyDocPrefsToDialog(window, region);
}

// Replaces the entries with the stored list and shows the first one that covers the region's first
// measure. It returns 1 only if an entry filled the fields; 0 means either no stored list or no
// covering entry. Unsaved entries are lost here, so callers must have stored or given them up
// before.
tbool Trosk::CopyListDataFromDoc(OpaqueCocoaWindow* window, const TaviRegion& region) {
    m_dirty = false;
    DocStorePalvorinOptsPtr list(this, DocStorePalvorinOptsPtr::kPlugInSerial,
                                 DocStorePalvorinOptsPtr::kCurrentPartList);
    m_entries.clear();
    if (!list.GetFromDoc()) {
        FillList(0);
        return 0;
    }
    m_entries.assign(list.Items(), list.Items() + list.Count());
    const utwobyte measure = utwobyte(region.start.meas);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const PalvorinOpts& entry = m_entries[i];
        // Both ends belong to the range. With entries 1 to 8, 9 to 16 and 17 to 24, measure 12
        // passes over the first and selects row 2.
        if (measure < entry.firstMeas || measure > entry.lastMeas) continue;
        FillList(int(i) + 1);
        CopyDataToDialog(window, entry.referenceDuration, entry.referenceWidth, twobyte(entry.firstMeas),
                         twobyte(entry.lastMeas), entry.scaling, entry.region,
                         entry.flags & PalvorinOpts::kShortestBeat, entry.flags & PalvorinOpts::kWholePiece);
        return 1;
    }
    FillList(0);
    return 0;
}

// Offers the document's preferences as the start of a new entry, with no linked region and no
// shortest beat. A region spanning the whole document also ticks the whole-piece box. If the
// preferences do not load, an error is raised and the fields stay as they were.
tbool Trosk::CopyDocPrefsToDialog(OpaqueCocoaWindow* window, const TaviRegion& region) {
    TaviMusicSpacingPrefs prefs(0);
    if (!prefs.Load()) return TaviLoadEDataFailed(kPrefsWhere, prefs.GetTag()).Raise();
    CopyDataToDialog(window, prefs.referenceDuration, prefs.referenceWidth, region.start.meas, region.end.meas,
                     prefs.scaling, 0, 0, region.IsWholeDocument() ? 1 : 0);
    return 1;
}

// Fills the fields of one entry. The range shown has an order of precedence: whole piece, then a
// linked region that loads, then first and last. A linked region shows its present range rather
// than the stored one: an entry kept as 5 to 8 whose region now spans 6 to 10 appears as 6 to 10.
void Trosk::CopyDataToDialog(OpaqueCocoaWindow* window, fourbyte duration, fourbyte width, twobyte first, twobyte last,
                             fourbyte scaling, twobyte region, twobyte shortestBeat, twobyte wholePiece) {
    m_duration.SetValue(duration);
    m_durationPopup.SetToDataValue(duration);
    m_shortestBeat.SetValue(shortestBeat ? 1 : 0);
    m_width.SetValue(width);
    ShowScaling(window, scaling);
    m_wholePiece.SetValue(wholePiece ? 1 : 0);
    if (wholePiece) SetRange(1, DocumentOpen() ? TaviDoc::Current().LastMeas() : 0);
    utwobyte regionFirst = 0, regionLast = 0;
    const bool linked = DocumentOpen() && RegionRange(region, regionFirst, regionLast);
    m_linkRegion.SetValue(linked ? 1 : 0);
    if (linked) m_regions.SetToDataValue(utwobyte(region));
    if (wholePiece) return;
    if (linked)
        SetRange(twobyte(regionFirst), twobyte(regionLast));
    else
        SetRange(first, last);
}

void Trosk::SetRange(twobyte first, twobyte last) {
    if (!DocumentOpen()) {
        // No document to name a measure in: the host is not asked for a measure's text.
        for (TaviEditMeasText* field : {&m_first, &m_last})
            field->SetValue_UTF16(reinterpret_cast<const eUniChar16*>(u""));
        return;
    }
    m_first.SetValue(first);
    m_last.SetValue(last);
}

void Trosk::ShowScaling(OpaqueCocoaWindow* window, fourbyte scaling) {
    FX_SetDlgItemUser(window, kScaling, hostdlg::kUserNumber, scaling / 10000.0, kVersion);
}

// Reverses ShowScaling, which shows 12500 as 1.25. A factor outside the allowed range is still
// returned here; ValidateSpacingOpts deals with it.
fourbyte Trosk::ReadScaling(OpaqueCocoaWindow* window) const {
    return RoundScaling(TaviUtil::ZEPH_GetDlgItemFloatVal(window, kScaling));
}

// ---- Entries ----

void Trosk::FillList(int row) {
    m_list.ClearRows();
    std::vector<eUniChar16> text(kRowUnits, 0);
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_list.AddRow(m_entries[i].GetDescription(text.data(), text.size()), int(i));
    // A row of 0 or beyond the entries leaves nothing selected; callers pass 0 when the old
    // selection no longer means anything.
    if (row > 0 && row <= int(m_entries.size())) m_list.SetValue(row);
}

void Trosk::CopyDialogFieldsToOpts(OpaqueCocoaWindow* window, PalvorinOpts& entry) {
    // Starts from a blank entry, so no flag or region of an earlier value survives.
    entry = PalvorinOpts{};
    // A whole-piece entry carries no region; its range runs from measure 1 to the document's last
    // measure as of now.
    if (m_wholePiece.Value()) {
        entry.flags |= PalvorinOpts::kWholePiece;
        entry.firstMeas = 1;
        entry.lastMeas = utwobyte(TaviDoc::Current().LastMeas());
    } else {
        entry.region = m_linkRegion.Value() ? twobyte(m_regions.DataValue(m_regions.Value())) : 0;
        utwobyte first = 0, last = 0;
        // Also false for region 0, so unlinked entries take the typed measures here. If a linked
        // region no longer loads, its number stays in the entry, which lets ValidateSpacingOpts
        // report the loss and clear it.
        if (!RegionRange(entry.region, first, last)) {
            first = utwobyte(m_first.Value());
            last = utwobyte(m_last.Value());
        }
        entry.firstMeas = first;
        entry.lastMeas = last;
    }
    if (m_shortestBeat.Value()) entry.flags |= PalvorinOpts::kShortestBeat;
    entry.referenceDuration = m_duration.Value();
    entry.referenceWidth = m_width.Value();
    entry.scaling = ReadScaling(window);
}

// Checks one entry and repairs it in place, one problem per call, with scaling before region. A
// result of 0 tells the caller to stop because something was corrected, not that the entry is
// still wrong in that respect. quiet holds back the alerts, and updateWindow also shows the
// correction in the fields.
tbool Trosk::ValidateSpacingOpts(OpaqueCocoaWindow* window, PalvorinOpts& entry, twobyte quiet, twobyte updateWindow) {
    if (entry.scaling < kMinScaling || entry.scaling > kMaxScaling) {
        if (!quiet) TaviAlert::AlertStrID(window, kOkAlert, kScalingAlertID);
        // A scaling of 25000 becomes 20000, the nearest allowed value.
        entry.scaling = std::clamp(entry.scaling, kMinScaling, kMaxScaling);
        if (updateWindow) ShowScaling(window, entry.scaling);
        return 0;
    }
    if (entry.region == 0) return 1;
    utwobyte first = 0, last = 0;
    if (RegionRange(entry.region, first, last)) {
        // An entry of 5 to 8 whose region now spans 5 to 10 becomes 5 to 10.
        if (entry.firstMeas == first && entry.lastMeas == last) return 1;
        entry.firstMeas = first;
        entry.lastMeas = last;
        if (updateWindow) SetRange(twobyte(first), twobyte(last));
        // A moved region is no reason to stop an interactive command. A quiet run gets 0, so that
        // the store rewrites the row's text and is tried again.
        return quiet ? 0 : 1;
    }
    if (!quiet) TaviAlert::AlertStrID(window, kOkAlert, kRegionGoneAlertID);
    // The entry loses its link but keeps the measures it last had, and from then on counts as one
    // with typed measures.
    entry.region = 0;
    if (updateWindow) {
        m_linkRegion.SetValue(0);
        m_regions.ShowMeasNumRegions(twobyte(entry.firstMeas), 0);
    }
    return 0;
}

tbool Trosk::EntryMeasuresHeld(OpaqueCocoaWindow* window) const {
    // In these two cases EnableDisable has the measure fields disabled, so their text is not
    // checked.
    if (m_wholePiece.Value() || m_linkRegion.Value()) return 1;
    // A text naming no measure would otherwise be read as the measure the box showed before.
    const TaviEditRange measures[] = {{.item = kFirst, .low = 1, .high = INT16_MAX, .measure = true},
                                      {.item = kLast, .low = 1, .high = INT16_MAX, .measure = true}};
    return TaviEditRange::AllHeld(window, measures);
}

void Trosk::AddDialogFieldsToList(OpaqueCocoaWindow* window) {
    if (!EntryMeasuresHeld(window)) return;
    PalvorinOpts entry;
    CopyDialogFieldsToOpts(window, entry);
    // A refused entry is not added, but the fields now show the corrected values, so giving the
    // command again can succeed.
    if (!ValidateSpacingOpts(window, entry, 0, 1)) return;
    m_entries.push_back(entry);
    // The new entry goes to the end and is selected; sorting waits until the list is stored.
    FillList(int(m_entries.size()));
    m_dirty = true;
    EnableDisable(window);
}

void Trosk::CopyDialogToSelectedListItem(OpaqueCocoaWindow* window) {
    const int row = m_list.Value();
    if (row < 1 || row > int(m_entries.size()) || !EntryMeasuresHeld(window)) return;
    PalvorinOpts entry;
    CopyDialogFieldsToOpts(window, entry);
    if (!ValidateSpacingOpts(window, entry, 0, 1)) return;
    m_entries[size_t(row) - 1] = entry;
    std::vector<eUniChar16> text(kRowUnits, 0);
    // Replacing the text in place is enough: the entry keeps its position, so the row's index
    // stays right and the other rows need no rebuilding.
    m_list.ReplaceItemInControl(entry.GetDescription(text.data(), text.size()), row);
    m_dirty = true;
    EnableDisable(window);
}

void Trosk::CopySelectedListItemToDialog(OpaqueCocoaWindow* window) {
    const int row = m_list.Value();
    if (row >= 1 && row <= int(m_entries.size())) {
        const PalvorinOpts& entry = m_entries[size_t(row) - 1];
        CopyDataToDialog(window, entry.referenceDuration, entry.referenceWidth, twobyte(entry.firstMeas),
                         twobyte(entry.lastMeas), entry.scaling, entry.region,
                         entry.flags & PalvorinOpts::kShortestBeat, entry.flags & PalvorinOpts::kWholePiece);
    }
    EnableDisable(window);
}

// Takes the range of the region chosen in the popup. If it does not load, the link is cleared, so
// the measures can be typed again. A caller that refreshes the enabled state itself passes 0 for
// enable.
void Trosk::LinkToSelectedRegion(OpaqueCocoaWindow* window, twobyte enable) {
    utwobyte first = 0, last = 0;
    if (RegionRange(twobyte(m_regions.DataValue(m_regions.Value())), first, last))
        SetRange(twobyte(first), twobyte(last));
    else
        m_linkRegion.SetValue(0);
    if (enable) EnableDisable(window);
}

// Validates every entry before writing any. The first one that needs a correction ends the call
// with 0 and nothing stored, so the caller or the user has to try again. Entries that pass are
// sorted and written as one edit, and only a successful store clears m_dirty.
tbool Trosk::CopyListDataToDoc(OpaqueCocoaWindow* window, twobyte quiet) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (ValidateSpacingOpts(window, m_entries[i], quiet, 0)) continue;
        std::vector<eUniChar16> text(kRowUnits, 0);
        m_list.ReplaceItemInControl(m_entries[i].GetDescription(text.data(), text.size()), int(i) + 1);
        // The corrected entry now differs from the stored one, even if nothing was unsaved before.
        m_dirty = true;
        return 0;
    }
    // A store that fails (no edit opened, or a record not written) shows why at once, so that
    // the error neither passes unseen nor stops the next command. The entries stay in the window
    // to be stored by the next command, except in a quiet save (the window moving to another
    // view), which goes on without them rather than try again.
    const auto failed = [this, quiet] {
        StoreFailed(kStoreWhere);
        HandleException();
        if (quiet) m_dirty = false;
        return tbool(0);
    };
    const TaviDoc document = TaviDoc::Current();
    twobyte previous = 0;
    if (!document.TryStartFinaleEdit(kStoreListEditID, previous)) return failed();
    std::stable_sort(m_entries.begin(), m_entries.end(), Before);
    // Sorting may have moved entries to other rows, so the rows are rebuilt and the selection is
    // dropped rather than left on a different entry.
    FillList(0);
    // The count is a signed 16-bit word, so it is held to 32767; a larger size would wrap to a
    // wrong number.
    DocStorePalvorinOptsPtr list(this, m_entries.data(), twobyte(std::min<size_t>(m_entries.size(), 0x7FFF)));
    const tbool stored = list.PutToDoc();
    // Closed before a failure is reported, so that no alert waits inside an open edit.
    document.EndFinaleEdit(stored, previous);
    if (!stored) return failed();
    m_dirty = false;
    return 1;
}

// Brings in the list that another saved setting keeps under the list id in use for the current
// part. Index 0 means serial 0 and needs no lookup; an index whose setting cannot be found leaves
// the entries as they are.
void Trosk::CopyOtherSettingsToDialog(OpaqueCocoaWindow*) {
    const int index = m_menuItems.DataValue(m_menuItems.Value());
    utwobyte serial = 0;
    if (index > 0 && !TaviSaveSettingsDlg::GetSavedSettingsMenuItem(SettingsID(), twobyte(index), nullptr, nullptr,
                                                                    nullptr, &serial, nullptr))
        return;
    DocStorePalvorinOptsPtr other(this, serial, DocStorePalvorinOptsPtr::GetListIDForCurrentPart(this));
    const bool found = other.GetFromDoc();
    m_entries.clear();
    if (found) m_entries.assign(other.Items(), other.Items() + other.Count());
    FillList(0);
    // Entries taken from another serial are unsaved in this one. If nothing was found, the emptied
    // window is not marked, so Go does not store an empty list over this setting's own.
    m_dirty = found;
}

// ---- Enabled items ----

void Trosk::EnableDisable(OpaqueCocoaWindow* window) {
    static constexpr twobyte kDocumentItems[] = {
        kList,  kShortestBeat, kWidth,      kScaling,     kWholePiece, kAdd,     kGo,     kDuration, kDurationPopup,
        kFirst, kLast,         kLinkRegion, kRegionPopup, kMenuItems,  kReplace, kDelete, kEditLists};
    if (!DocumentOpen()) {
        // Without a document the entries have nowhere to be stored, so they are dropped along with
        // the unsaved mark, and no later command asks about them.
        m_entries.clear();
        m_list.ClearRows();
        m_regions.ClearControl();
        m_dirty = false;
        for (const twobyte item : kDocumentItems)
            EnableItem(window, item, false);
        return;
    }
    for (const twobyte item : {kList, kShortestBeat, kWidth, kScaling, kWholePiece, kAdd, kEditLists, kGo})
        EnableItem(window, item, true);
    const bool shortest = m_shortestBeat.Value() != 0;
    const bool whole = m_wholePiece.Value() != 0;
    const bool hasRegions = m_regions.NumItemsInControl() > 0;
    // Cleared before the measure fields are decided below, because they read this box: a link left
    // ticked without regions would keep them disabled.
    if (!hasRegions) m_linkRegion.SetValue(0);
    EnableItem(window, kDuration, !shortest);
    EnableItem(window, kDurationPopup, !shortest);
    EnableItem(window, kFirst, !whole && !m_linkRegion.Value());
    EnableItem(window, kLast, !whole && !m_linkRegion.Value());
    EnableItem(window, kLinkRegion, hasRegions && !whole);
    EnableItem(window, kRegionPopup, hasRegions && !whole);
    EnableItem(window, kMenuItems, m_menuItems.NumItemsInControl() > 1);
    const bool rowSelected = m_list.Value() > 0;
    EnableItem(window, kReplace, rowSelected);
    EnableItem(window, kDelete, rowSelected);
}

// ---- Options ----

void Trosk::CopyDialogToConfigData(OpaqueCocoaWindow*) {
    m_config.skipOptions = twobyte(m_skipOptions.Value());
    m_config.closeAfterGo = twobyte(m_closeAfterGo.Value());
    m_config.lineReference = twobyte(m_lineReference.Value());
    m_config.musicCharsReduction = twobyte(m_musicCharsReduction.Value());
    m_config.emptyMeasures = twobyte(m_emptyMeasures.Value());
    m_config.keepClefsInParts = twobyte(m_keepClefsBox.Value());
    m_config.ignoreGraceInParts = twobyte(m_ignoreGraceBox.Value());
}

void Trosk::OnUnitsChanged(OpaqueCocoaWindow*) {
    // Writes the last known values back in the new unit. Reading the fields instead would take a 2
    // typed in the old unit as 2 of the new one.
    for (TaviEditNumber* length :
         std::initializer_list<TaviEditNumber*>{&m_width, &m_lineReference, &m_musicCharsReduction})
        length->PutValueToControl(length->LastValue());
    // The rows are rebuilt with the current row passed in, so the selection survives.
    FillList(m_list.Value());
}

// ---- Commands ----

void Trosk::OnGo(OpaqueCocoaWindow* window, bool& dismissed) {
    // Unsaved entries are stored before the plug-in runs. If an entry had to be corrected or the
    // store failed, Go ends here with the window open, and the user can give the command again.
    if (m_dirty && !CopyListDataToDoc(window, 0)) return;
    CopyDialogToConfigData(window);
    OnDoPlugIn(window, dismissed, m_config.closeAfterGo, 0);
}

void Trosk::OnClose(OpaqueCocoaWindow* window, bool& dismissed) {
    // The question appears only with unsaved entries. A no closes without storing; a yes whose
    // store does not succeed keeps the window open, so the entries are not lost.
    if (m_dirty && TaviAlert::AlertStrID(window, kYesNoAlert, kStoreQuestionID) == kAnswerYes &&
        !CopyListDataToDoc(window, 0))
        return;
    CloseFromButton(window, dismissed);
}

// For the reduction, 511 EVPU make 32704 EFIX, while 512 would make 32768, one more than the word
// holds.
std::vector<TaviEditRange> Trosk::EditRangesInUse(OpaqueCocoaWindow*) const {
    // What the options' 16-bit words hold: the line reference in EVPU, the reduction in EFIX (64
    // to the EVPU, so whole EVPU from -512 to 511).
    return {{kLineReference, INT16_MIN, INT16_MAX, true}, {kMusicCharsReduction, INT16_MIN / 64, INT16_MAX / 64, true}};
}

// Returns 1 for the items handled here, even when the command was refused, and 0 for items it does
// not know.
tbool Trosk::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // A number the options may not hold is refused before anything is stored.
    if ((item == kGo || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kGo:
        OnGo(window, dismissed);
        return 1;
    case kClose:
        OnClose(window, dismissed);
        return 1;
    case kList:
        CopySelectedListItemToDialog(window);
        return 1;
    case kReplace:
        CopyDialogToSelectedListItem(window);
        return 1;
    case kAdd:
        AddDialogFieldsToList(window);
        return 1;
    case kDelete: {
        const int row = m_list.Value();
        if (row < 1 || row > int(m_entries.size())) return 1;
        m_entries.erase(m_entries.begin() + (row - 1));
        m_dirty = true;
        // Deleting row 2 of 5 selects the entry that was row 3; deleting row 5 selects row 4.
        // Deleting the only row passes 0, which selects nothing, and the call below then disables
        // Replace and Delete.
        FillList(std::min(row, int(m_entries.size())));
        CopySelectedListItemToDialog(window);
        return 1;
    }
    case kDuration:
        m_duration.OnEditEvent();
        // The popup follows the typed duration, and in the next case the field follows the popup.
        // An entry takes its duration from the field, so a popup choice has to reach it.
        m_durationPopup.SetToDataValue(m_duration.Value());
        return 1;
    case kDurationPopup:
        if (m_durationPopup.OnEvent(Notification()))
            m_duration.SetValue(m_durationPopup.DataValue(m_durationPopup.Value()));
        return 1;
    case kWidth:
        m_width.OnEditEvent();
        return 1;
    case kLineReference:
        m_lineReference.OnEditEvent();
        return 1;
    case kMusicCharsReduction:
        m_musicCharsReduction.OnEditEvent();
        return 1;
    case kShortestBeat:
    case kWholePiece:
        EnableDisable(window);
        return 1;
    case kLinkRegion:
        // Passes 0 because the next line refreshes the enabled state whether the box was ticked or
        // cleared.
        if (m_linkRegion.Value()) LinkToSelectedRegion(window, 0);
        EnableDisable(window);
        return 1;
    case kRegionPopup:
        // Choosing a region implies linking to it. The box is ticked first, since
        // LinkToSelectedRegion clears it again if the region does not load.
        m_linkRegion.SetValue(1);
        LinkToSelectedRegion(window, 1);
        return 1;
    // A click on these boxes needs no action; CopyDialogToConfigData reads them when the options
    // are taken.
    case kEmptyMeasures:
    case kSkipOptionsBox:
    case kCloseAfterGo:
    case kKeepClefs:
    case kIgnoreGrace:
        return 1;
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        return 1;
    case kEditLists:
        OnEditLists(window);
        return 1;
    case kMenuItems:
        if (m_menuItems.OnEvent(Notification())) CopyOtherSettingsToDialog(window);
        return 1;
    default:
        return 0;
    }
}
