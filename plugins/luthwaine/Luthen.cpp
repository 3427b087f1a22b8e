// Luthen: options, the run and the document preparation of the layer merge.
#include "Luthen.h"

#include "host/functions.h"
#include "runtime/FinMenus.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "score/TaviDoc.h"
#include "score/TaviRegion.h"

Luthen::Luthen(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

const eUniChar16* Luthen::PlugInName() {
    return m_name.GetText();
}

// ---- Options ----

void Luthen::ReadConfig() {
    m_config = LuthenConfig{};
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    if (stored < 1) m_config = LuthenConfig::Defaults();
    m_config.recordSize = int16_t(sizeof m_config);
}

void Luthen::WriteConfig() {
    PutSettings(PlugInName());
}

twobyte Luthen::NeedSelRegion(twobyte menuIndex) {
    if (menuIndex <= 0) return 0;
    eUniChar16 name[kSavedSettingNameUnits] = {};
    twobyte commandIndex = 0;
    twobyte skipOptions = 0;
    utwobyte serial = 0;
    twobyte useSubmenu = 0;
    if (!TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kBaseID, menuIndex, name, &commandIndex, &skipOptions, &serial,
                                                       &useSubmenu))
        return 0;
    return skipOptions ? 1 : 0;
}

// ---- The run ----

namespace {

// The tag the framework names frames by in its errors.
constexpr fourbyte kFramesTag = MakeTag("aTGF");

// A cell's merge or the rebeam stopped. A step that failed without naming its error (a frame the
// host would not load or write, entries it would not insert or delete, a rebeam it refused) is
// named here as a frame that could not be saved: with an error pending, the apply shows it and
// cancels its edit instead of keeping the measures merged before as a finished merge.
twobyte StopMerge() {
    TaviSaveEDataFailed("Luthen::ProcessMeas", kFramesTag).Raise();
    return 0;
}

} // namespace

twobyte Luthen::DoPlugIn(EREGION*, EREGION*) {
    if (m_config.sourceLayer == m_config.destinationLayer) {
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kSameLayersAlertID);
        return 0;
    }
    if (NoSelection()) {
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kNoSelectionAlertID);
        return 0;
    }
    return ProcessEvery(PROCESS_EVERY_MEASURE, 1, 1, 0, -1, 0, 0);
}

twobyte Luthen::ProcessStartDocument() {
    if (m_config.prepareDocument != 1) return 1;
    const TaviDoc document = TaviDoc::Current();
    const ufourbyte version = Tavi::FinaleVersion;
    const tbool activeOnly = document.ShowActiveLayerOnlyOption();
    if (!activeOnly) FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuActL, version, Window(), 0);
    const twobyte former = document.GetCurrentLayer();
    const twobyte destination = m_config.destinationLayer;
    if (former != destination) FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuLyr1, version, Window(), destination);
    FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuMECl, version, Window(), 0);
    if (former != destination) FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuLyr1, version, Window(), former);
    if (!activeOnly) FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuActL, version, Window(), 0);
    return 1;
}

twobyte Luthen::ProcessMeas(twobyte, twobyte staff, twobyte measure, utwobyte) {
    const twobyte destination = m_config.destinationLayer;
    const bool everyLayer = m_config.sourceLayer == LuthenConfig::kEveryOtherLayer;
    const twobyte first = everyLayer ? 0 : m_config.sourceLayer;
    const twobyte last = everyLayer ? twobyte(FX_GetMaxLayers(kHostInterfaceVersion) - 1) : m_config.sourceLayer;
    for (twobyte layer = first; layer <= last; ++layer) {
        if (layer == destination) continue;
        if (!Luthwaine(staff, measure, layer, destination)) return StopMerge();
    }
    if (m_config.rebeam && !WorkTaviRegion().RebeamBars(nullptr)) return StopMerge();
    return 1;
}

TaviRegion Luthen::WorkTaviRegion() const {
    TaviRegion region;
    region.Init(&WorkRegion());
    return region;
}
