// Preference records: one record per number (the number is held in cmper1), keyed
//   {number}          2 significant bytes, tags of the 'pf' and 'gb' families
//   {0xFFFE, number}  4 significant bytes, every other preference tag ('ot22', 'ot83' ...)
// (the id's eight bytes zeroed first). Every document holds its preferences, so a preference is
// always saved, never created or deleted, and an all-zero preference is written like any other.
#pragma once

#include "host/tags.h"
#include "records/TaviEnigmaData.h"

class TaviEnigmaPref : public TaviEnigmaData {
public:
    // The other preference key form's first word.
    static constexpr utwobyte kLongKeyMark = 0xFFFE;

    // Saves (the record counts as loaded: there is nothing to create).
    tbool Commit() override;
    // Refused: TaviAppError, no host call.
    tbool Delete() override;
    tbool Save() override;
    // Refused: TaviAppError, no host call.
    tbool Create() override;
    // Never empty: an all-zero preference is saved, not deleted.
    tbool IsEmpty() const override;
    // Preferences of two documents always count as the same record.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    // id is the one SetEDataID writes (over its significant bytes).
    tbool IsThis(const EDataID& id) const override;

protected:
    using TaviEnigmaData::TaviEnigmaData;
    TaviEnigmaPref(const TaviEnigmaPref&) = default;
    TaviEnigmaPref& operator=(const TaviEnigmaPref&) = default;
};

// The preference of structure T under Tag with a number.
template <class T, ufourbyte Tag, ufourbyte Version = kHostInterfaceVersion>
class TaviPrefTemplate : public TaviRecordOf<T, TaviEnigmaPref> {
public:
    explicit TaviPrefTemplate(utwobyte number)
        : TaviRecordOf<T, TaviEnigmaPref>(Tag, number, TaviEnigmaData::kNewRecord, 0, Version, 1) {
        this->Init(0);
    }
};

// A small generic preference: tag 'ot' followed by the two decimal digits of N, record Number, a
// buffer of six 16-bit words of which its readers take the word at WordIndex.
template <int N, utwobyte Number, int WordIndex, ufourbyte Version = kHostInterfaceVersion>
class TaviGenericPrefItem : public TaviEnigmaPref {
    static_assert(N >= 0 && N <= 99, "two decimal digits");
    static_assert(WordIndex >= 0 && WordIndex < 6, "a word of the six");

public:
    static constexpr ufourbyte kTag = MakeTag('o', 't', char('0' + N / 10), char('0' + N % 10));

    TaviGenericPrefItem() : TaviEnigmaPref(kTag, Number, kNewRecord, 0, Version, 1) { Init(0); }

    void* DataBuffer() const override { return const_cast<utwobyte*>(words); }
    fourbyte DataSize() const override { return fourbyte(sizeof words); }

    // The word this preference is read for.
    utwobyte GetValue() const { return words[WordIndex]; }

private:
    utwobyte words[6] = {}; // the record's 12 bytes, host order
};
