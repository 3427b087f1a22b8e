// The slur-filter sub-dialog of the tie adjuster.
#include "SorrendelSlurOptsDlg.h"

#include "Sorrendel.h"
#include "SorrendelItems.h"

#include "runtime/TaviUtil.h"

using namespace SorrendelSlurItem;
using namespace SorrendelDlg;

namespace {

// Number of slur-test bits, one box each from kFirstTest.
constexpr int kTests = kLastTest - kFirstTest + 1;
// The note test that lets whole notes pass.
constexpr int kStemSideTest = 2;

// Takes an item number, not a test number: a stored test has kFirstNoteTest added first, so test 2
// becomes item 11.
void SelectNoteTest(OpaqueCocoaWindow* window, long item) {
    TaviUtil::ZEPH_SetRadioButton(window, twobyte(item), twobyte(kFirstNoteTest), twobyte(kLastNoteTest), 1);
}

} // namespace

SorrendelSlurOptsDlg::SorrendelSlurOptsDlg(Sorrendel& plugIn)
    : TaviDialog(plugIn, kResourceID, plugIn.PlugInName(), plugIn.PlugInName(), nullptr), m_plugIn(&plugIn) {}

tbool SorrendelSlurOptsDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const SorrendelConfig& config = m_plugIn->Config();
    // A stored note test outside 0-2 selects no radio button and is kept on OK.
    const int noteTest = config.slurNoteTest;
    if (noteTest >= 0 && noteTest <= kStemSideTest) SelectNoteTest(window, kFirstNoteTest + noteTest);
    // Bit n belongs to item 4 + n: a stored value of 5 ticks items 4 and 6.
    for (int bit = 0; bit < kTests; ++bit)
        SetCheck(window, kFirstTest + bit, (config.slurTests >> bit) & 1);
    SetCheck(window, kLongNotesPass, config.slurLongNotesPass);
    SetCheck(window, kFollowChain, config.slurFollowChain);
    Focus(window, kFirstTest);
    return 1;
}

void SorrendelSlurOptsDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    SorrendelConfig& config = m_plugIn->Config();
    // The result is stored without conversion, so it counts from 0 within the group; the -1 passed
    // in stands for no choice and leaves the record's test alone.
    const twobyte noteTest =
        TaviUtil::ZEPH_GetRadioButtonVal(window, twobyte(kFirstNoteTest), twobyte(kLastNoteTest), -1);
    if (noteTest >= 0) config.slurNoteTest = noteTest;
    // Built up from zero, so a cleared box drops its bit and bits above the fourth are not carried
    // over. Items 5 and 7 ticked give 2 | 8 = 10.
    int16_t tests = 0;
    for (int bit = 0; bit < kTests; ++bit)
        if (Check(window, kFirstTest + bit)) tests = int16_t(tests | (1 << bit));
    config.slurTests = tests;
    config.slurLongNotesPass = Check(window, kLongNotesPass);
    config.slurFollowChain = Check(window, kFollowChain);
}

// Only ticking acts. Clearing the box keeps the third test, which is also valid without the
// long-note exception.
void SorrendelSlurOptsDlg::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) {
    if (item == kLongNotesPass && value) SelectNoteTest(window, kLastNoteTest);
}

tbool SorrendelSlurOptsDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kLongNotesPass:
    case kFollowChain:
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        return 1;
    default:
        break;
    }
    if (item >= kFirstTest && item <= kLastTest) {
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        return 1;
    }
    // The boxes have been dealt with above, so only the radio buttons, items 9 to 11, go on from
    // here.
    if (item < kFirstNoteTest || item > kLastNoteTest) return 0;
    SelectNoteTest(window, item);
    // The long-note option counts only with the third test, so choosing item 9 or 10 clears it;
    // choosing 11 leaves it as it was. This is the counterpart of CheckBoxTrigger.
    if (item != kLastNoteTest) SetCheck(window, kLongNotesPass, 0);
    return 1;
}
