// Fenric: the tuplet positioner.
//
// A modeless plug-in. Its apply action walks the selection staff by staff. For each staff it may
// first gather one common vertical position for the staff's tuplets (innermost, outermost or a
// running average, tuplets below apart when asked), then place each tuplet at that position, at a
// fixed distance from the staff, or automatically beside its noteheads or stems with clearances
// and a limited slope; further options set the tuplet's horizontal values, offsets and flags.
// Only tuplets in the older record layout are changed; the first newer one raises an alert once
// per window. Errors never throw: they go into the pending-error slot and are shown.
#pragma once

#include "FenricConfig.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTuplet.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

class TaviMassEditProgress;
class TaviStaff;

// Two questions on a tuplet record that only this plug-in asks.
namespace FenricTuplet {
// The words of the record's host-owned area (+20 .. +27), by record offset.
twobyte Word(const TaviTuplet& tuplet, int offset);
void SetWord(TaviTuplet& tuplet, int offset, twobyte value);
} // namespace FenricTuplet

class Fenric : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 20400;
    static constexpr twobyte kWholeDocAlertID = 20402;
    static constexpr twobyte kNewerLayoutAlertID = 20409;
    static constexpr twobyte kDescriptionID = 20410;

    // The record offsets of the host-owned words the options write.
    static constexpr int kPairFirst = 20;
    static constexpr int kStartValue = 22;
    static constexpr int kPairSecond = 24;
    static constexpr int kEndValue = 26;
    // Bit of the first flag word set by the set-and-flag mode of the start and end values.
    static constexpr twobyte kStartEndFlag = 0x0002;
    // Any part of the tuplet is shown.
    static constexpr utwobyte kAnyPartShown = 0x300F;
    static constexpr utwobyte kStemSideFlag = 0x8000;

    // Window items (the others are named in FenricWindow.cpp).
    static constexpr long kApply = 1;
    static constexpr long kClose = 2;
    static constexpr long kStartEndMode = 10;
    static constexpr long kAutomatic = 25;
    static constexpr long kCommon = 26;
    static constexpr long kInnermost = 27;
    static constexpr long kOutermost = 28;
    static constexpr long kFixedDistanceRadio = 30;
    static constexpr long kFixedDistanceBox = 31;
    static constexpr long kUnderOwnPosition = 32;
    static constexpr long kSaveSettings = 40;
    // The popup entry of the reset mode, which greys the start and end values.
    static constexpr twobyte kResetMode = 3;
    // Captions of the innermost and outermost radios with and without a separate position below.
    static constexpr twobyte kInnermostBothID = 20403;
    static constexpr twobyte kInnermostOneID = 20404;
    static constexpr twobyte kOutermostBothID = 20405;
    static constexpr twobyte kOutermostOneID = 20406;
    // The seven distance boxes, in the order of their remembered values.
    static constexpr int kDistanceBoxCount = 7;

    enum enumPROCESSING_PASS : twobyte { kGatherPass = 0, kChangePass = 1 };

    // name: the plug-in's localized name (UTF-8).
    Fenric(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    // DoPluginOnDocument on the work region.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    twobyte GetWholeDocAlertID() const override { return kWholeDocAlertID; }
    // The current document only (linked parts are not walked either).
    twobyte DoAllDocuments() override { return 0; }

    // ---- The window (FenricWindow.cpp) ----

    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // Apply takes the window into the options and runs the apply action (closing the window after
    // it when the options say so); Close takes them and closes the window; the other items keep
    // the window's choices consistent. Labels and unknown items are not handled.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // Every control into its word; nothing without a window.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // The remembered EVPU value of a distance box; any other item is an application error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    // The distance boxes in use (what their words hold): all but the start and end values in the
    // reset mode.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // The start and end values are greyed while the popup shows the reset mode.
    void EnableDisable(OpaqueCocoaWindow* window);
    // The captions of the innermost and outermost radios follow the separate-position box.
    void SetContextualText(OpaqueCocoaWindow* window);
    // Selects the common-position radio item (27-30), common position and vertical positioning.
    void SetAlignRadioButtons(OpaqueCocoaWindow* window, long item);

    // ---- The work ----

    // Per staff slot of region: the gathering pass when a common position is gathered, then the
    // changing pass; the first failure stops and the mass edit is ended as stopped.
    tbool DoPluginOnDocument(const EREGION& region);
    // One pass over the tuplets of one staff slot of region; progress may be null.
    tbool ProcessEntries(const EREGION& region, twobyte slot, enumPROCESSING_PASS pass, TaviMassEditProgress* progress);
    // Gathers the tuplet's position into the staff's running position.
    tbool CalculateTupletPosition(const TaviTuplet& tuplet);
    // Changes the tuplet of entry as the options say and commits it when it changed.
    tbool ProcessTuplet(TaviTuplet& tuplet, TaviEntryPtr& entry);
    // Places the tuplet beside the noteheads or stems of its entries, with slope and clearances.
    void AutoPositionTuplet(TaviTuplet& tuplet, const TaviEntryPtr& entry, twobyte direction);

    // The largest rise (EVPU) that a bracket of width EVPU may have at degrees of slope, to the
    // nearest whole EVPU; the angle (whole degrees) of a rise over width.
    static fourbyte LargestRise(twobyte degrees, fourbyte width);
    static fourbyte SlopeAngle(fourbyte rise, fourbyte width);

    // ---- Side positions (EVPU) ----

    fourbyte GetRawNoteSidePos(twobyte staffPos, twobyte stemSign) const;
    fourbyte GetClosestNoteStaffPos(const TaviStaff& staff, twobyte direction) const;
    fourbyte GetPrefNoteSidePos(const TaviTuplet& tuplet, const TaviEntryPtr& entry, const TaviStaff& staff,
                                twobyte direction) const;
    fourbyte GetRawStemSidePos(const TaviEntryPtr& entry, twobyte direction) const;
    fourbyte GetClosestStemStaffPos(const TaviStaff& staff, twobyte direction) const;
    fourbyte GetPrefStemSidePos(const TaviEntryPtr& entry, const TaviStaff& staff, twobyte direction) const;

    FenricConfig& Config() { return m_config; }
    const FenricConfig& Config() const { return m_config; }
    twobyte OverPos() const { return m_overPos; }
    twobyte UnderPos() const { return m_underPos; }
    twobyte OverCount() const { return m_overCount; }
    twobyte UnderCount() const { return m_underCount; }
    twobyte TupletAlertShown() const { return m_tupletAlertShown; }

private:
    // Whether the options take this tuplet (side, long last entry, rest at the end).
    bool TupletQualifies(const TaviTuplet& tuplet) const;
    // The first tuplet of an entry that is not changed: the alert once, then skipped.
    void NoteNewerLayout();
    // The tuplets of one entry; false stops the pass.
    tbool ProcessEntryTuplets(TaviEntryPtr& entry, enumPROCESSING_PASS pass);
    // The frame's entries that lie in region and carry tuplets.
    tbool ProcessFrame(const EREGION& region, const TaviTGFPtr& frame, enumPROCESSING_PASS pass);
    // Steps 1 to 4 of the change of a tuplet; each answers whether it changed the tuplet.
    // over: whether the tuplet stood above its notes before the change began.
    bool PlaceVertically(TaviTuplet& tuplet, const TaviEntryPtr& entry, twobyte direction, bool over);
    bool SetOffsetsAndPair(TaviTuplet& tuplet, twobyte direction, bool over);
    bool SetStartAndEnd(TaviTuplet& tuplet);
    bool SetFormatAndBracket(TaviTuplet& tuplet, const TaviEntryPtr& entry, twobyte h0);
    bool CorrectStemSide(TaviTuplet& tuplet, twobyte h0, twobyte h1);
    // The automatic-position radio: the sub-dialog; cancelling it reselects the earlier choice.
    void ChooseAutomatic(OpaqueCocoaWindow* window);
    // Radios 27-30 and the fixed-distance box.
    void ChooseCommonMode(OpaqueCocoaWindow* window, long item);
    // The popup of the start and end values' mode.
    void ChooseStartEndMode(OpaqueCocoaWindow* window);

    // The common-position target of a tuplet for word 50 = 1.
    fourbyte CommonTarget(bool over, const TaviStaff& staff) const;
    // The slope step of the automatic placement.
    void AutoSlope(TaviTuplet& tuplet, const TaviEntryPtr& entry, const TaviStaff& staff, twobyte direction,
                   bool stemSide);
    // The staff clearance step of the automatic placement.
    void AutoStaffClearance(TaviTuplet& tuplet, const TaviStaff& staff, twobyte direction, bool stemSide);

    FenricConfig m_config{};   // the options
    TaviVarStringUtf16 m_name; // localized plug-in name (string of the base id)
    twobyte m_overPos = 0;     // running common position above (EVPU)
    twobyte m_underPos = 0;    // running common position below (EVPU)
    twobyte m_overCount = 0;   // tuplets gathered into it
    twobyte m_underCount = 0;
    twobyte m_tupletAlertShown = 0;               // the newer-layout alert was shown (once per window)
    int m_distanceValues[kDistanceBoxCount] = {}; // EVPU values of the distance boxes
    bool m_inAutoPosDialog = false;               // the sub-dialog is being shown
};
