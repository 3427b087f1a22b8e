// TaviDoc: the handle of one open document of the host.
//
// The host acts on one current document at a time. Every operation that reaches the host for a
// document first makes that document current and afterwards puts back the one that was current:
//     const twobyte previous = document.SetFinaleToThisDocument();
//     ... work ...
//     TaviDoc(previous).SetFinaleToThisDocument();
// The functions here that switch documents say whether they restore anything.
#pragma once

#include "host/types.h"

#include <set>

class TaviDoc {
public:
    TaviDoc() = default;
    explicit TaviDoc(twobyte documentID) : documentID(documentID) {}

    // The host's current document (id 0 when none is open).
    static TaviDoc Current();

    twobyte GetDocumentID() const { return documentID; }
    void SetDocumentID(twobyte id) { documentID = id; }

    // Makes this document current when it is not; answers the id that was current before. It
    // never restores anything itself.
    twobyte SetFinaleToThisDocument() const;
    // Moves to the host's next open document; false (id 0) after the last.
    tbool SetToNext();
    // The ids of all open documents.
    static std::set<twobyte> OpenDocuments();
    // True when the host has at least two open documents.
    static tbool AreMultipleDocsOpen();

    // Makes this document current and opens an undoable host edit named by text (or by the
    // framework string stringID, at most 512 characters); answers the previously current id and
    // does not restore it.
    twobyte StartFinaleEdit(const eUniChar16* text) const;
    twobyte StartFinaleEdit(fourbyte stringID) const;
    // Makes this document current and closes its edit: commits it when commit is set and no
    // error is pending (Tavi::pException null or of code 0) and answers true; otherwise cancels
    // it, so the host undoes its changes, and answers false. Does not restore the previous document.
    tbool EndFinaleEdit(tbool commit) const;

    bool operator==(const TaviDoc&) const = default;

private:
    twobyte documentID = 0; // the host's document number; 0 = none
};
