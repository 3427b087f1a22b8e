// TaviExDocWindow: the host window of a document, and the file name of a document.
#pragma once

#include "host/types.h"
#include "host/window.h"

class TaviExDocWindow {
public:
    TaviExDocWindow() = default;
    // Copies hold their own URL (made again from the source URL's text and base).
    TaviExDocWindow(const TaviExDocWindow& other);
    TaviExDocWindow& operator=(const TaviExDocWindow& other);
    ~TaviExDocWindow();

    // Keeps a copy of the information record of the first host window that shows doc; false when
    // none does. Every record the host hands out is released here.
    tbool Load1stForDocument(twobyte doc);
    const EWINDOWINFO& Info() const { return info; }

    // The file name of a document (the last component of its file's path), at most size - 1
    // units, terminated (size 0 writes nothing); 0, with an empty buffer, when the document has
    // no file.
    static tbool GetDocumentName(twobyte doc, eUniChar16* buffer, uint64_t size);

private:
    void Release();
    void CopyFrom(const EWINDOWINFO& source);

    EWINDOWINFO info{}; // the window's record as the host filled it; info.path.url is owned here (null: none)
};
