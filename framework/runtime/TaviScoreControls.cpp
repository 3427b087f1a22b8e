// The dialog controls that show values of the score (positions in a measure, measures, documents).
// They need the score layer, so they live apart from the other controls and are linked only where
// they are used.
#include "host/functions.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"

#include <algorithm>
#include <vector>

namespace {

// Longest measure description shown, terminator included.
constexpr uint64_t kMeasureTextUnits = 256;
// Longest region description shown, terminator included.
constexpr uint64_t kRegionTextUnits = 1024;
// More open documents than any host session has; ends a walk that never does.
constexpr int kMaxDocuments = 0x7FFF;

} // namespace

// Positions.

void TaviEditTimeEDU::SetDisplayContext(int mode, twobyte measure, twobyte staff) {
    m_mode = mode;
    m_measure = measure;
    m_staff = staff;
}

void TaviEditTimeEDU::PutValueToControl(int edu) {
    if (m_mode == kEDU) {
        TaviEditNumber::PutValueToControl(edu);
        return;
    }
    if (m_mode != kBeats) return;
    // A plain load: a measure that is not there is no error here, it just shows nothing.
    TaviMeas measure(static_cast<utwobyte>(m_measure), 0);
    if (measure.Load()) SetValueFloat(measure.BeatValue(edu, m_staff));
}

int TaviEditTimeEDU::GetValueFromControl() const {
    if (m_mode == kEDU) return TaviEditNumber::GetValueFromControl();
    if (m_mode != kBeats) return 0;
    TaviMeas measure(static_cast<utwobyte>(m_measure), 0);
    return measure.Load() ? measure.DuraPosFromBeatValue(ValueFloat(), m_staff) : 0;
}

// Measures.

void TaviEditMeasText::PutValueToControl(int measure) {
    eUniChar16 text[kMeasureTextUnits];
    TaviMeas::Description(static_cast<twobyte>(measure), text, kMeasureTextUnits);
    SetValue_UTF16(text);
}

int TaviEditMeasText::GetValueFromControl() const {
    if (!HasItem()) return LastValue();
    return MeasureNamed(m_window, m_itemID).value_or(LastValue());
}

std::optional<twobyte> TaviEditMeasText::MeasureNamed(OpaqueCocoaWindow* window, twobyte item) {
    const uint64_t units = uint64_t(TaviUtil::ZEPH_GetDlgStringLength(window, item)) + 1;
    std::vector<eUniChar16> text(units, 0);
    FX_GetDlgString_UTF16(window, item, text.data(), static_cast<ufourbyte>(units), kHostInterfaceVersion);
    TaviMeas measure(0, 0);
    if (!measure.InitMeas(text.data(), units - 1)) return std::nullopt;
    return measure.MeasNum();
}

// Documents.

void TaviPopupDocList::InitializeDisplay(OpaqueCocoaWindow* window, int documentID, twobyte enable) {
    TaviPopupListInt<twobyte>::InitializeDisplay(window, 0, enable);
    PopulateDocumentList(static_cast<twobyte>(documentID));
}

void TaviPopupDocList::PopulateDocumentList(twobyte documentID) {
    m_dataValues.clear();
    ClearControl();
    TaviDoc document;
    for (int walked = 0; walked < kMaxDocuments && document.SetToNext(); ++walked) {
        TaviVarStringUtf16 description;
        document.DocumentDescription(description);
        AddItemToControl(description.GetText());
        m_dataValues.push_back(document.GetDocumentID());
    }
    if (m_dataValues.empty()) return;
    const auto found = std::find(m_dataValues.begin(), m_dataValues.end(), documentID);
    SetValue(found == m_dataValues.end() ? 1 : int(found - m_dataValues.begin()) + 1);
}

void TaviPopupDocList::RepopulateDocumentList() {
    PopulateDocumentList(DataValue(Value()));
}

// Measure-number regions.

void TaviPopupMeasNumRegionsList::ShowMeasNumRegions(twobyte measure, utwobyte fallback) {
    m_dataValues.clear();
    ClearControl();
    int holding = 0; // position of the first region that holds measure
    TaviMeasNumberRegion region(TaviEnigmaData::kNewRecord);
    region.InitNew(-1);
    while (region.LoadNext()) {
        std::vector<eUniChar16> description(kRegionTextUnits, 0);
        region.Description(description.data(), description.size());
        AddItemToControl(description.data());
        m_dataValues.push_back(region.RegionNumber());
        if (holding == 0 && region.Holds(measure)) holding = int(m_dataValues.size());
    }
    if (m_dataValues.empty()) return;
    const int wanted = holding != 0 ? holding : std::max<int>(fallback, 1);
    SetValue(std::min<int>(wanted, int(m_dataValues.size())));
}
