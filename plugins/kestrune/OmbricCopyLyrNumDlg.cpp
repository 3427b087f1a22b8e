// The lyric move window: its controls and the move itself.
#include "OmbricCopyLyrNumDlg.h"

#include "Ombric.h"

#include "entries/TaviLyricText.h"
#include "host/functions.h"
#include "host/lyrics.h"
#include "host/tags.h"
#include "markings/TaviBaseline.h"
#include "records/TaviOther.h"
#include "runtime/FinMenus.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffSystem.h"

#include <array>
#include <string>
#include <vector>

namespace {

// One lyric kind: the tags of its entry assignments, its text, its baselines per lyric number
// and its baselines per staff system; the popup text.
struct LyricKind {
    ufourbyte assign;
    ufourbyte text;
    ufourbyte scoreBaseline;
    ufourbyte systemBaseline;
    const char16_t* name;
};
constexpr std::array<LyricKind, 3> kKinds = {{
    {tag::LyricVerseAssign, tag::LyricVerseText, tag::LyricVerseBaseline, tag::SystemLyricVerseBaseline, u"Verse"},
    {tag::LyricChorusAssign, tag::LyricChorusText, tag::LyricChorusBaseline, tag::SystemLyricChorusBaseline, u"Chorus"},
    {tag::LyricSectionAssign, tag::LyricSectionText, tag::LyricSectionBaseline, tag::SystemLyricSectionBaseline,
     u"Section"},
}};
constexpr std::array<fourbyte, 3> kKindTags = {fourbyte(tag::LyricVerseAssign), fourbyte(tag::LyricChorusAssign),
                                               fourbyte(tag::LyricSectionAssign)};

constexpr fourbyte kInvalidChoiceAlertID = 21410;
constexpr fourbyte kEmptySourceAlertID = 21411;
constexpr fourbyte kAppendQuestionID = 21412;
constexpr const char* kWhere = "virtual tbool OmbricCopyLyrNumDlg::DoPlugIn(EREGION *, EREGION *)";
// The most assignments one move handles: bounds the walk over the document's records.
constexpr size_t kMaxAssignments = 0x7FFF * 64;
// The most staves and baselines looked at per list.
constexpr twobyte kMaxSlots = 0x7FFF;

// The kind of an assignment tag; the verse for a tag of no kind.
const LyricKind& KindOf(fourbyte assignTag) {
    for (const LyricKind& kind : kKinds)
        if (fourbyte(kind.assign) == assignTag) return kind;
    return kKinds[0];
}

// A lyric assignment as a plain record of the document, keyed {entry number (two words),
// incidence}: the walk over every assignment of a kind.
using AssignRecord = TaviDetFloatExTagTemplate<EDTLyric2011>;

struct AssignKey {
    utwobyte low;
    utwobyte high;
    twobyte inci;
};

// The keys of the assignments of kind that belong to lyric number.
std::vector<AssignKey> AssignmentsOf(const LyricKind& kind, twobyte number) {
    std::vector<AssignKey> keys;
    AssignRecord record(kind.assign, 0, 0, 0);
    while (keys.size() < kMaxAssignments && record.LoadNext())
        if (record.textNumber == number) keys.push_back({record.GetCmper1(), record.GetCmper2(), record.GetInci()});
    return keys;
}

// Gives one assignment its new line: the target number, its syllable after the target's own
// syllables, and, between kinds, a record of the target kind on the same entry (the source
// record deleted).
tbool MoveAssignment(const AssignKey& key, const LyricKind& from, const LyricKind& to, twobyte toNumber,
                     twobyte offset) {
    AssignRecord record(from.assign, key.low, key.high, key.inci);
    if (!record.Load()) return 1;
    record.textNumber = toNumber;
    record.syllable = twobyte(record.syllable + offset);
    if (from.assign == to.assign) {
        if (record.Save()) return 1;
        return TaviSaveEDataFailed(kWhere, from.assign).Raise();
    }
    // The entry may already carry assignments of the target kind: the moved one follows them.
    AssignRecord moved(to.assign, key.low, key.high, -1);
    moved.textNumber = record.textNumber;
    moved.syllable = record.syllable;
    std::copy(std::begin(record.values), std::end(record.values), std::begin(moved.values));
    if (!moved.Create()) return TaviSaveEDataFailed(kWhere, to.assign).Raise();
    if (!record.Delete()) return TaviDeleteEDataFailed(kWhere, from.assign).Raise();
    return 1;
}

// Moves the baseline of lyric from at one key of the source kind to lyric to at the same key of
// the target kind.
tbool MoveBaseline(ufourbyte fromTag, ufourbyte toTag, twobyte system, twobyte staff, twobyte from, twobyte to) {
    TaviLyricBaseline source(fromTag, system, staff, -1);
    TaviLyricBaseline target(toTag, system, staff, -1);
    return target.TransferBaseline(source, from, to);
}

// The document-wide baseline of the source line, given to the target line.
tbool CopyLineBaseline(const LyricKind& from, const LyricKind& to, twobyte fromNumber, twobyte toNumber) {
    TaviLyricBaseline source(from.scoreBaseline, 0, 0, -1);
    if (!source.LoadForTextNum(fromNumber)) return 1;
    TaviLyricBaseline target(to.scoreBaseline, 0, 0, -1);
    target.LoadForTextNum(toNumber);
    std::copy(std::begin(source.values), std::end(source.values), std::begin(target.values));
    std::copy(std::begin(source.more), std::end(source.more), std::begin(target.more));
    target.SetLyricNumber(toNumber);
    if (target.Commit()) return 1;
    return TaviSaveEDataFailed(kWhere, to.scoreBaseline).Raise();
}

// The per-system baselines of the current view.
tbool MoveSystemBaselines(const LyricKind& from, const LyricKind& to, twobyte fromNumber, twobyte toNumber) {
    const twobyte last = TaviPartView(FX_GetCurrentPartID(kHostInterfaceVersion)).LastSystemInView();
    for (twobyte number = 1; number > 0 && number <= last; ++number) {
        const TaviStaffSystem system{utwobyte(number)};
        if (!system.IsLoaded()) return 0;
        for (twobyte slot = 1; slot <= system.NumSlots() && slot < kMaxSlots; ++slot) {
            const twobyte staff = FX_SlotToInst(slot, utwobyte(number), kHostInterfaceVersion);
            if (!MoveBaseline(from.systemBaseline, to.systemBaseline, number, staff, fromNumber, toNumber)) return 0;
        }
    }
    return 1;
}

// Every baseline of the line: the line's own, each staff's and each staff system's in the score
// and in every linked part.
tbool MoveBaselines(const LyricKind& from, const LyricKind& to, twobyte fromNumber, twobyte toNumber) {
    if (!CopyLineBaseline(from, to, fromNumber, toNumber)) return 0;
    for (twobyte slot = 1; slot < kMaxSlots; ++slot) {
        const twobyte staff = FX_SlotToInst(slot, 0, kHostInterfaceVersion);
        if (staff == 0) break;
        if (!MoveBaseline(from.scoreBaseline, to.scoreBaseline, 0, staff, fromNumber, toNumber)) return 0;
    }
    std::vector<twobyte> views = {0};
    for (TaviPartView view(0); view.LoadNext() && views.size() < size_t(kMaxSlots);)
        views.push_back(view.GetPartID());
    for (const twobyte part : views) {
        const TaviViewSwitch inView{TaviPartView(part)};
        if (!MoveSystemBaselines(from, to, fromNumber, toNumber)) return 0;
    }
    return 1;
}

} // namespace

fourbyte OmbricCopyLyrNumDlg::m_fromLyricType = fourbyte(tag::LyricVerseAssign);
twobyte OmbricCopyLyrNumDlg::m_from = 1;
fourbyte OmbricCopyLyrNumDlg::m_toLyricType = fourbyte(tag::LyricVerseAssign);
twobyte OmbricCopyLyrNumDlg::m_to = 1;
twobyte OmbricCopyLyrNumDlg::m_doBaselines = 1;

OmbricCopyLyrNumDlg::OmbricCopyLyrNumDlg(Ombric& owner, const eUniChar16* name)
    : OmbricModelessDialog(owner, kResourceID, name, 0, 0),
      m_fromKind(kFromKindItem, twobyte(kKindTags.size()), 0, kKindTags.data(), 0, 0),
      m_toKind(kToKindItem, twobyte(kKindTags.size()), 0, kKindTags.data(), 0, 0) {}

tbool OmbricCopyLyrNumDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    for (TaviPopupListInt<fourbyte>* popup : {&m_fromKind, &m_toKind}) {
        popup->InitializeDisplay(window, 0, 1);
        popup->ClearControl();
        for (const LyricKind& kind : kKinds)
            popup->AddItemToControl(reinterpret_cast<const eUniChar16*>(kind.name));
    }
    m_fromKind.SetToDataValue(m_fromLyricType);
    m_toKind.SetToDataValue(m_toLyricType);
    m_fromNumber.InitializeDisplay(window, m_from, 1);
    m_toNumber.InitializeDisplay(window, m_to, 1);
    m_baselines.InitializeDisplay(window, m_doBaselines, 1);
    m_fromNumber.OnSetFocus();
    return 1;
}

std::vector<TaviEditRange> OmbricCopyLyrNumDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    return {{kFromNumberItem, INT16_MIN, INT16_MAX}, {kToNumberItem, INT16_MIN, INT16_MAX}};
}

tbool OmbricCopyLyrNumDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kApplyItem:
        // A number beyond the statics' words would wrap round into another lyric line.
        if (!EditBoxesHeld(window)) return 1;
        CopyDialogToGlobals();
        OnDoPlugIn(window, dismissed, 0, 0);
        return 1;
    case kCloseItem:
        return CloseFromButton(window, dismissed);
    case kBaselinesItem:
        m_baselines.SetValue(m_baselines.GetValueFromControl());
        return 1;
    default:
        return 1;
    }
}

void OmbricCopyLyrNumDlg::CopyDialogToGlobals() {
    m_fromLyricType = m_fromKind.DataValue(m_fromKind.Value());
    m_toLyricType = m_toKind.DataValue(m_toKind.Value());
    m_from = twobyte(m_fromNumber.GetValueFromControl());
    m_to = twobyte(m_toNumber.GetValueFromControl());
    m_doBaselines = twobyte(m_baselines.GetValueFromControl() != 0);
}

twobyte OmbricCopyLyrNumDlg::DoPlugIn(EREGION*, EREGION*) {
    const LyricKind& from = KindOf(m_fromLyricType);
    const LyricKind& to = KindOf(m_toLyricType);
    if (m_from <= 0 || m_to <= 0 || (from.assign == to.assign && m_from == m_to)) {
        TaviAlert::AlertStrIDWithParams(ShownWindow(), TaviAlert::kOkOnly, kInvalidChoiceAlertID);
        return 0;
    }
    twobyte moved = 0;
    {
        // The lyrics belong to the score: the move works there, and the view current before comes back.
        const TaviViewSwitch inScore{TaviScoreView()};
        moved = MoveLine();
    }
    if (moved) FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuUpLy, Tavi::FinaleVersion, Tavi::Window(), 0);
    return moved;
}

twobyte OmbricCopyLyrNumDlg::MoveLine() {
    const LyricKind& from = KindOf(m_fromLyricType);
    const LyricKind& to = KindOf(m_toLyricType);
    TaviLyricText source(from.text, utwobyte(m_from));
    if (!source.Load() || !source.SyllablesExist()) {
        TaviAlert::AlertStrIDWithParams(Tavi::Window(), TaviAlert::kOkOnly, kEmptySourceAlertID, int(m_from));
        return 0;
    }
    TaviLyricText target(to.text, utwobyte(m_to));
    target.Load();
    const twobyte existing = target.SyllableCount();
    if (existing == 0) {
        target.SetRawText(reinterpret_cast<const eUniChar16*>(source.Text().c_str()));
    } else {
        if (TaviAlert::AlertStrIDCheckAgain(this, Tavi::Window(), TaviAlert::kYesNo, kAppendQuestionID, int(m_to),
                                            int(m_from)) != TaviAlert::kYes)
            return 0;
        const std::u16string joined = target.Text() + u"\r\r" + source.Text();
        target.SetRawText(reinterpret_cast<const eUniChar16*>(joined.c_str()));
    }
    if (!target.Commit()) return TaviSaveEDataFailed(kWhere, to.text).Raise();
    // Highest keys first: a deleted assignment moves the later incidences of its entry down.
    const std::vector<AssignKey> keys = AssignmentsOf(from, m_from);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        if (!MoveAssignment(*key, from, to, m_to, existing)) return 0;
    if (m_doBaselines && !MoveBaselines(from, to, m_from, m_to)) return 0;
    source.SetRawTextAllowEmpty(reinterpret_cast<const eUniChar16*>(u""));
    if (!source.Commit()) return TaviSaveEDataFailed(kWhere, from.text).Raise();
    return 1;
}

twobyte Ombric::MoveLyrics() {
    OmbricModelessDialog::Launch<OmbricCopyLyrNumDlg>(*this, kCommandNameBase + kMoveLyrics);
    return 0;
}
