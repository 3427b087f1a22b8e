/*
 * Steps to the next fret instrument by way of its companion records, and stores shape-note records
 * at keys fixed by their owner and note value.
 */
#include "score/TaviFretInstrument.h"

#include "runtime/TaviException.h"

namespace {

using TaviFretInstrumentInci = TaviOtherTemplate<EDTFretInstrumentInci, tag::FretInstrumentInci>;

template <class T> const char* CreateWhere();
template <> const char* CreateWhere<EDTShapeNotes2012>() {
    return "virtual tbool TaviShapeNotesBase<EDTShapeNotes2012>::Create() [EDTStruct = EDTShapeNotes2012]";
}
template <> const char* CreateWhere<EDTShapeNoteAttributes>() {
    return "virtual tbool TaviShapeNotesBase<EDTShapeNoteAttributes>::Create() [EDTStruct = EDTShapeNoteAttributes]";
}

} // namespace

tbool TaviFretInstrument::LoadNext() {
    TaviFretInstrumentInci step(cmper1, 0);
    // One id can have several companion records: from id 5, records 5, 5, 7 lead to instrument 7.
    while (step.LoadNext())
        if (step.GetCmper1() != cmper1) {
            cmper1 = step.GetCmper1();
            Init(0);
            return Load();
        }
    Init(-1);
    return 0;
}

template <class T> tbool TaviShapeNotesBase<T>::Create() {
    if (this->cmper1 == TaviEnigmaData::kNewRecord)
        return TaviCreateEDataFailed(CreateWhere<T>(), this->GetTag()).Raise();
    // Written under the fixed numbers: over the stored record, or created at that key.
    TaviShapeNotesBase probe(*this);
    // Loading into a copy tests whether the key is stored without overwriting the new values held
    // in this record.
    probe.SetLoaded(0);
    if (!probe.Load()) return TaviDetailTemplate<T, 0>::Create();
    this->SetLoaded(1);
    return this->Save();
}

// The template's Create is defined only here, so each record type used elsewhere needs its
// instantiation.
template class TaviShapeNotesBase<EDTShapeNotes2012>;
template class TaviShapeNotesBase<EDTShapeNoteAttributes>;
