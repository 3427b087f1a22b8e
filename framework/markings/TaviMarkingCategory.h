// TaviMarkingCategory: a marking category (dynamics, tempo marks, rehearsal marks, user-made ...)
// that groups expression definitions and carries what they share: three default fonts, six
// positioning defaults, a type and optionally a staff list.
//
// The category is read as 'SOMC' (composed by the host) and written through its two stored
// records: the raw category 'O\x03MC' and the name 'otmn', both under the category id.
#pragma once

#include "host/expressions.h"
#include "host/tags.h"
#include "records/TaviOther.h"
#include "runtime/TaviVarString.h"

#include <string>

class TaviFont;
class TaviTextExpression;

class TaviMarkingCategory : public TaviOtherTemplate<EDTMarkingCategory2012, tag::MarkingCategory> {
public:
    // The category of that id in the current document (not loaded).
    explicit TaviMarkingCategory(utwobyte id = 0) : TaviOtherTemplate(id, 0) {}

    // Holds the first category (from number 0 on) named exactly name; otherwise the previous
    // number is kept, the wrapper re-initialised, and the answer is 0. Records no error.
    tbool LoadName(const eUniChar16* name);
    // Creates a category named name as a copy of category copyFrom's raw record (flag 0x80 set)
    // and loads it. 0 when this wrapper holds a loaded category, when the name exists, or when
    // copyFrom's raw record does not load. A name record that does not commit leaves a
    // TaviAppError (the raw record stays: the caller's edit is to be cancelled).
    tbool CreateWithName(const eUniChar16* name, utwobyte copyFrom);
    // Writes a new category from this wrapper's fields (flag 0x80 set) and its name, then reads
    // it back under the number the host chose.
    tbool Create() override;
    // Writes this wrapper's fields (the stored flags kept) and name over the category's records.
    tbool Save() override;

    // ---- Fonts ----

    void GetTextFont(TaviFont& font) const;
    void GetMusicFont(TaviFont& font) const;
    void GetNumberFont(TaviFont& font) const;
    void SetTextFont(const TaviFont& font);
    // The text font becomes the document's font preference number (-1: an all-zero font).
    void SetTextFontToMatchFontDefault(twobyte fontPreference);
    // Sets the text font (in this wrapper; the caller saves the category) and rewrites the first
    // font of every definition that uses the category's fonts and starts with a text-font command;
    // convertDigits turns 0-9 into the SMuFL digits for a SMuFL font, and back otherwise.
    tbool SetTextFontAndUpdateExps(const TaviFont& font, tbool convertDigits);
    // Replaces the definition's leading font commands by the text font ("^fontTxt"); true when
    // the text changed.
    tbool ChangeFirstFontToTextFont(TaviTextExpression& expression) const;

    // ---- Giving definitions the category's settings ----

    void SetTextToCatPositioning(TaviTextExpression& expression) const;
    tbool HasSamePositioning(const TaviTextExpression& expression) const;
    // The definition's category becomes this one, using its fonts and positioning.
    void SetTextExpForCat(TaviTextExpression& expression) const;
    // The definition becomes a new one (number -1) set for this category.
    void InitializeTextExpForCat(TaviTextExpression& expression) const;
    // The definition's raw text becomes the text font's commands ("^fontTxt") followed by text
    // (not committed).
    void SetTextForCatTextFont(TaviTextExpression& expression, const TaviVarStringUtf16& text) const;
    void SetTextForCatTextFont(TaviTextExpression& expression, const char* text) const;
    void SetTextForCatTextFont(TaviTextExpression& expression, const eUniChar16* text) const;
    // Clears the definition's category-use bits that its first font and positioning no longer
    // justify.
    void CheckTextAgainstCatSettings(TaviTextExpression& expression) const;

    // ---- Records across documents ----

    // A default category (id = type) is the same as the other's category of that id and type;
    // any other category as one of the same type and name. other must be a marking category
    // (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // The three fonts become the current document's numbers of the source's fonts.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Settings copies carry the full serialization (with the dependent records).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent records 2, 3, 4: the names of the text, music and number fonts.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    // ---- The category of a definition (text or shape) across documents ----

    // Caches category id with its dependents when id is non-zero and the category loads.
    static tbool CacheForDefinition(utwobyte id, TaviEnigmaCache& cache);
    // Copies the source document's category sourceID into the current document (an equal one
    // there is taken as its copy) and answers its number in id (0 stays 0).
    static tbool CopyForDefinition(utwobyte sourceID, TaviEnigmaCache& cache, utwobyte& id);
    // A category's settings-copy value found (or, unless findOnly, created) in the current
    // document; its number, 0 for none.
    static utwobyte PutValueForDefinition(const void* value, fourbyte size, twobyte findOnly);

    // ---- Fields ----

    utwobyte GetID() const { return GetCmper1(); }
    // The name up to its terminator (or the end of the field).
    std::u16string GetName() const;
    // Sets the name (at most 127 units are kept).
    void SetName(const eUniChar16* name);
    twobyte GetType() const { return type; }
    tbool IsDefaultCategory() const { return GetCmper1() == utwobyte(type); }

private:
    EMarkingFont* FontOfDependent(twobyte n);
    const EMarkingFont* FontOfDependent(twobyte n) const;
    void FillRaw(EDTMarkingCategoryRaw& raw) const;
    tbool CommitName(utwobyte number, const eUniChar16* name, bool create) const;
};
