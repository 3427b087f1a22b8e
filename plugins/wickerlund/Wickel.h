// Wickel: the beam selection command.
//
// One command without a dialog: the selected entries shorter than a quarter note are beamed
// together, layer by layer and voice by voice, and the beam stops where the selection stops. The
// command works entirely through the framework's entry walk by setting or clearing each entry's
// beam-start flag (kEntryBeamStart: a new beam group starts at the entry).
#pragma once

#include "runtime/Tavi.h"
#include "runtime/TaviVarString.h"
#include "score/TaviRegion.h"

class TaviEntryPtr;

class Wickel : public Tavi {
public:
    // An entry of at most this notated duration (EDU) is beamed; a quarter (1024) is not.
    static constexpr twobyte kLongestBeamedDuration = 1023;

    Wickel(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex);

    // The command keeps no options record.
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override;

    // Nothing selected: nothing is done and 0 answered; else one entry walk over the selection.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    // Starts each document with fresh frame tracking and the region being walked as selection.
    twobyte ProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff, twobyte showMeasure,
                            twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask, twobyte skipCoveredMeasures,
                            twobyte& continueFlag) override;
    twobyte ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte* continueAfter,
                         utwobyte system) override;

private:
    // A new frame (another staff or layer) starts a beam in both voices.
    void NoteFrame(const EXTGF2005a& frame);
    // Sets the entry's beam-start flag, or clears it when the entry continues the beam.
    void SetBeamStart(const TaviEntryPtr& entry, bool start) const;
    static bool IsBeamed(const TaviEntryPtr& entry);
    // The next short entry of the entry's voice starts a beam when it lies after the selection.
    void EndBeamAtSelection(const TaviEntryPtr& entry) const;

    twobyte m_lastStaff = 0;          // staff of the frame last seen; 0 before the first
    twobyte m_lastLayer = -1;         // layer (0-based) of the frame last seen; -1 before the first
    twobyte m_voice1StartPending = 0; // the next short voice-1 entry starts a beam
    twobyte m_voice2StartPending = 0; // the next short voice-2 entry starts a beam
    TaviRegion m_selection;           // the region being walked, in the document being walked
    TaviVarStringUtf16 m_name;        // localized plug-in name (string of the base id)
};
