/*
 * Compares, deletes, checks and serializes a record of two time signatures together with the
 * composite records they refer to. Signature() turns a stored entry into a TaviTimeSig, which does
 * the comparing, deleting and load checks. For serialization, Part maps a dependent number to one
 * side of one signature, and PartRecord wraps the matching record. The signature flags must be in
 * place before dependents are read in, as they tell which words are record numbers.
 */
#include "score/TaviTimeSigMetatool.h"

#include "runtime/TaviException.h"

#include <memory>

namespace {

constexpr twobyte kFirstPartDependent = 2;
constexpr twobyte kLastPartDependent = 5;

// Which part dependent n names: the signature and whether it is the numerator.
struct PartOf {
    size_t signature;
    bool numerator;
};

// Maps 2 to the first signature's numerator, 3 to its denominator, 4 and 5 to the second's.
// Callers check IsPartDependent first, since a smaller n would give a wrong index.
PartOf Part(twobyte n) {
    const int index = n - kFirstPartDependent;
    return {size_t(index / 2), index % 2 == 0};
}

bool IsPartDependent(twobyte n) {
    return n >= kFirstPartDependent && n <= kLastPartDependent;
}

bool IsCompositePart(const ETimeSigMetatoolSig& sig, bool numerator) {
    return (sig.flags & (numerator ? kTimeSigToolCompositeBeats : kTimeSigToolCompositeDivision)) != 0;
}

// The record number of a composite part; 0 for a plain part.
utwobyte PartNumber(const ETimeSigMetatoolSig& sig, bool numerator) {
    // A plain word is a beat count or duration, and must not be used as a record number.
    if (!IsCompositePart(sig, numerator)) return 0;
    return numerator ? sig.beats : sig.division;
}

// The composite part record of that number.
std::unique_ptr<TaviEnigmaData> PartRecord(bool numerator, utwobyte number) {
    if (numerator) return std::make_unique<TaviTimeAltNumerator>(number);
    return std::make_unique<TaviTimeAltDenominator>(number);
}

} // namespace

std::unique_ptr<TaviTimeSigMetatool::TaviMetatool> TaviTimeSigMetatool::CloneUninitialized() const {
    return std::make_unique<TaviTimeSigMetatool>(0, 0);
}

TaviTimeSig TaviTimeSigMetatool::Signature(size_t index) const {
    const ETimeSigMetatoolSig sig = signatures[index];
    // Plain 4/4 and 2/2 are compared without the document's abbreviation options.
    const EDTMiscDocPrefs noOptions{};
    return TaviTimeSig(twobyte(sig.beats), twobyte(sig.division), 0, 0, noOptions,
                       (sig.flags & kTimeSigToolCompositeBeats) != 0, (sig.flags & kTimeSigToolCompositeDivision) != 0);
}

tbool TaviTimeSigMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* tool = dynamic_cast<const TaviTimeSigMetatool*>(&other);
    if (!tool)
        return TaviAppError(
                   "virtual tbool TaviTimeSigMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                   "dynamic_cast failed.")
            .Raise();
    // Signature() never sets the abbreviated flag, so abbreviation cannot make two plain 4/4 or
    // 2/2 signatures differ here.
    for (size_t i = 0; i < kSignatureCount; ++i)
        if (!Signature(i).IsSame(tool->Signature(i))) return 0;
    return 1;
}

tbool TaviTimeSigMetatool::Delete() {
    tbool all = 1;
    // The composite parts go before the record that holds their numbers. A failure is remembered
    // but does not stop the remaining deletions.
    for (size_t i = 0; i < kSignatureCount; ++i)
        if (!Signature(i).DeleteAlts()) all = 0;
    if (!TaviMetatool::Delete()) all = 0;
    return all;
}

tbool TaviTimeSigMetatool::ValidForSerilization() const {
    for (size_t i = 0; i < kSignatureCount; ++i)
        if (!Signature(i).AreAltNumDemValid()) return 0;
    return 1;
}

fourbyte TaviTimeSigMetatool::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (!IsPartDependent(n)) return 0;
    const PartOf part = Part(n);
    const utwobyte number = PartNumber(signatures[part.signature], part.numerator);
    return PartRecord(part.numerator, number)->LoadAndGetValueForSerialization(out, size);
}

tbool TaviTimeSigMetatool::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (!IsPartDependent(n)) return 0;
    const PartOf part = Part(n);
    ETimeSigMetatoolSig sig = signatures[part.signature];
    // A plain part has nothing to store, so its dependent counts as read and its word stays a
    // value.
    if (!IsCompositePart(sig, part.numerator) || IsScratch()) return 1;
    const auto record = PartRecord(part.numerator, kNewRecord);
    const auto scratchRecord = PartRecord(part.numerator, kNewRecord);
    const utwobyte number = record->PutAndCommitValueForSerialization(in, size, *scratchRecord, 1, 0);
    // sig is a copy, so returning here leaves the stored signature untouched.
    if (number == 0) return 0;
    (part.numerator ? sig.beats : sig.division) = number;
    signatures[part.signature] = sig;
    return 1;
}

tbool TaviTimeSigMetatool::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                               TaviEnigmaCache& cache) {
    if (!IsPartDependent(n)) return 0;
    const PartOf part = Part(n);
    const utwobyte number = PartNumber(signatures[part.signature], part.numerator);
    // Unlike the put above, this keeps the number already in the signature and makes no new
    // record. A plain part or empty data is a success with nothing to cache, and a negative size
    // must not reach the unsigned cast.
    if (number == 0 || !in || size <= 0) return 1;
    const auto record = PartRecord(part.numerator, number);
    return record->CacheField(in, size_t(size), cache, 0);
}
