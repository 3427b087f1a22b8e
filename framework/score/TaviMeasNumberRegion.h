// Measure-number regions: a host record ('SOMN', keyed by the region number) that numbers a run of
// measures with its own start number, number style (decimal, letters, repeated letters), prefix
// and suffix texts, fonts and positions, with one block of display settings for the score and one
// for the parts (host/measure_numbers.h).
//
// TaviMeasNumberRegion answers what number and text a measure shows, which measure a displayed
// text names, and makes the structural edits used when measures are inserted (split, insert a
// lettered region). TaviMeasNumberSeparate is a staff's own number of a region in one measure
// ('D\x04MI' {staff, measure, inci}); the measure then carries kMeas1SeparateNumbers.
//
// Region walks go through the records in number order (a deleted region leaves a gap that the walk
// steps over).
#pragma once

#include "host/measure_numbers.h"
#include "host/tags.h"
#include "records/TaviOther.h"

#include <string>

class TaviRegion;
class TaviStaff;
class TaviStaffSystem;
class TaviVarStringUtf16;

// Whose display settings: the current view's, the score's or the parts'.
enum MeasNumberViewSelection : twobyte {
    MNVIEW_CURRENT = 0,
    MNVIEW_SCORE = 1,
    MNVIEW_PARTS = 2,
};

class TaviMeasNumberRegion : public TaviOtherTemplate<EDTMeasNumberRegion25_4, tag::MeasNumberRegion> {
public:
    // String ids: the name of a region without number, and the description format (region, first
    // measure, last measure, first shown number, last shown number).
    static constexpr fourbyte kNoNumberStringID = 20084;
    static constexpr fourbyte kDescriptionStringID = 20085;
    // Buffer of DisplayNumString into a TaviVarStringUtf16.
    static constexpr uint64_t kDisplayUnits = 1024;

    // The region numbered region (0xFFFF: a new one), nothing loaded.
    explicit TaviMeasNumberRegion(utwobyte region) : TaviOtherTemplate(region, 0) {}

    utwobyte RegionNumber() const { return cmper1; }
    // Whether the measure lies in the region (first measure up to, not including, the end mark).
    bool Holds(twobyte measure) const { return measure >= startMeas && measure < endMeas; }

    // ---- Display settings ----

    // The parts block for MNVIEW_PARTS, and for MNVIEW_CURRENT while a part is current and the
    // parts have their own settings; the score block otherwise.
    EMeasNumberDisplay& View(MeasNumberViewSelection selection);
    const EMeasNumberDisplay& View(MeasNumberViewSelection selection) const;
    // 1 when the view's primary group is the second (numbers inside systems): settings bit 0x0080
    // set and 0x0040 clear; else 0 (numbers at the start of a system).
    tbool GetPrimarySettingsGroup(MeasNumberViewSelection selection) const;

    // A number every n measures: the view's incidence, at least 1.
    twobyte Incidence(MeasNumberViewSelection selection) const;
    // The font number of all three groups of the view.
    void SetFontNumAll(twobyte font, MeasNumberViewSelection selection);
    // Sets (set) or clears mask in the view's settings word.
    void SetResetViewFlagMask(twobyte set, utwobyte mask, MeasNumberViewSelection selection);
    // The view's justification word and settings word: each mask cleared, then its bits set.
    void SetJustiAndAlignBits(utwobyte justMask, utwobyte justBits, utwobyte alignMask, utwobyte alignBits,
                              MeasNumberViewSelection selection);
    // Justification and alignment of every group of the view: left, centre or right.
    void SetAllLeftJustify(MeasNumberViewSelection selection);
    void SetAllCenterJustify(MeasNumberViewSelection selection);
    void SetAllRightJustify(MeasNumberViewSelection selection);

    // ---- Numbers and texts ----

    // The number the measure shows: counted from the first measure and the start offset; inside
    // the region, measures left out of numbering up to this one are not counted (a measure record
    // that does not load stops the count).
    twobyte EffectiveMeasNum(twobyte measure) const;
    // The measure that shows number (the inverse of EffectiveMeasNum).
    twobyte RawNum(twobyte number) const;
    // prefix + number in the region's style + suffix, at most size - 1 units, terminated. When the
    // prefix and the number do not fit, the text is "#" (nothing for size 1). Size 0 writes nothing.
    // In a lettered style (bijective, radix above 1) a number below 1 shows no text at all.
    void DisplayNumString(eUniChar16* out, uint64_t size, twobyte number) const;
    void DisplayNumString(TaviVarStringUtf16& out, twobyte number) const;
    // "region: first - last (shown numbers)" by string 20085, cut to size.
    void Description(eUniChar16* out, uint64_t size) const;
    // [left bracket] shown number of first "-" shown number of last [right bracket]; the brackets
    // (of the view) only withBrackets. Cut to size.
    void MultimeasRestDesc(eUniChar16* out, uint64_t size, twobyte first, twobyte last, twobyte withBrackets,
                           MeasNumberViewSelection selection) const;
    // The view's bracket character, written into out (at least 3 units) when given.
    ufourbyte LeftMultimeasBracket(MeasNumberViewSelection selection, eUniChar16* out) const;
    ufourbyte RightMultimeasBracket(MeasNumberViewSelection selection, eUniChar16* out) const;
    // The number value of a displayed text of this region (prefix, number in the region's style,
    // suffix); 0 when it is none. *inRegion (when given): whether the measure showing that number
    // lies in the region.
    fourbyte GetDisplayNumValue(const eUniChar16* text, uint64_t length, twobyte* inRegion) const;
    // The measure whose displayed number is text: in region only, or with region 0 in every
    // region in number order. false, out 0, when no region shows it.
    static tbool GetRawNumFromDescription(twobyte& out, const eUniChar16* text, uint64_t length, twobyte region);
    // The text the measure shows and the region that numbers it; false (out the plain measure
    // number, *region 0) when no region holds the measure.
    static tbool GetDisplayNum(twobyte measure, eUniChar16* out, uint64_t size, twobyte* region);
    // Whether the text names a measure ambiguously: it is shown by a region other than region, or
    // (for region's own number) also read as a plain measure number that no region holds.
    static tbool IsNumMultiDisplay(const eUniChar16* text, twobyte region);

    // ---- Positions (EVPU) ----

    // The group of a measure's number: 1 (inside the system) unless the measure is the system's
    // first (0).
    static twobyte EffectiveSettingsGroupNonMM(twobyte measure, const TaviStaffSystem& system);
    // The view's displacement of the number of measure: that of numbers at the start of a system
    // at the system's first measure, else that of numbers inside systems.
    twobyte EffectiveNonMMXDisp(twobyte measure, const TaviStaffSystem& system,
                                MeasNumberViewSelection selection) const;
    twobyte EffectiveNonMMYDisp(twobyte measure, const TaviStaffSystem& system,
                                MeasNumberViewSelection selection) const;
    // The same, except over a multimeasure rest starting at measure: the view's displacement of
    // numbers of rest spans.
    twobyte EffectiveXDisp(twobyte measure, const TaviStaffSystem& system, MeasNumberViewSelection selection) const;
    twobyte EffectiveYDisp(twobyte measure, const TaviStaffSystem& system, MeasNumberViewSelection selection) const;
    // Whether the region's number shows on staff without a separate number: on the system's top
    // or bottom staff when the view asks for it there; otherwise not on a staff that hides
    // measure numbers, else unless the view hides numbers by default.
    tbool IsDefaultNumVisibleOnThisStaff(const TaviStaff& staff, const TaviStaffSystem& system,
                                         MeasNumberViewSelection selection) const;

    // ---- Ranges ----

    // Whether the region's first and last measures both lie in this region.
    tbool Overlaps(const TaviRegion& region) const;
    // Whether measures can be inserted at measure: inside the region after its first measure, at
    // the first measure or at the end mark.
    tbool CanInsertAt(twobyte measure) const;

    // ---- Edits ----

    // Region id 0, then the record's Create.
    tbool Create() override;
    // Deletes every separate number of this region (every measure, every staff of list 0), then
    // the region record; false at the first failure.
    tbool Delete() override;
    // Takes the other region's whole record but keeps this region's id. Always 1.
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    // Whether the host version and the given layout version lie on one side of 0x19400000.
    tbool CanChangeToStruct(ufourbyte newVersion) const override;
    // The score block copied over the parts block.
    void CopyScoreSettingsToPart();
    // Splits off measure .. end mark - 1 as a new region (next free number) that goes on showing
    // the same numbers; this region ends before measure. 1 without change when measure is not
    // after the first measure and before the end mark.
    tbool SplitAt(twobyte measure);
    // A new region of count measures at measure numbered a, b, c ... (decimal 1, 2, 3 ... when this
    // region numbers in letters) with the previous measure's text as prefix; this region is then
    // split at measure. Answers the new region number (0 on failure; 1 without change when
    // measures cannot be inserted at measure).
    twobyte InsertRegionAt(twobyte measure, twobyte count, ufourbyte letterChar);
    // Loads the region that continues this one: the nearest first measure after this one's among
    // regions whose primary static columns are the same. None: InitNew (-1) and false.
    tbool LoadNextInSequence();
    // Whether the primary display columns (current view) of both regions agree: font, group
    // displacements, settings bits 0x0200-0x1000 (and brackets when this region has 0x0200); with
    // withEnclosure the group's enclosure, withTexts prefix and suffix, withNumbering base
    // character and radix.
    tbool ArePrimaryStaticColumnsTheSame(const TaviMeasNumberRegion& other, twobyte withEnclosure, twobyte withTexts,
                                         twobyte withNumbering) const;

    // ---- Expressions ----

    // Makes the number the measure shows an expression on the staff, as this region shows it in
    // the current view (alignment, font, displacement inside systems), in category categoryId and
    // visible in the current part only when a part is current. Answers the definition number (0
    // on failure, error pending); 1, making nothing, for the region's first measure when the view
    // shows no number there.
    utwobyte ApplyEquivalentExpression(twobyte staff, twobyte measure, utwobyte categoryId) const;

    // ---- Serialization ----

    // Dependents 2, 3, 4: fonts of the score block (start, inside, rest spans); 5, 6, 7: those of
    // the parts block, each by name. Reading refuses records of layout versions up to 0x10FFFFFF
    // (TaviSerialVersionFinaleError).
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte serialVersion, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte serialVersion, const void* in, fourbyte size) override;

private:
    // Reads the middle of a displayed text (between prefix and suffix) as a number of this
    // region's style; false when the text is no displayed number of it.
    bool ReadDisplayed(const eUniChar16* text, uint64_t length, fourbyte& value) const;
    // Whether text is a displayed number of this region inside it; value is that number.
    bool ShowsInside(const eUniChar16* text, uint64_t length, fourbyte& value) const;
    // The number text in the region's style (no prefix or suffix).
    std::u16string NumberText(twobyte number) const;
    // The shown text of a measure's number, at most 40 units.
    std::u16string ShownText(twobyte measure) const;
    // A copy of this record as a new region (fresh key, own id 0), with the marks of a split.
    TaviMeasNumberRegion SplitCopy(twobyte firstMeasure) const;
    // Rebinds this region's separate numbers in the measures of target to target's id.
    tbool RebindSeparates(const TaviMeasNumberRegion& target) const;
    // Every group of the view justified and aligned by one choice (0 left, 1 right, 2 centre).
    void SetAllJustify(utwobyte choice, MeasNumberViewSelection selection);
    // The font of a dependent number (2..7); null for any other.
    EMeasNumberFont* DependentFont(twobyte n) const;
};

// A staff's own number of a region in one measure: shown or hidden, moved.
class TaviMeasNumberSeparate : public TaviDetailTemplate<EDTMeasNumberSeparate25_4, tag::MeasNumberSeparate> {
public:
    TaviMeasNumberSeparate(twobyte staff, twobyte measure, twobyte inci)
        : TaviDetailTemplate(utwobyte(staff), utwobyte(measure), inci) {}

    twobyte Staff() const { return twobyte(cmper1); }
    twobyte Measure() const { return twobyte(cmper2); }

    // From incidence 0 upward, the first of this cell bound to the region whose flags & mask ==
    // value; false (not loaded) when none.
    tbool LoadForRegionWithFlag(const TaviMeasNumberRegion& region, utwobyte mask, utwobyte value);
    virtual tbool LoadFor(const TaviMeasNumberRegion& region) { return LoadForRegionWithFlag(region, 0, 0); }
    tbool IsForRegion(const TaviMeasNumberRegion& region) const { return regionID == region.regionID; }
    // Binds the record to the region, shown (show) or hidden.
    virtual void SetForRegion(const TaviMeasNumberRegion& region, twobyte show);
    void SetHide() override;

    // The region's displacement of this record's measure (EffectiveXDisp / EffectiveYDisp).
    virtual twobyte RegionXDisp(const TaviMeasNumberRegion& region, const TaviStaffSystem& system,
                                MeasNumberViewSelection selection) const;
    virtual twobyte RegionYDisp(const TaviMeasNumberRegion& region, const TaviStaffSystem& system,
                                MeasNumberViewSelection selection) const;
    // Places the number at (x, y): the offsets from the region's displacement in the current view.
    void MoveTo(fourbyte x, fourbyte y, const TaviMeasNumberRegion& region, const TaviStaffSystem& system);

    // The record's commit; on success the measure's flag is brought in step (checked when the
    // record is gone afterwards, else set).
    tbool Commit() override;
    // The record's delete; on success the measure's flag is checked.
    tbool Delete() override;
    // Sets kMeas1SeparateNumbers of the record's measure; with check, clears it instead unless
    // some staff of list 0 still has a separate number there (then nothing changes). Answers the
    // measure record's commit (false when it does not load).
    tbool SetMeasureFlag(twobyte check);
    // Whether the record reads the same (all 40 bytes) with view current; 1 when it does not load
    // in the current view or in view. The view current before is current again afterwards.
    tbool IsSameInThisView(const TaviPartView& view) const override;
};

// A separate number as an enclosed (boxed) number sees it.
class TaviMeasNumberSeparateBoxed : public TaviMeasNumberSeparate {
public:
    using TaviMeasNumberSeparate::TaviMeasNumberSeparate;

    // The flag bit (8) that marks the number of a rest span drawn with brackets: when the
    // current view's settings of region number rest spans with brackets and a multimeasure rest
    // starts at this record's measure; else 0.
    utwobyte FlagMaskForBoxed(const TaviMeasNumberRegion& region) const;
};
