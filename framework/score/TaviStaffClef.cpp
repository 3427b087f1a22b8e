// TaviStaff: the clef in force on the staff at its point of the score. Kept apart so that the rest of
// the staff (TaviStaff.cpp) does not depend on the clef records.
#include "score/TaviClef.h"
#include "score/TaviStaff.h"

#include "runtime/TaviException.h"

twobyte TaviStaff::CurrClef(utwobyte* flags) const {
    if (flags) *flags = 0;
    twobyte clef = 0;
    if (HasTransposingClef(&clef)) return clef;
    // The change is read in the staff's document (it binds the document current when made).
    const TaviDocSwitch inDocument(*this);
    TaviClefChange change(nullptr, nullptr, StaffID(), measure, -1);
    if (!change.LoadEffectiveAt(position)) {
        TaviAppError("eClef TaviStaff::CurrClef(FLAG_16 *const) const", "LoadEffectiveAt() failed to find a clef.")
            .Raise();
        return 0;
    }
    if (flags) *flags = change.flags;
    return change.clef;
}
