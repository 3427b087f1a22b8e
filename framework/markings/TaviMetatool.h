// Metatools: one record per key ('ot&d' expressions, 'ot&f' clefs, 'ot&h' smart shapes, 'ot&s'
// staff styles ...), numbered by the key, whose first word names what the key places.
//
// TaviMetatool keeps one key per content: committing a metatool removes another key's metatool
// with the same content, so that a content is never bound to two keys.
#pragma once

#include "host/expressions.h"
#include "host/tags.h"
#include "records/TaviOther.h"

#include <memory>

// Record: the structure of the key's record (most metatools share the standard one).
template <ufourbyte Tag, ufourbyte Version = kHostInterfaceVersion, class Record = EDTMetatoolStandard>
class TaviMetatool : public TaviOtherTemplate<Record, Tag, Version> {
    using Base = TaviOtherTemplate<Record, Tag, Version>;

public:
    // The metatool of key number (incidence inci) in the current document.
    // Kept even when all zero: clef index 0, style 0 ... are real contents of a key.
    TaviMetatool(utwobyte number, twobyte inci) : Base(number, inci) { this->SetKeepIfEmpty(1); }

    // A new wrapper of the same class (number 0, incidence 0), owned by the caller.
    virtual std::unique_ptr<TaviMetatool> CloneUninitialized() const = 0;

    // Makes this wrapper hold the first stored metatool (from number 0 on) that IsSame holds for
    // with other; 0 (not loaded) when none does.
    tbool LoadSameMetatool(const TaviEnigmaData& other) {
        this->SetCmper1(0);
        this->Init(0);
        tbool found = this->Load();
        if (!found) {
            this->Init(0);
            found = this->LoadNext();
        }
        while (found && !this->IsSame(other))
            found = this->LoadNext();
        return found;
    }

    // Commits the metatool, first removing the metatool of another key that holds the same
    // content; when the same content is already stored under this key the record is saved over.
    tbool Commit() override {
        const std::unique_ptr<TaviMetatool> same = CloneUninitialized();
        if (same->LoadSameMetatool(*this)) {
            if (same->GetCmper1() == this->GetCmper1())
                TakeStoredKey(*same);
            else if (!same->Delete())
                return 0;
        }
        return Base::Commit();
    }

private:
    void TakeStoredKey(const TaviMetatool& stored) {
        this->SetInci(stored.GetInci());
        this->SetLoaded(1);
    }
};

// 'ot&d': a key that places an expression: value = the definition number, kind non-zero for a
// text expression and 0 for a shape expression.
class TaviExpressionMetatool : public TaviMetatool<tag::ExpressionMetatool> {
public:
    explicit TaviExpressionMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
    // The same kind; within the current document the same definition number, across documents
    // equal definitions (compared through cache). other must be an expression metatool (else
    // TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // The definition it names loads.
    tbool ValidForSerilization() const override;
    // Caches the named definition with its dependents (when it loads).
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Copies the source's definition with its dependents into the current document (as a new
    // record unless an equal one exists) and names the copy; definition 0 stays 0.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Settings copies carry the full serialization (with the dependent records).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent record 2: the named definition as a settings-copy value (a scratch metatool only
    // looks it up). When the definition cannot be committed the put answers false and the
    // metatool keeps its number.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    tbool IsTextExpression() const { return kind != 0; }
    utwobyte DefinitionNumber() const { return utwobyte(value); }
};
