// TaviRegion: descriptions of points and regions in words, for dialogs and messages.
#include "score/TaviRegion.h"

#include "entries/TaviLayer.h"
#include "host/functions.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Builds the words for a point or a whole region by joining localized strings with names and
// numbers read from the document. MusicPointDesc words one point, and both GetStartPointDesc and
// GetDesc build on it; GetDesc puts document, part, layer and list around the start and end
// points. Text grows in a std::u16string and is cut to the caller's buffer only at the end. Staff
// names, measure numbers and beats are read while a TaviDocSwitch makes the region's document
// current.
constexpr fourbyte kSlotsStringID = 20093;
constexpr fourbyte kSystemListStringID = 20094;
constexpr fourbyte kStaffSetStringID = 20095;
constexpr fourbyte kEndStringID = 20096;
constexpr fourbyte kBeatStringID = 20097;
constexpr fourbyte kMeasureStringID = 20098;
constexpr twobyte kStaffNameUnits = 511;
constexpr uint64_t kDocumentNameUnits = 256;
constexpr uint64_t kPointUnits = 1024;
constexpr utwobyte kFirstStaffSetList = 65500;

// Null gives an empty string, so results of lookups can be appended without a test.
std::u16string Units(const eUniChar16* text) {
    return text ? std::u16string(text, text + TaviUniStringUtil::UniChar_strlen(text)) : std::u16string();
}

std::u16string Localized(fourbyte id) {
    eUniChar16 text[256];
    return Units(TaviUtil::ZEPH_GetUtf16StringFromID(text, 256, id));
}

// The result is a copy because the formatted text belongs to a local that ends with this call.
template <typename... Args> std::u16string Formatted(fourbyte id, const Args&... args) {
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(id, args...);
    return Units(text.GetText());
}

// Widens char by char, which is right only for plain ASCII such as the digits from BeatText.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A beat value with up to four decimals, without trailing zeros or a trailing point.
std::u16string BeatText(double beat) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.4f", beat);
    std::string result = text;
    // Trimming needs a point, or the zeros of a whole number could go too: 2.5000 becomes 2.5, and
    // 3.0000 first becomes "3." and then 3.
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.') result.pop_back();
    }
    return Ascii(result);
}

// The size counts UTF-16 units including the terminator: with size 5, "Measure" is stored as
// "Meas" and a zero. A null buffer or size 0 is left untouched.
void CopyCut(const std::u16string& text, eUniChar16* out, uint64_t size) {
    if (!out || size == 0) return;
    const uint64_t length = std::min<uint64_t>(text.size(), size - 1);
    std::copy_n(text.begin(), length, out);
    out[length] = 0;
}

} // namespace

void TaviRegion::MusicPointDesc(eUniChar16* buffer, uint64_t size, const EMUSICPOINT& point, twobyte withStaff) const {
    std::u16string text;
    // The slot is looked up in the point's own list; a slot without a staff gives 0 and the name
    // is left out.
    const twobyte staff = withStaff ? SlotToInst(point.slot, point.iuList) : 0;
    if (staff != 0) {
        const TaviDocSwitch current(*this);
        eUniChar16 name[kStaffNameUnits];
        TaviStaff(utwobyte(staff), point.meas, point.pos).GetName(name, kStaffNameUnits, 1, 0);
        text = Units(name) + u" ";
    }
    eUniChar16 number[kPointUnits];
    {
        const TaviDocSwitch current(*this);
        TaviMeas::Description(point.meas, number, kPointUnits);
    }
    text += Localized(kMeasureStringID) + u" " + Units(number);
    // The end marker is tested first so that it is worded as the end and never converted to a
    // beat. Position 0 adds nothing: the measure alone describes its start.
    if (point.pos == kEndOfMeasure) {
        text += u" " + Localized(kEndStringID);
    } else if (point.pos > 0) {
        const TaviDocSwitch current(*this);
        TaviMeas measure(utwobyte(point.meas), 0);
        measure.Load();
        text += u" " + Localized(kBeatStringID) + u" " + BeatText(measure.BeatValue(point.pos, 0));
    }
    CopyCut(text, buffer, size);
}

void TaviRegion::GetStartPointDesc(TaviVarStringUtf16& text, twobyte withStaff) const {
    eUniChar16 description[kPointUnits];
    MusicPointDesc(description, kPointUnits, start, withStaff);
    text.Cpy(description);
}

void TaviRegion::GetDesc(eUniChar16* buffer, uint64_t size, twobyte withPart) const {
    const TaviDocSwitch current(*this);
    eUniChar16 name[kDocumentNameUnits];
    std::u16string text = Units(DocumentDescription(name, kDocumentNameUnits, nullptr, 1));
    const twobyte part = FX_GetCurrentPartID(kHostInterfaceVersion);
    // The part name is added only for a part ID above 0 whose record loads.
    if (withPart && part > 0) {
        TaviPartView view(part);
        if (view.Load()) text += u" - " + Units(view.Name(0).GetText());
    }
    if (!text.empty()) text += u" ";
    if (IsSingleLayer()) text += Units(TaviLayer(SingleLayer()).Description().GetText()) + u": ";
    // The absolute difference lets the slots come in either order: 3 to 5 and 5 to 3 both count 3.
    const int slots = std::abs(end.slot - start.slot) + 1;
    eUniChar16 point[kPointUnits];
    MusicPointDesc(point, kPointUnits, start, 1);
    text += Units(point) + u" - ";
    // The end repeats the staff name only when the region spans several slots. The point buffer
    // can be reused because the start text is already appended.
    MusicPointDesc(point, kPointUnits, end, slots > 1 ? 1 : 0);
    text += Units(point);
    if (start.iuList != 0) {
        text += u" [";
        // Lists from 65500 up are numbered from 1 as staff sets: 65500 is shown as 1 and 65502 as
        // 3.
        text += start.iuList < kFirstStaffSetList
                    ? Formatted(kSystemListStringID, slots)
                    : Formatted(kStaffSetStringID, int(start.iuList) - (kFirstStaffSetList - 1), slots);
        if (slots > 1) text += u" " + Formatted(kSlotsStringID, slots);
        text += u"]";
    }
    CopyCut(text, buffer, size);
}
