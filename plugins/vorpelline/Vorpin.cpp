// Vorpin: options, undo text, the apply action and the copies and deletions of page texts over
// the chosen documents and views.
#include "Vorpin.h"

#include "host/functions.h"
#include "markings/TaviPageText.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Units of the undo text of one document's edit.
constexpr size_t kUndoUnits = 256;
// Highest page number the host holds.
constexpr fourbyte kMaxPage = 0x7FFF;
// Walks over open documents and over the views of a document stop after this many steps.
constexpr int kMaxWalk = 0x7FFF;

// The view current in the host now (with its document).
TaviPartView CurrentView() {
    return TaviPartView(FX_GetCurrentPartID(kVersion));
}

// Makes view current again when its document is still open.
void Restore(const TaviPartView& view) {
    if (view.GetDocument().GetDocumentID() > 0) view.MakeCurrentInFinale();
}

} // namespace

Vorpin::Vorpin(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 1),
      m_name(name, 0) {}

const eUniChar16* Vorpin::PlugInName() {
    return m_name.GetText();
}

// ---- Options ----

void Vorpin::ReadConfig() {
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    m_config.CompleteFromStored(stored);
}

void Vorpin::WriteConfig() {
    m_config.recordSize = int16_t(sizeof m_config);
    PutSettings(PlugInName());
}

twobyte Vorpin::DoAllDocuments() {
    return m_config.allDocuments && TaviDoc::AreMultipleDocsOpen() ? 1 : 0;
}

twobyte Vorpin::InitialToPartID() {
    if (DoAllDocuments()) return 0;
    if (g_toPartID == kPartIDAllParts) return 0;
    if (g_toPartID == kPartIDAllPartsAndScore) return kNewPartID;
    return g_toPartID;
}

// ---- Undo text ----

TaviPartView Vorpin::SourceView() {
    return TaviPartView(TaviDoc(g_fromDocID), g_fromPartID);
}

TaviVarStringUtf16 Vorpin::GetSourceString() const {
    TaviVarStringUtf16 text;
    if (g_fromDocID < 0) return text;
    TaviDoc(g_fromDocID).DocumentDescription(text);
    TaviStaffView view(TaviDoc(g_fromDocID), g_fromPartID);
    if (!view.Load()) return text;
    const TaviVarStringUtf16 name = view.Name(0);
    if (name.Length() == 0) return text;
    text.Cat(" - ", 0);
    text.Cat(name.GetText());
    return text;
}

void Vorpin::GetUndoString(eUniChar16* out, size_t size, const EREGION&, int) const {
    if (size == 0) return;
    if (m_task == kTaskDelete) {
        EffectiveInstanceName(out, size, kDeleteUndoID);
        return;
    }
    EffectiveInstanceName(out, size, kCopyUndoID);
    const size_t length = TaviUniStringUtil::UniChar_strlen(out);
    const size_t room = length + 1 < size ? size - length - 1 : 0;
    if (room < 3) return;
    // The source's names are asked in the source view.
    const TaviPartView previous = CurrentView();
    if (g_fromDocID > 0) SourceView().MakeCurrentInFinale();
    const TaviVarStringUtf16 source = GetSourceString();
    Restore(previous);
    out[length] = u' ';
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out + length + 1, source.GetText(), room);
}

// ---- The apply action ----

void Vorpin::OnGo(OpaqueCocoaWindow* window, fourbyte task, bool& dismissed) {
    CopyDialogToConfigData(window);
    if (task == kTaskDelete && DoAllDocuments() &&
        TaviAlert::AlertStrIDCheckAgain(this, window, TaviAlert::kYesNo, kDeleteEverywhereQuestionID) == TaviAlert::kNo)
        return;
    if (task == kTaskCopy && g_toPartID == kNewPartID) {
        TaviAlert::AlertStrIDWithParams(window, TaviAlert::kOkOnly, kNoDestinationPartID);
        return;
    }
    m_task = task;
    const TaviPartView remembered = CurrentView();
    bool closed = false;
    // The window is closed only after the view is restored and the music redrawn: closing it may
    // end this object.
    OnDoPlugIn(window, closed, 0, 0);
    Restore(remembered);
    if (m_redrawNeeded) FX_RedrawMusic(&WorkRegion(), kVersion);
    m_redrawNeeded = 0;
    // Without an open document nothing ran and the window stays.
    if (!m_config.closeAfterApply || !window || remembered.GetDocument().GetDocumentID() <= 0) return;
    dismissed = true;
    Dismiss(window);
}

utwobyte Vorpin::TransferFlags() const {
    utwobyte flags = 0;
    if (m_task == kTaskDelete) flags |= TaviPageText::kTransferDelete;
    if (m_config.skipHidden) flags |= TaviPageText::kTransferSkipHidden;
    if (m_config.rangeTexts) flags |= TaviPageText::kTransferRangeTexts;
    if (m_config.singleTexts) flags |= TaviPageText::kTransferSingleTexts;
    return flags;
}

twobyte Vorpin::DoPlugIn(EREGION*, EREGION*) {
    eUniChar16 undo[kUndoUnits] = {};
    GetUndoString(undo, kUndoUnits, WorkRegion(), 0);
    const TaviPartView remembered = CurrentView();
    const twobyte start = remembered.GetDocument().GetDocumentID();
    if (!DoAllDocuments()) {
        RunDocument(TaviDoc(m_task == kTaskDelete ? g_fromDocID : g_toDocID), undo, start);
    } else {
        TaviDoc document;
        for (int walked = 0; walked < kMaxWalk && document.SetToNext(); ++walked) {
            if (m_task == kTaskCopy && document.GetDocumentID() == start) continue;
            if (!RunDocument(document, undo, start)) break;
        }
    }
    Restore(remembered);
    m_redrawNeeded = 1;
    return 0;
}

tbool Vorpin::RunDocument(const TaviDoc& document, const eUniChar16* undoText, twobyte startDocument) {
    // A document that was closed since it was chosen (or none chosen yet) is left alone.
    if (!TaviDoc::OpenDocuments().contains(document.GetDocumentID())) return 0;
    // Without an edit of its own the document is left alone: its changes could not be undone.
    twobyte previous = 0;
    if (!document.TryStartFinaleEdit(undoText, previous)) return 0;
    const tbool outcome = m_task == kTaskDelete ? DeleteInDocument(document) : CopyIntoDocument(document);
    const tbool committed = document.EndFinaleEdit(outcome);
    if (document.GetDocumentID() != startDocument) FX_RedrawMusic(nullptr, kVersion);
    return committed;
}

tbool Vorpin::DeleteInDocument(const TaviDoc& document) {
    const TaviPartView view = document.GetDocumentID() == g_fromDocID ? SourceView() : TaviPartView(document, 0);
    view.MakeCurrentInFinale();
    return TaviPageText::TransferPageText(view, m_config.firstPage, m_config.lastPage, m_config.destPage,
                                          TransferFlags());
}

tbool Vorpin::CopyIntoDocument(const TaviDoc& document) {
    const twobyte initial = InitialToPartID();
    const bool walkParts =
        !DoAllDocuments() && (g_toPartID == kPartIDAllParts || g_toPartID == kPartIDAllPartsAndScore);
    if (!walkParts) {
        // No destination part chosen: nothing to copy into.
        if (initial < 0) return 1;
        return CopyIntoView(TaviPartView(document, initial));
    }
    TaviPartView view(document, initial);
    for (int walked = 0; walked < kMaxWalk && view.LoadNext(); ++walked)
        if (!CopyIntoView(view)) return 0;
    return 1;
}

tbool Vorpin::CopyIntoView(const TaviPartView& view) {
    view.MakeCurrentInFinale();
    const TaviPartView source = SourceView();
    const fourbyte span = fourbyte(m_config.lastPage) - m_config.firstPage + 1;
    // Repeats follow one another only when the pages form a range; a range open to the end (or
    // empty) would be written over itself again and again.
    const fourbyte copies = m_config.repeat && span > 0 ? m_config.copies : 1;
    for (fourbyte i = 0; i == 0 || i < copies; ++i) {
        const fourbyte dest = m_config.destPage + i * span;
        if (i > 0 && dest > kMaxPage) break;
        if (!TaviPageText::TransferPageText(source, m_config.firstPage, m_config.lastPage, twobyte(dest),
                                            TransferFlags()))
            return 0;
    }
    return 1;
}
