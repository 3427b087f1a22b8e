// TaviMiscPrefs: the options of how the document's views show it ('otFI' number 10): whether only
// the active layer is shown, and whether octave transpositions stay in concert pitch.
#pragma once

#include "host/parts.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviMiscPrefs : public TaviOtherTemplate<EDTPrefFI10Record, tag::MiscPrefs> {
public:
    // Every document has the record: one whose options are all off is written, never deleted.
    TaviMiscPrefs() : TaviOtherTemplate(kViewOptionsNumber, 0) { SetKeepIfEmpty(1); }
};
