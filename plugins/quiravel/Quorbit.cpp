// Quorbit: options, the document record, the parenthesis definitions, the grace-entry walk and
// the alignment of the moved grace entries.
#include "Quorbit.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/tags.h"
#include "markings/TaviDocumentSettings.h"
#include "markings/TaviFont.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviGfhold.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// The host version from which the music-font code points are the defaults.
constexpr ufourbyte kMusicFontHostVersion = 0x1B000000;
// Duration below which TreatGraceEntry also hides the beams of a grace entry; an entry of exactly
// 1024 keeps them.
constexpr twobyte kQuarter = 1024;
constexpr uint64_t kNoteheadAlterations = 0x40000;
constexpr ufourbyte kNoteFlagCleared = 0x2;
// Upper bound for entry slots and record incidences, so that a twobyte counter can hold them.
constexpr twobyte kMaxEntries = 0x7FFF;
constexpr twobyte kMaxLayers = 32;
// The alignment value of a point whose rightmost grace entry is not known yet.
constexpr fourbyte kNoEdge = INT_MIN;
// Cell flag under which the alignment leaves the cell's layers alone.
constexpr utwobyte kCellLayersSkipped = 0x40;

// ---- Values of the host's entry metrics block ----

fourbyte Reserved48(const EEntryMetrics2014& block, size_t at) {
    // Copied bytewise because the reserved area is raw bytes: reading it through a cast pointer
    // would break the aliasing and alignment rules.
    fourbyte value = 0;
    std::memcpy(&value, block.head.reserved48 + at, sizeof value);
    return value;
}
// Takes part as a right edge, next to the notehead and stem rectangles.
fourbyte Value48(const EEntryMetrics2014& block) {
    return Reserved48(block, 0);
}
// The left counterpart of Value48, four bytes further into the same reserved area.
fourbyte Value52(const EEntryMetrics2014& block) {
    return Reserved48(block, 4);
}

// The leftmost and rightmost edges the metrics give.
fourbyte LeftEdge(const EEntryMetrics2014& block) {
    const ERECT note = block.head.noteRect, stem = block.head.stemRect;
    return std::min({note.left, stem.left, Value52(block)});
}
fourbyte RightEdge(const EEntryMetrics2014& block) {
    // Mirrors LeftEdge with the maximum. Both results are in the scaled units of the metrics, so a
    // distance must pass through ToEvpu before it goes into a record.
    const ERECT note = block.head.noteRect, stem = block.head.stemRect;
    return std::max({note.right, stem.right, Value48(block)});
}

// The reference edge: the notehead rectangle's left when the stem rectangle reaches at least as
// high and lower, else the stem rectangle's left (each as its low 16 bits).
fourbyte ReferenceEdge(const TaviEntryMetrics& metrics) {
    const ERECT note = metrics.Block().head.noteRect, stem = metrics.Block().head.stemRect;
    // The two tests differ on equality. With a note of top 10 and bottom 20, a stem of 10 and 30
    // selects the note; a stem of 10 and 20 selects the stem, because the bottoms are equal.
    const bool useNote = stem.top >= note.top && note.bottom < stem.bottom;
    return twobyte(useNote ? note.left : stem.left);
}

// The scale of the metrics (1/10000).
fourbyte Scale(const TaviEntryMetrics& metrics) {
    return metrics.Measure().Block().scale18;
}

// Converts a distance measured in the metrics into the unit of entry and articulation offsets. Use
// it on differences of edges and add configured offsets afterwards, since those are already in
// that unit.
fourbyte ToEvpu(fourbyte scaled, const TaviEntryMetrics& metrics) {
    return TaviAbsWithScale(scaled, Scale(metrics));
}
// The opposite direction of ToEvpu, with the scale as a fraction of 10000: at a scale of 5000, 24
// becomes 12. The division is done in floating point so that the fraction survives until the
// rounding.
fourbyte FromEvpu(fourbyte evpu, const TaviEntryMetrics& metrics) {
    return TaviRoundHalfAway(Scale(metrics) / 10000.0 * evpu);
}

// Widens left and right to the notehead extents of the entry's notes first..last that stand on
// ledger lines (the ledger lines reach beyond the noteheads), where those lie further out.
void WidenForLedgerLines(const TaviEntryPtr& entry, const TaviEntryMetrics& metrics, twobyte first, twobyte last,
                         fourbyte& left, fourbyte& right) {
    fourbyte ledgerLeft = 0, ledgerRight = 0;
    // When the entry reports no such extents, left and right stay as the caller set them.
    if (!entry.GetExtentsForNoteheadsWithLedgerLines(metrics, ledgerLeft, ledgerRight, first, last)) return;
    left = std::min(left, ledgerLeft);
    right = std::max(right, ledgerRight);
}

// Adds delta to the entry's horizontal offset, kept within the field.
void AddToHorizontalOffset(const TaviEntryPtr& entry, fourbyte delta) {
    EXENTRY* record = entry.GetEntry();
    if (!record) return;
    // Summed in 32 bits before the clamp, so a large move stops at the limit instead of wrapping:
    // 32000 plus 1000 gives 33000, which is stored as 32767.
    const fourbyte sum = fourbyte(record->hOffset) + delta;
    record->hOffset = twobyte(std::clamp<fourbyte>(sum, SHRT_MIN, SHRT_MAX));
}

// Whether the measure already holds an assignment of the marker definition on staff. The records
// alone are read: a shape placement names a shape definition, never the marker.
bool HasMarker(twobyte measure, twobyte staff, utwobyte marker) {
    const TaviRegion region(staff, measure);
    TaviScoreExpr assignment(&region, nullptr, utwobyte(measure), 0);
    // Walks the measure's assignments by incidence and takes the first one that fails to load as
    // the end of the list.
    for (twobyte inci = 0; inci < kMaxEntries; ++inci) {
        assignment.Init(inci);
        // The qualified call picks the base class's Load, which reads the record without the
        // further loading of the derived class.
        if (!assignment.TaviMeasOther::Load()) return false;
        if (assignment.assignFlags & kExprAssignShape) continue;
        if (assignment.expressionID == marker && assignment.EffectiveInst(region) == staff) return true;
    }
    return false;
}

// The duration must match exactly; a grace note of another length is left alone by both the walk
// and the alignment.
bool IsTrillToGrace(const TaviEntryPtr& entry, twobyte duration) {
    return entry.IsGrace() && entry.GetDuration() == duration;
}

// Articulation placement values of a mark: horizontal and vertical offset.
void SetArticulationOffsets(TaviArticulation& mark, fourbyte horizontal, fourbyte vertical) {
    // The fields are 16 bits wide, so a value out of range is held at the limit rather than
    // wrapped.
    mark.values[0] = twobyte(std::clamp<fourbyte>(horizontal, SHRT_MIN, SHRT_MAX));
    mark.values[1] = twobyte(std::clamp<fourbyte>(vertical, SHRT_MIN, SHRT_MAX));
}

// A code point as UTF-8 text.
std::string Utf8Of(eUniChar32 character) {
    // Three units leave room for a surrogate pair and the terminating zero.
    eUniChar16 units[3] = {};
    if (character >= 0x10000 && character <= 0x10FFFF) {
        const ufourbyte v = character - 0x10000;
        // For 0x1D11E, v is 0xD11E; its upper bits give 0xD834 and its lower ten bits 0xDD1E.
        units[0] = eUniChar16(0xD800 + (v >> 10));
        units[1] = eUniChar16(0xDC00 + (v & 0x3FF));
    } else {
        // A value beyond 0x10FFFF has no UTF-16 form and becomes the replacement character.
        units[0] = eUniChar16(character <= 0xFFFF ? character : 0xFFFD);
    }
    char text[16] = {};
    TaviUniStringUtil::UniChar_Utf8encode(text, units, sizeof text);
    return text;
}

} // namespace

// ---- The missing-definition error ----

QuorbitNoArticulation::QuorbitNoArticulation(fourbyte messageID, eUniChar32 character)
    : TaviException(messageID, ""), m_messageID(messageID), m_character(character) {}

// The string resource serves as the format and receives the character as its argument, so the text
// behind each message ID must fit a single string argument.
twobyte QuorbitNoArticulation::ShowDescription() const {
    char format[1024] = {};
    TaviUtil::ZEPH_GetStringFromID(format, sizeof format, m_messageID);
    return TaviAlert::MsgBox(format, Utf8Of(m_character).c_str());
}

// ---- The document record ----

unsigned long QuorbitDocStore::GetFromDoc(Quorbit& plugIn, twobyte (&record)[6]) {
    // Cleared first, so that fields beyond a short stored record read as zero.
    std::memset(record, 0, sizeof record);
    const ufourbyte key = plugIn.SavedSettingSerial();
    unsigned long read = TaviDocumentSettings::GetDocSettings(kSettingID, key, record, kBytes);
    // A record under the current serial wins; without one, the record under key 0 serves as the
    // fallback. The test on key avoids asking for key 0 twice.
    if (key != 0 && read == 0) read = TaviDocumentSettings::GetDocSettings(kSettingID, 0, record, kBytes);
    if (read == 0) return 0;
    ValidateArtic(record[0]);
    ValidateArtic(record[1]);
    return read;
}

// Spreads the record over the two definition numbers and the offsets in config. If nothing is
// stored, none of the outputs is touched, so the caller's values stand.
unsigned long QuorbitDocStore::GetFromDoc(Quorbit& plugIn, twobyte* left, twobyte* right, QuorbitConfig& config) {
    twobyte record[6];
    const unsigned long read = GetFromDoc(plugIn, record);
    if (read == 0) return 0;
    if (left) *left = record[0];
    if (right) *right = record[1];
    // Four bytes hold just the two definition numbers. Such a short record leaves the offsets in
    // config as they are instead of overwriting them with the zeros of the cleared buffer.
    if (read <= 4) return read;
    config.leftH = record[2];
    config.leftV = record[3];
    config.rightH = record[4];
    config.rightV = record[5];
    return read;
}

// The order of the fields here must match the order in which GetFromDoc reads them. Validation
// works on the copies in the record, so a rejected number is stored as 0 while the caller keeps
// its own.
tbool QuorbitDocStore::PutToDoc(Quorbit& plugIn, twobyte left, twobyte right, const QuorbitConfig& config) {
    twobyte record[6] = {left, right, config.leftH, config.leftV, config.rightH, config.rightV};
    ValidateArtic(record[0]);
    ValidateArtic(record[1]);
    return TaviDocumentSettings::PutDocSettings(&plugIn, kSettingID, plugIn.SavedSettingSerial(), record, kBytes);
}

// Turns a number into 0, meaning no definition, when its definition cannot be loaded or is not
// fully manual. GetArticulationFor then searches for or creates one instead of relying on it.
void QuorbitDocStore::ValidateArtic(twobyte& number) {
    if (number == 0) return;
    TaviArticulationDefinition definition{utwobyte(number)};
    if (!definition.Load() || !definition.IsFullyManual()) number = 0;
}

// ---- Construction and options ----

QuorbitBase::QuorbitBase(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char*,
                         const eUniChar16* title)
    : TaviModeless(window, settingsID, menuIndex, title, reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0) {}

// A null name is treated as an empty string, both for the window title and for the name under
// which the settings are kept.
Quorbit::Quorbit(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char* name)
    : QuorbitBase(window, settingsID, menuIndex, nullptr, TaviVarStringUtf16(name ? name : "", 0).GetText()),
      m_name(name ? name : "", 0) {
    m_config.SetNewSize(QuorbitConfigHolder::kFixedBytes);
}

// Answers 0 while there is no block, so a read or write of the settings sees an empty buffer.
twobyte Quorbit::ConfigDataSize() {
    return m_config.GetPtr() ? twobyte(m_config.GetSize()) : 0;
}

const eUniChar16* Quorbit::PlugInName() {
    return m_name.GetText();
}

void Quorbit::SetDefaultFontName() {
    m_config.SetFontName(FinaleVersion < kMusicFontHostVersion ? "Maestro" : "Finale Maestro");
}

// Loads the options in two steps, first the stored size and then the data, brings older data up to
// the current version and finally lays the document's own values over them.
void Quorbit::ReadConfig() {
    // A call without a buffer asks for the stored size alone.
    const fourbyte stored = GetSettingsBuffer(PlugInName(), nullptr, 0);
    const uint64_t limit = QuorbitConfigHolder::kFixedBytes + QuorbitConfigHolder::kMaxFontNameBytes + 1;
    m_config.AllocPtr(0);
    // A negative size counts as zero, and an oversized one is cut to the fixed part plus the
    // longest font name and its terminator, so damaged settings cannot demand a huge block.
    m_config.SetNewSize(std::clamp<uint64_t>(uint64_t(std::max<fourbyte>(stored, 0)), 0, limit));
    if (GetSettingsBuffer(PlugInName(), m_config.GetPtr(), ConfigDataSize()) < 1) {
        Config().SetDefaults();
        SetDefaultFontName();
    }
    QuorbitConfig& config = Config();
    // Version 0 is just stamped with the current number; its font name and other options stay.
    if (config.version == 0) {
        config.version = QuorbitConfig::kVersion;
    } else if (config.version < QuorbitConfig::kVersion) {
        config.version = QuorbitConfig::kVersion;
        SetDefaultFontName();
        // Config() is fetched anew because the font name has just been set in the same holder; the
        // earlier reference is not used past that call.
        std::memset(Config().reserved42, 0, sizeof Config().reserved42);
    }
    // Must come last: the offsets in the document record replace those just read from the
    // settings.
    ReadDocStore();
}

void Quorbit::WriteConfig() {
    PutSettings(PlugInName());
}

// Also serves to drop definition numbers changed during a failed run, by reading the document's
// stored ones back. Without a stored record the members keep their present values.
void Quorbit::ReadDocStore() {
    QuorbitDocStore::GetFromDoc(*this, &m_left, &m_right, Config());
}

// ---- The apply pass ----

twobyte Quorbit::DoQuiravel() {
    // Runs one pass: finds the two definitions, walks the entries, aligns the moved ones and
    // stores the definitions in the document. m_cancel tells afterwards whether the definitions or
    // the alignment failed.
    m_cancel = 0;
    m_marker = 0;
    if (Config().placeMarker) {
        TaviTextExpression marker(0);
        if (marker.LoadForExpFlagIgnoreGraceNotes()) m_marker = marker.GetCmper1();
    }
    // Repositioning leaves the marks as they are and needs only the left parenthesis as its
    // anchor, so the right definition is not looked up.
    const bool repositionOnly = Config().repositionOnly != 0;
    if (!GetArticulationFor(Config().leftChar, m_left) ||
        (!repositionOnly && !GetArticulationFor(Config().rightChar, m_right))) {
        // GetArticulationFor may have set a number to 0 before failing; this restores the stored
        // ones.
        ReadDocStore();
        m_cancel = 1;
        return 0;
    }
    // Points from an earlier run must not be aligned again.
    m_points.clear();
    // Remembered so that an error already pending before the walk is not counted against it.
    const bool pendingBefore = pException != nullptr;
    const twobyte walked = ProcessEvery(PROCESS_EVERY_ENTRY, 1, 1, 1, -1, kSkipMarker, 0);
    // An error the walk left pending is no success, whatever the walk answered.
    const twobyte result = !pendingBefore && pException ? 0 : walked;
    // Needs the complete set of points gathered by the walk, so it cannot be done entry by entry.
    if (!DoAlignment()) m_cancel = 1;
    if (!repositionOnly) {
        if (m_cancel) {
            ReadDocStore();
        } else {
            QuorbitDocStore::PutToDoc(*this, m_left, m_right, Config());
        }
    }
    return result;
}

// Leaves a usable definition number in number, trying the stored one first, then an identical
// definition in the document, then a new one. On a failure the caller must stop, as number may be
// 0 by then.
tbool Quorbit::GetArticulationFor(eUniChar32 character, twobyte& number) const {
    static constexpr const char* kWhere = "tbool Quorbit::GetArticulationFor(const eUniChar32, eArticDef &) const";
    if (number != 0) {
        TaviArticulationDefinition definition{utwobyte(number)};
        if (definition.Load()) {
            // Marks that are merely read need no manual placement. New marks do, because
            // AddNewParens writes explicit offsets for them.
            if (Config().repositionOnly || definition.IsFullyManual()) return 1;
            if (TaviAlert::AlertStrID(m_window, 4, kMakeManualQuestionID) == kAnswerYes) {
                definition.MakeFullyManual();
                if (definition.Commit()) return 1;
                TaviSaveEDataFailed(kWhere, definition.GetTag()).Raise();
            }
            // Declining the change, or failing to save it, ends the run; no other definition is
            // sought in its place.
            number = 0;
            return 0;
        }
        // The stored number leads to no definition any more, so the search below starts afresh.
        number = 0;
    }
    const std::string name = m_config.FontName();
    TaviFont font(0);
    font.size = Config().fontSize;
    font.effects = Config().fontEffects;
    if (!Config().fontNumberZero) {
        eUniChar16 wide[TaviDoc::kFontNameUnits] = {};
        const TaviVarStringUtf16 converted(name.c_str(), 0);
        // At most one unit less than the array is copied; the zero fill then supplies the
        // terminator even for a name that is too long.
        std::copy_n(converted.GetText(), std::min<uint64_t>(converted.Length(), TaviDoc::kFontNameUnits - 1), wide);
        font.font = TaviDoc::Current().FontNameToNum(wide);
    }
    // Serves both as the pattern for the search and, if nothing matches, as the record that is
    // stored.
    TaviArticulationDefinition wanted(character, font);
    TaviArticulationDefinition found{TaviEnigmaData::kNewRecord};
    if (found.LoadSameEnigmaData(wanted, 1, 0, 0xFFFF)) {
        number = twobyte(found.GetCmper1());
        return 1;
    }
    // Repositioning does not create definitions: a new one could not be attached to any existing
    // mark.
    if (Config().repositionOnly) return QuorbitNoArticulation(kNoIdenticalDefinitionID, character).Raise();
    if (!wanted.Commit()) {
        // The store's own error gives way to the one that names the character.
        if (!pException || pException->GetCode() == kTaviCreateEDataFailed) {
            // The old error is removed before the new one is raised. A pending error with any
            // other code is left in place.
            delete pException;
            pException = nullptr;
        }
        return QuorbitNoArticulation(kCannotStoreDefinitionID, character).Raise();
    }
    number = twobyte(wanted.GetCmper1());
    return 1;
}

// ---- The walk ----

twobyte Quorbit::ProcessEntry(EXTGF2005a* frame, EXENTRY* rawEntry, twobyte* changed, twobyte*, utwobyte) {
    // Called for the entries of the walk. An entry that is passed over answers 1, just like one
    // treated successfully, so that skipping does not count as an error.
    TaviEntryPtr entry(rawEntry, frame);
    if (!IsTrillToGrace(entry, Config().graceDuration)) return 1;
    const TaviEntryPtr main = entry.MainEntryForGraceNote();
    bool moves = false;
    // A grace entry before a note is moved towards it unless the note carries the skip marker.
    // Before anything else it is treated only when the option allows it, and then stays where it
    // is.
    if (main.IsNote()) {
        if (main.GetExpressionFlagsForEntry(m_markerFlags) & kSkipMarker) return 1;
        moves = true;
    } else if (!(Config().restOptions & QuorbitConfig::kAlsoRestMains)) {
        return 1;
    }
    return TreatGraceEntry(entry, main, moves, changed);
}

// The order matters: notehead cleanup, measuring, stem and parentheses, then the move. Each
// measurement relies on the changes before it having been saved to the frame.
tbool Quorbit::TreatGraceEntry(TaviEntryPtr& entry, const TaviEntryPtr& main, bool moves, twobyte* changed) {
    const bool repositionOnly = Config().repositionOnly != 0;
    TaviEntryMetrics metrics(entry, 0);
    if (!repositionOnly) {
        twobyte deleted = 0, reported = 0;
        // The notehead details are removed first because they affect the edges measured below.
        if (Config().clearNoteheads && !entry.ClearEntryDetails(kNoteheadAlterations, deleted, nullptr, nullptr))
            return 0;
        if (Config().clearNoteFlag) ProcessNoteReports(entry, reported, metrics);
        if (deleted || reported) {
            // The metrics are taken again from the saved frame; without the save they would still
            // describe the entry before the cleanup.
            entry.GetTGFPtr().SaveTGF();
            metrics.Get(fourbyte(entry.GetEntryNumber()), 1);
        }
    }
    // Measured while the stem is still there and before new parentheses are attached, so the marks
    // are placed around the entry itself.
    fourbyte left = LeftEdge(metrics.Block());
    fourbyte right = RightEdge(metrics.Block());
    WidenForLedgerLines(entry, metrics, entry.BottomNoteSlot(), entry.TopNoteSlot(), left, right);
    if (!repositionOnly) {
        if (!entry.SetNoStem()) return 0;
        if (entry.GetDuration() < kQuarter) entry.HideBeams();
        const twobyte top = entry.TopNoteSlot(), bottom = entry.BottomNoteSlot();
        // Half the height of the chord, at 12 units per staff position, which centres the marks on
        // it: a top note at 4 and a bottom note at 0 give 24. A single note gives 0.
        const fourbyte vertical = (12 * entry.StaffPos(top, nullptr) - 12 * entry.StaffPos(bottom, nullptr)) / 2;
        // Old marks go first, so that a second run replaces the parentheses instead of doubling
        // them.
        if (!RemoveExistingParens(entry) || !AddNewParens(entry, metrics, left, right, vertical)) return 0;
    }
    // Fallback when the left mark is not found in the metrics: the entry's own left edge is the
    // anchor, and the configured offset stands in for the reach of the parenthesis.
    fourbyte leftOffset = Config().leftH;
    fourbyte anchor = left;
    TaviArticulation mark(entry);
    if (mark.LoadForDef(m_left)) {
        if (!repositionOnly) {
            entry.GetTGFPtr().SaveTGF();
            // The marks just added appear in the metrics only after the frame is saved and
            // measured again. Repositioning has changed nothing, so it keeps the first metrics.
            metrics.Get(fourbyte(entry.GetEntryNumber()), 1);
        }
        const twobyte index = metrics.FindAttachment(mark.ExTag(0), mark.GetInci(), -1);
        if (index >= 0) {
            // Brought into the scaled units of the edges, because it is subtracted from rightmost
            // below. The position of the mark already contains its offset, hence the zero in
            // leftOffset.
            anchor = FromEvpu(metrics.AttachmentX(index, -1), metrics);
            leftOffset = 0;
        }
    }
    if (moves) {
        const TaviEntryMetrics mainMetrics(main, 0);
        const EEntryMetrics2014& block = mainMetrics.Block();
        const fourbyte m22 = block.head.noteRect.right, m38 = block.head.stemRect.right, m48 = Value48(block);
        fourbyte gap = Config().gap;
        // The extra gap applies when the stem reaches at least as far right as m48, or when the
        // notehead does and lies at most 1 beyond the stem. With m22 30, m38 29 and m48 30 it is
        // added; with m48 40 it is not.
        if (m38 >= m48 || (m22 <= m38 + 1 && m22 >= m48)) gap += Config().extraGap;
        fourbyte rightmost = std::max({m22, m38, m48});
        fourbyte mainLeft = rightmost; // only the right side is wanted
        WidenForLedgerLines(main, mainMetrics, 0, 0x7FFF, mainLeft, rightmost);
        // With a gap of 12, a leftOffset of -18 and a converted distance of 5, the entry moves by
        // 12 + 18 + 5 = 35.
        AddToHorizontalOffset(entry, gap - leftOffset + ToEvpu(rightmost - anchor, metrics));
        const EMUSICPOINT point = main.GetMusicPoint();
        // Keyed by the main entry's staff slot, measure and position, so grace entries in several
        // layers at one point share a single record and are aligned together.
        m_points[PointKey{point.iuList, point.slot, point.meas, point.pos}] = kNoEdge;
    }
    *changed = 1;
    return 1;
}

// Clears the flag on the notes that carry it and reports through changed whether the frame needs
// saving. Notes with a nonzero byte in the metrics keep their flag.
tbool Quorbit::ProcessNoteReports(TaviEntryPtr& entry, twobyte& changed, const TaviEntryMetrics& metrics) const {
    changed = 0;
    const EEntryMetrics2014& block = metrics.Block();
    // Bounds the count from the metrics to the size of the byte array, so the loop cannot index
    // past it; notes beyond that count are handled without the byte test.
    const twobyte held = std::clamp<twobyte>(block.head.noteCount, 0, twobyte(sizeof block.reserved356));
    for (twobyte i = 0; i < entry.GetNoteCount(); ++i) {
        TaviNotePtr note(i, entry);
        if (!note.HasFlag(kNoteFlagCleared, 0)) continue;
        if (i < held && block.reserved356[i] != 0) continue;
        note.SetFlags(note.GetNote().flags & ~kNoteFlagCleared);
        changed = 1;
    }
    return 1;
}

tbool Quorbit::RemoveExistingParens(TaviEntryPtr& entry) const {
    static constexpr const char* kWhere = "tbool Quorbit::RemoveExistingParens(TaviEntryPtr &) const";
    TaviArticulation mark(entry);
    twobyte incidence = 0;
    while (incidence <= kMaxEntries && mark.LoadInci(incidence)) {
        const twobyte definition = mark.DefinitionNumber();
        // Marks with other definitions are stepped over. The test for 0 keeps an unset m_left or
        // m_right from matching a mark without a definition.
        if (definition == 0 || (definition != m_left && definition != m_right)) {
            ++incidence;
            continue;
        }
        // The incidence is not advanced after a deletion, so the same place is looked at again for
        // a following mark.
        if (!mark.Delete(entry)) return TaviDeleteEDataFailed(kWhere, mark.ExTag(0)).Raise();
    }
    return 1;
}

tbool Quorbit::AddNewParens(TaviEntryPtr& entry, const TaviEntryMetrics& metrics, fourbyte left, fourbyte right,
                            fourbyte vertical) const {
    static constexpr const char* kWhere = "tbool Quorbit::AddNewParens(TaviEntryPtr &, const TaviEntryMetrics &, "
                                          "const Evpu32, const Evpu32, const Evpu32) const";
    // Mark offsets are counted from this edge, so it is subtracted from both sides: a left edge of
    // 40 with a reference of 52 gives a distance of -12 before conversion.
    const fourbyte reference = ReferenceEdge(metrics);
    TaviArticulation leftMark(entry, -1), rightMark(entry, -1);
    leftMark.SetDefinitionNumber(m_left);
    SetArticulationOffsets(leftMark, ToEvpu(left - reference, metrics) + Config().leftH, vertical + Config().leftV);
    rightMark.SetDefinitionNumber(m_right);
    SetArticulationOffsets(rightMark, ToEvpu(right - reference, metrics) + Config().rightH, vertical + Config().rightV);
    // The right mark is stored only after the left one succeeded; a failure of either raises the
    // error.
    if (leftMark.Commit(entry) && rightMark.Commit(entry)) return 1;
    return TaviSaveEDataFailed(kWhere, leftMark.ExTag(0)).Raise();
}

// ---- The alignment ----

tbool Quorbit::DoAlignment() {
    if (m_points.empty()) return 1;
    // The first pass finds the rightmost reference edge of each point, the second moves the other
    // grace entries there. The edge must be known across all layers before any entry is moved.
    for (twobyte pass = 0; pass < 2; ++pass) {
        for (auto& [key, value] : m_points)
            if (!AlignPoint(pass, key, value)) return 0;
    }
    return 1;
}

tbool Quorbit::AlignPoint(twobyte pass, const PointKey& key, fourbyte& value) {
    const twobyte staff = FX_SlotToInst(key.slot, key.list, kHostInterfaceVersion);
    // A point whose slot no longer gives a staff is passed over without failing the run.
    if (staff == 0) return 1;
    TaviGfhold cell{utwobyte(staff), utwobyte(key.measure)};
    // A cell that cannot be loaded is skipped too, and gets no marker.
    if (!cell.Load()) return 1;
    if (!(cell.Flag() & kCellLayersSkipped)) {
        const twobyte layers = std::clamp<twobyte>(FX_GetMaxLayers(kHostInterfaceVersion), 0, kMaxLayers);
        for (twobyte layer = 0; layer < layers; ++layer) {
            // A layer without a frame in this measure has nothing to align.
            if (cell.FrameID(layer) == 0) continue;
            if (!AlignFrame(pass, staff, key, layer, value)) return 0;
        }
    }
    // One marker per staff and measure: the positions of a measure share it, and a run again
    // finds the one placed before.
    if (pass == 1 && m_marker != 0 && !HasMarker(key.measure, staff, m_marker))
        TaviMeas(utwobyte(key.measure), 1).CreateNewExp(m_marker, staff, 0, 0, 0);
    return 1;
}

// Handles one layer of a point. In the first pass it only raises value; in the second it moves
// entries and saves the frame.
tbool Quorbit::AlignFrame(twobyte pass, twobyte staff, const PointKey& key, twobyte layer, fourbyte& value) {
    TaviTGFPtr frame(staff, key.measure, layer, 0);
    bool frameChanged = false;
    const twobyte count = std::min(frame.EntryCount(), kMaxEntries);
    for (twobyte slot = 0; slot < count; ++slot) {
        const TaviEntryPtr entry = frame.Entry(slot);
        // The frame covers the whole measure, so entries at other positions are filtered out here.
        if (entry.StaffEllDurCalculated() != key.position) continue;
        if (!IsTrillToGrace(entry, Config().graceDuration)) continue;
        const TaviEntryMetrics metrics(entry, pass == 0 ? 1 : 0);
        const fourbyte reference = ReferenceEdge(metrics);
        if (pass == 0) {
            // Starting from kNoEdge, the first edge found wins. Edges of 40 and 46 in two layers
            // leave 46; the second pass then moves the first entry by the converted 6 and leaves
            // the other.
            value = std::max(value, reference);
        } else if (value != kNoEdge && reference != value) {
            // A point whose frame could not be read in the first pass has no edge to align to:
            // measured from kNoEdge the entry would be moved by a wrapped distance.
            AddToHorizontalOffset(entry, ToEvpu(value - reference, metrics));
            frameChanged = true;
        }
    }
    // A frame in which nothing moved is not written back.
    if (!frameChanged || frame.SaveTGF()) return 1;
    return TaviAppError("tbool Quorbit::DoAlignment()", "Unable to save TGF.").Raise();
}
