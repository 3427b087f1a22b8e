// TaviTiePrefs: the document's tie options with their companion records.
#include "entries/TaviTie.h"

#include "host/prefs.h"

#include <cstring>

namespace {

using TieItem41 = TaviGenericPrefItem<41, 2, 3>;
using SizePrefs = TaviPrefTemplate<EDTSizePrefs, tag::SizePrefs>;

constexpr utwobyte kTiePrefsSerialVersion = 1;
// GetFieldSize, GetField and PutField all switch on these numbers, so a new field needs a case in
// each of them.
constexpr twobyte kThicknessField = 1;
constexpr twobyte kRecordField = 2;
constexpr twobyte kOffsetsField = 3;
constexpr twobyte kContoursField = 4;

// Reads a preference afresh (a wrapper keeps what it once loaded).
tbool Reload(TaviEnigmaPref& record) {
    record.SetLoaded(0);
    return record.Load();
}

// Saves over the stored preference.
tbool SaveOver(TaviEnigmaPref& record) {
    record.SetLoaded(1);
    return record.Commit();
}

// Sets the flag for the life of the scope (the record's own serialization runs inside it).
class SerializingScope {
public:
    explicit SerializingScope(twobyte& flag) : flag(flag), before(flag) { flag = 1; }
    // Puts back the earlier value rather than 0, so a scope opened inside another does not end the
    // outer one's effect.
    ~SerializingScope() { flag = before; }
    SerializingScope(const SerializingScope&) = delete;
    SerializingScope& operator=(const SerializingScope&) = delete;

private:
    twobyte& flag;
    twobyte before;
};

} // namespace

tbool TaviTiePrefs::Load() {
    SetLoaded(0);
    // The base record is read first, then its companions; the first failure skips the remaining
    // reads and clears all three together.
    if (!TaviPrefTemplate::Load() || !Reload(offsets) || !Reload(contours)) {
        // Ties then follow zero options, never a mix of fresh and stale records.
        Init(0);
        offsets.Init(0);
        contours.Init(0);
        return 0;
    }
    SizePrefs size(0);
    // From here on a failure answers 0 but leaves the three records as just loaded; only the
    // thickness or the item value keeps what it held before.
    if (!Reload(size)) return 0;
    tieThickness = size.tieThickness;
    TieItem41 item;
    if (!Reload(item)) return 0;
    item41Value = item.GetValue();
    return 1;
}

tbool TaviTiePrefs::Commit() {
    SetLoaded(1);
    // The saves stop at the first failure, and those already made are not taken back, so an answer
    // of 0 can mean that part of the options was stored.
    if (!TaviPrefTemplate::Commit() || !SaveOver(offsets) || !SaveOver(contours)) return 0;
    // The size record holds more than the tie thickness. Reading it afresh before changing that
    // one member keeps the other stored sizes from being overwritten with blanks.
    SizePrefs size(0);
    if (!Reload(size)) return 0;
    size.tieThickness = tieThickness;
    return SaveOver(size);
}

// ---- Serialization ----
// While the flag is set the record's own form is produced or read: every hook answers as the
// plain record wrapper does.

utwobyte TaviTiePrefs::GetSerializationVersion() const {
    if (serializing) return TaviPrefTemplate::GetSerializationVersion();
    return kTiePrefsSerialVersion;
}

tbool TaviTiePrefs::SupportsEarlierSerializationVersion(utwobyte version) const {
    if (serializing) return TaviPrefTemplate::SupportsEarlierSerializationVersion(version);
    // The combined form is accepted in its current version only.
    return 0;
}

fourbyte TaviTiePrefs::RecordBlobSize() const {
    // GetFieldSize calls this for the record field, and GetSerializedSize asks the same hooks
    // again. Without the flag the record field would ask for its own size without end.
    SerializingScope scope(serializing);
    return GetSerializedSize();
}

fourbyte TaviTiePrefs::GetFieldSize(twobyte field, utwobyte version) const {
    if (serializing) return TaviPrefTemplate::GetFieldSize(field, version);
    switch (field) {
    case kThicknessField:
        return fourbyte(sizeof tieThickness);
    case kRecordField:
        return RecordBlobSize();
    case kOffsetsField:
        return offsets.GetSerializedSize();
    case kContoursField:
        return contours.GetSerializedSize();
    default:
        return 0;
    }
}

tbool TaviTiePrefs::GetField(twobyte field, utwobyte version, void* out, fourbyte size) const {
    if (serializing) return TaviPrefTemplate::GetField(field, version, out, size);
    if (!out) return 0;
    switch (field) {
    case kThicknessField:
        // Reading out accepts a buffer larger than needed, while PutField demands the exact size
        // for the thickness.
        if (size < fourbyte(sizeof tieThickness)) return 0;
        std::memcpy(out, &tieThickness, sizeof tieThickness);
        return 1;
    case kRecordField: {
        // The scope lasts until the return value has been computed, so the nested call sees the
        // flag throughout and the earlier value is back before the caller continues.
        SerializingScope scope(serializing);
        return GetSerialized(out, size, 0);
    }
    case kOffsetsField:
        return offsets.GetSerialized(out, size, 0);
    case kContoursField:
        return contours.GetSerialized(out, size, 0);
    default:
        return 0;
    }
}

tbool TaviTiePrefs::PutField(twobyte field, utwobyte version, const void* in, fourbyte size) {
    if (serializing) return TaviPrefTemplate::PutField(field, version, in, size);
    if (!in) return 0;
    switch (field) {
    case kThicknessField:
        if (size != fourbyte(sizeof tieThickness)) return 0;
        std::memcpy(&tieThickness, in, sizeof tieThickness);
        return 1;
    case kRecordField: {
        // The same flag must be set as when the blob was written, or its bytes would be taken for
        // the combined form.
        SerializingScope scope(serializing);
        return PutSerialized(in, size);
    }
    case kOffsetsField:
        return offsets.PutSerialized(in, size);
    case kContoursField:
        return contours.PutSerialized(in, size);
    default:
        return 0;
    }
}

tbool TaviTiePrefs::PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                                    TaviEnigmaCache& cache) {
    if (serializing) return TaviPrefTemplate::PutFieldToCache(field, version, in, size, cache);
    // In the combined form the cache is not used: the field goes through PutField into this object
    // and its companion records.
    return PutField(field, version, in, size);
}
