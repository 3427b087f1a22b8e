// TaviSmartShapePrefs: the document's smart-shape options ('pfSS' number 0). Its first four words
// name custom line definitions; settings copies carry those definitions along, so that the
// options name equal lines in the document they are written into.
#pragma once

#include "host/option_records.h"
#include "host/tags.h"
#include "records/TaviEnigmaPref.h"

class TaviSmartShapePrefs : public TaviPrefTemplate<CurrEDTSmartShapePrefs, tag::SmartShapePrefs> {
public:
    static constexpr size_t kCustomLineCount = 4;

    TaviSmartShapePrefs() : TaviPrefTemplate(0) {}

    // Dependents 2-5: the custom line definitions of words 0-3 (one zero byte for none). Reading
    // names the equal definition of the current document, made there when there is none (a
    // scratch record only looks it up; a definition found nowhere is 0).
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;
    // The base copy; the four custom line numbers stay this record's.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
};
