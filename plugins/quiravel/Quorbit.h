// Quorbit: the trill-to parentheses tool.
//
// A modeless plug-in for trills that end on a grace note. Every grace note of one chosen duration
// in the selection loses its stem (and its beams when shorter than a quarter), gets two
// parenthesis articulations around its noteheads in place of those placed before, and is moved
// right of its main note. Afterwards the grace entries of that duration are aligned, per measure
// and staff position, to the rightmost of them in every layer, and a marker that keeps the note
// spacing off those grace notes can be placed in each measure touched. The parenthesis
// definitions in use are remembered in the document itself.
#pragma once

#include "QuorbitConfig.h"
#include "QuorbitControls.h"

#include "markings/TaviFont.h"
#include "runtime/TaviEditEVPUUnits.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"

#include "runtime/TaviException.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <compare>
#include <map>
#include <vector>

class Quorbit;
class TaviEntryMetrics;
class TaviEntryPtr;

// The error of a parenthesis definition that could be neither found nor made: its message (a
// printf format) shows the character asked for.
class QuorbitNoArticulation : public TaviException {
public:
    QuorbitNoArticulation(fourbyte messageID, eUniChar32 character);
    twobyte ShowDescription() const override;
    TaviException* clone() const override { return new QuorbitNoArticulation(*this); }
    fourbyte MessageID() const { return m_messageID; }
    eUniChar32 Character() const { return m_character; }

private:
    fourbyte m_messageID;
    eUniChar32 m_character;
};

// The document record: the definitions in use and the parenthesis offsets they were placed with
// (12 bytes, setting id 22100, keyed by the saved setting's serial).
struct QuorbitDocStore {
    static constexpr twobyte kSettingID = 22100;
    static constexpr unsigned long kBytes = 12;

    // Bytes read of the record under the run's key, else (for a saved setting) under key 0; the
    // numbers read are validated.
    static unsigned long GetFromDoc(Quorbit& plugIn, twobyte (&record)[6]);
    // The same, handing out the numbers and, for a full record, the offsets into the options.
    static unsigned long GetFromDoc(Quorbit& plugIn, twobyte* left, twobyte* right, QuorbitConfig& config);
    static tbool PutToDoc(Quorbit& plugIn, twobyte left, twobyte right, const QuorbitConfig& config);
    // A number whose definition does not load or is not fully manual becomes 0.
    static void ValidateArtic(twobyte& number);
};

class QuorbitBase : public TaviModeless {
public:
    QuorbitBase(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char* name,
                const eUniChar16* title);
};

class Quorbit : public QuorbitBase {
public:
    static constexpr twobyte kBaseID = 22100;
    static constexpr twobyte kDescriptionID = 22101;
    static constexpr fourbyte kCannotStoreDefinitionID = 22102;
    static constexpr fourbyte kMakeManualQuestionID = 22105;
    static constexpr fourbyte kNoIdenticalDefinitionID = 22109;
    // Marker bit of the skip marker honoured on main notes.
    static constexpr ufourbyte kSkipMarker = 0x0080;

    // The key of the point map: a music point ordered field by field.
    struct PointKey {
        utwobyte list;
        twobyte slot;
        twobyte measure;
        fourbyte position;
        auto operator<=>(const PointKey&) const = default;
    };

    // name: the plug-in's localized name (UTF-8), the window's title and position key.
    Quorbit(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override;
    void* ConfigData() override { return m_config.GetPtr(); }
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    twobyte ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte* continueAfter,
                         utwobyte system) override;
    twobyte DoPlugIn(EREGION*, EREGION*) override { return DoQuiravel(); }
    twobyte SupportsSkipOptions() const override { return 1; }
    twobyte DoShowProgress() const override { return 1; }
    twobyte DoEndFinaleEdit() const override { return 1; }
    twobyte DoCheckAutoUpdateLayout() const override { return 0; }
    twobyte DoAllDocuments() override { return 0; }
    twobyte DoAllParts() const override { return 0; }
    twobyte IncludeScore() const override { return 0; }
    twobyte RequiresScoreView() const override { return 0; }
    twobyte ThisDocRequiresUpdateLayout(twobyte) const override { return 0; }
    // Window items.
    static constexpr twobyte kGo = 1, kClose = 2, kDuration = 4, kDurationPopup = 5, kLeftLink = 6, kLeftValue = 7,
                             kLeftChar = 9, kLeftH = 11, kLeftV = 13, kRightLink = 14, kRightValue = 15,
                             kRightChar = 17, kRightH = 19, kRightV = 21, kFontButton = 22, kFontText = 23, kGap = 25,
                             kExtraGap = 27, kClearNoteheads = 28, kClearNoteFlag = 29, kRepositionOnly = 30,
                             kSaveSettings = 31, kPlaceMarker = 32, kAlsoRestMains = 33;
    static constexpr fourbyte kPickerEditID = 22103;
    static constexpr fourbyte kNotLoadedID = 22104;
    static constexpr fourbyte kMakeManualEditID = 22106;
    static constexpr fourbyte kDismissEditID = 22110;

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    void OnInitializeWindowSize(OpaqueCocoaWindow*) override {}
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The duration and the lengths: what their options words hold.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    void OnSelectionChanged(OpaqueCocoaWindow* window) override;
    void EnableDisable(OpaqueCocoaWindow* window);
    void OnGo(OpaqueCocoaWindow* window, bool& dismissed);
    // Close keeps the options and, in the current document, the linked marks' record.
    void StoreOnClose(OpaqueCocoaWindow* window) override;
    void OnSelectFont(OpaqueCocoaWindow* window);
    // Unlinks a linked button; otherwise links the definition the user picks (made fully manual
    // when the user agrees). Answers whether the button changed.
    tbool SelectArticulationMark(QuorbitLinkUnlinkButton& button, twobyte& shown, TaviEditUnicodeChar& character);

    twobyte DoQuiravel();
    tbool GetArticulationFor(eUniChar32 character, twobyte& number) const;
    tbool RemoveExistingParens(TaviEntryPtr& entry) const;
    tbool AddNewParens(TaviEntryPtr& entry, const TaviEntryMetrics& metrics, fourbyte left, fourbyte right,
                       fourbyte vertical) const;
    tbool ProcessNoteReports(TaviEntryPtr& entry, twobyte& changed, const TaviEntryMetrics& metrics) const;
    tbool DoAlignment();
    void SetDefaultFontName();

    QuorbitConfig& Config() { return m_config.Fixed(); }
    const QuorbitConfig& Config() const { return m_config.Fixed(); }
    QuorbitConfigHolder& Holder() { return m_config; }
    twobyte& LeftNumber() { return m_left; }
    twobyte& RightNumber() { return m_right; }
    utwobyte MarkerNumber() const { return m_marker; }
    const std::map<PointKey, fourbyte>& PointMap() const { return m_points; }
    twobyte Cancelled() const { return m_cancel; }

private:
    // Steps 3 to 12 of the walk for a grace entry that qualifies; moves says whether it is moved.
    tbool TreatGraceEntry(TaviEntryPtr& entry, const TaviEntryPtr& main, bool moves, twobyte* changed);
    // One pass of the alignment over one point; false when a frame could not be saved.
    tbool AlignPoint(twobyte pass, const PointKey& key, fourbyte& value);
    tbool AlignFrame(twobyte pass, twobyte staff, const PointKey& key, twobyte layer, fourbyte& value);
    // Reads the document record back into the numbers and the options.
    void ReadDocStore();

    QuorbitConfigHolder m_config;          // the options with the font name behind them
    twobyte m_left = 0;                    // left parenthesis definition (0 none)
    twobyte m_right = 0;                   // right parenthesis definition (0 none)
    utwobyte m_marker = 0;                 // marker definition of this run (0 none)
    std::map<PointKey, fourbyte> m_points; // main-entry points of moved grace entries
    TaviVarStringUtf16 m_name;             // localized plug-in name

    // ---- The window ----
    void ShowLengths();
    // The length edits in item order: left offsets, right offsets, gap, extra gap.
    std::array<TaviEditEVPUUnits*, 6> Lengths();
    TaviCheckBox& CheckBoxOf(long item);
    void SetUpWorkingFont();

    static constexpr twobyte kDurationCount = 5;
    static constexpr twobyte kDurations[kDurationCount] = {8192, 4096, 2048, 1024, 512};
    TaviEditNumber m_duration{kDuration};
    TaviPopupListInt<twobyte> m_durationPopup{kDurationPopup, kDurationCount, 0, kDurations, 0, 0};
    QuorbitLinkUnlinkButton m_leftLink{kLeftLink, kLeftValue};
    QuorbitLinkUnlinkButton m_rightLink{kRightLink, kRightValue};
    TaviEditUnicodeChar m_leftChar{kLeftChar, true};
    TaviEditUnicodeChar m_rightChar{kRightChar, true};
    // Each length keeps its value in EVPU, so that another measurement unit shows the same length.
    TaviEditEVPUUnits m_leftH{kLeftH};
    TaviEditEVPUUnits m_leftV{kLeftV};
    TaviEditEVPUUnits m_rightH{kRightH};
    TaviEditEVPUUnits m_rightV{kRightV};
    TaviEditEVPUUnits m_gap{kGap};
    TaviEditEVPUUnits m_extraGap{kExtraGap};
    TaviCheckBox m_clearNoteheads{kClearNoteheads};
    TaviCheckBox m_clearNoteFlag{kClearNoteFlag};
    TaviCheckBox m_repositionOnly{kRepositionOnly};
    TaviCheckBox m_placeMarker{kPlaceMarker};
    TaviCheckBox m_alsoRestMains{kAlsoRestMains};
    TaviFont m_font{0};                                  // font of new definitions
    eUniChar16 m_fontName[TaviDoc::kFontNameUnits] = {}; // its name; empty at construction
    twobyte m_shownLeft = 0;                             // what the link buttons show
    twobyte m_shownRight = 0;
    twobyte m_lastDocument = 0; // the document last seen by the window
};
