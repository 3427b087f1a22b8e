/*
 * Compares two JSON scores and writes what differs as text lines and counts. Scores walks the
 * top-level members of both trees in name order and picks a way of pairing for each list. The list
 * functions give each item an identity, sort both sides by it and walk them together, so that an
 * item is seen as added, removed or present on both sides. One Differ per call collects the
 * results: it holds the counts and the output stream, and takes apart the items found on both
 * sides. Items point into the trees, which must stay unchanged during the comparison.
 */
#include "Changes.h"

#include "simhost/ScoreFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace hostsim {
namespace {

using nlohmann::json;

// What tells an item from the others of its list; items are paired by it.
using Identity = std::vector<int64_t>;

// An item of one side: its identity, the item and its place in its list.
struct Item {
    // Compared field by field from the front, so the first number decides the order and a shorter
    // identity sorts before a longer one that begins with it.
    Identity identity;
    // Points into the list that was read, not to a copy: the list must outlive the item. The lists
    // built from counts in Scores live until the end of their loop step for this reason.
    const json* value;
    size_t index;
};

// Stands for a list that one side lacks. It is static because callers keep references and item
// pointers into the result.
const json& EmptyList() {
    static const json empty = json::array();
    return empty;
}

// Gives null for a missing name and also for a value that is not an object, so callers can ask any
// element without testing its type. A member holding JSON null still gives a pointer.
const json* Member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A missing, textual or fractional value counts as 0, so an item without a number has the same
// identity as one numbered 0.
int64_t Number(const json* value) {
    return value && value->is_number_integer() ? value->get<int64_t>() : 0;
}

// Added and removed values are shown in one line, cut when long.
std::string Brief(const json& value) {
    // Counts bytes of the dumped text: a dump of 300 bytes is shown as its first 240 followed by
    // three dots.
    constexpr size_t kLongest = 240;
    // The replace handler puts a replacement character where a string holds invalid UTF-8; the
    // library's default handler would throw there and end the report.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// Accepts only lower-case digits in whole pairs. Plain text made of such characters, like "10",
// passes too and is then compared byte by byte.
bool IsHex(const json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(),
                                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Counts differences and prints them as they are found, so the order of the calls is the order of
// the lines.
class Differ {
public:
    // A null stream keeps the counts and prints nothing; the stream is not owned and must outlive
    // this object.
    explicit Differ(std::ostream* out) : out_(out) {}

    // The count goes up before the stream is tested, so a summary without item lines gives the
    // same numbers.
    void Added(const std::string& where, const json& value) {
        ++counts.added;
        if (out_) *out_ << "added: " << where << ": " << Brief(value) << "\n";
    }
    void Removed(const std::string& where, const json& value) {
        ++counts.removed;
        if (out_) *out_ << "removed: " << where << ": " << Brief(value) << "\n";
    }
    // One item on both sides: one change when any field differs (fields named skip aside), with a
    // line per differing field.
    void Changed(const std::string& where, const json* before, const json* after, const char* skip = nullptr) {
        // Three differing fields print three lines but count as one changed item. Either pointer
        // may be null, which Scores uses for a member only one side has.
        if (Fields(where, "", before, after, skip) > 0) ++counts.changed;
    }

    ChangeCounts counts;

private:
    // Prints only; counting is left to the callers. The path is empty when the compared value is
    // itself a plain value, and its separator is then left out.
    void Line(const std::string& where, const std::string& path, const std::string& before, const std::string& after) {
        if (!out_) return;
        *out_ << "changed: " << where << ": ";
        if (!path.empty()) *out_ << path << ": ";
        *out_ << before << " -> " << after << "\n";
    }

    // Builds the path from the outside in: "key" joined with "2" gives "key/2", and the first name
    // stands without a slash.
    static std::string Join(const std::string& path, const std::string& name) {
        return path.empty() ? name : path + "/" + name;
    }

    // The differing leaves below before and after (either may be missing); answers their count.
    size_t Fields(const std::string& where, const std::string& path, const json* before, const json* after,
                  const char* skip) {
        // The structural cases come first so that a difference is told at the deepest place where
        // the two sides still have the same shape. Only this call hands skip on, and Objects drops
        // it for its members.
        if (before && after && before->is_object() && after->is_object())
            return Objects(where, path, *before, *after, skip);
        if (before && after && before->is_array() && after->is_array()) return Arrays(where, path, *before, *after);
        if (before && after && *before == *after) return 0;
        // Byte offsets mean the same on both sides only when the lengths match; hex strings of
        // different length are shown whole by the line below.
        if (before && after && IsHex(*before) && IsHex(*after) &&
            before->get_ref<const std::string&>().size() == after->get_ref<const std::string&>().size())
            return Bytes(where, path, before->get_ref<const std::string&>(), after->get_ref<const std::string&>());
        // Reached for plain values that differ, for values of different kinds, and when one side
        // is missing, which reads "none".
        Line(where, path, before ? Brief(*before) : "none", after ? Brief(*after) : "none");
        return 1;
    }

    // Both objects' members are in name order: one merge.
    size_t Objects(const std::string& where, const std::string& path, const json& before, const json& after,
                   const char* skip) {
        size_t count = 0;
        auto a = before.items().begin(), b = after.items().begin();
        const auto aEnd = before.items().end(), bEnd = after.items().end();
        while (a != aEnd || b != bEnd) {
            // Equal keys set both flags and the pair is compared. With members a, c before and b,
            // c after, the steps are a alone, b alone, then c from both.
            const bool takeA = a != aEnd && (b == bEnd || a.key() <= b.key());
            const bool takeB = b != bEnd && (a == aEnd || b.key() <= a.key());
            const std::string& name = takeA ? a.key() : b.key();
            // The skipped name holds for this level only: the null passed on below lets a member
            // of the same name deeper down be compared.
            if (!skip || name != skip)
                count += Fields(where, Join(path, name), takeA ? &a.value() : nullptr, takeB ? &b.value() : nullptr,
                                nullptr);
            if (takeA) ++a;
            if (takeB) ++b;
        }
        return count;
    }

    size_t Arrays(const std::string& where, const std::string& path, const json& before, const json& after) {
        size_t count = 0;
        // Elements pair by position, so one inserted at the front shows up as a difference in the
        // elements after it too. Positions in the path count from 1.
        for (size_t i = 0; i < std::max(before.size(), after.size()); ++i)
            count += Fields(where, Join(path, std::to_string(i + 1)), i < before.size() ? &before[i] : nullptr,
                            i < after.size() ? &after[i] : nullptr, nullptr);
        return count;
    }

    // Hex bytes of the same length: one line per run of differing bytes, at its offsets.
    size_t Bytes(const std::string& where, const std::string& path, const std::string& before,
                 const std::string& after) {
        // Works in byte offsets, each two characters of text. For 00aabb00 against 00ccdd00, bytes
        // 1 and 2 differ and the single line reads "+1..+2: aabb -> ccdd".
        size_t count = 0;
        const size_t length = before.size() / 2;
        for (size_t i = 0; i < length;) {
            if (before.compare(i * 2, 2, after, i * 2, 2) == 0) {
                ++i;
                continue;
            }
            size_t end = i;
            // Stretches the run while the next byte differs too; end stays the last differing
            // byte, so the length is end - i + 1.
            while (end + 1 < length && before.compare((end + 1) * 2, 2, after, (end + 1) * 2, 2) != 0)
                ++end;
            const std::string range = "+" + std::to_string(i) + (end > i ? "..+" + std::to_string(end) : "");
            Line(where, Join(path, range), before.substr(i * 2, (end - i + 1) * 2),
                 after.substr(i * 2, (end - i + 1) * 2));
            ++count;
            i = end + 1;
        }
        return count;
    }

    // Null when only the counts are wanted.
    std::ostream* out_;
};

// The items of a list with their identities, in identity order.
std::vector<Item> Items(const json& list, const std::function<Identity(const json&, size_t)>& identity) {
    // A value that is not an array gives no items, so the other side's items all come out as added
    // or removed.
    std::vector<Item> items;
    if (!list.is_array()) return items;
    items.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        items.push_back({identity(list[i], i), &list[i], i});
    // The stable sort keeps items of equal identity in list order, so the first duplicate on one
    // side pairs with the first on the other.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.identity < b.identity; });
    return items;
}

using IdentityOf = std::function<Identity(const json&, size_t)>;
using WhereOf = std::function<std::string(const Item&)>;
using Compare = std::function<void(const Item&, const Item&)>;

// Pairs the items of two lists by identity: added, removed, and compare for the pairs.
void Merge(Differ& differ, const json& before, const json& after, const IdentityOf& identityBefore,
           const IdentityOf& identityAfter, const WhereOf& where, const Compare& compare) {
    // Both sides must be sorted by the same comparison of identities, since the walk below only
    // looks at the front item of each.
    const std::vector<Item> a = Items(before, identityBefore), b = Items(after, identityAfter);
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // When b is used up, the loop condition guarantees that a still has an item, so a[i] is
        // valid here; the next branch relies on the same in reverse.
        if (j == b.size() || (i < a.size() && a[i].identity < b[j].identity)) {
            differ.Removed(where(a[i]), *a[i].value);
            ++i;
        } else if (i == a.size() || b[j].identity < a[i].identity) {
            differ.Added(where(b[j]), *b[j].value);
            ++j;
        } else {
            // Each step uses up one item per side. Identities 5, 5 before against a single 5 after
            // give one comparison and then one removal.
            compare(a[i++], b[j++]);
        }
    }
}

// For lists whose identity can be read from the item alone in the same way on both sides; Measures
// needs one function per side.
void Merge(Differ& differ, const json& before, const json& after, const IdentityOf& identity, const WhereOf& where,
           const Compare& compare) {
    Merge(differ, before, after, identity, identity, where, compare);
}

// The tag comes first, then the key fields in their order, so records sort by tag and then by key.
// The tag is 0 when the record has no tag text. The unused index makes the signature fit
// IdentityOf.
Identity RecordIdentity(const json& record, size_t) {
    Identity identity;
    uint32_t tag = 0;
    const json* text = Member(record, "tag");
    if (text && text->is_string()) simhost::ParseTagText(text->get<std::string>(), tag);
    identity.push_back(tag);
    if (const json* key = Member(record, "key"); key && key->is_array())
        for (const json& field : *key)
            identity.push_back(Number(&field));
    return identity;
}

// Gives the tag as written in the score for display; the identity holds its parsed number instead.
std::string TagOf(const json& record) {
    const json* tag = Member(record, "tag");
    return tag && tag->is_string() ? tag->get<std::string>() : std::string("?");
}

// The prefix is empty for the score's own records and "part N " for those of a part, which keeps
// equal keys in different parts apart in the output.
void Records(Differ& differ, const std::string& prefix, const json& before, const json& after) {
    const auto where = [&](const Item& item) {
        std::string key;
        // Slot 0 is the tag, already printed as text, so an identity of tag, 8, 0 prints as "8,0".
        for (size_t i = 1; i < item.identity.size(); ++i)
            key += (i > 1 ? "," : "") + std::to_string(item.identity[i]);
        return prefix + "record " + TagOf(*item.value) + " " + key;
    };
    Merge(differ, before, after, RecordIdentity, where,
          [&](const Item& a, const Item& b) { differ.Changed(where(a), a.value, b.value); });
}

// Only the tag is taken from the record identity; the preference's number takes the place of a
// key.
void Preferences(Differ& differ, const json& before, const json& after) {
    const auto where = [](const Item& item) {
        return "preference " + TagOf(*item.value) + " " + std::to_string(Number(Member(*item.value, "number")));
    };
    Merge(
        differ, before, after,
        [](const json& preference, size_t) {
            return Identity{RecordIdentity(preference, 0).front(), Number(Member(preference, "number"))};
        },
        where, [&](const Item& a, const Item& b) { differ.Changed(where(a), a.value, b.value); });
}

std::string CellWhere(const json& cell) {
    return "staff " + std::to_string(Number(Member(cell, "staff"))) + " measure " +
           std::to_string(Number(Member(cell, "measure"))) + " layer " + std::to_string(Number(Member(cell, "layer")));
}

// The entries of one cell on both sides (either may be missing), paired by entry number (an
// entry without one by its place) and told in the order of the cell after the command.
void CellEntries(Differ& differ, const std::string& cell, const json* before, const json* after) {
    // A missing cell or a cell without a list counts as empty, so every entry of the other side
    // gets its own line.
    const json& a = before && Member(*before, "list") ? *Member(*before, "list") : EmptyList();
    const json& b = after && Member(*after, "list") ? *Member(*after, "list") : EmptyList();
    // The leading 0 or 1 keeps numbers and places apart: an entry numbered 3 has {0, 3} and cannot
    // pair with an unnumbered entry at index 3, which has {1, 3}.
    const auto identity = [](const json& entry, size_t index) {
        const json* number = Member(entry, "number");
        return number ? std::pair<int, int64_t>{0, Number(number)} : std::pair<int, int64_t>{1, int64_t(index)};
    };
    std::map<std::pair<int, int64_t>, size_t> unpaired; // before's entries by identity
    for (size_t i = 0; i < a.size(); ++i)
        unpaired.emplace(identity(a[i], i), i);
    const auto where = [&](size_t index) { return cell + " entry " + std::to_string(index + 1); };
    for (size_t j = 0; j < b.size(); ++j) {
        const auto found = unpaired.find(identity(b[j], j));
        if (found == unpaired.end()) {
            differ.Added(where(j), b[j]);
            continue;
        }
        // Names the entry by its place before the command, while an added entry is named by its
        // place after it.
        differ.Changed(where(found->second), &a[found->second], &b[j]);
        // Taking paired entries out leaves exactly the removed ones for the loop below.
        unpaired.erase(found);
    }
    std::vector<size_t> removed;
    for (const auto& [key, index] : unpaired)
        removed.push_back(index);
    // The map hands the leftovers out by identity; sorting the indices puts the removals back in
    // cell order.
    std::sort(removed.begin(), removed.end());
    for (size_t index : removed)
        differ.Removed(where(index), a[index]);
}

void Cells(Differ& differ, const json& before, const json& after) {
    const auto identity = [](const json& cell, size_t) {
        return Identity{Number(Member(cell, "staff")), Number(Member(cell, "measure")), Number(Member(cell, "layer"))};
    };
    // Walks the cells itself instead of calling Merge, because a cell on one side only must be
    // told entry by entry and not as one added or removed item.
    const std::vector<Item> a = Items(before, identity), b = Items(after, identity);
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // Neither identity being smaller means they are equal, and then both flags are set.
        const bool takeA = i < a.size() && (j == b.size() || !(b[j].identity < a[i].identity));
        const bool takeB = j < b.size() && (i == a.size() || !(a[i].identity < b[j].identity));
        const json& cell = takeA ? *a[i].value : *b[j].value;
        CellEntries(differ, CellWhere(cell), takeA ? a[i].value : nullptr, takeB ? b[j].value : nullptr);
        // A flag adds 1 or 0, so only the sides used in this step move on.
        i += takeA;
        j += takeB;
    }
}

void Parts(Differ& differ, const json& before, const json& after) {
    const auto where = [](const Item& item) { return "part " + std::to_string(item.identity.front()); };
    Merge(
        differ, before, after, [](const json& part, size_t) { return Identity{Number(Member(part, "id"))}; }, where,
        [&](const Item& a, const Item& b) {
            // The records are left out here and compared by their own identities below. A part in
            // which only records differ thus adds to the record counts and not to its own.
            differ.Changed(where(a), a.value, b.value, "records");
            const json* ra = Member(*a.value, "records");
            const json* rb = Member(*b.value, "records");
            Records(differ, where(a) + " ", ra ? *ra : EmptyList(), rb ? *rb : EmptyList());
        });
}

// A readable list whose items carry their number under name (staves, multimeasure rests).
void Numbered(Differ& differ, const char* name, const std::string& what, const json& before, const json& after) {
    // Serves staves and multimeasure rests; what is the wording in the output, name the member
    // holding the number.
    const auto where = [&](const Item& item) { return what + " " + std::to_string(item.identity.front()); };
    Merge(
        differ, before, after, [&](const json& item, size_t) { return Identity{Number(Member(item, name))}; }, where,
        [&](const Item& a, const Item& b) { differ.Changed(where(a), a.value, b.value); });
}

// Measures: a measure's number is given or follows the one before.
void Measures(Differ& differ, const json& before, const json& after) {
    // Works the numbers out for the whole list first, since a measure without one depends on those
    // before it. Three measures of which only the second is numbered, as 10, get 1, 10 and 11.
    const auto numbered = [](const json& list) {
        std::vector<int64_t> numbers;
        int64_t previous = 0;
        for (const json& measure : list)
            numbers.push_back(previous = Member(measure, "number") ? Number(Member(measure, "number")) : previous + 1);
        return numbers;
    };
    const std::vector<int64_t> a = numbered(before), b = numbered(after);
    const auto where = [](const Item& item) { return "measure " + std::to_string(item.identity.front()); };
    // Items passes each index from the unsorted list, so it picks the matching number from a or b.
    // Each side needs its own function because the two number lists can differ.
    Merge(
        differ, before, after, [&](const json&, size_t index) { return Identity{a[index]}; },
        [&](const json&, size_t index) { return Identity{b[index]}; }, where,
        [&](const Item& x, const Item& y) { differ.Changed(where(x), x.value, y.value); });
}

// Any other list of records in readable form: items told by the key fields they name.
void KeyedList(Differ& differ, const std::string& name, const json& before, const json& after) {
    // The order here is the order of the identity and of the printed text. An item with staff 2
    // and measure 5 has identity {2, 5} and reads "staff 2, measure 5" after the list's name.
    static const std::array<const char*, 9> kKeyNames = {"list", "staff",  "measure", "page", "entry",
                                                         "id",   "center", "group",   "inci"};
    const auto identity = [](const json& item, size_t index) {
        Identity values;
        for (const char* keyName : kKeyNames)
            if (const json* value = Member(item, keyName)) values.push_back(Number(value));
        if (values.empty()) values.push_back(int64_t(index)); // no key: its place
        return values;
    };
    const auto where = [&](const Item& item) {
        std::string text = name;
        const char* separator = " ";
        for (const char* keyName : kKeyNames)
            if (const json* value = Member(*item.value, keyName)) {
                text += separator + std::string(keyName) + " " + std::to_string(Number(value));
                separator = ", ";
            }
        return text;
    };
    Merge(differ, before, after, identity, where,
          [&](const Item& a, const Item& b) { differ.Changed(where(a), a.value, b.value); });
}

// A staff or measure count as the list it stands for (staves 1..n, measures as new), so that a
// count on one side and a list on the other compare item by item.
json CountAsList(const std::string& name, const json* value) {
    // JSON null means that no list stands for this value; the caller tests for it and keeps the
    // original.
    if (!value || !value->is_number_integer() || (name != "staves" && name != "measures")) return nullptr;
    json list = json::array();
    // The bound limits the list however large the count is; a zero or negative count gives an
    // empty list. Measures stay empty objects because Measures numbers them 1, 2, 3 itself.
    for (int64_t i = 1; i <= std::min<int64_t>(value->get<int64_t>(), 0x7FFF); ++i)
        list.push_back(name == "staves" ? json{{"id", i}} : json::object());
    return list;
}

// Accepts any JSON on either side; one that is not an object compares as an empty score.
void Scores(Differ& differ, const json& before, const json& after) {
    const json empty = json::object();
    const json& a = before.is_object() ? before : empty;
    const json& b = after.is_object() ? after : empty;
    auto x = a.items().begin(), y = b.items().begin();
    while (x != a.items().end() || y != b.items().end()) {
        const bool takeA = x != a.items().end() && (y == b.items().end() || x.key() <= y.key());
        const bool takeB = y != b.items().end() && (x == a.items().end() || y.key() <= x.key());
        const std::string& name = takeA ? x.key() : y.key();
        const json* va = takeA ? &x.value() : nullptr;
        const json* vb = takeB ? &y.value() : nullptr;
        // A count against a list: the count as its list.
        json countA, countB;
        // Only a list facing something else is converted. Two counts stay numbers and give a
        // single changed line, such as "staves: 2 -> 3".
        if (va && vb && va->is_array() != vb->is_array()) {
            countA = CountAsList(name, va);
            countB = CountAsList(name, vb);
            if (!countA.is_null()) va = &countA;
            if (!countB.is_null()) vb = &countB;
        }
        const json& la = va && va->is_array() ? *va : EmptyList();
        const json& lb = vb && vb->is_array() ? *vb : EmptyList();
        // A missing member passes as a list, so one that only one side has is told item by item. A
        // mismatch that is left after the conversion goes to Changed as a whole.
        const bool lists = (!va || va->is_array()) && (!vb || vb->is_array());
        // The member's name picks how its items are paired. Lists without a branch of their own go
        // to KeyedList, except fonts, which Changed compares by position and counts as one change
        // at most.
        if (lists && name == "records")
            Records(differ, "", la, lb);
        else if (lists && name == "preferences")
            Preferences(differ, la, lb);
        else if (lists && name == "entries")
            Cells(differ, la, lb);
        else if (lists && name == "parts")
            Parts(differ, la, lb);
        else if (lists && name == "staves")
            Numbered(differ, "id", "staff", la, lb);
        else if (lists && name == "multimeasureRests")
            Numbered(differ, "first", "multimeasure rest at measure", la, lb);
        else if (lists && name == "measures")
            Measures(differ, la, lb);
        else if (lists && name != "fonts")
            KeyedList(differ, name, la, lb);
        else
            differ.Changed(name, va, vb);
        // The name and both values refer into the current members, so the iterators move only
        // after the comparison.
        if (takeA) ++x;
        if (takeB) ++y;
    }
}

} // namespace

ChangeCounts ReportChanges(const json& before, const json& after, std::ostream& out, const ChangeListOptions& options) {
    // With summaryOnly the Differ gets no stream and still does the full comparison; the summary
    // line below is written either way.
    Differ differ(options.summaryOnly ? nullptr : &out);
    Scores(differ, before, after);
    const ChangeCounts& counts = differ.counts;
    out << "summary: " << counts.added << " added, " << counts.removed << " removed, " << counts.changed << " changed";
    if (options.commandTime) {
        char seconds[32];
        // Rounds to milliseconds: a run of 0.0123 seconds prints as "0.012".
        std::snprintf(seconds, sizeof seconds, "%.3f", options.commandTime->count());
        out << "; command " << seconds << " s";
    }
    out << "\n";
    return counts;
}

void PrintChanges(const json& before, const json& after, std::ostream& out) {
    Differ differ(&out);
    Scores(differ, before, after);
    const ChangeCounts& counts = differ.counts;
    // The counts tell whether anything was printed above, as each counted difference has written
    // at least one line.
    if (counts.added + counts.removed + counts.changed == 0) out << "changed: nothing\n";
}

} // namespace hostsim
