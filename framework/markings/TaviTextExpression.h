// TaviTextExpression: a text expression definition ('SODT'): the document-wide description of a
// text marking that score expressions place. The record is a 34-byte fixed part followed by the
// description (UTF-16, terminated); the definition's text is a text block ('SOTX') whose raw text
// is an expression text ('txxp'), and flag 0x0800 gives it an enclosure record ('O\x02De') of
// the same number.
//
// The host only lets the highest-numbered definition be deleted (numbers are never reused inside
// a document), so a delete of any other is refused.
#pragma once

#include "host/expressions.h"
#include "host/metrics.h"
#include "host/tags.h"
#include "markings/TaviText.h"
#include "records/TaviEnigmaVarLen.h"
#include "records/TaviOther.h"

#include <string>

// The enclosure drawn around a text expression: copied and compared whole.
using TaviExpressionEnclosure = TaviOtherTemplate<EDTEnclosure25_4, tag::ExpressionEnclosure>;

class TaviTextExpression : public TaviEnigmaVarLenTemplate<EDTTextExpression2012, sizeof(EDTTextExpression2012)> {
public:
    // The smallest record the host keeps: the fixed part and an empty description.
    static constexpr uint64_t kMinimumAllocation = sizeof(EDTTextExpression2012) + 4;
    static constexpr utwobyte kNoMatch = 0xFFFF;

    // The definition of that number in the current document (-1, i.e. 0xFFFF, a new one); a text
    // becomes the raw text of its text block (not committed).
    explicit TaviTextExpression(utwobyte number, const eUniChar16* text = nullptr);
    TaviTextExpression(const TaviTextExpression&) = default;
    TaviTextExpression& operator=(const TaviTextExpression&) = default;
    ~TaviTextExpression() override = default;

    // Sizes the record to its minimum allocation and re-initialises it; a new definition also
    // makes its text block and enclosure new.
    void Init(twobyte inci) override;
    // Zero except alignment 3 and word 24 = 2.
    void InitNewPtr() override;
    uint64_t MinimumAllocation() const override { return kMinimumAllocation; }

    // Loads the definition, its text block (when it names one) and its enclosure (flag 0x0800);
    // 0 when any of them does not load. LoadNext (inherited) loads them the same way.
    tbool Load() override;
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // The plain variable-length load (no text block, no enclosure).
    tbool TestLoad() override;
    // LoadNext that passes over definitions which do not load whole (a text block or enclosure
    // missing from the document), so that a walk over all definitions goes on past them; 0 at
    // the end.
    tbool LoadNextWhole();
    // Commits the text block (when it holds a text or was read with the definition), then the
    // definition naming it (0 when the block is gone), then the enclosure (flag 0x0800).
    tbool Commit() override;
    // For a definition copied from another document, first drops the category settings that do
    // not hold in this document.
    tbool Create() override;
    // Only the highest-numbered definition can be deleted (else TaviAppError and 0); deletes its
    // enclosure and text block with it.
    tbool Delete() override;

    // ---- Texts ----

    // The raw text of the text block; empty when there is none.
    std::u16string Text() const;
    TaviText& GetTextBlock() { return textBlock; }
    const TaviText& GetTextBlock() const { return textBlock; }
    TaviExpressionEnclosure& GetEnclosure() { return enclosure; }
    const TaviExpressionEnclosure& GetEnclosure() const { return enclosure; }
    // The description (up to its terminator or the end of the record).
    std::u16string GetDescription() const;
    // Sets the description (at most 4,096 units) and resizes the record to hold it.
    tbool SetDescription(const eUniChar16* description);
    // The description becomes the localized string of that id (at most 4,096 units).
    tbool SetDescription(fourbyte stringID);

    // ---- Fields ----

    utwobyte GetCategoryID() const;
    // Low 14 bits of the category word := id, upper bits kept; id 0 also clears both
    // category-use bits.
    void SetCategoryID(utwobyte id);
    // word with its low 14 bits := id (upper bits kept; id 0 also clears both category-use bits).
    static utwobyte WithCategoryID(utwobyte word, utwobyte id);
    // The refusal to delete a definition while a higher-numbered one exists: TaviAppError, 0.
    static tbool RefuseDelete(const char* where);
    utwobyte GetCategoryWord() const;
    void SetCategoryWord(utwobyte word);
    utwobyte GetFlags() const;
    void SetFlags(utwobyte flags);
    tbool HasEnclosure() const { return (GetFlags() & kExprHasEnclosure) != 0; }
    // Alignment 3 or above 8: placed at an EDU position.
    tbool SupportsEDUPositioning() const;
    twobyte IsFromOtherDocument() const { return fromOtherDocument; }
    void SetFromOtherDocument(twobyte on) { fromOtherDocument = on; }

    // ---- Markers (defined with the skip-marker table) ----

    unsigned ActionFlags(unsigned mask) const;
    tbool IsRehearsalMark() const;
    tbool UsesStaffList() const;
    tbool LoadForExpFlagIgnoreGraceNotes();

    // ---- Fixed-size fonts ----

    // 0.5 centred, 1.0 right, 0 left.
    double MultiplierForAbsFonts() const;
    // EVPU that keeps a fixed-size text aligned when the host scales the measure; 0 for a text
    // whose first font is not fixed size or a left-justified one.
    fourbyte GetAdjustmentForAbsFonts(const EMeasureMetrics& metrics) const;
    // The same with the host's metrics of that staff and measure (0 when there are none).
    fourbyte GetAdjustmentForAbsFonts(twobyte staff, twobyte measure) const;

    // ---- Comparison and search ----

    // The number of an equal definition of the current document; kNoMatch when none.
    utwobyte FindMatchingExpressionID(twobyte exactOnly) const;
    // Loose (strict 0: what the user sees) or strict comparison; other must be a text expression
    // (else TaviAppError and 0).
    tbool Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool strict) const;
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;

    // ---- Copies between documents ----

    // Takes the other definition's record, text and enclosure. other must be a text expression
    // (else TaviAppError and 0).
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    // Caches the text block, the enclosure (0x0800) and the category.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Copies the source's category into the current document and names the copy.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;

    // ---- Serialization: dependent records 2 .. 6 ----
    // Settings copies carry the full serialization (with the dependent records).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // (A serialized value is put over a record zero-filled with its key kept: the inherited
    // InitForPutSerialized.)

    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

private:
    EDTTextExpression2012 Fixed() const;
    void SetFixed(const EDTTextExpression2012& fixed);
    tbool LoadDependents(TaviEnigmaCache* cache);
    // Deletes the enclosure record of this definition's number (loaded or not); 1 when there is
    // none.
    tbool DeleteEnclosure();
    tbool CompareStrict(const TaviTextExpression& other, TaviEnigmaCache& cache) const;

    TaviText textBlock;                // the text ('SOTX' of the number at +0, raw text 'txxp')
    TaviExpressionEnclosure enclosure; // 'O\x02De' of the definition's number; used with 0x0800
    twobyte fromOtherDocument = 0;     // 1: copied from another document (set by score-expression copies)
};
