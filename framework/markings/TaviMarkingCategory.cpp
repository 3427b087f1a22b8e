// Marking categories: lookup by name, creation and saving through the two stored records, the
// settings a category gives its text expression definitions, comparison, copies and serialization.
#include "markings/TaviMarkingCategory.h"

#include "markings/TaviFont.h"
#include "markings/TaviOtherStringUtf16.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using TaviMarkingCategoryRaw = TaviOtherTemplate<EDTMarkingCategoryRaw, tag::MarkingCategoryRaw>;

// Size of the name field in 16-bit units, including the terminator that SetName leaves room for.
constexpr size_t kNameUnits = sizeof(EDTMarkingCategory2012::name) / 2;

// Numbers of the dependent records that carry the names of the three fonts. FontOfDependent maps
// them to fields for both writing and reading, so a changed number no longer matches data already
// serialized.
constexpr twobyte kTextFontDependent = 2;
constexpr twobyte kMusicFontDependent = 3;
constexpr twobyte kNumberFontDependent = 4;

// SMuFL's digits 0-9.
constexpr eUniChar16 kSMuFLZero = 0xE080;

std::u16string TextOf(const eUniChar16* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// Copies the three values only; the font keeps its own preference number and document.
void ToFont(const EMarkingFont& from, TaviFont& font) {
    font.font = from.font;
    font.size = from.size;
    font.effects = from.effects;
}

EMarkingFont FromFont(const TaviFont& font) {
    return EMarkingFont{font.font, font.size, font.effects};
}

bool SameFont(const TaviFont& font, const EMarkingFont& other) {
    return font.font == other.font && font.size == other.size && font.effects == other.effects;
}

// Plain digits to SMuFL digits (toSMuFL) or back.
std::u16string ConvertDigits(std::u16string text, bool toSMuFL) {
    // The digit's value is carried over as an offset from the zero of either set: '7' (0x37)
    // becomes 0xE087 and back. Units outside the source range stay, so the length never changes.
    for (char16_t& unit : text) {
        if (toSMuFL && unit >= u'0' && unit <= u'9')
            unit = char16_t(kSMuFLZero + (unit - u'0'));
        else if (!toSMuFL && unit >= kSMuFLZero && unit <= kSMuFLZero + 9)
            unit = char16_t(u'0' + (unit - kSMuFLZero));
    }
    return text;
}

// The definition's six positioning words in the category's order.
struct PositioningWords {
    int16_t words[6];
};

// The order must match SetTextToCatPositioning, where position30 comes last, after position32.
// HasSamePositioning compares these words with the category's as one block of memory, so a
// different order would compare unrelated values.
PositioningWords PositioningOf(const EDTTextExpression2012& fixed) {
    return {{fixed.hJustify, fixed.hAlign, fixed.position16, fixed.position24, fixed.position32, fixed.position30}};
}

} // namespace

// ---- Fields ----

std::u16string TaviMarkingCategory::GetName() const {
    // The loop is bounded by the field as well as by the terminator, so a stored name that fills
    // the whole field is still read within its limits.
    std::u16string text;
    for (size_t at = 0; at < kNameUnits && name[at] != 0; ++at)
        text.push_back(char16_t(name[at]));
    return text;
}

void TaviMarkingCategory::SetName(const eUniChar16* text) {
    // The text is copied and cut before the field is cleared, so it may even point at this
    // category's own name. Clearing the whole field ends the name and removes what a longer
    // earlier name left behind.
    const std::u16string units = TextOf(text).substr(0, kNameUnits - 1);
    std::memset(name, 0, sizeof name);
    std::copy(units.begin(), units.end(), name);
}

// ---- Loading, creating and saving ----

tbool TaviMarkingCategory::LoadName(const eUniChar16* wanted) {
    // This object itself walks through the categories from number 0 on, so its own fields are
    // overwritten. On success it stays on the first category whose name matches exactly, including
    // case. On failure the earlier number is put back, but the earlier contents are not loaded
    // again.
    const utwobyte previous = GetCmper1();
    const std::u16string text = TextOf(wanted);
    SetCmper1(0);
    Init(0);
    while (LoadNext())
        if (GetName() == text) return 1;
    SetCmper1(previous);
    Init(0);
    return 0;
}

// The flags are left out on purpose of the callers: Create sets them itself, while Save keeps
// those of the record it has just loaded.
void TaviMarkingCategory::FillRaw(EDTMarkingCategoryRaw& raw) const {
    raw.type = type;
    raw.textFont = textFont;
    raw.musicFont = musicFont;
    raw.numberFont = numberFont;
    std::memcpy(raw.positioning, positioning, sizeof raw.positioning);
    raw.staffList = staffList;
}

// Shared by creation and saving. Only a save loads the existing name record first; its text is
// then replaced in full either way.
tbool TaviMarkingCategory::CommitName(utwobyte number, const eUniChar16* text, bool create) const {
    TaviOtherStringUtf16 record(tag::MarkingCategoryName, number);
    if (!create) record.Load();
    record.Cpy(text);
    record.SetKeepIfEmpty(1);
    return record.Commit();
}

tbool TaviMarkingCategory::CreateWithName(const eUniChar16* newName, utwobyte copyFrom) {
    // An object that already holds a category is refused, and so is a name already in use. The
    // search uses a separate object, because LoadName would change this one.
    if (loaded) return 0;
    TaviMarkingCategory existing;
    if (existing.LoadName(newName)) return 0;
    TaviMarkingCategoryRaw source(copyFrom, 0);
    if (!source.Load()) return 0;
    TaviMarkingCategoryRaw copy(kNewRecord, 0);
    // The whole raw record of the template is copied, including its type, fonts, positioning and
    // staff list. The created flag is then added to the template's other flags, not put in their
    // place.
    copy.CopyEnigmaData(source.DataBuffer(), sizeof(EDTMarkingCategoryRaw));
    copy.flags |= kCatCreated;
    if (!copy.Commit()) return 0;
    // The number is known only after the raw record has been committed, so the name comes second.
    // As a raw record without its name is already written at this point, failure raises an error
    // that tells the caller to roll back, where the earlier failures just answer 0.
    if (!CommitName(copy.GetCmper1(), newName, true))
        return TaviAppError("tbool TaviMarkingCategory::CreateWithName(const eUniChar16 *const, const CMPER)",
                            "Could not create Marking Category Name. This transaction should be rolled back.")
            .Raise();
    return LoadName(newName);
}

// Builds the stored records from this object's own fields, unlike CreateWithName, which starts
// from a template. The raw record is committed first because the name record needs its new number.
tbool TaviMarkingCategory::Create() {
    TaviMarkingCategoryRaw raw(kNewRecord, 0);
    FillRaw(raw);
    raw.flags = flags | kCatCreated;
    if (!raw.Commit()) return 0;
    const std::u16string text = GetName();
    if (!CommitName(raw.GetCmper1(), reinterpret_cast<const eUniChar16*>(text.c_str()), true)) return 0;
    // The object moves to the new number and is marked as not loaded before TestLoad gives the
    // answer.
    SetCmper1(raw.GetCmper1());
    SetInci(0);
    SetLoaded(0);
    return TestLoad();
}

tbool TaviMarkingCategory::Save() {
    TaviMarkingCategoryRaw raw(GetCmper1(), 0);
    // Loading first makes sure that the category exists and keeps whatever FillRaw does not set,
    // such as the flags. The name is a record of its own and is written afterwards.
    if (!raw.Load()) return 0;
    FillRaw(raw);
    if (!raw.Commit()) return 0;
    const std::u16string text = GetName();
    return CommitName(GetCmper1(), reinterpret_cast<const eUniChar16*>(text.c_str()), false);
}

// ---- Fonts ----

void TaviMarkingCategory::GetTextFont(TaviFont& font) const {
    ToFont(textFont, font);
}

void TaviMarkingCategory::GetMusicFont(TaviFont& font) const {
    ToFont(musicFont, font);
}

void TaviMarkingCategory::GetNumberFont(TaviFont& font) const {
    ToFont(numberFont, font);
}

void TaviMarkingCategory::SetTextFont(const TaviFont& font) {
    textFont = FromFont(font);
}

void TaviMarkingCategory::SetTextFontToMatchFontDefault(twobyte fontPreference) {
    // A negative number stands for no preference and clears font number, size and effects.
    if (fontPreference < 0) {
        textFont = EMarkingFont{};
        return;
    }
    TaviFont font{utwobyte(fontPreference)};
    font.Load();
    SetTextFont(font);
}

tbool TaviMarkingCategory::ChangeFirstFontToTextFont(TaviTextExpression& expression) const {
    // Preference 0 serves only to construct the object; its values are replaced by the category's
    // text font at once.
    TaviFont font(0);
    GetTextFont(font);
    return expression.GetTextBlock().SetFirstFontInfoTo(font, 1);
}

tbool TaviMarkingCategory::SetTextFontAndUpdateExps(const TaviFont& font, tbool convertDigits) {
    // The direction follows the new font: a SMuFL font gets SMuFL digits, any other font gets
    // plain ones. It is decided once, before the walk, since the test looks for a file on disk.
    // Without convertDigits the texts keep their digits.
    const bool toSMuFL = convertDigits && font.IsSMuFL();
    // Only this object changes here; the category's own record is written by Save. The field must
    // be set before the walk, because ChangeFirstFontToTextFont reads it.
    SetTextFont(font);
    TaviTextExpression definition(0); // the walk starts after number 0: at the first definition
    while (definition.LoadNextWhole()) {
        const utwobyte word = definition.GetCategoryWord();
        TaviFont first(0);
        // A definition is changed only when it belongs to this category, still follows the
        // category's fonts and reports a first font with bit 0x1. Definitions whose fonts were set
        // individually are thus left alone.
        const bool uses = definition.GetCategoryID() == GetID() && (word & kExprUsesCatFonts) &&
                          (definition.GetTextBlock().GetFirstFontInfo(first) & 0x1);
        if (!uses) continue;
        TaviText& text = definition.GetTextBlock();
        if (convertDigits) {
            const TaviVarStringUtf16 plain = text.GetPlainText(0);
            const std::u16string converted = ConvertDigits(TextOf(plain.GetText()), toSMuFL);
            // This replaces the whole raw text with the converted plain text, so the font has to
            // be set afterwards; the other way round it would be overwritten.
            text.RawText().SetRawText(reinterpret_cast<const eUniChar16*>(converted.c_str()));
        }
        ChangeFirstFontToTextFont(definition);
        // Committed before the loop goes on, because the next load reuses the same object. An
        // error raised here leaves the definitions committed earlier in the walk as they are.
        if (!definition.Commit())
            return TaviSaveEDataFailed(
                       "tbool TaviMarkingCategory::SetTextFontAndUpdateExps(const EEnigmaFont &, const tbool)",
                       definition.GetTag())
                .Raise();
    }
    return 1;
}

// ---- Giving definitions the category's settings ----

void TaviMarkingCategory::SetTextToCatPositioning(TaviTextExpression& expression) const {
    EDTTextExpression2012* fixed = expression.Record();
    // A definition without its fixed record has nowhere to keep positioning and stays unchanged.
    if (!fixed) return;
    fixed->hJustify = positioning[0];
    fixed->hAlign = positioning[1];
    fixed->position16 = positioning[2];
    fixed->position24 = positioning[3];
    fixed->position32 = positioning[4];
    fixed->position30 = positioning[5];
}

tbool TaviMarkingCategory::HasSamePositioning(const TaviTextExpression& expression) const {
    const EDTTextExpression2012* fixed = expression.Record();
    if (!fixed) return 0;
    const PositioningWords words = PositioningOf(*fixed);
    return std::memcmp(words.words, positioning, sizeof words.words) == 0 ? 1 : 0;
}

// Sets both "uses category" bits and keeps the word's other bits. The positioning is copied along
// with them, so that CheckTextAgainstCatSettings finds it equal to the category's. The text's font
// is not touched; SetTextForCatTextFont takes care of that.
void TaviMarkingCategory::SetTextExpForCat(TaviTextExpression& expression) const {
    expression.SetCategoryID(GetID());
    expression.SetCategoryWord(expression.GetCategoryWord() | kExprUsesCatFonts | kExprUsesCatPositioning);
    SetTextToCatPositioning(expression);
}

void TaviMarkingCategory::InitializeTextExpForCat(TaviTextExpression& expression) const {
    // The number marks the definition as new, and the category's settings go in last, onto the
    // initialised record.
    expression.SetCmper1(kNewRecord);
    expression.Init(-1);
    SetTextExpForCat(expression);
}

void TaviMarkingCategory::SetTextForCatTextFont(TaviTextExpression& expression, const eUniChar16* text) const {
    TaviFont font(0);
    GetTextFont(font);
    TaviVarStringUtf16 raw;
    font.GetEnigmaFontString("^fontTxt", raw);
    // The font commands come first, so they apply to all of the text. A null text leaves the
    // commands alone, and any earlier raw text is replaced.
    if (text) raw.Cat(text);
    expression.GetTextBlock().RawText().SetRawText(raw.GetText());
}

void TaviMarkingCategory::SetTextForCatTextFont(TaviTextExpression& expression, const TaviVarStringUtf16& text) const {
    SetTextForCatTextFont(expression, text.GetText());
}

void TaviMarkingCategory::SetTextForCatTextFont(TaviTextExpression& expression, const char* text) const {
    const TaviVarStringUtf16 wide(text, 0);
    SetTextForCatTextFont(expression, wide.GetText());
}

// Bits are only cleared here, never set. The font bit survives when the category's fonts apply and
// the first font equals its text or music font in number, size and effects; the number font is not
// considered. The positioning bit needs the matching flag and six equal words. A definition with
// bold added by hand therefore stops following the category's fonts but can still follow its
// positioning.
void TaviMarkingCategory::CheckTextAgainstCatSettings(TaviTextExpression& expression) const {
    utwobyte word = expression.GetCategoryWord();
    if (word & kExprUsesCatFonts) {
        TaviFont first(0);
        expression.GetTextBlock().GetFirstFontInfo(first);
        const bool fontsApply = (flags & kCatFontsApply) && (SameFont(first, textFont) || SameFont(first, musicFont));
        if (!fontsApply) word &= utwobyte(~kExprUsesCatFonts);
    }
    if ((word & kExprUsesCatPositioning) && !((flags & kCatPositioningApplies) && HasSamePositioning(expression)))
        word &= utwobyte(~kExprUsesCatPositioning);
    expression.SetCategoryWord(word);
}

// ---- Records across documents ----

tbool TaviMarkingCategory::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* category = dynamic_cast<const TaviMarkingCategory*>(&other);
    if (!category)
        return TaviAppError(
                   "virtual tbool TaviMarkingCategory::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                   "dynamic_cast failed.")
            .Raise();
    // A default category is recognised by its number, so a renamed one still matches its
    // counterpart. Any other is compared by type and name, since its number can differ between
    // documents.
    if (IsDefaultCategory()) return category->GetID() == GetID() && category->IsDefaultCategory() ? 1 : 0;
    return category->type == type && category->GetName() == GetName() ? 1 : 0;
}

tbool TaviMarkingCategory::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache&, twobyte) {
    const auto* category = dynamic_cast<const TaviMarkingCategory*>(&source);
    if (!category)
        return TaviAppError("virtual tbool TaviMarkingCategory::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // Font numbers belong to the source's document and are translated into this one's. Sizes and
    // effects mean the same everywhere and need no change.
    const twobyte from = category->GetDocumentID();
    textFont.font = GetTargetFontID(category->textFont.font, from);
    musicFont.font = GetTargetFontID(category->musicFont.font, from);
    numberFont.font = GetTargetFontID(category->numberFont.font, from);
    return 1;
}

tbool TaviMarkingCategory::CacheForDefinition(utwobyte id, TaviEnigmaCache& cache) {
    TaviMarkingCategory category(id);
    // Number 0 or a category that doesn't load leaves nothing to cache, which counts as success.
    if (id == 0 || !category.Load()) return 1;
    return category.CacheThis(cache, 1, 0);
}

tbool TaviMarkingCategory::CopyForDefinition(utwobyte sourceID, TaviEnigmaCache& cache, utwobyte& id) {
    TaviMarkingCategory source(sourceID), copy(kNewRecord);
    // The number goes in as the source's and is passed on by reference, so CopyThis can change it
    // for the caller.
    id = sourceID;
    return copy.CopyThis(source, cache, 0, id, 0);
}

utwobyte TaviMarkingCategory::PutValueForDefinition(const void* value, fourbyte size, twobyte findOnly) {
    TaviMarkingCategory category(kNewRecord), scratch(kNewRecord);
    return category.PutAndCommitValueForSerialization(value, size, scratch, 0, findOnly);
}

EMarkingFont* TaviMarkingCategory::FontOfDependent(twobyte n) {
    // Reuses the const version's table. Casting const away is allowed because this overload runs
    // on an object that is not const.
    return const_cast<EMarkingFont*>(std::as_const(*this).FontOfDependent(n));
}

const EMarkingFont* TaviMarkingCategory::FontOfDependent(twobyte n) const {
    switch (n) {
    case kTextFontDependent:
        return &textFont;
    case kMusicFontDependent:
        return &musicFont;
    case kNumberFontDependent:
        return &numberFont;
    default:
        return nullptr;
    }
}

fourbyte TaviMarkingCategory::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    const EMarkingFont* font = FontOfDependent(n);
    // An unknown dependent number gives 0 bytes.
    return font ? GetFontNameForSerialization(font->font, out, size) : 0;
}

tbool TaviMarkingCategory::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    EMarkingFont* font = FontOfDependent(n);
    if (!font) return 0;
    // A font without a number stays 0 instead of being looked up, and the record still counts as
    // read.
    if (font->font != 0) font->font = GetFontNumFromSerializedName(in, size, GetVersion());
    return 1;
}

tbool TaviMarkingCategory::PutSerializedDependentStructToCache(twobyte n, utwobyte serialVersion, const void* in,
                                                               fourbyte size, TaviEnigmaCache& cache) {
    // A dependent number that is not one of the three fonts is passed over as success, so it
    // doesn't stop the reading. Otherwise the category is cached after its font number has been
    // replaced by this document's.
    if (!PutSerializedDependentStruct(n, serialVersion, in, size)) return 1;
    return CacheThis(cache, 0, 0);
}
