// Text expression definitions as records: loading and committing with the text block and the
// enclosure, the delete rule, descriptions and category words, the fixed-size font correction,
// comparison and the search for an equal definition.
#include "markings/TaviTextExpression.h"

#include "entries/TaviEntryMetrics.h"
#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// This size is also the offset of the description, so every description read or write starts at
// this byte of the record.
constexpr size_t kFixedBytes = sizeof(EDTTextExpression2012);
constexpr size_t kDescriptionUnits = 4096;
constexpr int16_t kNewAlignment = 3;
constexpr int16_t kNewPosition24 = 2;
// These bits only mean something while the word names a category, so they are cleared whenever the
// id becomes 0.
constexpr utwobyte kCategoryUseBits = kExprUsesCatFonts | kExprUsesCatPositioning;

using TaviRawTextExpression = TaviOtherTemplate<EDTTextExpression2012, tag::TextExpression2012>;

} // namespace

TaviTextExpression::TaviTextExpression(utwobyte number, const eUniChar16* text)
    : TaviEnigmaVarLenTemplate(tag::TextExpression, number, kNewRecord, 0), textBlock(tag::ExpressionText, 0, 0),
      enclosure(kNewRecord, 0) {
    enclosure.SetKeepIfEmpty(1); // flag 0x0800 promises the record, whatever its bytes
    Init(0);
    // The text goes in last because Init re-initialises the text block of a new definition.
    if (text) textBlock.RawText().SetRawText(text);
}

void TaviTextExpression::InitNewPtr() {
    TaviEnigmaVarLenTemplate::InitNewPtr();
    // With no record allocated the defaults are skipped and nothing fails.
    if (EDTTextExpression2012* fixed = Record()) {
        fixed->hAlign = kNewAlignment;
        fixed->position24 = kNewPosition24;
    }
}

void TaviTextExpression::Init(twobyte newInci) {
    TaviEnigmaVarLenTemplate::Init(newInci);
    InitNewPtr();
    // A definition with a real number keeps its text block and enclosure as they are here;
    // LoadDependents points them at the right records once the fixed part has been read.
    if (cmper1 != kNewRecord) return;
    textBlock.SetCmper1(kNewRecord);
    textBlock.Init(0);
    enclosure.SetCmper1(kNewRecord);
    enclosure.Init(0);
}

// ---- Fields ----

EDTTextExpression2012 TaviTextExpression::Fixed() const {
    // Works on a copy, so callers change it and hand it back through SetFixed. Without a record
    // the copy is all zero, which makes the getters report category 0 and no flags.
    EDTTextExpression2012 fixed{};
    if (const EDTTextExpression2012* record = Record()) std::memcpy(&fixed, record, kFixedBytes);
    return fixed;
}

void TaviTextExpression::SetFixed(const EDTTextExpression2012& fixed) {
    // Without a record the write is dropped silently, so a setter called then has no effect.
    if (EDTTextExpression2012* record = Record()) std::memcpy(record, &fixed, kFixedBytes);
}

utwobyte TaviTextExpression::GetCategoryWord() const {
    return Fixed().category;
}

void TaviTextExpression::SetCategoryWord(utwobyte word) {
    EDTTextExpression2012 fixed = Fixed();
    fixed.category = word;
    SetFixed(fixed);
}

utwobyte TaviTextExpression::GetCategoryID() const {
    return utwobyte(GetCategoryWord() & kExprCategoryMask);
}

utwobyte TaviTextExpression::WithCategoryID(utwobyte word, utwobyte id) {
    // Word 0xC005 with id 7 becomes 0xC007: the low 14 bits are replaced and the two above them
    // stay.
    word = utwobyte((word & ~kExprCategoryMask) | (id & kExprCategoryMask));
    return id == 0 ? utwobyte(word & ~kCategoryUseBits) : word;
}

void TaviTextExpression::SetCategoryID(utwobyte id) {
    SetCategoryWord(WithCategoryID(GetCategoryWord(), id));
}

utwobyte TaviTextExpression::GetFlags() const {
    return Fixed().flags;
}

void TaviTextExpression::SetFlags(utwobyte value) {
    EDTTextExpression2012 fixed = Fixed();
    fixed.flags = value;
    SetFixed(fixed);
}

tbool TaviTextExpression::SupportsEDUPositioning() const {
    const int16_t align = Fixed().hAlign;
    return align == 3 || align > 8 ? 1 : 0;
}

std::u16string TaviTextExpression::Text() const {
    return textBlock.RawText().Text();
}

std::u16string TaviTextExpression::GetDescription() const {
    std::u16string text;
    const auto* bytes = static_cast<const unsigned char*>(DataBuffer());
    const fourbyte size = DataSize();
    // Stops at a zero unit or when fewer than two bytes are left, so an unterminated description
    // ends with the record and an odd last byte is ignored. A 38-byte record with a 34-byte fixed
    // part yields at most two units.
    for (size_t at = kFixedBytes; bytes && at + 1 < size_t(size); at += 2) {
        char16_t unit = 0;
        std::memcpy(&unit, bytes + at, 2);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

tbool TaviTextExpression::SetDescription(const eUniChar16* description) {
    std::u16string text;
    for (size_t at = 0; description && description[at] && at < kDescriptionUnits; ++at)
        text.push_back(char16_t(description[at]));
    // The added 1 is the terminator: "ab" asks for 34 + 2 * 3 = 40 bytes. A null description
    // counts as empty and asks for 36.
    const uint64_t size = kFixedBytes + 2 * (text.size() + 1);
    if (!SetNewSize(size)) return 0;
    // The buffer is fetched after the resize so that the pointer belongs to the resized record.
    auto* bytes = static_cast<unsigned char*>(DataBuffer());
    // Clears up to the actual DataSize, not the requested size, so the terminator and any bytes
    // beyond it are zero and no tail of a longer, earlier description survives.
    std::memset(bytes + kFixedBytes, 0, size_t(DataSize()) - kFixedBytes);
    std::memcpy(bytes + kFixedBytes, text.data(), text.size() * 2);
    return 1;
}

tbool TaviTextExpression::SetDescription(fourbyte stringID) {
    // The extra unit keeps the text terminated and is really read: the loop in the other overload
    // looks at description[4096] before it tests the length.
    std::vector<eUniChar16> text(kDescriptionUnits + 1, 0);
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
    return SetDescription(text.data());
}

// ---- Loading and writing ----

tbool TaviTextExpression::LoadDependents(TaviEnigmaCache* cache) {
    const EDTTextExpression2012 fixed = Fixed();
    EDataID target{};
    twobyte copied = 0;
    // Block number 0 means no text. The member then becomes a new block, so that a text set later
    // gets a record of its own on Commit.
    textBlock.SetCmper1(fixed.textBlock != 0 ? fixed.textBlock : kNewRecord);
    textBlock.Init(0);
    if (fixed.textBlock != 0 && !(cache ? textBlock.LoadFromCache(*cache, target, copied) : textBlock.Load())) return 0;
    enclosure.SetCmper1((fixed.flags & kExprHasEnclosure) ? cmper1 : kNewRecord);
    enclosure.Init(0);
    if (!(fixed.flags & kExprHasEnclosure)) return 1;
    return cache ? enclosure.LoadFromCache(*cache, target, copied) : enclosure.Load();
}

tbool TaviTextExpression::Load() {
    // For a definition already loaded the dependents are not read again, which keeps uncommitted
    // changes to the text or enclosure.
    if (loaded) return TaviEnigmaVarLenTemplate::Load();
    if (!TaviEnigmaVarLenTemplate::Load()) return 0;
    return LoadDependents(nullptr);
}

tbool TaviTextExpression::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    if (loaded) return TaviEnigmaVarLenTemplate::LoadFromCache(cache, target, copied);
    if (!TaviEnigmaVarLenTemplate::LoadFromCache(cache, target, copied)) return 0;
    return LoadDependents(&cache);
}

// Answers whether the record itself exists, even if its text block or enclosure cannot be read;
// Delete needs exactly that for the following number.
tbool TaviTextExpression::TestLoad() {
    return TaviEnigmaVarLenTemplate::Load();
}

tbool TaviTextExpression::LoadNextWhole() {
    // A definition that did not load keeps its number, so the next step starts after it; the
    // end of the walk leaves the new-record number. Numbers only grow: the walk ends.
    while (!LoadNext())
        if (cmper1 == kNewRecord) return 0;
    return 1;
}

tbool TaviTextExpression::Commit() {
    utwobyte blockNumber = 0;
    // A new block is made only for a text; a block read with the definition is committed with it
    // even when its text was emptied, so that an emptied text goes with its block instead of
    // staying behind unnamed.
    if (textBlock.RawText().HasText() || textBlock.IsLoaded()) {
        if (!textBlock.Commit()) return 0;
        // A block no longer loaded after its commit is gone, so the definition must store 0
        // instead of a stale number.
        blockNumber = textBlock.IsLoaded() ? textBlock.GetCmper1() : 0;
    }
    EDTTextExpression2012 fixed = Fixed();
    fixed.textBlock = blockNumber;
    SetFixed(fixed);
    // The flags are kept from before the base commit and the enclosure bit is put back afterwards,
    // so the enclosure is still written if that commit leaves the bit cleared.
    const utwobyte flags = fixed.flags;
    if (!TaviEnigmaVarLenTemplate::Commit()) return 0;
    if (flags & kExprHasEnclosure) SetFlags(GetFlags() | kExprHasEnclosure);
    if (!(GetFlags() & kExprHasEnclosure)) return 1;
    // The enclosure shares the definition's number, which for a new definition is settled only by
    // the commit above. After renumbering it is marked not loaded, because it was not read under
    // that number.
    if (enclosure.GetCmper1() != cmper1) {
        enclosure.SetCmper1(cmper1);
        enclosure.SetLoaded(0);
    }
    return enclosure.Commit();
}

tbool TaviTextExpression::Create() {
    if (fromOtherDocument && GetCategoryID() != 0) {
        TaviMarkingCategory category(GetCategoryID());
        if (category.Load())
            category.CheckTextAgainstCatSettings(*this);
        else
            SetCategoryID(0);
    }
    // Also covers a copy that arrived with id 0 but with use bits still set.
    if (fromOtherDocument && GetCategoryID() == 0) SetCategoryWord(GetCategoryWord() & utwobyte(~kCategoryUseBits));
    return TaviEnigmaVarLenTemplate::Create();
}

tbool TaviTextExpression::RefuseDelete(const char* where) {
    return TaviAppError(where, "Cannot delete expression definitions due to Finale limitation.").Raise();
}

tbool TaviTextExpression::DeleteEnclosure() {
    // A definition read without its dependents still owns the enclosure of its number.
    if (!enclosure.IsLoaded()) {
        enclosure.SetCmper1(cmper1);
        enclosure.Init(0);
        // No enclosure record to load counts as success, so a flag without a record does not block
        // the delete.
        if (!enclosure.Load()) return 1;
    }
    return enclosure.Delete();
}

tbool TaviTextExpression::Delete() {
    TaviTextExpression next(utwobyte(cmper1 + 1));
    // Only the following number is probed, which relies on definitions being numbered without
    // gaps. The refusal comes before anything is deleted.
    if (cmper1 != kNewRecord && next.TestLoad()) return RefuseDelete("virtual tbool TaviTextExpression::Delete()");
    // Dependents go first: if one cannot be deleted, the definition stays and still names what is
    // left.
    if (HasEnclosure() && !DeleteEnclosure()) return 0;
    if (textBlock.IsLoaded() && !textBlock.Delete()) return 0;
    return TaviEnigmaVarLenTemplate::Delete();
}

// ---- Fixed-size fonts ----

double TaviTextExpression::MultiplierForAbsFonts() const {
    switch (Fixed().hJustify) {
    case 1:
        return 0.5;
    case 2:
        return 1.0;
    default:
        return 0.0;
    }
}

// Compares the text width in unscaled units (e) with the width after the second scale (f) and
// returns the share of the difference that the justification calls for. With scale14 = 5000,
// scale18 = 4000 and width 100, e = 200 and f = 160, giving 40 for right, 20 for centred and 0 for
// left.
fourbyte TaviTextExpression::GetAdjustmentForAbsFonts(const EMeasureMetrics& metrics) const {
    TaviFont font(0);
    textBlock.GetFirstFontInfo(font);
    if (!(font.effects & TaviFont::kFixedSize)) return 0;
    // Packed fields: read by value.
    const double s1 = metrics.scale14 / 10000.0;
    const double s2 = metrics.scale18 / 10000.0;
    // Unusable metrics scale nothing: no correction rather than a division by zero.
    if (s1 == 0) return 0;
    const TaviVarStringUtf16 plain = textBlock.GetPlainText(0);
    const double width = font.StringWidth(plain);
    const double e = double(std::lround(width / s1));
    const double f = double(std::lround(s2 / s1 * e));
    return fourbyte(std::lround(MultiplierForAbsFonts() * (e - f)));
}

fourbyte TaviTextExpression::GetAdjustmentForAbsFonts(twobyte staff, twobyte measure) const {
    TaviMeasureMetrics metrics(staff, measure);
    return metrics.Get(0) ? GetAdjustmentForAbsFonts(metrics.Block()) : 0;
}

// ---- Comparison and search ----

tbool TaviTextExpression::CompareStrict(const TaviTextExpression& other, TaviEnigmaCache& cache) const {
    if (DataSize() != other.DataSize()) return 0;
    if (!textBlock.TextHasSameFirstFontAndFollowingText(other.textBlock)) return 0;
    const EDTTextExpression2012 mine = Fixed();
    const EDTTextExpression2012 theirs = other.Fixed();
    // A set flag with value 0 counts as no value in use.
    const bool myValueInUse = (mine.flags & kExprValueInUse) && mine.value != 0;
    const bool theirValueInUse = (theirs.flags & kExprValueInUse) && theirs.value != 0;
    if (myValueInUse != theirValueInUse) return 0;
    // A value of another document may be numbered differently there.
    if (mine.value != theirs.value && !(myValueInUse && !cache.IsFromCurrentDocument())) return 0;
    if ((mine.flags & kExprHasEnclosure) && !enclosure.IsSame(other.enclosure, cache)) return 0;
    return GetDescription() == other.GetDescription() ? 1 : 0;
}

tbool TaviTextExpression::Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool strict) const {
    const auto* definition = dynamic_cast<const TaviTextExpression*>(&other);
    if (!definition)
        return TaviAppError(
                   "tbool TaviTextExpression::Compare(const TaviEnigmaData &, TaviEnigmaCache &, const tbool) const",
                   "dynamic_cast failed.")
            .Raise();
    // Strict adds its tests to the loose ones, so a strict match is also a loose match.
    if (strict && !CompareStrict(*definition, cache)) return 0;
    if (Fixed().hAlign != definition->Fixed().hAlign) return 0;
    TaviMarkingCategory mine(GetCategoryID()), theirs(definition->GetCategoryID());
    // The other category is looked up in its own document, where the same id may stand for
    // something else.
    theirs.SetDocumentID(definition->GetDocumentID());
    if (!mine.IsSameItem(theirs, cache)) return 0;
    return textBlock.TextIsSamePlainText(definition->textBlock);
}

tbool TaviTextExpression::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 0);
}

tbool TaviTextExpression::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 1);
}

utwobyte TaviTextExpression::FindMatchingExpressionID(twobyte exactOnly) const {
    // Without a category the generic record search does the work; with one, the walk below can
    // discard most candidates by category alone.
    if (GetCategoryID() == 0) {
        TaviTextExpression found(kNewRecord);
        return found.LoadSameEnigmaData(*this, exactOnly, 0, kNewRecord) ? found.GetCmper1() : kNoMatch;
    }
    utwobyte loose = kNoMatch;
    for (utwobyte number = 1; number != kNewRecord; ++number) {
        // The raw record is enough to check the category, which avoids loading text and enclosure
        // for every definition. The first number that does not load ends the walk.
        TaviRawTextExpression raw(number, 0);
        if (!raw.Load()) break;
        if ((raw.category & kExprCategoryMask) != GetCategoryID()) continue;
        TaviTextExpression candidate(number);
        if (!candidate.Load()) continue;
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
        if (candidate.Compare(*this, cache, 1)) return number;
        // The first loose match is only remembered, since a later exact one wins: loose at 4 and
        // exact at 9 returns 9, and without the exact one 4.
        if (!exactOnly && loose == kNoMatch && candidate.Compare(*this, cache, 0)) loose = number;
    }
    return loose;
}
