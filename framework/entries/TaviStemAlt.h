// The stem entry details, all marked by the entry's stem-detail flag (kEntryStemDetails):
//   TaviStemAlt                   'edST' / 'edSt' (tag given)  the stem alteration as an entry detail
//   TaviCustomStem                'edSU' up / 'edsl' down     a custom stem drawn as a shape, copied
//                                                               with its shape into another document
//   TaviCustomStemFixedDirection  'edSU' or 'edsl' (given)     a custom stem of one direction
// Each keeps the flag while the entry has any stem detail (TaviEntryPtr::HasStemDetails).
#pragma once

#include "host/frames.h"
#include "host/stems.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviStemAlt : public TaviEntDetTemplateFloatExTag<STHG, kEntryStemDetails, 0> {
public:
    // recordTag: tag::StemAlt ('edST', not beamed) or tag::StemAlt2 ('edSt', beamed).
    TaviStemAlt(const TaviEntryPtr& owner, twobyte incidence, ufourbyte recordTag)
        : TaviEntDetTemplateFloatExTag(owner, incidence, recordTag) {}

    // Another detail of the same tag.
    tbool IsSame(const TaviEntryDetail& other) const override { return ExTagsMatch(other); }
    // Both adjustments and the word at +8 are 0 (the bytes at +4 do not count).
    tbool IsEmpty() const override;
    // The record of the entry's own kind is copied even without a source: 'edST' for an entry
    // outside a beam, 'edSt' for a beamed one.
    tbool CopyEvenIfSourceDoesntExist() const override;
    // The stored record of the current part and that of view (made current meanwhile) agree in
    // bytes 0-7 and the word at +8, or one of them does not load.
    tbool IsSameInThisView(const TaviPartView& view) const override;
    tbool EntryNeedsFlag() const override { return entry.HasStemDetails(); }
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    TaviEntryDetail* Clone() const override { return new TaviStemAlt(*this); }
};

class TaviCustomStem
    : public TaviEntDetTemplate<EDTCustomStemMods, tag::CustomStem, tag::CustomStemDown, kEntryStemDetails, 0> {
public:
    TaviCustomStem(const TaviEntryPtr& owner, twobyte incidence) : TaviEntDetTemplate(owner, incidence) {}

    // Bytes 0-7 and the word at +8 of source (a TaviCustomStem, else TaviAppError); with keepShape
    // this record keeps its own shape number.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte keepShape) override;
    // Caches the stem's shape with its dependents; a shape that does not load is skipped.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Copies source's shape into the current document as a new shape (with its dependents) and
    // takes the new shape's number.
    tbool CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    tbool IsSame(const TaviEntryDetail&) const override { return 1; }
    tbool CopyEvenIfSourceDoesntExist() const override { return 1; }
    tbool DeleteTargetWhenCopyingEmptySource() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    // A custom stem without a shape hides the stem: it is never empty.
    tbool IsEmpty() const override { return 0; }
    tbool EntryNeedsFlag() const override { return entry.HasStemDetails(); }
    TaviEntryDetail* Clone() const override { return new TaviCustomStem(*this); }
};

class TaviCustomStemFixedDirection : public TaviEntDetTemplateFloatExTag<EDTCustomStemMods, kEntryStemDetails, 0> {
public:
    // recordTag: tag::CustomStem ('edSU') or tag::CustomStemDown ('edsl').
    TaviCustomStemFixedDirection(const TaviEntryPtr& owner, twobyte incidence, ufourbyte recordTag)
        : TaviEntDetTemplateFloatExTag(owner, incidence, recordTag) {}

    tbool IsEmpty() const override { return 0; }
    tbool EntryNeedsFlag() const override { return entry.HasStemDetails(); }
    TaviEntryDetail* Clone() const override { return new TaviCustomStemFixedDirection(*this); }
};
