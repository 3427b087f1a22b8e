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

#include "runtime/TaviException.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

#include <compare>
#include <map>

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
    // The window and its controls come with their own work; none is handled here.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;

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
};
