// TaviEntryPartFieldDetail: the record ('edEP', incidence 0) whose existence marks an entry whose
// part shows its own stem freezing and horizontal offset. It sets no entry flag. Relinking it
// writes the part's values back into the score's entry and removes the record.
#pragma once

#include "host/entry_details.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviEntryPartFieldDetail
    : public TaviEntDetTemplate<EDTEntryPartFieldDetail, tag::EntryPartFieldDetail, 0, 0, 0> {
public:
    explicit TaviEntryPartFieldDetail(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntDetTemplate(owner, incidence) {}

    tbool EntryNeedsFlag() const override { return 0; }
    tbool HasOnlyOneInci() const override { return 1; }
    // In a part: the score's entry takes the part's frozen stem bits and horizontal offset (its
    // frame saved); then the record is deleted. Answers the delete (false when the save fails).
    tbool Relink() override;
    TaviEntryDetail* Clone() const override { return new TaviEntryPartFieldDetail(*this); }
};
