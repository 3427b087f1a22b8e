// Whole jobs of the plug-ins done as a user does them, one session file each, through hostsim
// itself; each trace is checked, not only the final score.
#include "HostsimRun.h"
#include "testsupport/DocumentDiff.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace hostsimtest {
namespace {

using SessionTest = HostsimRun;

// A file as JSON; null when it cannot be read.
nlohmann::json ReadJson(const std::string& path) {
    // Exceptions are turned off for the parse: a missing or malformed file gives a value that is
    // no object, which is what the is_object() assertions in the tests catch before members are
    // read.
    std::ifstream file(path);
    return nlohmann::json::parse(file, nullptr, false);
}

TEST_F(SessionTest, GlemmothTakesTheSourceThenCopiesOntoANewSelection) {
    // The trace tells the two uses of the window apart. Pressing item 5 in step 4 takes the source
    // and changes no document; checking item 21 and pressing item 1 in step 6 writes the offsets
    // 24 and -12 into staff 2, measure 3. Step 5 is not listed, as LinesInOrder does not ask for
    // every line.
    const ProcessRun run = Session("glemmoth-copy.json", {"Glemmoth"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 3: menu \"Glemmoth...\"",
                                          "dialog 20500 \"Glemmoth v6.10\" opened (modeless)",
                                          "step 4: act [\"@20500 press 5\"]",
                                          "nothing changed: the command changed nothing",
                                          "step 6: act [\"@20500 check 21 on\",\"@20500 press 1\"]",
                                          "undo Etude \"Glemmoth 3\" committed",
                                          "changed Etude: staff 2 measure 3 layer 0 entry 1: hOffset: none -> 24",
                                          "changed Etude: staff 2 measure 3 layer 0 entry 2: hOffset: none -> -12",
                                          "step 7: save \"Etude\"",
                                          // Chosen again, the item brings back its open window.
                                          "step 8: menu \"Glemmoth...\"",
                                          "step 9: close-window 20500",
                                          "dialog 20500 \"Glemmoth v6.10\" closed: close box",
                                          "nothing changed: the command changed nothing",
                                      }));
    // LinesInOrder passes over extra lines, so a second opening in step 8 would go unnoticed
    // there; the count rules it out.
    EXPECT_EQ(CountLines(run.out, "dialog 20500 \"Glemmoth v6.10\" opened"), 1) << "one window";
    // Only the selection took the copy: the source and every other cell are as they were.
    const nlohmann::json saved = ReadJson(Fixtures() + "/glemmoth-out.json");
    ASSERT_TRUE(saved.is_object());
    // Every cell of the saved score is visited. The source, staff 1 measure 1, and the target,
    // staff 2 measure 3, must both hold 24, -12 and no offset on the third entry, and the other
    // cells none at all. An entry without the key reads as 0. The entries are reached by index, so
    // each cell of the fixture needs at least three.
    for (const auto& cell : saved["entries"]) {
        const bool source = cell["staff"] == 1 && cell["measure"] == 1;
        const bool target = cell["staff"] == 2 && cell["measure"] == 3;
        SCOPED_TRACE(cell.dump());
        EXPECT_EQ(cell["list"][0].value("hOffset", 0), source || target ? 24 : 0);
        EXPECT_EQ(cell["list"][1].value("hOffset", 0), source || target ? -12 : 0);
        EXPECT_EQ(cell["list"][2].value("hOffset", 0), 0);
    }
}

TEST_F(SessionTest, KestruneRestoresTheSystemLayoutSavedBeforeAChange) {
    const ProcessRun run = Session("kestrune-system-layout.json", {"Kestrune"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The message is listed twice because it is traced when shown and again with its answer.
    // Whole-line matching keeps the answered line from standing in for the first one. The two
    // "changed Etude: *" lines require that both the resize and the restore changed something;
    // what they changed is left to the comparison of the saved files.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 3: menu \"Save System Layout\"",
                                          "message \"The layout of every staff system of Score is saved.\"",
                                          "message \"The layout of every staff system of Score is saved.\" "
                                          "answered OK (don't show again: off)",
                                          "result 1",
                                          "nothing changed: message shown: \"The layout of every staff system of "
                                          "Score is saved.\"",
                                          "step 6: menu \"Resize Staves...\"",
                                          "dialog 21405 \"Resize Staves v6.10\" opened (modeless)",
                                          "undo Etude \"Resize Staves\" committed",
                                          "dialog 21405 \"Resize Staves v6.10\" closed: item 2 \"Close\"",
                                          "changed Etude: *",
                                          "step 8: menu \"Restore System Layout\"",
                                          "undo Etude \"Restore System Layout\" committed",
                                          "result 1",
                                          "changed Etude: *",
                                      }));
    // The restore takes back all the resize did (the selection was cleared for it).
    nlohmann::json saved = ReadJson(Fixtures() + "/layout-saved.json");
    nlohmann::json restored = ReadJson(Fixtures() + "/layout-restored.json");
    // Erasing a key from a value that is not an object throws, so this check has to come before
    // the selection is taken out.
    ASSERT_TRUE(saved.is_object());
    saved.erase("selection");
    restored.erase("selection");
    // Comparing whole documents means that anything the resize touched and the restore left behind
    // fails here, even though the trace lines above do not spell it out.
    EXPECT_SAME_DOCUMENT(restored, saved);
}

TEST_F(SessionTest, AHostCallFailingMidCommandShowsItsAlertAndCancelsTheUndoStep) {
    const ProcessRun run = Session("kestrune-failed-call.json", {"Kestrune"});
    // The status is 0 although a command failed: the fault was asked for by step 3, and a plug-in
    // that shows an alert and cancels its edit does not end the session. An error in a step itself
    // does, as in the settings session.
    EXPECT_EQ(run.status, 0) << run.err;
    // The order matters here: the fault is announced, the alert comes while the edit is still
    // open, and only then is the undo step cancelled. Step 5 presses item 1 of dialog 21405
    // without choosing the menu item again, so the dialog has to survive the failure.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 3: fail \"FX_SaveEData\"",
                                          "the next plug-in step sees FX_SaveEData fail at call 1 for SOSS records",
                                          "step 4: menu \"Resize Staves...\"",
                                          "alert \"TaviEnigmaData::Save: The record 'SOSS' could not be saved.\" "
                                          "answered 1",
                                          "undo Etude \"Resize Staves\" cancelled",
                                          "nothing changed: cancelled (undo \"Resize Staves\" cancelled in Etude) "
                                          "after error shown: \"TaviEnigmaData::Save: The record 'SOSS' could not "
                                          "be saved.\"",
                                          // The fault held for that step only: Apply again works.
                                          "step 5: act [\"@21405 press 1\"]",
                                          "undo Etude \"Resize Staves\" committed",
                                          "changed Etude: *",
                                      }));
}

TEST_F(SessionTest, EveryOpenDocumentModeRollsBackTheDocumentThatFailedAndKeepsTheFirst) {
    const ProcessRun run = Session("embersall-every-document.json", {"Embersall"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each document gets an undo step of its own. First is committed before work on Second begins,
    // so cancelling Second's step after the alert cannot take First's new page back.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 6: menu \"Embersall...\"",
                                          "dialog 21300 \"Embersall v6.10\" opened (modeless)",
                                          "undo First \"Add 1 Blank Pages\" committed",
                                          "alert *",
                                          "undo Second \"Add 1 Blank Pages\" cancelled",
                                          "dialog 21300 \"Embersall v6.10\" closed: item 2 \"Close\"",
                                          "changed First: *",
                                      }));
    // A separate search is needed because LinesInOrder would pass over an unwanted "changed
    // Second:" line.
    EXPECT_EQ(run.out.find("changed Second:"), std::string::npos) << run.out;
    const nlohmann::json before = ReadJson(Fixtures() + "/every-second-before.json");
    ASSERT_TRUE(before.is_object());
    // The trace shows that the undo step was cancelled; this shows that the cancelling left no
    // part of the edit behind in the document.
    EXPECT_SAME_DOCUMENT(ReadJson(Fixtures() + "/every-second-after.json"), before);
    // First is held against Second's starting state, which tells of its new page as long as the
    // session opens both from the same score.
    EXPECT_NE(ReadJson(Fixtures() + "/every-first-after.json"), before);
}

TEST_F(SessionTest, FindArticulationAsksThePickerOnceAndOptionFindsAgain) {
    const ProcessRun run = Session("kestrune-find.json", {"Kestrune"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Step 3 goes through the picker, whose answer 5 chooses the definition. Steps 5 and 7 list no
    // picker line, and each must still end with result 1 and a change, so the definition chosen in
    // step 3 has to be remembered between commands.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 3: menu \"Find Articulation...\"",
                                          "picker articulation (was 0) answered 5",
                                          "undo Etude \"Find Articulation\" committed",
                                          "result 1",
                                          "step 4: keys [\"option\"]",
                                          "step 5: menu \"Find Articulation...\"",
                                          "result 1",
                                          "changed Etude: *",
                                          "step 7: menu \"Find Articulation...\"",
                                          "result 1",
                                          "changed Etude: *",
                                      }));
    // The picker leaves one line for the whole session, that of step 3; a second would pass
    // LinesInOrder unseen.
    EXPECT_EQ(CountLines(run.out, "picker "), 1) << "with Option held the search asks nothing";
    // The third use of the definition in score order: staff 2, measure 3, selected.
    const nlohmann::json saved = ReadJson(Fixtures() + "/find-out.json");
    ASSERT_TRUE(saved.is_object());
    // Steps 3, 5 and 7 each move the selection on by one use, so after three searches it stands on
    // the third.
    EXPECT_EQ(saved["selection"]["start"]["slot"], 2);
    EXPECT_EQ(saved["selection"]["start"]["measure"], 3);
}

// The question a plug-in asks before it keeps data in a document for the first time, as traced.
constexpr const char* kCategoryQuestion =
    R"("This plug-in keeps its data in the document, in a marking category named \"Vesk Plug-In Data\". )"
    R"(Create the category?")";

// Follows one staff set from its definition to its use. The plug-in first asks whether it may keep
// data in the document, then has the host run the command that stores the selected staves in slot
// 3. Choosing the slot's item later runs the same command with no selection, which shows the set,
// and a set without staves runs "StS0" instead.
TEST_F(SessionTest, HollistaneMakesAStaffSetShowsItAndShowsEveryStaffAgain) {
    const ProcessRun run = Session("hollistane-staff-sets.json", {"Hollistane"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The "nothing changed" lines list the host commands that ran, and each is matched whole. In
    // step 5 that list is "VwSc" and "StS3"; in step 8, with scroll view already current, it must
    // be "StS3" alone, so a needless change of view would fail the last line.
    EXPECT_TRUE(
        LinesInOrder(run.out, {
                                  "step 3: menu \"Staff Set...\"",
                                  "dialog 20700 \"Hollistane Staff Set\" opened (modal)",
                                  "dialog 20700 \"Hollistane Staff Set\" closed: item 1 \"OK\"",
                                  std::string("question ") + kCategoryQuestion,
                                  std::string("question ") + kCategoryQuestion + " answered OK (don't show again: off)",
                                  "host command \"StS3\" on Sets: slot 1 measure 1 .. slot 3 measure 2",
                                  "undo Sets \"Staff Set\" committed",
                                  "changed Sets: *",
                                  // The slot item now carries the set's name and shows it.
                                  "step 5: menu \"Staff Set 3 - Outer\"",
                                  "host command \"StS3\" on Sets: no selection",
                                  "undo Sets \"Staff Set 3\" committed",
                                  "nothing changed: in the documents; the host ran \"VwSc\", \"StS3\"",
                                  // A set of no staves shows every staff.
                                  "step 6: menu \"Staff Set...\"",
                                  "host command \"StS0\" on Sets: no selection",
                                  "undo Sets \"Staff Set\" committed",
                                  // In scroll view the plug-in leaves the view alone.
                                  "step 7: view \"scroll\"",
                                  "step 8: menu \"Staff Set 3 - Outer\"",
                                  "host command \"StS3\" on Sets: no selection",
                                  "nothing changed: in the documents; the host ran \"StS3\"",
                              }));
}

TEST_F(SessionTest, AStepsRememberedAnswerHoldsForThatStepOnly) {
    const ProcessRun run = Session("hollistane-remembered.json", {"Hollistane"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string category = std::string("question ") + kCategoryQuestion;
    // The same command runs on two documents. In A the session supplies the answer, so the undo
    // step is committed without a question. In B the question is shown and cancelled, which must
    // cancel the undo step too; the closing line gives that answer as the reason why nothing
    // changed.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 5: menu \"Staff Set...\"",
                                          "remembered for this step: question 20054 answered 1",
                                          "undo A \"Staff Set\" committed",
                                          "changed A: *",
                                          // The next step has no remembered answer: the question comes.
                                          "step 8: menu \"Staff Set...\"",
                                          category,
                                          category + " answered Cancel (don't show again: off)",
                                          "undo B \"Staff Set\" cancelled",
                                          "nothing changed: cancelled (question answered Cancel) after question "
                                          "shown: *",
                                      }));
    // Two lines make one question: the one traced when it is shown and the one with its answer.
    // The "remembered" line of step 5 is not counted, since a number and not a quotation mark
    // follows the word "question" there.
    EXPECT_EQ(CountLines(run.out, "question \""), 2) << "shown in step 8 only: " << run.out;
}

TEST_F(SessionTest, DrummelowCopiesInOneOpenDocumentAndPastesIntoAnother) {
    const ProcessRun run = Session("drummelow-copy-paste.json", {"Drummelow"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the paste is expected to open an undo step. The dialog opened in step 4 is still used
    // in step 6, after the current document has changed, so what was copied has to outlast the
    // switch.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 4: menu \"Drummelow...\"",
                                          "dialog 20200 \"Drummelow v6.10\" opened (modeless)",
                                          "step 6: act [\"@20200 tick\",\"@20200 press 4\"]",
                                          "undo Target \"Paste Beams\" committed",
                                          "changed Target: *",
                                      }));
    // LinesInOrder would not notice extra lines about Source, so their absence is checked by
    // count, for the change list here and for undo steps below.
    EXPECT_EQ(CountLines(run.out, "changed Source:"), 0) << "a copy changes no document";
    EXPECT_EQ(CountLines(run.out, "undo Source"), 0) << run.out;
    // The target now has the source's beam slope.
    const nlohmann::json pasted = ReadJson(Fixtures() + "/pasted.json");
    ASSERT_TRUE(pasted.is_object());
    // The value is sought in the file's compact text, which has no space after a colon, so the
    // test need not know in which entry the slope is kept.
    EXPECT_NE(pasted.dump().find(R"("beamSlope":9)"), std::string::npos);
    // The score fixture itself must hold no beam slope; otherwise the 9 found above could have
    // been there before the paste.
    EXPECT_EQ(ReadJson(Fixtures() + "/quarters.json").dump().find("beamSlope"), std::string::npos);
}

// The layout is saved while the part is in view, so Restore is disabled in the score and works
// again in the part. The session names the part first by name and then by number, and both must
// lead to the same view.
TEST_F(SessionTest, APartViewCurrentKeepsItsOwnSystemLayout) {
    const ProcessRun run = Session("kestrune-part-view.json", {"Kestrune"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The last line is not a failure: nothing in the part moved between saving and restoring, so
    // the restore is committed but finds each value already in place.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 2: part \"Flute\"",
                                          "current view: part 1 \"Flute\"",
                                          "message \"The layout of every staff system of Flute is saved.\"",
                                          "step 4: part \"score\"",
                                          "current view: score",
                                          // The layout was saved in the part: the score has none.
                                          "nothing changed: \"Restore System Layout\" is disabled: greyed by its "
                                          "plug-in, with nothing selected",
                                          "step 6: part 1",
                                          "current view: part 1 \"Flute\"",
                                          "undo Duet \"Restore System Layout\" committed",
                                          "result 1",
                                          "nothing changed: the command's edit was committed with no change",
                                      }));
}

TEST_F(SessionTest, SettingStepsAreTracedAndAStepThatFailsEndsTheSession) {
    const ProcessRun run = Session("settings.json", {"Embersall"});
    // Status 1 stands for a step that failed while running. A session that finishes gives 0, one
    // refused before it starts gives 2, and one stopped at an unknown menu item gives 3.
    EXPECT_EQ(run.status, 1);
    // The setting steps leave a line each although no plug-in runs. The save comes before step 11,
    // whose unknown document ends the session, so the file read below exists despite the failing
    // status. The unit is traced as "centimeters" but stored as the number 3.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "current document: A",
                                          "unit: centimeters",
                                          "window: scroll view, page 1",
                                          "selection: slot 1 measure 2 .. slot 2 measure 3",
                                          "selection: no selection",
                                          "selection: slot 1 measure 1 .. slot 2 measure 4",
                                          "held for the next menu choice: option, shift",
                                          "saved A to settings-out.json",
                                          "step 11: document \"C\"",
                                          "error: no open document \"C\"",
                                      }));
    // The unit is the document's own setting and is saved with it.
    EXPECT_NE(ReadJson(Fixtures() + "/settings-out.json").dump().find(R"("measurementUnit":3)"), std::string::npos);
}

TEST_F(SessionTest, TheHostsFontDialogIsAnsweredOrCancelledFromTheSession) {
    const ProcessRun run = Session("yarrowen-number-font.json", {"Yarrowen"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The font dialog has an undo step of its own, "Choose Font", which is cancelled or committed
    // with the dialog. Storing the chosen font is a second undo step, seen in step 3 before the
    // options dialog closes with OK. In step 2 the cancelled font dialog is also the reason given
    // for the unchanged document.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 2: menu \"Multimeasure Rest Options...\"",
                                          "font dialog \"1 2 3 4 5 6 7 8 9 0\" cancelled",
                                          "undo Etude \"Choose Font\" cancelled",
                                          "dialog 21700 \"Multimeasure Rests v6.10\" closed: item 2 \"Cancel\"",
                                          "nothing changed: cancelled (font dialog cancelled)",
                                          "step 3: menu \"Multimeasure Rest Options...\"",
                                          "font dialog \"1 2 3 4 5 6 7 8 9 0\" answered Courier 14 effects 0",
                                          "undo Etude \"Choose Font\" committed",
                                          "undo Etude \"Multimeasure Rest Number Font\" committed",
                                          "dialog 21700 \"Multimeasure Rests v6.10\" closed: item 1 \"OK\"",
                                          "result 1",
                                          "changed Etude: *",
                                      }));
}

// The outcome of the same button shows which source the window holds. In step 8, after a plain
// menu choice, pressing item 1 commits an edit without any change; in step 13, after a choice with
// Shift held, the same press brings in the offsets 24 and -12, so the source must have been
// replaced in between.
TEST_F(SessionTest, ShiftAtInvocationTakesANewSourceWhereThePlainChoiceBringsTheWindowBack) {
    const ProcessRun run = Session("glemmoth-shift.json", {"Glemmoth"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Item 21 is checked only in step 8. The window stays open and keeps its state, so step 13
    // needs no more than the press of item 1.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 4: act [\"@20500 press 30\",\"@20501 check 5 on\",\"@20501 press 1\"]",
                                          "dialog 20501 \"Glemmoth\" opened (modal)",
                                          "dialog 20501 \"Glemmoth\" closed: item 1 \"OK\"",
                                          // Chosen again without Shift: the source stays staff 2 measure 2.
                                          "step 8: act [\"@20500 check 21 on\",\"@20500 press 1\"]",
                                          "undo Etude \"Glemmoth 3\" committed",
                                          "nothing changed: the command's edit was committed with no change",
                                          "step 10: keys [\"shift\"]",
                                          "held for the next menu choice: shift",
                                          "step 11: menu \"Glemmoth...\"",
                                          "step 13: act [\"@20500 press 1\"]",
                                          "undo Etude \"Glemmoth 3\" committed",
                                          "changed Etude: staff 2 measure 3 layer 0 entry 1: hOffset: none -> 24",
                                          "changed Etude: staff 2 measure 3 layer 0 entry 2: hOffset: none -> -12",
                                      }));
    // The menu item is chosen more than once, so this count is what shows that the window was
    // brought back and not opened anew.
    EXPECT_EQ(CountLines(run.out, "dialog 20500 \"Glemmoth v6.10\" opened"), 1) << "one window throughout";
    const nlohmann::json saved = ReadJson(Fixtures() + "/shift-out.json");
    ASSERT_TRUE(saved.is_object());
    // Counts the cells that were checked. Without it a saved file that lacks staff 2, measure 3
    // would pass, as the loop would then compare nothing.
    int targets = 0;
    for (const auto& cell : saved["entries"]) {
        if (cell["staff"] != 2 || cell["measure"] != 3) continue;
        ++targets;
        EXPECT_EQ(cell["list"][0].value("hOffset", 0), 24);
        EXPECT_EQ(cell["list"][1].value("hOffset", 0), -12);
    }
    EXPECT_EQ(targets, 1);
}

TEST_F(SessionTest, LongWorkShowsItsProgressAndTheUserCanStopIt) {
    const ProcessRun run = Session("wickerlund-long-work.json", {"Wickerlund"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The bar has 40 places, each worth 2.5 percent: 50% and 51% both fill 20 of them and 90%
    // fills 36. The first walk is stopped at 51%, so its undo step is cancelled and the result is
    // 0. The second walk starts from 0% again and has to do the whole range, because nothing of
    // the first was kept.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 3: menu \"Wickerlund\"",
                                          "progress [........................................]   0%",
                                          "progress [####################....................]  50%",
                                          "progress [####################....................]  51% cancelled",
                                          "undo Long \"Wickerlund 1-130\" cancelled",
                                          "result 0",
                                          "nothing changed: cancelled (progress cancelled)",
                                          "step 4: menu \"Wickerlund\"",
                                          "progress [####################################....]  90%",
                                          "progress [########################################] 100% done",
                                          "undo Long \"Wickerlund 1-130\" committed",
                                          "result 1",
                                          // The beam in the last measure, which the stopped walk never reached.
                                          "changed Long: staff 1 measure 130 layer 0 entry 1: beamStart: none -> true",
                                      }));
    // The first walk gives 7 lines: 0 to 50 percent in tenths is 6, and its cancelled end is one
    // more. The second gives 12: 0 to 100 percent is 11, and the line marked done is one more.
    EXPECT_EQ(CountLines(run.out, "progress ["), 19) << "each tenth once, and how each walk ended: " << run.out;
}

// The note-spacing line of the trace, as the host ran it for one measure range.
std::string NoteSpacingLine(const std::string& document, int first, int last, int duration, int width,
                            const std::string& scaling) {
    // The range appears twice in the line, as the region and as "1-2". The staves, slots 1 to 2,
    // the mode and the grace notes are fixed text, so this fits only runs over those staves with
    // those options. Scaling is passed as text because a converted floating-point number would
    // read "1.500000" and not "1.5".
    const std::string measures = std::to_string(first) + "-" + std::to_string(last);
    return "host command \"MSpN\" on " + document + ": slot 1 measure " + std::to_string(first) +
           " .. slot 2 measure " + std::to_string(last) + " (note spacing of measures " + measures +
           ": reference duration " + std::to_string(duration) + " EDU, reference width " + std::to_string(width) +
           " EVPU, scaling " + scaling + ", mode 0, grace notes spaced)";
}

TEST_F(SessionTest, PalvorinStoresAnUnsavedListInItsDocumentWhenTheUserSwitchesDocuments) {
    const std::string json = Home() + "/trace.jsonl";
    // Hostsim is called directly because Session has no way to add --trace-json, which the last
    // check needs.
    const ProcessRun run = Hostsim({"--bundles", Bundles({"Palvorin"}), "--fresh-prefs", "--session",
                                    Fixtures() + "/palvorin-lists.json", "--trace-json", json});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string trace = ReadFile(json);
    const std::string category = std::string("question ") + kCategoryQuestion;
    // The list is edited in A but stored only once B is current, so the undo step must name A, not
    // the current document. The stored values are then read back by running them: step 16 spaces
    // A's two ranges with scaling 1.5 and 1.25, and step 21 uses 1.75 for the first range, the
    // value stored by answering Yes in step 18.
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          // The two entries made in A are stored there when B becomes current.
                                          "step 10: document \"B\"",
                                          "step 11: act [\"@21800 tick\",\"@20001 check 4 on\",\"@20001 press 1\"]",
                                          category,
                                          category + " answered OK (don't show again: on)",
                                          "undo A \"Store Spacing List\" committed",
                                          "changed A: *",
                                          // B's own list: the remembered answer, so no question.
                                          "step 13: *",
                                          "undo B \"Store Spacing List\" committed",
                                          NoteSpacingLine("B", 1, 4, 2048, 400, "1.1"),
                                          "undo B \"Palvorin 1-4\" committed",
                                          "changed B: *",
                                          // Back in A, Go spaces its two ranges, each with its own values.
                                          "step 16: act [\"@21800 tick\",\"@21800 press 1\"]",
                                          NoteSpacingLine("A", 1, 2, 1024, 288, "1.5"),
                                          NoteSpacingLine("A", 3, 4, 512, 144, "1.25"),
                                          "undo A \"Palvorin 1-4\" committed",
                                          // The document's own spacing options are back as they were.
                                          "nothing changed: in the documents; the host ran \"MSpN\", \"MSpN\"",
                                          // Closing with a changed entry asks; Yes stores it.
                                          "step 18: *",
                                          "alert \"The spacing list has changed. Store it in the document?\" "
                                          "answered 6 (Yes)",
                                          "undo A \"Store Spacing List\" committed",
                                          "dialog 21800 \"Default v6.10\" closed: item 2 \"Close\"",
                                          "changed A: *",
                                          "step 21: *",
                                          NoteSpacingLine("A", 1, 2, 1024, 288, "1.75"),
                                      }));
    // One question leaves two lines, shown and answered. A total of 2 therefore means that storing
    // B's list, in the same session, asked nothing.
    EXPECT_EQ(CountLines(run.out, "question \""), 2) << "asked once, remembered for B";
    const size_t switched = run.out.find("step 11:");
    // Cuts out the lines from "step 11:" up to "step 12:". The second argument of substr is a
    // length, hence the subtraction.
    const std::string step11 = run.out.substr(switched, run.out.find("step 12:") - switched);
    // The two counts are added so that one check covers both signs of B being touched: a change to
    // it and an undo step in it.
    EXPECT_EQ(CountLines(step11, "changed B:") + CountLines(step11, "undo B"), 0) << "A's list stays in A: " << step11;
    // The JSON line of a note-spacing run carries the options as numbers.
    std::istringstream lines(trace);
    nlohmann::json spacing;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        // Step 16 runs the spacing command twice; the break keeps the first, which is the range of
        // measures 1 to 2. Events that lack a key fall back to the default and are passed over.
        if (event.value("event", "") == "host-command" && event.value("step", 0) == 16) {
            spacing = event.value("spacing", nlohmann::json());
            break;
        }
    }
    // These are the numbers behind the text line for A's first range: scaling 15000 is printed
    // there as "1.5", and ignoreGraceNotes false as "grace notes spaced". If no event was found,
    // spacing is still null and the comparison fails.
    EXPECT_EQ(spacing, (nlohmann::json{{"firstMeasure", 1},
                                       {"lastMeasure", 2},
                                       {"referenceDuration", 1024},
                                       {"referenceWidth", 288},
                                       {"scaling", 15000},
                                       {"mode", 0},
                                       {"ignoreGraceNotes", false}}));
}

TEST_F(SessionTest, AnAlertThatAsksNamesTheButtonAndANoIsWhyNothingChanged) {
    // alerts is a JSON list that is put into the session text as it stands, and lines is what the
    // trace must then hold, in order.
    struct Row {
        const char* alerts;
        std::vector<std::string> lines;
    };
    const std::string text = "\"The spacing list has changed. Store it in the document?\"";
    // The closing line has to tell the outcomes apart. Button 7 counts as a cancelling answer and
    // is named as the reason; without an answer the line only says that a question was shown.
    // Button 6 goes on to store the list and so ends in a change.
    const Row rows[] = {
        {"[7]",
         {"alert " + text + " answered 7 (No)", "dialog 21800 \"Default v6.10\" closed: item 2 \"Close\"",
          "nothing changed: cancelled (alert answered No) after question shown: " + text}},
        {"[6]", {"alert " + text + " answered 6 (Yes)", "undo A \"Store Spacing List\" committed", "changed A: *"}},
        // With no answer given the host answers 1, neither button: the plug-in takes it as no.
        {"[]", {"alert " + text + " answered 1", "nothing changed: question shown: " + text}},
    };
    const std::string bundles = Bundles({"Palvorin"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alerts);
        // The typed value changes the list, so pressing item 2, which closes the dialog, brings up
        // the alert. The action for dialog 20001 comes last because only the Yes row gets that
        // far: storing for the first time in this document asks for the marking category.
        const std::string session = WriteFile("ask.json", R"({"steps": [
            {"open": ")" + Fixtures() + R"(/quarters.json", "as": "A"},
            {"menu": "Palvorin..."},
            {"act": ["@21800 tick", "@21800 type 14 \"1.5\"", "@21800 press 5", "@21800 press 2",
                     "@20001 press 1"], "alerts": )" + row.alerts +
                                                              "}]}");
        const ProcessRun run = Hostsim({"--bundles", bundles, "--fresh-prefs", "--session", session});
        // Answering No, or giving no answer, is an ordinary end of the command, so all three rows
        // finish with status 0 and differ only in the trace.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(LinesInOrder(run.out, row.lines));
    }
}

} // namespace
} // namespace hostsimtest
