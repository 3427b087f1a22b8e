// The plug-in base class and its modal command road.
#include "runtime/Tavi.h"

#include "host/functions.h"
#include "records/TaviMetricsCache.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

// Carries one menu command from the host's regions to the plug-in's own work and supplies default
// hooks for derived classes. Invoke sets the order: the initial conditions settle the command, the
// skip flag and the work region, the questions settle which documents are meant, and then the
// options are read, offered and written before DoPlugIn runs. Later steps read members that
// earlier ones set, so they can't be reordered freely. The saved-setting index, fixed in the first
// step, decides where options are read from and written to.
ufourbyte Tavi::FinaleVersion = kHostInterfaceVersion;
OpaqueCocoaWindow* Tavi::ms_finaleWindow = nullptr;

namespace {

constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr ufourbyte kRememberedAnswerTag = MakeTag("CKAT");
constexpr const char* kRememberedAnswerName = "Dont Show Again Alert";
constexpr utwobyte kYesNoButtons = 4;
// Room for a plug-in name as native 8-bit text; a preferences key holds at most 79 characters.
constexpr size_t kNativeNameBytes = 256;

} // namespace

// The command index starts as the host's menu index and is replaced when that index names a saved
// setting; m_menuIndex keeps the host's value.
Tavi::Tavi(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex)
    : m_window(window), m_menuIndex(menuIndex), m_settingsID(settingsID), m_commandIndex(menuIndex) {}

// The error slot is static, so destroying any Tavi object drops the pending error, whichever
// object was at work when it was raised.
Tavi::~Tavi() {
    delete pException;
    pException = nullptr;
}

twobyte Tavi::SkipOptions() const {
    return m_skipOptions;
}

twobyte Tavi::Invoke(EREGION* selection, EREGION* wholeDocument) {
    m_cancel = 0;
    if (!CheckInitialConditions(selection, wholeDocument)) return 0;
    if (!CheckNoSelection()) return 0;
    ReadConfig();
    // DoDialog is called even when options are to be skipped, so an override has to consult
    // SkipOptions itself. An answer of 0 ends the run before WriteConfig, which leaves the stored
    // options as they were.
    if (!DoDialog(selection, wholeDocument)) return 0;
    if (!SkipOptions()) WriteConfig();
    return DoPlugIn(selection, wholeDocument);
}

twobyte Tavi::SettingsID() const {
    return m_settingsID;
}

void Tavi::ResetAlerts() const {
    TaviUtil::ZEPH_DeleteSettings(kRememberedAnswerTag, kSaveSettingsQuestionID, kRememberedAnswerName);
    for (twobyte id : {GetWholeDocAlertID(), GetAllDocsAlertID(), GetAllDocsPartialAlertID()}) {
        // An id of 0 means the plug-in has no such question, so there is no answer to forget.
        if (id != 0) TaviUtil::ZEPH_DeleteSettings(kRememberedAnswerTag, id, kRememberedAnswerName);
    }
}

void Tavi::OnSavedSettingDelete(utwobyte) {}
void Tavi::OnCopyToSavedSetting(utwobyte) {}
void Tavi::ReadConfig() {}
void Tavi::WriteConfig() {}

void Tavi::EffectiveInstanceName(eUniChar16* out, size_t size, int stringID) const {
    if (size == 0) return;
    if (stringID != 0) {
        TaviUtil::ZEPH_GetUtf16StringFromID(out, size, stringID);
        return;
    }
    // PlugInName is not const in the interface, hence the cast.
    const eUniChar16* name = m_savedSettingIndex > 0 ? m_savedSettingName : const_cast<Tavi*>(this)->PlugInName();
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out, name, size);
}

namespace {

// Units of a measure description in an undo text.
constexpr size_t kUndoMeasureUnits = 23;

// Room left in out (size units) for further units before the terminator.
size_t RoomLeft(const eUniChar16* out, size_t size) {
    const size_t length = TaviUniStringUtil::UniChar_strlen(out);
    // The comparison comes before the subtraction because size_t would wrap below zero. With size
    // 10 and 6 units in use, 3 are free; with 9 in use the answer is 0.
    return length + 1 < size ? size - length - 1 : 0;
}

// Appends what fits of text to out (size units); out stays terminated.
void AppendCut(eUniChar16* out, size_t size, const eUniChar16* text) {
    eUniChar16* end = out + TaviUniStringUtil::UniChar_strlen(out);
    // The room is measured once, before the first unit overwrites the terminator; RoomLeft finds
    // the length by that terminator and can't be asked again until the new one is written.
    for (size_t room = RoomLeft(out, size); room > 0 && *text; --room)
        *end++ = *text++;
    *end = 0;
}

// Appends prefix (one unit) and the measure's description to out, cut to fit.
void AppendMeasureDescription(eUniChar16* out, size_t size, eUniChar16 prefix, twobyte measure) {
    // 25 units hold the prefix, up to 23 units of description and the terminator. The description
    // starts at index 1, so 24 units are offered to it.
    eUniChar16 description[kUndoMeasureUnits + 2] = {prefix};
    TaviMeas::Description(measure, description + 1, kUndoMeasureUnits + 1);
    AppendCut(out, size, description);
}

} // namespace

void Tavi::GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const {
    if (!out || size == 0) return;
    EffectiveInstanceName(out, size, stringID);
    // With fewer than three free units, at most a separator and a single character of the measure
    // would fit, so the name stands alone.
    if (RoomLeft(out, size) < 3) return;
    TaviMeas start(utwobyte(region.start.meas), 0);
    if (start.Load()) AppendMeasureDescription(out, size, ' ', region.start.meas);
    if (region.end.meas == region.start.meas || RoomLeft(out, size) < 3) return;
    TaviMeas end(utwobyte(region.end.meas), 0);
    if (end.Load()) AppendMeasureDescription(out, size, '-', region.end.meas);
}

// A null list counts as done. For "3, 7 ,9" the loop passes on "3", "7" and "9": it cuts at commas
// and trims blanks, but no other white space, without changing the list.
tbool Tavi::ProcessMeasureList(const eUniChar16* list) {
    if (!list) return 1;
    const eUniChar16* piece = list;
    for (bool last = false; !last;) {
        const eUniChar16* end = piece;
        while (*end && *end != ',')
            ++end;
        // This is noted before piece moves on, because after the last piece it points beyond the
        // terminator and must not be read.
        last = *end == 0;
        const eUniChar16* first = piece;
        const eUniChar16* past = end;
        while (first < past && *first == ' ')
            ++first;
        while (past > first && past[-1] == ' ')
            --past;
        TaviMeas measure(0, 0);
        if (measure.InitMeas(first, uint64_t(past - first)) && measure.Load()) {
            // The hook can also end the list with 0 by answering false, without any error. An
            // error whose stop flag is clear is shown and the list goes on.
            const bool goOn = ProcessMeasInList(measure) != 0;
            // An error is shown whether or not the hook still answered true.
            if (HandleException() || !goOn) return 0;
        }
        piece = end + 1;
    }
    return 1;
}

// With this default, index 0 is the plug-in's own command and index 1 is already the first saved
// setting.
twobyte Tavi::MaxMenuIndex() const {
    return 0;
}

twobyte Tavi::DoShowProgress() const {
    return 1;
}
twobyte Tavi::DoEndFinaleEdit() const {
    return 1;
}
twobyte Tavi::DoCheckAutoUpdateLayout() const {
    return 0;
}
// The walk hooks answer 1 by default so that a walk goes on; a plug-in overrides just those for
// the iteration kind it uses.
twobyte Tavi::ProcessStartDocument() {
    return 1;
}
twobyte Tavi::ProcessMeasStack(twobyte, utwobyte) {
    return 1;
}
twobyte Tavi::ProcessMeas(twobyte, twobyte, twobyte, utwobyte) {
    return 1;
}
twobyte Tavi::ProcessTGF(const EREGION&, EXTGF2005a*, twobyte*, utwobyte) {
    return 1;
}
twobyte Tavi::ProcessEntry(EXTGF2005a*, EXENTRY*, twobyte*, twobyte*, utwobyte) {
    return 1;
}
twobyte Tavi::ProcessNote(EXTGF2005a*, EXENTRY*, EXNOTE*, twobyte*, utwobyte) {
    return 1;
}
twobyte Tavi::ProcessMeasInList(TaviMeas&) {
    return 1;
}
twobyte Tavi::DoDialog(EREGION*, EREGION*) {
    return 1;
}
twobyte Tavi::DoPlugIn(EREGION*, EREGION*) {
    return 0;
}
twobyte Tavi::GetWholeDocAlertID() const {
    return 0;
}
twobyte Tavi::GetAllDocsAlertID() const {
    return 0;
}
twobyte Tavi::GetAllDocsPartialAlertID() const {
    return 0;
}

tbool Tavi::CheckInitialConditions(EREGION* selection, EREGION* wholeDocument) {
    if (m_commandIndex > MaxMenuIndex() && !LoadSavedSettingChoice()) return 0;
    // The Option key inverts the flag, so it has to come after the saved setting has supplied it:
    // a setting that skips its dialog shows it with Option held, and the reverse.
    if (TaviUtil::ZEPH_OptionState()) m_skipOptions = !m_skipOptions;
    GetWorkRegion(selection, wholeDocument);
    // Metrics kept from an earlier command may no longer match the layout.
    TaviMetricsCache::InitCache();
    return 1;
}

// The command index names a saved setting: refuse it when saved settings changed since the host
// built its menus, else take its name, command, skip-options flag and serial.
tbool Tavi::LoadSavedSettingChoice() {
    if (TaviSaveSettingsDlg::RestartNeededStorage) {
        TaviUtil::ZEPH_NativeMessageBox(m_window, 0, kSavedSettingsChangedID);
        return 0;
    }
    // With a highest own index of 2, command index 5 means saved setting 3. The subtraction must
    // come first, since the call below overwrites m_commandIndex with the command stored in the
    // setting.
    m_savedSettingIndex = m_commandIndex - MaxMenuIndex();
    if (TaviSaveSettingsDlg::GetSavedSettingsMenuItem(SettingsID(), m_savedSettingIndex, m_savedSettingName,
                                                      &m_commandIndex, &m_skipOptions, &m_savedSettingSerial,
                                                      nullptr)) {
        return 1;
    }
    TaviUtil::ZEPH_RaiseAppError("Tavi::Invoke", "Saved settings for menu item not found.");
    // The error is shown here because Invoke just returns 0 after this refusal.
    HandleException();
    return 0;
}

void Tavi::GetWorkRegion(EREGION* selection, EREGION* wholeDocument) {
    // Without a document region, the work region and its flags keep their earlier values.
    if (!wholeDocument) return;
    if (!selection) {
        m_workRegion = *wholeDocument;
        m_wholeMeasures = 1;
        m_wholeStaves = 1;
        m_noSelection = 1;
        return;
    }
    m_workRegion = *selection;
    // Ends that lie in different staff lists are resolved through TaviRegion first. The flags
    // below are still taken from the selection as the host gave it.
    if (selection->start.iuList != selection->end.iuList) {
        TaviRegion region;
        region.Init(selection);
        region.ResolveIULists();
        m_workRegion.start = region.start;
        m_workRegion.end = region.end;
    }
    m_wholeMeasures =
        selection->start.meas == wholeDocument->start.meas && selection->end.meas == wholeDocument->end.meas;
    // Slots are compared for list 0 alone; a selection made in another list never counts as all
    // staves, even when its slot numbers match.
    m_wholeStaves = selection->start.slot == wholeDocument->start.slot &&
                    selection->end.slot == wholeDocument->end.slot && selection->start.iuList == 0 &&
                    selection->end.iuList == 0;
    m_noSelection = 0;
}

tbool Tavi::CheckNoSelection() {
    if (!m_noSelection) {
        // With a selection, the question can only widen the run to all documents. Any answer but
        // Yes keeps it on the current one, and nothing is cancelled.
        if (CanAllDocumentsBeProcessed(GetAllDocsPartialAlertID()) &&
            AskQuestion(GetAllDocsPartialAlertID()) == kAnswerYes) {
            m_allDocuments = 1;
        }
        return 1;
    }
    // Set ahead of the answer and left standing unless the user says No to the all-documents
    // question and the run continues below on the current document.
    m_allDocuments = CanAllDocumentsBeProcessed(GetAllDocsAlertID());
    const twobyte question = GetNoSelectionAlertID();
    if (question == 0 || !m_wholeMeasures || AskQuestion(question) != kAnswerNo) return 1;
    // A No to the whole-document question cancels. A No to the all-documents question leads to the
    // whole-document question, if there is one, and only a second No cancels.
    if (question == GetWholeDocAlertID()) return 0;
    if (GetWholeDocAlertID() != 0 && AskQuestion(GetWholeDocAlertID()) == kAnswerNo) return 0;
    m_allDocuments = 0;
    return 1;
}

twobyte Tavi::GetNoSelectionAlertID() const {
    if (CanAllDocumentsBeProcessed(GetAllDocsAlertID())) return GetAllDocsAlertID();
    return GetWholeDocAlertID();
}

// The question would be refused unseen when its remembered answer is No and, for the
// all-documents question, the whole-document question that follows a No is remembered as No too.
tbool Tavi::IsNoSelectionQuestionHiddenAndNo() {
    // This follows the same chain of questions as CheckNoSelection, so a change to the order or
    // meaning of the answers there has to be made here too.
    const twobyte question = GetNoSelectionAlertID();
    twobyte answer = 0;
    if (question == 0 || !RememberedAnswer(question, &answer) || answer != kAnswerNo) return 0;
    if (question == GetWholeDocAlertID()) return 1;
    // Without a whole-document question a No to the all-documents question runs on the current
    // document, so nothing is refused.
    if (GetWholeDocAlertID() == 0 || !RememberedAnswer(GetWholeDocAlertID(), &answer)) return 0;
    return answer == kAnswerNo;
}

tbool Tavi::CanAllDocumentsBeProcessed(twobyte flag) const {
    return flag != 0 && TaviDoc::AreMultipleDocsOpen();
}

fourbyte Tavi::GetSettingsBuffer(const eUniChar16* name, void* buffer, fourbyte size) {
    if (m_savedSettingIndex > 0) {
        // The size is narrowed to twobyte on this path, so it has to fit that type.
        return TaviSaveSettingsDlg::GetSavedSettings(SettingsID(), m_savedSettingIndex, buffer,
                                                     static_cast<twobyte>(size));
    }
    char nativeName[kNativeNameBytes];
    // The name is encoded the same way in PutSettings; tag, settings id and encoded name must
    // agree in both, or stored options are not found again.
    TaviUniStringUtil::UniChar_Nativeencode(nativeName, name, sizeof nativeName);
    return TaviUtil::ZEPH_GetSettings(kOptionsTag, SettingsID(), buffer, size, nativeName, nullptr);
}

void Tavi::PutSettings(const eUniChar16* name) const {
    // ConfigData and ConfigDataSize are not const in the interface, hence the cast. What gets
    // written is the plug-in's live options record, so it must be up to date before the call.
    auto* self = const_cast<Tavi*>(this);
    if (m_savedSettingIndex > 0) {
        TaviSaveSettingsDlg::PutSavedSettings(SettingsID(), m_savedSettingIndex, self->ConfigData(),
                                              self->ConfigDataSize());
        return;
    }
    char nativeName[kNativeNameBytes];
    TaviUniStringUtil::UniChar_Nativeencode(nativeName, name, sizeof nativeName);
    if (!TaviUtil::ZEPH_PutSettings(kOptionsTag, SettingsID(), self->ConfigData(), self->ConfigDataSize(), nativeName,
                                    0))
        TaviConfigWriteError("Tavi::PutSettings").Raise();
}

tbool Tavi::RememberedAnswer(twobyte questionID, twobyte* answer) {
    // The button set must match the one in AskQuestion, so that a remembered answer stands for the
    // same question as the one shown.
    return TaviAlert::GetAlertCheckAgainResult(this, kYesNoButtons, questionID, answer);
}

twobyte Tavi::AskQuestion(twobyte questionID) {
    return TaviAlert::AlertStrIDCheckAgain(this, m_window, kYesNoButtons, questionID);
}
