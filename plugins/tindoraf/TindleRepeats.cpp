// Tindle: numbering runs of repeated measures with text expressions of the plug-in's own marking
// category, over the whole measure stack or staff by staff.
#include "Tindle.h"

#include "host/functions.h"
#include "runtime/TaviException.h"
#include "runtime/TaviMassEditProgress.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

#include <algorithm>

namespace {

// Units of the category's localized name.
constexpr size_t kNameUnits = 256;

} // namespace

// Slot 0 stands for the whole stack: ProcessNumberRepeated and NumberRun narrow their region to
// one staff only for a slot above 0.
twobyte Tindle::ProcessMeasStack(twobyte measure, utwobyte) {
    return ProcessNumberRepeated(measure, 0);
}

tbool Tindle::LoadCreateMarkingCategory() {
    if (m_category.IsLoaded()) return 1;
    eUniChar16 name[kNameUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(name, kNameUnits, kCategoryNameID);
    // Looking the name up first lets a later run in the same document reuse the category instead
    // of making a second one.
    if (m_category.LoadName(name)) return 1;
    if (!m_category.CreateWithName(name, kCategoryTemplate)) return 0;
    return m_category.Commit();
}

tbool Tindle::NumberRepeated() {
    m_runFirst = 0;
    m_runSlot = -1;
    // The category of another document (an earlier run) is not this one's.
    m_category = TaviMarkingCategory(TaviEnigmaData::kNewRecord);
    // Numbers in a category that does not exist would point at nothing: without it nothing is made.
    if (!LoadCreateMarkingCategory())
        return TaviLoadEDataFailed("Tindle::LoadCreateMarkingCategory", tag::MarkingCategory).Raise();
    TaviRegion region;
    region.Init(&m_workRegion);
    // The category's expressions in the work region go before new ones are made, so running the
    // action again replaces the numbers instead of adding to them.
    region.ClearExpsForCategory(m_category);
    if (m_config.separateStaves) return AutoNumberSeparateStaves();
    return ProcessEvery(PROCESS_EVERY_MEASSTACK, 0, 1, 0, -1, 0, 0);
}

tbool Tindle::NumberRun(twobyte first, twobyte last, twobyte slot) {
    // The difference counts repeats, without the first measure: with leastRepeats 2, measures 5 to
    // 7 give 2 and are numbered, 5 to 6 give 1 and are skipped. A short run is still a success.
    if (last - first < m_config.leastRepeats) return 1;
    TaviMeasNumberRegion numbers(TaviEnigmaData::kNewRecord);
    numbers.InitNew(-1);
    CopyCfgDataToRegion(numbers, 0, 0);
    numbers.startMeas = first;
    // The end mark is the measure after the last: a run 5 to 7 gets 5 and 8. This region only
    // carries the settings for the expressions and is not committed here.
    numbers.endMeas = twobyte(last + 1);
    TaviRegion region;
    region.Init(&m_workRegion);
    if (slot > 0) region.SetToSingleSlot(slot);
    const twobyte firstSlot = region.start.slot, lastSlot = region.end.slot;
    const utwobyte category = m_category.GetCmper1();
    // The test for measure above 0 ends the loop if the 16-bit counter wraps past 32767; the slot
    // loop is guarded the same way.
    for (twobyte measure = first; measure <= last && measure > 0; ++measure) {
        for (twobyte s = firstSlot; s <= lastSlot && s > 0; ++s) {
            const bool onlyTop = m_config.showOnTop != 0, onlyBottom = m_config.showOnBottom != 0;
            // With neither option every staff gets the number, with both the top and the bottom
            // one do. On a single slot that staff is both.
            const bool wanted =
                (!onlyTop && !onlyBottom) || (onlyTop && s == firstSlot) || (onlyBottom && s == lastSlot);
            const twobyte staff = region.Slot2Inst(s);
            if (!wanted || staff == 0) continue;
            if (numbers.ApplyEquivalentExpression(staff, measure, category) == 0) return 0;
        }
    }
    return 1;
}

// Needs the measures of a slot in ascending order. If 5 to 7 are equal and 8 differs, 5 opens the
// run, 6 and 7 return early, and 8 closes it as 5 to 7 before opening its own.
tbool Tindle::ProcessNumberRepeated(twobyte measure, twobyte slot) {
    TaviRegion region;
    region.Init(&m_workRegion);
    if (slot > 0) region.SetToSingleSlot(slot);
    const TaviMeas stack(utwobyte(measure), 1);
    const bool empty = stack.IsStackEmpty(&region);
    if (m_runSlot == slot && m_runFirst != 0) {
        const TaviMeas runFirst(utwobyte(m_runFirst), 1);
        // Compared with the run's first measure, not with the one before.
        const bool goesOn = !empty && stack.IsStackEqual(runFirst, &region);
        // The last selected measure has no successor to close the run, so it must close it itself,
        // as part of it when it still matches.
        if (goesOn && measure != SelLast()) return 1;
        if (!NumberRun(m_runFirst, goesOn ? measure : twobyte(measure - 1), slot)) return 0;
    }
    // An empty measure opens no run, so rests in a row are not numbered as repeats.
    m_runFirst = empty ? 0 : measure;
    m_runSlot = slot;
    return 1;
}

tbool Tindle::AutoNumberSeparateStaves() {
    TaviMassEditProgress progress(&m_workRegion, 0);
    // Each cell stands for its layers, as the edit's whole counts them.
    const twobyte layers = twobyte(FX_GetMaxLayers(kHostInterfaceVersion));
    bool ok = true;
    const twobyte lastSlot = m_workRegion.end.slot, lastMeasure = m_workRegion.end.meas;
    // Slots go outside and measures inside because only one open run is remembered: each staff
    // must be finished before the next begins.
    for (twobyte slot = m_workRegion.start.slot; ok && slot <= lastSlot && slot > 0; ++slot) {
        for (twobyte measure = m_workRegion.start.meas; ok && measure <= lastMeasure && measure > 0; ++measure)
            ok = ProcessNumberRepeated(measure, slot) && progress.Show(layers, slot, measure, -1);
    }
    // Reached after a failure or a stop as well, so the progress is ended on both outcomes.
    progress.End(ok ? 0 : 1);
    return ok ? 1 : 0;
}
