// TaviEntryPtr: questions about the entry's articulations.
#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"

tbool TaviEntryPtr::HasStemLengthChangingArticulation() const {
    if (!TaviArticulation::HostKnowsStemLengths()) return 0;
    TaviArticulation articulation(*this, 0);
    // Incidences are outside input: the walk stops at the largest incidence a key can have.
    for (twobyte incidence = 0; incidence < 0x7FFF && articulation.LoadInci(incidence); ++incidence)
        if (articulation.ChangesStemLength()) return 1;
    return 0;
}
