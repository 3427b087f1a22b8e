// TaviEntryPtr: the handle on one entry (a note or a rest) of a frame of entries.
//
// The handle holds a frame handle (owning or sharing, copied by TaviTGFPtr's rule: navigation from
// an owning handle loads a new host copy, from a sharing one it shares) and the entry's slot. It
// gives the entry's position and duration in the measure's own time (global EDU values), walks to
// neighbouring entries, changes the entry record in place (the frame must be saved afterwards)
// and reads and writes the records attached to the entry (entry details) by tag and incidence.
//
// Global EDU values: with N the nominal and S the staff measure duration of the frame,
//   global position = (staff-time position x N + S / 2) / S, global duration likewise from the
// played duration; both 0 when S is 0 (a measure the host gives no duration).
//
// A handle is valid when its frame has entries and 0 <= slot < entry count; almost every question
// answers its neutral value (0, false, -1, 99 for directions) for an invalid handle. The entry's
// metrics and the questions built on them are in TaviEntryPtrMetrics.cpp.
#pragma once

#include "entries/TaviTGFPtr.h"
#include "entries/TaviTransposer.h"
#include "host/frames.h"
#include "host/metrics.h"
#include "host/rect.h"
#include "host/types.h"

#include <map>

class TaviEnigmaCache;
class TaviEntryMetrics;
class TaviNotePtr;
class TaviRegion;
class TaviScoreExpr;
class TaviStaff;

class TaviEntryPtr {
public:
    // The longest notated duration drawn with a stem (EDU).
    static constexpr twobyte kLongestStemmedDuration = 4095;

    // A null handle on the host's current document.
    TaviEntryPtr();
    // The entry at slot of a copy of frame; a negative slot gives a null handle on the current document.
    TaviEntryPtr(twobyte slot, const TaviTGFPtr& frame);
    // A sharing handle on a raw host frame (current document); the slot is found by entry number.
    TaviEntryPtr(const EXENTRY* entry, EXTGF2005a* frame);
    // Loads the frame of staff, measure and layer of doc (0: current) holding entryNumber; layer
    // -1 tries layers 0 .. FX_GetMaxLayers() - 1 in turn. A null handle when none holds it.
    TaviEntryPtr(fourbyte entryNumber, twobyte staff, twobyte measure, twobyte doc, twobyte layer);

    // ---- State ----
    bool IsValid() const;
    EXENTRY* GetEntry() const; // the record, null for an invalid handle
    const TaviTGFPtr& GetTGFPtr() const { return tgf; }
    TaviTGFPtr& GetTGFPtr() { return tgf; }
    twobyte GetSlot() const { return slot; }
    ufourbyte GetEntryNumber() const; // 0 for an invalid handle
    twobyte GetDuration() const;      // notated duration, EDU
    ufourbyte GetFlags() const;
    twobyte GetNoteCount() const; // bounded to 0 .. kMaxNotesPerEntry
    bool IsNote() const { return HasFlag(kEntryNote, 0, 0); }
    bool IsRest() const { return IsValid() && !IsNote(); }
    // A note whose notated duration is drawn with a stem (up to a double-dotted half).
    bool HasStem() const { return IsNote() && GetDuration() <= kLongestStemmedDuration; }
    bool IsGrace() const { return HasFlag(kEntryGrace, 0, 0); }
    bool IsVoice2() const { return HasFlag(kEntryVoice2, 0, 0); }
    bool LaunchesVoice2() const { return HasFlag(kEntryLaunchesVoice2, 0, 0); }
    fourbyte GetGlobalEllDur() const { return globalPosition; }
    fourbyte GetGlobalActDur() const { return globalDuration; }
    fourbyte GetStaffEllDur() const; // staff-time position (+136), EDU
    fourbyte GetStaffActDur() const; // played duration (+140), EDU
    twobyte GetDetailIncidence() const { return detailIncidence; }
    TaviEnigmaCache* GetCache() const { return cache; }
    void SetCache(TaviEnigmaCache* value) { cache = value; }
    // The selection region the entry was met in; set by the region walks, null otherwise.
    TaviRegion* GetRegion() const { return region; }
    void SetRegion(TaviRegion* value) { region = value; }
    // Computes both global EDU values again from the frame's durations.
    void InitGlobalEDUValues();

    // ---- Entry details (key {entry number, incidence}) ----
    tbool LoadEntryDetail(ufourbyte tag, twobyte incidence, void* buffer, fourbyte size, ufourbyte version) const;
    tbool CreateEntryDetail(ufourbyte tag, void* buffer, fourbyte size, twobyte incidence, ufourbyte version) const;
    tbool SaveEntryDetail(ufourbyte tag, twobyte incidence, void* buffer, fourbyte size, ufourbyte version) const;
    tbool DeleteEntryDetail(ufourbyte tag, twobyte incidence, ufourbyte version) const;

    // ---- Position and identity ----
    EMUSICPOINT GetMusicPoint() const;
    // The staff-time position; for a voice-2 grace note that of its main entry when it has one.
    fourbyte StaffEllDurCalculated() const;
    tbool HasSameTGF(const TaviEntryPtr& other) const;
    tbool IsSameEntry(const TaviEntryPtr& other) const;
    TaviStaff Staff() const;
    // value == (mask, or value when mask is 0) AND the flags (the second word when secondWord).
    tbool HasFlag(ufourbyte value, ufourbyte mask, twobyte secondWord) const;

    // ---- Navigation (null handles when there is none) ----
    TaviEntryPtr PrevEntry(twobyte sameFrame) const;
    TaviEntryPtr NextEntry(twobyte sameFrame) const;
    TaviEntryPtr NextSameVEntry(twobyte sameFrame) const;
    TaviEntryPtr PrevSameVEntry(twobyte sameFrame) const;
    TaviEntryPtr NextSameVEntryWithSkip(twobyte sameFrame) const;
    TaviEntryPtr NextMetricEntry(twobyte sameFrame) const;
    TaviEntryPtr MainEntryForGraceNote() const;
    // 0, or for a grace note minus the notated durations of it and the grace notes after it.
    fourbyte GraceEllDur() const;
    // 0, or for a grace note its place in its group (1 = first).
    twobyte GraceNumber() const;

    // ---- Changes to the entry record ----
    void MakeRest();
    void AddAugDot();
    twobyte NumAugDots() const;
    twobyte NumFlags() const;
    void CopyEntry(const TaviEntryPtr& source);
    void CopyEFBits(const TaviEntryPtr& source, ufourbyte bits);
    void MatchTieEnds(const TaviEntryPtr& source);
    tbool IsAllTieEnds() const;
    void MergeNotes(const TaviEntryPtr& other);
    tbool FreezeStemDir(twobyte direction);
    // Gives every note a notehead modification with that character (16-bit, taken unsigned);
    // false at the first note that fails. The frame is to be saved afterwards.
    tbool SetAllNoteheadsTo(twobyte notehead);
    // Removes the entry from its frame; the handle becomes null.
    tbool Delete();
    // Transposes the chosen notes (all; or with noteFromTop >= 1 the nth from the top, or every
    // note but that one with allButThat) under key; with addNote each keeps a copy at the old pitch
    // (while fewer than 12 notes). A note that cannot be spelled keeps its pitch. Answers the OR of
    // the transposers' answers (TaviTransposer::kRespelled, kUnspellable); the frame is to be saved.
    twobyte Transpose(TRANSPOSE_TYPE type, twobyte interval, twobyte alteration, twobyte key, twobyte keepSpelling,
                      twobyte octaves, twobyte extraAlteration, twobyte addNote, twobyte noteFromTop,
                      twobyte allButThat);

    // ---- Notes and voices ----
    twobyte NoteSlot(twobyte noteID) const;
    twobyte EquivalentNoteID(const TaviEntryPtr& other, twobyte noteID) const;
    twobyte EqualNoteSlot(const TaviNotePtr& note, ufourbyte noteFlags) const;
    twobyte V1V2StemDirection() const;
    twobyte AltNotationType() const;
    tbool IsEqual(const TaviEntryPtr& other, twobyte mode) const;
    tbool IsVisible() const;
    // Whether the cell holds several layers and another layer shown on the staff (and not left
    // out of this question by its layer preferences) has an entry that is not hidden.
    tbool AreOtherLayersVisible() const;
    // On a staff voiced in the current part view the notes the entry metrics list (0 without
    // metrics); else the note count.
    twobyte NumVisibleNotesInPart() const;
    // True for a rest; for a note entry only on a voiced staff whose metrics list no notes.
    tbool IsVisibleRest() const;
    // Whether the entry's staff is voiced in the current part view of its document.
    tbool IsOnVoicedStaff() const;

    // ---- Metrics (TaviEntryPtrMetrics.cpp) ----
    // The entry's metrics (200-byte layout), and the measure's when measure is not null: from the
    // cache, else from the host. A hidden entry leaves TaviEntryNotVisibleError, a staff not
    // visible in page view TaviNotPageViewVisibleError; both answer false.
    tbool GetEntryMetrics(EEntryMetrics* out, twobyte rebuild, EMeasureMetrics* measure) const;
    // Empties the metrics caches and has the host rebuild the entry's metrics; the host's result.
    tbool RebuildEntryMetrics() const;
    // EVPU from this entry's left side to other's right side (note or stem rectangles), unscaled
    // by the staff's own scaling unless unscaled; 0 (TaviNoEntryMetrics) without metrics.
    fourbyte HorizDistanceTo(const TaviEntryPtr& other, twobyte fromStems, twobyte unscaled) const;
    // EVPU from the measure's left (or right) edge to the entry's left (or right) side.
    fourbyte HorizDistToEdge(twobyte fromLeft, twobyte fromStem, twobyte unscaled) const;
    // The entry's absolute extent (TaviMetricsExtent with S18); the metrics used are copied out
    // when asked. False with the error pending on failure.
    tbool AbsExtentRect(ERECT& out, EEntryMetrics* metrics, EMeasureMetrics* measure) const;
    // right - left + 1 of AbsExtentRect; 0 on failure.
    fourbyte AbsEntryWidth(EEntryMetrics* metrics, EMeasureMetrics* measure) const;
    // The extent relative to the system, kept within the staff's lines when the staff has lines.
    tbool SystemExtentRect(ERECT& out, twobyte unused) const;
    // Moves this entry to other's horizontal position: the distance between the left edges of
    // their note rectangles goes into this entry's horizontal offset (kept within 16 bits), made
    // absolute with this entry's S18 unless the notes-and-rests options keep offsets unscaled. The
    // frame is to be saved afterwards. False (TaviNoEntryMetrics) when either has no metrics.
    tbool VerticalAlignTo(const TaviEntryPtr& other);
    // The outer edges (scaled) of the noteheads firstNote..lastNote that carry ledger lines, each
    // widened by the ledger line's reach on its side (the lines options, negative as 0, times
    // S18 / 10000): left starts at the largest, right at the smallest 32-bit value. Notes the
    // metrics do not list are passed over. False when the entry shows no ledger lines, when the
    // lines options do not load (TaviLoadEDataFailed) or when no note widened both sides.
    tbool GetExtentsForNoteheadsWithLedgerLines(const TaviEntryMetrics& metrics, fourbyte& left, fourbyte& right,
                                                twobyte firstNote, twobyte lastNote) const;

    // Whether the entry has tie or dot alterations ('E\x03Ts', 'E\x03Te', 'eddo').
    tbool HasSpecialAlts() const;
    // Whether the entry has accidental or notehead modifications or note alterations.
    tbool HasNoteDetails() const;

    // ---- Beam groups and stem direction ----
    // Directions: 1 up, 2 down, 0 free (overrides only), 99 undetermined (TaviUtil::enumSTEM_DIRECTION).
    // The beam group's stem direction (TaviBeam::GetStemDirection(1)); 99 without a frame, or for
    // a rest unless evenForRest. A bound cache's memo answers first and keeps the answer.
    twobyte StemDirection(twobyte evenForRest) const;
    // The direction the layout forces (alternate notation, frozen stem, layer, staff, voice 2); 0
    // when free, 99 for an invalid handle.
    twobyte StemDirectionOverride() const;
    // The direction the host drew, from the entry metrics; 99 when they cannot be had.
    twobyte StemDirFromMetrics() const;
    // +1 for up, else -1; direction 99 = StemDirection(1).
    twobyte StemSign(twobyte direction) const;
    // Slots of the first and last entries of the entry's beam group in its frame.
    void GetBeamSlots(twobyte* first, twobyte* last) const;
    tbool IsInBeam() const;
    tbool IsBeamStart() const;
    // The beam group holding the entry (a group of one for an entry alone).
    class TaviBeam Beam() const;
    // No beam can run into this entry from the one before it.
    tbool BeamMustStartHere() const;
    // Whether a beam group may run on through this entry; fromNeighbour: asked while looking
    // from a neighbour (forward: the previous one), which tolerates a beam start here.
    tbool IsBeamContinuable(twobyte fromNeighbour, twobyte forward) const;
    // Commits primary beam alterations of width 0 for both directions (nothing for a quarter
    // note or longer, which answers true); the frame is to be saved.
    tbool HideBeams();

    // ---- Stems and the notes on the stem side ----
    // Directions are TaviUtil::enumSTEM_DIRECTION values; 99 as an argument means the entry's own
    // direction (StemDirection(1)). Staff positions are in steps, lengths in EVPU.
    // The note slot at the top / bottom of the entry: -1 for a rest or an entry without notes; on
    // a staff voiced in the current part view the note the entry metrics list last / first.
    twobyte TopNoteSlot() const;
    twobyte BottomNoteSlot() const;
    // The staff position of the note at noteIndex (of the rest for a rest); staffRefPos, when
    // given, receives the staff's stem-reversal position.
    twobyte StaffPos(twobyte noteIndex, twobyte* staffRefPos) const;
    // The note at the stem's end (top for stems up) and at the other end, and their positions.
    twobyte StemSideNoteSlot(twobyte direction) const;
    twobyte NoteSideNoteSlot(twobyte direction) const;
    twobyte StemSideStaffPos(twobyte direction) const;
    twobyte NoteSideStaffPos(twobyte direction) const;
    // Whether the stem points away from the usual side for where its stem-side note sits; the
    // staff's stem-reversal position is written to staffRefPos when given.
    tbool IsReverseStem(twobyte direction, twobyte* staffRefPos) const;
    tbool HasStemSideCrossStaff() const;
    // Whether some note is a second set on the other side of the stem.
    tbool HasNonAligned2nd(twobyte direction) const;
    // Whether a custom stem without a shape hides the stem and every notehead is blank.
    tbool IsInvisible(twobyte direction) const;
    // The entry's stem (TaviStem.h), marked beamed when the entry is in a beam group.
    class TaviStem Stem() const;
    twobyte StemLength(twobyte direction) const;
    twobyte DefaultStemLen(twobyte direction) const;
    // Stem-side note position x 12 plus the stem length (the default one in a beam), EVPU.
    twobyte StemOrBeamTip(twobyte direction) const;
    // Whether the entry has the record of its kind (direction 99: StemDirection(0)).
    tbool HasCustomStem(twobyte direction) const;
    tbool HasBeamExtension(twobyte direction) const;
    // Any stem, custom-stem, beam-alteration or beam-stub record.
    tbool HasStemDetails() const;
    // The note-alteration percentage (100 without one) and that scaled for a grace note by the
    // document's grace-note size.
    twobyte PercentAlteration() const;
    twobyte EffectiveEnduction() const;
    // The shape of the custom stem (0: none, or a hidden stem).
    utwobyte GetCustomStem() const;
    // Writes a custom stem drawing shape; the frame is to be saved afterwards.
    tbool SetCustomStem(utwobyte shape);
    // Hides the stem in both directions (custom stems without shape).
    tbool SetNoStem();
    // Deletes the custom stem; true when there is none.
    tbool ClearCustomStem();

    // ---- Articulations ----
    // Whether an articulation of the entry changes its stem length (never for hosts before
    // 0x1A000000); the articulations are read from incidence 0 until one does not load.
    tbool HasStemLengthChangingArticulation() const;

    // ---- Tracking expressions ----
    // Whether the note-attached expression expr sits at this entry: same document, measure and
    // staff, the entry's position and grace number (and layer with checkLayer; not an entry that
    // launches voice 2 with skipVoice2Launch); of several entries of the voice at that point only
    // the first is tracked.
    tbool DoesThisExpressionTrackMe(const TaviScoreExpr& expr, twobyte skipVoice2Launch, twobyte checkLayer) const;
    // The OR of the marker flags of the measure's expressions (by incidence) that track this entry
    // (layers compared).
    ufourbyte GetExpressionFlagsForEntry(const std::map<twobyte, ufourbyte>& flagsByIncidence) const;
    // Adds delta (EVPU) to the horizontal offset of every expression of the measure tracking
    // this entry; false at the first failure or without a frame.
    tbool ShiftTrackingExpressionsBy(twobyte delta);
    // Deletes every expression of the measure tracking this entry; false when a delete fails.
    tbool ClearTrackingExpressions();

    // ---- Smart-shape marks ----
    // Whether a slur starts (ends) at this entry: one of its smart-shape marks names a slur whose
    // left (right) end is this entry.
    tbool SlurStartsHere() const;
    tbool SlurEndsHere() const;
    // Moves the smart-shape marks ('edEx', then the lyric ones 'edLx') of source onto this entry,
    // re-anchoring the shapes' ends; both frames are to be saved. False at the first failure.
    tbool MoveSmartShapeEndpoints(TaviEntryPtr& source);

    // ---- Entry-detail engine ----
    // The kinds of records attached to the entry that mask selects (TaviEntryDetailKinds.h), one
    // kind after another in a fixed order; a kind that fails makes the answer false and the rest
    // still run. The caller saves the frames when a changed flag is set.
    //
    // Copies the kinds from source (read through its cache when it carries one). createMissing
    // lets target records be created; alwaysNewDependents makes new dependent records (shapes,
    // definitions, texts) instead of reusing equal ones; mirrorMissing processes one-record kinds
    // that ask for it even when the source has none. durationChanged and changed may be null.
    tbool CopyEntryDetails(uint64_t mask, const TaviEntryPtr& source, twobyte createMissing,
                           twobyte alwaysNewDependents, twobyte* durationChanged, twobyte* changed,
                           twobyte mirrorMissing);
    // Deletes the kinds from the entry; deleted tells whether a record went, entryChanged whether
    // the entry record changed (tupletChanged: through its tuplets). The out-pointers may be null.
    tbool ClearEntryDetails(uint64_t mask, twobyte& deleted, twobyte* tupletChanged, twobyte* entryChanged);
    // Re-points the records of the kinds at the entry after its number or place changed (in the
    // score view unless inScoreView says the current view is to be used).
    tbool RelinkEntryDetails(uint64_t mask, twobyte inScoreView);
    // Puts every record of the kinds, with their dependent records, into the cache.
    tbool CacheEntryDetails(uint64_t mask, TaviEnigmaCache& cache) const;
    // Moves the kinds from source to this entry (notes paired by pitch), removes them from source
    // (its tuplets stay) and moves the smart-shape ends that name source to this entry.
    tbool TransferEntryDetails(TaviEntryPtr& source, uint64_t mask);

private:
    // The entry record at slot of this frame, null outside it.
    EXENTRY* EntryAt(twobyte at) const;
    // A handle on another slot of this handle's frame (copied by the frame rule).
    TaviEntryPtr AtSlot(twobyte at) const;
    // The first / last entry of the next / previous measure's frame.
    TaviEntryPtr FirstOfNextFrame() const;
    TaviEntryPtr LastOfPrevFrame() const;
    // The first entry after a launching entry's voice-2 group (sameFrame as in NextEntry).
    TaviEntryPtr NextAfterVoice2Group(twobyte sameFrame) const;
    // With the document current for a detail write; refuses (TaviAppError) another document.
    bool MayWrite(const char* where) const;
    EDataID DetailKey(twobyte incidence) const;

    TaviTGFPtr tgf;                   // owning or sharing frame handle
    twobyte slot = -1;                // index in the frame's entries; -1 = null handle
    fourbyte globalPosition = 0;      // EDU from the start of the measure, measure's own time
    fourbyte globalDuration = 0;      // EDU, played, measure's own time
    twobyte detailIncidence = 0;      // incidence of the last entry detail loaded or created
    TaviEnigmaCache* cache = nullptr; // not owned; details of a source entry come from it
    TaviRegion* region = nullptr;     // not owned; set by the region walks
};

// Whether the entry has lyric assignments or lyric entry information (its lyric flag must stay).
bool PrivateSharedEntryNeedsLyricFlag(const TaviEntryPtr& entry);
