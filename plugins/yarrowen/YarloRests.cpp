// Building multimeasure rests from the options: creating, clearing, storing and refreshing.
#include "Yarlo.h"
#include "YarloRegion.h"

#include "host/tags.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviEnigmaPref.h"
#include "runtime/TaviException.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* kCommitWhere =
    "tbool Yarlo::CommitMMRestFromConfig(TaviMultimeasureRest &, const tbool, const TaviRegion &, const tbool) const";
// Walks over a measure's expression placements stop here.
constexpr twobyte kMaxIncidence = 0x7FFF;

// The document's music-spacing options ('pfSP'); word 1 (+2) is the width of a one-measure rest.
struct MusicSpacingWords {
    int16_t words[18];
};
// The preference record is read straight into these words, so the struct must match its stored
// size exactly.
static_assert(sizeof(MusicSpacingWords) == kMusicSpacingPrefsBytes);
using TaviMusicSpacingPrefs = TaviPrefTemplate<MusicSpacingWords, tag::MusicSpacingPrefs>;
constexpr int kLoneRestWidthWord = 1;

// Lengths grow within the 16-bit fields that hold them.
int16_t ClampedWidth(fourbyte width) {
    // Without the clamp a width of 40000 would wrap to -25536 in the 16-bit field; here it becomes
    // 32767.
    return int16_t(std::clamp<fourbyte>(width, INT16_MIN, INT16_MAX));
}

// The number of rest symbols of a count: whole groups of four, then a pair, then a single.
fourbyte SymbolCount(twobyte count) {
    // A count of 15 gives 3 groups of four, 1 pair and 1 single, so 5 symbols; a count of 8 gives
    // 2.
    const fourbyte remainder = count % 4;
    return count / 4 + remainder / 2 + remainder % 2;
}

// A rest whose numbering threshold must stay as set (the plug-in numbers it itself) is stored
// as it stands: the wrapper's own commit would lower the threshold to the rest's length.
tbool CommitKeepingThreshold(TaviMultimeasureRest& rest) {
    if (rest.Length() < 1) return 0;
    // The qualified name calls the base class's Commit directly and so bypasses the wrapper's
    // version.
    return rest.TaviMeasOther::Commit();
}

// The definition's text without its font commands.
std::u16string PlainText(const TaviTextExpression& definition) {
    const TaviVarStringUtf16 text = definition.GetTextBlock().GetPlainText(0);
    return std::u16string(reinterpret_cast<const char16_t*>(text.GetText()));
}

} // namespace

// Passes force as 0, so a piece left by clearing that is now shorter than the threshold is
// deleted, not stored.
tbool YarloRegion::CommitMultimeasureRest(TaviMultimeasureRest& rest) const {
    return m_owner.CommitMMRestFromConfig(rest, 0, *this, 0);
}

// Works on a YarloRegion copy so that rests changed while clearing come back through
// CommitMMRestFromConfig. Returns 1 when either counts or rests were removed.
tbool Yarlo::ClearFromRegion(const TaviRegion& region, twobyte clearStart) {
    const YarloRegion own(*this, region);
    tbool removed = 0;
    if (m_category.IsLoaded() && own.ClearExpsForCategory(m_category)) removed = 1;
    if (own.ClearYarrowen(clearStart)) removed = 1;
    return removed;
}

tbool Yarlo::CreateForRegion(const TaviRegion& region, twobyte force) {
    ClearFromRegion(region, m_config.clearFirst);
    // A rest kept at the first measure is extended; it keeps its threshold when it was short.
    TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(region.start.meas));
    rest.Load();
    // The end mark is the measure after the last: a region of measures 5 to 8 gets end mark 9 and
    // a length of 4.
    rest.SetEndMark(twobyte(region.end.meas + 1));
    if (CommitMMRestFromConfig(rest, force, region, 0)) return 1;
    // An exception that is already pending is left in place, so the more exact error from deeper
    // down is the one reported.
    if (!Tavi::pException) TaviAppError("Yarlo::CreateForRegion", "Commit Failed").Raise();
    return 0;
}

tbool Yarlo::InitMMRestFromConfig(TaviMultimeasureRest& rest) const {
    TaviMultiMeasRestPrefs prefs;
    if (!prefs.Load())
        return TaviAppError("tbool Yarlo::InitMMRestFromConfig(TaviMultimeasureRest &) const",
                            "Unable to get Multimeas Rest prefs")
            .Raise();
    // The document's preferences come first and the options second, so where both set a field the
    // options win.
    rest.InitFromPrefs(prefs);
    m_config.ApplyTo(rest);
    return 1;
}

// The host's number is replaced when either option applies: a non-standard staff in the measure,
// or counts between staves where the system shows more than one.
tbool Yarlo::NeedsOwnNumbers(twobyte measure) const {
    if (m_config.ownNumbersNonStandard && TaviMeas(utwobyte(measure), 1).HasNonStandardStaff(0, 0)) return 1;
    if (!m_config.ownNumbersBetween) return 0;
    const TaviStaffSystem system(measure, 0, 1);
    return system.HasMultipleVisibleStaves(measure, 0);
}

// Three symbols change the spacing only; each one beyond three also widens the measure. For 15
// measures (5 symbols), a width of 200 and 50 per symbol, the result is 200 + 2 * 50 = 300, before
// any addition for a clef.
void Yarlo::ApplySymbols(TaviMultimeasureRest& rest, twobyte count, tbool clefAfter) const {
    if (!rest.DrawnWithSymbols()) return;
    const fourbyte symbols = SymbolCount(count);
    fourbyte width = rest.measWidth;
    if (symbols >= 3) rest.look12 = m_config.symbolSpacingMany;
    if (symbols > 3) width += (symbols - 3) * m_config.widthPerSymbol;
    if (clefAfter && symbols > m_config.widthAtClefAbove) width += m_config.widthAtClef;
    rest.measWidth = ClampedWidth(width);
}

tbool Yarlo::CommitLoneMeasure(TaviMultimeasureRest& rest) const {
    TaviMeas measure(utwobyte(rest.FirstMeas()), 0);
    if (!measure.Load()) return TaviSaveEDataFailed(kCommitWhere, tag::Meas).Raise();
    measure.width = rest.measWidth;
    if (!measure.Commit()) return TaviSaveEDataFailed(kCommitWhere, tag::Meas).Raise();
    TaviMultimeasureRest stored(nullptr, nullptr, utwobyte(rest.FirstMeas()));
    // A rest record still stored at this measure is removed, since the measure now carries the
    // width itself.
    if (stored.Load()) stored.Delete();
    return 1;
}

// The order matters. The initial fill overwrites the rest's look, so adjustments follow it; the
// clef step may switch symbols off and change barAdjust2, which AdjCenteredRangesFor and
// ApplySymbols then read.
void Yarlo::ShapeFromConfig(TaviMultimeasureRest& rest, twobyte count, bool lone) const {
    InitMMRestFromConfig(rest);
    if (count <= 1 && m_config.loneWidthFromSpacing) {
        TaviMusicSpacingPrefs spacing(0);
        if (spacing.Load()) rest.measWidth = spacing.words[kLoneRestWidthWord];
    }
    const tbool clefAfter = rest.HasClefChangeAtEnd();
    if (clefAfter) {
        if (m_config.noSymbolsAtClef) rest.restFlags = utwobyte(rest.restFlags & ~kMMRestUseSymbols);
        if (!rest.DrawnWithSymbols()) rest.barAdjust2 = m_config.endAdjustAtClef;
    }
    if (!lone && m_config.centreNumbers) AdjCenteredRangesFor(rest);
    ApplySymbols(rest, count, clefAfter);
}

// The rest or measure is stored first and the count is placed afterwards. With noNumbers set, the
// raised threshold alone hides the host's number and no expression is made.
tbool Yarlo::CommitOwnNumbered(TaviMultimeasureRest& rest, twobyte count, bool lone) {
    if (lone) {
        if (!CommitLoneMeasure(rest)) return 0;
    } else {
        // The host's own number is hidden: its threshold lies above the rest's length.
        rest.minLength = twobyte(count + 1);
        if (!CommitKeepingThreshold(rest)) return 0;
    }
    if (m_config.noNumbers) return 1;
    if (UseExpression(rest)) return 1;
    return TaviAppError(kCommitWhere, "UseExpression returned false").Raise();
}

// Common path for creating, clearing and refreshing. Old counts are removed first so that they do
// not pile up beside the new one. Length and width are read before ShapeFromConfig, which replaces
// the width; keepWidth puts the old one back.
tbool Yarlo::CommitMMRestFromConfig(TaviMultimeasureRest& rest, twobyte force, const TaviRegion& region,
                                    twobyte keepWidth) {
    m_changed = 1;
    if (m_category.IsLoaded()) rest.SpansRegion(region.start.iuList).ClearExpsForCategory(m_category);
    const twobyte count = rest.Length();
    const twobyte width = rest.measWidth;
    const bool lone = count <= 1 && m_config.loneMeasureIsRest;
    const bool ownNumbers = lone || NeedsOwnNumbers(rest.FirstMeas());

    ShapeFromConfig(rest, count, lone);
    if (keepWidth) rest.measWidth = width;
    // A threshold of 4 and a count of 3 delete the stored rest and still return 1, since leaving
    // no rest is a valid result. With force set the short rest is kept.
    if (!force && rest.minLength > count) {
        // Too short to be a rest.
        if (rest.IsLoaded()) rest.Delete();
        return 1;
    }
    if (!ownNumbers && !m_config.noNumbers) return rest.Commit();
    return CommitOwnNumbered(rest, count, lone);
}

tbool Yarlo::UpdateDocSettings() const {
    TaviMultiMeasRestPrefs prefs;
    if (!prefs.Load()) return 0;
    // The options are laid over the loaded record, so preferences they do not cover keep the
    // document's values.
    m_config.ApplyTo(prefs);
    return prefs.Commit();
}

// ---- Refresh ----

tbool Yarlo::IsNumberedLoneMeasure(twobyte measure) {
    if (!m_category.IsLoaded()) return 0;
    for (twobyte inci = 0; inci < kMaxIncidence; ++inci) {
        TaviScoreExpr placement(nullptr, nullptr, utwobyte(measure), inci);
        if (!placement.Load()) return 0;
        if (!placement.ExistsInCurrentStaffView() || !placement.IsVisible()) continue;
        // A shape placement's ID does not name a text definition, so it is passed over before the
        // lookup.
        if (placement.assignFlags & kExprAssignShape) continue;
        TaviTextExpression definition(placement.expressionID);
        if (!definition.Load() || definition.GetCategoryID() != m_category.GetID()) continue;
        // Both spellings count: plain "1", and U+E081 when the category's font is SMuFL.
        const std::u16string text = PlainText(definition);
        if (text == u"1" || (m_smufl && text == CountText(1))) return 1;
    }
    return 0;
}

// Rebuilds stored rests and numbered single measures with the current options, keeping their
// widths. A rest not contained in the region is stepped over unchanged. The counter is wider than
// a measure number, so it can pass the last measure without wrapping.
tbool Yarlo::RefreshRegion(const TaviRegion& region) {
    const twobyte last = region.end.meas;
    for (fourbyte measure = region.start.meas; measure <= last;) {
        TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(measure));
        if (rest.Load()) {
            if (region.ContainsMultimeasureRest(rest) && !CommitMMRestFromConfig(rest, 1, region, 1)) return 0;
            // Jumps past the whole rest, for example from 5 to 9 for a rest of measures 5 to 8.
            // The maximum makes sure the loop moves on even if the end mark is not beyond the
            // start.
            measure = std::max<fourbyte>(rest.EndMark(), measure + 1);
            continue;
        }
        const tbool numbered = IsNumberedLoneMeasure(twobyte(measure));
        TaviMultimeasureRest lone(nullptr, nullptr, utwobyte(measure));
        lone.SetEndMark(twobyte(measure + 1));
        lone.measWidth = TaviMeas(utwobyte(measure), 1).width;
        const TaviRegion span = lone.SpansRegion(region.start.iuList);
        if (m_category.IsLoaded()) span.ClearExpsForCategory(m_category);
        if (numbered && !CommitMMRestFromConfig(lone, 1, span, 1)) return 0;
        ++measure;
    }
    return 1;
}
