/*
 * Keeps everything the simulated host knows in one State object and lets a test set it up, script
 * it and inspect it. Most document methods take an id, look it up with State::Find and answer
 * false, 0 or an empty value when that document is not open. Calls from a bundle arrive through
 * the wrappers of simhost::fx, whose BeginCall fills the call log and asks FaultedCall for
 * injected failures. Reset replaces the whole State, so references and pointers obtained from it
 * earlier must not be used afterwards.
 */
#include "DocumentDefaults.h"
#include "Documents.h"
#include "FontPreferences.h"
#include "HostState.h"
#include "MassEdit.h"
#include "ScoreStructure.h"

#include "host/identifiers.h"
#include "platform/bundle.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/HostFunctions.h"
#include "simhost/Metrics.h"

#include <algorithm>
#include <filesystem>

namespace simhost {

namespace {

// The host's main window: a handle bundles pass back, never looked into.
char gMainWindow;

constexpr int16_t kMaxScoreSize = 0x7FFF;

// All four fields must be 0; a region from WholeDocumentRegion starts at slot 1, measure 1 and so
// never counts as zeroed.
bool IsZeroed(const EMUSICPOINT& point) {
    return point.iuList == 0 && point.slot == 0 && point.meas == 0 && point.pos == 0;
}

// The window property that marks a plug-in window as never main.
constexpr const char* kWindowMarkProperty = "canBecomeMainWindow_6_10";

} // namespace

std::u16string TextFromHost(const eUniChar16* text) {
    std::u16string result;
    if (text)
        for (; *text; ++text)
            result.push_back(char16_t(*text));
    return result;
}

// The pointer goes to a map node: opening or closing other documents leaves it valid, closing this
// one or Reset ends it.
Document* Host::State::Find(int16_t document) {
    const auto found = documents.find(document);
    return found == documents.end() ? nullptr : &found->second;
}

const Document* Host::State::Find(int16_t document) const {
    const auto found = documents.find(document);
    return found == documents.end() ? nullptr : &found->second;
}

// The loop has no early exit, so each matching fault advances its own count even when another
// already fails the call. With callNumber 2, the first matching call sets seen to 1 and passes,
// the second reaches 2 and fails, the third passes again; callNumber 0 fails them all.
bool Host::State::FaultedCall(std::string_view function, uint32_t tag) {
    bool fail = false;
    for (auto& fault : faults) {
        if (fault.function != function || (fault.tag != 0 && fault.tag != tag)) continue;
        ++fault.seen;
        if (fault.callNumber == 0 || fault.seen == fault.callNumber) fail = true;
    }
    return fail;
}

void Host::State::ReportMisuse(std::string_view function, std::string_view what) {
    misuse.push_back(std::string(function) + ": " + std::string(what));
}

Document* Host::State::RequireDocument(std::string_view function) {
    Document* document = Current();
    if (!document) ReportMisuse(function, "no document is current");
    return document;
}

Host* Host::instance_ = nullptr;

// The host is built on the first call only; later calls return the same one without resetting it.
// instance_ is set once the constructor, with its Reset, has finished.
Host& Host::Create() {
    // Never destroyed: bundles and the platform may still call in while the process exits.
    static Host* host = new Host;
    instance_ = host;
    return *host;
}

Host::Host() {
    Reset();
}
Host::~Host() = default;

void Host::Reset() {
    // This comes first because the bundle registered below is stored in the new State.
    state_ = std::make_unique<State>();
    // The component of the host process that installs the family's main-window swizzle gives
    // every window the mark property the bundles set on their modeless windows.
    platform::ui::SupplyWindowBoolProperty(kWindowMarkProperty);
    // Dialogs, document services, mass edits and metrics are reset by calls of their own, not by
    // replacing State.
    Dialogs::Get().Reset();
    DocumentServices::Get().Reset();
    ResetMassEdits();
    ResetMetrics();
    // Registering under the same identifier again keeps the platform's bundle (so a bundle that
    // holds it keeps working) and moves the registry generation on.
    const std::string library = platform::ExecutablePathForAddress(reinterpret_cast<const void*>(&fx::Lookup));
    // The address of fx::Lookup picks the binary that holds the host functions, and its directory
    // becomes the bundle's folder; no path gives an empty folder.
    const std::string folder = library.empty() ? std::string() : std::filesystem::path(library).parent_path().string();
    state_->bundle = platform::BundleRegisterInProcess(HOST_BUNDLE_IDENTIFIER, folder, [](const char* name) -> void* {
        // State is fetched at each lookup rather than captured, so a bundle kept across Reset sees
        // the new set of removed functions. A removed name answers null, just as an unknown one
        // does.
        const auto& state = Host::Get().Internal();
        if (!name || state.removed.count(name)) return nullptr;
        return fx::Lookup(name);
    });
}

platform::Bundle* Host::Bundle() const {
    return state_->bundle;
}
OpaqueCocoaWindow* Host::MainWindow() const {
    return reinterpret_cast<OpaqueCocoaWindow*>(&gMainWindow);
}

// Documents.

int16_t Host::NewDocument(const std::string& title) {
    // Ids count up from 1 and closing a document does not give its id back; 0 stays free to mean
    // that no document is current.
    const int16_t id = state_->nextDocument++;
    Document& document = state_->documents[id];
    document.id = id;
    document.title = title;
    AddDefaultPreferences(document.content.records);
    AddDocumentFonts(document.content);
    state_->current = id;
    return id;
}

bool Host::CloseDocument(int16_t document) {
    if (!state_->documents.erase(document)) return false;
    // Only closing the current document moves the choice, to the lowest id left. With 1, 2 and 3
    // open and 3 current, closing 3 makes 1 current, while closing 2 leaves 3 current.
    if (state_->current == document) state_->current = state_->documents.empty() ? 0 : state_->documents.begin()->first;
    return true;
}

int16_t Host::CurrentDocument() const {
    return state_->current;
}

bool Host::SetCurrentDocument(int16_t document) {
    if (!state_->Find(document)) return false;
    state_->current = document;
    return true;
}

std::vector<int16_t> Host::Documents() const {
    std::vector<int16_t> ids;
    for (const auto& [id, document] : state_->documents)
        ids.push_back(id);
    return ids;
}

bool Host::IsOpen(int16_t document) const {
    return state_->Find(document) != nullptr;
}

std::string Host::Title(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? found->title : std::string();
}

// Parts.

int16_t Host::AddPart(int16_t document, const std::string& name) {
    Document* found = state_->Find(document);
    if (!found) return 0;
    // Parts are kept in ascending id, so the last holds the highest: after 1 and 2 comes 3.
    // Numbering starts at 1 because 0 means the score.
    const int16_t id = found->parts.empty() ? 1 : int16_t(found->parts.back().id + 1);
    found->parts.push_back({id, name});
    AddPartDefinition(*found, id);
    return id;
}

std::vector<int16_t> Host::Parts(int16_t document) const {
    std::vector<int16_t> ids;
    if (const Document* found = state_->Find(document))
        for (const auto& part : found->parts)
            ids.push_back(part.id);
    return ids;
}

std::string Host::PartName(int16_t document, int16_t part) const {
    if (const Document* found = state_->Find(document))
        for (const auto& each : found->parts)
            if (each.id == part) return each.name;
    return {};
}

int16_t Host::CurrentPart(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? found->currentPart : 0;
}

bool Host::SetCurrentPart(int16_t document, int16_t part) {
    Document* found = state_->Find(document);
    if (!found) return false;
    // Part 0, the score, is accepted although it is not in the list of parts.
    const bool known = part == 0 || std::any_of(found->parts.begin(), found->parts.end(),
                                                [part](const Part& each) { return each.id == part; });
    if (!known) return false;
    found->currentPart = part;
    return true;
}

// Score size and regions.

bool Host::SetScoreSize(int16_t document, int16_t staves, int16_t measures) {
    Document* found = state_->Find(document);
    // Both sizes are checked before either is stored, so a refused call leaves the old size whole.
    if (!found || staves < 0 || measures < 0 || staves > kMaxScoreSize || measures > kMaxScoreSize) return false;
    found->content.staves = staves;
    found->content.measures = measures;
    return true;
}

int16_t Host::Staves(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? ScoreStaves(found->content) : 0;
}

int16_t Host::Measures(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? ScoreMeasures(found->content) : 0;
}

// The end names the last slot and measure themselves: 3 staves and 10 measures end at slot 3,
// measure 10. For a document that is not open both are 0, which puts the end before the start.
EREGION Host::WholeDocumentRegion(int16_t document) const {
    EREGION region{};
    region.start = {0, 1, 1, 0};
    region.end = {0, Staves(document), Measures(document), kEndOfMeasure};
    return region;
}

bool Host::SetSelection(int16_t document, const EREGION* region) {
    Document* found = state_->Find(document);
    if (!found) return false;
    // A zeroed region selects no measure: it is how a plug-in clears the selection.
    const bool nothing = !region || (IsZeroed(region->start) && IsZeroed(region->end));
    // The region is copied, and dereferenced only when it is not null, since a null region has
    // already set nothing.
    found->selection = nothing ? std::nullopt : std::optional<EREGION>(*region);
    return true;
}

std::optional<EREGION> Host::Selection(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? found->selection : std::nullopt;
}

bool Host::SetViewState(int16_t document, const ViewState& state) {
    Document* found = state_->Find(document);
    if (!found) return false;
    found->view = state;
    return true;
}

ViewState Host::GetViewState(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? found->view : ViewState{};
}

bool Host::SetMaxLayers(int16_t count) {
    if (count < 1) return false;
    // The count holds for the whole host, not for one document, until Reset brings back the
    // default.
    state_->maxLayers = count;
    return true;
}

// Records.

bool Host::PutRecord(int16_t document, uint32_t tag, const EDataID& id, const std::vector<uint8_t>& bytes) {
    Document* found = state_->Find(document);
    if (!found) return false;
    const RecordKey key = KeyFromId(tag, id);
    const int incidence = KeyFieldsOf(tag).incidence;
    // A key with kNewIncidence names no definite record, so it is refused. A negative incidence
    // index means the tag's key has no such field, and the test is skipped.
    if (incidence >= 0 && key.fields[incidence] == kNewIncidence) return false;
    // GetRecord makes the same distinction; the two must agree on these tags for a record to read
    // back.
    if (IsFontPrefViewTag(tag))
        PutFontPrefView(found->content.records, key, bytes);
    else
        found->content.records.Put(tag, key, bytes);
    return true;
}

std::optional<std::vector<uint8_t>> Host::GetRecord(int16_t document, uint32_t tag, const EDataID& id) const {
    const Document* found = state_->Find(document);
    if (!found) return std::nullopt;
    if (IsFontPrefViewTag(tag)) return FontPrefView(found->content.records, KeyFromId(tag, id));
    const RecordBytes* bytes = found->content.records.Find(tag, KeyFromId(tag, id));
    // The caller gets a copy, which later changes to the store do not touch.
    return bytes ? std::optional<std::vector<uint8_t>>(*bytes) : std::nullopt;
}

size_t Host::RecordCount(int16_t document, uint32_t tag) const {
    const Document* found = state_->Find(document);
    return found ? found->content.records.Count(tag) : 0;
}

// Edits.

std::vector<std::u16string> Host::UndoSteps(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? found->undoSteps : std::vector<std::u16string>{};
}

int Host::EditDepth(int16_t document) const {
    const Document* found = state_->Find(document);
    return found ? int(found->editLevels.size()) : 0;
}

// Alerts, pickers, menu commands.

const std::vector<AlertRecord>& Host::Alerts() const {
    return state_->alerts;
}

void Host::ScriptAlertAnswers(const std::vector<int16_t>& answers) {
    // Replaces whatever answers are still waiting, whereas PushAlertAnswer adds to them: scripting
    // 1 and 2, then pushing 3, leaves 1, 2, 3.
    state_->alertAnswers.assign(answers.begin(), answers.end());
}

void Host::PushAlertAnswer(int16_t answer) {
    state_->alertAnswers.push_back(answer);
}

const std::vector<PickerCall>& Host::PickerCalls() const {
    return state_->pickerCalls;
}

void Host::ScriptPickerAnswers(const std::vector<PickerAnswer>& answers) {
    state_->pickerAnswers.assign(answers.begin(), answers.end());
}

void Host::PushPickerAnswer(const PickerAnswer& answer) {
    state_->pickerAnswers.push_back(answer);
}

const std::vector<uint32_t>& Host::MenuCommands() const {
    return state_->menuCommands;
}

void Host::AddMenuCommand(uint32_t code, std::function<void()> action) {
    // A second action under the same code replaces the first.
    state_->menuActions[code] = std::move(action);
}

// Faults and logs.

void Host::FailCall(const std::string& function, uint32_t tag, int callNumber) {
    // An unknown name is reported at once, as a fault under it would never match a call.
    if (!fx::Lookup(function.c_str())) {
        state_->ReportMisuse("FailCall", "no host function named " + function);
        return;
    }
    // seen starts at 0, so callNumber counts matching calls from here on, not those already made.
    state_->faults.push_back({function, tag, callNumber, 0});
}

void Host::RemoveFunction(const std::string& function) {
    if (!fx::Lookup(function.c_str())) {
        state_->ReportMisuse("RemoveFunction", "no host function named " + function);
        return;
    }
    state_->removed.insert(function);
    // Sent after the set has changed, so a lookup made in response already gets null.
    platform::BundleFunctionsChanged(state_->bundle);
}

void Host::ClearFaults() {
    state_->faults.clear();
    if (state_->removed.empty()) return;
    state_->removed.clear();
    platform::BundleFunctionsChanged(state_->bundle);
}

const std::vector<CallRecord>& Host::CallLog() const {
    // Reading puts the ring in order even though the method is const. Calls made later change the
    // log behind the returned reference, and once it is full they overwrite its front, so ask
    // again before relying on the order.
    state_->OrderCallLog();
    return state_->callLog;
}
void Host::ClearCallLog() {
    state_->callLog.clear();
    // Must go to 0 along with the clearing: a leftover index would point past the end of the
    // emptied log.
    state_->callLogOldest = 0;
    state_->droppedCalls = 0;
}

void Host::SetCallLogging(bool on) {
    state_->logCalls = on;
}

void Host::SetCallLogLimit(size_t limit) {
    State& state = *state_;
    // Ordering first makes the front the oldest, so the erase below drops the right records, and
    // records appended under a raised limit follow in call order. Cutting 10 records to 4 erases
    // the first 6 and adds 6 to droppedCalls.
    state.OrderCallLog();
    // At least one record is kept, because LogOverOldest takes a remainder by the log's size.
    state.callLogLimit = std::max<size_t>(limit, 1);
    if (state.callLog.size() <= state.callLogLimit) return;
    const size_t over = state.callLog.size() - state.callLogLimit;
    state.callLog.erase(state.callLog.begin(), state.callLog.begin() + std::ptrdiff_t(over));
    state.droppedCalls += over;
}

size_t Host::DroppedCalls() const {
    return state_->droppedCalls;
}

// Needs a log that is not empty. With a limit of 3 and a, b, c logged, d gives d, b, c with the
// oldest at 1, then e gives d, e, c with the oldest at 2; OrderCallLog turns that into c, d, e.
void Host::State::LogOverOldest(const CallRecord& call) {
    callLog[callLogOldest] = call;
    callLogOldest = (callLogOldest + 1) % callLog.size();
    ++droppedCalls;
}

void Host::State::OrderCallLog() {
    if (callLogOldest == 0) return;
    std::rotate(callLog.begin(), callLog.begin() + std::ptrdiff_t(callLogOldest), callLog.end());
    callLogOldest = 0;
}

size_t Host::CallCount(const std::string& function) const {
    // Counts only the records still kept: calls dropped at the limit or made with logging off are
    // missing. Order does not matter here, so the ring is left as it is.
    return size_t(std::count_if(state_->callLog.begin(), state_->callLog.end(),
                                [&function](const CallRecord& call) { return call.function == function; }));
}

const std::vector<std::string>& Host::Misuse() const {
    return state_->misuse;
}
void Host::ClearMisuse() {
    state_->misuse.clear();
}

// Call it before Reset, which discards the open edits and the misuse list. A document gets one
// message however deeply its edits are nested, and a second call adds the message again.
void Host::ReportUnfinished() {
    for (const auto& [id, document] : state_->documents)
        if (!document.editLevels.empty())
            state_->ReportMisuse("FX_StartFinaleEdit_UTF16", "edit never ended in document " + std::to_string(id) +
                                                                 " (\"" + document.title + "\")");
    ReportUnfreedFrames();
    ReportUnendedMassEdits();
    ReportUnfreedMetrics();
}

} // namespace simhost
