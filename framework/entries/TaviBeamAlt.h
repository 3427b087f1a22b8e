// The entry details that carry beam data:
//   TaviBeamAlt            a primary or secondary beam alteration ('E\x02BH', 'E\x02BL', 'E\x02bH',
//                          'E\x02bL'; entry flag 0x80), tag chosen at construction
//   TaviBeamExtension      the beam extension of a group's first entry ('edUE' / 'edDE'; 0x4000)
//   TaviPrimaryBeamBreak   entry flag 0x800 alone: a beam starts at this entry
//   TaviBeamStubDirection  the direction of a beam stub ('edub'; 0x80), copied whole
// Each answers the entry-detail operations the copy, clear and relink engine asks; what is not
// overridden keeps the base behaviour.
#pragma once

#include "host/beams.h"
#include "host/frames.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviBeam;

class TaviBeamAlt : public TaviEntDetTemplateFloatExTag<EDTBeamAltRecord, kEntryStemDetails, 0> {
public:
    TaviBeamAlt(const TaviEntryPtr& owner, twobyte incidence, ufourbyte recordTag);
    // The beam's primary alteration on its first entry at incidence 0: the beam's loaded tag
    // (loaded when there is one), else the primary tag of the beam's direction; the record is a
    // copy of the beam's working record.
    explicit TaviBeamAlt(const TaviBeam& beam);

    // The base Init, then the current document's beam style (when its page loads) and width -1.
    void Init(twobyte incidence) override;
    // Same tags and, for secondary tags, the same secondary duration.
    tbool IsSame(const TaviEntryDetail& other) const override;
    // The four adjustments are 0 and the width is negative.
    tbool IsEmpty() const override;
    // The base copy, then the target document's current beam style.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    // Not the same only when the record loads both in the host's current part and in view, and
    // the two differ in the adjustments, the secondary duration or the width.
    tbool IsSameInThisView(const TaviPartView& view) const override;
    tbool CopyEvenIfSourceDoesntExist() const override;
    tbool HasOnlyOneInci() const override { return IsForPrimaryBeam(); }
    tbool EntryNeedsFlag() const override;
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    TaviEntryDetail* Clone() const override { return new TaviBeamAlt(*this); }

    tbool IsForPrimaryBeam() const { return tag == tag::BeamAlt || tag == tag::BeamAltDown; }

private:
    // The current document's beam style, and whether its page loaded.
    static bool CurrentBeamStyle(utwobyte& style);
};

class TaviBeamExtension
    : public TaviEntDetTemplate<EDTBeamExtension, tag::BeamExtension, tag::BeamExtensionDown, kEntryBeamExtension, 0> {
public:
    explicit TaviBeamExtension(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntDetTemplate(owner, incidence) {}

    tbool IsSame(const TaviEntryDetail&) const override { return 1; }
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    // Both extensions are 0, or the flag word is 0.
    tbool IsEmpty() const override;
    // The entry is the first entry of its beam group.
    tbool CopyEvenIfSourceDoesntExist() const override;
    // A record of either tag exists at incidence 0.
    tbool EntryNeedsFlag() const override;
    TaviEntryDetail* Clone() const override { return new TaviBeamExtension(*this); }

    // With the left extension positive, the right one negative and the extension in force: the first beam level i (0 ..
    // count - 1) whose bit the flag word breaks; else count.
    twobyte MaxUnbrokenBeam(twobyte count) const;
};

class TaviPrimaryBeamBreak : public TaviNullEntryDetail<kEntryBeamStart, 0, kEntryBeamStart, 0> {
public:
    explicit TaviPrimaryBeamBreak(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviNullEntryDetail(owner, incidence) {}

    // Skipped unless the target entry exists and is shorter than a quarter note.
    tbool SkipOnCopyDetailTo() const override;
    TaviEntryDetail* Clone() const override { return new TaviPrimaryBeamBreak(*this); }
};

class TaviBeamStubDirection : public TaviEntDetTemplate<BEAMSTUB, tag::BeamStubDirection, 0, kEntryStemDetails, 0> {
public:
    explicit TaviBeamStubDirection(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntDetTemplate(owner, incidence) {}

    tbool IsSame(const TaviEntryDetail&) const override { return 1; }
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    tbool IsEmpty() const override { return 0; }
    // The entry lies in a beam group.
    tbool CopyEvenIfSourceDoesntExist() const override;
    tbool EntryNeedsFlag() const override;
    TaviEntryDetail* Clone() const override { return new TaviBeamStubDirection(*this); }
};
