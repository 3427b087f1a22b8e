// The kinds of records a score file holds in readable form beside the markings (MarkingsFile.h
// reads and writes every kind): texts and text blocks, text and shape expressions with their
// definitions, measure-number regions, lyrics, pages and systems.
#pragma once

#include "RecordFields.h"

#include <array>
#include <cstdint>
#include <span>

namespace simhost {

// One kind: the records of one tag in the list named list.
struct RecordKind {
    const char* list;
    uint32_t tag;
    std::array<const char*, 3> keyNames; // the names of the key's fields, as many as it has
    std::span<const FieldInfo> fields;   // the fields of the fixed part, in order
    size_t size;                         // the size of the fixed part
    // The name of the terminated UTF-16 text that follows the fixed part (a raw text, a
    // definition's description); null for a record of the fixed size alone.
    const char* tail = nullptr;
};

std::span<const RecordKind> TextAndLayoutKinds();

} // namespace simhost
