// Quorbit's window: the options shown and read back, the parenthesis links per document, the
// enabled states and the commands of its items.
#include "Quorbit.h"

#include "entries/TaviArticulation.h"
#include "host/articulations.h"
#include "host/functions.h"
#include "runtime/CocoaGlue.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Carries options between the configuration record and the window's controls, and handles events
// from opening to closing. Opening fills the controls and the working font, then lets the
// selection handler load the current document's links and refresh the enabled states. Commands
// mostly update one control's remembered value; CopyDialogToConfigData gathers them, and go, save
// and StoreOnClose call it before they use the options. The link numbers live in three places: the
// buttons, m_shownLeft and m_shownRight as last shown, and m_left and m_right, which are set when
// the window is read back.
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Units of the font description.
constexpr size_t kDescriptionUnits = 1024;

void EnableItem(OpaqueCocoaWindow* window, twobyte item, bool enable) {
    FX_EnableDlgItem(window, item, enable ? 1 : 0, kVersion);
}

// A disabled box shows unchecked; enabled again it shows the state it was last given.
void EnableKeepingState(TaviCheckBox& box, bool enable) {
    box.Enable(enable);
    // The 0 goes to the control alone. Reading back uses UserSelectedValue, so a ticked box that
    // is greyed out is still stored as ticked.
    box.PutValueToControl(enable ? box.UserSelectedValue() : 0);
}

// A typed number held to a 16-bit field instead of wrapping round.
int16_t Word(int value) {
    // For example 40000 becomes 32767 and -40000 becomes -32768; a bare cast would turn 40000 into
    // -25536.
    return int16_t(std::clamp<int>(value, INT16_MIN, INT16_MAX));
}

bool DocumentCurrent() {
    // Document number 0 means that no document is current.
    return FX_GetCurrentEnigmaDocument(kVersion) != 0;
}

} // namespace

// ---- Opening ----

tbool Quorbit::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const QuorbitConfig& config = Config();
    m_duration.InitializeDisplay(window, config.graceDuration, 1);
    // The popup starts at 0 and is then matched to the duration in the edit box. Afterwards the
    // kDuration and kDurationPopup commands keep the two in step.
    m_durationPopup.InitializeDisplay(window, 0, 1);
    m_durationPopup.SetToDataValue(config.graceDuration);
    m_alsoRestMains.InitializeDisplay(window, (config.restOptions & QuorbitConfig::kAlsoRestMains) ? 1 : 0, 1);
    // These are provisional: OnSelectionChanged below replaces them when the current document is
    // not the one seen last.
    m_shownLeft = m_left;
    m_shownRight = m_right;
    m_leftLink.InitializeDisplay(window, m_shownLeft, 1);
    m_rightLink.InitializeDisplay(window, m_shownRight, 1);
    m_leftChar.InitializeDisplay(window, 0, 1);
    m_leftChar.SetValue_UTF32(config.leftChar);
    m_rightChar.InitializeDisplay(window, 0, 1);
    m_rightChar.SetValue_UTF32(config.rightChar);
    for (TaviEditEVPUUnits* length : Lengths())
        length->InitializeDisplay(window, 0, 1);
    ShowLengths();
    m_clearNoteheads.InitializeDisplay(window, config.clearNoteheads ? 1 : 0, 1);
    m_clearNoteFlag.InitializeDisplay(window, config.clearNoteFlag ? 1 : 0, 1);
    m_repositionOnly.InitializeDisplay(window, config.repositionOnly ? 1 : 0, 1);
    m_placeMarker.InitializeDisplay(window, config.placeMarker ? 1 : 0, 1);
    // The font has to be ready before OnSelectionChanged, which looks m_fontName up in the current
    // document and, through EnableDisable, shows the font's description.
    SetUpWorkingFont();
    OnSelectionChanged(window);
    m_leftChar.OnSetFocus();
    StartTimer(window);
    return 1;
}

// The order must match the values array in ShowLengths, which pairs the two by index.
std::array<TaviEditEVPUUnits*, 6> Quorbit::Lengths() {
    return {&m_leftH, &m_leftV, &m_rightH, &m_rightV, &m_gap, &m_extraGap};
}

void Quorbit::ShowLengths() {
    const QuorbitConfig& config = Config();
    const int16_t values[] = {config.leftH, config.leftV, config.rightH, config.rightV, config.gap, config.extraGap};
    const auto lengths = Lengths();
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i]->SetValue(values[i]);
}

void Quorbit::SetUpWorkingFont() {
    const QuorbitConfig& config = Config();
    // The whole buffer is zeroed so that a name copied in below is terminated whatever its length.
    std::fill(std::begin(m_fontName), std::end(m_fontName), eUniChar16(0));
    m_font = TaviFont(0);
    m_font.size = config.fontSize;
    m_font.effects = config.fontEffects;
    // Font number zero is stored as a flag with an empty name, so its name is asked of the font
    // itself and not taken from the record.
    if (config.fontNumberZero) {
        m_font.Name(m_fontName);
        return;
    }
    // A stored name that cannot be converted counts as empty.
    const std::u16string name = TaviUniStringUtil::Utf8ToUtf16(m_config.FontName()).value_or(std::u16string());
    // One unit is kept back for the terminating zero, so a longer name is cut.
    const size_t units = std::min(name.size(), TaviDoc::kFontNameUnits - 1);
    std::copy_n(name.begin(), units, m_fontName);
    // Font numbers belong to a document, so the stored name has to be turned into the current
    // document's number.
    m_font.font = TaviDoc(FX_GetCurrentEnigmaDocument(kVersion)).FontNameToNum(m_fontName);
}

// ---- Following the host ----

void Quorbit::OnSelectionChanged(OpaqueCocoaWindow* window) {
    const twobyte document = twobyte(FX_GetCurrentEnigmaDocument(kVersion));
    // Links are read again only when another document has become current. A mere change of
    // selection must not overwrite links chosen in the window but not yet applied, and with no
    // document open the last ones stay on show.
    if (document != 0 && document != m_lastDocument) {
        m_lastDocument = document;
        // Definition numbers belong to one document: one without a record shows no links rather
        // than the numbers of the document seen before.
        m_shownLeft = 0;
        m_shownRight = 0;
        const unsigned long read = QuorbitDocStore::GetFromDoc(*this, &m_shownLeft, &m_shownRight, Config());
        m_leftLink.SetValue(m_shownLeft);
        m_rightLink.SetValue(m_shownRight);
        // Only a result above 4 fills the length boxes again from Config(), which the read was
        // also handed. At 4 or less the lengths typed so far stay as they are.
        if (read > 4) ShowLengths();
    }
    if (document != 0) {
        // The same font can have another number in another document, so it is looked up by name
        // again. If it comes out as 0, the name buffer takes the name of that font, which keeps
        // number and name in agreement.
        m_font.SetForNameInCurrentDocument(m_fontName);
        if (m_font.font == 0) m_font.Name(m_fontName);
    }
    EnableDisable(window);
}

void Quorbit::EnableDisable(OpaqueCocoaWindow* window) {
    const bool anyUnlinked = !m_leftLink.ValidValue() || !m_rightLink.ValidValue();
    // A linked side takes its mark from the articulation definition, so its character box is open
    // only while the side is unlinked.
    m_leftChar.Enable(!m_leftLink.ValidValue());
    m_rightChar.Enable(!m_rightLink.ValidValue());
    // The description stays empty when both sides are linked, which blanks the font text in the
    // window.
    eUniChar16 description[kDescriptionUnits] = {};
    if (anyUnlinked) m_font.GetFontDescription(m_fontName, description, fourbyte(kDescriptionUnits));
    FX_SetDlgString_UTF16(window, kFontText, description, kVersion);
    // Both clear options are out of reach while reposition-only is on; their remembered states
    // come back when it is turned off.
    const bool dressing = m_repositionOnly.UserSelectedValue() == 0;
    EnableKeepingState(m_clearNoteheads, dressing);
    EnableKeepingState(m_clearNoteFlag, dressing);
    EnableItem(window, kFontButton, anyUnlinked && DocumentCurrent());
    // The two regions are only there because the call fills them; its answer alone decides whether
    // go is available.
    EREGION selection{};
    EREGION whole{};
    EnableItem(window, kGo, GetWorkRegionFromCurrentSelection(&selection, &whole) != 0);
}

void Quorbit::OnUnitsChanged(OpaqueCocoaWindow*) {
    // The edits' texts are still in the old unit: show the lengths they last held.
    for (TaviEditEVPUUnits* length : Lengths())
        length->SetValue(length->LastValue());
}

// ---- Reading back ----

void Quorbit::CopyDialogToConfigData(OpaqueCocoaWindow*) {
    // OnCommandExecute refuses numbers out of range before it comes here, so the clamping in Word
    // matters only when this is reached by another path.
    QuorbitConfig& config = Config();
    config.graceDuration = Word(m_duration.Value());
    // Only the one bit is replaced; the other bits of the options word are carried over.
    config.restOptions = uint16_t((config.restOptions & ~QuorbitConfig::kAlsoRestMains) |
                                  (m_alsoRestMains.UserSelectedValue() ? QuorbitConfig::kAlsoRestMains : 0));
    // The links go into the object's members and not into the record, because their numbers mean
    // something only in one document.
    m_left = twobyte(m_leftLink.Value());
    config.leftChar = m_leftChar.Value_UTF32(config.leftChar);
    config.leftH = Word(m_leftH.Value());
    config.leftV = Word(m_leftV.Value());
    m_right = twobyte(m_rightLink.Value());
    config.rightChar = m_rightChar.Value_UTF32(config.rightChar);
    config.rightH = Word(m_rightH.Value());
    config.rightV = Word(m_rightV.Value());
    config.gap = Word(m_gap.Value());
    config.extraGap = Word(m_extraGap.Value());
    // The remembered states are read and not the controls, since a greyed box shows unchecked
    // whatever the user chose.
    config.clearNoteheads = int16_t(m_clearNoteheads.UserSelectedValue());
    config.clearNoteFlag = int16_t(m_clearNoteFlag.UserSelectedValue());
    config.repositionOnly = int16_t(m_repositionOnly.UserSelectedValue());
    config.placeMarker = int16_t(m_placeMarker.UserSelectedValue());
    // A non-zero font is stored by name, as its number would not hold in another document. Number
    // zero is stored as the flag, and its name is left empty.
    const bool numberZero = m_font.font == 0;
    config.fontNumberZero = numberZero ? 1 : 0;
    config.fontSize = m_font.size;
    config.fontEffects = m_font.effects;
    const std::string name =
        numberZero ? std::string()
                   : TaviUniStringUtil::Utf16ToUtf8(CocoaGlue_GetStringFromUTF16(m_fontName)).value_or("");
    m_config.SetFontName(name.c_str());
}

// ---- Commands ----

std::vector<TaviEditRange> Quorbit::EditRangesInUse(OpaqueCocoaWindow*) const {
    // The bounds are those Word clamps to, so a number within them is stored unchanged.
    std::vector<TaviEditRange> ranges{{kDuration, INT16_MIN, INT16_MAX}};
    for (const long length : {kLeftH, kLeftV, kRightH, kRightV, kGap, kExtraGap})
        ranges.push_back({length, INT16_MIN, INT16_MAX, true});
    return ranges;
}

tbool Quorbit::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // A number its options word cannot hold is refused before anything is stored or applied.
    if ((item == kGo || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kGo:
        CopyDialogToConfigData(window);
        OnGo(window, dismissed);
        break;
    case kClose:
        // Nothing is copied here: StoreOnClose does its own reading back.
        CloseFromButton(window, dismissed);
        break;
    case kDuration:
        if (m_duration.OnEditEvent()) m_durationPopup.SetToDataValue(twobyte(m_duration.Value()));
        break;
    case kDurationPopup:
        // At popup value 0 there is no duration to copy, so the number in the edit box is kept.
        if (m_durationPopup.OnEvent(Notification()) && m_durationPopup.Value() != 0)
            m_duration.SetValue(m_durationPopup.DataValue(m_durationPopup.Value()));
        break;
    case kLeftLink:
        // The answer is 1 only when the link changed, so a cancelled picker refreshes nothing.
        if (SelectArticulationMark(m_leftLink, m_shownLeft, m_leftChar)) EnableDisable(window);
        break;
    case kRightLink:
        if (SelectArticulationMark(m_rightLink, m_shownRight, m_rightChar)) EnableDisable(window);
        break;
    case kFontButton:
        OnSelectFont(window);
        break;
    case kLeftH:
    case kLeftV:
    case kRightH:
    case kRightV:
    case kGap:
    case kExtraGap:
        // Only remembered: a change of unit shows the typed length again.
        for (TaviEditEVPUUnits* length : Lengths())
            if (length->ItemID() == item) length->OnEditEvent();
        break;
    case kClearNoteheads:
    case kClearNoteFlag:
    case kPlaceMarker:
    case kAlsoRestMains:
        // SetValue makes the box object remember the state just clicked, which is what the reading
        // back asks for later.
        CheckBoxOf(item).SetValue(CheckBoxOf(item).GetValueFromControl());
        break;
    case kRepositionOnly:
        m_repositionOnly.SetValue(m_repositionOnly.GetValueFromControl());
        EnableDisable(window);
        break;
    case kSaveSettings:
        CopyDialogToConfigData(window);
        DoSaveSettingsDialog(window, 0, 0);
        break;
    default:
        break;
    }
    return 1;
}

void Quorbit::OnGo(OpaqueCocoaWindow* window, bool& dismissed) {
    // The run reports into a local flag, so dismissed can only be raised here and never cleared.
    bool closed = false;
    OnDoPlugIn(window, closed, 0, DoAllDocuments());
    if (closed) dismissed = true;
    // The window takes its links from m_left and m_right as they stand after the run; the enabled
    // states follow, because they depend on whether each side is linked.
    m_shownLeft = m_left;
    m_shownRight = m_right;
    m_leftLink.SetValue(m_shownLeft);
    m_rightLink.SetValue(m_shownRight);
    EnableDisable(window);
}

void Quorbit::StoreOnClose(OpaqueCocoaWindow* window) {
    // What was typed since the last go goes into the document's record and, when the window
    // closes, into the stored options.
    CopyDialogToConfigData(window);
    const twobyte current = twobyte(FX_GetCurrentEnigmaDocument(kVersion));
    if (current != 0) {
        const TaviDoc document(current);
        twobyte previous = 0;
        tbool stored = 0;
        // Without an edit of its own the record is not written: its change could not be undone.
        if (document.TryStartFinaleEdit(kDismissEditID, previous)) {
            twobyte record[6] = {};
            // With both sides unlinked and no record present, nothing is written, so the document
            // gains no empty record. If a record exists, the unlinking must be written, or the old
            // links would return at the next read.
            const bool keepNothing = !m_leftLink.ValidValue() && !m_rightLink.ValidValue() &&
                                     QuorbitDocStore::GetFromDoc(*this, record) == 0;
            stored = keepNothing ? 0
                                 : QuorbitDocStore::PutToDoc(*this, twobyte(m_leftLink.Value()),
                                                             twobyte(m_rightLink.Value()), Config());
            // The edit is kept only when the record was written; 0 ends it without a change.
            document.EndFinaleEdit(stored);
        }
        // The object goes with the window, and its pending error with it: show it now.
        if (!stored && pException) HandleException();
    }
}

// Toggles a link. A linked button is unlinked without a dialog, and shown keeps its number, so the
// picker next starts from it. Otherwise a definition is picked and must be fully manual before it
// is linked. Until that last test has passed, button, shown and character stay untouched, so every
// answer of 0 means that the link did not change.
tbool Quorbit::SelectArticulationMark(QuorbitLinkUnlinkButton& button, twobyte& shown, TaviEditUnicodeChar& character) {
    if (button.ValidValue()) {
        button.SetValue(0);
        return 1;
    }
    utwobyte chosen = utwobyte(shown);
    if (!TaviUtil::ZEPH_SelectArticulationDialog(m_window, &chosen, kPickerEditID)) return 0;
    TaviArticulationDefinition definition{chosen};
    if (!definition.Load()) {
        TaviAlert::AlertStrID(m_window, 0, kNotLoadedID);
        return 0;
    }
    if (!definition.IsFullyManual() && TaviAlert::AlertStrID(m_window, 4, kMakeManualQuestionID) == kAnswerYes) {
        const TaviDoc document = TaviDoc::Current();
        twobyte previous = 0;
        tbool committed = 0;
        if (document.TryStartFinaleEdit(kMakeManualEditID, previous)) {
            definition.MakeFullyManual();
            committed = definition.Commit();
            document.EndFinaleEdit(committed);
        }
        // The copy in hand says fully manual even when the document kept the old definition:
        // nothing is linked then, and the write's error is shown rather than left for the next apply.
        if (!committed) {
            HandleException();
            return 0;
        }
    }
    // Reached with a definition that is not fully manual when the user declined the conversion: it
    // is not linked.
    if (!definition.IsFullyManual()) return 0;
    shown = twobyte(chosen);
    button.SetValue(chosen);
    const uint16_t flags = definition.flags;
    // A mark drawn from a shape has no character to show, so the box gets 0.
    character.SetValue_UTF32((flags & kArticMainIsShape) ? 0 : eUniChar32(definition.mainChar));
    return 1;
}

void Quorbit::OnSelectFont(OpaqueCocoaWindow* window) {
    if (!DocumentCurrent()) return;
    const std::u16string title = QuorbitCharText(m_leftChar.Value_UTF32(Config().leftChar), false) + u" " +
                                 QuorbitCharText(m_rightChar.Value_UTF32(Config().rightChar), false);
    // The font dialog works on a copy, so cancelling leaves m_font and its name as they were.
    TaviFont chosen = m_font;
    if (!chosen.QueryUserForFont(window, reinterpret_cast<const eUniChar16*>(title.c_str()), 0, 0)) return;
    // The name must change together with the font: OnSelectionChanged finds the font by
    // m_fontName, and an old name there would bring the old font back.
    chosen.Name(m_fontName);
    m_font = chosen;
    OnSelectionChanged(window);
}

TaviCheckBox& Quorbit::CheckBoxOf(long item) {
    switch (item) {
    case kClearNoteheads:
        return m_clearNoteheads;
    case kClearNoteFlag:
        return m_clearNoteFlag;
    case kPlaceMarker:
        return m_placeMarker;
    // Stands for kAlsoRestMains, but any unknown item would land here too, so a new check box
    // needs its own case.
    default:
        return m_alsoRestMains;
    }
}
