// The readable form of the markings users meet most, beside the generic tag/key/bytes form:
//
//   "tuplets": [{"entry": 5, "inci": 0, "number": 3, "unit": 512, "referenceNumber": 2, "referenceUnit": 512}]
//   "articulations": [{"entry": 7, "inci": 0, "definition": 1, "hostMarker": -1}]
//   "smartShapes": [{"id": 1, "shapeType": 1, "left.staff": 1, "left.measure": 1, "right.staff": 1, ...}]
//
// Each list holds the records of one tag; an item names the record's key fields ("entry", "id",
// "measure", "page", "list", "group" and "inci", as the kind has them) and the fields of the
// host's structure that are not 0 (an array field as a list of numbers, the fields of an end of a
// smart shape as "left.x", "right.flags" ...; a text field as its text). A field left out is 0. A
// record is written in this form only when it reads back from it byte for byte (it has its
// structure's size, its text alone gives its bytes); every other record stays in the generic form.
// The lists: tuplets, tieStarts, tieEnds (tie alterations), articulations,
// articulationDefinitions, smartShapes, centerShapes, smartShapeMeasures, smartShapeEntries,
// pageTexts, staffGroups; the lists of RecordKinds.h (texts, text blocks, expressions and their
// definitions, measure-number regions, lyrics, pages and systems), where a record's text after its
// fixed part (a raw text, a definition's description) is one more field; and markingCategories, a
// category with its name:
//
//   "markingCategories": [{"id": 8, "name": "Counts", "type": 4, "textFont": [1, 12, 0], "flags": 143}]
//
// (a category is written so when its name records hold exactly its name; "paddedName": true when
// the last name record is padded to 12 bytes).
#pragma once

#include "RecordStore.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace simhost {

// Adds the records of the marking lists of file (the score, or a part's object at the JSON path at)
// to records. A malformed list is refused: error says why (the JSON path first) and the answer is
// false.
bool ReadMarkings(const nlohmann::json& file, RecordStore& records, std::string& error, const std::string& at = "");

// Puts the marking lists of records into score (lists without records are left out); answers the
// records the lists stand for, which the generic form then leaves out.
RecordStore AddMarkingsJson(const RecordStore& records, nlohmann::json& score);

// The top-level names of the marking lists.
bool IsMarkingList(const std::string& name);

} // namespace simhost
