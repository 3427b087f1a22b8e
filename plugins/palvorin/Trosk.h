// Trosk: the note-spacing plug-in.
//
// It spaces the selected measures with the host's own note-spacing command, but with spacing
// parameters that change from measure range to measure range: an ordered list of entries kept in
// the document (PalvorinDocStore.h), one list per part type. The engine walks the selection
// measure stack by measure stack, collects runs of consecutive measures that share the same
// parameters, writes each run's parameters into the document's spacing options, runs the host's
// command over the run, and at the end restores the options as they were. Skip markers exclude
// measures or change how a measure is treated in a part: skip it, take the score's spacing, match
// the score's system, ignore grace notes, keep mid-measure clefs.
#pragma once

#include "PalvorinDocStore.h"
#include "TroskControls.h"

#include "host/cells.h"
#include "host/music_spacing.h"
#include "markings/TaviTextExpressionMarkers.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviPseudoPref.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviVarString.h"
#include "score/TaviRegion.h"

#include <compare>
#include <map>
#include <vector>

using TaviMusicSpacingPrefs = TaviPrefTemplate<EDTMusicSpacingPrefs, tag::MusicSpacingPrefs>;

// The options record (16 bytes, little-endian).
#pragma pack(push, 2)
struct TroskConfig {
    twobyte size;                // always 16
    twobyte skipOptions;         // the plug-in's own item runs without its window
    twobyte closeAfterGo;        // close the window after "Go"
    twobyte lineReference;       // EVPU compared with the spacing options' line reference
    twobyte musicCharsReduction; // EFIX taken off four rest offsets of the music characters; 0 = off
    twobyte emptyMeasures;       // give empty measures the spacing options' empty-measure width
    twobyte keepClefsInParts;    // in a part: keep mid-measure clefs
    twobyte ignoreGraceInParts;  // in a part: ignore grace notes
};
#pragma pack(pop)
static_assert(sizeof(TroskConfig) == 16);

// The parameters of the run being collected.
struct TroskCurrentSettings {
    fourbyte duration = 0;          // EDU
    fourbyte width = 0;             // EVPU
    fourbyte scaling = 0;           // 10000 = 1.0
    twobyte keepDocumentValues = 0; // 1: no entry applied; the document's parameters stay
    twobyte ignoreGrace = 0;

    // out becomes in, then (unless keepDocumentValues) the mode word 0 and the three parameters,
    // the scaling held to 10000-20000; then the grace-note switch when ignoreGrace is set.
    void SetMusicSpacingOptions(EDTMusicSpacingPrefs& out, const EDTMusicSpacingPrefs& in) const;
    bool operator==(const TroskCurrentSettings&) const = default;
};

// A mid-measure clef of the clef cache: measure, staff and index in the cell's clef list.
struct TroskClefMapKey {
    twobyte measure;
    twobyte staff;
    twobyte index;
    auto operator<=>(const TroskClefMapKey&) const = default;
};
using TroskClefMap = std::map<TroskClefMapKey, EDTClefExtra>;

class TroskListsDlg;

class Trosk : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 21800;
    static constexpr twobyte kDescriptionID = 21808;
    static constexpr twobyte kConfigBytes = 16;
    // Default of the line reference when the spacing options do not load.
    static constexpr twobyte kDefaultLineReference = 12;

    // Marker bits the engine reads.
    static constexpr ufourbyte kSkipMeasure = kExpFlagPalvorinSkipMeasure;
    static constexpr ufourbyte kUseScoreSpacing = kExpFlagPalvorinUseScoreSpacing;
    static constexpr ufourbyte kMatchScoreSystem = kExpFlagPalvorinMatchScoreSystem;
    static constexpr ufourbyte kIgnoreGraceNotes = kExpFlagPalvorinIgnoreGraceNotes;
    static constexpr ufourbyte kIgnoreClefs = kExpFlagPalvorinIgnoreClefs;
    static constexpr ufourbyte kMarkerMask =
        kSkipMeasure | kUseScoreSpacing | kMatchScoreSystem | kIgnoreGraceNotes | kIgnoreClefs;

    // name: the plug-in's localized name (UTF-8).
    Trosk(OpaqueCocoaWindow* window, twobyte id, twobyte menuIndex, const char* name);

    // The plug-in's own item with the skip word set runs the other way round from the runtime's
    // choice (the Option key turns it back); saved settings follow the runtime.
    twobyte SkipOptions() const override;
    twobyte SupportsSkipOptions() const override { return 1; }
    twobyte DoAllDocuments() override { return 0; }
    twobyte ConfigDataSize() override { return kConfigBytes; }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override { return m_name.GetText(); }
    // Reads the stored options; a record of up to 6 bytes (or none) takes the line reference from
    // the document's spacing options (12 when they do not load).
    void ReadConfig() override;
    void WriteConfig() override;
    twobyte ProcessMeasStack(twobyte measure, utwobyte system) override;
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;

    // ---- The window (TroskWindow.cpp) ----

    // Items of the window.
    static constexpr twobyte kGo = 1, kClose = 2, kList = 3, kReplace = 4, kAdd = 5, kDelete = 6, kDuration = 8,
                             kDurationPopup = 9, kShortestBeat = 10, kWidth = 12, kScaling = 14, kFirst = 16,
                             kLast = 18, kLinkRegion = 19, kRegionPopup = 20, kLineReference = 22,
                             kMusicCharsReduction = 24, kEmptyMeasures = 25, kSkipOptionsBox = 26, kCloseAfterGo = 27,
                             kSaveSettings = 28, kMenuItemsLabel = 29, kMenuItems = 30, kWholePiece = 32,
                             kKeepClefs = 34, kIgnoreGrace = 35, kEditLists = 31;
    // Texts: scaling out of range, the list's edit, a linked region gone, the question at close.
    static constexpr fourbyte kScalingAlertID = 21801, kStoreListEditID = 21805, kRegionGoneAlertID = 21806,
                              kStoreQuestionID = 21807, kEditListsEditID = 21810;
    static constexpr twobyte kDurationCount = 17;
    // The standard durations of the duration popup; -1 is the separator.
    static constexpr int kEDUValueArray[kDurationCount] = {8192,  4096, 2048, 1024, 512, 256, 128, 64, -1,
                                                           12288, 6144, 3072, 1536, 768, 384, 192, 96};

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    void OnInitializeWindowSize(OpaqueCocoaWindow*) override {}
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The option boxes of the options record: what its 16-bit words hold.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    // Follows the host: a changed selection, part or part list shows the entry of the first
    // selected measure. Nothing while DoPlugIn runs.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;

    void ChangeWindowTitle(OpaqueCocoaWindow* window);
    void EnableDisable(OpaqueCocoaWindow* window);
    void CopyDocDataToDialog(OpaqueCocoaWindow* window, const TaviRegion& region);
    // Shows the current part's list; the entry that holds the region's first measure is selected
    // and shown. Answers whether one does.
    tbool CopyListDataFromDoc(OpaqueCocoaWindow* window, const TaviRegion& region);
    tbool CopyDocPrefsToDialog(OpaqueCocoaWindow* window, const TaviRegion& region);
    void CopyDataToDialog(OpaqueCocoaWindow* window, fourbyte duration, fourbyte width, twobyte first, twobyte last,
                          fourbyte scaling, twobyte region, twobyte shortestBeat, twobyte wholePiece);
    void CopyDialogFieldsToOpts(OpaqueCocoaWindow* window, PalvorinOpts& entry);
    // Whether the entry's measure boxes in use (neither the whole piece nor a linked region) name
    // a measure; the first that does not is refused with the range message.
    tbool EntryMeasuresHeld(OpaqueCocoaWindow* window) const;
    // Holds the scaling to 1.0-2.0 and the range to a linked region's; false (with an alert unless
    // quiet) when something had to be corrected.
    tbool ValidateSpacingOpts(OpaqueCocoaWindow* window, PalvorinOpts& entry, twobyte quiet, twobyte updateWindow);
    void AddDialogFieldsToList(OpaqueCocoaWindow* window);
    void CopyDialogToSelectedListItem(OpaqueCocoaWindow* window);
    void CopySelectedListItemToDialog(OpaqueCocoaWindow* window);
    void LinkToSelectedRegion(OpaqueCocoaWindow* window, twobyte enable);
    // Stores the shown entries, sorted, as the current part's list (in an undoable edit of its own).
    tbool CopyListDataToDoc(OpaqueCocoaWindow* window, twobyte quiet);
    void CopyOtherSettingsToDialog(OpaqueCocoaWindow* window);
    void OnGo(OpaqueCocoaWindow* window, bool& dismissed);
    void OnClose(OpaqueCocoaWindow* window, bool& dismissed);
    // The lists dialog; once confirmed its edits go into the document in one undoable edit
    // (TroskListsDlg.cpp).
    void OnEditLists(OpaqueCocoaWindow* window);
    tbool StoreListChanges(TroskListsDlg& dialog);

    // ---- Engine ----

    // The parameters of measure: the first entry of the option list (stored order) whose range
    // holds it, else the document's (keepDocumentValues then follows the options' mode word).
    twobyte GetOptsValuesForMeas(twobyte measure, fourbyte& duration, fourbyte& width, fourbyte& scaling,
                                 twobyte& keepDocumentValues) const;
    // The marker bits of the measure's expression assignments whose staff lies in the run's slots.
    ufourbyte GetMeasureFlags(twobyte measure, utwobyte system) const;
    // In a part, with the use-score-spacing or match-score-system marker: takes the score's width
    // and beat chart, or freezes the part's system like the score's. Answers non-zero when the
    // score's spacing was copied (the measure then stays out of every run).
    twobyte CopyItemsFromScore(twobyte measure, ufourbyte bits, utwobyte system) const;
    // Writes the run's parameters, runs the host's note spacing over region and puts back what the
    // command must not change (the score's spacing when in a part, mid-measure clefs).
    tbool SpaceRegionWithParameters(const TaviRegion& region) const;
    TroskClefMap CacheMidmeasureClefs(const TaviRegion& region) const;
    tbool RestoreMidmeasureClefs(const TaviRegion& region, const TroskClefMap& cache) const;
    // The staff-line adjustment for the line reference, and the rest-offset reduction.
    void SetUpLineOptions();
    void SetUpMusicCharsPrefs();
    // Whether the stored options of the plug-in's own item skip its window (menu enumeration).
    static bool IsDoSkipOpts();

    TroskConfig& Config() { return m_config; }
    const TroskConfig& Config() const { return m_config; }

private:
    // Closes the run before measure (spacing it up to measure - 1) and starts the next one.
    tbool CloseRun(twobyte measure, bool excluded, const TroskCurrentSettings& values, twobyte keepClefs);
    // Whether a part view is current.
    static bool InPart();
    // A store of the plug-in's document data that failed without saying why (the user refused the
    // data category, or the text could not be set) leaves a save error at where, so that the user
    // learns the data were not stored; an error pending already is kept. Answers 0.
    static tbool StoreFailed(const char* where);

    TaviVarStringUtf16 m_name;          // the plug-in's name (UTF-16)
    TaviRegion m_runRegion;             // the run being collected: measures of the work region
    TroskCurrentSettings m_current;     // the run's parameters
    twobyte m_keepClefs = 0;            // the run keeps mid-measure clefs
    TaviMusicSpacingPrefs m_spacing{0}; // the document's spacing options as loaded by DoPlugIn
    TaviLinesPrefs m_lines;             // the lines page as loaded by DoPlugIn
    TaviMusicCharsPrefs m_musicChars;   // the music-characters page as loaded by DoPlugIn
    // The option list of the run: the invocation's saved setting and the list assigned to the part
    // current when DoPlugIn starts (so that a run spaces with the list the window shows).
    DocStorePalvorinOptsPtr m_optionList{this, utwobyte(0), utwobyte(0)};
    twobyte m_insideDoPlugIn = 0;          // 1 while DoPlugIn runs (the window's tick waits)
    mutable bool m_movedSelection = false; // a run of this DoPlugIn set the host's selection

    // ---- Window state ----
    // Refills the list box's rows from the entries and selects row (0: none).
    void FillList(int row);
    void ShowScaling(OpaqueCocoaWindow* window, fourbyte scaling);
    fourbyte ReadScaling(OpaqueCocoaWindow* window) const;
    void SetRange(twobyte first, twobyte last);

    TaviRegion m_shownRegion;            // the selection last shown (its document and part)
    twobyte m_shownListID = -1;          // the list id shown for it; -1 at start
    std::vector<PalvorinOpts> m_entries; // the working copy of the shown list, one per row
    bool m_dirty = false;                // the working copy differs from the document
    TroskPalvorinList m_list{kList};
    TaviEditNumber m_duration{kDuration};
    TaviPopupListInt<int> m_durationPopup{kDurationPopup, kDurationCount, 0, kEDUValueArray, 1, -1};
    TaviCheckBox m_shortestBeat{kShortestBeat};
    TaviEditEVPUUnits m_width{kWidth};
    TaviEditMeasText m_first{kFirst};
    TaviEditMeasText m_last{kLast};
    TaviCheckBox m_linkRegion{kLinkRegion};
    TaviPopupMeasNumRegionsList m_regions{kRegionPopup};
    TaviCheckBox m_wholePiece{kWholePiece};
    TaviEditEVPUUnits m_lineReference{kLineReference};
    TaviEditEFIXUnits m_musicCharsReduction{kMusicCharsReduction};
    TaviCheckBox m_emptyMeasures{kEmptyMeasures};
    TaviCheckBox m_skipOptions{kSkipOptionsBox};
    TaviCheckBox m_closeAfterGo{kCloseAfterGo};
    TaviCheckBox m_keepClefsBox{kKeepClefs};
    TaviCheckBox m_ignoreGraceBox{kIgnoreGrace};
    TaviPopupPluginMenuItems m_menuItems{kMenuItems};
    TroskConfig m_config{}; // the options record
};
