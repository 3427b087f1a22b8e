// The two plain key forms of host records and the templates that bind a record structure, a tag
// and a layout version to them:
//   TaviOther   {cmper1, inci}          4 significant bytes ('other' records: cmper2 stays 0xFFFF)
//   TaviDetail  {cmper1, cmper2, inci}  6 significant bytes (detail records)
// The preference key form is in TaviEnigmaPref.h.
//
// A template derives from the host record structure T as well: the structure is the wrapper's
// buffer (DataBuffer) and its size the record's size (DataSize). T's field names must not repeat
// the names of TaviEnigmaData's members (tag, cmper1, cmper2, inci, loaded, version ...).
#pragma once

#include "records/TaviEnigmaData.h"

class TaviOther : public TaviEnigmaData {
public:
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    // cmper1 and inci equal the first two words of id.
    tbool IsThis(const EDataID& id) const override;

protected:
    using TaviEnigmaData::TaviEnigmaData;
    TaviOther(const TaviOther&) = default;
    TaviOther& operator=(const TaviOther&) = default;
};

class TaviDetail : public TaviEnigmaData {
public:
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    // cmper1, cmper2 and inci equal the first three words of id.
    tbool IsThis(const EDataID& id) const override;

protected:
    using TaviEnigmaData::TaviEnigmaData;
    TaviDetail(const TaviDetail&) = default;
    TaviDetail& operator=(const TaviDetail&) = default;
};

// An 'other' record of structure T under Tag, keyed {cmper, inci}.
template <class T, ufourbyte Tag, ufourbyte Version = kHostInterfaceVersion, twobyte ZeroOnInit = 1>
class TaviOtherTemplate : public TaviRecordOf<T, TaviOther> {
public:
    TaviOtherTemplate(utwobyte cmper, twobyte inci)
        : TaviRecordOf<T, TaviOther>(Tag, cmper, TaviEnigmaData::kNewRecord, inci, Version, ZeroOnInit) {
        this->Init(inci);
    }
};

// A detail record of structure T under Tag, keyed {cmper1, cmper2, inci}.
template <class T, ufourbyte Tag, ufourbyte Version = kHostInterfaceVersion, twobyte ZeroOnInit = 1>
class TaviDetailTemplate : public TaviRecordOf<T, TaviDetail> {
public:
    TaviDetailTemplate(utwobyte cmper1, utwobyte cmper2, twobyte inci)
        : TaviRecordOf<T, TaviDetail>(Tag, cmper1, cmper2, inci, Version, ZeroOnInit) {
        this->Init(inci);
    }
};

// A detail record whose tag is chosen at construction (baselines and lyric texts: the tag names
// the kind).
template <class T, ufourbyte Version = kHostInterfaceVersion, twobyte ZeroOnInit = 1>
class TaviDetFloatExTagTemplate : public TaviRecordOf<T, TaviDetail> {
public:
    TaviDetFloatExTagTemplate(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci)
        : TaviRecordOf<T, TaviDetail>(tag, cmper1, cmper2, inci, Version, ZeroOnInit) {
        this->Init(inci);
    }
};
