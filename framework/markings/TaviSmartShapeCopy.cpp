// TaviSmartShape: copying one shape's look onto another and comparing shapes within and across
// documents.
#include "markings/TaviSmartShape.h"

#include "entries/TaviEntryPtr.h"
#include "markings/TaviCustomLine.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"

#include <cstdlib>

namespace {

// What a comparison measures of the other shape, read in the view the other shape came from.
struct Extent {
    fourbyte duration = 0;
    fourbyte leftGrace = 0;
    fourbyte rightGrace = 0;
};

Extent ExtentOf(const TaviSmartShape& shape) {
    return {shape.GlobalDura(), shape.LeftGraceDura(), shape.RightGraceDura()};
}

Extent ExtentInCacheView(const TaviSmartShape& shape, const TaviEnigmaCache* cache) {
    // Without a cache the shape is measured in the view that is current now.
    if (!cache) return ExtentOf(shape);
    // The current part view is remembered before the switch and restored after measuring, because
    // the caller goes on to measure its own shape in that view.
    const TaviPartView saved = TaviPartView::CurrPartForDoc(TaviDoc::Current().GetDocumentID());
    cache->SetFinaleToMatchCachedPartView();
    const Extent extent = ExtentOf(shape);
    saved.MakeCurrentInFinale();
    return extent;
}

} // namespace

tbool TaviSmartShape::CopyAttributes(const TaviEnigmaData& source) {
    const auto* from = dynamic_cast<const TaviSmartShape*>(&source);
    if (!from) return TaviAppError("TaviSmartShape::CopyAttributes", "Input data is not a TaviShape.").Raise();
    // The anchoring stays this shape's: both ends with their raw position values (the same
    // positions, in the form this shape's document stores them) and note ids.
    const ESmartShapeEndpoint ownLeft = left, ownRight = right;
    const twobyte ownLeftNote = leftNoteID, ownRightNote = rightNoteID;
    // Must be worked out before the data is copied. The copy overwrites this shape's measures with
    // the source's, after which the two would always agree.
    const bool sameMeasures = SpansSameMeasures(*from);
    // Copies the whole record, ends included. The assignments below put back staff, measure, value
    // and note ids, and everything else in the record comes from the source.
    CopyEnigmaData(from->DataBuffer(), size_t(from->DataSize()));
    left.staff = ownLeft.staff;
    left.measure = ownLeft.measure;
    left.value = ownLeft.value;
    right.staff = ownRight.staff;
    right.measure = ownRight.measure;
    right.value = ownRight.value;
    leftNoteID = ownLeftNote;
    rightNoteID = ownRightNote;
    // The centers are kept only for the same measures of the same document. A source over measures
    // 3 to 5 passes them to a target over 3 to 5, but a target over 7 to 9 starts with none.
    if (sameMeasures)
        centers = from->centers;
    else
        centers.clear();
    return 1;
}

tbool TaviSmartShape::SpansSameMeasures(const TaviSmartShape& other) const {
    // Equal measure numbers in two documents are different measures, so the document is compared
    // as well.
    return GetDocumentID() == other.GetDocumentID() && left.measure == other.left.measure &&
                   right.measure == other.right.measure
               ? 1
               : 0;
}

tbool TaviSmartShape::IsWithinFudgeFactor(const TaviSmartShape& other, TaviEnigmaCache* cache,
                                          fourbyte tolerance) const {
    if (shapeType != other.shapeType) return 0;
    if ((flags & kSmartShapeEntryAttached) && (leftNoteID != other.leftNoteID || rightNoteID != other.rightNoteID))
        return 0;
    // The other shape is measured in the view it was cached from and this one in the current view,
    // so each duration is taken where its shape belongs.
    const Extent theirs = ExtentInCacheView(other, cache);
    const Extent ours = ExtentOf(*this);
    // The difference is taken in 64 bits so that it cannot overflow. With tolerance 0, durations
    // 1024 and 1025 differ by 1 and are refused, while a tolerance of 1 accepts them.
    if (std::llabs(int64_t(ours.duration) - theirs.duration) > tolerance) return 0;
    if (ours.leftGrace != theirs.leftGrace && ours.rightGrace != theirs.rightGrace) return 0;
    if (!NamesCustomLine()) return 1;
    // Numbers name the same definition only within one document; across documents the
    // definitions themselves are compared.
    if (lineID == 0 || !cache || cache->IsFromCurrentDocument()) return lineID == other.lineID ? 1 : 0;
    // The other definition is identified by number and document only. CheckIsSame gets the cache
    // along with it for the comparison.
    TaviCustomLineDefinition ownLine{utwobyte(lineID)}, otherLine;
    otherLine.SetCmper1(utwobyte(other.lineID));
    otherLine.SetDocumentID(other.GetDocumentID());
    return ownLine.CheckIsSame(otherLine, *cache);
}

tbool TaviSmartShape::NamesCustomLine() const {
    // A line number counts whatever the shape type is, so the caching and copying of dependents
    // also cover other types that name a line.
    return shapeType == kSmartShapeCustomLine || lineID != 0 ? 1 : 0;
}

tbool TaviSmartShape::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (!NamesCustomLine()) return 1;
    TaviCustomLineDefinition line{utwobyte(lineID)};
    // A number without a stored definition is no failure, since there is nothing to cache.
    return line.IsLoaded() ? line.CacheThis(cache, 1, 0) : tbool(1);
}

tbool TaviSmartShape::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) {
    static constexpr const char* kWhere =
        "virtual tbool TaviSmartShape::CopyDependentStructs(const TaviEnigmaData &, TaviEnigmaCache &, const tbool)";
    const auto* shape = dynamic_cast<const TaviSmartShape*>(&source);
    if (!shape) return TaviAppError(kWhere, "dynamic_cast failed.").Raise();
    if (!shape->NamesCustomLine()) return 1;
    TaviCustomLineDefinition from, copy;
    from.SetCmper1(utwobyte(shape->lineID));
    // Definitions are numbered separately in each document, so the copy may get another number
    // than the source's. The copy's number is stored in lineID at the end.
    if (!copy.CopyWithDependents(from, cache, forceCopy, 1, nullptr, 0)) return 0;
    if (!copy.IsLoaded()) { // the source names no definition that exists
        // The source's number could name an unrelated definition in this document, so it is
        // cleared. Other shape types can do without a line, but the custom line type cannot and
        // raises an error.
        lineID = 0;
        if (shape->shapeType != kSmartShapeCustomLine) return 1;
        return TaviAppError(kWhere, "custom line type with invalid custom line.").Raise();
    }
    lineID = twobyte(copy.GetCmper1());
    return 1;
}

tbool TaviSmartShape::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* shape = dynamic_cast<const TaviSmartShape*>(&other);
    if (!shape)
        return TaviAppError("virtual tbool TaviSmartShape::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    // Tolerance 0 demands equal durations.
    return IsWithinFudgeFactor(*shape, &cache, 0);
}

tbool TaviSmartShape::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    if (!IsSame(other, cache)) return 0;
    // IsSame has already checked the type with a dynamic_cast.
    const auto& shape = static_cast<const TaviSmartShape&>(other);
    if (IsEntryAnchored()) {
        // Entry numbers repeat across documents, so both the document and the number must match.
        const auto sameEntry = [](const TaviEntryPtr& a, const TaviEntryPtr& b) {
            return a.GetTGFPtr().GetDoc() == b.GetTGFPtr().GetDoc() && a.GetEntryNumber() == b.GetEntryNumber();
        };
        return sameEntry(LeftEntry(), shape.LeftEntry()) && sameEntry(RightEntry(), shape.RightEntry()) ? 1 : 0;
    }
    // Positions are compared as global EDUs and not as raw values, because the raw form depends on
    // how each document stores them.
    return left.staff == shape.left.staff && left.measure == shape.left.measure &&
                   LeftGlobalEDU() == shape.LeftGlobalEDU() && right.staff == shape.right.staff &&
                   right.measure == shape.right.measure && RightGlobalEDU() == shape.RightGlobalEDU()
               ? 1
               : 0;
}

tbool TaviSmartShape::IsSameType(const TaviSmartShape& other) const {
    if (kind != other.kind) return 0;
    const bool attached = (flags & kSmartShapeEntryAttached) && (other.flags & kSmartShapeEntryAttached);
    // For two slurs attached to entries the direction decides, ahead of the type test below.
    // Different slur types with the same direction therefore count as one type.
    if (attached && IsSlur() && other.IsSlur()) return Direction() == other.Direction() ? 1 : 0;
    if (shapeType != other.shapeType) return 0;
    // The line number matters only for the custom line type. It is compared directly, so the
    // answer holds for shapes of one document.
    return shapeType != kSmartShapeCustomLine || lineID == other.lineID ? 1 : 0;
}
