// Records attached to one measure (smart-shape measure assignments, score expressions, clef
// changes, multimeasure rests, beat-chart elements, chords, measure text) or to one staff
// (staff-style assignments).
//
// The host keeps, in the measure record (or the staff record), a flag bit per kind that tells
// whether the measure (staff) has any record of that kind. TaviMeasOther keeps that bit in step on
// every commit and delete, and carries the per-kind steps of the measure-item engine: copy the
// items of a measure into another measure (matching items that already exist), clear the items of
// a measure, relink them to the score, and read items of another document through a record cache.
//
// The measure or staff record whose flag is updated is always the current document's, also for an
// item read through the cache of another document.
#pragma once

#include "records/TaviOther.h"
#include "score/TaviMeas.h"

#include <cstring>

class TaviEnigmaCache;
class TaviRegion;

// Which flag word of the measure record holds a kind's bit: 0 the word at byte 14, 1 the word at
// byte 12, 2 the word at byte 20.
enum MEAS_OTHER_FLAG_FIELD : int32_t {
    MEAS_OTHER_FLAG_FIELD_0 = 0,
    MEAS_OTHER_FLAG_FIELD_1 = 1,
    MEAS_OTHER_FLAG_FIELD_2 = 2,
};

// What tells identical items of one measure apart in a copy (12 bytes, zero = none): the second
// of two identical source items is matched with the second identical target item.
struct TaviMeasOtherIdentityKey {
    unsigned char bytes[12] = {};
    bool operator<(const TaviMeasOtherIdentityKey& other) const {
        return std::memcmp(bytes, other.bytes, sizeof bytes) < 0;
    }
};

class TaviMeasOther : public TaviOther {
public:
    // ---- Virtual operations added to the record wrapper's ----

    // The measure of the item (cmper1; the detail form: cmper2).
    virtual twobyte MeasNum() const;
    // Rebinds a target wrapper to another measure; kinds keyed by measure store it.
    virtual void SetMeasNum(twobyte measure);
    // Whether this item is the same as source (fudge: EDU of tolerance in positions).
    virtual tbool IsSameMeasOther(const TaviMeasOther& source, fourbyte fudge) const = 0;
    // Takes source's attributes, moved by offset EDU; found: this item already existed.
    virtual tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found,
                                          tbool forceCopy) = 0;
    // The item's identity among identical items (0: none).
    virtual tbool IdentityKey(TaviMeasOtherIdentityKey& key) const;
    // Whether the measure has an item of this kind: its flag bit. Kinds without a bit give their
    // own answer.
    virtual tbool MeasHasThisOther(const TaviMeas& measure) const;
    // Whether the region's walk stands on this item's measure and staff.
    virtual tbool IsForCurrent() const;
    // Whether the item lies outside the region (always without a region).
    virtual tbool IsOutOfRange() const;
    virtual tbool CopyFromAnyDocument() const;
    // The point in this wrapper's region where source's item lands, moved by offset EDU.
    virtual tbool GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const;
    // Sets or clears the kind's bit in the measure record by whether a record of the kind exists;
    // commits the measure record.
    virtual tbool SetOrResetFlag();
    // The item's position in its measure (EDU).
    virtual fourbyte EDUStartPos() const = 0;
    virtual tbool SkipOnCopyTo() const;
    virtual tbool SkipOnCopyFrom() const;
    virtual tbool SkipOnClear() const;
    virtual tbool SkipOnRelink() const;
    virtual void OnCopyPreCommit();
    // Whether a clear starts again at incidence 0 after each delete.
    virtual tbool ResetInciAfterDelete() const;
    // Whether the flag probe looks at every staff of the score's list (per-staff kinds) instead
    // of the record's own key alone.
    virtual tbool ProbeAllStavesForFlag() const;
    // Puts a staff into a key of this kind (per-staff kinds).
    virtual void SetEDataIDInst(utwobyte staff, EDataID& id) const;
    // The item's staff: the region's start slot's staff for kinds of the whole measure.
    virtual twobyte InstNum() const;
    virtual tbool UseFudgeFactor() const;
    // Measure attributes only: copy from / clear in the held measure record.
    virtual void CopyMeasureAttributes(const TaviMeas& source);
    virtual void ClearMeasureAttributes();

    // ---- Replaced record operations ----

    // From the bound cache when it holds another document's records, else from the host.
    tbool Load() override;
    // The next record, then read again through Load (so from the cache when bound).
    tbool LoadNext() override;
    // The record's Commit, then SetOrResetFlag.
    tbool Commit() override;

    // ---- Non-virtual operations ----

    // A cache is bound and it holds another document's records.
    tbool IsFromCache() const;
    // The cache's document when a cache is bound, else the wrapper's.
    twobyte EffectiveEnigmaDocID() const;
    tbool MeasHasFlag(const TaviMeas& measure) const { return MeasHasThisOther(measure); }
    // Delete, then SetOrResetFlag (probing incidence 0).
    tbool DeleteMeasOther();
    // Loads the item of this kind in measure that matches source (the skipCount + 1-th match);
    // false with the wrapper new when none does.
    tbool LoadSameMeasOther(const TaviMeasOther& source, twobyte measure, fourbyte offset, fourbyte fudge,
                            twobyte skipCount);
    // The engine's steps for one kind (called on a target wrapper of the kind).
    tbool CopyMeasOther(TaviMeasOther& source, const TaviMeas& sourceMeasure, const TaviMeas& targetMeasure,
                        fourbyte offset, fourbyte fudge, twobyte createMissing, twobyte forceCopy);
    tbool ClearMeasOther(const TaviMeas& measure);
    tbool RelinkMeasOther(const TaviMeas& measure, twobyte inCurrentView);

    const TaviRegion* GetRegion() const { return region; }
    TaviEnigmaCache* GetCache() const { return cache; }
    utwobyte GetMeasFlagBit() const { return measFlagBit; }
    MEAS_OTHER_FLAG_FIELD GetFlagField() const { return flagField; }

protected:
    TaviMeasOther(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci, ufourbyte version, twobyte zeroOnInit)
        : TaviOther(tag, cmper1, cmper2, inci, version, zeroOnInit) {}
    TaviMeasOther(const TaviMeasOther&) = default;
    TaviMeasOther& operator=(const TaviMeasOther&) = default;
    ~TaviMeasOther() = default;

    void Bind(utwobyte flagBit, MEAS_OTHER_FLAG_FIELD field, const TaviRegion* boundRegion,
              TaviEnigmaCache* boundCache) {
        measFlagBit = flagBit;
        flagField = field;
        region = boundRegion;
        cache = boundCache;
    }
    // Whether a record of this kind exists (size-only host reads; see ProbeAllStavesForFlag).
    bool ProbeExists() const;
    // The flag word of measure that field names; null for other fields.
    static utwobyte* FlagWord(TaviMeas& measure, MEAS_OTHER_FLAG_FIELD field);
    static const utwobyte* FlagWord(const TaviMeas& measure, MEAS_OTHER_FLAG_FIELD field);

    utwobyte measFlagBit = 0;                                  // the kind's bit in the measure record (0: none)
    MEAS_OTHER_FLAG_FIELD flagField = MEAS_OTHER_FLAG_FIELD_0; // which flag word holds it
    const TaviRegion* region = nullptr;                        // the region being walked; may be null
    TaviEnigmaCache* cache = nullptr;                          // where another document's records are read; may be null
};

// A kind keyed {measure, inci}: structure T under Tag, its bit FlagBit in flag word Field.
template <class T, ufourbyte Tag, utwobyte FlagBit, MEAS_OTHER_FLAG_FIELD Field,
          ufourbyte Version = kHostInterfaceVersion>
class TaviMeasOtherTemplate : public TaviRecordOf<T, TaviMeasOther> {
public:
    TaviMeasOtherTemplate(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci)
        : TaviRecordOf<T, TaviMeasOther>(Tag, measure, TaviEnigmaData::kNewRecord, inci, Version, 1) {
        this->Bind(FlagBit, Field, region, cache);
        this->Init(inci);
    }
    void SetMeasNum(twobyte measure) override { this->cmper1 = utwobyte(measure); }
};

// A per-staff kind keyed {staff, measure, inci} (the detail key form). Its flag probe looks at
// every staff of the score's list: the measure's bit stands while any staff has an item.
template <class T, ufourbyte Tag, utwobyte FlagBit, MEAS_OTHER_FLAG_FIELD Field,
          ufourbyte Version = kHostInterfaceVersion>
class TaviMeasDetailTemplate : public TaviRecordOf<T, TaviMeasOther> {
public:
    TaviMeasDetailTemplate(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte staff, utwobyte measure,
                           twobyte inci)
        : TaviRecordOf<T, TaviMeasOther>(Tag, staff, measure, inci, Version, 1) {
        this->Bind(FlagBit, Field, region, cache);
        this->Init(inci);
    }

    twobyte MeasNum() const override { return twobyte(this->cmper2); }
    void SetMeasNum(twobyte measure) override { this->cmper2 = utwobyte(measure); }
    twobyte InstNum() const override { return twobyte(this->cmper1); }
    void SetToNextCmper() override { ++this->cmper2; }
    tbool ProbeAllStavesForFlag() const override { return 1; }
    void SetEDataIDInst(utwobyte staff, EDataID& id) const override { id.word[0] = staff; }
    twobyte SetEDataID(EDataID& id) const override {
        id = EDataID{};
        id.word[0] = this->cmper1;
        id.word[1] = this->cmper2;
        id.word[2] = utwobyte(this->inci);
        return 6;
    }
    void GetFromEDataID(const EDataID& id) override {
        this->cmper1 = id.word[0];
        this->cmper2 = id.word[1];
        this->inci = twobyte(id.word[2]);
    }
    tbool IsThis(const EDataID& id) const override {
        return id.word[0] == this->cmper1 && id.word[1] == this->cmper2 && id.word[2] == utwobyte(this->inci);
    }
};

// A kind attached to a staff (key {staff, inci}); its flag bit lives in the staff record's word at
// byte 10.
class TaviStaffOther : public TaviMeasOther {
public:
    // Staff kinds have no measure: TaviAppError and 0.
    twobyte MeasNum() const override;
    // The staff's bit (the raw staff record read through the bound cache, or from the document).
    tbool MeasHasThisOther(const TaviMeas& measure) const override;
    // Sets or clears the staff's bit by whether the key has a record at incidence 0; commits the
    // current document's staff record.
    tbool SetOrResetFlag() override;
    twobyte InstNum() const override { return twobyte(cmper1); }

    utwobyte GetStaffFlagBit() const { return staffFlagBit; }

protected:
    using TaviMeasOther::TaviMeasOther;
    TaviStaffOther(const TaviStaffOther&) = default;
    TaviStaffOther& operator=(const TaviStaffOther&) = default;
    ~TaviStaffOther() = default;

    utwobyte staffFlagBit = 0; // the kind's bit in the staff record's word at byte 10 (0: none)
};

template <class T, ufourbyte Tag, utwobyte StaffFlagBit, ufourbyte Version = kHostInterfaceVersion>
class TaviStaffOtherTemplate : public TaviRecordOf<T, TaviStaffOther> {
public:
    TaviStaffOtherTemplate(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte staff, twobyte inci)
        : TaviRecordOf<T, TaviStaffOther>(Tag, staff, TaviEnigmaData::kNewRecord, inci, Version, 1) {
        this->Bind(0, MEAS_OTHER_FLAG_FIELD_0, region, cache);
        this->staffFlagBit = StaffFlagBit;
        this->Init(inci);
    }
};

// A value held in the measure record itself (width, extra space) that the item engine copies and
// clears like an attached item. It has one incidence (0) and no buffer of its own: it loads,
// commits and deletes through the measure record it holds.
class TaviMeasAttribute : public TaviMeasOther {
public:
    TaviMeasAttribute(twobyte measure, const TaviRegion* region, TaviEnigmaCache* cache);

    // Incidence 0 only, not after a delete: the held measure from the bound cache or the document.
    tbool Load() override;
    tbool LoadFromCache(TaviEnigmaCache& fromCache, EDataID& target, twobyte& copied) override;
    // Commits the held measure record.
    tbool Commit() override;
    // Clears the attribute in the held record and commits it; the attribute counts as deleted.
    tbool Delete() override;
    // The base Init, the held measure's Init (0), target offset 0.
    void Init(twobyte inci) override;
    tbool IsEmpty() const override { return 0; }
    void* DataBuffer() const override { return nullptr; }
    fourbyte DataSize() const override { return 0; }
    tbool CacheEveryInci(TaviEnigmaCache&) override { return 1; }
    twobyte MeasNum() const override { return meas.MeasNum(); }
    tbool IsSameMeasOther(const TaviMeasOther&, fourbyte) const override { return inci == 0; }
    // source must be a measure attribute. The held measure becomes the target region's start
    // measure and takes source's value; the target's position in its measure is kept as the
    // target offset.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    tbool MeasHasThisOther(const TaviMeas&) const override { return 1; }
    // Attributes land only on targets that begin at a barline.
    tbool SkipOnCopyTo() const override { return targetOffset != 0; }
    // An attribute belongs to the barline: position 0.
    fourbyte EDUStartPos() const override { return 0; }

    TaviMeas& HeldMeas() { return meas; }
    const TaviMeas& HeldMeas() const { return meas; }
    fourbyte GetTargetOffset() const { return targetOffset; }
    tbool IsDeleted() const { return deleted; }

private:
    TaviMeas meas;             // the measure record the attribute lives in
    fourbyte targetOffset = 0; // EDU: the target position of the last copy in its measure; 0 at a barline
    tbool deleted = 0;         // set by Delete
};
