// OmbricEarlierShapes: the smart shapes a tie command finds in the document when it starts,
// looked up by where they begin.
//
// A tie command replaces the shape an earlier run left for the same tie. Only shapes that were
// there before the run are in the index: a shape the running command made belongs to another
// note or layer and is never taken for an earlier one. A measure's shape records are read the
// first time a shape is looked up there, so a run reads only the measures its shapes start in,
// each once, however many shapes the document holds elsewhere.
#pragma once

#include "host/types.h"

#include <compare>
#include <map>
#include <set>

class TaviSmartShape;

class OmbricEarlierShapes {
public:
    // Deletes one earlier shape that is the same as shape, which is about to be made: the same
    // type, the same ends (staff, measure and position at each end) and the same vertical offsets
    // at both ends. A shape with other vertical offsets is the user's own and stays. 0 when the
    // delete failed (its error pending; a failure without one leaves a delete error with where).
    tbool RemoveSameAs(const TaviSmartShape& shape, const char* where);

private:
    // Where a shape begins: its left end.
    struct Start {
        twobyte staff = 0;
        twobyte measure = 0;
        fourbyte position = 0; // global EDU
        auto operator<=>(const Start&) const = default;
    };
    // Indexes the shapes that begin in measure of the current document (once per measure).
    void ReadMeasure(twobyte measure);

    twobyte m_document = 0; // the document indexed
    std::set<twobyte> m_measuresRead;
    std::multimap<Start, utwobyte> m_shapes; // shape numbers by their left end
};
