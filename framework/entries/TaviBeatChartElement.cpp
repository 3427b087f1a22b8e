/*
 * Keeps the beat chart of a measure: incidence 0 is a header with the total width and a count, and
 * the incidences from 1 on are elements that tie a time position to a horizontal span. Storing an
 * element rebuilds the chart from the element before it: the stored elements are gathered in a map
 * ordered by position, their spans are chained and the result is written back. Inner steps use
 * siblings with rawFlag set, which load and store single records without deriving fields or
 * starting another rebuild. Deleting gives the freed span to the preceding element, and creating
 * or removing the header switches the measure's positioning mode.
 */
#include "entries/TaviBeatChartElement.h"

#include "entries/TaviEntryMetrics.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>

namespace {

// Walks over the incidences of one measure's chart stop here.
constexpr int kLastInci = 0x7FFF;
// The bytes of a record that a chart's rewrite carries (the derived fields follow them).
constexpr size_t kElementBytes = 12;

// Copies just the leading stored bytes, so the fields behind them in the target keep their values.
void CopyElementBytes(MyEDTBeatChartElement& to, const MyEDTBeatChartElement& from) {
    std::memcpy(&to, &from, kElementBytes);
}

// Step six of storing an element: the spans follow each other, each keeping its width; the
// second position value marks every element but the one at position 0; the chart ends at the
// header's total width.
void ChainSpans(TaviBeatChartElement::Chart& chart, twobyte totalWidth) {
    bool first = true;
    twobyte previousEnd = 0;
    for (auto& [position, element] : chart) {
        if (!first) {
            // The width is taken before hStart is overwritten, since it is the difference of the
            // old values. A span of 120 to 170 behind one that ends at 100 becomes 100 to 150.
            const twobyte width = twobyte(element.hEnd - element.hStart);
            element.hStart = previousEnd;
            element.hEnd = twobyte(previousEnd + width);
        }
        element.secondPos = position != 0 ? 1 : 0;
        previousEnd = element.hEnd;
        first = false;
    }
    if (chart.empty()) return;
    MyEDTBeatChartElement& last = chart.rbegin()->second;
    // The last span takes up whatever is left of the measure, unless its end is negative.
    if (last.hEnd >= 0) last.hEnd = totalWidth;
}

} // namespace

// ---- Helpers ----

TaviBeatChartElement TaviBeatChartElement::Sibling(twobyte at, bool raw) const {
    // Makes an unloaded element of the same measure at another incidence. Raw siblings are what
    // the inner steps use, as their Load, Commit and Delete act on one record.
    TaviBeatChartElement element(region, nullptr, cmper1, at);
    element.rawFlag = raw ? 1 : 0;
    return element;
}

twobyte TaviBeatChartElement::CarriedWidth() const {
    // A width brought along by CopyAttributes wins over the element's own fields. Otherwise the
    // larger of the two stored kinds of width is used.
    if (pendingWidth != 0) return pendingWidth;
    return twobyte(std::max<int>(nextSecondPos - secondPos, hEnd - hStart));
}

bool TaviBeatChartElement::DeleteRawFrom(twobyte at) const {
    // The incidence stays the same on every pass, because the records behind a deleted one move
    // down into its place. A failed load means that none are left.
    for (int deleted = 0; deleted <= kLastInci; ++deleted) {
        TaviBeatChartElement element = Sibling(at, true);
        if (!element.Load()) return true;
        if (!element.Delete()) return false;
    }
    return true;
}

// ---- Header values ----

void TaviBeatChartElement::InitForInciZero() {
    TaviMeas measure(utwobyte(MeasNum()), 0);
    // A measure that cannot be loaded gives a width of 0.
    const twobyte width = measure.Load() ? twobyte(measure.width) : twobyte(0);
    static_cast<MyEDTBeatChartElement&>(*this) = MyEDTBeatChartElement{};
    eduPos = GetMeasureDuration(0, MeasNum());
    // In a header, hStart holds the total width and hEnd the count, unlike in an element, where
    // they bound a span.
    hStart = width;
    hEnd = 1;
    value10 = 1;
    pendingWidth = 0;
}

void TaviBeatChartElement::GetHeaderFields(twobyte& width, twobyte& count) const {
    if (inci == 0) {
        width = hStart;
        count = hEnd;
        return;
    }
    // The header is read raw so that this call, which FillDerivedFields makes during a normal
    // load, does not lead back into deriving fields.
    TaviBeatChartElement header = Sibling(0, true);
    if (header.Load()) {
        width = header.hStart;
        count = header.hEnd;
        return;
    }
    TaviMeas measure(utwobyte(MeasNum()), 0);
    width = measure.Load() ? twobyte(measure.width) : twobyte(0);
    count = 1;
}

// ---- Finding elements ----

twobyte TaviBeatChartElement::LastInciInMeasure() const {
    TaviBeatChartElement probe = *this;
    // The search runs on a raw copy, so this object keeps its own incidence and values. Without
    // any record the result is -1.
    probe.rawFlag = 1;
    twobyte last = -1;
    for (int at = 0; at <= kLastInci && probe.LoadInci(twobyte(at)); ++at)
        last = twobyte(at);
    return last;
}

tbool TaviBeatChartElement::LoadForDuraPos(fourbyte position) {
    // Starts at 1 because the header's eduPos holds the measure's duration, not the position of an
    // element. On success this object is the element found.
    for (int at = 1; at <= kLastInci && LoadInci(twobyte(at)); ++at)
        if (eduPos == position) return 1;
    return 0;
}

tbool TaviBeatChartElement::LoadInciBeforeDuraPos(fourbyte position) {
    if (position <= 0) return 0;
    // Walks from the end, so the first hit is the nearest element before the position.
    for (int at = LastInciInMeasure(); at >= 1; --at)
        if (LoadInci(twobyte(at)) && eduPos < position) return 1;
    return 0;
}

void TaviBeatChartElement::ScaleEDUWidthTo(fourbyte duration) {
    // Changes the width in proportion to the new duration. An element from 0 to 4096 with a span
    // of 0 to 400, cut to 1024, ends at 100 and its nextPos becomes 1024.
    const fourbyte span = nextPos - eduPos;
    // A span of no duration has no EVPU per EDU to scale by: its width stays.
    if (span != 0) hEnd = twobyte(hStart + TaviRoundHalfAway(double(hEnd - hStart) * duration / span));
    nextPos = eduPos + duration;
}

// ---- Loading ----

tbool TaviBeatChartElement::Load() {
    if (!TaviMeasOther::Load()) return 0;
    // Raw elements skip the derived fields, which keeps the siblings loaded below from reading
    // their own followers in turn.
    if (!rawFlag && !IsFromCache()) FillDerivedFields();
    return 1;
}

void TaviBeatChartElement::FillDerivedFields() {
    twobyte width = 0, count = 1;
    GetHeaderFields(width, count);
    moreThanOne = count > 1 ? 1 : 0;
    if (inci == 0) {
        nextSecondPos = 0;
        return;
    }
    TaviBeatChartElement next = Sibling(twobyte(inci + 1), true);
    // The follower supplies the end of this element's time span. For the last element, the
    // measure's duration and the header's count take its place.
    if (inci < kLastInci && next.Load()) {
        nextPos = next.eduPos;
        nextSecondPos = next.secondPos;
        return;
    }
    nextPos = GetMeasureDuration(0, MeasNum());
    nextSecondPos = count;
}

// ---- Converting a chart to fixed positions ----

tbool TaviBeatChartElement::TransitionChartToFixed(twobyte measure) {
    // Rewrites an older chart, whose widths may be held as differences of secondPos, into one
    // where each element has its own hStart and hEnd. A missing header is a failure.
    TaviBeatChartElement header(nullptr, nullptr, utwobyte(measure), 0);
    header.rawFlag = 1;
    if (!header.Load()) return 0;
    // The elements are all read before the first is written, because each one needs its follower's
    // original secondPos.
    std::vector<TaviBeatChartElement> elements;
    for (int at = 1; at <= kLastInci; ++at) {
        TaviBeatChartElement element = header.Sibling(twobyte(at), true);
        if (!element.Load()) break;
        elements.push_back(element);
    }
    if (elements.size() < 2) return 1;
    twobyte running = elements.front().secondPos;
    for (size_t i = 0; i < elements.size(); ++i) {
        TaviBeatChartElement& element = elements[i];
        element.nextSecondPos = i + 1 < elements.size() ? twobyte(elements[i + 1].secondPos) : twobyte(header.hEnd);
        // The width must be worked out before the fields below are overwritten. With secondPos
        // values of 0 and 3 and a header count of 5, the widths are 3 and 2, and the spans become
        // 0 to 3 and 3 to 5.
        const twobyte width = element.CarriedWidth();
        element.hStart = running;
        element.hEnd = twobyte(running + width);
        element.secondPos = i == 0 ? 0 : 1;
        running = element.hEnd;
        if (!element.Commit()) return 0;
    }
    // The header comes last: its width is the end of the final span, and a count of 1 marks the
    // chart as converted.
    header.hStart = running;
    header.hEnd = 1;
    return header.Commit();
}

// ---- Storing an element ----

tbool TaviBeatChartElement::Commit() {
    // Headers and raw elements are stored as they are. This also ends the recursion, as the
    // rebuild stores its records through raw siblings.
    if (rawFlag || inci == 0) return TaviMeasOther::Commit();
    return CommitElement();
}

// Makes sure that a header in the fixed form exists before an element is placed. A count above 1
// triggers the conversion, and a measure without a chart gets a header and one element as wide as
// the measure.
bool TaviBeatChartElement::PrepareChart() {
    TaviBeatChartElement header = Sibling(0, true);
    if (header.Load()) {
        moreThanOne = header.hEnd > 1 ? 1 : 0;
        if (!moreThanOne) return true;
        if (!TransitionChartToFixed(MeasNum())) return false;
        moreThanOne = 0;
        nextSecondPos = 1;
        return true;
    }
    header.InitForInciZero();
    if (!header.Commit()) return false;
    TaviBeatChartElement first = Sibling(1, true);
    first.hEnd = header.hStart;
    return first.Commit();
}

fourbyte TaviBeatChartElement::EffectiveNextPos() const {
    // A nextPos that does not lie after eduPos says nothing about the span, so the next stored
    // position is used, or the end of the measure if there is none.
    if (nextPos > eduPos) return nextPos;
    TaviBeatChartElement probe = Sibling(1, true);
    for (int at = 1; at <= kLastInci && probe.LoadInci(twobyte(at)); ++at)
        if (probe.eduPos > eduPos) return probe.eduPos;
    const fourbyte own = eduPos;
    return std::max(GetMeasureDuration(0, MeasNum()), own);
}

fourbyte TaviBeatChartElement::CollectChart(twobyte firstInci, Chart& chart) const {
    const fourbyte position = eduPos, reach = nextPos;
    fourbyte followerPos = -1;
    TaviBeatChartElement walk = Sibling(firstInci, true);
    for (int at = firstInci; at <= kLastInci && walk.LoadInci(twobyte(at)); ++at) {
        const fourbyte walkPos = walk.eduPos;
        // Stored elements strictly inside the new element's time span are dropped, as the new one
        // replaces them. The element at the same position and the one at the end of the span are
        // kept.
        if (walkPos > position && walkPos < reach) continue;
        chart[walkPos] = walk;
        if (followerPos < 0 && walkPos > position) followerPos = walkPos;
    }
    return followerPos;
}

bool TaviBeatChartElement::WriteChart(twobyte firstInci, const Chart& chart) const {
    twobyte at = firstInci;
    for (const auto& entry : chart) {
        TaviBeatChartElement target = Sibling(at, true);
        // Loading first keeps the bytes that CopyElementBytes does not carry. A failed load is no
        // error, as the chart may have grown by an element that has no record yet.
        target.Load();
        CopyElementBytes(target, entry.second);
        if (!target.Commit()) return false;
        ++at;
    }
    // Once the chart is written, records left over from a longer one are removed.
    return DeleteRawFrom(at);
}

tbool TaviBeatChartElement::CommitElement() {
    if (!PrepareChart()) return 0;
    twobyte totalWidth = 0, count = 1;
    // Read after PrepareChart, which may have just created the header or changed its width.
    GetHeaderFields(totalWidth, count);
    if (pendingWidth != 0) {
        // A copied width is laid from the element's own start, then cleared so that it is applied
        // just once.
        hEnd = twobyte(hStart + pendingWidth);
        pendingWidth = 0;
    }
    nextPos = EffectiveNextPos();
    const fourbyte position = eduPos;

    // The element before this one's position is where the rewrite starts.
    TaviBeatChartElement before = Sibling(1, false);
    const bool hasBefore = before.LoadInciBeforeDuraPos(position);
    const twobyte firstInci = hasBefore ? before.GetInci() : twobyte(1);
    Chart chart;
    const fourbyte followerPos = CollectChart(firstInci, chart);

    // A new position cuts the element before it.
    if (chart.find(position) == chart.end()) {
        if (hasBefore) {
            const fourbyte beforePos = before.eduPos;
            // In a measure of 4096 with one element spanning 0 to 400, an insertion at 1024 cuts
            // that element to a span of 0 to 100. The new element is then chained from 100 on and,
            // being last, runs to 400.
            before.ScaleEDUWidthTo(position - beforePos);
            CopyElementBytes(chart[beforePos], before);
        }
        chart[position] = *this;
    }
    // The new element may end before the follower that was kept, so its width is stretched or
    // shrunk to reach that position.
    if (followerPos >= 0) ScaleEDUWidthTo(followerPos - position);
    MyEDTBeatChartElement& entry = chart[position];
    // The stored start may differ from this object's, so the end is shifted to keep this object's
    // width.
    entry.hEnd = twobyte(hEnd + (entry.hStart - hStart));

    ChainSpans(chart, totalWidth);
    if (!WriteChart(firstInci, chart)) return 0;
    // The rewrite may have changed the incidences, so this object is loaded again by its position.
    return LoadForDuraPos(position);
}

// ---- Deleting ----

tbool TaviBeatChartElement::Delete() {
    if (rawFlag) {
        if (!TaviEnigmaData::Delete()) return 0;
        // Deleting the header record must switch the measure's mode back, so the flag is checked
        // after each raw deletion.
        return SetOrResetFlag();
    }
    if (inci == 0) {
        // The elements go before the header, so a failure here leaves the header in place.
        if (!DeleteRawFrom(1)) return 0;
        // The flag is raised for a moment so that the nested call takes the raw branch and removes
        // the header record itself.
        rawFlag = 1;
        const tbool deleted = Delete();
        rawFlag = 0;
        nextPos = 0;
        moreThanOne = 0;
        nextSecondPos = 0;
        return deleted;
    }
    return DeleteElement();
}

tbool TaviBeatChartElement::DeleteElement() {
    if (eduPos <= 0) {
        // The element at position 0 anchors the chart: it is reset, never removed.
        if (hStart == 0) return 0;
        hStart = 0;
        secondPos = 0;
        return TaviMeasOther::Commit();
    }
    // The end and the incidence are saved now, because Init below resets this object.
    const twobyte keptEnd = hEnd;
    const twobyte at = inci;
    TaviBeatChartElement doomed = Sibling(at, true);
    if (at < 1 || !doomed.Delete()) return 0;
    Init(-1);
    if (at > 1) {
        TaviBeatChartElement previous = Sibling(twobyte(at - 1), true);
        if (!previous.Load()) return 0;
        // The element before takes over the freed space: deleting 100 to 250 after 0 to 100 leaves
        // one span of 0 to 250.
        previous.hEnd = keptEnd;
        if (!previous.Commit()) return 0;
    }
    TaviBeatChartElement first = Sibling(1, true);
    // When the last element is gone the header goes too. Its raw deletion also resets the
    // measure's mode.
    if (first.Load()) return 1;
    TaviBeatChartElement header = Sibling(0, true);
    return header.Load() ? header.Delete() : tbool(1);
}

// ---- The positioning mode ----

tbool TaviBeatChartElement::SetOrResetFlag() {
    // The mode follows from whether a header is stored at this moment, so this must run after the
    // record has been removed.
    const bool hasHeader = Sibling(0, true).Load() != 0;
    TaviMeas measure{utwobyte(MeasNum()), 0};
    if (!measure.LoadCheckCachePtr(utwobyte(MeasNum()), nullptr)) return 0;
    // Nothing is written when the measure is already marked as having a chart.
    if (hasHeader && measure.HasBeatChart()) return 1;
    const utwobyte mode = hasHeader ? 2 : 1;
    measure.measFlags1 = utwobyte((measure.measFlags1 & ~kMeas1PositioningMask) | mode);
    // The qualified call goes straight to the base class version and skips overrides in the
    // classes between.
    return measure.TaviEnigmaData::Commit();
}

tbool TaviBeatChartElement::IsForCurrent() const {
    return inci != 0 && TaviMeasOther::IsForCurrent();
}

// ---- Copies ----

tbool TaviBeatChartElement::CopyAttributes(const TaviEnigmaData& source) {
    const auto* element = dynamic_cast<const TaviBeatChartElement*>(&source);
    if (!element)
        return TaviAppError("virtual tbool TaviBeatChartElement::CopyAttributes(const TaviEnigmaData &)",
                            "dynamic_cast failed.")
            .Raise();
    CopyElementBytes(*this, *element);
    // An element that was not loaded has no moreThanOne yet, so it is taken from the header of the
    // target measure.
    if (!loaded) {
        twobyte width = 0, count = 1;
        GetHeaderFields(width, count);
        moreThanOne = count > 1 ? 1 : 0;
    }
    // The source's width is kept apart from the span, because hStart may still change.
    // CommitElement applies it.
    pendingWidth = element->CarriedWidth();
    nextPos = element->nextPos;
    return 1;
}

tbool TaviBeatChartElement::IsSameMeasOther(const TaviMeasOther& other, fourbyte) const {
    const auto* element = dynamic_cast<const TaviBeatChartElement*>(&other);
    if (!element)
        return TaviAppError(
                   "virtual tbool TaviBeatChartElement::IsSameMeasOther(const TaviMeasOther &, const TimeEdu32) const",
                   "dynamic_cast failed.")
            .Raise();
    const fourbyte otherPos = element->eduPos;
    // Two elements match by time position alone, and a header matches nothing.
    return inci != 0 && eduPos == otherPos;
}

tbool TaviBeatChartElement::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) {
    if (!dynamic_cast<const TaviBeatChartElement*>(&source))
        return TaviAppError("virtual tbool TaviBeatChartElement::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                            "TimeEdu32, const tbool, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    TaviRegion target;
    if (!GetTargetRegion(source, offset, target)) return 0;
    if (!CopyAttributes(source)) return 0;
    if (MeasNum() != target.start.meas) SetMeasNum(target.start.meas);
    // The shift is taken before eduPos is overwritten, and nextPos moves by the same amount to
    // keep the duration. An element from 1024 to 2048 that lands on 2048 ends at 3072.
    const fourbyte shift = target.start.pos - eduPos;
    eduPos = target.start.pos;
    nextPos = nextPos + shift;
    return 1;
}
