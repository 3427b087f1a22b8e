// Staff lists of score expressions: an expression placed on a staff list shows on every staff of
// the list, with one list for the score and one for the parts. A list element is a staff (> 0),
// a placeholder (-1 the top staff, -2 the bottom staff of the region shown) or empty (0).
//
//   TaviScoreExprStaffListData  one list ('otSs' score, 'otSp' parts; types 4 and 8, tag 0, only
//                               on hosts older than 0x0E000000), an array of 16-bit elements kept
//                               as a run of 12-byte records
//   TaviScoreExprStaffListName  the list's name ('osCL')
//   TaviScoreExprStaffList      the whole staff list: its lists and name, all with one number,
//                               loaded, walked, committed, deleted, compared, copied and cached
//                               together. It exchanges no record of its own.
//
// Lists of two documents are compared and copied through slot numbers: a staff of the source
// becomes the staff in the same slot of the target document (of the region, when one is given).
#pragma once

#include "host/score_expressions.h"
#include "markings/TaviOtherStringUtf16.h"
#include "records/TaviEnigmaVarLen.h"
#include "runtime/TaviVarLenStruct.h"

#include <array>
#include <vector>

class TaviRegion;

class TaviScoreExprStaffListData : public TaviEnigmaVarArrayTemplate<EDTStaffList> {
public:
    // List types (also the bits IsInstInList answers).
    static constexpr twobyte kScoreList = 1;
    static constexpr twobyte kPartsList = 2;
    static constexpr twobyte kList4 = 4;
    static constexpr twobyte kList8 = 8;

    // List `type` of staff list `number` in the current document; region (may be null) resolves
    // placeholders and maps slots.
    TaviScoreExprStaffListData(twobyte type, utwobyte number, const TaviRegion* region);

    // The record tag of a list type: 'otSs' for 1, 'otSp' for 2, 0 for the others.
    static ufourbyte ExTagForTypeForVersion(twobyte type);

    // Elements in the buffer (its byte size / 2).
    int64_t ElementCount() const;
    // The element at index; 0 beyond the list.
    twobyte Inst(int64_t index) const;
    // Whether staff is an element, or a positive staff matches a placeholder element in region.
    tbool IsInstInList(twobyte staff, const TaviRegion* region) const;
    // The elements as slots: placeholders and empty elements as they are; a staff as its slot in
    // the region counted from the region's first slot as 1 (0 outside the region), or without a
    // region its slot in staff list 0. An empty list gives an empty array.
    void SlotList(TaviVarArray<twobyte>& slots) const;
    // Turns the first count slots of slots into staves of this list's document (the region's, or
    // list 0's without region); slots that hold no staff become 0. Answers 0 when count <= 0 or no
    // element is positive afterwards, else the positive elements rounded up to whole records of 6.
    int64_t SlotList2InstList(TaviVarArray<twobyte>& slots, int64_t count) const;

    // The same staves: other (a staff-list list) taken through slots when cache is not of the
    // current document; equal element counts and every non-zero element of other in this list.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Takes other's non-zero elements in order (through slots across documents), zero-padded to
    // whole records. other must be a staff-list list.
    tbool CopyAttributes(const TaviEnigmaData& other) override;

    twobyte GetListType() const { return listType; }
    const TaviRegion* GetRegion() const { return region; }
    void SetRegion(const TaviRegion* newRegion) { region = newRegion; }

private:
    // other's elements as staves of this list's document: as they are within one document (or
    // when sameDocument says so), else through slots. count: the elements that count.
    std::vector<twobyte> ConvertedElements(const TaviScoreExprStaffListData& other, bool sameDocument,
                                           int64_t& count) const;

    twobyte listType;         // 1 score, 2 parts, 4 or 8 (old hosts)
    const TaviRegion* region; // placeholders and slot mapping; may be null
};

class TaviScoreExprStaffListName : public TaviOtherStringUtf16 {
public:
    explicit TaviScoreExprStaffListName(utwobyte number)
        : TaviOtherStringUtf16(ExTagForVersion(), number, kHostInterfaceVersion) {}
    static ufourbyte ExTagForVersion();
};

class TaviScoreExprStaffList : public TaviEnigmaData {
public:
    // Staff list `number` of the current document; region (may be null) is handed to the lists.
    TaviScoreExprStaffList(const TaviRegion* region, utwobyte number);

    // Re-initialises itself and every list and the name (each emptied).
    void Init(twobyte inci) override;
    // Number 0xFFFF (new) / 0 in itself and all parts, then Init.
    void InitNew(twobyte inci) override;
    void InitZero() override;
    // Loads every part; true when at least one loaded. The object then belongs to the current
    // document.
    tbool Load() override;
    // The same from cache; the object then belongs to the cache's source document. target and
    // copied come from the first part read.
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // The staff list after this one: the smallest number any part steps to. None: Init and false.
    tbool LoadNext() override;
    // Commits the lists (score, parts, old hosts' 4 and 8), then the name; a new staff list takes
    // the number the first committed list got. True when a list or the name committed.
    tbool Commit() override;
    // Deletes every part; true when any deletion succeeded.
    tbool Delete() override;
    // Caches every loaded part; false at the first that fails.
    tbool CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) override;
    // Records target as the copy of every loaded part.
    tbool PutTargetIDInCache(const EDataID& target, TaviEnigmaCache& cache) const override;
    // From 0x0E000000: lists 1-8 equal only the list of the same number, others compare by name.
    // Older hosts: every list, then the name. other must be a staff list.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Takes other's lists and name. other must be a staff list.
    tbool CopyAttributes(const TaviEnigmaData& other) override;

    void* DataBuffer() const override { return nullptr; }
    fourbyte DataSize() const override { return 0; }
    // The key is the list number alone: {number, 0}, 4 bytes.
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    tbool IsThis(const EDataID& id) const override;

    // Sets number, re-initialises and loads.
    tbool LoadCmper(utwobyte number);
    // Sets number in itself and every part, without loading.
    void SetStaffListCmper(utwobyte number);
    // Bits of the lists that hold staff (1 score, 2 parts; 4 and 8 on hosts before 0x0E000000).
    twobyte IsInstInList(twobyte staff, const TaviRegion* region) const;
    // Element index of list type (1, 2, 4 or 8); 0 for another type or beyond the list.
    twobyte Inst(twobyte type, int64_t index) const;

    TaviScoreExprStaffListData& ScoreList() { return scoreList; }
    TaviScoreExprStaffListData& PartsList() { return partsList; }
    TaviScoreExprStaffListName& Name() { return name; }
    const TaviScoreExprStaffListName& Name() const { return name; }

private:
    // Whether the lists of types 4 and 8 take part (hosts before 0x0E000000).
    static bool UsesOldLists();
    // The lists that take part, in commit order; then with the name.
    std::vector<TaviScoreExprStaffListData*> Lists();
    std::vector<const TaviScoreExprStaffListData*> Lists() const;
    std::vector<TaviEnigmaData*> Parts();
    std::vector<const TaviEnigmaData*> Parts() const;
    // Every list and the name, whatever the host version (for Init and numbering).
    std::array<TaviEnigmaData*, 5> EveryPart();
    const TaviScoreExprStaffListData* ListOfType(twobyte type) const;

    TaviScoreExprStaffListData scoreList; // type 1, 'otSs'
    TaviScoreExprStaffListData partsList; // type 2, 'otSp'
    TaviScoreExprStaffListData list4;     // type 4, tag 0: hosts before 0x0E000000
    TaviScoreExprStaffListData list8;     // type 8, tag 0: hosts before 0x0E000000
    TaviScoreExprStaffListName name;      // 'osCL'
};
