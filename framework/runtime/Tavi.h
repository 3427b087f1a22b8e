// Tavi: the plug-in base class of every bundle.
//
// One object stands for one invocation of one menu item. It holds the host window, the settings
// id, the menu item and the saved setting it was invoked through, the work region and the user's
// answers to the framework's questions, and it drives the modal command road: initial conditions,
// the no-selection questions, reading the options, the options dialog, writing the options back
// and the plug-in's own work. Plug-ins derive from it and override its virtual hooks.
#pragma once

#include "host/types.h"

#include <map>

class TaviException;
class TaviMeas;
struct EXTGF2005a;
struct EXENTRY;
struct EXNOTE;

class Tavi {
public:
    // The bundle's one pending error, owned by this slot; null when none is pending. The first
    // error raised wins: raisers store a copy only while the slot is empty.
    static TaviException* pException;

    // Shows the pending error once as a localized host alert, deletes it and empties the slot.
    // Answers the error's stop flag, 0 when nothing was pending.
    static tbool HandleException();
    // Whether an error with a code is pending (one of code 0 only tells the user something).
    static bool ErrorPending();

    // Host version recorded by the version entry point; never above 0x1A100000.
    static ufourbyte FinaleVersion;
    // The host window handed to the bundle's start; parent of the host calls that need a window.
    static OpaqueCocoaWindow* ms_finaleWindow;

    // Answers of the framework's Yes/No questions (button set 4).
    static constexpr twobyte kAnswerYes = 6;
    static constexpr twobyte kAnswerNo = 7;
    // String id of the question asked before saved settings are written.
    static constexpr fourbyte kSaveSettingsQuestionID = 20003;
    // String id of the alert shown when saved settings changed since the host started.
    static constexpr fourbyte kSavedSettingsChangedID = 20004;

    // Iteration kinds of the region walker: what one Process hook call stands for.
    enum enumPROCESS_EVERY_TYPE : twobyte {
        PROCESS_EVERY_MEASURE = 0,   // ProcessMeas per measure and staff
        PROCESS_EVERY_TGF = 1,       // ProcessTGF per measure, staff and layer
        PROCESS_EVERY_ENTRY = 2,     // ProcessEntry per entry
        PROCESS_EVERY_NOTE = 3,      // ProcessNote per note
        PROCESS_EVERY_MEASSTACK = 4, // ProcessMeasStack per measure
    };

    Tavi(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex);
    // Deletes a pending error that nobody showed and empties the slot.
    virtual ~Tavi();
    Tavi(const Tavi&) = delete;
    Tavi& operator=(const Tavi&) = delete;

    virtual twobyte SkipOptions() const;
    // The modal road; answers the plug-in's DoPlugIn, 0 when the road stopped before it.
    virtual twobyte Invoke(EREGION* selection, EREGION* wholeDocument);
    virtual twobyte SettingsID() const;
    // Size in bytes and address of the plug-in's options record.
    virtual twobyte ConfigDataSize() = 0;
    virtual void* ConfigData() = 0;
    // Forgets the remembered answers of the framework's questions of this plug-in.
    virtual void ResetAlerts() const;
    virtual void OnSavedSettingDelete(utwobyte serial);
    virtual void OnCopyToSavedSetting(utwobyte serial);
    // The plug-in's display name, terminated UTF-16.
    virtual const eUniChar16* PlugInName() = 0;
    virtual void ReadConfig();
    virtual void WriteConfig();
    // The undo text of an edit over region: EffectiveInstanceName (stringID), a blank and the start
    // measure's description, and over several measures "-" and the end measure's; parts that do
    // not fit are cut. At most size - 1 units, always terminated.
    virtual void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const;
    // stringID not 0: that localized string; else the saved-setting name when the command runs
    // from a saved setting, else PlugInName(). At most size - 1 units, always terminated.
    virtual void EffectiveInstanceName(eUniChar16* out, size_t size, int stringID) const;
    // Highest menu index of the plug-in's own commands; higher indexes are saved settings.
    virtual twobyte MaxMenuIndex() const;

    // Hooks of the region walker; each Process hook answers false to stop the walk.
    virtual twobyte DoShowProgress() const;
    virtual twobyte DoEndFinaleEdit() const;
    virtual twobyte DoCheckAutoUpdateLayout() const;
    // Walks one document of a pass over region; the base calls DoProcessDocument. continueFlag is in
    // and out: the walk runs while it is set, and a stop clears it.
    virtual twobyte ProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff,
                                    twobyte showMeasure, twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask,
                                    twobyte skipCoveredMeasures, twobyte& continueFlag);
    virtual twobyte ProcessStartDocument();
    virtual twobyte ProcessMeasStack(twobyte measure, utwobyte system);
    virtual twobyte ProcessMeas(twobyte slot, twobyte staff, twobyte measure, utwobyte system);
    virtual twobyte ProcessTGF(const EREGION& region, EXTGF2005a* frame, twobyte* changed, utwobyte system);
    virtual twobyte ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte* continueAfter,
                                 utwobyte system);
    virtual twobyte ProcessNote(EXTGF2005a* frame, EXENTRY* entry, EXNOTE* note, twobyte* changed, utwobyte system);
    virtual twobyte ProcessMeasInList(TaviMeas& measure);

    // The options dialog (default: none) and the plug-in's own work.
    virtual twobyte DoDialog(EREGION* selection, EREGION* wholeDocument);
    virtual twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument);
    // String ids of the framework's no-selection questions; 0: the question is not asked.
    virtual twobyte GetWholeDocAlertID() const;
    virtual twobyte GetAllDocsAlertID() const;
    virtual twobyte GetAllDocsPartialAlertID() const;

    // Saved-setting choice, Option key, work region and metrics; false stops the road.
    tbool CheckInitialConditions(EREGION* selection, EREGION* wholeDocument);
    // Sets the work region and the region flags from the host's regions.
    void GetWorkRegion(EREGION* selection, EREGION* wholeDocument);
    // Asks the no-selection, all-documents and partial-documents questions; false cancels.
    tbool CheckNoSelection();
    // The all-documents question when it exists and several documents are open, else the
    // whole-document question.
    twobyte GetNoSelectionAlertID() const;
    // True when the no-selection question would be answered No without being shown.
    tbool IsNoSelectionQuestionHiddenAndNo();
    tbool CanAllDocumentsBeProcessed(twobyte flag) const;

    // The region walker (TaviDocumentWalker.cpp): walks the work region of the current document, or of
    // every open document when the plug-in owns its undo and the user chose all documents, each
    // inside one undoable host edit with its own mass-edit progress. showStaff, showMeasure and
    // showLayer: progress reports carry the staff, measure and layer (else 0, 0, -1); the walk
    // starts at the larger of the region's start measure and firstMeasure; markerMask selects the
    // marker bits gathered per measure; skipCoveredMeasures skips the measures a multimeasure rest
    // covers after its first. Answers the result of the document that was current (0 when it was
    // not walked), which is current again afterwards.
    twobyte ProcessEvery(enumPROCESS_EVERY_TYPE kind, twobyte showStaff, twobyte showMeasure, twobyte showLayer,
                         twobyte firstMeasure, ufourbyte markerMask, twobyte skipCoveredMeasures);
    // The walk of one document: true when it went on to its end or loaded at least one frame.
    twobyte DoProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff,
                              twobyte showMeasure, twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask,
                              twobyte skipCoveredMeasures, twobyte& continueFlag);
    // Rebuilds the marker map for measure: per score-expression assignment, its marker bits in mask.
    void GetExpressionFlags(twobyte measure, ufourbyte mask);

    // Calls ProcessMeasInList for each measure of a comma-separated list of measure descriptions
    // (TaviMeas::GetMeasFromDescription; pieces naming no measure of the document are skipped).
    // Answers 0 at once when a pending error that stops was shown after a measure, else 1.
    tbool ProcessMeasureList(const eUniChar16* list);

    // Reads the options stored under name (or the chosen saved setting) into buffer; answers the
    // number of bytes stored, 0 when nothing is stored.
    fourbyte GetSettingsBuffer(const eUniChar16* name, void* buffer, fourbyte size);
    // Writes ConfigData() under name (or into the chosen saved setting). A failed write leaves
    // TaviConfigWriteError pending.
    void PutSettings(const eUniChar16* name) const;

    OpaqueCocoaWindow* Window() const { return m_window; }
    twobyte MenuIndex() const { return m_menuIndex; }
    twobyte CommandIndex() const { return m_commandIndex; }
    twobyte SavedSettingIndex() const { return m_savedSettingIndex; }
    utwobyte SavedSettingSerial() const { return m_savedSettingSerial; }
    const EREGION& WorkRegion() const { return m_workRegion; }
    twobyte WholeMeasures() const { return m_wholeMeasures; }
    twobyte WholeStaves() const { return m_wholeStaves; }
    twobyte NoSelection() const { return m_noSelection; }
    twobyte AllDocuments() const { return m_allDocuments; }
    // After a stop whose error the command shows itself: inside a modeless window's apply, which
    // owns the document's edit and learns of the stop only through the cancel flag, the edit is
    // cancelled, so that what changed before the stop goes back too. A command owning its undo is
    // left alone.
    void CancelApplyEdit() {
        if (!m_ownsUndo) m_cancel = 1;
    }

protected:
    // The dialog windows count the open modal dialogs and take the saved setting that the
    // save-settings dialog chose.
    friend class TaviDialog;
    // The walk of one document reads and sets the walker's members.
    friend class TaviDocumentWalker;

    static constexpr size_t kSavedSettingNameUnits = 256;

    OpaqueCocoaWindow* m_window;                                // parent of alerts and dialogs, from the host
    twobyte m_savedSettingIndex = 0;                            // 0: own item; n > 0: invoked through saved setting n
    utwobyte m_savedSettingSerial = 0;                          // serial in that saved setting's header
    eUniChar16 m_savedSettingName[kSavedSettingNameUnits] = {}; // that saved setting's name, terminated
    twobyte m_menuIndex;                                        // menu index the host invoked
    twobyte m_nestedModalCount = 0;                             // raised while a modal dialog is shown
    twobyte m_cancel = 0;                                       // the user stopped a walk; cleared by Invoke
    twobyte m_settingsID;                                       // id the options are stored under
    twobyte m_skipOptions = 0;                                  // run without showing the options dialog
    twobyte m_commandIndex;                     // the plug-in's own command (menu index or the saved one)
    twobyte m_wholeMeasures = 0;                // the work region spans every measure
    twobyte m_wholeStaves = 0;                  // the work region spans every staff of list 0
    twobyte m_noSelection = 0;                  // nothing selected: the work region is the document
    twobyte m_allDocuments = 0;                 // the user agreed to process every open document
    EREGION m_workRegion = {};                  // region the command works on
    twobyte m_ownsUndo = 1;                     // the walker opens one host edit per document
    std::map<twobyte, ufourbyte> m_markerFlags; // per expression assignment of the measure: marker bits
    twobyte m_currentMeasure = 0;               // measure the walker is on

private:
    // The remembered Yes/No answer of a question; false when it is not remembered.
    tbool RememberedAnswer(twobyte questionID, twobyte* answer);
    twobyte AskQuestion(twobyte questionID);
    tbool LoadSavedSettingChoice();
};
