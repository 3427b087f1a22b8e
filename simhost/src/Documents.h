// The simulated host's document services (simhost/Documents.h) as the host's own sources reach them.
#pragma once

#include "HostState.h"
#include "simhost/Documents.h"

#include <nlohmann/json_fwd.hpp>

#include <deque>
#include <map>
#include <optional>

namespace simhost {

struct DocumentServices::State {
    std::vector<RedrawRecord> redraws;
    std::deque<FontDialogAnswer> fontDialogAnswers;
    std::vector<FontDialogCall> fontDialogCalls;
};

// What a new document holds besides its records: the default font table.
void AddDocumentFonts(DocumentContent& content);
// The part definition of a part just added: list position = its id, no name block.
void AddPartDefinition(Document& document, int16_t part);

// Score files: the friendly form of a part's definition (its list position and name block), the
// records without the parts' definitions (which the friendly form carries), and the definitions
// of a loaded document's parts from the friendly form (a part the file says nothing of gets the
// definition a new part gets).
struct PartDefinitionFields {
    int16_t listPosition = 0;
    uint16_t nameBlock = 0;
};
std::optional<PartDefinitionFields> PartDefinitionOf(const Document& document, int16_t part);
RecordStore WithoutPartDefinitions(const Document& document, const RecordStore& records);
void PutPartDefinitions(Document& document, const std::map<int16_t, PartDefinitionFields>& definitions);

// Score files: the font table as a list of names (font n is entry n - 1), null when it is the
// table a new document has; and the reading of such a list (an error message when it is not a
// list of distinct names of 1 to 511 UTF-16 units, at most 0xFFFE of them).
nlohmann::json FontTableJson(const DocumentContent& content);
std::optional<std::string> ReadFontTable(const nlohmann::json& value, std::vector<std::u16string>& fonts);

} // namespace simhost
