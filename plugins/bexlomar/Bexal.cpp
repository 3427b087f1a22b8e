// Bexal: construction, options, and the search for the smart shapes of the selection.
#include "Bexal.h"

#include "host/functions.h"
#include "host/smart_shapes.h"
#include "markings/TaviSmartShapeMeas.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

namespace {

// A walk over a measure's records stops here whatever the document holds.
constexpr twobyte kMaxIncidences = 0x7FFF;

// The stored selection stands for a real one: an empty region names no measure.
bool IsRealSelection(const TaviRegion& region) {
    // A single measure counts, as in 5 to 5; a start of 0 or an end before the start does not.
    return region.start.meas > 0 && region.end.meas >= region.start.meas;
}

} // namespace

BexalBase::BexalBase(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char*, const eUniChar16* name)
    : TaviModeless(window, baseID, menuIndex, name, reinterpret_cast<const eUniChar16*>(kVersionText), 0, 1) {}

// The base is constructed before m_name exists, so its name comes from a temporary string. A null
// name becomes an empty one in both places.
Bexal::Bexal(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char* name)
    : BexalBase(window, settingsID, menuIndex, nullptr, TaviVarStringUtf16(name ? name : "", 0).GetText()),
      m_name(name ? name : "", 0) {
    m_config.SetDefaults();
}

const eUniChar16* Bexal::PlugInName() {
    return m_name.GetText();
}

void Bexal::ReadConfig() {
    // Clears the record before reading, so no earlier option survives a failed or short read. The
    // size is set again afterwards because the stored record may carry another one.
    m_config = {};
    if (GetSettingsBuffer(PlugInName(), &m_config, BexalConfig::kSize) < 1) m_config.SetDefaults();
    m_config.size = BexalConfig::kSize;
}

void Bexal::WriteConfig() {
    PutSettings(PlugInName());
}

twobyte Bexal::DoPlugIn(EREGION*, EREGION*) {
    return ApplyChanges(1, kBaseID);
}

// Positions count from 1, and 0 means that nothing is chosen. Without a window the list is still
// rebuilt and only the popup is left alone.
void Bexal::OnSelectionChanged(OpaqueCocoaWindow* window) {
    FindSmartShapes();
    m_selected = m_shapes.empty() ? 0 : 1;
    if (window != nullptr) OnPopulateShapeList(window, 1);
}

void Bexal::OnUndoOcurred(OpaqueCocoaWindow* window) {
    // The list holds copies that an undo can make stale, so it is searched again and the choice
    // returns to the first shape.
    OnSelectionChanged(window);
}

// ---- The search ----

void Bexal::FindSmartShapes() {
    m_shapes.clear();
    if (!IsRealSelection(StoredSelection())) return;
    // A working copy, because the MoveFirstMeas and MoveNextMeas calls move the region's own
    // iterator.
    TaviRegion region(StoredSelection());
    // An int counter: an end slot of 0x7FFF must not wrap the walk around.
    const int lastSlot = region.end.slot;
    for (int slot = region.start.slot; slot <= lastSlot; ++slot) {
        for (tbool more = region.MoveFirstMeas(twobyte(slot)); more; more = region.MoveNextMeas()) {
            // Tested between measures only, so the list can pass the limit: with 98 shapes listed,
            // a measure adding 5 makes 103, and the search stops before the next one.
            if (m_shapes.size() >= kMaxListed) return;
            FindInMeasure(region);
        }
    }
}

tbool Bexal::Listable(const TaviSmartShape& shape) const {
    const ufourbyte flags = shape.flags;
    // The editor leaves the second kind of entry attachment and the entry-only types alone.
    if (flags & kSmartShapeEntryAttached2) return 0;
    if (shape.shapeType == kSmartShapeEntryOnly38 || shape.shapeType == kSmartShapeEntryOnly39) return 0;
    // The attachment flag picks which of the two list options decides, so either kind can be
    // listed without the other.
    return (flags & kSmartShapeEntryAttached) ? m_config.listAttached != 0 : m_config.listUnattached != 0;
}

void Bexal::FindInMeasure(const TaviRegion& region) {
    TaviSmartShapeMeas records(&region, nullptr, utwobyte(region.IterMeasure()), 0);
    records.SetShapeRequired(0);
    records.SetIncludeNoteAttached(m_config.listAttached);
    TaviMeas measure(utwobyte(region.IterMeasure()), 1);
    if (!records.MeasHasThisOther(measure)) return;
    twobyte walked = 0;
    // Skipped records count as well, since continue still runs the increment. The walk ends with
    // walked at 0x7FFF at most, which a twobyte holds.
    for (tbool found = records.Load(); found && walked < kMaxIncidences; found = records.LoadNextInci(), ++walked) {
        const TaviSmartShape& shape = records.Shape();
        if (!shape.IsLoaded() || !Listable(shape)) continue;
        const tbool outOfRange = records.IsOutOfRange();
        if (!outOfRange && records.IsForCurrent() && !records.SkipOnCopyFrom()) {
            // Stored as a copy because the next load reuses the record object, and the kind is set
            // on that copy since the source is const.
            m_shapes.push_back(shape);
            m_shapes.back().SetKind(TaviSmartShape::kWholeShape);
            continue;
        }
        // A shape that fails the whole-shape test can still be listed by piece, but only in page
        // view, where system breaks exist.
        if (TaviUtil::ZEPH_GetPageView() && shape.SpansSystem()) FindPieces(region, shape, outOfRange);
    }
}

void Bexal::FindPieces(const TaviRegion& region, const TaviSmartShape& shape, tbool outOfRange) {
    TaviSmartShape::ObjectKind kind = TaviSmartShape::kWholeShape;
    if (CoversFirstSystemPiece(region, shape)) kind = TaviSmartShape::kFirstSystemPiece;
    // Tested second, so the last piece wins if both tests pass. The last and middle pieces need an
    // out-of-range record; the first does not.
    if (outOfRange && CoversLastSystemPiece(region, shape)) kind = TaviSmartShape::kLastSystemPiece;
    if (kind != TaviSmartShape::kWholeShape) {
        m_shapes.push_back(shape);
        m_shapes.back().SetKind(kind);
        return;
    }
    if (!outOfRange) return;
    // CoversMiddlePiece turns this copy into the middle part, so the record's shape stays as
    // loaded.
    TaviSmartShape piece(shape);
    if (CoversMiddlePiece(region, shape, piece)) m_shapes.push_back(piece);
}

tbool Bexal::CoversFirstSystemPiece(const TaviRegion& region, const TaviSmartShape& shape) const {
    const twobyte measure = region.IterMeasure();
    if (region.Slot2Inst(region.IterSlot()) != shape.left.staff || measure != shape.LeftMeasure()) return 0;
    TaviStaffSystem system;
    if (!system.LoadForMeas(measure)) return 0;
    // EndMeas is one past the system's last measure. For a system of measures 5 to 8 it is 9 and
    // last is 8: a region ending in 10 covers the piece, one ending in 7 does not, and one ending
    // in 8 must reach the end of that measure.
    const twobyte last = twobyte(system.EndMeas() - 1);
    if (last < region.end.meas) return 1;
    if (last > region.end.meas) return 0;
    const fourbyte endPos = region.end.pos;
    return endPos == kEndOfMeasure || endPos >= region.DuraOfMeas(last);
}

tbool Bexal::CoversLastSystemPiece(const TaviRegion& region, const TaviSmartShape& shape) const {
    const twobyte measure = region.IterMeasure();
    if (region.Slot2Inst(region.IterSlot()) != shape.right.staff || measure != shape.RightMeasure()) return 0;
    TaviStaffSystem system;
    if (!system.LoadForMeas(measure)) return 0;
    const twobyte first = system.FirstMeas();
    // Mirrors the first piece: with a system starting at measure 9, a region from 8 covers it, one
    // from 10 does not, and one from 9 must begin at position 0.
    if (first > region.start.meas) return 1;
    return first == region.start.meas && region.start.pos <= 0;
}

tbool Bexal::CoversMiddlePiece(const TaviRegion& region, const TaviSmartShape& shape, TaviSmartShape& piece) const {
    TaviStaffSystem system;
    // Answers only at a system's first measure, so a system is not listed again for each measure
    // it holds.
    if (!system.LoadForMeas(region.IterMeasure()) || system.FirstMeas() != region.IterMeasure()) return 0;
    const twobyte last = twobyte(system.EndMeas() - 1);
    // Neither end of the shape may lie in the system. For a shape from measure 3 to 20, the system
    // 9 to 12 passes, while 17 to 20 fails because it holds the right end.
    if (system.FirstMeas() <= shape.LeftMeasure() || last >= shape.RightMeasure()) return 0;
    const TaviRegion whole(system, FX_GetCurrentPartID(kHostInterfaceVersion));
    if (!region.ContainsRegion(whole, 0)) return 0;
    return piece.SetMiddlePart(system);
}
