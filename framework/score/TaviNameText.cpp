/*
 * Links a name's text block to the id its owner stores, and carries the text as a serialized
 * field. Id 0 stands for no name in both directions. A name that is not loaded is written as a
 * single zero byte, which PutField finds too short for a text and turns back into an empty name.
 */
#include "score/TaviNameText.h"

#include "runtime/TaviException.h"

#include <cstdint>
#include <cstdio>

namespace {

// The one zero byte that stands for a name without text.
constexpr fourbyte kAbsentSize = 1;
// A serialized text shorter than this holds nothing.
constexpr fourbyte kLeastBlob = 12;

} // namespace

tbool TaviNameText::Load(TaviText& name, utwobyte id, tbool& missing) {
    missing = 0;
    if (id == 0) {
        name.SetCmper1(TaviEnigmaData::kNewRecord);
        name.Init(-1);
        return 1;
    }
    name.SetCmper1(id);
    name.Init(0);
    if (name.Load()) return 1;
    missing = 1;
    return 0;
}

tbool TaviNameText::Commit(TaviText& name, utwobyte& id) {
    if (!name.Commit()) return 0;
    // A text committed without content gives id 0; a failed commit returns earlier and leaves the
    // owner's id as it was.
    id = name.IsLoaded() && !name.IsEmpty() ? name.GetCmper1() : 0;
    return 1;
}

fourbyte TaviNameText::FieldSize(const TaviText& name) {
    return name.IsLoaded() ? name.GetSerializedSize() : kAbsentSize;
}

tbool TaviNameText::GetField(const TaviText& name, twobyte field, const char* where, void* out, fourbyte size) {
    if (!out || size < FieldSize(name)) return 0;
    if (!name.IsLoaded()) {
        *static_cast<uint8_t*>(out) = 0;
        return 1;
    }
    if (name.GetSerialized(out, size, 0)) return 1;
    char detail[64];
    std::snprintf(detail, sizeof detail, "GetSerialized failed for fieldID %d", int(field));
    return TaviAppError(where, detail).Raise();
}

tbool TaviNameText::PutField(TaviText& name, const void* in, fourbyte size) {
    if (in && size >= kLeastBlob) return name.PutSerialized(in, size);
    name.SetText_UTF8("");
    return 1;
}
