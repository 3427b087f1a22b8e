/*
 * Runs host calls for one document, whichever document the host has current. That current document
 * is state shared by all these functions: the queries hold a TaviDocSwitch, which puts it back on
 * return, while starting an edit leaves this document current and hands the earlier id to the
 * caller. An edit runs from StartFinaleEdit or a successful TryStartFinaleEdit, through the
 * changes, to EndFinaleEdit, whose two-argument form takes the kept id and restores it.
 */
#include "score/TaviDoc.h"

#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <vector>

TaviDoc TaviDoc::Current() {
    return TaviDoc(FX_GetCurrentEnigmaDocument(kHostInterfaceVersion));
}

twobyte TaviDoc::SetFinaleToThisDocument() const {
    const twobyte previous = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    if (previous != documentID) FX_SetCurrentEnigmaDocument(documentID, kHostInterfaceVersion);
    return previous;
}

tbool TaviDoc::SetToNext() {
    documentID = FX_GetNextEnigmaDocument(documentID, kHostInterfaceVersion);
    if (documentID > 0) return 1;
    // Zero is also where a walk begins, so one more call after the end asks the host from the
    // start again.
    documentID = 0;
    return 0;
}

std::set<twobyte> TaviDoc::OpenDocuments() {
    std::set<twobyte> documents;
    TaviDoc walker;
    while (walker.SetToNext())
        documents.insert(walker.GetDocumentID());
    return documents;
}

tbool TaviDoc::AreMultipleDocsOpen() {
    TaviDoc walker;
    // Two steps settle the question without a full count: with one document open the first answers
    // 1 and the second 0.
    return walker.SetToNext() && walker.SetToNext() ? 1 : 0;
}

twobyte TaviDoc::StartFinaleEdit(const eUniChar16* text) const {
    const twobyte previous = SetFinaleToThisDocument();
    FX_StartFinaleEdit_UTF16(text, kHostInterfaceVersion);
    return previous;
}

namespace {

// An edit's name from a framework string (at most 512 characters).
struct EditName {
    explicit EditName(fourbyte stringID) {
        TaviUtil::ZEPH_GetUtf16StringFromID(text, sizeof text / sizeof text[0], stringID);
    }
    eUniChar16 text[513];
};

} // namespace

twobyte TaviDoc::StartFinaleEdit(fourbyte stringID) const {
    // The temporary EditName lives until the whole call has returned, so the pointer to its text
    // stays valid while the host reads it.
    return StartFinaleEdit(EditName(stringID).text);
}

tbool TaviDoc::TryStartFinaleEdit(const eUniChar16* text, twobyte& previous) const {
    previous = SetFinaleToThisDocument();
    // Opened while another document stayed current, the edit would be that document's.
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == documentID &&
        FX_StartFinaleEdit_UTF16(text, kHostInterfaceVersion))
        return 1;
    TaviAppError("TaviDoc::StartFinaleEdit", "The edit could not be started.").Raise();
    TaviDoc(previous).SetFinaleToThisDocument();
    return 0;
}

tbool TaviDoc::TryStartFinaleEdit(fourbyte stringID, twobyte& previous) const {
    return TryStartFinaleEdit(EditName(stringID).text, previous);
}

tbool TaviDoc::EndFinaleEdit(tbool commit) const {
    SetFinaleToThisDocument();
    const bool errorPending = Tavi::ErrorPending();
    if (commit && !errorPending) {
        FX_EndFinaleEdit(kHostInterfaceVersion);
        return 1;
    }
    FX_CancelFinaleEdit(kHostInterfaceVersion);
    return 0;
}

tbool TaviDoc::EndFinaleEdit(tbool commit, twobyte documentToRestore) const {
    const tbool committed = EndFinaleEdit(commit);
    // The redraw comes before the restore because the host acts on its current document, which
    // must still be this one.
    if (committed && documentToRestore != documentID) FX_RedrawMusic(nullptr, kHostInterfaceVersion);
    TaviDoc(documentToRestore).SetFinaleToThisDocument();
    return committed;
}

twobyte TaviDoc::SlotToInst(twobyte slot, utwobyte list) const {
    const TaviDocSwitch here(*this);
    return FX_SlotToInst(slot, list, kHostInterfaceVersion);
}

twobyte TaviDoc::InstToSlot(twobyte staff, utwobyte list) const {
    const TaviDocSwitch here(*this);
    return FX_InstToSlot(staff, list, kHostInterfaceVersion);
}

fourbyte TaviDoc::GetMeasureDuration(twobyte staff, twobyte measure) const {
    const TaviDocSwitch here(*this);
    return FX_GetMeasureDuration(staff, measure, kHostInterfaceVersion);
}

void TaviDoc::GetEffectiveSelRegion(EREGION& region) const {
    const TaviDocSwitch here(*this);
    EREGION whole{};
    // Only region is used; whole just receives the call's second result. When the host answers 0,
    // region is filled with the document's full extent instead.
    if (!FX_GetCurERegions(&region, &whole, kHostInterfaceVersion)) TaviUtil::ZEPH_GetDocRegion(region);
}

twobyte TaviDoc::LastMeas() const {
    const TaviDocSwitch here(*this);
    EREGION region{};
    TaviUtil::ZEPH_GetDocRegion(region);
    return region.end.meas;
}

eUniChar16* TaviDoc::DocumentDescription(eUniChar16* buffer, uint64_t size, const char* fallback,
                                         twobyte noFallback) const {
    return TaviUtil::ZEPH_GetDocumentName(documentID, buffer, size, fallback, noFallback);
}

void TaviDoc::DocumentDescription(TaviVarStringUtf16& description) const {
    // 1024 characters and the terminator; the zero fill keeps the text empty if no name is
    // written.
    std::vector<eUniChar16> name(1025, 0);
    DocumentDescription(name.data(), name.size(), nullptr, 1);
    description.Cpy(name.data());
}
