// TaviStaff: field-wise serialization of a staff with the records that hang on it.
#include "score/TaviStaff.h"

#include "runtime/TaviException.h"
#include "score/TaviNameText.h"

#include <algorithm>
#include <cstring>

namespace {

// The numbers belong to the serialized form. TaviStaffNamePutter repeats 2, 5 and 12 as constants
// of its own, so a renumbering here has to be made there too.
enum StaffField : twobyte {
    kRecordField = 1,
    kFullNameField = 2,
    kAbbreviatedNameField = 3,
    kFullNamePosField = 4,
    kAbbreviatedNamePosField = 5,
    kTabInstrumentField = 6,
    kFirstShapeField = 7, // 7-10: double whole, whole, half, quarter
    kLastShapeField = 10,
    kDrumStaffField = 11,
    kFontField = 12,
};

// The one zero byte that stands for a dependent the staff does not have.
constexpr fourbyte kAbsentSize = 1;
// A serialized text or drum staff shorter than this holds nothing.
constexpr fourbyte kLeastBlob = 12;

tbool WriteAbsent(void* out, fourbyte size) {
    if (!out || size < kAbsentSize) return 0;
    *static_cast<uint8_t*>(out) = 0;
    return 1;
}

tbool SerializationFailed(const char* detail) {
    return TaviAppError("TaviStaff::GetField", detail).Raise();
}

} // namespace

fourbyte TaviStaff::GetFieldSize(twobyte field, utwobyte) const {
    // Names and note shapes are loaded on demand, so even asking for a size can change the members
    // of a const staff.
    auto& self = const_cast<TaviStaff&>(*this);
    switch (field) {
    case kRecordField:
        return fourbyte(sizeof(EDTStaffSpec2014));
    case kFullNameField:
    case kAbbreviatedNameField: {
        // GetField relies on this load: it calls GetFieldSize first and does not load the names
        // itself.
        self.LoadNames();
        return TaviNameText::FieldSize(field == kFullNameField ? fullName : abbrvName);
    }
    case kFullNamePosField:
    case kAbbreviatedNamePosField:
        return fourbyte(sizeof(CurrEDTNamePos));
    case kTabInstrumentField:
        // The flag alone is not enough: a tablature staff whose instrument is not loaded also
        // answers one byte.
        return (staffFlags & kStaffTab) && tabInstrument.IsLoaded() ? fourbyte(sizeof(EDTFretInstrument25_3))
                                                                    : kAbsentSize;
    case kDrumStaffField:
        return (staffFlags & kStaffPercussion) && drumStaff.IsLoaded() ? drumStaff.GetSerializedSize() : kAbsentSize;
    case kFontField:
        return std::max<fourbyte>(GetFontNameForSerialization(utwobyte(fontID), nullptr, 0), 1);
    default:
        break;
    }
    // Fields 7 to 10 pass on to the shapes; 0 or 13, say, gives size 0, which GetField takes as a
    // failure.
    if (field < kFirstShapeField || field > kLastShapeField) return 0;
    self.LoadNoteShapes();
    const TaviEnigmaData& shape = self.ShapeNote(twobyte(field - kFirstShapeField));
    return (staffFlags & kStaffCustomShapeNotes) && shape.IsLoaded() ? shape.DataSize() : kAbsentSize;
}

tbool TaviStaff::GetField(twobyte field, utwobyte version, void* out, fourbyte size) const {
    // This call does more than measure: it turns away unknown fields and loads the names or shapes
    // that the cases below read.
    const fourbyte needed = GetFieldSize(field, version);
    if (needed <= 0 || !out || size < needed) return 0;
    auto& self = const_cast<TaviStaff&>(*this);
    switch (field) {
    case kRecordField:
        return GetEnigmaData(out, size_t(needed));
    case kFullNameField:
    case kAbbreviatedNameField:
        return TaviNameText::GetField(field == kFullNameField ? fullName : abbrvName, field, "TaviStaff::GetField", out,
                                      size);
    case kFullNamePosField:
        return fullNamePos.GetEnigmaData(out, size_t(needed));
    case kAbbreviatedNamePosField:
        return abbrvNamePos.GetEnigmaData(out, size_t(needed));
    case kTabInstrumentField:
        return needed == kAbsentSize ? WriteAbsent(out, size) : tabInstrument.GetEnigmaData(out, size_t(needed));
    case kDrumStaffField:
        // The size of a drum staff comes from its own serialization, so absence is decided by the
        // flag and the loaded state, not by a size of 1.
        if (!((staffFlags & kStaffPercussion) && drumStaff.IsLoaded())) return WriteAbsent(out, size);
        return drumStaff.GetSerialized(out, size, 0) ? 1 : SerializationFailed("GetSerialized failed for m_drumStaff.");
    case kFontField:
        return GetFontNameForSerialization(utwobyte(fontID), out, size) > 0 ? 1 : 0;
    default:
        break;
    }
    // Only fields 7 to 10 get here, the others having size 0 above, so the index is 0 to 3: field
    // 9 gives 2, the half note.
    const TaviEnigmaData& shape = self.ShapeNote(twobyte(field - kFirstShapeField));
    return needed == kAbsentSize ? WriteAbsent(out, size) : shape.GetEnigmaData(out, size_t(needed));
}

// The tab, drum, font and shape cases test staffFlags or fontID as they stand at the call, so the
// record field has to be put before them if its values are to decide. Data that is missing or too
// short for a position, tab or shape field is still answered with 1.
tbool TaviStaff::PutField(twobyte field, utwobyte, const void* in, fourbyte size) {
    const bool hasData = in && size > 0;
    switch (field) {
    case kRecordField:
        if (hasData) CopyButSaveIDs(in, size);
        return 1;
    case kFullNameField:
    case kAbbreviatedNameField: {
        LoadNames();
        return TaviNameText::PutField(field == kFullNameField ? fullName : abbrvName, in, size);
    }
    case kFullNamePosField:
    case kAbbreviatedNamePosField: {
        TaviNamePos& namePos = field == kFullNamePosField ? fullNamePos : abbrvNamePos;
        // The cast aims the copy at the record's bytes, not at the start of the wrapper object. At
        // most 12 bytes are taken; a field of 8 bytes replaces the first 8 and leaves the last 4
        // as they were.
        if (hasData) std::memcpy(static_cast<CurrEDTNamePos*>(&namePos), in, std::min<size_t>(size_t(size), 12));
        return 1;
    }
    case kTabInstrumentField:
        // The single zero byte of an absent instrument fails the size test, so the staff keeps the
        // instrument it has.
        if ((staffFlags & kStaffTab) && hasData && size >= fourbyte(sizeof(EDTFretInstrument25_3)))
            tabInstrument.CopyEnigmaData(in, sizeof(EDTFretInstrument25_3));
        return 1;
    case kDrumStaffField:
        // Here the drum staff's own answer is passed on, so bad content can make the field fail,
        // unlike in the tab case.
        if ((staffFlags & kStaffPercussion) && hasData && size >= kLeastBlob) return drumStaff.PutSerialized(in, size);
        return 1;
    // A staff with font 0 keeps it, and the name is not looked up.
    case kFontField:
        // The name is written as UTF-16 (GetFontNameForSerialization), so it is read as such: the
        // staff record's own layout version (0x12000000) would read it as 8-bit text and lose it.
        if (fontID != 0) fontID = twobyte(GetFontNumFromSerializedName(in, size, kHostInterfaceVersion));
        return 1;
    default:
        break;
    }
    if (field < kFirstShapeField || field > kLastShapeField) return 0;
    LoadNoteShapes();
    TaviEnigmaData& shape = ShapeNote(twobyte(field - kFirstShapeField));
    // A placeholder byte is too short and changes nothing; longer data is cut to the size of the
    // shape record.
    if ((staffFlags & kStaffCustomShapeNotes) && hasData && size >= shape.DataSize())
        shape.CopyEnigmaData(in, size_t(shape.DataSize()));
    return 1;
}
