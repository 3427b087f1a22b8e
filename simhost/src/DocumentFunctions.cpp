// Host functions about documents, part views, selection, windows, alerts, pickers and menu
// commands.
#include "HostState.h"
#include "WindowInfo.h"
#include "simhost/Events.h"

namespace simhost::impl {

namespace {

// Answers host calls on the simulated host's state, mostly for the current document. Setters pass
// on to Host, while getters read the state directly and return 0, false, null or an end value when
// no document is current. Alerts, pickers and menu commands first record the call, then take a
// scripted answer or action, and tell the observer through a HostEvent. Queued answers are used up
// in order, one to a call.
Host::State& S() {
    return Host::Get().Internal();
}

// Part ids are positive; the walk's end is a value with bit 15 set.
constexpr twobyte kNoMorePart = -1;

} // namespace

twobyte FX_GetCurrentEnigmaDocument(ufourbyte) {
    return S().current;
}

tbool FX_SetCurrentEnigmaDocument(twobyte document, ufourbyte) {
    return Host::Get().SetCurrentDocument(document);
}

twobyte FX_GetNextEnigmaDocument(twobyte document, ufourbyte) {
    // The given id need not be open, because the search is for the first greater one. With
    // documents 1 and 3 open, 0 gives 1, 1 and 2 give 3, and 3 gives 0, the end.
    const auto next = S().documents.upper_bound(document);
    return next == S().documents.end() ? 0 : next->first;
}

twobyte FX_GetCurrentPartID(ufourbyte) {
    const Document* document = S().Current();
    return document ? document->currentPart : 0;
}

tbool FX_SetCurrentPartID(twobyte part, ufourbyte) {
    return Host::Get().SetCurrentPart(S().current, part);
}

twobyte FX_GetNextPartID(twobyte part, ufourbyte) {
    const Document* document = S().Current();
    // The end value rather than 0, which is the score's id.
    if (!document) return kNoMorePart;
    // The first greater id in stored order is returned, so a walk meets each part only while the
    // parts are kept in ascending order.
    for (const auto& each : document->parts)
        if (each.id > part) return each.id;
    return kNoMorePart;
}

tbool FX_GetCurERegions(EREGION* selection, EREGION* wholeDocument, ufourbyte) {
    const Document* document = S().Current();
    // Either output may be null. Without a selection the caller gets an empty region, not its old
    // contents.
    if (selection) *selection = document && document->selection ? *document->selection : EREGION{};
    if (wholeDocument) *wholeDocument = document ? Host::Get().WholeDocumentRegion(document->id) : EREGION{};
    // The result tells only whether there is a selection; the whole document's region may be
    // filled when it is false.
    return document && document->selection;
}

tbool FX_SetCurERegionMac(const EREGION* region, ufourbyte) {
    if (!region) return false;
    return Host::Get().SetSelection(S().current, region);
}

twobyte FX_AlertMessage_UTF16(OpaqueCocoaWindow* window, twobyte type, twobyte, const eUniChar16* text, ufourbyte) {
    S().alerts.push_back({window, type, TextFromHost(text)});
    // With no scripted answer left, an alert returns 1.
    int16_t answer = 1;
    if (!S().alertAnswers.empty()) {
        answer = S().alertAnswers.front();
        S().alertAnswers.pop_front();
    }
    HostEvent event(HostEvent::Kind::Alert);
    event.document = S().current;
    event.value = answer;
    event.text = S().alerts.back().text;
    NotifyHostEvent(event);
    return answer;
}

tbool FX_GetCurrentWindowInfo(EWINDOWINFO* info, ufourbyte) {
    if (!info) {
        S().ReportMisuse("FX_GetCurrentWindowInfo", "null window information");
        return false;
    }
    const Document* document = S().Current();
    if (!document) return false;
    FillWindowInfo(*document, info);
    return true;
}

OpaqueCocoaWindow* FX_GetCurrentWindow(ufourbyte) {
    return S().current ? Host::Get().MainWindow() : nullptr;
}

namespace {

// The next scripted picker answer, told to the observer; with none left the user cancels.
PickerAnswer NextPickerAnswer() {
    PickerAnswer answer{false, 0, 0};
    if (!S().pickerAnswers.empty()) {
        answer = S().pickerAnswers.front();
        S().pickerAnswers.pop_front();
    }
    // The caller must have pushed its call first: back() on an empty list is undefined.
    const PickerCall& call = S().pickerCalls.back();
    HostEvent event(HostEvent::Kind::Picker);
    event.document = S().current;
    event.id = call.kind;
    event.code = call.idIn;
    event.value = answer.id;
    event.ok = answer.ok;
    NotifyHostEvent(event);
    return answer;
}

} // namespace

tbool FX_SelectionDialog(OpaqueCocoaWindow*, twobyte kind, utwobyte* id, ufourbyte) {
    if (!id) {
        S().ReportMisuse("FX_SelectionDialog", "null id");
        return false;
    }
    // The id is logged as it came in, before an answer can replace it.
    S().pickerCalls.push_back({"FX_SelectionDialog", kind, *id});
    const PickerAnswer answer = NextPickerAnswer();
    // A cancelled picker leaves the caller's id as it was.
    if (!answer.ok) return false;
    *id = answer.id;
    return true;
}

tbool FX_SelectExpressionDialog(OpaqueCocoaWindow*, utwobyte* id, twobyte* category, ufourbyte) {
    if (!id) {
        S().ReportMisuse("FX_SelectExpressionDialog", "null id");
        return false;
    }
    S().pickerCalls.push_back({"FX_SelectExpressionDialog", 5, *id});
    const PickerAnswer answer = NextPickerAnswer();
    if (!answer.ok) return false;
    *id = answer.id;
    // The category is optional, unlike the id.
    if (category) *category = answer.category;
    return true;
}

tbool FX_ExecuteMenuItem(ufourbyte command, OpaqueCocoaWindow*, ufourbyte) {
    // The command is logged and the observer told even when it has no action and the call returns
    // false.
    S().menuCommands.push_back(command);
    HostEvent event(HostEvent::Kind::MenuCommand);
    event.document = S().current;
    event.code = command;
    NotifyHostEvent(event);
    // The lookup follows the notification, so an action registered by then is found.
    const auto action = S().menuActions.find(command);
    if (action == S().menuActions.end()) return false;
    // A copy: the action may register or replace commands while it runs.
    const auto run = action->second;
    // An empty action still counts as a known command and returns true.
    if (run) run();
    return true;
}

} // namespace simhost::impl
