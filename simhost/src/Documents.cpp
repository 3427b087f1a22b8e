// Host functions about documents, their files, part views and redraws, and the document services'
// part definitions.
#include "Documents.h"

#include "host/parts.h"
#include "platform/url.h"

#include <algorithm>
#include <cstring>

namespace simhost {

namespace {

// Serves document paths, part names and redraw requests, and keeps the part definition records
// inside each document's record store. A definition is loaded into a struct, changed and stored
// whole again, so fields the code does not touch survive. Names are found by following record
// numbers from the definition to a block and from there to the text. Redraw requests gather in the
// state of DocumentServices, apart from the documents, until Reset replaces it.
Host::State& S() {
    return Host::Get().Internal();
}

// The part id is the whole key. Part 0 is the score, which can have a definition of its own.
RecordKey PartDefinitionKey(int16_t part) {
    return RecordKey{{uint16_t(part), 0, 0}};
}

// Looks only at the listed parts, so callers that accept the score must let part 0 through
// themselves.
bool HasPart(const Document& document, int16_t part) {
    return std::any_of(document.parts.begin(), document.parts.end(), [part](const Part& p) { return p.id == part; });
}

std::optional<EDTPartDefinition> LoadPartDefinition(const Document& document, int16_t part) {
    const RecordBytes* bytes = document.content.records.Find(tag::StaffView, PartDefinitionKey(part));
    if (!bytes) return std::nullopt;
    EDTPartDefinition definition{};
    // A stored record may be shorter or longer than the struct. The smaller size is copied:
    // missing fields stay 0, and nothing is written past the struct.
    std::memcpy(&definition, bytes->data(), std::min(bytes->size(), sizeof definition));
    return definition;
}

// Replaces the whole record, so a caller that changes one field must load the definition first.
void StorePartDefinition(Document& document, int16_t part, const EDTPartDefinition& definition) {
    const auto* begin = reinterpret_cast<const uint8_t*>(&definition);
    document.content.records.Put(tag::StaffView, PartDefinitionKey(part),
                                 RecordBytes(begin, begin + sizeof definition));
}

// The raw text a part definition names through its name block, when both records exist.
std::optional<std::u16string> NameBlockText(const Document& document, uint16_t block) {
    // Block 0 means that the definition names no text.
    if (block == 0) return std::nullopt;
    const RecordBytes* blockBytes = document.content.records.Find(tag::Text, RecordKey{{block, 0, 0}});
    if (!blockBytes || blockBytes->size() < 2) return std::nullopt;
    // The low byte comes first: bytes 05 01 give 0x0105, record 261.
    const uint16_t rawText = uint16_t((*blockBytes)[0] | ((*blockBytes)[1] << 8));
    const RecordBytes* text = document.content.records.Find(tag::BlockText, RecordKey{{rawText, 0, 0}});
    if (!text) return std::nullopt;
    std::u16string name;
    // Two bytes make one UTF-16 unit. A single byte left at the end is ignored, and a zero unit
    // ends the name early.
    for (size_t i = 0; i + 1 < text->size(); i += 2) {
        const char16_t unit = char16_t((*text)[i] | ((*text)[i + 1] << 8));
        if (unit == 0) break;
        name.push_back(unit);
    }
    return name;
}

// The host's name of a view: the text of its name block when its part definition names one;
// without it "Score" for the score and the name a part was added with.
std::optional<std::u16string> ViewName(const Document& document, int16_t part) {
    // An unknown part has no name at all, even if a definition record remains under its id.
    if (part != 0 && !HasPart(document, part)) return std::nullopt;
    // A name block that leads to no text falls through to the names below. A text record that
    // exists but is empty still counts, and gives an empty name.
    if (const auto definition = LoadPartDefinition(document, part))
        if (auto text = NameBlockText(document, definition->nameBlock)) return text;
    if (part == 0) return u"Score";
    for (const Part& each : document.parts)
        if (each.id == part) return std::u16string(each.name.begin(), each.name.end());
    return std::nullopt;
}

} // namespace

void AddPartDefinition(Document& document, int16_t part) {
    EDTPartDefinition definition{};
    // A new part is listed at the position equal to its id. An existing definition would be
    // overwritten, which is why PutPartDefinitions looks for one first.
    definition.listPosition = part;
    StorePartDefinition(document, part, definition);
}

std::optional<PartDefinitionFields> PartDefinitionOf(const Document& document, int16_t part) {
    const auto definition = LoadPartDefinition(document, part);
    if (!definition) return std::nullopt;
    return PartDefinitionFields{definition->listPosition, definition->nameBlock};
}

RecordStore WithoutPartDefinitions(const Document& document, const RecordStore& records) {
    // Works on a copy, so the store passed in keeps its definitions. Only the ids in the
    // document's part list are removed.
    RecordStore rest = records;
    for (const Part& part : document.parts)
        rest.Delete(tag::StaffView, PartDefinitionKey(part.id));
    return rest;
}

void PutPartDefinitions(Document& document, const std::map<int16_t, PartDefinitionFields>& definitions) {
    // The walk goes over the document's parts, so a given definition for a part the document lacks
    // is ignored.
    for (const Part& part : document.parts) {
        const auto given = definitions.find(part.id);
        if (given == definitions.end()) {
            // A part with nothing given keeps the definition it has and gets a fresh one only when
            // it has none.
            if (!LoadPartDefinition(document, part.id)) AddPartDefinition(document, part.id);
            continue;
        }
        // Starting from the stored record keeps the fields that PartDefinitionFields does not
        // carry.
        EDTPartDefinition definition = LoadPartDefinition(document, part.id).value_or(EDTPartDefinition{});
        definition.listPosition = given->second.listPosition;
        definition.nameBlock = given->second.nameBlock;
        StorePartDefinition(document, part.id, definition);
    }
}

DocumentServices& DocumentServices::Get() {
    // Never destroyed, as the host itself.
    static DocumentServices* services = new DocumentServices;
    return *services;
}

DocumentServices::DocumentServices() : state_(std::make_unique<State>()) {}
// Defaulted where State is complete, as the unique_ptr needs to delete it.
DocumentServices::~DocumentServices() = default;
DocumentServices::State& DocumentServices::Internal() {
    return *state_;
}

void DocumentServices::Reset() {
    // The old state is deleted here, so references taken from Redraws() or Internal() before a
    // reset must not be used after it.
    state_ = std::make_unique<State>();
}

bool DocumentServices::SetPartListPosition(int16_t document, int16_t part, int16_t position) {
    Document* found = S().Find(document);
    if (!found || !HasPart(*found, part)) return false;
    EDTPartDefinition definition = LoadPartDefinition(*found, part).value_or(EDTPartDefinition{});
    definition.listPosition = position;
    StorePartDefinition(*found, part, definition);
    return true;
}

std::optional<int16_t> DocumentServices::PartListPosition(int16_t document, int16_t part) const {
    const Document* found = S().Find(document);
    if (!found) return std::nullopt;
    // Unlike the setter, this does not ask whether the part is listed; a definition record is
    // enough, so the score can have a position too.
    const auto definition = LoadPartDefinition(*found, part);
    if (!definition) return std::nullopt;
    return definition->listPosition;
}

const std::vector<RedrawRecord>& DocumentServices::Redraws() const {
    return state_->redraws;
}

size_t DocumentServices::RedrawCount(int16_t document) const {
    return size_t(std::count_if(state_->redraws.begin(), state_->redraws.end(),
                                [document](const RedrawRecord& redraw) { return redraw.document == document; }));
}

namespace impl {

tbool FX_GetDocumentPathMac(twobyte document, FinPathSpec25* path, ufourbyte) {
    if (!path) {
        S().ReportMisuse("FX_GetDocumentPathMac", "null path");
        return false;
    }
    // Cleared before the lookup, so the caller finds null after an unknown document or one without
    // a path.
    path->url = nullptr;
    const Document* found = S().Find(document);
    if (!found || found->view.path.empty()) return false;
    path->url = platform::UrlCreate(found->view.path);
    return true;
}

tbool FX_GetPartName_UTF16(twobyte part, eUniChar16* name, ufourbyte size, ufourbyte) {
    if (!name && size) {
        S().ReportMisuse("FX_GetPartName_UTF16", "null name with a size");
        return false;
    }
    const Document* document = S().RequireDocument("FX_GetPartName_UTF16");
    const auto text = document ? ViewName(*document, part) : std::nullopt;
    // A size of 0 only asks whether the part has a name, and then name may be null. Returning here
    // also keeps size - 1 below from wrapping.
    if (size == 0) return text.has_value();
    // The size counts units with the closing zero: "Score" with a size of 4 gives "Sco" and the
    // zero.
    const size_t units = text ? std::min<size_t>(text->size(), size - 1) : 0;
    for (size_t i = 0; i < units; ++i)
        name[i] = eUniChar16((*text)[i]);
    // Runs without a name as well, so the caller then gets an empty string along with false.
    name[units] = 0;
    return text.has_value();
}

tbool FX_SetCurrentPartInView(twobyte part, ufourbyte) {
    return Host::Get().SetCurrentPart(S().current, part);
}

twobyte FX_CountParts(ufourbyte) {
    const Document* document = S().RequireDocument("FX_CountParts");
    return document ? twobyte(document->parts.size()) : 0;
}

tbool FX_RedrawMusic(const EREGION* region, ufourbyte) {
    if (!S().RequireDocument("FX_RedrawMusic")) return false;
    // The region is copied, so the caller's may go away after the call. A null region is kept as
    // an empty optional, distinct from a region of zeros.
    DocumentServices::Get().Internal().redraws.push_back(
        {S().current, region ? std::optional<EREGION>(*region) : std::nullopt});
    return true;
}

} // namespace impl

} // namespace simhost
