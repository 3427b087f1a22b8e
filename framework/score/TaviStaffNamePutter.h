// TaviStaffNamePutter: a staff that takes only its names from a serialized staff: the full and
// abbreviated name texts and their positions. Everything else of the blob is passed over and the
// staff keeps its own record, so that names can be pasted onto the staves of another document.
#pragma once

#include "score/TaviStaff.h"

class TaviStaffNamePutter : public TaviStaff {
public:
    // The plain staff of that id; nothing loaded.
    explicit TaviStaffNamePutter(utwobyte staff) : TaviStaff(staff, 0) {}

    // The staff keeps its loaded record: no field of the blob replaces it.
    void InitForPutSerialized() override {}
    // On a loaded staff: the names and name positions (fields 2-5) are taken as a staff takes
    // them; the record and the other dependents (1, 6-12) are accepted without effect. Other
    // fields, or a staff that is not loaded, answer 0.
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
};
