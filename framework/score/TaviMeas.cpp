/*
 * Answers questions about one measure from its record, the staff's own record for that measure,
 * document options and the host. Time questions first settle whether the staff keeps independent
 * time, then build a time signature from the staff's or the measure's fields; beat conversions and
 * visibility tests build on that result. Key questions take the key word from the host and read
 * its accidentals through TaviKeySignature. Methods that read options, staves or the host's
 * current state first switch to the measure's document, since those reads depend on the current
 * one. The text functions are static and translate between measure numbers and displayed
 * descriptions.
 */
#include "score/TaviMeas.h"

#include "host/functions.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviMiscDocPrefs.h"
#include "records/TaviPseudoPref.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviKeySignature.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Host versions that gate the key-less values and the key override option. On older hosts both
// count as 0 and their data is not read.
constexpr ufourbyte kKeylessVersion = 0x12000000;
constexpr ufourbyte kKeySigOverrideVersion = 0x12050000;
constexpr uint64_t kDescriptionUnits = 512;

using TaviPref22 = TaviPrefTemplate<EDTPref22Record, tag::Pref22>;

// The document's misc options; zero (no abbreviation) when they do not load.
EDTMiscDocPrefs MiscPrefs() {
    TaviMiscDocPrefs prefs;
    if (prefs.Load()) return prefs;
    return EDTMiscDocPrefs{};
}

void CopyCut(const std::u16string& text, eUniChar16* out, uint64_t size) {
    // size must be at least 1, otherwise size - 1 wraps to a huge length; callers check this
    // first.
    const uint64_t length = std::min<uint64_t>(text.size(), size - 1);
    std::copy_n(text.begin(), length, out);
    out[length] = 0;
}

std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// A decimal measure number: one or more digits, at most 32767.
std::optional<twobyte> ParseDecimal(const std::u16string& text) {
    // Five characters are enough for 32767 and keep the sum far from overflow. Leading zeros count
    // towards the limit, so "00012" is 12 but "000012" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    long value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (value > SHRT_MAX) return std::nullopt;
    return twobyte(value);
}

// The text a description is looked up by and the measure-number region it names: after "n:" (n a
// number) the rest in region n; before a colon that follows something else, what precedes it;
// else the whole text (region 0: any region).
std::u16string LookupText(const std::u16string& text, twobyte& region) {
    region = 0;
    const size_t colon = text.find(u':');
    // "2:14" gives "14" in region 2, and "A1:x" gives "A1" in region 0. A text that starts with a
    // colon is looked up whole.
    if (colon == std::u16string::npos || colon == 0) return text;
    const std::u16string before = text.substr(0, colon);
    const auto number = ParseDecimal(before);
    if (!number) return before;
    region = *number;
    return text.substr(colon + 1);
}

} // namespace

TaviTimeSig TaviMeasFloat::RealTimeSig(const EDTMiscDocPrefs& prefs) const {
    return TaviTimeSig(beats, divBeat, 0, 0, prefs, floatFlags & kFloatCompositeNumerator,
                       floatFlags & kFloatCompositeDenominator);
}

TaviTimeSig TaviMeasFloat::DisplayTimeSig(const EDTMiscDocPrefs& prefs) const {
    return TaviTimeSig(dispBeats, dispDivBeat, floatFlags & kFloatAbbreviateDisplay, 1, prefs,
                       floatFlags & kFloatDisplayCompositeNumerator, floatFlags & kFloatDisplayCompositeDenominator);
}

TaviMeas::TaviMeas(utwobyte measure, twobyte load) : TaviOtherTemplate(measure, 0) {
    if (!load || measure == kNewRecord) return;
    if (!Load()) TaviLoadEDataFailed("TaviMeas::TaviMeas", GetTag()).Raise();
}

tbool TaviMeas::LoadCheckCachePtr(utwobyte measure, TaviEnigmaCache* cache) {
    cmper1 = measure;
    Init(0);
    return cache ? LoadCheckCache(*cache) : Load();
}

tbool TaviMeas::InitMeas(const eUniChar16* text, uint64_t length) {
    twobyte measure = 1;
    // The key changes only once the text has been resolved, so a failed lookup leaves the wrapper
    // on its old measure.
    if (!GetMeasFromDescription(measure, text, length)) return 0;
    cmper1 = utwobyte(measure);
    Init(0);
    return 1;
}

void TaviMeas::GetMeasureRange(EXMEASRANGE& range) const {
    range = {MeasNum(), 0, MeasNum(), kEndOfMeasure};
}

tbool TaviMeas::IsLast() const {
    // The host reports the regions of the current document, so the measure's own document must be
    // current for the comparison to hold.
    const TaviDocSwitch current(*this);
    EREGION selection{}, whole{};
    FX_GetCurERegions(&selection, &whole, kHostInterfaceVersion);
    return MeasNum() >= whole.end.meas;
}

// ---- Spacing ----

bool TaviMeas::SpaceDefaults(twobyte& front, twobyte& back, const char* where) const {
    const TaviDocSwitch inDocument(*this);
    TaviNotesRestsPrefs prefs;
    if (!prefs.Load()) {
        // The caller's name goes into the error. front and back are not touched on failure;
        // callers then return 0.
        TaviSaveEDataFailed(where, prefs.GetTag()).Raise();
        return false;
    }
    front = prefs.notesRests0;
    back = prefs.notesRests1;
    return true;
}

twobyte TaviMeas::TotalFrontSpaceExtra() const {
    twobyte front = 0, back = 0;
    if (!SpaceDefaults(front, back, "Evpu16 TaviMeas::TotalFrontSpaceExtra() const")) return 0;
    return twobyte(front + frontSpaceExtra);
}

twobyte TaviMeas::TotalBackSpaceExtra() const {
    twobyte front = 0, back = 0;
    if (!SpaceDefaults(front, back, "Evpu16 TaviMeas::TotalBackSpaceExtra() const")) return 0;
    return twobyte(back + backSpaceExtra);
}

fourbyte TaviMeas::AdjustmentForCenteredExpressions(fourbyte width) const {
    twobyte front = 0, back = 0;
    if (!SpaceDefaults(front, back, "Evpu32 TaviMeas::AdjustmentForCenteredExpressions(const Evpu32) const")) return 0;
    // With front and back totals of 12 and 36 and a width of 100, this is 36 - 112 = -76, so the
    // answer is -38. The wider type keeps a large width from overflowing the sum.
    const long long difference = (long long)(backSpaceExtra + back) - ((long long)frontSpaceExtra + width + front);
    return fourbyte(difference / 2);
}

void TaviMeas::SetPositioningToIncludeNotePosAdjustments() {
    const utwobyte mode = measFlags1 & kMeas1PositioningMask;
    // Mode 6 still has 2 in its low two bits, so HasBeatChart stays true after the change. Modes
    // other than 1 and 2 are written back as they were.
    const utwobyte adjusted = mode == 1 ? 4 : mode == 2 ? 6 : mode;
    measFlags1 = utwobyte((measFlags1 & ~kMeas1PositioningMask) | adjusted);
}

// ---- Time ----

void TaviMeas::TimeSig(TaviTimeSig& out) const {
    const TaviDocSwitch inDocument(*this);
    out = TaviTimeSig(beats, divBeat, 0, 0, MiscPrefs(), measFlags1 & kMeas1CompositeNumerator,
                      measFlags1 & kMeas1CompositeDenominator);
}

void TaviMeas::TimeSig(twobyte staff, TaviTimeSig& out) const {
    if (staff == 0) return TimeSig(out);
    const TaviDocSwitch inDocument(*this);
    // A staff without independent time follows the measure. Once the flag is set there is no such
    // fallback: a record that is absent or holds no time is reported as an error.
    if (!(TaviStaff(utwobyte(staff), MeasNum(), 0).displayFlags & kStaffDisplayOwnTime)) return TimeSig(out);
    static constexpr const char* kWhere = "void TaviMeas::TimeSig(const eStaff, TaviTimeSig &) const";
    TaviMeasFloat own{utwobyte(staff), utwobyte(MeasNum())};
    if (!own.Load()) {
        TaviLoadEDataFailed(kWhere, own.GetTag()).Raise();
        return;
    }
    if (!own.HasOwnTime()) {
        TaviAppError(kWhere, "Staff has Float Time but MeasFloat does not.").Raise();
        return;
    }
    out = own.RealTimeSig(MiscPrefs());
}

void TaviMeas::MeasureVisibleTimeSig(const EDTMiscDocPrefs& prefs, TaviTimeSig& out) const {
    // Without a display signature of its own the measure shows its real one.
    if (!(measFlags2 & kMeas2DisplayTime)) return TimeSig(out);
    out = TaviTimeSig(dispBeats, dispDivBeat, measFlags2 & kMeas2AbbreviateDisplay, 1, prefs,
                      measFlags2 & kMeas2DisplayCompositeNumerator, measFlags2 & kMeas2DisplayCompositeDenominator);
}

void TaviMeas::VisibleTimeSig(twobyte staff, TaviTimeSig& out) const {
    const TaviDocSwitch inDocument(*this);
    const EDTMiscDocPrefs prefs = MiscPrefs();
    if (staff == 0 || !(TaviStaff(utwobyte(staff), MeasNum(), 0).displayFlags & kStaffDisplayOwnTime))
        return MeasureVisibleTimeSig(prefs, out);
    TaviMeasFloat own{utwobyte(staff), utwobyte(MeasNum())};
    if (!own.Load()) {
        TaviLoadEDataFailed("void TaviMeas::VisibleTimeSig(const eStaff, TaviTimeSig &) const", own.GetTag()).Raise();
        return;
    }
    if (own.HasOwnDisplayTime()) {
        out = own.DisplayTimeSig(prefs);
        return;
    }
    // An independent staff without its own display signature shows its own real time, not the
    // display signature of the measure.
    TimeSig(staff, out);
}

double TaviMeas::BeatValue(fourbyte eduPos, twobyte staff) const {
    // If TimeSig fails, the calculation still runs on this default time signature while the error
    // is pending; the two methods below work the same way.
    TaviTimeSig time;
    TimeSig(staff, time);
    return time.BeatValue(eduPos);
}

fourbyte TaviMeas::DuraPosFromBeatValue(double beatValue, twobyte staff) const {
    TaviTimeSig time;
    TimeSig(staff, time);
    return time.EDUFromBeatValue(beatValue);
}

twobyte TaviMeas::MinDivBeat(twobyte staff) const {
    TaviTimeSig time;
    TimeSig(staff, time);
    return time.MinBeatLength();
}

fourbyte TaviMeas::ScaleEDU(fourbyte pos, twobyte staff, bool toGlobal) const {
    // The end marker is no real position and must be caught before scaling, which would turn it
    // into an ordinary number.
    if (pos == kEndOfMeasure) return pos;
    const int64_t global = GetMeasureDuration(0, MeasNum());
    const int64_t own = GetMeasureDuration(staff, MeasNum());
    if (global == own) return pos;
    const int64_t from = toGlobal ? own : global;
    const int64_t to = toGlobal ? global : own;
    // A measure the host gives no duration has no scale: the position stays as it is.
    if (from == 0 || to == 0) return pos;
    // Adding half the divisor rounds to the nearest unit. With a staff duration of 3072 and a
    // measure duration of 4096, staff position 2 is 2.67 and becomes 3. The product needs 64 bits,
    // and the result is clamped before it is narrowed.
    const int64_t scaled = (int64_t(pos) * to + from / 2) / from;
    return fourbyte(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

fourbyte TaviMeas::Staff2GlobalEDU(fourbyte pos, twobyte staff) const {
    return ScaleEDU(pos, staff, true);
}

fourbyte TaviMeas::Global2StaffEDU(fourbyte pos, twobyte staff) const {
    return ScaleEDU(pos, staff, false);
}

// ---- Keys ----

tbool TaviMeas::HasKeyChange(twobyte staff) const {
    if (MeasNum() <= 1) return 1;
    const TaviDocSwitch current(*this);
    const tbool transposed = DisplayConcertPitchOption() ? 0 : 1;
    // Whole key words are compared, so a move from C major (0x0000) to A minor (0x0100) is a
    // change although neither has accidentals.
    return FX_GetKeySig(MeasNum(), staff, transposed, 0, kHostInterfaceVersion) !=
           FX_GetKeySig(twobyte(MeasNum() - 1), staff, transposed, 0, kHostInterfaceVersion);
}

void TaviMeas::GetKeylessAttributes(twobyte staff, twobyte& first, twobyte& second) const {
    // Cleared first, so an old host or a staff record that does not load yields 0 for both.
    first = second = 0;
    if (Tavi::FinaleVersion < kKeylessVersion) return;
    const TaviDocSwitch inDocument(*this);
    if (staff == 0 || !(TaviStaff(utwobyte(staff), MeasNum(), 0).displayFlags & kStaffDisplayOwnKey)) {
        first = keyless[0];
        second = keyless[1];
        return;
    }
    TaviMeasFloat own{utwobyte(staff), utwobyte(MeasNum())};
    if (!own.Load()) {
        TaviLoadEDataFailed("TaviMeas::GetKeylessAttributes", own.GetTag()).Raise();
        return;
    }
    first = own.keyless[0];
    second = own.keyless[1];
}

twobyte TaviMeas::KeyNumAccis(twobyte staff, twobyte concertPitch, twobyte ignoreKeyless) const {
    // Either key-less value being nonzero is enough to report no accidentals, before the host is
    // asked for the key.
    if (!ignoreKeyless) {
        twobyte first = 0, second = 0;
        GetKeylessAttributes(staff, first, second);
        if (first || second) return 0;
    }
    const TaviDocSwitch current(*this);
    // The host flag asks for the transposed key, hence the inversion of concertPitch.
    const utwobyte key = FX_GetKeySig(MeasNum(), staff, concertPitch ? 0 : 1, 0, kHostInterfaceVersion);
    return TaviKeySignature(key).NumberOfAccidentals();
}

tbool TaviMeas::InstHasVisibleKeySig(twobyte staff) const {
    const TaviDocSwitch inDocument(*this);
    // A nonzero override cancels the hide flags below and is also passed on as ignoreKeyless, so a
    // key-less measure is judged by its actual key. If the option does not load, the error is
    // raised and the test goes on without override.
    twobyte keyOverride = 0;
    if (Tavi::FinaleVersion >= kKeySigOverrideVersion) {
        TaviPref22 pref(0);
        if (pref.Load())
            keyOverride = pref.keySigOverride;
        else
            TaviLoadEDataFailed("tbool TaviMeas::InstHasVisibleKeySig(const eStaff) const", pref.GetTag()).Raise();
    }
    const TaviStaff view{utwobyte(staff), MeasNum(), 0};
    if (!keyOverride &&
        ((measFlags1 & kMeas1HideKey) || (view.displayFlags & kStaffDisplayHideKey) || (view.keyless & 0x0001)))
        return 0;
    const twobyte concert = view.IsDisplayConcertPitch();
    const twobyte accidentals = KeyNumAccis(staff, concert, keyOverride);
    // The always-show flag has no effect on a key without accidentals. Such a key can still show
    // through the comparison below, for example when 3 sharps change to none.
    if ((MeasNum() < 2 || (measFlags0 & kMeas0AlwaysShowKey)) && accidentals != 0) return 1;
    if (MeasNum() < 2) return 0;
    // Built unloaded and then loaded separately, so a failed load does not raise the constructor's
    // error. The wrapper binds the current document, which is why the switch at the top must still
    // be in force.
    TaviMeas previous{utwobyte(MeasNum() - 1), 0};
    previous.Load();
    // Only accidental counts are compared, both at the pitch the staff displays in this measure.
    // Unlike HasKeyChange, a change from C major to A minor therefore gives false.
    return accidentals != previous.KeyNumAccis(staff, concert, keyOverride);
}

tbool TaviMeas::InstHasVisibleTimeSig(twobyte staff) const {
    const TaviDocSwitch inDocument(*this);
    // The hide settings are tested before the first-measure and always-show rules, so they win
    // over both.
    if (measFlags1 & kMeas1HideTime) return 0;
    if (staff != 0 && TaviStaff(utwobyte(staff), MeasNum(), 0).IsTimeSigHidden()) return 0;
    if (MeasNum() <= 1 || (measFlags0 & kMeas0AlwaysShowTime)) return 1;
    TaviTimeSig shown, shownBefore;
    VisibleTimeSig(staff, shown);
    TaviMeas previous{utwobyte(MeasNum() - 1), 0};
    previous.Load();
    previous.VisibleTimeSig(staff, shownBefore);
    // The displayed signatures decide: a change of real time behind an unchanged display signature
    // does not show.
    return !shown.IsSame(shownBefore);
}

// ---- Texts ----

void TaviMeas::Description(twobyte measure, eUniChar16* out, uint64_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    const ufourbyte hostSize = ufourbyte(std::min<uint64_t>(size, UINT32_MAX));
    // An empty host text counts as no answer. Measure 12 then becomes "#12", a form that
    // GetMeasFromDescription reads back.
    if (FX_GetMeasureNumberString(measure, out, hostSize, 1, 0, kHostInterfaceVersion) && out[0]) return;
    char number[16];
    std::snprintf(number, sizeof number, "#%d", int(measure));
    CopyCut(Ascii(number), out, size);
}

void TaviMeas::MeasRangeDescription(twobyte first, twobyte last, eUniChar16* out, uint64_t size) {
    // The caller's buffer must have room for the terminator.
    if (!out || size == 0) return;
    eUniChar16 firstText[kDescriptionUnits + 1], lastText[kDescriptionUnits + 1];
    Description(first, firstText, kDescriptionUnits + 1);
    Description(last, lastText, kDescriptionUnits + 1);
    // The full text is joined first and cut once, so a small buffer loses the end of the last
    // description before any of the first.
    std::u16string text(firstText, firstText + TaviUniStringUtil::UniChar_strlen(firstText));
    text += u" - ";
    text.append(lastText, lastText + TaviUniStringUtil::UniChar_strlen(lastText));
    CopyCut(text, out, size);
}

tbool TaviMeas::GetMeasFromDescription(twobyte& out, const eUniChar16* text, uint64_t length) {
    // Set before parsing, so each failing path leaves 1 in out.
    out = 1;
    std::u16string description;
    for (uint64_t i = 0; text && i < length && text[i]; ++i)
        description.push_back(char16_t(text[i]));
    if (description.empty()) return 0;
    std::u16string lookup = description.substr(1);
    // "#12" skips the region lookup and is parsed as the plain number 12. Other texts go to the
    // region lookup first, so "14" may name a measure whose raw number is not 14.
    if (description[0] != u'#') {
        twobyte region = 0;
        lookup = LookupText(description, region);
        twobyte shown = 0;
        if (TaviMeasNumberRegion::GetRawNumFromDescription(shown, reinterpret_cast<const eUniChar16*>(lookup.c_str()),
                                                           lookup.size(), region)) {
            out = shown;
            return 1;
        }
    }
    // Parses what LookupText left: if region 2 has no match for "2:14", this yields measure 14.
    const auto number = ParseDecimal(lookup);
    if (!number) return 0;
    out = *number;
    return 1;
}

twobyte TaviMeas::ScoreExprFlag(ufourbyte mask) {
    // Each bit is isolated and moved on its own: mask 0x82 has bits 7 and 1 set and gives 4 + 2 =
    // 6.
    return twobyte(((mask >> 6) & 1) | (((mask >> 1) & 1) << 1) | (((mask >> 7) & 1) << 2));
}
