// TaviNameText: the steps shared by records that name themselves through text blocks referred to
// by id (staves, staff groups): reading a name by its id, writing it back and taking its id, and
// carrying it as one field of the owner's field-wise serialization.
#pragma once

#include "markings/TaviText.h"

class TaviNameText {
public:
    // Reads the name text of id into name. Id 0: name becomes a new, empty text. A non-zero id
    // whose text does not load answers 0 and sets missing.
    static tbool Load(TaviText& name, utwobyte id, tbool& missing);
    // Commits name; id becomes the text's id when it holds text, else 0. 0 when the commit fails.
    static tbool Commit(TaviText& name, utwobyte& id);

    // A name as a serialized field: the text's own serialization, or one zero byte for a name
    // without text. GetField leaves a TaviAppError (where, "GetSerialized failed for fieldID %d")
    // when the text cannot be written.
    static fourbyte FieldSize(const TaviText& name);
    static tbool GetField(const TaviText& name, twobyte field, const char* where, void* out, fourbyte size);
    // A field shorter than a serialized text empties the name.
    static tbool PutField(TaviText& name, const void* in, fourbyte size);
};
