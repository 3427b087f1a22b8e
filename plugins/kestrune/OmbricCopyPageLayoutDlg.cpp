// The page layout copy window and its launcher.
#include "OmbricCopyPageLayoutDlg.h"

#include "Ombric.h"

#include "host/functions.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPage.h"

#include <algorithm>

namespace {

constexpr fourbyte kOldHostAlertID = 21420;
constexpr fourbyte kTargetTooShortAlertID = 21421;
constexpr fourbyte kSwitchOffUpdateQuestionID = 21423;
constexpr fourbyte kUpdateSwitchedOffAlertID = 21424;
constexpr fourbyte kUpdateStillOnAlertID = 21425;
// The first host version whose page layout can be copied.
constexpr ufourbyte kPageLayoutVersion = 0x12000000;
// The most copies one apply makes: a repeat until the pages run out ends here at the latest.
constexpr int kMaxCopies = 0x7FFF;

// Switches the document's automatic layout update off, asking first; false when the window must
// not open (the user declined or the update is still on).
bool AutomaticUpdateOff(OpaqueCocoaWindow* window, Tavi& owner) {
    // The -1 serves here as a question: the result tells whether the update is on. It is asked
    // again after the write below.
    if (!TaviUtil::ZEPH_DoAutoUpdateLayout(-1)) return true;
    if (TaviAlert::AlertStrIDWithParams(window, TaviAlert::kYesNo, kSwitchOffUpdateQuestionID) != TaviAlert::kYes)
        return false;
    TaviGeneralPrefs prefs;
    bool stored = prefs.Load() != 0;
    // The switch is changed and committed only on a loaded record, so a failed load writes nothing
    // back. Either failure leaves stored false and ends in the alert below.
    if (stored) {
        prefs.autoUpdateLayout = 0;
        stored = prefs.Commit() != 0;
    }
    // A successful commit is not enough: the host is asked once more, and the window opens only
    // when it reports the update as off.
    if (!stored || TaviUtil::ZEPH_DoAutoUpdateLayout(-1)) {
        TaviAlert::AlertStrIDWithParams(window, TaviAlert::kOkOnly, kUpdateStillOnAlertID);
        return false;
    }
    TaviAlert::AlertStrIDCheckAgain(&owner, window, TaviAlert::kOkOnly, kUpdateSwitchedOffAlertID);
    FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return true;
}

} // namespace

// Document id 0 counts as not open, so the first time the window opens ReplaceClosedDocuments puts
// the current document and part in place of both zeros.
twobyte OmbricCopyPageLayoutDlg::g_fromDocID = 0;
twobyte OmbricCopyPageLayoutDlg::g_fromPartID = 0;
twobyte OmbricCopyPageLayoutDlg::g_toDocID = 0;
twobyte OmbricCopyPageLayoutDlg::g_toPartID = 0;
// Range type 0 means all pages. For it the controls work out g_from and g_to anew from the source
// view at each apply, so the starting 1 and 0 are not used as a real range.
fourbyte OmbricCopyPageLayoutDlg::g_sysRangeType = 0;
twobyte OmbricCopyPageLayoutDlg::g_from = 1;
twobyte OmbricCopyPageLayoutDlg::g_to = 0;
twobyte OmbricCopyPageLayoutDlg::g_startingAt = 1;
twobyte OmbricCopyPageLayoutDlg::g_replicate = 0;
twobyte OmbricCopyPageLayoutDlg::g_numReplications = 0;
fourbyte OmbricCopyPageLayoutDlg::g_matchOpt = 0;
twobyte OmbricCopyPageLayoutDlg::g_includeMeasureLayout = 1;
twobyte OmbricCopyPageLayoutDlg::g_includeSystemBaselines = 1;
twobyte OmbricCopyPageLayoutDlg::g_includePalvorin = 1;
twobyte OmbricCopyPageLayoutDlg::g_includeMultimeasRests = 1;
twobyte OmbricCopyPageLayoutDlg::g_includeStaffStyles = 1;

OmbricCopyPageLayoutDlg::OmbricCopyPageLayoutDlg(Ombric& owner, const eUniChar16* name, const eUniChar16* undoText)
    : OmbricLayoutCopyDlg(owner, kResourceID, name, undoText, 0, &OmbricCopyPageLayoutDlg::LastPageOf,
                          {kMatchLabelItem, kMatchFirstItem, kMatchLastItem}) {}

// The base class gets this function through the constructor. It supplies the upper limit for the
// number boxes, the end of an "all" range, and the check that the target reaches the starting
// page.
twobyte OmbricCopyPageLayoutDlg::LastPageOf(const TaviStaffView& view) {
    return TaviPartView(view.GetDocument(), view.GetPartID()).LastPageInView();
}

// The three detail bits count only together with measure layout, even if their boxes are still
// ticked. With everything on the result is 0x1F; with measure layout off and baselines on it is
// 0x02, whatever the details say.
utwobyte OmbricCopyPageLayoutDlg::Filters() {
    utwobyte filters = g_includeSystemBaselines ? kFilterBaselines : utwobyte(0);
    if (!g_includeMeasureLayout) return filters;
    filters |= kFilterMeasureLayout;
    if (g_includePalvorin) filters |= kFilterNoteSpacing;
    if (g_includeMultimeasRests) filters |= kFilterMultimeasureRests;
    if (g_includeStaffStyles) filters |= kFilterStaffStyles;
    return filters;
}

// The values are matched by position, so this order has to stay that of the members of Choices.
OmbricLayoutCopyControls::Choices OmbricCopyPageLayoutDlg::StoredChoices() {
    return {g_fromDocID, g_fromPartID, g_toDocID,    g_toPartID,  g_sysRangeType,
            g_from,      g_to,         g_startingAt, g_replicate, g_numReplications};
}

void OmbricCopyPageLayoutDlg::StoreChoices(const OmbricLayoutCopyControls::Choices& choices) {
    g_fromDocID = choices.fromDoc;
    g_fromPartID = choices.fromPartID;
    g_toDocID = choices.toDoc;
    g_toPartID = choices.toPartID;
    g_sysRangeType = choices.rangeType;
    g_from = choices.from;
    g_to = choices.to;
    g_startingAt = choices.startingAt;
    g_replicate = choices.replicate;
    g_numReplications = choices.numReplications;
}

// Closed documents are replaced and the result stored before anything is shown, so that controls
// and statics agree. FinishInitialize comes last because it calls EnableDisable, which reads the
// measure-layout box initialized here.
tbool OmbricCopyPageLayoutDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    OmbricLayoutCopyControls::Choices choices = StoredChoices();
    OmbricLayoutCopyControls::ReplaceClosedDocuments(choices);
    StoreChoices(choices);
    InitializeShared(window, choices, g_matchOpt);
    m_measureLayout.InitializeDisplay(window, g_includeMeasureLayout, 1);
    m_baselines.InitializeDisplay(window, g_includeSystemBaselines, 1);
    m_noteSpacing.InitializeDisplay(window, g_includePalvorin, 1);
    m_multimeasureRests.InitializeDisplay(window, g_includeMultimeasRests, 1);
    m_staffStyles.InitializeDisplay(window, g_includeStaffStyles, 1);
    return FinishInitialize(window);
}

// The detail boxes are enabled or greyed from the box as shown, not from the static, which is set
// only at apply. Greyed boxes keep their ticks; Filters leaves them out.
void OmbricCopyPageLayoutDlg::EnableDisable() {
    OmbricLayoutCopyDlg::EnableDisable();
    const twobyte measureLayout = twobyte(m_measureLayout.GetValueFromControl() != 0);
    for (TaviCheckBox* box : {&m_noteSpacing, &m_multimeasureRests, &m_staffStyles})
        box->Enable(measureLayout);
}

void OmbricCopyPageLayoutDlg::OnOwnItem(long item) {
    if (!TakeShownState({&m_measureLayout, &m_baselines, &m_noteSpacing, &m_multimeasureRests, &m_staffStyles}, item))
        return;
    // This is the one box of the five that other controls depend on.
    if (item == kMeasureLayoutItem) EnableDisable();
}

void OmbricCopyPageLayoutDlg::CopyDialogToGlobals() {
    OmbricLayoutCopyControls::Choices choices;
    m_controls.Read(choices);
    StoreChoices(choices);
    g_includeMeasureLayout = twobyte(m_measureLayout.GetValueFromControl() != 0);
    g_includeSystemBaselines = twobyte(m_baselines.GetValueFromControl() != 0);
    g_includePalvorin = twobyte(m_noteSpacing.GetValueFromControl() != 0);
    g_includeMultimeasRests = twobyte(m_multimeasureRests.GetValueFromControl() != 0);
    g_includeStaffStyles = twobyte(m_staffStyles.GetValueFromControl() != 0);
    g_matchOpt = MatchOption();
}

// Copies pages g_from to g_to again and again, each copy starting where the one before ended. With
// pages 2 to 3 and a start at 5, the copies begin at 5, 7 and 9. A count of 3 ends there; a count
// of 0 on a target of 10 pages also ends there, since 11 is past the last page. A failed transfer
// stops the loop and is reported as 0.
tbool OmbricCopyPageLayoutDlg::CopyPages(const TaviPartView& target) {
    const TaviStaffView source(TaviDoc(g_fromDocID), g_fromPartID);
    const auto match = enumInstMatchOption(g_matchOpt);
    const int span = g_to - g_from + 1;
    int count = g_replicate ? g_numReplications : 1;
    int first = g_startingAt;
    for (int copy = 0; copy < kMaxCopies; ++copy) {
        if (!TaviPage::TransferPageLayout(source, g_from, g_to, target, twobyte(first), Filters(), match)) return 0;
        // A range that runs backwards is copied once: it gives no step to the next target page.
        if (span < 1) break;
        first += span;
        // A count of 0 skips this test and leaves the end to the page check below or to
        // kMaxCopies.
        if (count != 0 && --count <= 0) break;
        // The last page is asked for after each copy. As first does not exceed it when the loop
        // goes on, the cast to twobyte above keeps its value.
        if (first > target.LastPageInView()) break;
    }
    return 1;
}

// CopyOntoTarget makes the target current and opens the edit before it runs this function, so the
// layout update from the starting page also falls inside the edit. It runs after a failed copy
// too, and the copy's own result is what gets returned.
twobyte OmbricCopyPageLayoutDlg::DoPlugIn(EREGION*, EREGION*) {
    return CopyOntoTarget(g_toDocID, g_toPartID, g_startingAt, kTargetTooShortAlertID,
                          [](const TaviPartView& target, twobyte) {
                              const tbool ok = CopyPages(target);
                              FX_UpdateLayout(g_startingAt, 0, kHostInterfaceVersion);
                              return ok;
                          });
}

// Returns 0 on every path, because nothing is copied here: the copy happens later, when Apply in
// the window reaches DoPlugIn. The version is tested first, so on an older host the user is not
// asked to switch off the update.
twobyte Ombric::CopyPageLayout(const eUniChar16* undoText) {
    if (Tavi::FinaleVersion < kPageLayoutVersion) {
        TaviAlert::AlertStrIDWithParams(Window(), TaviAlert::kOkOnly, kOldHostAlertID);
        return 0;
    }
    if (!AutomaticUpdateOff(Window(), *this)) return 0;
    OmbricModelessDialog::Launch<OmbricCopyPageLayoutDlg>(*this, kCommandNameBase + kCopyPageLayout, undoText);
    return 0;
}
