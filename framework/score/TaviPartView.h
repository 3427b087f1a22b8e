// TaviPartView: one view of a document, the score (part id 0) or a linked part (part id > 0).
//
// The host shows one current part per current document. Operations that must act in a certain
// view save the current one, make theirs current and restore the saved one at the end:
//     const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
//     view.MakeCurrentInFinale();
//     ... work ...
//     saved.MakeCurrentInFinale(); // also restores the document that was current
#pragma once

#include "host/types.h"
#include "score/TaviDoc.h"

class TaviPartView {
public:
    // The view partID of the host's current document.
    explicit TaviPartView(twobyte partID);
    TaviPartView(TaviDoc document, twobyte partID) : document(document), partID(partID) {}

    const TaviDoc& GetDocument() const { return document; }
    twobyte GetDocumentID() const { return document.GetDocumentID(); }
    twobyte GetPartID() const { return partID; }

    // Makes the view's document current (not restored), then makes the view's part the host's
    // current part when it is not already.
    void MakeCurrentInFinale() const;

private:
    TaviDoc document;   // the document the view belongs to
    twobyte partID = 0; // 0 = the score, > 0 = a linked part
};
