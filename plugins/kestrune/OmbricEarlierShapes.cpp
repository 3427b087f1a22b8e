// The earlier shapes of the tie commands.
#include "OmbricEarlierShapes.h"

#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

#include <vector>

// Candidates are narrowed by left end first, then by vertical offsets, and IsSameExact settles the
// rest. Finding no match is a success and answers 1.
tbool OmbricEarlierShapes::RemoveSameAs(const TaviSmartShape& shape, const char* where) {
    const twobyte document = TaviDoc::Current().GetDocumentID();
    // Measure and shape numbers hold for one document, so a change of document empties the index.
    if (document != m_document) {
        m_document = document;
        m_measuresRead.clear();
        m_shapes.clear();
    }
    ReadMeasure(shape.LeftMeasure());
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    const auto [first, last] =
        m_shapes.equal_range(Start{shape.left.staff, shape.LeftMeasure(), shape.LeftGlobalEDU()});
    for (auto candidate = first; candidate != last; ++candidate) {
        TaviSmartShape found;
        if (!found.LoadWithoutCenters(candidate->second)) continue;
        if (found.left.y != shape.left.y || found.right.y != shape.right.y) continue;
        if (!found.IsSameExact(shape, cache)) continue;
        // The entry goes before the delete, so this number is not matched again even if the delete
        // fails.
        m_shapes.erase(candidate);
        if (found.Delete()) return 1;
        // An error already pending is kept instead of being replaced by the general one.
        return Tavi::pException ? tbool(0) : TaviDeleteEDataFailed(where, tag::SmartShape).Raise();
    }
    return 1;
}

void OmbricEarlierShapes::ReadMeasure(twobyte measure) {
    // The measure is marked before it is read, so one without shapes is not read again.
    if (!m_measuresRead.insert(measure).second) return;
    std::vector<utwobyte> numbers;
    {
        // The measure records are written in the score view (TaviSmartShape::Commit).
        TaviViewSwitch score{TaviScoreView()};
        numbers = TaviSmartShape::ShapesInMeasure(measure);
    }
    // A number listed twice is indexed once; a second entry would outlive the deleted shape.
    std::set<utwobyte> seen;
    for (const utwobyte number : numbers) {
        TaviSmartShape shape;
        if (!seen.insert(number).second || !shape.LoadWithoutCenters(number)) continue;
        // A shape is indexed in the measure where it begins; tie shapes are never anchored to entries.
        if (shape.LeftMeasure() != measure || shape.IsEntryAnchored()) continue;
        m_shapes.emplace(Start{shape.left.staff, measure, shape.LeftGlobalEDU()}, number);
    }
}
