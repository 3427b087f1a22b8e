// The seven-in-five rewrite: a measure whose length divides into five units and that holds one
// note filling it (or four fifths of it) is notated as a note of seven units under a 7:5 tuplet,
// so that it reads as a double-dotted value; the dots, accidentals and arriving ties are then
// placed at fixed distances from the notehead. Already rewritten notes are placed again.
#include "Ombric.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTie.h"
#include "entries/TaviTuplet.h"
#include "host/frames.h"
#include "host/metrics.h"
#include "markings/TaviFont.h"
#include "records/TaviPseudoPref.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"

namespace {

constexpr const char* kCrumbFillWhere = "tbool Ombric::CrumbFill5()";
constexpr const char* kEntryWhere = "tbool Ombric::ProcessEntryForCrumbFill(EXTGF2005a *, EXENTRY *, tbool *)";

// The music-character slot of the augmentation dot in the music characters record (+196).
constexpr int kDotSymbol = 49;
static_assert(offsetof(EDTMusicCharsPrefs2012, symbols) + kDotSymbol * sizeof(uint32_t) == 196);

constexpr int kUnits = 5;          // units of a measure that the rewrite handles
constexpr int kRewrittenUnits = 7; // units of the rewritten note

// Sets the tuplet's seven notes of unit in the time of five on the entry.
tbool CreateSevenInFive(const TaviEntryPtr& entry, twobyte unit) {
    TaviTuplet tuplet(entry, -1);
    tuplet.number = kRewrittenUnits;
    tuplet.unit = unit;
    tuplet.referenceNumber = kUnits;
    tuplet.referenceUnit = unit;
    tuplet.options = utwobyte(tuplet.options & TaviTuplet::kNewRecordOptionMask);
    TaviEntryPtr owner = entry;
    if (tuplet.Commit(owner)) return 1;
    return TaviCreateEDataFailed(kEntryWhere, tag::Tuplet).Raise();
}

// Insets the right end of one end of a tie (unless the end is an outer one) and writes it.
tbool InsetTieEnd(TaviTie& tie, TaviNotePtr& note, twobyte inset, twobyte pageView, const char* failure) {
    if (tie.IsOuter(pageView)) return 1;
    tie.InSetRight(inset, pageView);
    if (tie.CommitForNote(note)) return 1;
    return TaviAppError(kEntryWhere, failure).Raise();
}

// Forgets the error the entry's width measurement left.
void DropPendingError() {
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

} // namespace

twobyte Ombric::CrumbFill5() {
    TaviFont font(0);
    font.Load();
    TaviMusicCharsPrefs characters;
    if (!characters.Load()) return TaviAppError(kCrumbFillWhere, "Unable to load TaviMusicCharsPrefs.").Raise();
    TaviDotPrefs dots;
    if (!dots.Load()) return TaviAppError(kCrumbFillWhere, "Unable to load TaviDotPrefs.").Raise();

    const ufourbyte dotCharacter = characters.Record().symbols[kDotSymbol];
    m_charWidth = font.CharWidth(eUniChar32(dotCharacter));
    m_dotSpacing = dots.dot[0];
    m_pageView = TaviUtil::ZEPH_GetPageView();
    return ProcessEvery(PROCESS_EVERY_ENTRY, 1, 1, 1, -1, 0, 0);
}

twobyte Ombric::ProcessEntryForCrumbFill(EXTGF2005a* frame, EXENTRY* entryRecord, twobyte* changed) {
    const twobyte count = frame->count;
    TaviEntryPtr entry(entryRecord, frame);
    if (count != 1 || !entry.IsNote()) return 1;

    const twobyte staff = frame->staff, measure = frame->measure;
    const fourbyte length = TaviDoc::Current().GetMeasureDuration(staff, measure);
    if (length <= 0 || length % kUnits != 0 || length / kUnits * kRewrittenUnits > 0x7FFF) return 1;
    const twobyte unit = twobyte(length / kUnits);
    const fourbyte duration = entry.GetDuration();
    const bool fourUnits = duration == 4 * unit;
    const bool fresh = duration == length || fourUnits;
    if (!fresh && duration != kRewrittenUnits * unit) return 1;

    // The width comes from the host's layout, which the rewrite below does not change before the
    // frame is saved. An entry without a width (the host laid out none for it, as for a hidden
    // note) cannot have its dots placed: it is left as it is and the walk goes on.
    EEntryMetrics metrics{};
    EMeasureMetrics measureMetrics{};
    const bool errorBefore = pException != nullptr;
    const fourbyte width = entry.AbsEntryWidth(&metrics, &measureMetrics);
    if (width == 0) {
        if (!errorBefore) DropPendingError();
        return 1;
    }
    if (fresh) {
        entryRecord->duration = twobyte(kRewrittenUnits * unit);
        if (!CreateSevenInFive(entry, unit)) return 0;
    }

    const twobyte notes = entry.GetNoteCount();
    for (twobyte slot = 0; slot < notes; ++slot) {
        TaviNotePtr note(slot, entry);
        if (!PlaceNote(note, NotePlacement{width, fresh, fourUnits}, metrics, measureMetrics)) return 0;
    }
    *changed = 1;
    return 1;
}

tbool Ombric::PlaceNote(TaviNotePtr& note, const NotePlacement& placement, const EEntryMetrics& metrics,
                        const EMeasureMetrics& measureMetrics) {
    const fourbyte dotWidth = m_charWidth, spacing = m_dotSpacing;
    const TaviEntryPtr& entry = note.GetEntryPtr();

    TaviDotAlts dots(entry);
    const bool dotsFound = dots.LoadForNote(note, 0);
    const twobyte firstDot = dots.hOffset;
    const bool unmoved = !dotsFound || firstDot >= 0;
    dots.hOffset = twobyte(-(placement.width + dotWidth + 2 * spacing));
    dots.spacing = twobyte(placement.width + 2 * spacing);
    if (!dots.CommitForNote(note)) return TaviSaveEDataFailed(kEntryWhere, tag::DotAlts).Raise();

    TaviAccidentalMods accidental(entry);
    const bool accidentalFound = accidental.LoadForNote(note, 0);
    if (unmoved || placement.fourUnits || !accidentalFound) {
        accidental.hOffset = twobyte(accidental.hOffset - (spacing + dotWidth));
        if (!accidental.CommitForNote(note)) return TaviSaveEDataFailed(kEntryWhere, tag::AccidentalMods).Raise();
    }

    if (!placement.fourUnits && !note.HasFlag(kNoteTieEnd, 0)) return 1;
    TaviNotePtr previous = note.TiedFromNote();
    if (!previous.IsValid()) return 1;
    const twobyte fromEntry = note.AbsOffsetFromEntry(metrics, measureMetrics);
    const twobyte inset = twobyte(-(fromEntry < 0 ? 0 : fromEntry) - dotWidth);
    const bool moveAlways = unmoved || placement.fresh;

    TaviTie start(previous, 0, 0);
    if (moveAlways || !start.IsLoaded()) {
        if (!InsetTieEnd(start, previous, inset, m_pageView, "Unable to save forward tie alterations.")) return 0;
        // The tied-from note lies in an earlier measure, whose frame the walk does not save: the
        // entry flag that announces the alteration is saved here, from the tie's own frame.
        const TaviEntryPtr& from = start.GetEntry();
        if (!from.HasSameTGF(note.GetEntryPtr()) && !from.GetTGFPtr().SaveTGF())
            return TaviSaveEDataFailed(kEntryWhere, MakeTag("aTGF")).Raise();
    }
    TaviTie end(note, 1, 0);
    if (moveAlways || !end.IsLoaded())
        return InsetTieEnd(end, note, inset, m_pageView, "Unable to save tie end alterations.");
    return 1;
}
