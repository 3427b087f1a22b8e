// Luthen's window: the two layer popups, the preparation radios and the two check boxes, kept in
// the options on apply, close and save-settings; the selection shown in words.
#include "Luthen.h"

#include "host/functions.h"
#include "runtime/TaviUtil.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <vector>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Units of the selection's description.
constexpr size_t kDescUnits = 1024;

// A popup's layer value held to the layers the host has (0-based: the last is the count - 1); -1
// (every layer) stays when allowed.
int16_t LayerFromPopup(twobyte value, bool allowEvery) {
    // With four layers, values 0 to 3 pass unchanged and 4 or more becomes 3. A value of -1 stays
    // -1 for the source but becomes 0 for the destination, which has to be one real layer. The
    // outer max keeps the answer at 0 should the host report no layers.
    const twobyte layers = FX_GetMaxLayers(kVersion);
    if (value >= layers) return int16_t(std::max<twobyte>(twobyte(layers - 1), 0));
    if (value < 0) return allowEvery ? LuthenConfig::kEveryOtherLayer : 0;
    return int16_t(value);
}

} // namespace

// Fills the controls from m_config. OnSelectionChanged comes after both popups are populated,
// because it ends in EnableDisable, which reads their current values.
tbool Luthen::OnInitializeWindow(OpaqueCocoaWindow* window) {
    m_sourcePopup.InitializeDisplay(window, 0, 1);
    m_sourcePopup.PopulateLayerList(m_config.sourceLayer, 1);
    m_destinationPopup.InitializeDisplay(window, 0, 1);
    m_destinationPopup.PopulateLayerList(m_config.destinationLayer, 0);
    m_prepareRadios.InitializeDisplay(window, m_config.prepareDocument, 1);
    m_rebeamBox.InitializeDisplay(window, m_config.rebeam, 1);
    m_hideBox.InitializeDisplay(window, m_config.hideSourceRests, 1);
    OnSelectionChanged(window);
    StartTimer(window);
    return 1;
}

// Rebuilds the description from the current selection each time, then refreshes the apply button,
// whose state depends on the same selection.
void Luthen::OnSelectionChanged(OpaqueCocoaWindow* window) {
    if (!window) return;
    std::vector<eUniChar16> text(kDescUnits, 0);
    EREGION selection{}, wholeDocument{};
    if (GetWorkRegionFromCurrentSelection(&selection, &wholeDocument)) {
        TaviRegion region;
        region.Init(&selection);
        region.GetDesc(text.data(), text.size(), 1);
    } else {
        TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), kNothingSelectedTextID);
    }
    FX_SetDlgString_UTF16(window, twobyte(kSelectionText), text.data(), kVersion);
    EnableDisable(window);
}

// Compares what the popups show now, not m_config, so a new choice counts before it is stored. A
// source of -1 (every layer but the destination) differs from each 0-based destination and so
// passes the test; source 2 with destination 2 greys the button.
void Luthen::EnableDisable(OpaqueCocoaWindow* window) {
    const twobyte source = m_sourcePopup.DataValue(m_sourcePopup.Value());
    const twobyte destination = m_destinationPopup.DataValue(m_destinationPopup.Value());
    EREGION selection{}, wholeDocument{};
    const bool selected = GetWorkRegionFromCurrentSelection(&selection, &wholeDocument) != 0;
    FX_EnableDlgItem(window, twobyte(kApply), source != destination && selected ? 1 : 0, kVersion);
}

// Value() is the popup's own choice and DataValue turns it into a layer number, which is then held
// to the host's range. Only the source may keep -1. recordSize is not touched.
void Luthen::CopyDialogToConfigData(OpaqueCocoaWindow*) {
    m_config.sourceLayer = LayerFromPopup(m_sourcePopup.DataValue(m_sourcePopup.Value()), true);
    m_config.destinationLayer = LayerFromPopup(m_destinationPopup.DataValue(m_destinationPopup.Value()), false);
    m_config.prepareDocument = int16_t(m_prepareRadios.Value());
    m_config.rebeam = int16_t(m_rebeamBox.UserSelectedValue() ? 1 : 0);
    m_config.hideSourceRests = int16_t(m_hideBox.UserSelectedValue() ? 1 : 0);
}

// The controls are copied first because the merge reads its layers and flags from m_config, not
// from the window.
void Luthen::OnGo(OpaqueCocoaWindow* window, bool& dismissed) {
    CopyDialogToConfigData(window);
    OnDoPlugIn(window, dismissed, 0, DoAllDocuments());
}

tbool Luthen::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kApply:
        OnGo(window, dismissed);
        break;
    case kClose:
        CloseFromButton(window, dismissed);
        break;
    // The apply button is worked out again only when the popup reports that it handled the event.
    case kSourcePopup:
        if (m_sourcePopup.OnEvent(Notification())) EnableDisable(window);
        break;
    case kDestinationPopup:
        if (m_destinationPopup.OnEvent(Notification())) EnableDisable(window);
        break;
    case kNoPreparation:
    case kPrepareDocument:
        m_prepareRadios.OnButtonHit(twobyte(item));
        break;
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        break;
    case kRebeamBox:
        m_rebeamBox.SetValue(m_rebeamBox.Value());
        break;
    case kHideBox:
        m_hideBox.SetValue(m_hideBox.Value());
        break;
    default:
        break;
    }
    // Every item is answered with 1, those without a case included.
    return 1;
}
