// TaviEditRange: the numbers an edit box of a dialog may hold, and the check that refuses a box
// holding another number before the dialog stores what it shows (a number beyond an option's
// field would otherwise be cut or wrapped round and stored unseen).
#pragma once

#include "host/types.h"

#include <span>

struct TaviEditRange {
    // The range message: "... from %s to %s." with the two ends.
    static constexpr fourbyte kMessageID = 20060;

    long item = 0;        // the edit box
    fourbyte low = 0;     // the smallest number it may hold (a length: in EVPU)
    fourbyte high = 0;    // the largest
    bool length = false;  // a length in EVPU shown in the document's unit; else a whole number
    bool measure = false; // a measure named by its text (TaviEditMeasText); a text naming none is refused

    // The box's number as the dialog reads it: a whole number cut toward zero, a length rounded
    // to EVPU with halves away from zero; 0 when the box holds no number. A measure box: the
    // measure its text names, not a number when it names none.
    double Read(OpaqueCocoaWindow* window) const;
    bool Holds(OpaqueCocoaWindow* window) const;

    // Whether every box of ranges holds a number within its range. The first one that does not
    // is refused: the range message, its ends in the box's unit, is shown over window and the box
    // takes the focus; the answer is false and the caller stores nothing.
    static tbool AllHeld(OpaqueCocoaWindow* window, std::span<const TaviEditRange> ranges);
};
