// Percussion note definitions: what a note of a percussion staff looks like and where it sits,
// chosen by the note's percussion note code. The definitions of one percussion layout share the
// layout's number as their cmper and are told apart by incidence.
#pragma once

#include "host/percussion.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviPercussionNoteDef : public TaviOtherTemplate<EDTPercussionNoteDef2012, tag::PercussionNoteDef> {
public:
    // The incidence-th definition of a percussion layout; nothing loaded.
    explicit TaviPercussionNoteDef(utwobyte library, twobyte inci = 0);

    // Loads the layout's definition for code, walking its incidences in order; on failure the
    // wrapper is left not loaded and 0 answered.
    tbool LoadForCode(utwobyte code);

    // The staff position (steps from the top line) of notes of this kind.
    twobyte StaffPosition() const { return twobyte(staffPosition - kPercussionStaffPositionBias); }
};
