// Dialog resources: the JSON a bundle ships for each dialog, read with every count, length and
// coordinate bounded, and refused whole when anything in it breaks the rules.
#include "simhost/Dialogs.h"

#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace simhost {

namespace {

using nlohmann::json;

// Thrown inside the parser only; ParseDialogResource turns it into its error text.
struct Malformed {
    // Names the place as well as the fault, such as "items[3].rect is upside down", and reaches
    // the caller unchanged.
    std::string what;
};

// Leaves by exception, so a rule broken deep inside an item needs no error path back up, and the
// half-filled resource is dropped on the way. Call it only beneath Read, whose caller catches
// Malformed.
[[noreturn]] void Refuse(const std::string& what) {
    throw Malformed{what};
}

// The match is exact, so "Button" with a capital is refused as an unknown kind.
const std::map<std::string, ItemKind, std::less<>> kKinds = {
    {"button", ItemKind::Button}, {"checkbox", ItemKind::CheckBox}, {"radio", ItemKind::Radio},
    {"edit", ItemKind::Edit},     {"static", ItemKind::Static},     {"popup", ItemKind::Popup},
    {"list", ItemKind::List},     {"group", ItemKind::Group},       {"tabview", ItemKind::TabView},
    {"view", ItemKind::View},
};

bool CanEnclose(ItemKind kind) {
    return kind == ItemKind::Group || kind == ItemKind::TabView || kind == ItemKind::View;
}

// The length is counted after conversion, in UTF-16 units, so a character that needs a surrogate
// pair counts as two.
std::u16string Text(const json& value, const std::string& where) {
    if (!value.is_string()) Refuse(where + " is not a text");
    const auto text = platform::text::Utf8ToUtf16(value.get_ref<const std::string&>());
    if (!text) Refuse(where + " is not UTF-8");
    if (text->size() > kMaxDialogTextUnits)
        Refuse(where + " is longer than " + std::to_string(kMaxDialogTextUnits) + " units");
    return *text;
}

// The bounds are compared in 64 bits before the value is narrowed, so an item number of 70000 is
// refused rather than cut down to 4464. A number written as 1.0 is refused too, since JSON reads
// it as a float. Both low and high must fit an int32_t, because the final cast relies on them.
int32_t Integer(const json& value, const std::string& where, int64_t low, int64_t high) {
    if (!value.is_number_integer()) Refuse(where + " is not a whole number");
    const int64_t number = value.get<int64_t>();
    if (number < low || number > high) Refuse(where + " is out of range");
    return static_cast<int32_t>(number);
}

// Only a missing key takes the fallback; null, 0 or "true" under the key is refused.
bool Flag(const json& item, const char* key, bool fallback, const std::string& where) {
    if (!item.contains(key)) return fallback;
    if (!item[key].is_boolean()) Refuse(where + "." + key + " is not true or false");
    return item[key].get<bool>();
}

// The order is top, left, bottom, right, so [10, 20, 30, 120] is an item 100 wide and 20 high.
void ReadRect(const json& item, DialogItemResource& out, const std::string& where) {
    if (!item.contains("rect") || !item["rect"].is_array() || item["rect"].size() != 4)
        Refuse(where + ".rect is not [top, left, bottom, right]");
    const json& rect = item["rect"];
    out.top = Integer(rect[0], where + ".rect", -kMaxDialogCoordinate, kMaxDialogCoordinate);
    out.left = Integer(rect[1], where + ".rect", -kMaxDialogCoordinate, kMaxDialogCoordinate);
    out.bottom = Integer(rect[2], where + ".rect", -kMaxDialogCoordinate, kMaxDialogCoordinate);
    out.right = Integer(rect[3], where + ".rect", -kMaxDialogCoordinate, kMaxDialogCoordinate);
    // Equal edges pass, so an item may have no width or no height.
    if (out.bottom < out.top || out.right < out.left) Refuse(where + ".rect is upside down");
}

// The total runs on from item to item, so the limit holds for the whole dialog and not for each
// list.
void ReadEntries(const json& item, DialogItemResource& out, const std::string& where, size_t& total) {
    if (!item.contains("entries")) return;
    if (!item["entries"].is_array()) Refuse(where + ".entries is not a list");
    for (const json& entry : item["entries"]) {
        // Counted before the entry is converted and stored, so nothing beyond the limit is kept.
        if (++total > kMaxDialogEntries) Refuse("more than " + std::to_string(kMaxDialogEntries) + " entries");
        out.entries.push_back(Text(entry, where + ".entries"));
    }
}

// Popups select their first entry and tab views their first tab unless told otherwise; lists
// select nothing.
int32_t DefaultValue(const DialogItemResource& item) {
    // Popup values count from 1, and 0 stands for no entry, which is all an empty popup can have.
    if (item.kind == ItemKind::Popup) return item.entries.empty() ? 0 : 1;
    // Rows count from 0, so "no row" needs -1.
    if (item.kind == ItemKind::List) return -1;
    return 0;
}

// Looks for duplicates and parents only among the items already read, so the order in the JSON
// matters: an enclosing item must come before what it holds. Build relies on this when it looks up
// the superview of an item.
DialogItemResource ReadItem(const json& item, size_t index, const std::map<int16_t, ItemKind>& earlier,
                            size_t& totalEntries) {
    const std::string where = "items[" + std::to_string(index) + "]";
    if (!item.is_object()) Refuse(where + " is not an object");
    DialogItemResource out;
    if (!item.contains("number")) Refuse(where + " has no number");
    // Numbers start at 1 because a parent of 0 means the window's content; the upper bound keeps
    // the cast exact.
    out.number = static_cast<int16_t>(Integer(item["number"], where + ".number", 1, 0x7FFF));
    if (earlier.contains(out.number)) Refuse(where + ": item " + std::to_string(out.number) + " appears twice");
    if (!item.contains("kind") || !item["kind"].is_string()) Refuse(where + " has no kind");
    const auto kind = kKinds.find(item["kind"].get_ref<const std::string&>());
    if (kind == kKinds.end()) Refuse(where + ".kind is unknown");
    out.kind = kind->second;
    ReadRect(item, out, where);
    if (item.contains("title")) out.title = Text(item["title"], where + ".title");
    if (item.contains("parent")) {
        out.parent = static_cast<int16_t>(Integer(item["parent"], where + ".parent", 0, 0x7FFF));
        const auto parent = earlier.find(out.parent);
        // The item itself is not yet in the map, so it cannot be its own parent, and no chain of
        // parents can form a loop.
        if (out.parent != 0 && (parent == earlier.end() || !CanEnclose(parent->second)))
            Refuse(where + ".parent is no earlier group, tab view or view");
    }
    // Must come before the value, because the default for a popup depends on whether it has
    // entries.
    ReadEntries(item, out, where, totalEntries);
    out.value = item.contains("value") ? Integer(item["value"], where + ".value", -1, 0x7FFF) : DefaultValue(out);
    out.enabled = Flag(item, "enabled", true, where);
    out.hidden = Flag(item, "hidden", false, where);
    out.multiple = Flag(item, "multiple", false, where);
    return out;
}

DialogResource Read(const json& root, int16_t id) {
    if (!root.is_object()) Refuse("the resource is not an object");
    DialogResource resource;
    resource.id = id;
    if (root.contains("title")) resource.title = Text(root["title"], "title");
    // A width of 0 is allowed and lets ContentSize work one out from the items; the height does
    // the same.
    if (root.contains("width")) resource.width = Integer(root["width"], "width", 0, kMaxDialogCoordinate);
    if (root.contains("height")) resource.height = Integer(root["height"], "height", 0, kMaxDialogCoordinate);
    // An empty list passes, a missing one does not.
    if (!root.contains("items") || !root["items"].is_array()) Refuse("items is not a list");
    const json& items = root["items"];
    if (items.size() > kMaxDialogItems) Refuse("more than " + std::to_string(kMaxDialogItems) + " items");
    std::map<int16_t, ItemKind> earlier;
    size_t totalEntries = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        resource.items.push_back(ReadItem(items[i], i, earlier, totalEntries));
        // Entered only once the item is complete, which makes it available as a parent to the
        // items after it.
        earlier[resource.items.back().number] = resource.items.back().kind;
    }
    return resource;
}

// The deepest nesting of arrays and objects, strings skipped; a resource needs three levels, so
// anything deeper than a few is refused before the parser sees it.
constexpr int kMaxNesting = 8;

// Counts brackets without checking that they match; the parser does that later. Eight open levels
// pass, and the ninth returns true at once.
bool TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets within a title must not count, and a backslash skips the byte after it so that
        // an escaped quote does not end the string.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

// Checks go from cheap to costly: size, nesting, syntax, then content. The error text is written
// only on failure, and a null pointer for it is accepted. The id comes from the caller and is not
// looked for in the JSON.
std::optional<DialogResource> ParseDialogResource(std::string_view text, int16_t id, std::string* error) {
    auto fail = [error](const std::string& what) -> std::optional<DialogResource> {
        if (error) *error = what;
        return std::nullopt;
    };
    if (text.size() > kMaxDialogResourceBytes)
        return fail("the resource is larger than " + std::to_string(kMaxDialogResourceBytes) + " bytes");
    if (TooDeep(text)) return fail("the resource is nested deeper than " + std::to_string(kMaxNesting) + " levels");
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value, and
    // the catch below has only Malformed to deal with.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) return fail("the resource is not JSON");
    try {
        return Read(root, id);
    } catch (const Malformed& malformed) {
        return fail(malformed.what);
    }
}

// With id 128 the path ends in "/Dialogs/128.json".
std::string DialogResourcePath(const std::string& resourcesFolder, int16_t id) {
    return resourcesFolder + "/Dialogs/" + std::to_string(id) + ".json";
}

} // namespace simhost
