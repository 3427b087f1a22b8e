/*
 * Handles a nonstandard key as a family: an attributes record, the members keyed by the same key
 * mode, and a symbol list the attributes name by number. Reads start with the attributes, because
 * their key and list number say which members to make and load. Commits store the symbol list
 * first, then the attributes, then the mode's members, since each step needs a number settled by
 * the one before. Comparison, caching and serialization walk the same family, with font and linear
 * flag treated apart because they are not member records.
 */
#include "score/TaviKeyNonStandard.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <cstring>

namespace {

constexpr twobyte kFormatDependent = 2;
constexpr twobyte kFontDependent = 3;
constexpr twobyte kSymbolListDependent = 4;
constexpr twobyte kStepMapDependent = 5;
constexpr twobyte kFirstArrayDependent = 6;
// Derived from the counts: six arrays take 6 to 11, two tables 12 and 13, and the linear flag 14.
// Changing a count renumbers everything after it in serialized data.
constexpr twobyte kFirstTableDependent = kFirstArrayDependent + twobyte(TaviKeyNonStandard::kArrayCount);
constexpr twobyte kLinearDependent = kFirstTableDependent + twobyte(TaviKeyNonStandard::kTableCount);
// A blob shorter than this (the one-byte placeholder) stands for a record that is absent.
constexpr fourbyte kLeastBlob = 13;
// One below kUnsetMode, so a search never hands out the unset marker as a free mode.
constexpr utwobyte kLastNonlinearMode = 0xFFFE;

using Attributes = TaviOtherTemplate<EDTKeyAttributes, tag::KeyAttributes>;

std::array<TaviKeyAttributeArray, TaviKeyNonStandard::kArrayCount> ArraysOf(utwobyte mode) {
    const auto at = [mode](size_t i) {
        return TaviKeyAttributeArray(TaviKeyNonStandard::kArrayTags[i], twobyte(mode));
    };
    // Written out element by element, so this list has to grow together with kArrayCount and
    // kArrayTags.
    return {at(0), at(1), at(2), at(3), at(4), at(5)};
}

std::array<TaviClefPlacements, TaviKeyNonStandard::kTableCount> TablesOf(utwobyte mode) {
    return {TaviClefPlacements(TaviKeyNonStandard::kTableTags[0], mode),
            TaviClefPlacements(TaviKeyNonStandard::kTableTags[1], mode)};
}

// The first mode from first to last that has no key attributes in the current document.
utwobyte FirstFreeMode(utwobyte first, utwobyte last) {
    // The counter is wider than a mode, so the loop would end even for a last of 0xFFFF. When
    // every mode is taken the answer is kUnsetMode, which Create turns into an error.
    for (ufourbyte mode = first; mode <= last; ++mode)
        if (!Attributes(utwobyte(mode), 0).Load()) return utwobyte(mode);
    return TaviKeyNonStandard::kUnsetMode;
}

} // namespace

TaviKeyNonStandard::TaviKeyNonStandard(utwobyte mode)
    : TaviOtherTemplate(mode, 0), arrays(ArraysOf(mode)), tables(TablesOf(mode)) {
    // Zero attributes are still a key.
    SetKeepIfEmpty(1);
    InitKeyModeDependents(mode);
}

// Changes keys only; what the members hold stays, which Commit depends on. The symbol list is left
// out because it has a number of its own and not the mode.
void TaviKeyNonStandard::SetKeyMode(utwobyte mode) {
    cmper1 = mode;
    format.SetCmper1(mode);
    stepMap.SetCmper1(mode);
    for (auto& array : arrays)
        array.SetCmper1(mode);
    for (auto& table : tables)
        table.SetCmper1(mode);
    // 0x3FFF gives 1 and 0x4000 gives 0. The unset mode 0xFFFF also gives 0.
    linear = mode < kFirstNonlinearMode ? 1 : 0;
}

void TaviKeyNonStandard::InitKeyModeDependents(utwobyte mode) {
    format = TaviKeyFormat(mode, 0);
    stepMap = TaviKeyStepMap(twobyte(mode));
    symbols = TaviKeyAcciSymbolList(kNewRecord);
    arrays = ArraysOf(mode);
    tables = TablesOf(mode);
    SetKeyMode(mode);
}

tbool TaviKeyNonStandard::Load() {
    if (!TaviEnigmaData::Load()) return 0;
    return LoadDependents();
}

tbool TaviKeyNonStandard::LoadNext() {
    if (!TaviEnigmaData::LoadNext()) return 0;
    return LoadDependents();
}

// The order here is the commit order. The pointers lead into this object, so they must not outlive
// it. The symbol list is missing on purpose, being keyed differently and handled separately by
// each caller.
std::vector<TaviEnigmaData*> TaviKeyNonStandard::ModeMembers() {
    std::vector<TaviEnigmaData*> members{&format, &stepMap};
    for (auto& array : arrays)
        members.push_back(&array);
    for (auto& table : tables)
        members.push_back(&table);
    return members;
}

tbool TaviKeyNonStandard::LoadDependents() {
    // Starting afresh keeps members of a previously loaded key from surviving when this key has no
    // such record. It relies on cmper1 already holding the mode that was read.
    InitKeyModeDependents(cmper1);
    // Number 0 means the key has no list. A list that is named but does not load fails the whole
    // read, while the other members are optional.
    if (symbolList != 0) {
        symbols = TaviKeyAcciSymbolList(symbolList);
        if (!symbols.Load()) return 0;
    }
    // Members the key does not have stay empty.
    for (TaviEnigmaData* member : ModeMembers())
        member->Load();
    return 1;
}

tbool TaviKeyNonStandard::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (HasSymbolList() && symbols.IsLoaded() && !symbols.CacheThis(cache, 0, 0)) return 0;
    // Only loaded members are cached, so a member filled in memory but never read or stored is
    // passed over.
    for (TaviEnigmaData* member : ModeMembers())
        if (member->IsLoaded() && !member->CacheThis(cache, 0, 0)) return 0;
    return 1;
}

tbool TaviKeyNonStandard::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    if (!TaviEnigmaData::LoadFromCache(cache, target, copied)) return 0;
    InitKeyModeDependents(cmper1);
    // Members report into these locals, so the caller's target and copied keep the values from the
    // attributes.
    EDataID memberTarget{};
    twobyte memberCopied = 0;
    if (symbolList != 0) {
        symbols = TaviKeyAcciSymbolList(symbolList);
        if (!symbols.LoadFromCache(cache, memberTarget, memberCopied)) return 0;
    }
    // Members the key does not have are not cached and stay empty.
    for (TaviEnigmaData* member : ModeMembers())
        member->LoadFromCache(cache, memberTarget, memberCopied);
    return 1;
}

void TaviKeyNonStandard::InitNew(twobyte newInci) {
    TaviEnigmaData::InitNew(newInci);
    InitKeyModeDependents(cmper1);
    // Has to follow InitKeyModeDependents, which derives the flag from the mode and would set 1
    // for any mode below 0x4000.
    linear = 0;
}

tbool TaviKeyNonStandard::Create() {
    if (cmper1 == kUnsetMode) {
        // The flag picks the range to search. It can be 1 with the mode still unset when
        // serialized dependent 14 was read, since SetKeyMode gives 0 for 0xFFFF.
        const utwobyte mode = linear ? FirstFreeMode(kFirstLinearMode, kLastLinearMode)
                                     : FirstFreeMode(kFirstNonlinearMode, kLastNonlinearMode);
        if (mode == kUnsetMode) return TaviCreateEDataFailed("virtual tbool TaviKeyNonStandard::Create()", tag).Raise();
        // Moves the members to the chosen mode as well and sets linear to match it.
        SetKeyMode(mode);
    }
    inci = 0;
    return TaviEnigmaData::Create();
}

tbool TaviKeyNonStandard::TestLoad() {
    return TaviEnigmaData::Load();
}

tbool TaviKeyNonStandard::CommitSymbolList() {
    if (!HasSymbolList()) {
        symbolList = 0;
        return 1;
    }
    // A list that was not loaded, such as one just deserialized, is first looked up by content. A
    // match is shared by number and nothing is written.
    if (!symbols.IsLoaded()) {
        TaviKeyAcciSymbolList same(0);
        if (same.LoadSameEnigmaData(symbols, 1, 0, 0xFFFF)) {
            symbolList = same.GetCmper1();
            return 1;
        }
        // A list of another key number is written as a new list of this document.
        symbols.SetCmper1(kNewRecord);
    }
    if (!symbols.Commit()) return 0;
    // Read after the commit, because a new list gets its number only when it is created.
    symbolList = symbols.GetCmper1();
    return 1;
}

tbool TaviKeyNonStandard::Commit() {
    // The list goes first because the attributes store its number.
    if (!CommitSymbolList()) return 0;
    if (!TaviEnigmaData::Commit()) return 0;
    // cmper1 is final only after the attributes are committed, so the members get their key here.
    // A failure further down leaves the records already committed in place.
    SetKeyMode(cmper1);
    for (TaviEnigmaData* member : ModeMembers())
        if (!member->Commit()) return 0;
    return 1;
}

tbool TaviKeyNonStandard::Delete() {
    return TaviAppError("virtual tbool TaviKeyNonStandard::Delete()",
                        "Delete of TaviKeyNonStandard not currently supported.")
        .Raise();
}

tbool TaviKeyNonStandard::CopyButSaveIDs(const void* source, fourbyte n) {
    // The copy can overwrite the list number along with the other attributes, so it is saved and
    // put back whether or not the copy succeeds.
    const utwobyte ownList = symbolList;
    const tbool copied = TaviEnigmaData::CopyButSaveIDs(source, n);
    symbolList = ownList;
    return copied;
}

// ---- Comparison ----

bool TaviKeyNonStandard::SameAttributes(const TaviKeyNonStandard& other) const {
    // symbolList is not compared here, since equal lists can have different numbers; SameMembers
    // compares their content.
    if (attributes0 != other.attributes0 || attributes2 != other.attributes2 || attributes6 != other.attributes6 ||
        attributes10 != other.attributes10)
        return false;
    return IsSameFont(fontID, other.fontID, other.GetDocumentID()) != 0;
}

bool TaviKeyNonStandard::SameMembers(const TaviKeyNonStandard& other, TaviEnigmaCache& cache) const {
    // Two keys without a list agree on this point; one with and one without never match.
    if (HasSymbolList() != other.HasSymbolList()) return false;
    if (HasSymbolList() && !symbols.IsSameArray(other.symbols)) return false;
    if (!format.IsSame(other.format, cache) || !stepMap.IsSameArray(other.stepMap)) return false;
    for (size_t i = 0; i < kArrayCount; ++i)
        if (!arrays[i].IsSameArray(other.arrays[i])) return false;
    for (size_t i = 0; i < kTableCount; ++i)
        if (!tables[i].IsSameArray(other.tables[i])) return false;
    return true;
}

tbool TaviKeyNonStandard::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* key = dynamic_cast<const TaviKeyNonStandard*>(&other);
    if (!key)
        return TaviAppError("virtual tbool TaviKeyNonStandard::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    if (linear != key->linear) return 0;
    // The family decides also within one document: the attributes alone carry the symbol list's
    // number, not its content, and say nothing of the other members.
    return SameAttributes(*key) && SameMembers(*key, cache) ? 1 : 0;
}

// ---- Serialization ----

TaviEnigmaData* TaviKeyNonStandard::SerializedMember(twobyte n) {
    // Font and linear flag have no member record, so callers deal with those numbers before asking
    // here. As examples, 8 leads to arrays[2] and 13 to tables[1].
    if (n == kFormatDependent) return &format;
    if (n == kSymbolListDependent) return &symbols;
    if (n == kStepMapDependent) return &stepMap;
    if (n >= kFirstArrayDependent && n < kFirstTableDependent) return &arrays[size_t(n - kFirstArrayDependent)];
    if (n >= kFirstTableDependent && n < kLinearDependent) return &tables[size_t(n - kFirstTableDependent)];
    return nullptr;
}

fourbyte TaviKeyNonStandard::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n == kFontDependent) return GetFontNameForSerialization(fontID, out, size);
    if (n == kLinearDependent) {
        // The size is answered even when out is null or too small, so a caller can ask for it
        // before providing a buffer.
        if (out && size >= fourbyte(sizeof linear)) std::memcpy(out, &linear, sizeof linear);
        return fourbyte(sizeof linear);
    }
    // The cast is needed because SerializedMember also serves the writing methods and returns a
    // non-const pointer.
    TaviEnigmaData* member = const_cast<TaviKeyNonStandard&>(*this).SerializedMember(n);
    return member ? member->GetSerializedOrPlaceholder(out, size) : 0;
}

tbool TaviKeyNonStandard::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n == kFontDependent) {
        // A font number of 0 is kept and the name ignored. The version passed on is not this
        // method's parameter, which is unnamed.
        if (fontID != 0) fontID = GetFontNumFromSerializedName(in, size, version);
        return 1;
    }
    if (n == kLinearDependent) {
        if (in && size >= fourbyte(sizeof linear)) std::memcpy(&linear, in, sizeof linear);
        return 1;
    }
    TaviEnigmaData* member = SerializedMember(n);
    if (!member) return 0;
    // A placeholder means the source had no such record, so the member is left alone and the call
    // succeeds. An unknown number has already answered 0.
    if (!in || size < kLeastBlob) return 1;
    return member->PutSerialized(in, size);
}

tbool TaviKeyNonStandard::PutSerializedDependentStructToCache(twobyte n, utwobyte serialVersion, const void* in,
                                                              fourbyte size, TaviEnigmaCache& cache) {
    if (n == kFontDependent) {
        PutSerializedDependentStruct(n, serialVersion, in, size);
        // The font number belongs to the attributes, so this key is cached once the name has been
        // resolved, not before.
        return CacheThis(cache, 0, 0);
    }
    // The flag has no record to cache, so it goes into this object only.
    if (n == kLinearDependent) return PutSerializedDependentStruct(n, serialVersion, in, size);
    TaviEnigmaData* member = SerializedMember(n);
    if (!member) return 0;
    if (!in || size < kLeastBlob) return 1;
    // The list is cached under the number the attributes name, so that a read from the cache
    // finds it.
    if (member == &symbols && symbolList != 0) symbols.SetCmper1(symbolList);
    return member->PutSerializedToCache(in, size, cache);
}
