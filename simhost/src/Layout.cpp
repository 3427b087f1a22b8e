// Layout of the simulated host: staff systems and pages of one view (simhost/Layout.h), and
// FX_UpdateLayout.
#include "simhost/Layout.h"

#include "HostState.h"
#include "ScoreStructure.h"
#include "ViewRecords.h"
#include "host/layout.h"
#include "host/mmrest.h"
#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "simhost/Host.h"
#include "simhost/StaffLists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace simhost {

namespace {

template <class T> std::optional<T> Read(const RecordBytes* bytes) {
    if (!bytes) return std::nullopt;
    T record{};
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
    return record;
}

template <class T> RecordBytes Bytes(const T& record) {
    RecordBytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

RecordKey OtherKey(uint32_t tag, uint16_t cmper) {
    EDataID id{};
    id.word[0] = cmper;
    return KeyFromId(tag, id);
}

RecordKey ListKey(uint16_t list, int16_t slot) {
    EDataID id{};
    id.word[0] = list;
    id.word[1] = static_cast<uint16_t>(slot - 1);
    return KeyFromId(tag::InstrumentUsed, id);
}

// A percentage that scales: anything not positive counts as 100.
int64_t Percent(int16_t percent) {
    return percent > 0 ? percent : 100;
}

// Measures first .. end - 1 that share one place in a system.
struct Unit {
    int16_t first = 0;
    int16_t end = 0;
    int64_t width = 0; // EVPU
};

struct SystemPlan {
    EDTStaffSystemSpec2005 spec{};
    bool ownList = false; // the system keeps the staff list it has
};

// One view of one document while it is laid out.
class ViewLayout {
public:
    ViewLayout(Document& document, int16_t part)
        : document_(document), part_(part), view_(document.content, part),
          store_(part == 0 ? document.content.records : document.content.parts[part]) {}

    void Run() {
        std::vector<SystemPlan> systems;
        const std::vector<EDTPageSpec> pages = PlanPages(Units(), systems);
        WriteSystems(systems);
        WritePages(pages);
        if (part_ != 0 && store_.Count(0) == 0) document_.content.parts.erase(part_);
    }

    // The place of measure in the systems last laid out (their records), by the units of the rules above.
    std::optional<MeasurePlace> Place(int16_t measure) const {
        const int16_t last = ScoreMeasures(document_.content);
        if (measure < 1 || measure > last) return std::nullopt;
        for (uint16_t number = 1; number < 0x7FFF; ++number) {
            const auto spec = Read<EDTStaffSystemSpec2005>(Find(tag::StaffSystem, number));
            if (!spec || spec->startMeas < 1) return std::nullopt;
            if (measure >= spec->endMeas) continue;
            return PlaceInSystem(int16_t(number), spec->startMeas, measure, last);
        }
        return std::nullopt;
    }

private:
    std::optional<MeasurePlace> PlaceInSystem(int16_t number, int16_t start, int16_t measure, int16_t last) const {
        int64_t offset = 0;
        for (int16_t at = start; at >= 1 && at <= measure;) {
            const Unit unit = UnitAt(at, last);
            if (measure < unit.end) {
                if (measure != unit.first) return std::nullopt;
                return MeasurePlace{number, int32_t(offset), int32_t(unit.width), unit.first};
            }
            offset += unit.width;
            at = unit.end;
        }
        return std::nullopt;
    }

    const RecordBytes* Find(uint32_t tag, uint16_t cmper) const { return view_.Find(tag, OtherKey(tag, cmper)); }

    EDTPageFormatPrefs PageFormat() const {
        EDataID id{};
        id.word[0] = part_ == 0 ? 0 : 1;
        return Read<EDTPageFormatPrefs>(view_.Find(tag::PageFormatPrefs, KeyFromId(tag::PageFormatPrefs, id)))
            .value_or(EDTPageFormatPrefs{});
    }

    int64_t MeasureWidth(int16_t measure) const {
        const auto spec = Read<EDTMeasureSpec2014>(Find(tag::Meas, measure));
        return spec && spec->width > 0 ? spec->width : kDefaultMeasureWidth;
    }

    // A measure, or the multimeasure rest that starts there (never past the last measure).
    Unit UnitAt(int16_t measure, int16_t last) const {
        const auto rest = Read<EDTMultimeasureRest>(Find(tag::MultimeasureRest, uint16_t(measure)));
        if (!rest || rest->endMeas <= uint16_t(measure))
            return {measure, static_cast<int16_t>(measure + 1), MeasureWidth(measure)};
        const auto end = static_cast<int16_t>(std::min<int>(rest->endMeas, last + 1));
        return {measure, end, rest->measWidth > 0 ? int64_t(rest->measWidth) : MeasureWidth(measure)};
    }

    std::vector<Unit> Units() const {
        const int16_t last = ScoreMeasures(document_.content);
        std::vector<Unit> units;
        for (int16_t measure = 1; measure >= 1 && measure <= last;) {
            units.push_back(UnitAt(measure, last));
            measure = units.back().end;
        }
        return units;
    }

    // The record system number keeps (or a new one's), its measure range still to set.
    SystemPlan SystemRecord(int16_t number) const {
        SystemPlan plan;
        if (const auto existing = Read<EDTStaffSystemSpec2005>(Find(tag::StaffSystem, uint16_t(number)))) {
            plan.spec = *existing;
        } else {
            plan.spec.top = kDefaultSystemTop;
            plan.spec.bottom = kDefaultSystemBottom;
            plan.spec.percent = 100;
            plan.spec.staffHeight = kStandardStaffHeight;
        }
        plan.ownList = store_.Find(tag::InstrumentUsed, ListKey(uint16_t(number), 1)) != nullptr;
        return plan;
    }

    // The room for measures of a system on page: the page's width less its margins and the
    // system's, at the system's percentage. A resized page so lays out its music by its own size.
    static int64_t SystemWidth(const EDTStaffSystemSpec2005& spec, const EDTPageSpec& page) {
        const int64_t width = int64_t(page.width) - std::abs(page.left) - std::abs(page.right) - std::abs(spec.left) -
                              std::abs(spec.right);
        return width * 100 / Percent(spec.percent);
    }

    // The end mark of a frozen system starting at measure; 0 when none.
    int16_t FrozenEnd(int16_t measure) const {
        const auto freeze = Read<EDTFreezeMeasures>(Find(tag::FreezeSystem, uint16_t(measure)));
        return freeze && freeze->endMeas > measure ? freeze->endMeas : 0;
    }

    // How many units from index first go on one system.
    size_t FillSystem(const std::vector<Unit>& units, size_t first, const SystemPlan& plan,
                      const EDTPageSpec& page) const {
        size_t next = first + 1;
        if (const int16_t frozen = FrozenEnd(units[first].first)) {
            while (next < units.size() && units[next].first < frozen)
                ++next;
            return next - first;
        }
        // A frozen system keeps its measures: the system before it ends where it starts.
        const int64_t room = SystemWidth(plan.spec, page);
        int64_t used = units[first].width;
        while (next < units.size() && used + units[next].width <= room && !FrozenEnd(units[next].first))
            used += units[next++].width;
        return next - first;
    }

    // The view's staves in a new system's list, slot 1 first.
    void WriteDefaultList(uint16_t list) {
        const std::vector<int16_t> staves = StaffList(document_.id, 0, part_);
        for (size_t i = 0; i < staves.size(); ++i) {
            EDTInstrumentUsed entry{};
            entry.staff = staves[i];
            entry.offset = -int32_t(i) * kStaffDistance;
            entry.startMeas = 1;
            entry.endMeas = 0x7FFF;
            entry.endEdu = 0x7FFFFFFF;
            store_.Put(tag::InstrumentUsed, ListKey(list, static_cast<int16_t>(i + 1)), Bytes(entry));
        }
    }

    // Drops the systems after the last one needed, with what the host keys by system number:
    // their staff lists and staff size reductions.
    void RemoveSystemsAfter(size_t last) {
        const auto after = [last](const RecordKey& key) { return key.fields[0] > last; };
        for (const RecordKey& key : KeysOf(tag::StaffSystem, after)) {
            const auto number = static_cast<uint16_t>(key.fields[0]);
            store_.Delete(tag::StaffSystem, key);
            while (store_.Delete(tag::InstrumentUsed, ListKey(number, 1))) {
            }
        }
        for (const RecordKey& key : KeysOf(tag::StaffEnduction, after))
            store_.Delete(tag::StaffEnduction, key);
    }

    void WriteSystems(const std::vector<SystemPlan>& systems) {
        RemoveSystemsAfter(systems.size());
        for (size_t i = 0; i < systems.size(); ++i) {
            const auto number = static_cast<uint16_t>(i + 1);
            store_.Put(tag::StaffSystem, OtherKey(tag::StaffSystem, number), Bytes(systems[i].spec));
            if (!systems[i].ownList) WriteDefaultList(number);
        }
    }

    // How far below the system's top staff its lowest staff lies: by the system's own staff list,
    // or by the list a new system gets (WriteDefaultList).
    int64_t LowestStaffOffset(uint16_t number, bool ownList) const {
        if (!ownList) {
            const size_t staves = StaffList(document_.id, 0, part_).size();
            return staves > 1 ? int64_t(staves - 1) * kStaffDistance : 0;
        }
        int32_t lowest = 0;
        for (int16_t slot = 1; slot < 0x7FFF; ++slot) {
            const auto entry = Read<EDTInstrumentUsed>(store_.Find(tag::InstrumentUsed, ListKey(number, slot)));
            if (!entry || entry->staff == 0) break;
            lowest = std::max(lowest, std::abs(entry->offset));
        }
        return lowest;
    }

    // EVPU a system takes on a page: its staves at its percentage, between its margins (page
    // distances, as its side margins are in SystemWidth).
    int64_t SystemHeight(uint16_t number, const SystemPlan& plan) const {
        const EDTStaffSystemSpec2005& spec = plan.spec;
        const int64_t staves =
            (LowestStaffOffset(number, plan.ownList) + kStaffLinesHeight) * Percent(spec.percent) / 100;
        return std::abs(spec.top) + staves + std::abs(spec.bottom);
    }

    static int64_t PageRoom(const EDTPageSpec& page) {
        const int64_t printable = int64_t(page.height) - std::abs(page.top) - std::abs(page.bottom);
        return printable * 100 / Percent(page.percent);
    }

    std::vector<EDTPageSpec> OldPages() const {
        std::vector<EDTPageSpec> pages;
        RecordKey key{};
        for (const RecordBytes* bytes = view_.First(tag::Page, key); bytes; bytes = view_.Next(tag::Page, key))
            pages.push_back(*Read<EDTPageSpec>(bytes));
        return pages;
    }

    EDTPageSpec NewPage(int number) const {
        const EDTPageFormatPrefs format = PageFormat();
        const bool second = format.facingPages != 0 && number % 2 == 0;
        const int16_t* margins = second ? format.facingMargins : format.margins;
        EDTPageSpec page{};
        page.height = format.pageHeight;
        page.width = format.pageWidth;
        page.percent = format.pagePercent;
        page.flags = kPageHoldMargins;
        page.top = static_cast<int16_t>(-std::abs(margins[0]));
        page.left = static_cast<int16_t>(std::abs(margins[1]));
        page.bottom = static_cast<int16_t>(std::abs(margins[2]));
        page.right = static_cast<int16_t>(-std::abs(margins[3]));
        return page;
    }

    // Systems from units[first] on, each filled to page's width, onto page while its height holds
    // them (one at least); answers the first unit left for the next page.
    size_t FillPage(const std::vector<Unit>& units, size_t first, EDTPageSpec& page,
                    std::vector<SystemPlan>& systems) const {
        page.firstSystem = static_cast<int16_t>(systems.size() + 1);
        const int64_t room = PageRoom(page);
        int64_t used = 0;
        for (bool onPage = false; first < units.size(); onPage = true) {
            const auto number = static_cast<int16_t>(systems.size() + 1);
            SystemPlan plan = SystemRecord(number);
            const size_t count = FillSystem(units, first, plan, page);
            const int64_t height = SystemHeight(uint16_t(number), plan);
            if (onPage && used + height > room) break;
            plan.spec.startMeas = units[first].first;
            plan.spec.endMeas = units[first + count - 1].end;
            systems.push_back(plan);
            used += height;
            first += count;
        }
        return first;
    }

    // The view's pages: blank pages stay where they are, the pages that held music take it again
    // (pages left without music are dropped), and new pages of the page format take the rest.
    std::vector<EDTPageSpec> PlanPages(const std::vector<Unit>& units, std::vector<SystemPlan>& systems) const {
        std::vector<EDTPageSpec> pages;
        size_t unit = 0;
        for (const EDTPageSpec& page : OldPages()) {
            if (page.firstSystem != kBlankPage && unit >= units.size()) continue;
            pages.push_back(page);
            if (page.firstSystem != kBlankPage) unit = FillPage(units, unit, pages.back(), systems);
        }
        while (unit < units.size()) {
            pages.push_back(NewPage(static_cast<int>(pages.size() + 1)));
            unit = FillPage(units, unit, pages.back(), systems);
        }
        return pages;
    }

    void WritePages(const std::vector<EDTPageSpec>& pages) {
        RemoveAll(tag::Page);
        for (size_t i = 0; i < pages.size(); ++i)
            store_.Put(tag::Page, OtherKey(tag::Page, static_cast<uint16_t>(i + 1)), Bytes(pages[i]));
    }

    // The keys of tag's records in the view's own store whose first field passes keep == false.
    template <class Pred> std::vector<RecordKey> KeysOf(uint32_t tag, Pred pred) const {
        std::vector<RecordKey> keys;
        const RecordStore::Records* records = store_.Of(tag);
        if (!records) return keys;
        for (const auto& [key, bytes] : *records)
            if (pred(key)) keys.push_back(key);
        return keys;
    }

    void RemoveAll(uint32_t tag) {
        for (const RecordKey& key : KeysOf(tag, [](const RecordKey&) { return true; }))
            store_.Delete(tag, key);
    }

    Document& document_;
    int16_t part_;
    ViewRecords view_;
    RecordStore& store_; // the view's own store: its systems, pages and the staff lists of its systems
};

bool IsView(const Document& document, int16_t part) {
    return part == 0 || std::any_of(document.parts.begin(), document.parts.end(),
                                    [part](const Part& each) { return each.id == part; });
}

} // namespace

bool UpdateLayout(int16_t document, int16_t part) {
    Document* found = Host::Get().Internal().Find(document);
    if (!found || !IsView(*found, part)) return false;
    ViewLayout(*found, part).Run();
    return true;
}

std::optional<MeasurePlace> PlaceOfMeasure(int16_t document, int16_t part, int16_t measure) {
    Document* found = Host::Get().Internal().Find(document);
    // A part without records of its own has no systems (and ViewLayout would make it a store).
    if (!found || !IsView(*found, part) || (part != 0 && !found->content.parts.count(part))) return std::nullopt;
    return ViewLayout(*found, part).Place(measure);
}

namespace impl {

tbool FX_UpdateLayout(twobyte, twobyte, ufourbyte) {
    Document* document = Host::Get().Internal().RequireDocument("FX_UpdateLayout");
    if (!document) return false;
    ViewLayout(*document, document->currentPart).Run();
    return true;
}

} // namespace impl

} // namespace simhost
