// The simulated host's state behind simhost::Host, shared by the host's sources.
#pragma once

#include "Frames.h"
#include "RecordStore.h"
#include "host/cells.h"
#include "host/functions.h"
#include "simhost/Host.h"
#include "simhost/Scrolling.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

// What an undoable edit snapshots and a cancel restores. How views see the stores: ViewRecords.h.
struct DocumentContent {
    RecordStore records;                  // the score's records: linked records and the score's per-view ones
    std::map<int16_t, RecordStore> parts; // by part id: the part's per-view records and its own copies of
                                          // linked records; no entry when the part has none
    int16_t staves = 0;                   // slots of the score's staff list, set through the API
    int16_t measures = 0;                 // set through the API
    std::vector<std::u16string> fonts;    // the font table: font number n is fonts[n - 1] (Documents.h)
    FrameStore frames;                    // entries and notes per cell layer (Frames.h)
    bool operator==(const DocumentContent&) const = default;
};

struct Part {
    int16_t id = 0; // 1-based within the document
    std::string name;
};

struct Document {
    int16_t id = 0;
    std::string title;
    DocumentContent content;
    std::vector<Part> parts;                // ascending id
    int16_t currentPart = 0;                // 0 = the score
    int16_t activeLayer = 0;                // the layer the user works in, 0-based (simhost/LayerDisplay.h)
    std::optional<ScrollTarget> scrolledTo; // where FX_ScrollTo last scrolled the window (simhost/Scrolling.h)
    std::optional<EREGION> selection;
    ViewState view;
    std::vector<DocumentContent> editLevels; // content at the start of each open edit, outermost first
    std::u16string editName;                 // name of the outermost open edit
    std::vector<std::u16string> undoSteps;   // oldest first
};

struct Host::State {
    platform::Bundle* bundle = nullptr;

    std::map<int16_t, Document> documents; // by id: the host's order
    int16_t current = 0;                   // current document, 0 = none
    int16_t nextDocument = 1;
    int16_t maxLayers = kStoredCellLayers; // what FX_GetMaxLayers answers (Host::SetMaxLayers)

    std::vector<AlertRecord> alerts;
    std::deque<int16_t> alertAnswers;
    std::vector<PickerCall> pickerCalls;
    std::deque<PickerAnswer> pickerAnswers;
    std::vector<uint32_t> menuCommands;
    std::map<uint32_t, std::function<void()>> menuActions;

    struct Fault {
        std::string function;
        uint32_t tag = 0;   // 0: any
        int callNumber = 0; // 0: every matching call
        int seen = 0;       // matching calls so far
    };
    std::vector<Fault> faults;
    std::set<std::string> removed;

    // The call log: in call order up to its bound; past it, a ring whose oldest record is at
    // callLogOldest, put back in call order when the log is read (Host::CallLog).
    std::vector<CallRecord> callLog;
    bool logCalls = true;                             // off: calls are not logged (faults still apply)
    size_t callLogLimit = Host::kDefaultCallLogLimit; // records kept at most: the latest calls
    size_t callLogOldest = 0;
    size_t droppedCalls = 0; // logged calls whose records made room for later ones
    std::vector<std::string> misuse;
    FrameRegistry frames; // frames handed out and not yet freed (Frames.h)

    Document* Find(int16_t document);
    const Document* Find(int16_t document) const;
    Document* Current() { return Find(current); }

    // Logs a host call and answers whether it goes ahead (false: an injected fault). function is
    // a name of the function table (static storage): the log keeps the view, not a copy. Inline:
    // every host call passes here.
    [[gnu::always_inline]] bool BeginCall(std::string_view function, uint32_t tag) {
        if (logCalls) {
            if (callLog.size() < callLogLimit)
                callLog.push_back({function, tag, current});
            else
                LogOverOldest({function, tag, current});
        }
        return faults.empty() || !FaultedCall(function, tag);
    }
    // A call logged once the log holds its bound: its record takes the oldest one's place.
    void LogOverOldest(const CallRecord& call);
    // The kept records in call order, the oldest first.
    void OrderCallLog();
    // Counts the call against the injected faults it matches; true when one of them fails it.
    bool FaultedCall(std::string_view function, uint32_t tag);
    void ReportMisuse(std::string_view function, std::string_view what);
    // The current document for a call that needs one; null (reported as misuse) when none.
    Document* RequireDocument(std::string_view function);
};

// A terminated UTF-16 text as a host call passes it; null reads as empty.
std::u16string TextFromHost(const eUniChar16* text);

// The host's implementations, without call log and faults (simhost::fx wraps them).
namespace impl {
#define FX_FUNCTION(ret, name, params, args) ret name params;
#include "host/functions.def"
#undef FX_FUNCTION
} // namespace impl

} // namespace simhost
