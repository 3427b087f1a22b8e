// TaviKeyNonStandard: a nonstandard key signature as one record. Its attributes ('otKA', keyed by
// the key mode) come with the records that share the key mode (the format, the step map, six
// attribute arrays and two clef placement tables) and with the accidental symbol list that the
// attributes name by number (several keys may share one list). Loading, comparing, serializing
// and committing take the whole family, so that a key moves between documents as a unit and an
// equal key already in a document is found instead of being added again.
//
// Key modes: linear keys have a mode of 2 .. 0x3F (key words 512 .. 0x3FFF carry it in their
// high byte), nonlinear ones 0x4000 and above (the key word is the mode); 0xFFFF = not chosen yet.
#pragma once

#include "host/key_signatures.h"
#include "host/tags.h"
#include "score/TaviKeySignature.h"

#include <array>
#include <vector>

// An accidental symbol list ('dtKS' {list number, ...}): a chunked array of 12-byte elements.
class TaviKeyAcciSymbolList : public TaviEnigmaVarArrayTemplate<EDTKeyAcciSymbol> {
public:
    // number kNewRecord: a list the host numbers when it is created.
    explicit TaviKeyAcciSymbolList(utwobyte number)
        : TaviEnigmaVarArrayTemplate<EDTKeyAcciSymbol>(tag::KeyAcciSymbolList, number, 0, 0) {}
    // No element.
    tbool IsEmpty() const override { return Count() == 0; }
};

// A clef placement table of a key mode ('dtCp' or 'dtCn'): a chunked array of 12-byte elements.
class TaviClefPlacements : public TaviEnigmaVarArrayTemplate<EClefPlacement> {
public:
    TaviClefPlacements(ufourbyte tag, utwobyte mode) : TaviEnigmaVarArrayTemplate<EClefPlacement>(tag, mode, 0, 0) {}
    // No element.
    tbool IsEmpty() const override { return Count() == 0; }
};

class TaviKeyNonStandard : public TaviOtherTemplate<EDTKeyAttributes, tag::KeyAttributes> {
public:
    static constexpr utwobyte kUnsetMode = 0xFFFF;
    static constexpr utwobyte kFirstLinearMode = 2;
    // The highest mode a key word below 0x4000 can carry in its high byte.
    static constexpr utwobyte kLastLinearMode = 0x3F;
    static constexpr utwobyte kFirstNonlinearMode = 0x4000;
    static constexpr size_t kArrayCount = 6;
    static constexpr size_t kTableCount = 2;
    // The attribute arrays and the clef placement tables, in the order they are committed and
    // serialized.
    static constexpr ufourbyte kArrayTags[kArrayCount] = {tag::KeyArrayOp, tag::KeyArrayOn,        tag::KeyArrayAp,
                                                          tag::KeyArrayAn, tag::KeyAttributeArray, tag::KeyArrayTn};
    static constexpr ufourbyte kTableTags[kTableCount] = {tag::ClefPlacementsP, tag::ClefPlacementsN};

    // The key of that mode in the current document with every member for the mode; nothing loaded.
    explicit TaviKeyNonStandard(utwobyte mode);

    // The mode goes into the attributes' key and every member's key; linear = mode below 0x4000.
    void SetKeyMode(utwobyte mode);
    // The same with every member made afresh (empty, not loaded) and the symbol list new.
    void InitKeyModeDependents(utwobyte mode);

    // The attributes, then LoadDependents.
    tbool Load() override;
    tbool LoadNext() override;
    // The symbol list named by the attributes (false when it does not load), then the members of
    // the key mode made afresh and loaded (a member that does not load stays empty). 1 otherwise.
    tbool LoadDependents();
    // The base InitNew; every member made afresh; linear 0.
    void InitNew(twobyte inci) override;
    // A key whose mode is unset takes the first mode without attributes in the document (2 to
    // 0x3F for a linear key, from 0x4000 otherwise; TaviCreateEDataFailed when every mode is taken);
    // then the attributes are created.
    tbool Create() override;
    // The read after a create: the attributes alone, so that the members being committed stay.
    tbool TestLoad() override;
    // 1. The symbol list: none (empty) stores 0; a loaded list is committed; otherwise an equal
    //    list of the document is named, else the list is created. 2. The attributes. 3. The key
    //    mode into every member; format, step map, arrays and tables committed in that order.
    //    Answers 0 at the first failure.
    tbool Commit() override;
    // Refused (TaviAppError).
    tbool Delete() override;
    // The base copy; the symbol list number stays this key's.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
    // The whole family: linear flags, attribute words (the font by name across documents), the
    // symbol lists (both or neither, and equal), formats, step maps, arrays and tables. other must
    // be a TaviKeyNonStandard (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // A key travels with its family.
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Caches the loaded members and the symbol list (members the key does not have are passed
    // over); 0 when one of them is refused.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // The attributes from cache, then the members made afresh and read from cache as far as it
    // holds them; 0 when the attributes, or a symbol list they name, are not cached.
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;

    // Dependents: 2 format, 3 font by name, 4 symbol list, 5 step map, 6-11 the arrays, 12-13 the
    // tables (each a blob, one zero byte when absent or empty), 14 the linear flag (2 bytes).
    // Reading: a value under 13 bytes leaves its member as it is.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    utwobyte KeyMode() const { return cmper1; }
    tbool IsLinear() const { return linear; }
    TaviKeyFormat& Format() { return format; }
    TaviKeyStepMap& StepMap() { return stepMap; }
    TaviKeyAcciSymbolList& SymbolList() { return symbols; }
    TaviKeyAttributeArray& Array(size_t index) { return arrays[index]; }
    TaviClefPlacements& ClefTable(size_t index) { return tables[index]; }

private:
    // The member a serialized dependent (4-13, and 2) stands for; null for the others.
    TaviEnigmaData* SerializedMember(twobyte n);
    tbool CommitSymbolList();
    // The format, step map, arrays and tables: the members keyed by the key mode.
    std::vector<TaviEnigmaData*> ModeMembers();
    bool HasSymbolList() const { return !symbols.IsEmpty(); }
    bool SameAttributes(const TaviKeyNonStandard& other) const;
    bool SameMembers(const TaviKeyNonStandard& other, TaviEnigmaCache& cache) const;

    TaviKeyFormat format{kUnsetMode, 0};                   // 'otKF' of the key mode
    TaviKeyStepMap stepMap{twobyte(kUnsetMode)};           // 'otKM' of the key mode
    TaviKeyAcciSymbolList symbols{kNewRecord};             // 'dtKS' named by symbolList; empty = none
    std::array<TaviKeyAttributeArray, kArrayCount> arrays; // kArrayTags, of the key mode
    std::array<TaviClefPlacements, kTableCount> tables;    // kTableTags, of the key mode
    tbool linear = 0;                                      // 1: a linear key (mode below 0x4000)
};
