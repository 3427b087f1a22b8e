// The simulated host: the state a test or the command-line host drives and inspects, and the
// function table the bundles reach by name through the platform (simhost/HostFunctions.h lists
// the functions themselves). One host per process, reached with Host::Get().
//
// Strict by default: a host call the real host would punish (a record call with no document
// current, an edit ended that was never started, a null pointer where the call writes) fails and
// is listed in Misuse(); the test fixture expects that list empty.
#pragma once

#include "host/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct Bundle;
}

namespace simhost {

// One host call as the call log keeps it.
struct CallRecord {
    std::string_view function; // host function name, e.g. "FX_LoadEData" (from the function table: static)
    uint32_t tag = 0;          // record tag of record calls, 0 for every other call
    int16_t document = 0;      // the current document when the call came in, 0 when none
    bool operator==(const CallRecord&) const = default;
};

// One alert the host showed.
struct AlertRecord {
    OpaqueCocoaWindow* window = nullptr; // parent window as given (null: none)
    int16_t type = 0;                    // button set as given
    std::u16string text;                 // the text shown
};

// What a picker answers when it is opened: ok false is the user cancelling (id left unchanged).
struct PickerAnswer {
    bool ok = true;
    uint16_t id = 0;      // the chosen definition
    int16_t category = 0; // expression picker only: the category of the chosen expression
};

// One picker call as recorded.
struct PickerCall {
    std::string function; // "FX_SelectionDialog" or "FX_SelectExpressionDialog"
    int16_t kind = 0;     // FX_SelectionDialog's kind; 5 for the expression picker
    uint16_t idIn = 0;    // the id passed in (the picker's initial choice)
};

// What a document window shows; reported by FX_GetCurrentWindowInfo.
struct ViewState {
    bool pageView = true; // page view (true) or scroll view
    int16_t viewPercent = 100;
    int16_t currentPage = 1; // 1-based
    std::string path;        // file the document was opened from, as a URL text; empty: untitled
};

class Host {
public:
    // Inline: every host call reaches the host through here. Made at the first call.
    static Host& Get() { return instance_ ? *instance_ : Create(); }

    // Fresh state: no documents, empty logs, no faults, no scripted answers. Registers the
    // function table anew under HOST_BUNDLE_IDENTIFIER, so the platform's registry generation
    // moves on and cached function pointers are looked up again.
    void Reset();

    // The host's bundle as the platform registered it (what bundles receive as gFinaleBundle).
    platform::Bundle* Bundle() const;
    // A stable handle of the host's main window, handed to bundles as their parent window and
    // answered by FX_GetCurrentWindow while a document is open.
    OpaqueCocoaWindow* MainWindow() const;

    // Documents. Ids start at 1 and are not reused until Reset. A new document is made current;
    // closing the current one makes the first remaining one current (0 when none is left).
    int16_t NewDocument(const std::string& title);
    bool CloseDocument(int16_t document);
    int16_t CurrentDocument() const;
    bool SetCurrentDocument(int16_t document);
    std::vector<int16_t> Documents() const; // in the host's order (ascending id)
    bool IsOpen(int16_t document) const;
    std::string Title(int16_t document) const;

    // Linked parts of a document. Part ids start at 1 per document; 0 is the score view.
    int16_t AddPart(int16_t document, const std::string& name);
    std::vector<int16_t> Parts(int16_t document) const;
    std::string PartName(int16_t document, int16_t part) const;
    int16_t CurrentPart(int16_t document) const;
    bool SetCurrentPart(int16_t document, int16_t part);

    // Size of the score (until staves and measures are records): the whole-document region runs
    // from slot 1, measure 1 to slot `staves`, measure `measures`, end of measure.
    bool SetScoreSize(int16_t document, int16_t staves, int16_t measures);
    int16_t Staves(int16_t document) const;
    int16_t Measures(int16_t document) const;
    EREGION WholeDocumentRegion(int16_t document) const;

    // Selection: null, or a zeroed region, selects nothing.
    bool SetSelection(int16_t document, const EREGION* region);
    std::optional<EREGION> Selection(int16_t document) const;

    // Window of a document.
    bool SetViewState(int16_t document, const ViewState& state);
    ViewState GetViewState(int16_t document) const;

    // The layer count FX_GetMaxLayers answers (4 until set; Reset restores 4). Only the answer
    // changes: cells keep their four stored layers. False, and nothing changed, for a count below 1.
    bool SetMaxLayers(int16_t count);

    // Records, read and written directly (no call log, no faults): for test set-up and checks.
    // The key takes its significant words from the tag's key form (host/tags.h). A font
    // preference 'pfdf' n is read and written as its entry of the pair record 'ot24' n / 2, where
    // the host keeps it (a put makes that pair when it is missing).
    bool PutRecord(int16_t document, uint32_t tag, const EDataID& id, const std::vector<uint8_t>& bytes);
    std::optional<std::vector<uint8_t>> GetRecord(int16_t document, uint32_t tag, const EDataID& id) const;
    size_t RecordCount(int16_t document, uint32_t tag) const; // tag 0: every tag
    // A record as the view part (0 = the score) of a document sees it (a part sees its own copy of
    // a linked record, else the score's), and a part's own record under a key: its per-view record
    // or its copy of a linked record. nullopt when there is none.
    std::optional<std::vector<uint8_t>> GetRecordInView(int16_t document, int16_t part, uint32_t tag,
                                                        const EDataID& id) const;
    std::optional<std::vector<uint8_t>> GetPartOwnRecord(int16_t document, int16_t part, uint32_t tag,
                                                         const EDataID& id) const;

    // Undoable edits: the undo steps made by outermost edits, oldest first, and the depth of the
    // edits open in a document.
    std::vector<std::u16string> UndoSteps(int16_t document) const;
    int EditDepth(int16_t document) const;

    // Alerts: every alert shown, and the answers the user gives, in order; with nothing scripted
    // an alert answers 1.
    const std::vector<AlertRecord>& Alerts() const;
    void ScriptAlertAnswers(const std::vector<int16_t>& answers); // replaces what is left
    void PushAlertAnswer(int16_t answer);

    // Pickers: answers given in order; with nothing scripted a picker is cancelled.
    const std::vector<PickerCall>& PickerCalls() const;
    void ScriptPickerAnswers(const std::vector<PickerAnswer>& answers); // replaces what is left
    void PushPickerAnswer(const PickerAnswer& answer);

    // Menu commands: every code FX_ExecuteMenuItem was asked to run, in order. A command runs
    // (and the call answers true) only when an action is registered for its code.
    const std::vector<uint32_t>& MenuCommands() const;
    void AddMenuCommand(uint32_t code, std::function<void()> action);

    // Fault injection. FailCall makes a host function fail (answer 0, change nothing): for calls
    // of that tag only when tag is not 0; on every matching call when callNumber is 0, else on
    // the callNumber-th matching call counted from now. RemoveFunction makes the host lack the
    // function (lookup answers null). ClearFaults undoes both.
    void FailCall(const std::string& function, uint32_t tag = 0, int callNumber = 0);
    void RemoveFunction(const std::string& function);
    void ClearFaults();

    // Records the call log keeps unless told otherwise (Reset restores it): more than any test
    // makes, about 24 MiB.
    static constexpr size_t kDefaultCallLogLimit = size_t(1) << 20;

    // Every host call, in order (failed ones included); once more calls were made than the log's
    // bound, the latest ones.
    const std::vector<CallRecord>& CallLog() const;
    // Empties the log and the count of dropped calls.
    void ClearCallLog();
    // The log is a test instrument, on by default; a benchmark of host calls, or the command-line
    // host, turns it off so that calls are not logged at all. Injected faults apply either way.
    void SetCallLogging(bool on);
    // Bounds the log to the latest limit calls (at least 1); records beyond it are dropped, oldest
    // first, and counted. The records kept stay.
    void SetCallLogLimit(size_t limit);
    // Calls logged since the last ClearCallLog whose records were dropped to keep the bound.
    size_t DroppedCalls() const;
    size_t CallCount(const std::string& function) const;

    // Misuse reports ("<host call>: <what was wrong>"). ReportUnfinished adds one for every edit
    // still open (the fixture calls it when a test ends).
    const std::vector<std::string>& Misuse() const;
    void ClearMisuse();
    void ReportUnfinished();

    // The implementation's state; for the host's own sources. Inline: every host call reads it.
    struct State;
    State& Internal() { return *state_; }

private:
    Host();
    ~Host();
    static Host& Create();
    static Host* instance_; // set once made; never destroyed
    std::unique_ptr<State> state_;
};

} // namespace simhost
