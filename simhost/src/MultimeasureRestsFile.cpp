// Readable multimeasure rests in score files (MultimeasureRestsFile.h).
#include "MultimeasureRestsFile.h"

#include "FileReader.h"

#include "host/mmrest.h"
#include "host/tags.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace simhost {

namespace {

using json = nlohmann::json;

// 0x7FFE is 32766, so the highest end mark a readable rest can store is 32767. ReadRest applies
// the limit to "first" as well as "last".
constexpr int64_t kLastMeasure = 0x7FFE; // the end mark (last + 1) must fit the record

// Only the first word is set, so two rests starting at the same measure share one key. ReadRest
// relies on that to notice a rest given twice.
RecordKey RestKey(uint16_t first) {
    EDataID id{};
    id.word[0] = first;
    return KeyFromId(tag::MultimeasureRest, id);
}

struct RestReader : FileReader {
    bool Short(const json& object, const char* name, int16_t& out, const std::string& where) {
        int64_t value = 0;
        if (!Int(object, name, INT16_MIN, INT16_MAX, value, where)) return false;
        out = int16_t(value);
        return true;
    }
    // A list of exactly count 16-bit values.
    bool Shorts(const json& object, const char* name, int16_t* const* out, size_t count, const std::string& where) {
        // A list left out counts as success and leaves the targets untouched, so the caller must
        // set them to their defaults beforehand.
        const auto found = object.find(name);
        if (found == object.end()) return true;
        if (!found->is_array() || found->size() != count)
            return Fail(where + ": \"" + name + "\" needs " + std::to_string(count) + " values");
        for (size_t i = 0; i < count; ++i) {
            const json& value = (*found)[i];
            // The unsigned test is needed because a huge positive number wraps when taken as
            // int64_t: 18446744073709551615 becomes -1 and would pass the first two comparisons.
            if (!value.is_number_integer() || value.get<int64_t>() < INT16_MIN || value.get<int64_t>() > INT16_MAX ||
                (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT16_MAX)))
                return Fail(where + ": \"" + name + "\" holds a value out of range");
            *out[i] = int16_t(value.get<int64_t>());
        }
        return true;
    }
    // The list has to contain each key RestJson writes, otherwise the round trip fails and rests
    // with that key stay in the generic form.
    bool OnlyKnownKeys(const json& rest, const std::string& where) {
        return OnlyKeys(rest,
                        {"first", "last", "width", "shape", "minLength", "symbolLimit", "barAdjust", "useSymbols",
                         "look", "value20", "flags"},
                        where);
    }
};

// Puts the record into the store only after the last check, so a refused rest leaves records as
// they were. For example, first 3 and last 6 give a record with endMeas 7 under the key of measure
// 3.
bool ReadRest(RestReader& reader, const json& rest, RecordStore& records) {
    if (!rest.is_object()) return reader.Fail("a multimeasure rest is not an object");
    std::string where = "multimeasure rest";
    if (!reader.OnlyKnownKeys(rest, where)) return false;
    if (!rest.contains("first") || !rest.contains("last")) return reader.Fail(where + " needs first and last");
    int64_t first = 0, last = 0, flags = 0;
    // "first" is read before "last" because it is the lower bound of "last": 3 to 3 is accepted as
    // a one-measure rest, 3 to 2 is refused.
    if (!reader.Int(rest, "first", 1, kLastMeasure, first, where)) return false;
    where += " at " + std::to_string(first);
    if (!reader.Int(rest, "last", first, kLastMeasure, last, where) ||
        !reader.Int(rest, "flags", 0, 0xFFFF, flags, where))
        return false;
    // The symbols bit has a single spelling in the file, so "flags" and "useSymbols" cannot
    // contradict each other.
    if (flags & kMMRestUseSymbols) return reader.Fail(where + ": the symbols bit is \"useSymbols\"");
    // A member that no line below sets stays 0. A stored rest with another value there then
    // differs in the byte comparison of RoundTrippedRestJson.
    EDTMultimeasureRest record{};
    record.endMeas = uint16_t(last + 1);
    // These zeros are the values of fields left out of the file, since Shorts does not write to
    // its targets when the list is absent.
    int16_t width = 0, shape = 0, minLength = 0, symbolLimit = 0, adjust1 = 0, adjust2 = 0, look4 = 0, look12 = 0,
            look14 = 0, value20 = 0;
    int16_t* const adjustments[] = {&adjust1, &adjust2};
    int16_t* const looks[] = {&look4, &look12, &look14};
    if (!reader.Short(rest, "width", width, where) || !reader.Short(rest, "shape", shape, where) ||
        !reader.Short(rest, "minLength", minLength, where) || !reader.Short(rest, "symbolLimit", symbolLimit, where) ||
        !reader.Short(rest, "value20", value20, where) || !reader.Shorts(rest, "barAdjust", adjustments, 2, where) ||
        !reader.Shorts(rest, "look", looks, 3, where))
        return false;
    const auto symbols = rest.find("useSymbols");
    if (symbols != rest.end() && !symbols->is_boolean())
        return reader.Fail(where + ": \"useSymbols\" is not true or false");
    record.measWidth = width;
    record.shapeID = shape;
    record.minLength = minLength;
    record.symbolLimit = symbolLimit;
    record.barAdjust1 = adjust1;
    record.barAdjust2 = adjust2;
    record.look4 = look4;
    record.look12 = look12;
    record.look14 = look14;
    record.value20 = value20;
    record.restFlags = uint16_t(flags | (symbols != rest.end() && symbols->get<bool>() ? kMMRestUseSymbols : 0));
    const RecordKey key = RestKey(uint16_t(first));
    // This also catches a rest that records held before the list was read, not just a repeat
    // within the list.
    if (records.Find(tag::MultimeasureRest, key)) return reader.Fail(where + ": given twice");
    RecordBytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    records.Put(tag::MultimeasureRest, key, bytes);
    return true;
}

// Leaving out zeros loses nothing, because ReadRest gives an absent number the value 0.
void PutIfSet(json& out, const char* name, int value) {
    if (value != 0) out[name] = value;
}

// The readable form of a stored rest; nullopt when the record has another size or key.
std::optional<json> RestJson(const RecordKey& key, const RecordBytes& bytes) {
    // The size must be checked before the copy below, which reads a whole structure from bytes.
    if (bytes.size() != sizeof(EDTMultimeasureRest) || key.fields[1] != 0) return std::nullopt;
    EDTMultimeasureRest record;
    std::memcpy(&record, bytes.data(), sizeof record);
    // The subtraction is done in int, so an endMeas of 0 gives last -1 and is turned down by the
    // next test instead of wrapping to a large measure.
    const int first = int(key.fields[0]), last = int(record.endMeas) - 1;
    if (first < 1 || last < first) return std::nullopt;
    json rest = {{"first", first}, {"last", last}};
    PutIfSet(rest, "width", record.measWidth);
    PutIfSet(rest, "shape", record.shapeID);
    PutIfSet(rest, "minLength", record.minLength);
    PutIfSet(rest, "symbolLimit", record.symbolLimit);
    // Both values are written even when one is 0, because Shorts accepts only a list of the full
    // length.
    if (record.barAdjust1 || record.barAdjust2) rest["barAdjust"] = {record.barAdjust1, record.barAdjust2};
    if (record.restFlags & kMMRestUseSymbols) rest["useSymbols"] = true;
    if (record.look4 || record.look12 || record.look14) rest["look"] = {record.look4, record.look12, record.look14};
    PutIfSet(rest, "value20", record.value20);
    // The symbols bit is masked out because it is already written as "useSymbols" and ReadRest
    // refuses it here.
    PutIfSet(rest, "flags", record.restFlags & ~kMMRestUseSymbols);
    return rest;
}

// The readable form when reading it back gives the same record.
std::optional<json> RoundTrippedRestJson(const RecordKey& key, const RecordBytes& bytes) {
    std::optional<json> rest = RestJson(key, bytes);
    if (!rest) return std::nullopt;
    std::string error;
    RestReader reader{{error}};
    // Reading into an empty store of its own keeps the test free of side effects and keeps the
    // "given twice" check from firing on the rest being tested.
    RecordStore back;
    if (!ReadRest(reader, *rest, back)) return std::nullopt;
    const RecordBytes* read = back.Find(tag::MultimeasureRest, key);
    if (!read || *read != bytes) return std::nullopt;
    return rest;
}

} // namespace

// Stops at the first malformed rest; the rests before it have already been added to records and
// stay there.
bool ReadMultimeasureRests(const json& file, RecordStore& records, std::string& error) {
    const auto rests = file.find("multimeasureRests");
    if (rests == file.end()) return true;
    RestReader reader{{error}};
    if (!rests->is_array()) return reader.Fail("/multimeasureRests: not an array");
    for (size_t i = 0; i < rests->size(); ++i)
        if (!ReadRest(reader, (*rests)[i], records)) {
            error = "/multimeasureRests/" + std::to_string(i) + ": " + error; // the item's path first
            return false;
        }
    return true;
}

json MultimeasureRestsJson(const RecordStore& records) {
    json rests = json::array();
    const RecordStore::Records* found = records.Of(tag::MultimeasureRest);
    if (!found) return rests;
    for (const auto& [key, bytes] : *found)
        if (std::optional<json> rest = RoundTrippedRestJson(key, bytes)) rests.push_back(std::move(*rest));
    return rests;
}

RecordStore WithoutReadableMultimeasureRests(const RecordStore& records) {
    RecordStore kept;
    // The test is the one MultimeasureRestsJson uses, so a stored rest lands in exactly one of the
    // two forms. Changing it in one place only would lose rests or write them twice.
    for (const auto& [tag, byKey] : records.All())
        for (const auto& [key, bytes] : *byKey)
            if (tag != tag::MultimeasureRest || !RoundTrippedRestJson(key, bytes)) kept.Put(tag, key, bytes);
    return kept;
}

} // namespace simhost
