// TaviStaff: the tab instrument and the shape-note records of a staff.
#include "score/TaviStaff.h"

TaviEnigmaData& TaviStaff::ShapeNote(twobyte value) {
    switch (value) {
    case 0:
        return doubleWholeShape;
    case 1:
        return wholeShape;
    case 2:
        return halfShape;
    default:
        return quarterShape;
    }
}

tbool TaviStaff::GetTabInstrument() {
    if (!(staffFlags & kStaffTab) || fretInstID == 0) return 1;
    // The key is set before Init and Load, so the record read is the one fretInstID names now,
    // whatever instrument the object held before.
    tabInstrument.SetCmper1(fretInstID);
    tabInstrument.Init(0);
    return tabInstrument.Load();
}

tbool TaviStaff::SaveTabInstrument() {
    if (!(staffFlags & kStaffTab)) {
        fretInstID = 0;
        return 1;
    }
    if (!tabInstrument.Commit()) return 0;
    if (tabInstrument.IsLoaded()) {
        fretInstID = tabInstrument.GetCmper1();
        return 1;
    }
    // No instrument stored: the staff is no tab staff and refers to none.
    staffFlags &= utwobyte(~kStaffTab);
    fretInstID = 0;
    return 1;
}

tbool TaviStaff::LoadNoteShapes() {
    if (shapesLoaded) return 1;
    // Set before the flag test and the loads, so a skipped or failed read is not repeated and
    // SaveNoteShapes treats the shapes as read either way.
    shapesLoaded = 1;
    if (!(staffFlags & kStaffCustomShapeNotes)) return 1;
    bool all = true;
    for (twobyte value = 0; value < 4; ++value) {
        ShapeNote(value).Init(0);
        if (!ShapeNote(value).Load()) all = false;
    }
    return all ? 1 : 0;
}

tbool TaviStaff::SaveNoteShapes() {
    if (!shapesLoaded) return 1;
    // Shapes read while the flag was still set remain loaded, so clearing the flag and then saving
    // deletes them.
    if (!(staffFlags & kStaffCustomShapeNotes)) return DeleteNoteShapes();
    bool anyStored = false;
    for (twobyte value = 0; value < 4; ++value) {
        if (!ShapeNote(value).Commit()) return 0;
        if (ShapeNote(value).IsLoaded()) anyStored = true;
    }
    if (!anyStored) {
        staffFlags &= utwobyte(~kStaffCustomShapeNotes);
        Save();
    }
    return 1;
}

tbool TaviStaff::DeleteNoteShapes() {
    // Reads the shapes first if that has not happened yet, since only loaded ones are deleted
    // below; one failed delete does not stop the others.
    LoadNoteShapes();
    bool all = true;
    for (twobyte value = 0; value < 4; ++value)
        if (ShapeNote(value).IsLoaded() && !ShapeNote(value).Delete()) all = false;
    return all ? 1 : 0;
}
