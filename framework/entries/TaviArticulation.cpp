// Articulation marks, definitions and metatools: comparison, copies into another document with
// the records they depend on, and the questions plug-ins ask of them.
#include "entries/TaviArticulation.h"

#include "markings/TaviFont.h"
#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Dependent records of a definition's serialization.
constexpr twobyte kMainShapeDependent = 2;
// Reading and writing switch on these same numbers, so changing one would make data serialized
// earlier land in the wrong field.
constexpr twobyte kFlipShapeDependent = 3;
constexpr twobyte kMainFontDependent = 4;
constexpr twobyte kFlipFontDependent = 5;
// Dependent record of a metatool's serialization: the definition.
constexpr twobyte kDefinitionDependent = 2;

// Bytes of a mark copied from another mark: all but the host's own word at +12.
constexpr size_t kCopiedMarkBytes = offsetof(EDTArticulation25_6, hostMarker);

// The number of the definition another document's mark names, as a wrapper reading that document.
TaviArticulationDefinition DefinitionIn(twobyte number, twobyte document) {
    // The wrapper comes back unloaded. It has to be given its document before anything reads it,
    // because the constructor alone means the record of that number in the current document.
    TaviArticulationDefinition definition{utwobyte(number)};
    definition.SetDocumentID(document);
    return definition;
}

// Copies the definition number names (in cache's source document) into the current document and
// answers the copy's number in copied; 0 names nothing and gives 0.
tbool CopyDefinition(twobyte number, TaviEnigmaCache& cache, twobyte forceCopy, twobyte& copied) {
    // A mark or metatool without a definition is a valid source, so 0 succeeds here without
    // touching the cache or creating a record.
    if (number == 0) {
        copied = 0;
        return 1;
    }
    TaviArticulationDefinition from{utwobyte(number)};
    // The copy has no number of its own until CopyWithDependents has succeeded, which is why
    // PrimaryID is read only afterwards. On failure copied is left untouched, so a caller that
    // passes its own field in keeps the old number.
    TaviArticulationDefinition copy{TaviEnigmaData::kNewRecord};
    if (!copy.CopyWithDependents(from, cache, forceCopy, 1, nullptr, 1)) return 0;
    copied = twobyte(copy.PrimaryID());
    return 1;
}

// Caches the definition (with its shapes) when number names one that loads.
tbool CacheDefinition(twobyte number, TaviEnigmaCache& cache) {
    if (number == 0) return 1;
    TaviArticulationDefinition definition{utwobyte(number)};
    // A number that names no loadable record is skipped and still counts as success, so one
    // dangling reference does not stop the caching of everything else. Only a failing CacheThis
    // gives 0.
    if (!definition.Load()) return 1;
    return definition.CacheThis(cache, 1, 1);
}

// Caches the shape when isShape and it loads.
tbool CacheShape(bool isShape, twobyte number, TaviEnigmaCache& cache) {
    // The flag decides, not the number: a shape number left in a record whose symbol is a font
    // character is ignored. As with definitions, a shape that does not load is no failure.
    if (!isShape || number == 0) return 1;
    TaviShape shape{utwobyte(number)};
    if (!shape.Load()) return 1;
    return shape.CacheThis(cache, 1, 1);
}

// Copies the source's shape into the current document when isShape; answers the copy's number in
// copied (0 when there is none).
tbool CopyShape(bool isShape, twobyte number, TaviEnigmaCache& cache, twobyte forceCopy, twobyte& copied) {
    // Set before the early return, so a font symbol or shape number 0 gives 0 and never passes on
    // a number that belongs to the source document.
    copied = 0;
    if (!isShape || number == 0) return 1;
    TaviShape from{utwobyte(number)};
    TaviShape copy{TaviEnigmaData::kNewRecord};
    if (!copy.CopyWithDependents(from, cache, forceCopy, 1, nullptr, 1)) return 0;
    copied = twobyte(copy.PrimaryID());
    return 1;
}

// Two shapes of the symbols: by content when the source is another document and this number names
// a shape, else by number.
tbool SameShape(twobyte mine, twobyte theirs, twobyte theirDocument, TaviEnigmaCache& cache) {
    // Numbers identify shapes only within one document: shape 3 here and shape 3 in another score
    // may be different drawings, so those go on to the content comparison. When this side names no
    // shape there is no content to load, and only 0 on the other side matches.
    if (cache.IsFromCurrentDocument() || mine == 0) return mine == theirs ? 1 : 0;
    TaviShape own{utwobyte(mine)};
    TaviShape other{utwobyte(theirs)};
    other.SetDocumentID(theirDocument);
    return own.CheckIsSame(other, cache);
}

} // namespace

// ---- TaviArticulationDefinition ----

TaviArticulationDefinition::TaviArticulationDefinition(ufourbyte symbol, const TaviFont& font)
    : TaviOtherTemplate(kNewRecord, -1) {
    mainChar = symbol;
    flipChar = symbol;
    SetAllFontInfoTo(font);
}

void TaviArticulationDefinition::SetAllFontInfoTo(const TaviFont& source) {
    // The record holds these words signed and TaviFont unsigned. The casts keep the bits: font
    // number 40000 is stored as -25536, and the cast in GetMainFont gives 40000 back.
    mainFont = flipFont = twobyte(source.font);
    mainSize = flipSize = source.size;
    mainEfx = flipEfx = twobyte(source.effects);
}

void TaviArticulationDefinition::GetMainFont(TaviFont& out) const {
    out.font = utwobyte(mainFont);
    out.size = mainSize;
    out.effects = utwobyte(mainEfx);
}

void TaviArticulationDefinition::GetFlipFont(TaviFont& out) const {
    out.font = utwobyte(flipFont);
    out.size = flipSize;
    out.effects = utwobyte(flipEfx);
}

void TaviArticulationDefinition::MainCharDimensions(fourbyte (&dimensions)[4]) const {
    // Font 0 is only a starting value; GetMainFont overwrites number, size and effects before the
    // measurement.
    TaviFont font(0);
    GetMainFont(font);
    font.CharDimensions((flags & kArticMainIsShape) ? 0 : mainChar, dimensions);
}

tbool TaviArticulationDefinition::IsFullyManual() const {
    // The flag word is compared as a number rather than masked. MakeFullyManual ands it with
    // kArticFlagKept, and such a result can never exceed the mask, so this part of the test holds
    // after that call.
    return (options & kArticAutoOptions) == 0 && flags <= kArticFlagKept && autoVertMode == 0 ? 1 : 0;
}

void TaviArticulationDefinition::MakeFullyManual() {
    options = utwobyte(options & kArticManualOptionsKept);
    flags = utwobyte(flags & kArticFlagKept);
    autoVertMode = 0;
}

tbool TaviArticulationDefinition::ChangesStemLength() const {
    // The version is tested first because records from earlier hosts do not carry stem-length
    // offsets, so the fields below would have no such meaning.
    if (!TaviArticulation::HostKnowsStemLengths()) return 0;
    if ((options & kArticPlacementMode) != kArticStemLengthMode) return 0;
    // In the stem-length mode either field is enough: autoVertMode 0 with stemOffset 24 answers 1,
    // and only both at 0 answer 0.
    return autoVertMode != 0 || stemOffset != 0 ? 1 : 0;
}

// ---- Comparison ----

tbool TaviArticulationDefinition::Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool exact) const {
    const auto* definition = dynamic_cast<const TaviArticulationDefinition*>(&other);
    if (!definition)
        return TaviAppError("tbool TaviArticulationDefinition::Compare(const TaviEnigmaData &, TaviEnigmaCache &, "
                            "const tbool) const",
                            "dynamic_cast failed.")
            .Raise();
    // The plain words are compared first, since they need no other record. The symbols come last
    // because comparing shapes across documents may have to read both of them.
    if (options != definition->options) return 0;
    if ((flags & kArticSymbolFlags) != (definition->flags & kArticSymbolFlags)) return 0;
    // The exact pass only adds conditions: whatever is equal exactly is also equal loosely. It
    // compares the whole flag word, where the loose test above looks only at the kArticSymbolFlags
    // bits.
    if (exact && !CompareExactFields(*definition)) return 0;
    return CompareMainSymbol(*definition, cache) && CompareFlipSymbol(*definition, cache) ? 1 : 0;
}

tbool TaviArticulationDefinition::CompareExactFields(const TaviArticulationDefinition& other) const {
    // Font numbers belong to a document, so IsSameFont needs to know which document the other
    // number comes from.
    const twobyte otherDocument = other.GetDocumentID();
    // Font, size and effects count here even for a symbol drawn as a shape. The option word is not
    // repeated, as Compare has already tested it, and the symbols themselves follow in Compare.
    if (mainEfx != other.mainEfx || mainSize != other.mainSize) return 0;
    if (!IsSameFont(utwobyte(mainFont), utwobyte(other.mainFont), otherDocument)) return 0;
    if (flipEfx != other.flipEfx || flipSize != other.flipSize) return 0;
    if (!IsSameFont(utwobyte(flipFont), utwobyte(other.flipFont), otherDocument)) return 0;
    if (options18 != other.options18 || options20 != other.options20 || autoVertMode != other.autoVertMode) return 0;
    if (flags != other.flags || options30 != other.options30 || options32 != other.options32) return 0;
    return std::equal(std::begin(options38), std::end(options38), std::begin(other.options38)) ? 1 : 0;
}

tbool TaviArticulationDefinition::CompareMainSymbol(const TaviArticulationDefinition& other,
                                                    TaviEnigmaCache& cache) const {
    const bool otherIsShape = (other.flags & kArticMainIsShape) != 0;
    // A symbol of the other kind is treated as character 0: character 46 here against a shape
    // there compares 46 with 0 and differs.
    if (!(flags & kArticMainIsShape)) return mainChar == (otherIsShape ? 0u : other.mainChar) ? 1 : 0;
    // The same rule for shapes: when the other symbol is a font character, its mainShape may hold
    // a leftover number, so 0 is compared instead.
    const twobyte theirs = otherIsShape ? other.mainShape : twobyte(0);
    return SameShape(mainShape, theirs, other.GetDocumentID(), cache);
}

tbool TaviArticulationDefinition::CompareFlipSymbol(const TaviArticulationDefinition& other,
                                                    TaviEnigmaCache& cache) const {
    // The flipped symbol has its own flag, so a definition may draw a character normally and a
    // shape when flipped. Each side is therefore judged separately.
    const bool otherIsShape = (other.flags & kArticFlipIsShape) != 0;
    if (!(flags & kArticFlipIsShape)) return flipChar == (otherIsShape ? 0u : other.flipChar) ? 1 : 0;
    const twobyte theirs = otherIsShape ? other.flipShape : twobyte(0);
    return SameShape(flipShape, theirs, other.GetDocumentID(), cache);
}

tbool TaviArticulationDefinition::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    // The loose form ignores fonts and sizes: the same character at size 24 and at size 36 counts
    // as the same definition if options and symbol flags agree.
    return Compare(other, cache, 0);
}

tbool TaviArticulationDefinition::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 1);
}

// ---- Copies ----

tbool TaviArticulationDefinition::CacheDependentStructs(TaviEnigmaCache& cache) {
    // A failure on the normal shape ends the work before the flipped one is tried, so 0 can mean
    // that neither shape was cached.
    if (!CacheShape((flags & kArticMainIsShape) != 0, mainShape, cache)) return 0;
    return CacheShape((flags & kArticFlipIsShape) != 0, flipShape, cache);
}

tbool TaviArticulationDefinition::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                                       twobyte forceCopy) {
    const auto* definition = dynamic_cast<const TaviArticulationDefinition*>(&source);
    if (!definition)
        return TaviAppError("virtual tbool TaviArticulationDefinition::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    twobyte copied = 0;
    // Flags and shape numbers are read from the source, not from this record. The local takes the
    // result first, so a failed copy does not overwrite this record's shape number.
    if (!CopyShape((definition->flags & kArticMainIsShape) != 0, definition->mainShape, cache, forceCopy, copied))
        return 0;
    // A source symbol drawn from a font gives 0 here, which clears any shape number this record
    // held. If the flipped shape fails afterwards, this assignment stays in place.
    mainShape = copied;
    if (!CopyShape((definition->flags & kArticFlipIsShape) != 0, definition->flipShape, cache, forceCopy, copied))
        return 0;
    flipShape = copied;
    const twobyte sourceDocument = definition->GetDocumentID();
    // Both fonts are translated even when a symbol is a shape, because the exact comparison looks
    // at the font fields in either case.
    mainFont = twobyte(GetTargetFontID(utwobyte(definition->mainFont), sourceDocument));
    flipFont = twobyte(GetTargetFontID(utwobyte(definition->flipFont), sourceDocument));
    return 1;
}

// ---- Serialization ----

fourbyte TaviArticulationDefinition::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    switch (n) {
    case kMainShapeDependent:
    case kFlipShapeDependent: {
        // Both shape records share this branch; n alone selects the flag and the number that
        // belong together.
        const bool main = n == kMainShapeDependent;
        const bool isShape = (flags & (main ? kArticMainIsShape : kArticFlipIsShape)) != 0;
        // A symbol drawn from a font has no shape: the number 0 serializes as "no record".
        TaviShape shape{utwobyte(isShape ? (main ? mainShape : flipShape) : 0)};
        return shape.LoadAndGetValueForSerialization(out, size);
    }
    case kMainFontDependent:
        return GetFontNameForSerialization(utwobyte(mainFont), out, size);
    case kFlipFontDependent:
        return GetFontNameForSerialization(utwobyte(flipFont), out, size);
    default:
        return 0;
    }
}

tbool TaviArticulationDefinition::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    switch (n) {
    case kMainShapeDependent:
    case kFlipShapeDependent: {
        const bool main = n == kMainShapeDependent;
        // The test reads this record's own flags, so the main value must have been put before its
        // dependent records. A shape record that arrives for a font symbol is accepted and
        // ignored, as the reading side answers for such symbols too.
        if (!(flags & (main ? kArticMainIsShape : kArticFlipIsShape))) return 1;
        TaviShape shape(0), scratchShape(0);
        (main ? mainShape : flipShape) =
            twobyte(shape.PutAndCommitValueForSerialization(in, size, scratchShape, 0, IsScratch()));
        return 1;
    }
    case kMainFontDependent:
        // Number 0 is kept without a lookup. Any other number comes from the document that was
        // serialized and means nothing here, so it is replaced by the number found under the
        // serialized name.
        if (mainFont != 0) mainFont = twobyte(GetFontNumFromSerializedName(in, size, GetVersion()));
        return 1;
    case kFlipFontDependent:
        if (flipFont != 0) flipFont = twobyte(GetFontNumFromSerializedName(in, size, GetVersion()));
        return 1;
    default:
        return 0;
    }
}

tbool TaviArticulationDefinition::PutSerializedDependentStructToCache(twobyte n, utwobyte serialVersion, const void* in,
                                                                      fourbyte size, TaviEnigmaCache& cache) {
    switch (n) {
    case kMainShapeDependent:
    case kFlipShapeDependent: {
        const bool main = n == kMainShapeDependent;
        if (!(flags & (main ? kArticMainIsShape : kArticFlipIsShape))) return 1;
        TaviShape shape{utwobyte(main ? mainShape : flipShape)};
        // The size is raised to at least 0 before the cast: -1 turned straight into size_t would
        // become the largest possible length. The shape is cached under the number the record
        // names now, and no field changes.
        return shape.CacheField(in, size_t(std::max<fourbyte>(size, 0)), cache, 0);
    }
    case kMainFontDependent:
    case kFlipFontDependent:
        // This replaces the font number in the record itself, and the record is then cached with
        // the new number. The result needs no test, since the two font cases always answer 1.
        PutSerializedDependentStruct(n, serialVersion, in, size);
        return CacheThis(cache, 0, 0);
    default:
        return 0;
    }
}

// ---- TaviArticulation ----

tbool TaviArticulation::HostKnowsStemLengths() {
    return Tavi::FinaleVersion >= kStemLengthHostVersion ? 1 : 0;
}

tbool TaviArticulation::Create() {
    // The marker has to be set before the base call so that the created record already carries it.
    if (HostKnowsStemLengths()) hostMarker = -1;
    return TaviEntDetTemplate::Create();
}

tbool TaviArticulation::Delete(TaviEntryPtr& target) {
    // A refused delete is reported: a clear that took it for done would find the record again
    // and delete it for ever.
    return TaviEntDetTemplate::Delete(target);
}

tbool TaviArticulation::IsSame(const TaviEntryDetail& other) const {
    const auto* mark = dynamic_cast<const TaviArticulation*>(&other);
    if (!mark)
        return TaviAppError("virtual tbool TaviArticulation::IsSame(const TaviEntryDetail &) const",
                            "dynamic_cast failed.")
            .Raise();
    const TaviEntryPtr& theirEntry = mark->GetEntry();
    const twobyte theirDocument = theirEntry.GetTGFPtr().GetDoc().GetDocumentID();
    // The cache comes from the other mark's entry. Without one there is no way to compare contents
    // across documents, so the numbers decide.
    TaviEnigmaCache* cache = theirEntry.GetCache();
    const bool numbersOnly = !cache || theirDocument == entry.GetTGFPtr().GetDoc().GetDocumentID();
    // A mark naming no definition has nothing to compare by content.
    if (numbersOnly || definition == 0 || mark->definition == 0) return definition == mark->definition ? 1 : 0;
    // This wrapper reads the current document, so the comparison by content presumes that this
    // mark's entry lies there and only the other mark comes from elsewhere.
    TaviArticulationDefinition mine{utwobyte(definition)};
    TaviArticulationDefinition theirs = DefinitionIn(mark->definition, theirDocument);
    return mine.CheckIsSame(theirs, *cache);
}

tbool TaviArticulation::CopyAttributes(const TaviEntryDetail& source, twobyte keepDefinition) {
    const auto* mark = dynamic_cast<const TaviArticulation*>(&source);
    if (!mark)
        return TaviAppError("virtual tbool TaviArticulation::CopyAttributes(const TaviEntryDetail &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // Saved first, because the definition number lies within the bytes the copy overwrites.
    const twobyte kept = definition;
    // The casts narrow both sides to the host's plain record, so the entry reference and the rest
    // of the object are not touched. The length stops just before hostMarker.
    std::memcpy(static_cast<EDTArticulation25_6*>(this), static_cast<const EDTArticulation25_6*>(mark),
                kCopiedMarkBytes);
    if (keepDefinition) definition = kept;
    return 1;
}

tbool TaviArticulation::CacheDependentStructs(TaviEnigmaCache& cache) {
    return CacheDefinition(definition, cache);
}

tbool TaviArticulation::CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) {
    const auto* mark = dynamic_cast<const TaviArticulation*>(&source);
    if (!mark)
        return TaviAppError("virtual tbool TaviArticulation::CopyDependentStructs(const TaviEntryDetail &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // A source without a definition leaves this record's number as it is, whereas a metatool
    // copied from a source with value 0 takes the 0.
    if (mark->definition == 0) return 1;
    // A local receives the number so that definition changes only once the copy exists.
    twobyte copied = 0;
    if (!CopyDefinition(mark->definition, cache, forceCopy, copied)) return 0;
    definition = copied;
    return 1;
}

tbool TaviArticulation::LoadForDef(twobyte definitionNumber) {
    // Starting at -1 makes LoadNext begin with incidence 0. Marks are tried in rising incidence,
    // so with two marks naming the definition the lower one is found.
    Init(-1);
    // Incidences are outside input: the walk ends at the largest one a key can have.
    while (GetInci() < 0x7FFF && LoadNext())
        if (definition == definitionNumber) return 1;
    // The walk may have stopped on a mark naming some other definition. Resetting keeps a caller
    // from taking that one for a match.
    Init(-1);
    return 0;
}

tbool TaviArticulation::ChangesStemLength() const {
    if (!HostKnowsStemLengths()) return 0;
    TaviArticulationDefinition named{utwobyte(definition)};
    // The order matters: 0 names nothing and is ruled out before the load, and the definition's
    // fields are read only after Load has succeeded.
    return definition != 0 && named.Load() && named.ChangesStemLength() ? 1 : 0;
}

void TaviArticulation::GetLocationDescription(TaviVarStringUtf16& text, const TaviRegion* region) const {
    // Cleared before the checks, so the early return leaves an empty text and not the caller's old
    // one. The cast selects the UTF-16 overload for the null pointer.
    text.Cpy(static_cast<const eUniChar16*>(nullptr));
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    if (!IsLoaded() || !frame) return;
    const TaviStaff staff(utwobyte(frame->staff), frame->measure, entry.GetStaffEllDur());
    text = staff.GetInstrumentName(0, nullptr);
    text.Cat(" - ", 0);
    // Work is done on a copy, since the caller's region is const and its start position is about
    // to change.
    TaviRegion point;
    if (region)
        point = *region;
    else
        TaviMeas(utwobyte(frame->measure), 0).GetRegionCurrentlyInView(point, frame->staff);
    // Only the position is replaced. Measure and staff stay as the region has them, so a region
    // passed in should start in the entry's measure for the text to describe the entry.
    point.start.pos = entry.GetGlobalEllDur();
    TaviVarStringUtf16 start;
    point.GetStartPointDesc(start, 0);
    text.Cat(start.GetText());
}

// ---- TaviArticulationMetatool ----

std::unique_ptr<TaviArticulationMetatool::TaviMetatool> TaviArticulationMetatool::CloneUninitialized() const {
    // The clone starts with number, incidence 0 and takes nothing over from this object; the
    // caller has to give it its key and contents.
    return std::make_unique<TaviArticulationMetatool>(0, 0);
}

tbool TaviArticulationMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* tool = dynamic_cast<const TaviArticulationMetatool*>(&other);
    if (!tool)
        return TaviAppError("virtual tbool TaviArticulationMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache "
                            "&) const",
                            "dynamic_cast failed.")
            .Raise();
    // Within one document equal numbers mean the same definition, so nothing is loaded. Across
    // documents definition 5 here may equal definition 9 there, which only the contents can show.
    if (cache.IsFromCurrentDocument()) return value == tool->value ? 1 : 0;
    TaviArticulationDefinition mine{utwobyte(value)};
    TaviArticulationDefinition theirs = DefinitionIn(tool->value, tool->GetDocumentID());
    return mine.CheckIsSame(theirs, cache);
}

tbool TaviArticulationMetatool::ValidForSerilization() const {
    // The definition is looked up anew on each call, so the answer follows the document: once the
    // named definition is gone, the metatool no longer counts as valid.
    TaviArticulationDefinition named{utwobyte(value)};
    return named.Load();
}

tbool TaviArticulationMetatool::CacheDependentStructs(TaviEnigmaCache& cache) {
    return CacheDefinition(value, cache);
}

tbool TaviArticulationMetatool::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                                     twobyte forceCopy) {
    const auto* tool = dynamic_cast<const TaviArticulationMetatool*>(&source);
    if (!tool)
        return TaviAppError("virtual tbool TaviArticulationMetatool::CopyDependentStructs(const TaviEnigmaData &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // The metatool's own value is the output argument. It is written only when the copy succeeds
    // or the source names 0.
    return CopyDefinition(tool->value, cache, forceCopy, value);
}

fourbyte TaviArticulationMetatool::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kDefinitionDependent) return 0;
    TaviArticulationDefinition named{utwobyte(value)};
    return named.LoadAndGetValueForSerialization(out, size);
}

tbool TaviArticulationMetatool::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kDefinitionDependent) return 0;
    // Two wrappers are needed: a new record that receives the incoming data and one for the
    // definition named so far.
    TaviArticulationDefinition named{kNewRecord};
    TaviArticulationDefinition compared{utwobyte(value)};
    // With value 7 and a commit that answers 12, the metatool ends up naming 12. If the commit
    // fails outside a scratch copy while there is a value to store, it still names 7.
    const utwobyte number = named.PutAndCommitValueForSerialization(in, size, compared, 0, IsScratch());
    // A definition that could not be committed leaves the metatool on its old one, with the
    // commit's error pending. An empty value, or one a scratch copy does not find, names none.
    if (number == 0 && !IsScratch() && named.HoldsSerializedValue(in, size)) return 0;
    value = twobyte(number);
    return 1;
}

tbool TaviArticulationMetatool::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                                    TaviEnigmaCache& cache) {
    if (n != kDefinitionDependent) return 0;
    // Unlike the put above, this commits nothing and leaves value alone: the data goes into the
    // cache under the number the metatool already names.
    TaviArticulationDefinition named{utwobyte(value)};
    return named.CacheField(in, size_t(std::max<fourbyte>(size, 0)), cache, 0);
}
