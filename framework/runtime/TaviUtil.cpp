/*
 * Answers questions about the current host document and its front window, and wraps host dialogs,
 * localized strings, bundle paths, key state and number conversion for the rest of the framework.
 * The window queries go through one loader that owns and releases the URL the host hands over,
 * while the staff-list queries read the start of the whole-document region. Measurement unit and
 * layout switching work on freshly loaded general preferences, so no setting is cached here. Most
 * failures come back as a neutral value such as 0, -1 or an empty text rather than as an error.
 */
#include "runtime/TaviUtil.h"

#include "host/functions.h"
#include "platform/bundle.h"
#include "platform/keys.h"
#include "platform/url.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/CocoaGlue.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviDoc.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The front window's information; false when the host gives none. The URL the host hands over
// is released at once: nothing here reads it.
bool LoadWindowInfo(EWINDOWINFO& info) {
    // Zeroed first so that path.url is null, not indeterminate, if the host fills nothing in: the
    // release below runs whether or not the call succeeded. The pointer is then cleared so that no
    // caller can use the released URL.
    info = EWINDOWINFO{};
    const bool loaded = FX_GetCurrentWindowInfo(&info, kHostInterfaceVersion);
    platform::UrlRelease(static_cast<platform::Url*>(info.path.url));
    info.path.url = nullptr;
    return loaded;
}

// The answer of ZEPH_GetDocRegion is dropped on purpose: it tells whether something is selected,
// not whether the region was filled. The region starts zeroed, so a host that writes nothing
// yields zeros.
EREGION WholeDocumentRegion() {
    EREGION region{};
    TaviUtil::ZEPH_GetDocRegion(region);
    return region;
}

} // namespace

twobyte TaviUtil::ZEPH_GetPageView() {
    EWINDOWINFO info;
    return LoadWindowInfo(info) ? info.pageView : 0;
}

twobyte TaviUtil::ZEPH_GetCurrentViewPctg() {
    EWINDOWINFO info;
    return LoadWindowInfo(info) ? info.viewPercent : -1;
}

twobyte TaviUtil::ZEPH_GetCurrentPage() {
    // Tested before the window is asked, so that having no document answers 0 and not the -1 of
    // missing window information.
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return 0;
    EWINDOWINFO info;
    if (!LoadWindowInfo(info)) return -1;
    return info.pageView ? info.currentPage : 0;
}

tbool TaviUtil::ZEPH_GetDocRegion(EREGION& region) {
    EREGION selection{};
    return FX_GetCurERegions(&selection, &region, kHostInterfaceVersion);
}

utwobyte TaviUtil::ZEPH_GetCurrentIUListForDoc() {
    return WholeDocumentRegion().start.iuList;
}

twobyte TaviUtil::ZEPH_GetCurrentHolmar() {
    // Staff set n is shown as list 65500 + n - 1, that is -36 + n - 1 as a signed value.
    const auto list = static_cast<twobyte>(ZEPH_GetCurrentIUListForDoc());
    // List 65500 is -36 and gives 1; list 65507 is -29 and gives 8. Ids outside that range are
    // ordinary lists and give 0.
    return list >= -36 && list <= -29 ? static_cast<twobyte>(list + 37) : 0;
}

OpaqueCocoaWindow* TaviUtil::ZEPH_GetDocumentWindow() {
    return FX_GetCurrentWindow(kHostInterfaceVersion);
}

// The picker runs between TryStartFinaleEdit and EndFinaleEdit, and the two must stay paired: the
// early return is taken only when no edit was started. category is used for kind 5 alone, which is
// why the articulation and shape forms can pass null.
tbool TaviUtil::ZEPH_SelectionDialog(OpaqueCocoaWindow* window, twobyte kind, utwobyte* id, twobyte* category,
                                     fourbyte undoStringID) {
    const TaviDoc document = TaviDoc::Current();
    twobyte previous = 0;
    // Without the edit a definition made in the picker could not be undone: no picker then.
    if (!document.TryStartFinaleEdit(undoStringID, previous)) {
        Tavi::HandleException();
        return 0;
    }
    const tbool result = kind == 5 ? FX_SelectExpressionDialog(window, id, category, kHostInterfaceVersion)
                                   : FX_SelectionDialog(window, kind, id, kHostInterfaceVersion);
    // Definitions the user created in the picker stay, whatever was chosen.
    document.EndFinaleEdit(1);
    return result;
}

tbool TaviUtil::ZEPH_SelectExpressionDialog(OpaqueCocoaWindow* window, utwobyte* id, twobyte* category,
                                            fourbyte undoStringID) {
    return ZEPH_SelectionDialog(window, 5, id, category, undoStringID);
}

tbool TaviUtil::ZEPH_SelectArticulationDialog(OpaqueCocoaWindow* window, utwobyte* id, fourbyte undoStringID) {
    return ZEPH_SelectionDialog(window, 1, id, nullptr, undoStringID);
}

tbool TaviUtil::ZEPH_SelectShapeDialog(OpaqueCocoaWindow* window, utwobyte* id, fourbyte undoStringID) {
    return ZEPH_SelectionDialog(window, 3, id, nullptr, undoStringID);
}

// Measurement units.

twobyte TaviUtil::ZEPH_GetCurrentMeasUnits() {
    // Without a document there are no general options to ask the host for.
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return 0;
    TaviGeneralPrefs prefs;
    if (!prefs.Load()) return 0;
    return prefs.measurementUnit;
}

twobyte TaviUtil::ZEPH_GetCurrentMeasUnitsStrID() {
    constexpr twobyte kFirstUnit = 1, kLastUnit = 6, kNamesAbove = 20092;
    const twobyte unit = ZEPH_GetCurrentMeasUnits();
    if (unit < kFirstUnit || unit > kLastUnit) return 0;
    // The name ids run downward as the unit number rises: unit 1 gives 20091 and unit 6 gives
    // 20086.
    return twobyte(kNamesAbove - unit);
}

double TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(fourbyte evpu) {
    // EVPU in one unit, by unit number (288 to the inch: a point is 4, a pica 48); 0 leaves the
    // value in EVPU.
    static constexpr double kEVPUPerUnit[] = {0, 0, 288, 114, 4, 48, 24};
    const twobyte unit = ZEPH_GetCurrentMeasUnits();
    // The sign is tested before the table is indexed, and a 0 entry means no conversion, which
    // also keeps the division below from dividing by zero. With inches (unit 2), 144 EVPU gives
    // 0.5.
    if (unit < 0 || unit >= twobyte(std::size(kEVPUPerUnit)) || kEVPUPerUnit[unit] == 0) return evpu;
    return evpu / kEVPUPerUnit[unit];
}

std::string TaviUtil::ZEPH_NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string shown = text;
    if (shown.find('.') == std::string::npos) return shown; // not finite
    // The point found above stops this loop, so zeros of the whole part survive: 100.0000 becomes
    // "100." and then "100". A tiny negative such as -0.00001 is printed as "-0.0000", shrinks to
    // "-0" and is shown as "0".
    while (shown.back() == '0')
        shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown == "-0" ? "0" : shown;
}

// With firstCharacter 'A', base 26 and zeroBased 0, 'A' gives 1 and 'Z' gives 26. digit is written
// even when the answer is 0, so callers must test the answer before using it.
tbool TaviUtil::ZEPH_EffectiveDigit(fourbyte& digit, ufourbyte character, ufourbyte base, ufourbyte firstCharacter,
                                    twobyte zeroBased) {
    // Unsigned arithmetic: a character below firstCharacter wraps to a value no base reaches.
    const ufourbyte offset = character - firstCharacter;
    digit = static_cast<fourbyte>(offset);
    if (offset >= base) return 0;
    if (!zeroBased) ++digit;
    return 1;
}

namespace {

bool IsHighSurrogate(eUniChar16 unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(eUniChar16 unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Largest magnitude a 32-bit value can take (that of -2^31).
constexpr uint64_t kMaxMagnitude = uint64_t{1} << 31;

// Adds digit x weight to the magnitude; false when the magnitude leaves 32 bits. A weight that
// has left 32 bits (tooHeavy) only matters once a digit other than 0 meets it.
bool AddDigit(uint64_t& magnitude, uint64_t digit, uint64_t weight, bool tooHeavy) {
    // Zero is accepted before the weight is looked at, so any number of leading zeros is allowed.
    if (digit == 0) return true;
    uint64_t term;
    if (tooHeavy || __builtin_mul_overflow(digit, weight, &term)) return false;
    magnitude += term;
    return magnitude <= kMaxMagnitude;
}

} // namespace

// Works from the last character to the first, adding digit x weight and multiplying the weight by
// base after each digit. "-12" in base 10 from '0', zero based, adds 2 x 1 and 1 x 10, then the
// sign makes it -12. length counts 16-bit units and must not run past the text, because the loop
// does not stop at a terminator. value stays 0 on every failure.
tbool TaviUtil::ZEPH_ConvertChar2Bin(fourbyte& value, const eUniChar16* text, uint64_t length, ufourbyte base,
                                     ufourbyte firstCharacter, twobyte zeroBased) {
    value = 0;
    if (!text || !text[0]) return 0;
    uint64_t magnitude = 0;
    uint64_t weight = 1;
    bool tooHeavy = false;
    bool negative = false;
    for (uint64_t i = length; i-- > 0;) {
        ufourbyte character = text[i];
        if (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) {
            character = TaviUniStringUtil::UniChar_Utf32encode(text + i - 1);
            // Steps over the high unit as well, since the pair counts as one character and one
            // digit position.
            --i;
        } else if (IsLowSurrogate(text[i]) || IsHighSurrogate(text[i]) || character == '+') {
            // Skipped characters leave the weight alone, so they take up no digit position.
            continue;
        }
        // Tested before the digit lookup, so '-' is a sign wherever it stands and cannot serve as
        // a digit, even when the digit range would include it.
        if (character == '-') {
            negative = !negative;
            continue;
        }
        fourbyte digit;
        if (!ZEPH_EffectiveDigit(digit, character, base, firstCharacter, zeroBased)) return 0;
        if (!AddDigit(magnitude, static_cast<ufourbyte>(digit), weight, tooHeavy)) return 0;
        // Once set, tooHeavy stays set and the weight is no longer updated or used. In base 10 the
        // weight passes the limit at 10^10, so an eleventh digit from the right is accepted only
        // when it is 0.
        tooHeavy = tooHeavy || __builtin_mul_overflow(weight, uint64_t{base}, &weight) || weight > kMaxMagnitude;
    }
    // A magnitude of 2^31 fits only as a negative value. The negation below is done in 64 bits
    // because +2^31 does not exist in 32.
    if (!negative && magnitude == kMaxMagnitude) return 0;
    value = negative ? static_cast<fourbyte>(-static_cast<int64_t>(magnitude)) : static_cast<fourbyte>(magnitude);
    return 1;
}

namespace {

// The path of the bundle folder that holds this code; empty when the code is not in a bundle.
std::string OwnBundlePath() {
    // The function's own address identifies the binary that contains this code, which need not be
    // the host's main executable. "/P/X.bundle/Contents/MacOS/X" is cut to "/P/X.bundle".
    std::string path = platform::ExecutablePathForAddress(reinterpret_cast<const void*>(&OwnBundlePath));
    const size_t contents = path.find("/Contents/MacOS/");
    if (contents == std::string::npos) return {};
    path.resize(contents);
    return path;
}

// A null out or a count of 0 leaves the buffer untouched; an empty path is still passed on.
void CopyPath(const std::string& path, eUniChar16* out, uint64_t count) {
    if (!out || count == 0) return;
    CocoaGlue_GetUTF16FromString(TaviUniStringUtil::CFString_encode(path.c_str(), 0), out, count);
}

} // namespace

void TaviUtil::ZEPH_GetExecutonFilePath(eUniChar16* out, uint64_t count) {
    CopyPath(OwnBundlePath(), out, count);
}

void TaviUtil::ZEPH_GetExecutonFolder(eUniChar16* out, uint64_t count) {
    std::string path = OwnBundlePath();
    const size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash);
    CopyPath(path, out, count);
}

tbool TaviUtil::ZEPH_LoadURL(OpaqueCocoaWindow*, const char* url) {
    return CocoaGlue_LoadURL(url);
}

tbool TaviUtil::ZEPH_SaveAsDialog(const eUniChar16* fileName, const eUniChar16* fileType, fourbyte titleID,
                                  const eUniChar16* folder, eUniChar16* out, uint64_t count) {
    std::u16string title;
    if (titleID != 0) {
        const std::string version = kTaviVersionText;
        // The version text is widened byte by byte, which is right only for ASCII. title must
        // outlive the dialog call below, which receives a pointer into it.
        title = CocoaGlue_GetLocalizedStringFromID(static_cast<uint32_t>(titleID)) + u" " +
                std::u16string(version.begin(), version.end());
    }
    return CocoaGlue_SaveAsDialog(fileName, fileType, reinterpret_cast<const eUniChar16*>(title.c_str()), folder, out,
                                  count);
}

// When the prefix does not match, the answer is 0 but out still holds the text that was read, so
// callers must go by the answer and not by an empty out.
tbool TaviUtil::ZEPH_GetStringFromURL(char* out, uint64_t size, const char* url, const char* prefix) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!CocoaGlue_GetStringFromURL(out, size, url)) return 0;
    if (!prefix) return 1;
    const size_t length = std::strlen(prefix);
    if (std::strncmp(out, prefix, length) != 0) return 0;
    // Source and destination overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(out, out + length, std::strlen(out + length) + 1);
    return 1;
}

twobyte TaviUtil::ZEPH_NativeMessageBox(OpaqueCocoaWindow* window, utwobyte type, const eUniChar16* text) {
    return FX_AlertMessage_UTF16(window, static_cast<twobyte>(type), 0, text, kHostInterfaceVersion);
}

twobyte TaviUtil::ZEPH_NativeMessageBox(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID) {
    eUniChar16 text[4096];
    ZEPH_GetUtf16StringFromID(text, sizeof text / sizeof text[0], stringID);
    return ZEPH_NativeMessageBox(window, type, text);
}

// The top byte of version is the major number and the next four bits the minor one. 0x11000000 is
// 17 + 1995, "Finale 2012"; 0x1A100000 gives "Finale (v26.1)". The limits are tested in ascending
// order, so each branch relies on the earlier ones having failed.
void TaviUtil::ZEPH_FinaleDescription(ufourbyte version, char* out, uint64_t size) {
    if (!out || size == 0) return;
    const long major = static_cast<long>(version >> 24);
    const int minor = static_cast<int>((version >> 20) & 0xF);
    if (version < 0x12000000)
        std::snprintf(out, size, "Finale %d", static_cast<int>(major) + 1995);
    else if (version < 0x12050000)
        std::snprintf(out, size, "Finale 2014");
    else if (version < 0x19000000)
        std::snprintf(out, size, "Finale 2014.5");
    else if (minor != 0)
        std::snprintf(out, size, "Finale (v%ld.%d)", major, minor);
    else
        std::snprintf(out, size, "Finale (v%ld)", major);
}

// Null means only that there was no buffer to write to; a failed lookup still answers dst.
char* TaviUtil::ZEPH_GetStringFromID(char* dst, uint64_t size, fourbyte id) {
    if (!dst || size == 0) return nullptr;
    dst[0] = 0;
    CocoaGlue_GetLocalizedUtf8StringFromID(dst, size, id);
    return dst;
}

eUniChar16* TaviUtil::ZEPH_GetUtf16StringFromID(eUniChar16* dst, uint64_t size, fourbyte id) {
    if (!dst || size == 0) return nullptr;
    dst[0] = 0;
    CocoaGlue_GetLocalizedUtf16StringFromID(dst, size, id);
    return dst;
}

void TaviUtil::ZEPH_RaiseAppError(const char* where, const char* text) {
    TaviAppError(where, text).Raise();
}

tbool TaviUtil::ZEPH_ShiftState() {
    return CocoaGlue_ShiftState();
}

tbool TaviUtil::ZEPH_OptionState() {
    return CocoaGlue_OptionState();
}

tbool TaviUtil::ZEPH_ShiftStateRealtime() {
    return platform::keys::KeyDownRealtime(platform::keys::kShiftKeyCode) ? 1 : 0;
}

tbool TaviUtil::ZEPH_OptionStateRealtime() {
    return platform::keys::KeyDownRealtime(platform::keys::kOptionKeyCode) ? 1 : 0;
}

// The answer can be passed back later as mode to restore the earlier setting. A 0 may also mean
// that the preferences did not load.
twobyte TaviUtil::ZEPH_DoAutoUpdateLayout(twobyte mode) {
    TaviGeneralPrefs prefs;
    if (!prefs.Load()) return 0;
    const twobyte previous = prefs.autoUpdateLayout;
    const twobyte wanted = mode != 0;
    // A negative mode also yields wanted 1, so the sign must be tested here before anything is
    // stored.
    if (mode < 0 || previous == wanted) return previous;
    prefs.autoUpdateLayout = wanted;
    prefs.Commit();
    // The host stops laying out after each change: the layout is brought up to date once now.
    if (mode == 0) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return previous;
}
