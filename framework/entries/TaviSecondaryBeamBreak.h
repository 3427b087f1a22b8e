// TaviSecondaryBeamBreak: the secondary beam breaks of an entry ('edsB', one record at incidence
// 0, entry flag 0x400): for each beam level below the primary one, whether that beam starts anew
// at the entry. Beam groups read it to find where their secondary beams start.
#pragma once

#include "host/beams_secondary.h"
#include "host/frames.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviSecondaryBeamBreak
    : public TaviEntDetTemplate<EDTSecondaryBeamBreak, tag::SecondaryBeamBreak, 0, kEntrySecBeamBreak, 0> {
public:
    static constexpr twobyte kFirstSecondaryLevel = 2; // level of breaks[0]; level 1 is the primary beam

    explicit TaviSecondaryBeamBreak(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntDetTemplate(owner, incidence) {}

    // One record per entry: any record stands for the entry's record.
    tbool IsSame(const TaviEntryDetail&) const override { return 1; }
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    // Inside a beam group a source without breaks still counts: copying it removes the target's.
    tbool CopyEvenIfSourceDoesntExist() const override;
    TaviEntryDetail* Clone() const override { return new TaviSecondaryBeamBreak(*this); }

    // The lowest beam level that starts anew here (breaks[k] non-zero gives level k + 2); 0 when
    // none does.
    twobyte FirstBreakLevel() const;
};
