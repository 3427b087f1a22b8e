// Yarlo: options, the command road and the four commands of the multimeasure rest plug-in.
#include "Yarlo.h"
#include "YarloDlg.h"

#include "host/functions.h"
#include "markings/TaviDocumentSettings.h"
#include "markings/TaviTextExpression.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"

#include <array>
#include <cstdio>

namespace {

// Units of the command name and of the framework's instance name in an instance name.
constexpr size_t kCommandNameUnits = 256;
constexpr size_t kInstanceNameUnits = 512;
constexpr size_t kUndoUnits = 512;
// The automatic-update question: Yes, No, Cancel.
constexpr utwobyte kYesNoCancel = 3;
// Hosts up to this version ask before centring numbers in a document with parts.
constexpr ufourbyte kLastHostAskingForParts = 0x1B2FFFFF;

// The region's measures become first .. last (positions: the whole measures).
void SetMeasures(TaviRegion& region, twobyte first, twobyte last) {
    // Starting from a copy of the region's own points keeps whatever else they carry; only the
    // measures and positions are replaced.
    EREGION points = region;
    points.start.meas = first;
    points.start.pos = 0;
    points.end.meas = last;
    points.end.pos = kEndOfMeasure;
    region.Init(&points);
}

// Runs work inside one host edit of the current document named text: committed when work
// succeeds, cancelled otherwise. An edit the host refuses runs nothing and is shown.
template <typename Work> twobyte InEdit(const eUniChar16* text, Work work) {
    // The same document object opens and closes the edit, and previous carries what the opening
    // stored over to the closing call. work() is evaluated as an argument, so it finishes before
    // EndFinaleEdit runs and its result decides between commit and cancel.
    const TaviDoc document = TaviDoc::Current();
    twobyte previous = 0;
    if (!document.TryStartFinaleEdit(text, previous)) {
        Tavi::HandleException();
        return 0;
    }
    return document.EndFinaleEdit(work(), previous);
}

} // namespace

Yarlo::Yarlo(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char*)
    : Tavi(window, settingsID, menuIndex) {
    m_name.CreateFromFormatStrID(kBaseID);
}

const eUniChar16* Yarlo::PlugInName() {
    return m_name.GetText();
}

// The stored size picks the path: nothing stored gives fresh defaults, 1 to 44 bytes is an older
// record that UpgradeOlder completes, and a longer one is used as read. The record is zeroed first
// because UpgradeOlder does not set noNumbers. The size field is rewritten last, so the next write
// describes the current layout.
void Yarlo::ReadConfig() {
    m_config = YarloConfig{};
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, YarloConfig::kSize);
    if (stored <= 0) {
        TaviMultiMeasRestPrefs prefs;
        m_config.SetFreshDefaults(prefs.Load() ? &prefs : nullptr);
    } else if (stored <= YarloConfig::kOlderSize) {
        m_config.UpgradeOlder();
    }
    m_config.size = YarloConfig::kSize;
}

void Yarlo::WriteConfig() {
    PutSettings(PlugInName());
}

void Yarlo::EffectiveInstanceName(eUniChar16* out, size_t size, int stringID) const {
    if (SavedSettingIndex() > 0) {
        Tavi::EffectiveInstanceName(out, size, stringID);
        return;
    }
    // With no room for even a terminator, nothing may be written to out.
    if (size == 0) return;
    std::array<eUniChar16, kCommandNameUnits> command{};
    TaviUtil::ZEPH_GetUtf16StringFromID(command.data(), command.size(), kCommandNameBase + CommandIndex());
    std::array<eUniChar16, kInstanceNameUnits> instance{};
    Tavi::EffectiveInstanceName(instance.data(), instance.size(), stringID);
    TaviVarStringUtf16 text;
    text.Cpy(command.data());
    text.Cat(" ", 0);
    text.Cat(instance.data());
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out, text.GetText(), size);
}

// ---- The command road ----

twobyte Yarlo::DoDialog(EREGION*, EREGION*) {
    // The commands run without the dialog unless asked to show it; the dialog command always
    // shows it unless a saved setting that skips its options runs.
    if (CommandIndex() != kOptions) {
        m_skipOptions = m_skipOptions ? 0 : 1;
    } else if (m_skipOptions && SavedSettingIndex() == 0) {
        m_skipOptions = 0;
    }
    if (m_skipOptions) return m_skipOptions;
    return RunDialog();
}

twobyte Yarlo::RunDialog() {
    YarloDlg dialog(*this, YarloDlg::kResourceID, PlugInName());
    dialog.Display(Window(), TaviDialog::kDisplayModal);
    return dialog.Confirmed();
}

twobyte Yarlo::ChosenCommand() const {
    // A saved setting's own item builds rests; the options command only writes its options, also
    // when its dialog saved a setting (which the run then names).
    if (MenuIndex() > MaxMenuIndex()) return m_config.forceCreate ? kForceCreate : kCreate;
    return CommandIndex();
}

// The options command leaves before the questions, since it makes no rests. For the others both
// questions come before Dispatch opens an edit, so an answer that ends the command leaves the
// document untouched.
twobyte Yarlo::DoPlugIn(EREGION*, EREGION*) {
    m_changed = 0;
    const twobyte command = ChosenCommand();
    if (command == kOptions) return CheckUpdateDocSettingsWithStartEdit();
    if (!AskAutoUpdate() || !AskCentreNumbers()) return 0;
    return Dispatch(command);
}

// Yes merely sets a flag here; ProcessStartDocument acts on it inside the walk's edit. No goes on
// with the automatic update left as it is, and Cancel ends the command.
tbool Yarlo::AskAutoUpdate() {
    if (!TaviMultiMeasRestPrefs::AutoUpdateSelected()) return 1;
    const twobyte answer = TaviAlert::MsgBox(kAutoUpdateAlertID, kYesNoCancel);
    if (answer == TaviAlert::kCancel) return 0;
    if (answer == TaviAlert::kYes) m_autoUpdateOff = 1;
    return 1;
}

// Three conditions must hold before the user is asked: the centring option is on, the document has
// a part after the score (a next part ID of at least 1), and the host is not newer than the limit.
// If one fails, the command goes on without a question.
tbool Yarlo::AskCentreNumbers() {
    if (!m_config.centreNumbers) return 1;
    if (FX_GetNextPartID(0, kHostInterfaceVersion) < 1) return 1;
    if (Tavi::FinaleVersion > kLastHostAskingForParts) return 1;
    return TaviAlert::AlertStrIDCheckAgain(this, Tavi::ms_finaleWindow, TaviAlert::kYesNo, kCentreNumbersAlertID) ==
           TaviAlert::kYes;
}

twobyte Yarlo::Dispatch(twobyte command) {
    switch (command) {
    case kCreate:
        // The walk consumes m_region from the front, so it must start as the full work region
        // before the first measure stack arrives.
        m_region.Init(&WorkRegion());
        return ProcessEvery(PROCESS_EVERY_MEASSTACK, 0, 1, 0, -1, 0, 0);
    case kForceCreate:
        return NoSelection() ? 0 : DoForceCreate();
    case kDelete:
        return DoDelete();
    case kRefresh:
        return DoRefresh();
    default:
        break;
    }
    // DoPlugIn handles kOptions itself, so this point is reached just for a number outside the
    // command range. The error is raised and shown here, and the 0 reports that nothing was done.
    std::array<char, 64> message{};
    std::snprintf(message.data(), message.size(), "Invalid menu option [%d]", int(command));
    TaviAppError("virtual tbool Yarlo::DoPlugIn(EREGION *, EREGION *)", message.data()).Raise();
    Tavi::HandleException();
    return 0;
}

twobyte Yarlo::CheckUpdateDocSettingsWithStartEdit() const {
    // With the option off there is nothing to write, which counts as success and opens no edit.
    if (!m_config.writePrefs) return 1;
    std::array<eUniChar16, kUndoUnits> name{};
    TaviUtil::ZEPH_GetUtf16StringFromID(name.data(), name.size(), kWriteBackUndoID);
    return InEdit(name.data(), [this] { return UpdateDocSettings(); });
}

twobyte Yarlo::InOwnEdit(tbool (Yarlo::*work)()) {
    std::array<eUniChar16, kUndoUnits> name{};
    GetUndoString(name.data(), name.size(), WorkRegion(), 0);
    return InEdit(name.data(), [this, work] { return (this->*work)(); });
}

// Unlike delete and refresh, this does not load the category beforehand: ForceCreateWork may have
// to create it, and that change to the document has to happen inside the edit.
twobyte Yarlo::DoForceCreate() {
    return InOwnEdit(&Yarlo::ForceCreateWork);
}

twobyte Yarlo::DoDelete() {
    // Passing 0 loads the category without creating it, so this step can stay outside the edit.
    if (!m_category.IsLoaded()) LoadCreateMarkingCategory(0);
    return InOwnEdit(&Yarlo::DeleteWork);
}

twobyte Yarlo::DoRefresh() {
    if (!m_category.IsLoaded()) LoadCreateMarkingCategory(0);
    return InOwnEdit(&Yarlo::RefreshWork);
}

tbool Yarlo::ForceCreateWork() {
    TaviRegion region;
    region.Init(&WorkRegion());
    if (!LoadCreateMarkingCategory(1) || !CreateForRegion(region, 1)) return 0;
    if (m_config.writePrefs) UpdateDocSettings();
    FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return 1;
}

// ClearFromRegion answers 0 when it removed nothing. That result goes back to InEdit, which then
// cancels the edit, so a delete over measures without rests is not committed.
tbool Yarlo::DeleteWork() {
    TaviRegion region;
    region.Init(&WorkRegion());
    if (!ClearFromRegion(region, 1)) return 0;
    FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return 1;
}

tbool Yarlo::RefreshWork() {
    TaviRegion region;
    region.Init(&WorkRegion());
    if (!RefreshRegion(region)) return 0;
    FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return 1;
}

// ---- The create command's walk ----

twobyte Yarlo::ProcessStartDocument() {
    if (!m_category.IsLoaded()) LoadCreateMarkingCategory(0);
    TakeOverNamedDefinition();
    if (m_autoUpdateOff) {
        // The switch-off the user asked for is a change of its own: the walk's edit keeps it even
        // when no rest is made.
        if (TaviMultiMeasRestPrefs::SetAutoUpdate(0)) m_changed = 1;
        // Cleared once handled, so the switch-off is not repeated if the walk starts again on this
        // object.
        m_autoUpdateOff = 0;
    }
    if (m_config.clearFirst) {
        TaviRegion region;
        region.Init(&WorkRegion());
        if (ClearFromRegion(region, m_config.clearFirst)) m_changed = 1;
    }
    return 1;
}

// The record is used up by one run: once found, it is deleted even if its number is 0 or the
// definition does not load. A definition already in the category is not rewritten, and the
// category is created only when the record names a number.
void Yarlo::TakeOverNamedDefinition() {
    utwobyte number = 0;
    if (TaviDocumentSettings::GetDocSettings(kBaseID, kMovedDefinitionKey, &number, sizeof number) == 0) return;
    if (number != 0 && LoadCreateMarkingCategory(1)) {
        TaviTextExpression definition(number);
        if (definition.Load() && definition.GetCategoryID() != m_category.GetID()) {
            definition.SetDescription(kMovedDefinitionDescriptionID);
            definition.SetCategoryID(m_category.GetID());
            definition.Commit();
        }
    }
    TaviDocumentSettings::DelDocSettings(kBaseID, kMovedDefinitionKey);
}

// Extends the run that starts at m_region.start.meas until a break closes it. With measures 1 to
// 8, a threshold of 2 and a break before measure 4, the call for 4 stores a rest over 1 to 3 and
// moves the start to 4; if nothing else breaks, the call for 8 stores 4 to 8.
twobyte Yarlo::ProcessMeasStack(twobyte measure, utwobyte system) {
    const twobyte runStart = m_region.start.meas;
    const twobyte selectionEnd = m_region.end.meas;
    twobyte breaks = TaviMeas(utwobyte(measure), 1).BreaksMMRest(twobyte(system), m_config.hiddenExpsDontBreak);
    TaviRegion local(m_region);
    // Nothing of the run lies before its first measure, and nothing of the selection after its
    // last, so breaks at those edges have nothing to separate. Left in, the first would ask for a
    // run that ends before it starts.
    if (measure == runStart) breaks &= ~TaviMeas::kBreakBefore;
    if (measure == selectionEnd) breaks &= ~TaviMeas::kBreakAfter;

    tbool result = 1;
    if (measure == selectionEnd && breaks == 0) {
        result = DoCreateForRegion(local, 1);
    } else {
        if (breaks & TaviMeas::kBreakBefore) {
            SetMeasures(local, local.start.meas, twobyte(measure - 1));
            result = DoCreateForRegion(local, 1);
        }
        // A measure barred from rests still ends the run when it breaks after itself; create is
        // then 0, so DoCreateForRegion just steps past it.
        const tbool canJoin = (breaks & TaviMeas::kNoMMRest) == 0;
        if (result && (breaks & TaviMeas::kBreakAfter)) {
            SetMeasures(local, local.start.meas, measure);
            result = DoCreateForRegion(local, canJoin);
        } else if (result && measure == selectionEnd && canJoin) {
            result = DoCreateForRegion(local, 1);
        }
    }
    if (result) {
        // The new start is kept for the next call, while the end stays the selection's end, which
        // the edge tests above and DoCreateForRegion both rely on.
        SetMeasures(m_region, local.start.meas, selectionEnd);
        if (measure == selectionEnd) {
            if (m_config.writePrefs) UpdateDocSettings();
            FX_UpdateLayout(1, 0, kHostInterfaceVersion);
        }
    }
    if (Tavi::ErrorPending()) {
        m_cancel = 1;
        Tavi::HandleException();
        return 0;
    }
    return result;
}

// Moves the region on to the measures after the run whether or not a rest was stored, and the
// caller depends on that. With a threshold of 2, a run of measure 5 alone counts 5 - 5 + 1 = 1, so
// no rest is made, the result is still success and the region now starts at 6.
tbool Yarlo::DoCreateForRegion(TaviRegion& region, twobyte create) {
    const twobyte first = region.start.meas;
    const twobyte last = region.end.meas;
    tbool result = 1;
    if (create && last >= first && last - first + 1 >= m_config.numberingThreshold) result = CreateForRegion(region, 0);
    SetMeasures(region, twobyte(last + 1), m_region.end.meas);
    return result;
}
