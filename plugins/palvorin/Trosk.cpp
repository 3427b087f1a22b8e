/*
 * Spaces the selected measures in runs that share the same parameters: each run's parameters are
 * committed to the document's spacing options, the run is selected and the host's spacing menu
 * item is executed. DoPlugIn loads three option records into members, which stay unchanged during
 * the walk and are committed back at its end. In between, ProcessMeasStack extends the run held in
 * m_runRegion, m_current and m_keepClefs, or has CloseRun space it and begin another.
 * SpaceRegionWithParameters reads those members, so a run must be spaced before they are replaced.
 * Measures must arrive in ascending order, and the region's last one triggers the final spacing.
 */
#include "Trosk.h"

#include "entries/TaviPalvorin.h"
#include "host/functions.h"
#include "host/tags.h"
#include "markings/TaviScoreExpr.h"
#include "records/TaviEnigmaVarLen.h"
#include "records/TaviGfhold.h"
#include "runtime/FinMenus.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasAttributes.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr fourbyte kMinScaling = 10000;
constexpr fourbyte kMaxScaling = 20000;
constexpr size_t kNameBytes = 4096;

constexpr const char* kDoPlugInWhere = "virtual tbool Trosk::DoPlugIn(EREGION *, EREGION *)";
constexpr const char* kCopyFromScoreWhere =
    "tbool Trosk::CopyItemsFromScore(const eMeas, const FLAG_32, const eSsys) const";
constexpr const char* kSpaceWhere = "tbool Trosk::SpaceRegionWithParameters(const TaviRegion &) const";

TaviVarStringUtf16 Utf16(const char* text) {
    return TaviVarStringUtf16(text ? text : "", 0);
}

// The music-characters values the rest-offset reduction lowers: 'pfmc' +274, +278, +282, +286.
constexpr int kReducedRestOffsets[] = {0, 2, 4, 6};

// A value held to the 16-bit range (an adjusted preference must not wrap to the other sign).
twobyte Clamp16(int value) {
    // The argument is an int, so callers subtract at full width first: -32760 - 24 gives -32784,
    // which is held at -32768 instead of wrapping to 32752.
    return twobyte(std::clamp(value, -0x8000, 0x7FFF));
}

} // namespace

// ---- TroskCurrentSettings ----

void TroskCurrentSettings::SetMusicSpacingOptions(EDTMusicSpacingPrefs& out, const EDTMusicSpacingPrefs& in) const {
    // The whole record is copied first, so fields not set below keep the document's values. The
    // size is that of the plain record type, so a preference wrapper passed as out keeps its own
    // state.
    std::memcpy(&out, &in, sizeof out);
    if (!keepDocumentValues) {
        out.mode = 0;
        out.referenceDuration = duration;
        out.referenceWidth = width;
        out.scaling = scaling < kMinScaling ? kMinScaling : scaling > kMaxScaling ? kMaxScaling : scaling;
    }
    // The switch is only ever turned on here; with ignoreGrace 0 the value copied from in stands.
    if (ignoreGrace) out.ignoreGraceNotes = 1;
}

// ---- The plug-in ----

Trosk::Trosk(OpaqueCocoaWindow* window, twobyte id, twobyte menuIndex, const char* name)
    : TaviModeless(window, id, menuIndex, Utf16(name).GetText(), reinterpret_cast<const eUniChar16*>(kVersionText), 0,
                   0),
      m_name(Utf16(name)) {}

bool Trosk::InPart() {
    // The host is asked on each call, so the answer follows whichever view is current at that
    // moment; CopyItemsFromScore changes it for a while.
    return FX_GetCurrentPartID(kHostInterfaceVersion) > 0;
}

tbool Trosk::StoreFailed(const char* where) {
    if (ErrorPending()) return 0;
    // The plug-in's document data are kept as the texts of text expression definitions.
    return TaviSaveEDataFailed(where, tag::ExpressionText).Raise();
}

twobyte Trosk::SkipOptions() const {
    const twobyte runtime = Tavi::SkipOptions();
    if (m_savedSettingIndex == 0 && m_config.skipOptions) return runtime ? 0 : 1;
    return runtime;
}

void Trosk::ReadConfig() {
    TroskConfig stored{};
    const fourbyte bytes = GetSettingsBuffer(m_name.GetText(), &stored, kConfigBytes);
    m_config = bytes > 0 ? stored : TroskConfig{};
    // The first three words (size, skipOptions, closeAfterGo) fill 6 bytes, so a record this short
    // holds no line reference and one has to be supplied.
    if (bytes <= 6) {
        TaviMusicSpacingPrefs prefs(0);
        const bool loaded = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) != 0 && prefs.Load();
        m_config.lineReference = loaded ? prefs.lineReference : kDefaultLineReference;
    }
    // Set last, because a short stored record brings its own size word along.
    m_config.size = kConfigBytes;
}

void Trosk::WriteConfig() {
    PutSettings(m_name.GetText());
}

bool Trosk::IsDoSkipOpts() {
    // The stored record of the plug-in's own item, read as a fresh object's ReadConfig reads it
    // (no saved setting, no window, no document needed).
    char name[kNameBytes] = {};
    TaviUtil::ZEPH_GetStringFromID(name, sizeof name, kBaseID);
    const TaviVarStringUtf16 wide = Utf16(name);
    char nativeName[1024] = {};
    TaviUniStringUtil::UniChar_Nativeencode(nativeName, wide.GetText(), sizeof nativeName);
    TroskConfig stored{};
    const fourbyte bytes =
        TaviUtil::ZEPH_GetSettings(MakeTag("ZECF"), kBaseID, &stored, kConfigBytes, nativeName, nullptr);
    // skipOptions occupies bytes 2 and 3, so a record of 2 bytes or fewer does not contain it and
    // counts as not set.
    return bytes > 2 && stored.skipOptions != 0;
}

// ---- DoPlugIn ----

twobyte Trosk::DoPlugIn(EREGION* selection, EREGION*) {
    // The three records loaded here are both the values put back at the end and the base for every
    // adjustment, so they must be read before anything is committed.
    m_spacing.SetLoaded(0);
    if (!m_spacing.Load()) return TaviLoadEDataFailed(kDoPlugInWhere, m_spacing.GetTag()).Raise();
    if (!m_lines.Load()) return TaviAppError(kDoPlugInWhere, "TaviLinesPrefs load failed.").Raise();
    if (!m_musicChars.Load()) return TaviAppError(kDoPlugInWhere, "TaviMusicCharsPrefs load failed.").Raise();
    // Raised only after the loads, so the early returns above leave it at 0.
    m_insideDoPlugIn = 1;

    m_runRegion.Init(&WorkRegion());
    // The run region covers whole measures, even where the selection begins or ends inside one.
    m_runRegion.start.pos = 0;
    m_runRegion.end.pos = kEndOfMeasure;
    m_current = {};
    m_keepClefs = 0;
    m_movedSelection = false;
    // Both set-ups commit altered copies and leave m_lines and m_musicChars as loaded; the commits
    // after the walk rely on that.
    SetUpLineOptions();
    SetUpMusicCharsPrefs();
    // The list the window shows: the one assigned to the part current now, for the invocation's
    // saved setting (known only once the command road has started).
    m_optionList = DocStorePalvorinOptsPtr(this, DocStorePalvorinOptsPtr::kPlugInSerial,
                                           DocStorePalvorinOptsPtr::kCurrentPartList);
    m_optionList.GetFromDoc();
    const twobyte result = ProcessEvery(PROCESS_EVERY_MEASSTACK, 0, 0, 0, -1, kMarkerMask, 0);

    // The document's options as they were, whatever the walk answered.
    m_spacing.SetLoaded(1);
    m_spacing.Commit();
    m_lines.Commit();
    m_musicChars.Commit();

    // Each run replaced the host's selection with its own region, so the caller's selection is set
    // again.
    if (selection) {
        FX_SetCurERegionMac(selection, kHostInterfaceVersion);
        FX_RedrawMusic(selection, kHostInterfaceVersion);
    } else if (result || m_movedSelection) {
        // Without a selection the host's is cleared again. A walk that failed before any run was
        // spaced leaves it alone: the host may hold a selection it could not report (its answer
        // failed), and the user would lose it.
        const EREGION none{};
        FX_SetCurERegionMac(&none, kHostInterfaceVersion);
        FX_RedrawMusic(&WorkRegion(), kHostInterfaceVersion);
    }
    m_insideDoPlugIn = 0;
    return result;
}

void Trosk::SetUpLineOptions() {
    if ((m_spacing.flags11 & kSpacingLinesFixed) || m_config.lineReference == m_spacing.lineReference) return;
    // The difference is split over two line values, the odd unit going to lines[3]: 25 against 12
    // gives 13, so lines[3] drops by 7 and lines[5] by 6. A negative difference raises both values
    // instead.
    const int difference = m_spacing.lineReference - m_config.lineReference;
    const int half = difference / 2;
    TaviLinesPrefs lines = m_lines;
    // With a positive amount the result stops at 0: 4 lowered by 6 gives 0. With a negative amount
    // the value grows, and Clamp16 guards the upper end.
    const auto lower = [](twobyte& value, int by) { value = value < by ? 0 : Clamp16(value - by); };
    lower(lines.lines[3], difference - half);
    lower(lines.lines[5], half);
    lines.Commit();
}

void Trosk::SetUpMusicCharsPrefs() {
    if (m_config.musicCharsReduction == 0) return;
    TaviMusicCharsPrefs chars = m_musicChars;
    // Unlike the line values, these offsets may go below zero: 20 reduced by 24 becomes -4.
    for (const int index : kReducedRestOffsets)
        chars.Record().restOffsets[index] = Clamp16(chars.Record().restOffsets[index] - m_config.musicCharsReduction);
    chars.Commit();
}

// ---- The run collector ----

twobyte Trosk::ProcessMeasStack(twobyte measure, utwobyte system) {
    TroskCurrentSettings values;
    GetOptsValuesForMeas(measure, values.duration, values.width, values.scaling, values.keepDocumentValues);
    const bool inPart = InPart();
    const bool keepClefsDefault = inPart && m_config.keepClefsInParts != 0;
    const bool ignoreGraceDefault = inPart && m_config.ignoreGraceInParts != 0;
    // If the document already ignores grace notes, markers and the part option change nothing, so
    // they must not split a run. The clef test below works the same way.
    const bool gracePossible = m_spacing.ignoreGraceNotes != 1;
    const bool clefsPossible = (m_spacing.flags10 & kSpacingKeepsClefs) != 0;
    // True for the first measure and for the one after an excluded measure. The run takes its
    // parameters from this measure, so that it does not compare as changed against stale values.
    if (m_runRegion.start.meas == measure) {
        m_current = values;
        m_current.ignoreGrace = ignoreGraceDefault && gracePossible;
        m_keepClefs = keepClefsDefault && clefsPossible;
    }
    const ufourbyte bits = GetMeasureFlags(measure, system);
    values.ignoreGrace = (ignoreGraceDefault || (bits & kIgnoreGraceNotes)) && gracePossible;
    const twobyte keepClefs = (keepClefsDefault || (bits & kIgnoreClefs)) && clefsPossible;
    // Values are compared, not entries: two neighbouring entries with equal parameters stay in one
    // run.
    const bool changed = !(values == m_current) || keepClefs != m_keepClefs;

    bool excluded = true;
    if (!(bits & kSkipMeasure)) {
        const twobyte copied = CopyItemsFromScore(measure, bits, system);
        excluded = copied != 0;
        // The measure simply joins the run. With 1-4 under one entry and 5-10 under another,
        // measure 5 makes CloseRun space 1-4, and measure 10 spaces 5-10 here.
        if (!changed && !copied) return m_runRegion.end.meas == measure ? SpaceRegionWithParameters(m_runRegion) : 1;
    }
    if (!CloseRun(measure, excluded, values, keepClefs)) return 0;
    // CloseRun has already spaced everything before an excluded measure, so nothing is pending
    // even if it is the last one.
    if (excluded) return 1;
    return m_runRegion.end.meas == measure ? SpaceRegionWithParameters(m_runRegion) : 1;
}

tbool Trosk::CloseRun(twobyte measure, bool excluded, const TroskCurrentSettings& values, twobyte keepClefs) {
    // Equality means no measure has been collected yet, as with two excluded measures in a row,
    // and there is nothing to space.
    if (m_runRegion.start.meas != measure) {
        TaviRegion run(m_runRegion);
        run.end.meas = twobyte(measure - 1);
        run.end.pos = kEndOfMeasure;
        if (!SpaceRegionWithParameters(run)) return 0;
    }
    // An excluded measure is stepped over: excluding 7 from 5-10 spaces 5-6 and starts the next
    // run at 8. The parameters below are replaced only now, because the spacing above still needed
    // the old ones.
    m_runRegion.start.meas = excluded ? twobyte(measure + 1) : measure;
    m_runRegion.start.pos = 0;
    m_current = values;
    m_keepClefs = keepClefs;
    return 1;
}

twobyte Trosk::GetOptsValuesForMeas(twobyte measure, fourbyte& duration, fourbyte& width, fourbyte& scaling,
                                    twobyte& keepDocumentValues) const {
    const PalvorinOpts* entries = m_optionList.Items();
    const twobyte count = m_optionList.Count();
    const utwobyte at = utwobyte(measure);
    for (twobyte i = 0; i < count; ++i) {
        const PalvorinOpts& entry = entries[i];
        // Where ranges overlap, the earlier entry wins: with 1-8 before 5-12, measure 6 takes the
        // first.
        if (at < entry.firstMeas || at > entry.lastMeas) continue;
        width = entry.referenceWidth;
        scaling = entry.scaling;
        duration = entry.referenceDuration;
        // The entry's stored duration is replaced by one computed per measure, so a single entry
        // can still yield several runs.
        if (entry.flags & PalvorinOpts::kShortestBeat) duration = TaviMeas(utwobyte(measure), 1).MinDivBeat(0);
        keepDocumentValues = 0;
        return 1;
    }
    duration = m_spacing.referenceDuration;
    width = m_spacing.referenceWidth;
    scaling = m_spacing.scaling;
    // With mode 0 the document's three parameters go through the same path as an entry's,
    // including the scaling limits.
    keepDocumentValues = m_spacing.mode != 0 ? 1 : 0;
    return 0;
}

ufourbyte Trosk::GetMeasureFlags(twobyte measure, utwobyte system) const {
    TaviRegion staves(m_runRegion);
    // Staves are resolved against a vertically widened copy, while the slot test below uses the
    // run's own region, so a marker resolved to a staff outside the run does not count.
    staves.MaximizeVertical(m_runRegion.PageView() ? system : m_runRegion.start.iuList);
    // The region's start slot may lie below or above its end slot, so the bounds are put in order
    // first.
    const twobyte firstSlot = std::min(m_runRegion.start.slot, m_runRegion.end.slot);
    const twobyte lastSlot = std::max(m_runRegion.start.slot, m_runRegion.end.slot);
    ufourbyte answer = 0;
    for (const auto& [inci, bits] : m_markerFlags) {
        TaviScoreExpr assignment(nullptr, nullptr, utwobyte(measure), inci);
        if (!assignment.Load()) continue;
        const twobyte slot = m_runRegion.Inst2Slot(assignment.EffectiveInst(staves));
        if (slot >= firstSlot && slot <= lastSlot) answer |= bits;
    }
    return answer;
}

twobyte Trosk::CopyItemsFromScore(twobyte measure, ufourbyte bits, utwobyte system) const {
    if (!InPart() || !(bits & (kUseScoreSpacing | kMatchScoreSystem))) return 0;
    const TaviPartView part(FX_GetCurrentPartID(kHostInterfaceVersion));
    // The part was noted before this switch. Score records must be loaded while the score is
    // current and committed only once the part is current again, or they would go back into the
    // score.
    TaviScoreView().MakeCurrentInFinale();
    const bool useSpacing = bits & kUseScoreSpacing;
    const bool matchSystem = bits & kMatchScoreSystem;
    TaviMeasWidth width(measure, nullptr, nullptr);
    TaviPalvorin chart(measure, nullptr, nullptr);
    const bool widthLoaded = useSpacing && width.Load();
    const bool chartLoaded = useSpacing && chart.Load();
    TaviStaffSystem scoreSystem;
    if (matchSystem) {
        if (!scoreSystem.LoadForMeas(measure)) {
            char text[80];
            std::snprintf(text, sizeof text, "Unable to find Score System for measure %d", measure);
            TaviAppError(kCopyFromScoreWhere, text).Raise();
            // The part has to be current again on this way out too; answering 0 leaves the measure
            // to be spaced normally.
            part.MakeCurrentInFinale();
            return 0;
        }
    }
    part.MakeCurrentInFinale();
    if (widthLoaded) width.Commit();
    if (chartLoaded) chart.Commit();
    if (matchSystem) {
        TaviStaffSystem partSystem;
        partSystem.SetCmper1(system);
        // The part's existing system is unfrozen before the new freeze with the score system's
        // measures is committed.
        if (partSystem.Load()) partSystem.UnFreeze();
        TaviFreezeSystem freeze(utwobyte(scoreSystem.startMeas));
        if (scoreSystem.endMeas - 1 > 0) freeze.SetEndMeas(scoreSystem.endMeas);
        if (!freeze.Commit()) {
            TaviSaveEDataFailed(kCopyFromScoreWhere, freeze.GetTag()).Raise();
            return 0;
        }
    }
    // This depends on the marker alone, so the measure stays out of the run even if neither record
    // loaded. Matching the system by itself answers 0, and the measure is still spaced.
    return useSpacing ? twobyte(kUseScoreSpacing) : 0;
}

// ---- Spacing one run ----

tbool Trosk::SpaceRegionWithParameters(const TaviRegion& region) const {
    TaviMusicSpacingPrefs prefs(0);
    // Each run starts from the options as loaded, not from the previous run's, so a grace-note
    // switch set for one run does not carry over to the next.
    m_current.SetMusicSpacingOptions(prefs, m_spacing);
    // The record was filled by hand rather than by Load, so it is marked as loaded before Commit.
    prefs.SetLoaded(1);
    if (!prefs.Commit()) return TaviSaveEDataFailed(kSpaceWhere, prefs.GetTag()).Raise();

    const bool keepClefs = (m_spacing.flags10 & kSpacingKeepsClefs) && m_keepClefs;
    // The clefs, and in a part the score's spacing, have to be captured before the menu command
    // runs and put back after it.
    const TroskClefMap clefs = keepClefs ? CacheMidmeasureClefs(region) : TroskClefMap{};
    TaviPalvorinCache scoreSpacing;
    const bool inPart = InPart();
    if (inPart) region.CacheScorePalvorin(scoreSpacing);
    // The menu command takes no region argument; the run reaches it as the host's current
    // selection.
    FX_SetCurERegionMac(&region, kHostInterfaceVersion);
    m_movedSelection = true;
    FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuMSpN, Tavi::FinaleVersion, Tavi::ms_finaleWindow, 0);
    if (inPart) region.ApplyScorePalvorinCache(scoreSpacing);
    if (keepClefs) RestoreMidmeasureClefs(region, clefs);

    if (!m_config.emptyMeasures) return 1;
    // int counters: a region may end at the last measure number 0x7FFF.
    for (int measure = region.start.meas; measure <= region.end.meas; ++measure) {
        TaviMeas record(utwobyte(measure), 0);
        // Measures are only narrowed: with an empty-measure width of 200, an empty measure of 350
        // becomes 200 and one of 150 stays.
        if (!record.Load() || record.width <= m_spacing.emptyMeasureWidth || !record.IsStackEmpty(&region)) continue;
        record.width = m_spacing.emptyMeasureWidth;
        record.Commit();
    }
    return 1;
}

TroskClefMap Trosk::CacheMidmeasureClefs(const TaviRegion& region) const {
    TroskClefMap cache;
    region.ForEachCell([&cache](twobyte measure, twobyte, twobyte staff, TaviGfhold& cell) {
        const TaviMidMeasureClefList list = cell.GetMidMeasureClefList();
        // The index is stored in a signed 16-bit key, so the count is capped to keep the cast
        // below from wrapping.
        const uint64_t count = std::min<uint64_t>(list.Count(), 0x7FFF);
        for (uint64_t index = 0; index < count; ++index)
            cache[{measure, staff, twobyte(index)}] = list.Element(index);
        return true;
    });
    return cache;
}

tbool Trosk::RestoreMidmeasureClefs(const TaviRegion& region, const TroskClefMap& cache) const {
    tbool ok = 1;
    region.ForEachCell([&cache, &ok](twobyte measure, twobyte, twobyte staff, TaviGfhold& cell) {
        // Indexes are cached without gaps from 0, so a missing index 0 means the cell had no
        // clefs, and it is left as the command made it.
        if (!cache.count({measure, staff, 0})) return true;
        std::vector<EDTClefExtra> elements;
        for (twobyte index = 0; index < 0x7FFF; ++index) {
            const auto found = cache.find({measure, staff, index});
            if (found == cache.end()) break;
            elements.push_back(found->second);
        }
        TaviMidMeasureClefList list(TaviMidMeasureClefList::kNoList);
        list.CopyEnigmaData(elements.data(), elements.size() * sizeof(EDTClefExtra));
        // A cell that cannot be set makes the answer 0, but the callback still returns true as for
        // the other cells.
        if (!cell.SetMidMeasureClefList(list)) ok = 0;
        return true;
    });
    return ok;
}
