/*
 * Answers requests for two record tags that are composed on demand from other stored records.
 * Reads and walk steps translate the view tag to its source tag, look in the caller's ViewRecords
 * under the same key, and pass the bytes found to Compose. Since view and source share their keys,
 * walking the source also walks the view. Writes run the other way and reach only text expression
 * definitions, whose bytes beyond the fixed part have to survive a save. No state is held here
 * between calls.
 */
#include "ExpressionViews.h"

#include "host/expressions.h"

#include <algorithm>
#include <cstring>

namespace simhost {

namespace {

constexpr size_t kNameUnits = 127; // units a composed name keeps before its terminator
constexpr size_t kFixedBytes = sizeof(EDTTextExpression2012);

// The tag whose records the view walks.
uint32_t SourceTag(uint32_t tag) {
    // Every tag other than the marking category maps to the text expression, so callers should ask
    // IsExpressionViewTag first.
    return tag == tag::MarkingCategory ? tag::MarkingCategoryRaw : tag::TextExpression;
}

RecordKey KeyOf(uint32_t number, uint32_t incidence) {
    RecordKey key;
    key.fields[0] = number;
    key.fields[1] = incidence;
    return key;
}

// The category name: the units of the name records 0, 1, 2 ... of number up to the terminator.
std::vector<uint16_t> CategoryName(const ViewRecords& records, uint32_t number) {
    std::vector<uint16_t> name;
    // A missing incidence ends the name, even if later ones exist. With 6 units to a 12-byte
    // record, a 127-unit name ends at the first unit of the 22nd record (21 x 6 = 126).
    for (uint32_t incidence = 0; name.size() < kNameUnits; ++incidence) {
        const RecordBytes* chunk = records.Find(tag::MarkingCategoryName, KeyOf(number, incidence));
        if (!chunk) break;
        // The bound at + 1 skips an odd last byte, which is not a whole unit.
        for (size_t at = 0; at + 1 < chunk->size() && name.size() < kNameUnits; at += 2) {
            uint16_t unit = 0;
            std::memcpy(&unit, chunk->data() + at, 2);
            if (unit == 0) return name;
            name.push_back(unit);
        }
    }
    return name;
}

RecordBytes ComposeCategory(const ViewRecords& records, uint32_t number, const RecordBytes& rawBytes) {
    EDTMarkingCategoryRaw raw{};
    // A short raw record leaves the remaining fields 0, and a longer one is cut to the struct.
    std::memcpy(&raw, rawBytes.data(), std::min(rawBytes.size(), sizeof raw));
    EDTMarkingCategory2012 category{};
    const std::vector<uint16_t> name = CategoryName(records, number);
    // The zeroed struct supplies the terminator, as only the name's own units are copied.
    std::copy(name.begin(), name.end(), category.name);
    category.type = raw.type;
    category.textFont = raw.textFont;
    category.musicFont = raw.musicFont;
    category.numberFont = raw.numberFont;
    std::memcpy(category.positioning, raw.positioning, sizeof raw.positioning);
    category.flags = raw.flags;
    category.staffList = raw.staffList;
    RecordBytes bytes(sizeof category);
    std::memcpy(bytes.data(), &category, sizeof category);
    return bytes;
}

RecordBytes Compose(const ViewRecords& records, uint32_t tag, const RecordKey& key, const RecordBytes& source) {
    if (tag == tag::MarkingCategory) return ComposeCategory(records, key.fields[0], source);
    RecordBytes fixed(kFixedBytes, 0);
    std::copy_n(source.begin(), std::min(source.size(), kFixedBytes), fixed.begin());
    return fixed;
}

} // namespace

bool IsExpressionViewTag(uint32_t tag) {
    return tag == tag::MarkingCategory || tag == tag::TextExpression2012;
}

std::optional<RecordBytes> ExpressionView(const ViewRecords& records, uint32_t tag, const RecordKey& key) {
    const RecordBytes* source = records.Find(SourceTag(tag), key);
    if (!source) return std::nullopt;
    return Compose(records, tag, key, *source);
}

std::optional<RecordBytes> ExpressionViewStep(const ViewRecords& records, uint32_t tag, RecordKey& key, bool forward,
                                              bool fromStart) {
    const uint32_t source = SourceTag(tag);
    const RecordBytes* bytes = !forward    ? records.Previous(source, key)
                               : fromStart ? records.First(source, key)
                                           : records.Next(source, key);
    // The step has already moved key to the record found, so Compose looks up the category name
    // under the new number, not the one the caller came from.
    if (!bytes) return std::nullopt;
    return Compose(records, tag, key, *bytes);
}

bool StoreExpressionView(ViewRecords& records, uint32_t tag, RecordKey& key, const RecordBytes& bytes, bool create) {
    if (tag != tag::TextExpression2012) return false;
    const RecordBytes* stored = create ? nullptr : records.Find(tag::TextExpression, key);
    if (!create && !stored) return false;
    RecordBytes definition = stored ? *stored : RecordBytes(kFixedBytes + 2, 0);
    // The two bytes past the fixed part hold the empty description's terminator. A 50-byte
    // definition keeps its bytes 34 to 49 through a save, and a view shorter than 34 bytes
    // replaces only as many bytes as it has.
    definition.resize(std::max(definition.size(), kFixedBytes + 2));
    std::copy_n(bytes.begin(), std::min(bytes.size(), kFixedBytes), definition.begin());
    return create ? records.Create(tag::TextExpression, key, definition)
                  : records.Save(tag::TextExpression, key, definition);
}

bool DeleteExpressionView(ViewRecords& records, uint32_t tag, const RecordKey& key) {
    return tag == tag::TextExpression2012 && records.Delete(tag::TextExpression, key);
}

} // namespace simhost
