// Ombric: construction, the plug-in hooks and the dispatch of the twenty-two commands.
#include "Ombric.h"

#include "host/functions.h"
#include "runtime/TaviException.h"
#include "runtime/TaviInsertMeasuresDlg.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviRegion.h"

#include <array>

namespace {

// Undo texts hold at most 512 units.
constexpr size_t kUndoTextUnits = 513;
constexpr size_t kNameUnits = 4096;
// String ids of the no-selection questions and of the insertion dialogs' position keys.
constexpr twobyte kCrumbFillQuestionID = 21417;
constexpr twobyte kPageExpressionsQuestionID = 21418;
constexpr int kInsertMeasuresKeyID = 21487;
constexpr int kInsertSystemsKeyID = 21489;

} // namespace

Ombric::Ombric(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const eUniChar16*)
    : Tavi(window, settingsID, menuIndex) {
    std::array<eUniChar16, kNameUnits> name{};
    TaviUtil::ZEPH_GetUtf16StringFromID(name.data(), name.size(), kBaseID);
    m_name.Cpy(name.data());
}

bool Ombric::IsWindowCommand(int command) {
    switch (command) {
    case kCopySystemLayout:
    case kMoveLyrics:
    case kCopyBaselines:
    case kCopyPageLayout:
    case kMoveExpressions:
    case kResizeStaves:
    case kBookmarks:
        return true;
    default:
        return false;
    }
}

const eUniChar16* Ombric::PlugInName() {
    return m_name.GetText();
}

twobyte Ombric::MaxMenuIndex() const {
    return kLastMenuIndex;
}

twobyte Ombric::GetWholeDocAlertID() const {
    switch (CommandIndex()) {
    case kCrumbFill:
        return kCrumbFillQuestionID;
    case kPageExpressions:
        // With the Option key held and nothing selected the command works on every part: the
        // whole-document question does not fit it.
        return SkipOptions() && NoSelection() ? 0 : kPageExpressionsQuestionID;
    default:
        return 0;
    }
}

twobyte Ombric::ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte*, utwobyte) {
    switch (CommandIndex()) {
    case kCrumbFill:
        return ProcessEntryForCrumbFill(frame, entry, changed);
    case kArpeggiatedTies:
        return ProcessEntryForArpeggiatedTies(frame, entry, changed);
    case kLaissezVibrer:
        return ProcessEntryForLaissezVibrer(frame, entry, changed);
    default:
        return 0;
    }
}

// ---- Dispatch ----

namespace {

// The undo text of command: staff-group commands name the staff and measure at the selection's
// start; the commands that describe their region name its measures; the others their name alone.
void MakeUndoText(const Ombric& plugIn, eUniChar16* out, size_t size) {
    const twobyte command = plugIn.CommandIndex();
    const int stringID = Ombric::kCommandNameBase + command;
    const EREGION& work = plugIn.WorkRegion();
    switch (command) {
    case Ombric::kSplitGroups:
    case Ombric::kJoinGroups: {
        TaviRegion region;
        region.Init(&work);
        const TaviRegion cell(region.Slot2Inst(work.start.slot), work.start.meas);
        plugIn.GetUndoString(out, size, cell, stringID);
        return;
    }
    case Ombric::kRestoreSystemLayout:
        if (plugIn.NoSelection()) break;
        [[fallthrough]];
    case Ombric::kCrumbFill:
    case Ombric::kPageExpressions:
        plugIn.GetUndoString(out, size, work, stringID);
        return;
    default:
        break;
    }
    TaviUtil::ZEPH_GetUtf16StringFromID(out, size, stringID);
}

} // namespace

twobyte Ombric::DoPlugIn(EREGION*, EREGION*) {
    const twobyte command = CommandIndex();
    const bool windowCommand = IsWindowCommand(command);
    if (windowCommand && TaviModeless::FindAndReinvoke(command)) return 0;
    switch (command) {
    case kSaveSystemLayout:
        return SystemCache();
    case kFindArticulation:
        return FindArticulation();
    case kFindExpression:
        return FindExpression();
    default:
        break;
    }

    eUniChar16 undoText[kUndoTextUnits] = {};
    MakeUndoText(*this, undoText, kUndoTextUnits);
    const TaviDoc document(FX_GetCurrentEnigmaDocument(kHostInterfaceVersion));
    // A command whose edit the host refuses changes nothing: it would write outside any edit.
    twobyte previous = 0;
    if (!windowCommand && !document.TryStartFinaleEdit(undoText, previous)) {
        HandleException();
        return 0;
    }
    twobyte result = RunCommand(undoText);
    if (ErrorPending() && HandleException()) result = 0;
    if (!windowCommand) document.EndFinaleEdit(result);
    return result;
}

twobyte Ombric::RunCommand(const eUniChar16* undoText) {
    switch (CommandIndex()) {
    case kSplitGroups:
        return SplitGroups();
    case kJoinGroups:
        return JoinGroups();
    case kRestoreSystemLayout:
        return SystemRestore();
    case kCopySystemLayout:
        CopySystemLayout(undoText, 0);
        return 0;
    case kCopyBaselines:
        CopySystemLayout(undoText, 1);
        return 0;
    case kCopyPageLayout:
        CopyPageLayout(undoText);
        return 0;
    case kMoveLyrics:
        MoveLyrics();
        return 0;
    case kMoveExpressions:
        MoveExpressions();
        return 0;
    case kResizeStaves:
        ResizeStaves();
        return 0;
    case kBookmarks:
        Bookmarks();
        return 0;
    case kCrumbFill:
        return CrumbFill5();
    case kPageExpressions:
        return RunPageExpressions();
    case kArpeggiatedTies:
        return ProcessEvery(PROCESS_EVERY_ENTRY, 1, 1, 1, -1, 0, 0);
    case kLaissezVibrer:
        return RunLaissezVibrer();
    case kInsertMeasures:
        return InsertMeasures();
    case kDeleteMeasures:
        return DeleteMeasures();
    case kInsertSystems:
        return InsertSystems();
    case kDeleteSystems:
        return DeleteSystems();
    case kRolledChords:
        return RolledChords();
    default:
        return 0;
    }
}

// The page-oriented expressions are placed with the automatic layout update off, so that
// placing one does not move the systems the next is placed against.
twobyte Ombric::RunPageExpressions() {
    const twobyte previousLayout = TaviUtil::ZEPH_DoAutoUpdateLayout(0);
    const twobyte result = SetPageExpressions();
    TaviUtil::ZEPH_DoAutoUpdateLayout(previousLayout);
    return result;
}

// The entry pass sets the flag when it placed a tie; only when it placed none does the measure
// pass look for ties into the empty measures of the selection.
twobyte Ombric::RunLaissezVibrer() {
    m_laissezVibrerSet = 0;
    const twobyte result = ProcessEvery(PROCESS_EVERY_ENTRY, 1, 1, 1, -1, 0, 0);
    if (!result || m_laissezVibrerSet) return result;
    return ProcessEvery(PROCESS_EVERY_MEASURE, 1, 1, 0, -1, 0, 0);
}

// ---- The thin commands ----

twobyte Ombric::InsertMeasures() {
    return TaviInsertMeasuresDlg::InvokeInsertMeasures(this, kInsertMeasuresKeyID, kMeasNumberRegionsShift);
}

twobyte Ombric::DeleteMeasures() {
    TaviRegion region;
    region.Init(&WorkRegion());
    return region.DeleteMeasures(kMeasNumberRegionsShift);
}

twobyte Ombric::InsertSystems() {
    return TaviInsertSystemsDlg::InvokeInsertSystems(this, kInsertSystemsKeyID, kMeasNumberRegionsShift);
}

twobyte Ombric::DeleteSystems() {
    TaviRegion region;
    region.Init(&WorkRegion());
    return region.DeleteSystems(kMeasNumberRegionsShift);
}
