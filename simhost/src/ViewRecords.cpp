/*
 * Resolves one view's reads and writes against the score's store and the store of a linked part. A
 * read takes its keys from the store that rules the tag, then lays the part's copy over a linked
 * record where there is one. A write goes to the part's store for per-view tags and for copies of
 * existing linked records, otherwise to the score's. Part stores are made on demand and dropped
 * again once empty. The two Host functions at the end expose the merged view and the part's own
 * records.
 */
#include "ViewRecords.h"

#include "FontPreferences.h"

#include <algorithm>

namespace simhost {

namespace {

// Pages, staff systems, and what the host keys by staff system.
constexpr uint32_t kPerViewTags[] = {
    tag::Page,
    tag::StaffSystem,
    tag::FreezeSystem,
    tag::SystemLyricVerseBaseline,
    tag::SystemLyricChorusBaseline,
    tag::SystemLyricSectionBaseline,
    tag::ExpressionAboveBaseline,
    tag::ExpressionBelowBaseline,
    tag::ChordBaseline,
    tag::FretboardBaseline,
};

// Stands in for a part that has no store yet, so its per-view lookups find nothing instead of
// falling back to the score's pages or systems.
const RecordStore kNoRecords;

} // namespace

bool IsPerViewTag(uint32_t tag) {
    return std::find(std::begin(kPerViewTags), std::end(kPerViewTags), tag) != std::end(kPerViewTags);
}

ViewRecords::ViewRecords(DocumentContent& content, int16_t part) : content_(content), part_(part) {}

// Indexing the map makes the part's store if it is missing, which is why writers that may fail
// call Prune afterwards.
RecordStore& ViewRecords::Own(uint32_t) {
    return InPart() ? content_.parts[part_] : content_.records;
}

// Looks the store up without making one, so reading never leaves an empty store behind; null means
// the part holds nothing.
const RecordStore* ViewRecords::Own(uint32_t) const {
    if (!InPart()) return &content_.records;
    const auto found = content_.parts.find(part_);
    return found == content_.parts.end() ? nullptr : &found->second;
}

const RecordStore& ViewRecords::Keys(uint32_t tag) const {
    if (!InPart() || !IsPerViewTag(tag)) return content_.records;
    const RecordStore* own = Own(tag);
    return own ? *own : kNoRecords;
}

// A null shared record ends the search at once: a part's copy counts only under a key the score
// still has.
const RecordBytes* ViewRecords::Overlay(uint32_t tag, const RecordKey& key, const RecordBytes* shared) const {
    if (!shared || !InPart() || IsPerViewTag(tag)) return shared;
    const RecordStore* own = Own(tag);
    const RecordBytes* copy = own ? own->Find(tag, key) : nullptr;
    return copy ? copy : shared;
}

void ViewRecords::Prune() {
    if (!InPart()) return;
    const auto found = content_.parts.find(part_);
    if (found != content_.parts.end() && found->second.Count(0) == 0) content_.parts.erase(found);
}

const RecordBytes* ViewRecords::Find(uint32_t tag, const RecordKey& key) const {
    return Overlay(tag, key, Keys(tag).Find(tag, key));
}

std::optional<ByteView> ViewRecords::FindBytes(uint32_t tag, const RecordKey& key) const {
    if (InPart() && !IsPerViewTag(tag)) {
        const RecordBytes* bytes = Find(tag, key);
        return bytes ? std::optional<ByteView>(*bytes) : std::nullopt;
    }
    return Keys(tag).FindBytes(tag, key);
}

// The key is passed by reference, so Overlay looks for the copy under the key the walk has just
// moved to.
const RecordBytes* ViewRecords::Next(uint32_t tag, RecordKey& key) const {
    return Overlay(tag, key, Keys(tag).Next(tag, key));
}

const RecordBytes* ViewRecords::First(uint32_t tag, RecordKey& key) const {
    return Overlay(tag, key, Keys(tag).First(tag, key));
}

const RecordBytes* ViewRecords::Previous(uint32_t tag, RecordKey& key) const {
    return Overlay(tag, key, Keys(tag).Previous(tag, key));
}

bool ViewRecords::Save(uint32_t tag, RecordKey& key, const RecordBytes& bytes) {
    if (!InPart() || IsPerViewTag(tag)) {
        const bool saved = Own(tag).Save(tag, key, bytes);
        Prune();
        return saved;
    }
    // A linked record: an appended one is new, hence shared; an existing one becomes the part's copy.
    const int incidence = KeyFieldsOf(tag).incidence;
    if (incidence >= 0 && key.fields[incidence] == kNewIncidence) return content_.records.Save(tag, key, bytes);
    // Without this check a part could hold a copy under a key that no walk over the score's keys
    // would reach.
    if (!content_.records.Find(tag, key)) return false;
    Own(tag).Put(tag, key, bytes);
    return true;
}

bool ViewRecords::Create(uint32_t tag, RecordKey& key, const RecordBytes& bytes) {
    if (!InPart() || !IsPerViewTag(tag)) return content_.records.Create(tag, key, bytes);
    const bool created = Own(tag).Create(tag, key, bytes);
    Prune();
    return created;
}

bool ViewRecords::Delete(uint32_t tag, const RecordKey& key) {
    if (IsPerViewTag(tag)) {
        const bool deleted = Own(tag).Delete(tag, key);
        Prune();
        return deleted;
    }
    if (!content_.records.Delete(tag, key)) return false;
    // The key is withdrawn from every part, not just the current one, to keep the copies in step
    // with the score's incidences. The loop has no increment because erase already returns the
    // next part.
    for (auto part = content_.parts.begin(); part != content_.parts.end();) {
        part->second.Withdraw(tag, key);
        part = part->second.Count(0) == 0 ? content_.parts.erase(part) : std::next(part);
    }
    return true;
}

} // namespace simhost

namespace simhost {

std::optional<std::vector<uint8_t>> Host::GetRecordInView(int16_t document, int16_t part, uint32_t tag,
                                                          const EDataID& id) const {
    Document* found = state_->Find(document);
    if (!found) return std::nullopt;
    const ViewRecords records(found->content, part);
    if (IsFontPrefViewTag(tag)) return FontPrefView(records, KeyFromId(tag, id));
    const RecordBytes* bytes = records.Find(tag, KeyFromId(tag, id));
    return bytes ? std::optional<std::vector<uint8_t>>(*bytes) : std::nullopt;
}

// There is no fallback to the score, so a linked record the part still shares gives nullopt here
// though GetRecordInView finds it.
std::optional<std::vector<uint8_t>> Host::GetPartOwnRecord(int16_t document, int16_t part, uint32_t tag,
                                                           const EDataID& id) const {
    const Document* found = state_->Find(document);
    if (!found) return std::nullopt;
    const auto own = found->content.parts.find(part);
    if (own == found->content.parts.end()) return std::nullopt;
    if (IsFontPrefViewTag(tag)) return FontPrefView(own->second, KeyFromId(tag, id));
    const RecordBytes* bytes = own->second.Find(tag, KeyFromId(tag, id));
    return bytes ? std::optional<std::vector<uint8_t>>(*bytes) : std::nullopt;
}

} // namespace simhost
