// The stem entry details: the stem alteration, the custom stem that carries a shape into
// another document, and the custom stem of one fixed direction.
#include "entries/TaviStemAlt.h"

#include "markings/TaviShape.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"

#include <cstring>

namespace {

// The bytes of a stem record that count in comparisons: 0-7 and the word at +8 (all ten).
template <class T> bool SameCountedBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The shape number of a custom stem record, read by value (the record is packed).
utwobyte ShapeOf(const EDTCustomStemMods& record) {
    return record.shapeID;
}

} // namespace

// ---- TaviStemAlt ----

tbool TaviStemAlt::IsEmpty() const {
    const twobyte up = upAdjust, down = downAdjust;
    const utwobyte word = value8;
    return up == 0 && down == 0 && word == 0;
}

tbool TaviStemAlt::CopyEvenIfSourceDoesntExist() const {
    const bool beamed = entry.IsInBeam() != 0;
    return (tag == tag::StemAlt2) == beamed ? 1 : 0;
}

tbool TaviStemAlt::IsSameInThisView(const TaviPartView& view) const {
    STHG here{}, there{};
    if (!entry.LoadEntryDetail(tag, inci, &here, sizeof here, version)) return 1;
    {
        const TaviViewSwitch other(view);
        if (!entry.LoadEntryDetail(tag, inci, &there, sizeof there, version)) return 1;
    }
    return SameCountedBytes(here, there) ? 1 : 0;
}

// ---- TaviCustomStem ----

tbool TaviCustomStem::CopyAttributes(const TaviEntryDetail& source, twobyte keepShape) {
    const auto* other = dynamic_cast<const TaviCustomStem*>(&source);
    if (!other)
        return TaviAppError("virtual tbool TaviCustomStem::CopyAttributes(const TaviEntryDetail &, twobyte)",
                            "dynamic_cast failed.")
            .Raise();
    const utwobyte ownShape = ShapeOf(*this);
    std::memcpy(static_cast<EDTCustomStemMods*>(this), static_cast<const EDTCustomStemMods*>(other),
                sizeof(EDTCustomStemMods));
    if (keepShape) shapeID = ownShape;
    return 1;
}

tbool TaviCustomStem::CacheDependentStructs(TaviEnigmaCache& cache) {
    const utwobyte number = ShapeOf(*this);
    if (number == 0) return 1;
    TaviShape shape(number);
    if (!shape.Load()) return 1;
    return shape.CacheThis(cache, 1, 1);
}

tbool TaviCustomStem::CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) {
    const auto* other = dynamic_cast<const TaviCustomStem*>(&source);
    if (!other)
        return TaviAppError("virtual tbool TaviCustomStem::CopyDependentStructs(const TaviEntryDetail &, "
                            "TaviEnigmaCache &, twobyte)",
                            "dynamic_cast failed.")
            .Raise();
    const utwobyte sourceNumber = ShapeOf(*other);
    if (sourceNumber == 0) return 1;
    TaviShape sourceShape(sourceNumber);
    TaviShape copy(0);
    // A number that names no record (0xFFFF) is kept as it is: CopyThis leaves it unchanged.
    utwobyte copied = sourceNumber;
    if (!copy.CopyThis(sourceShape, cache, forceCopy, copied, 1)) return 0;
    shapeID = copied;
    return 1;
}
