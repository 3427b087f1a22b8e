// The system layout and baselines copy window, and the controls and the base it shares with the
// page layout copy window.
#include "OmbricCopySysLayout.h"

#include "Ombric.h"

#include "host/functions.h"
#include "markings/TaviBaseline.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviSafeFormat.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPage.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <string>

namespace {

// Shown when the source range starts at system 0, which is what ProposePreviousSystem sets when no
// system comes before the target.
constexpr fourbyte kNoSourceSystemAlertID = 21408;
constexpr fourbyte kTargetTooShortAlertID = 21432;
// Part lists of the popups: the score first, no special entries.
constexpr utwobyte kScoreFirst = 1;
// Range kinds of the radio group.
constexpr fourbyte kRangeAll = 0;
// The controls, Read and ProposePreviousSystem share these values, and they are also what the
// statics store as range type.
constexpr fourbyte kRangeOne = 1;
constexpr fourbyte kRangeSpan = 2;

// Whether document is still open: the host's next document after the id below it is itself.
bool IsOpen(twobyte document) {
    // For document 3 the host is asked what follows 2: the answer is 3 while it is open and
    // something else once it is closed. Ids below 1 are turned down first.
    return document >= 1 && FX_GetNextEnigmaDocument(twobyte(document - 1), kHostInterfaceVersion) == document;
}

// The edit held to 1 .. last (when last is not 0).
void HoldTo(TaviEditNumber& edit, twobyte last) {
    // Only a value above last is changed. A 0 has to survive here, because the proposed source
    // system 0 must reach DoPlugIn to raise its alert. A last of 0 means the view has no units,
    // and the box is left alone.
    if (last != 0 && edit.GetValueFromControl() > last) edit.SetValue(last);
}

// "%d - %d" of 1 and last.
std::u16string ExtentText(twobyte last) {
    // The text holds only digits, spaces and a hyphen, so widening it character by character is
    // exact. For an empty view it reads "1 - 0".
    const std::string text = "1 - " + std::to_string(last);
    return std::u16string(text.begin(), text.end());
}

} // namespace

// ---- The shared controls ----

void OmbricLayoutCopyControls::ReplaceClosedDocuments(Choices& choices) {
    // Each side is checked by itself. Document and part are replaced together, since a part id
    // kept from a closed document would say nothing about the current one.
    const twobyte current = TaviDoc::Current().GetDocumentID();
    const twobyte part = FX_GetCurrentPartID(kHostInterfaceVersion);
    if (!IsOpen(choices.fromDoc)) {
        choices.fromDoc = current;
        choices.fromPartID = part;
    }
    if (!IsOpen(choices.toDoc)) {
        choices.toDoc = current;
        choices.toPartID = part;
    }
}

// Passing document and part as one view ties the part to the document whose parts are listed.
void OmbricLayoutCopyControls::FillViews(TaviPopupPartList& popup, OpaqueCocoaWindow* window, twobyte document,
                                         twobyte part) {
    popup.InitializeDisplay(window, TaviPartView(TaviDoc(document), part), 1, kScoreFirst);
}

// Both part popups are filled here with the stored parts, and the shown document ids are noted at
// once. Without those ids the two calls at the end would take the documents for changed and
// replace the stored parts by the current ones. Those calls also need m_window and the number
// boxes set up, as they clamp the numbers and write the extent text.
void OmbricLayoutCopyControls::Initialize(OpaqueCocoaWindow* window, const Choices& choices) {
    m_window = window;
    m_fromDoc.InitializeDisplay(window, choices.fromDoc, 1);
    FillViews(m_fromPart, window, choices.fromDoc, choices.fromPartID);
    m_shownFromDoc = choices.fromDoc;
    m_toDoc.InitializeDisplay(window, choices.toDoc, 1);
    FillViews(m_toPart, window, choices.toDoc, choices.toPartID);
    m_shownToDoc = choices.toDoc;
    m_range.InitializeDisplay(window, int(choices.rangeType), 1);
    m_extent.InitializeDisplay(window, 0, 1);
    // The single number and the start of the span both begin with choices.from; Read later takes
    // the one that the radio group selects.
    m_one.InitializeDisplay(window, choices.from, 1);
    m_first.InitializeDisplay(window, choices.from, 1);
    m_last.InitializeDisplay(window, choices.to, 1);
    m_startingAt.InitializeDisplay(window, choices.startingAt, 1);
    m_replicate.InitializeDisplay(window, choices.replicate, 1);
    m_count.InitializeDisplay(window, choices.numReplications, choices.replicate);
    m_count.LinkCheckBox(&m_replicate, 0);
    AfterFromMenuChange();
    AfterToMenuChange();
}

// Built from the popups as they stand, not from the stored choices, so limits and extent follow a
// selection before it is applied.
TaviStaffView OmbricLayoutCopyControls::SourceView() const {
    return TaviStaffView(TaviDoc(m_fromDoc.DataValue(m_fromDoc.Value())), m_fromPart.DataValue(m_fromPart.Value()));
}

TaviStaffView OmbricLayoutCopyControls::TargetView() const {
    return TaviStaffView(TaviDoc(m_toDoc.DataValue(m_toDoc.Value())), m_toPart.DataValue(m_toPart.Value()));
}

void OmbricLayoutCopyControls::AfterFromMenuChange() {
    const twobyte document = m_fromDoc.DataValue(m_fromDoc.Value());
    // The part list is refilled only when the document itself changed. After a change of part
    // alone, a refill would throw away the part just picked.
    if (document != m_shownFromDoc) {
        FillViews(m_fromPart, m_window, document, TaviPartView::CurrPartForDoc(document).GetPartID());
        m_shownFromDoc = document;
    }
    // Numbers past the end of the new view are lowered to its last unit: a span of 10 to 12
    // becomes 8 to 8 in a view of 8. A view with no units gets 1 and 0, a span of length 0.
    const twobyte last = m_lastUnitOf(SourceView());
    if (last != 0) {
        for (TaviEditNumber* edit : {&m_one, &m_first, &m_last})
            HoldTo(*edit, last);
    } else {
        m_one.SetValue(1);
        m_first.SetValue(1);
        m_last.SetValue(0);
    }
    const std::u16string extent = ExtentText(last);
    m_extent.SetValue_UTF16(reinterpret_cast<const eUniChar16*>(extent.c_str()));
}

// The target side has one number to hold, the starting unit. When the target has no units the
// number stays, and CopyOntoTarget turns down a start of 1 or more.
void OmbricLayoutCopyControls::AfterToMenuChange() {
    const twobyte document = m_toDoc.DataValue(m_toDoc.Value());
    if (document != m_shownToDoc) {
        FillViews(m_toPart, m_window, document, TaviPartView::CurrPartForDoc(document).GetPartID());
        m_shownToDoc = document;
    }
    HoldTo(m_startingAt, m_lastUnitOf(TargetView()));
}

// Only the two document lists are renewed. The caller must run both menu-change methods
// afterwards, so that parts, limits and extent match what the lists now select.
void OmbricLayoutCopyControls::RepopulateDocuments() {
    m_fromDoc.RepopulateDocumentList();
    m_toDoc.RepopulateDocumentList();
}

// Two views of the same document do not count as different, whatever their parts.
bool OmbricLayoutCopyControls::DocumentsDiffer() const {
    return m_fromDoc.DataValue(m_fromDoc.Value()) != m_toDoc.DataValue(m_toDoc.Value());
}

// With all units chosen the focus goes to the single-number box as well.
void OmbricLayoutCopyControls::FocusRange() {
    if (m_range.Value() == kRangeSpan)
        m_first.OnSetFocus();
    else
        m_one.OnSetFocus();
}

// Returns true when the item belongs to these controls. The two flags are written only by the
// popup cases, so the caller has to set them to false first. Reacting to a change is left to the
// caller, which has controls of its own to update.
bool OmbricLayoutCopyControls::OnCommand(long item, long notification, bool& fromChanged, bool& toChanged) {
    switch (item) {
    case kFromDocItem:
        fromChanged = m_fromDoc.OnEvent(notification) != 0;
        return true;
    case kFromPartItem:
        fromChanged = m_fromPart.OnEvent(notification) != 0;
        return true;
    case kToDocItem:
        toChanged = m_toDoc.OnEvent(notification) != 0;
        return true;
    case kToPartItem:
        toChanged = m_toPart.OnEvent(notification) != 0;
        return true;
    case kAllItem:
    case kOneItem:
    case kRangeItem:
        m_range.OnButtonHit(twobyte(item));
        return true;
    case kOneNumberItem:
        // Editing a number also selects the range kind it belongs to, so that Read will use that
        // number.
        if (m_one.OnEditEvent()) m_range.SetValue(kRangeOne);
        return true;
    case kFirstNumberItem:
        if (m_first.OnEditEvent()) m_range.SetValue(kRangeSpan);
        return true;
    case kLastNumberItem:
        if (m_last.OnEditEvent()) m_range.SetValue(kRangeSpan);
        return true;
    case kReplicateItem:
        m_count.OnCheckboxClick();
        m_count.Enable(twobyte(m_replicate.GetValueFromControl() != 0));
        return true;
    case kCountItem:
        m_count.OnEditEvent();
        return true;
    default:
        return false;
    }
}

void OmbricLayoutCopyControls::Read(Choices& choices) const {
    choices.fromDoc = m_fromDoc.DataValue(m_fromDoc.Value());
    choices.fromPartID = m_fromPart.DataValue(m_fromPart.Value());
    choices.toDoc = m_toDoc.DataValue(m_toDoc.Value());
    choices.toPartID = m_toPart.DataValue(m_toPart.Value());
    // No button on counts as all units.
    choices.rangeType = std::max<fourbyte>(m_range.Value(), kRangeAll);
    // Afterwards from and to are set for every range kind. A single unit gives both the same
    // number; all units give 1 to the last one of the source view, or 1 to 0 when it has none. A
    // span is taken as typed, so it may run backwards, and the copying code has to expect that.
    if (choices.rangeType == kRangeOne) {
        choices.from = choices.to = twobyte(m_one.GetValueFromControl());
    } else if (choices.rangeType == kRangeSpan) {
        choices.from = twobyte(m_first.GetValueFromControl());
        choices.to = twobyte(m_last.GetValueFromControl());
    } else {
        choices.from = 1;
        choices.to = m_lastUnitOf(SourceView());
    }
    choices.startingAt = twobyte(m_startingAt.GetValueFromControl());
    choices.replicate = twobyte(m_replicate.GetValueFromControl() != 0);
    choices.numReplications = twobyte(m_count.GetValueFromControl());
}

std::vector<TaviEditRange> OmbricLayoutCopyControls::RangesInUse() const {
    // Lists just the boxes whose numbers will count, so a leftover in an unused box does not block
    // the apply. The limits are those of twobyte, to which Read narrows the values: 40000 would
    // turn into -25536.
    std::vector<TaviEditRange> ranges;
    const auto word = [&ranges](long item) { ranges.push_back({item, INT16_MIN, INT16_MAX}); };
    if (m_range.Value() == kRangeOne) word(kOneNumberItem);
    if (m_range.Value() == kRangeSpan) {
        word(kFirstNumberItem);
        word(kLastNumberItem);
    }
    word(kStartingAtItem);
    if (m_replicate.GetValueFromControl() != 0) word(kCountItem);
    return ranges;
}

// ---- The base of both windows ----

OmbricLayoutCopyDlg::OmbricLayoutCopyDlg(Ombric& owner, twobyte resourceID, const eUniChar16* name,
                                         const eUniChar16* undoText, twobyte titleFlag,
                                         OmbricLayoutCopyControls::LastUnitOf lastUnitOf, MatchItems match)
    : OmbricModelessDialog(owner, resourceID, name, 1, titleFlag), m_controls(lastUnitOf), m_lastUnitOf(lastUnitOf),
      m_matchLabel(match.label), m_match(match.first, match.last) {
    // A null text is skipped and leaves m_undoText as constructed. CopyOntoTarget passes
    // m_undoText to the host when it opens the edit.
    if (undoText) m_undoText.Cpy(undoText);
}

// Looks the item up among the boxes and, when found, sets the box's value from its control. False
// tells the caller that the item is none of these boxes.
bool OmbricLayoutCopyDlg::TakeShownState(std::initializer_list<TaviCheckBox*> boxes, long item) {
    for (TaviCheckBox* box : boxes) {
        if (box->ItemID() != item) continue;
        box->SetValue(box->GetValueFromControl());
        return true;
    }
    return false;
}

// A window calls this first, then initializes its own controls, then calls FinishInitialize.
void OmbricLayoutCopyDlg::InitializeShared(OpaqueCocoaWindow* window, const OmbricLayoutCopyControls::Choices& choices,
                                           fourbyte matchOption) {
    m_controls.Initialize(window, choices);
    m_matchLabel.InitializeDisplay(window, 0, 1);
    m_match.InitializeDisplay(window, int(matchOption), 1);
}

tbool OmbricLayoutCopyDlg::FinishInitialize(OpaqueCocoaWindow* window) {
    // This virtual call may read controls of the derived window, so they must all be initialized
    // by now.
    EnableDisable();
    m_controls.FocusRange();
    StartTimer(window);
    return 1;
}

fourbyte OmbricLayoutCopyDlg::MatchOption() const {
    const int match = m_match.Value();
    // A group value other than 1 or 2 becomes 0, so the cast to enumInstMatchOption in the copying
    // code receives 0, 1 or 2.
    return match == 2 ? 2 : match == 1 ? 1 : 0;
}

void OmbricLayoutCopyDlg::EnableDisable() {
    // The match choice can be changed only while source and target are different documents.
    // Greying it does not reset it: MatchOption still returns the selected button.
    const twobyte differ = twobyte(m_controls.DocumentsDiffer());
    m_match.Enable(differ);
    m_matchLabel.Enable(differ);
}

void OmbricLayoutCopyDlg::AfterFromMenuChange() {
    // The controls go first, so that EnableDisable compares the documents now selected.
    m_controls.AfterFromMenuChange();
    EnableDisable();
}

void OmbricLayoutCopyDlg::AfterToMenuChange() {
    m_controls.AfterToMenuChange();
    EnableDisable();
}

std::vector<TaviEditRange> OmbricLayoutCopyDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    return m_controls.RangesInUse();
}

// A document that opens or closes can change what either popup selects, so both sides are brought
// up to date after the lists are renewed.
void OmbricLayoutCopyDlg::OnOpenDocumentsChanged(OpaqueCocoaWindow*) {
    m_controls.RepopulateDocuments();
    AfterFromMenuChange();
    AfterToMenuChange();
}

// The shared controls get each item first. Apply, Close and the match buttons come next, and what
// remains goes to the derived window through OnOwnItem.
tbool OmbricLayoutCopyDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    bool fromChanged = false, toChanged = false;
    if (m_controls.OnCommand(item, Notification(), fromChanged, toChanged)) {
        if (fromChanged) AfterFromMenuChange();
        if (toChanged) AfterToMenuChange();
        return 1;
    }
    switch (item) {
    case OmbricLayoutCopyControls::kApplyItem:
        // A number the window's choices cannot hold is refused before anything is copied.
        if (!EditBoxesHeld(window)) return 1;
        // The statics have to be filled before OnDoPlugIn, because DoPlugIn takes its ranges and
        // options from them and not from the controls.
        CopyDialogToGlobals();
        OnDoPlugIn(window, dismissed, 0, 0);
        return 1;
    case OmbricLayoutCopyControls::kCloseItem:
        return CloseFromButton(window, dismissed);
    default:
        break;
    }
    // The match buttons form one unbroken run of items. In the page layout window it is 27 to 29,
    // so item 28 goes to the group and item 30, the staff-styles box, to OnOwnItem.
    if (item >= m_match.ItemID() && item <= m_match.LastItem())
        m_match.OnButtonHit(twobyte(item));
    else
        OnOwnItem(item);
    return 1;
}

// Runs copy on the target inside an edit of the target's document. The target view is made current
// first, and every way out after that makes the remembered view current again; a new early return
// must do the same. Returns the result of ending the edit, or 0 when no edit was opened.
twobyte OmbricLayoutCopyDlg::CopyOntoTarget(twobyte toDoc, twobyte toPartID, twobyte startingAt,
                                            fourbyte tooShortAlertID, const TargetCopy& copy) {
    const TaviPartView remembered(FX_GetCurrentPartID(kHostInterfaceVersion));
    const TaviPartView target(TaviDoc(toDoc), toPartID);
    target.MakeCurrentInFinale();
    const twobyte last = m_lastUnitOf(target);
    // A start at 5 in a target whose last unit is 4 ends here, before any edit is opened. The
    // earlier view is back in place before the alert appears.
    if (last < startingAt) {
        remembered.MakeCurrentInFinale();
        TaviAlert::AlertStrIDWithParams(ShownWindow(), TaviAlert::kOkOnly, tooShortAlertID);
        return 0;
    }
    const TaviDoc targetDocument(toDoc);
    // A target whose edit the host refuses is left alone: the copy would write outside any edit.
    twobyte previous = 0;
    if (!targetDocument.TryStartFinaleEdit(m_undoText.GetText(), previous)) {
        remembered.MakeCurrentInFinale();
        return 0;
    }
    // The copy's result is handed on to EndFinaleEdit, so a failed copy must return 0 and not
    // merely stop.
    const tbool ok = copy(target, last);
    const tbool kept = targetDocument.EndFinaleEdit(ok, remembered.GetDocument().GetDocumentID());
    remembered.MakeCurrentInFinale();
    return kept;
}

// ---- The window ----

twobyte OmbricCopySysLayout::g_fromDoc = 0;
twobyte OmbricCopySysLayout::g_fromPartID = 0;
twobyte OmbricCopySysLayout::g_toDoc = 0;
twobyte OmbricCopySysLayout::g_toPartID = 0;
// Type 0, all systems, makes Read replace the 1 and 0 below by the real extent of the source view.
fourbyte OmbricCopySysLayout::g_sysRangeType = 0;
twobyte OmbricCopySysLayout::g_from = 1;
twobyte OmbricCopySysLayout::g_to = 0;
twobyte OmbricCopySysLayout::g_startingAt = 1;
twobyte OmbricCopySysLayout::g_replicate = 0;
twobyte OmbricCopySysLayout::g_numReplications = 0;
twobyte OmbricCopySysLayout::g_doIncludeMargins = 0;
fourbyte OmbricCopySysLayout::g_matchOpt = 0;
twobyte OmbricCopySysLayout::g_doLyrics = 1;
twobyte OmbricCopySysLayout::g_doExpressions = 1;
twobyte OmbricCopySysLayout::g_doChords = 1;

// A nonzero baselines value makes this the window that copies baselines alone. The start of the
// owner's work region is taken now, as the fallback for finding the target system in
// ProposePreviousSystem.
OmbricCopySysLayout::OmbricCopySysLayout(Ombric& owner, const eUniChar16* name, const eUniChar16* undoText,
                                         twobyte baselines)
    : OmbricLayoutCopyDlg(owner, kResourceID, name, undoText, 1, &OmbricCopySysLayout::LastSystemOf,
                          {kMatchLabelItem, kMatchFirstItem, kMatchLastItem}),
      m_baselines(baselines), m_startMeasure(owner.WorkRegion().start.meas) {}

twobyte OmbricCopySysLayout::LastSystemOf(const TaviStaffView& view) {
    return TaviPartView(view.GetDocument(), view.GetPartID()).LastSystemInView();
}

OmbricLayoutCopyControls::Choices OmbricCopySysLayout::StoredChoices() {
    // Matched by position: the order must stay that of the members of Choices.
    return {g_fromDoc, g_fromPartID, g_toDoc,      g_toPartID,  g_sysRangeType,
            g_from,    g_to,         g_startingAt, g_replicate, g_numReplications};
}

void OmbricCopySysLayout::StoreChoices(const OmbricLayoutCopyControls::Choices& choices) {
    g_fromDoc = choices.fromDoc;
    g_fromPartID = choices.fromPartID;
    g_toDoc = choices.toDoc;
    g_toPartID = choices.toPartID;
    g_sysRangeType = choices.rangeType;
    g_from = choices.from;
    g_to = choices.to;
    g_startingAt = choices.startingAt;
    g_replicate = choices.replicate;
    // A negative count is stored as 0, and CopySystems treats 0 as a single copy.
    g_numReplications = std::max<twobyte>(choices.numReplications, 0);
}

// Sets up the common case of giving a system the layout of the one before it. With a page on view
// whose first system is 6, the target starts at 6 and the source is system 5 alone, without
// repeats. Stored choices stay as they are in the baselines window, or when either side points to
// another document or part than the current one.
void OmbricCopySysLayout::ProposePreviousSystem() {
    const twobyte document = TaviDoc::Current().GetDocumentID();
    const twobyte part = FX_GetCurrentPartID(kHostInterfaceVersion);
    if (m_baselines || g_fromDoc != document || g_toDoc != document || g_fromPartID != part || g_toPartID != part)
        return;
    const twobyte page = TaviUtil::ZEPH_GetPageView() ? TaviUtil::ZEPH_GetCurrentPage() : twobyte(0);
    if (page > 0) {
        const TaviPage current{utwobyte(page)};
        if (current.IsLoaded()) g_startingAt = current.EffectiveFirstSystemNum();
    }
    // Reached with a number below 1 when neither the page nor the stored choice gave a system; the
    // system is then looked up from the start measure.
    if (g_startingAt < 1) g_startingAt = TaviStaffSystem::FindStaffSystemNum(m_startMeasure, 0, 1);
    g_replicate = g_numReplications = 0;
    // System 1 has none before it, so the source becomes 0, which DoPlugIn answers with an alert.
    g_from = g_to = g_startingAt < 2 ? twobyte(0) : twobyte(g_startingAt - 1);
    g_sysRangeType = kRangeOne;
}

tbool OmbricCopySysLayout::OnInitializeWindow(OpaqueCocoaWindow* window) {
    OmbricLayoutCopyControls::Choices choices = StoredChoices();
    OmbricLayoutCopyControls::ReplaceClosedDocuments(choices);
    StoreChoices(choices);
    ProposePreviousSystem();
    // The choices are read from the statics again, because ProposePreviousSystem may have changed
    // them since the local copy was made.
    InitializeShared(window, StoredChoices(), g_matchOpt);
    m_margins.InitializeDisplay(window, g_doIncludeMargins, 1);
    // The margins choice matters only to the system layout transfer, which the baselines window
    // skips.
    TaviUtil::ZEPH_SetDlgItemAttributes(window, kMarginsItem, -1, m_baselines);
    m_lyrics.InitializeDisplay(window, g_doLyrics, 1);
    m_expressions.InitializeDisplay(window, g_doExpressions, 1);
    // On a host without chord baselines the box is shown unticked and disabled, whatever
    // g_doChords holds.
    const bool chordsKnown = Tavi::FinaleVersion >= kChordBaselinesVersion;
    m_chords.InitializeDisplay(window, chordsKnown ? g_doChords : 0, twobyte(chordsKnown));
    return FinishInitialize(window);
}

void OmbricCopySysLayout::OnOwnItem(long item) {
    // The result can be ignored: none of these boxes affects the state of another control.
    TakeShownState({&m_margins, &m_lyrics, &m_expressions, &m_chords}, item);
}

void OmbricCopySysLayout::CopyDialogToGlobals() {
    OmbricLayoutCopyControls::Choices choices;
    m_controls.Read(choices);
    StoreChoices(choices);
    g_doIncludeMargins = twobyte(m_margins.GetValueFromControl() != 0);
    g_doLyrics = twobyte(m_lyrics.GetValueFromControl() != 0);
    g_doExpressions = twobyte(m_expressions.GetValueFromControl() != 0);
    g_doChords = twobyte(m_chords.GetValueFromControl() != 0);
    g_matchOpt = MatchOption();
}

// Copies the source systems onto the target until the copies are used up or the next one would
// start past last. With systems 2 to 3, a start at 5, three copies and a last system of 8, it
// copies to 5 and 7 and stops at 9. The first transfer that fails ends it with 0.
tbool OmbricCopySysLayout::CopySystems(twobyte last) const {
    const TaviStaffView source(TaviDoc(g_fromDoc), g_fromPartID);
    const TaviStaffView target(TaviDoc(g_toDoc), g_toPartID);
    const auto match = enumInstMatchOption(g_matchOpt);
    // Chord baselines are known to the host from version 0x12000000 on.
    const twobyte chords = Tavi::FinaleVersion >= kChordBaselinesVersion ? g_doChords : twobyte(0);
    const twobyte span = twobyte(g_to - g_from + 1);
    // Without repeats, or with a count of 0, one copy is made. This differs from the page layout
    // window, where 0 repeats until the pages run out.
    twobyte copies = g_replicate && g_numReplications > 0 ? g_numReplications : twobyte(1);
    // A range that runs backwards copies nothing (and must not walk backwards over the target).
    if (span < 1) return 1;
    for (int first = g_startingAt; first <= last; first += span) {
        // Baselines are transferred in both windows, the layout only in the system layout window.
        // The transfer takes the margins choice inverted.
        if (!m_baselines && !TaviStaffSystem::TransferSystemLayout(source, g_from, g_to, target, twobyte(first),
                                                                   !g_doIncludeMargins, match))
            return 0;
        if (!TaviBaseline::TransferSystemBaselines(source, g_from, g_to, target, twobyte(first), g_doLyrics,
                                                   g_doExpressions, chords, match))
            return 0;
        if (--copies <= 0) break;
    }
    return 1;
}

twobyte OmbricCopySysLayout::DoPlugIn(EREGION*, EREGION*) {
    // Checked before CopyOntoTarget, so that neither the view nor the document is touched when
    // there is no source system.
    if (g_from == 0) {
        TaviAlert::AlertStrIDWithParams(ShownWindow(), TaviAlert::kOkOnly, kNoSourceSystemAlertID);
        return 0;
    }
    return CopyOntoTarget(g_toDoc, g_toPartID, g_startingAt, kTargetTooShortAlertID,
                          [this](const TaviPartView&, twobyte last) {
                              const tbool ok = CopySystems(last);
                              // The layout is updated only after a successful layout copy, still
                              // inside the edit and with the target view current. Copying
                              // baselines alone does without it.
                              if (ok && !m_baselines) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
                              return ok;
                          });
}

twobyte Ombric::CopySystemLayout(const eUniChar16* undoText, twobyte baselines) {
    // One window class serves two commands: the flag selects the name the window is launched under
    // and, passed on, what it copies. The 0 returned below says nothing about a copy, which waits
    // for Apply.
    const int nameID = kCommandNameBase + (baselines ? kCopyBaselines : kCopySystemLayout);
    OmbricModelessDialog::Launch<OmbricCopySysLayout>(*this, nameID, undoText, baselines);
    return 0;
}
