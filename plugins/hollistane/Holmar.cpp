// The staff-set keeper: reading and storing a definition, the dialog decision and the recall.
#include "Holmar.h"

#include "HolmarDlg.h"
#include "HolmarDocStore.h"

#include "host/functions.h"
#include "host/tags.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviInstrumentUsed.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>

twobyte Holmar::m_lastDocID = 0;
twobyte Holmar::m_lastPartID = 0;

namespace {

constexpr size_t kTextUnits = 512;
// Walks over the incidences of a staff list stop here.
constexpr twobyte kMaxListEntries = 0x7FFF;

void SetNameFromText(HolmarConfig& config, const eUniChar16* text) {
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(config.name, text, kTextUnits);
}

} // namespace

Holmar::Holmar(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex)
    : Tavi(window, settingsID, menuIndex), m_partID(FX_GetCurrentPartID(kHostInterfaceVersion)) {
    m_name.CreateFromFormatStrID(kNameID);
}

const eUniChar16* Holmar::PlugInName() {
    return m_name.GetText();
}

void Holmar::ResetAlerts() const {
    Tavi::ResetAlerts();
    TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, kNotForThisDocAlertID, TaviAlert::kRecordName);
}

void Holmar::GetUndoString(eUniChar16* out, size_t size, const EREGION&, int) const {
    const twobyte index = SavedSettingIndex() > 0 ? 0 : CommandIndex();
    EffectiveInstanceName(out, size, static_cast<int>(kUndoStringID + index));
}

twobyte Holmar::Slot() const {
    // A slot item reads its own slot into the record; its dialog may choose another one.
    const HolmarConfig* config = m_config.Config();
    return config ? config->slot : 0;
}

twobyte Holmar::StavesChoice() const {
    const HolmarConfig* config = m_config.Config();
    return config ? config->staves : HolmarConfig::kStavesStored;
}

// ---- Reading and storing ----

void Holmar::ReadEmptyDefaults() {
    m_config = CfgDataPtr(0);
    HolmarConfig* config = m_config.Config();
    if (config == nullptr) return;
    eUniChar16 name[kTextUnits] = {};
    TaviUtil::ZEPH_GetDocumentName(0, name, kTextUnits, "<Top Document Window>", 0);
    SetNameFromText(*config, name);
    config->slot = kSlots;
    config->applyPctg = 0;
    config->pctgChoice = HolmarConfig::kNoPctgChoice;
}

fourbyte Holmar::ReadStoredHeader(twobyte& storedCount) {
    m_config = CfgDataPtr(0);
    const fourbyte stored = GetSettingsBuffer(PlugInName(), m_config.Data(), HolmarConfig::kHeaderSize);
    // Taken before the upgrade: the header read alone holds fewer entries of an older record
    // than it claims.
    storedCount = m_config.StoredCount();
    m_config.Upgrade();
    if (stored <= 0) ReadEmptyDefaults();
    return stored;
}

void Holmar::ReadWholeStored(twobyte storedCount) {
    CfgDataPtr whole(storedCount);
    const fourbyte read = GetSettingsBuffer(PlugInName(), whole.Data(), static_cast<fourbyte>(whole.Length()));
    // The stored length may claim more than the record's count made room for.
    whole.Assign(whole.Data(), read > 0 ? std::min(static_cast<size_t>(read), whole.Length()) : 0);
    whole.Upgrade();
    if (whole.Config() != nullptr) m_config = whole;
}

void Holmar::ReadStoredConfig() {
    twobyte storedCount = 0;
    if (ReadStoredHeader(storedCount) > 0) ReadWholeStored(storedCount);
}

void Holmar::ReadConfig() {
    if (SavedSettingIndex() > 0) {
        ReadStoredConfig();
        return;
    }
    twobyte storedCount = 0;
    ReadStoredHeader(storedCount);
    m_readStopped = ReadFromDocument() ? 0 : 1;
}

// Steps of a read that are not a saved setting: the shown staves, then the document's record.
tbool Holmar::ReadFromDocument() {
    if (m_config.Config() == nullptr) return 0;
    const twobyte slot =
        CommandIndex() >= 1 && CommandIndex() <= kSlots ? CommandIndex() : TaviUtil::ZEPH_GetCurrentHolmar();
    if (slot > 0) m_config.Config()->slot = slot;
    // A failure is shown; one that stops ends the read here.
    if (!m_config.PopulateFromRegion(WorkRegion()) && Tavi::HandleException()) return 0;
    HolmarConfig* config = m_config.Config();
    if (slot > 0) DocStore::GetFromDoc(slot, m_partID, *config);
    // The document's values read like the stored ones: a stored list taken for a selection would
    // overwrite the slot's staves on recall.
    if (config->staves == 0) config->staves = HolmarConfig::kStavesStored;
    if (config->pctgChoice >= 4) config->pctgChoice = HolmarConfig::kNoPctgChoice;
    return 1;
}

void Holmar::WriteConfig() {
    if (SavedSettingIndex() > 0 || CommandIndex() == 0) PutSettings(PlugInName());
}

tbool Holmar::HolmarIsForThisDoc() {
    const twobyte count = m_config.Count();
    for (twobyte index = 0; index < count; ++index) {
        if (FX_InstToSlot(m_config.Entry(index).staff, 0, kHostInterfaceVersion) > 0) continue;
        return TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kNotForThisDocAlertID) ==
               TaviAlert::kYes;
    }
    return 1;
}

// ---- Dialog ----

twobyte Holmar::RunDialog(const eUniChar16* title) {
    HolmarDlg dialog(*this, title);
    dialog.Display(Window(), TaviDialog::kDisplayModal);
    return dialog.Confirmed();
}

void Holmar::BuildTitle(eUniChar16* out, size_t size) const {
    out[0] = 0;
    if (CommandIndex() > 0) {
        TaviUtil::ZEPH_GetUtf16StringFromID(out, size, kUndoStringID + CommandIndex());
        return;
    }
    eUniChar16 text[kTextUnits] = {};
    TaviUniStringUtil::UniChar_SafeStrcpy(out, m_name.GetText(), size);
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kTextUnits, kUndoStringID);
    const size_t used = TaviUniStringUtil::UniChar_strlen(out);
    if (used + 1 >= size) return;
    TaviUniStringUtil::UniChar_SafeStrcat(out, " ", size - used);
    TaviUniStringUtil::UniChar_SafeStrcat(out, text, size - used - 1);
}

twobyte Holmar::DoDialog(EREGION*, EREGION*) {
    // A definition half read would overwrite the slot's stored one.
    if (m_readStopped || !HolmarIsForThisDoc()) return 0;
    eUniChar16 title[kTextUnits] = {};
    if (SavedSettingIndex() > 0) {
        m_recall = SkipOptions();
        return m_recall ? 1 : RunDialog(nullptr);
    }
    const twobyte slot = CommandIndex();
    const bool emptyStoredList = slot > 0 && StavesChoice() == HolmarConfig::kStavesStored &&
                                 FX_SlotToInst(1, static_cast<utwobyte>(ListOfSlot(slot)), kHostInterfaceVersion) == 0;
    if (slot == 0 || emptyStoredList) {
        m_recall = 0;
    } else {
        m_recall = SkipOptions() ? 0 : 1;
        if (m_recall) return 1;
    }
    BuildTitle(title, kTextUnits);
    return RunDialog(title);
}

// ---- The host's staff list ----

ufourbyte Holmar::ViewPctgMenuItem(twobyte choice) {
    switch (choice) {
    case 1:
        return MakeTag("VZm1");
    case 3:
        return MakeTag("VZm3");
    default:
        return MakeTag("VZm2");
    }
}

tbool Holmar::CreateOneStaffInSet(twobyte list, twobyte position, twobyte staff, fourbyte vertical) {
    TaviInstrumentUsed entry(static_cast<utwobyte>(list), position, 0);
    entry.Load();
    entry.SetToValues(staff, vertical);
    if (entry.Commit()) return 1;
    return TaviCreateEDataFailed("CfgDataPtr::CreateOneStaffInSet", tag::InstrumentUsed).Raise();
}

void Holmar::DeleteFrom(twobyte list, twobyte position) {
    for (twobyte guard = 0; guard < kMaxListEntries; ++guard) {
        TaviInstrumentUsed entry(static_cast<utwobyte>(list), position, 0);
        if (!entry.Load() || !entry.Delete()) return;
    }
}

// The staves of the work region (all of them for the staves with entries), each at the running
// sum of the distances of the document's own list.
twobyte Holmar::WriteRegionStaves(twobyte list) {
    TaviRegion region;
    region.Init(&WorkRegion());
    const bool withEntries = StavesChoice() == HolmarConfig::kStavesWithEntries;
    if (withEntries) region.MaximizeVertical(region.start.iuList);
    fourbyte position = 0;
    TaviInstrumentUsed first(region.start.iuList, 1, 0);
    if (first.Load()) position = first.Offset();
    twobyte written = 0;
    for (twobyte slot = region.start.slot; slot > 0 && slot <= region.end.slot; ++slot) {
        if (withEntries && !region.SlotHasEntries(slot)) continue;
        const twobyte staff = region.Slot2Inst(slot);
        if (staff == 0) continue;
        if (written > 0) {
            const twobyte own = FX_InstToSlot(staff, 0, kHostInterfaceVersion);
            TaviInstrumentUsed inScore(0, own, 0);
            if (inScore.Load()) position += inScore.RelativeOffset();
        }
        if (!CreateOneStaffInSet(list, static_cast<twobyte>(written + 1), staff, position)) return -1;
        ++written;
    }
    return written;
}

// The stored staves that exist in the document, at the running sum of their stored distances.
twobyte Holmar::WriteStoredStaves(twobyte list) {
    const twobyte count = m_config.Count();
    fourbyte position = count > 0 ? m_config.Entry(0).distance : 0;
    twobyte written = 0;
    for (twobyte index = 0; index < count; ++index) {
        const HolmarStaffEntry entry = m_config.Entry(index);
        if (FX_InstToSlot(entry.staff, 0, kHostInterfaceVersion) <= 0) continue;
        if (written > 0) position += entry.distance;
        if (!CreateOneStaffInSet(list, static_cast<twobyte>(written + 1), entry.staff, position)) return -1;
        ++written;
    }
    return written;
}

twobyte Holmar::ReplaceFinaleSet() {
    const twobyte list = ListOfSlot(Slot());
    const twobyte choice = StavesChoice();
    const twobyte written = choice == HolmarConfig::kStavesWithEntries || choice == HolmarConfig::kStavesSelected
                                ? WriteRegionStaves(list)
                                : WriteStoredStaves(list);
    if (written < 0) return -1;
    DeleteFrom(list, static_cast<twobyte>(written + 1));
    return written;
}

// ---- The command ----

tbool Holmar::StoreAndWrite(twobyte& written) {
    if (!DocStore::PutToDoc(this, Slot(), m_partID, *m_config.Config())) return 0;
    written = ReplaceFinaleSet();
    return written >= 0;
}

twobyte Holmar::DoPlugIn(EREGION*, EREGION*) {
    if (m_config.Config() == nullptr || Slot() < 1 || Slot() > kSlots) return 0;
    const twobyte shown = TaviUtil::ZEPH_GetCurrentHolmar();
    const twobyte pageView = TaviUtil::ZEPH_GetPageView();
    const twobyte percent = TaviUtil::ZEPH_GetCurrentViewPctg();
    eUniChar16 undo[kTextUnits] = {};
    GetUndoString(undo, kTextUnits, WorkRegion(), 0);
    const TaviDoc document = TaviDoc::Current();
    twobyte previous = 0;
    if (!document.TryStartFinaleEdit(undo, previous)) {
        Tavi::HandleException();
        return 0;
    }

    const HolmarConfig& config = *m_config.Config();
    bool withStaves = true;
    const bool recallStored = m_recall && SavedSettingIndex() == 0 && config.staves == HolmarConfig::kStavesStored;
    if (!recallStored) {
        twobyte written = 0;
        // An error left pending by a read on the way (a staff's distance, the stored record) fails
        // the definition as well: the set would be written with wrong or missing values.
        if (!StoreAndWrite(written) || Tavi::ErrorPending()) {
            document.EndFinaleEdit(0);
            Tavi::HandleException();
            return 0;
        }
        withStaves = written != 0;
        if (!m_recall) {
            // A definition made in the dialog shows in the slot titles at once.
            m_lastDocID = m_lastPartID = 0;
            UpdateMenuItemsAsNeeded(1);
        }
    }
    if (pageView) FX_ExecuteMenuItem(MakeTag("VwSc"), Window(), kHostInterfaceVersion);
    if (!withStaves) {
        FX_ExecuteMenuItem(MakeTag("StS0"), Window(), kHostInterfaceVersion);
    } else if (Slot() != shown) {
        FX_ExecuteMenuItem(MakeTag("StS1") + static_cast<ufourbyte>(Slot() - 1), Window(), kHostInterfaceVersion);
    }
    FX_EndFinaleEdit(kHostInterfaceVersion);

    const bool laterHost = Tavi::FinaleVersion >= kCustomZoomVersion;
    const bool zoomDiffers = config.customZoom != 0 && config.customZoom != percent;
    if (config.applyPctg && (!laterHost || zoomDiffers))
        FX_ExecuteMenuItem(ViewPctgMenuItem(config.pctgChoice), Window(), kHostInterfaceVersion);

    const bool percentKept = !config.applyPctg || (laterHost && config.customZoom == percent);
    return !pageView && withStaves && Slot() == shown && percentKept ? 1 : 0;
}
