/*
 * Lets a preference be loaded and saved but neither created nor deleted: saving passes to
 * TaviEnigmaData, while Create and Delete raise an error instead. Writing, reading and matching a
 * key rest on one test of the tag, so the short and long forms stay in step.
 */
#include "records/TaviEnigmaPref.h"

#include "runtime/TaviException.h"

#include <cstring>

tbool TaviEnigmaPref::Commit() {
    loaded = 1;
    return TaviEnigmaData::Commit();
}

tbool TaviEnigmaPref::Delete() {
    return TaviAppError("TaviEnigmaPref::Delete", "An Enigma Pref cannot be deleted.").Raise();
}

tbool TaviEnigmaPref::Save() {
    return TaviEnigmaData::Save();
}

tbool TaviEnigmaPref::Create() {
    return TaviAppError("TaviEnigmaPref::Create", "An Enigma Pref cannot be created.").Raise();
}

tbool TaviEnigmaPref::IsEmpty() const {
    return 0;
}
tbool TaviEnigmaPref::IsSame(const TaviEnigmaData&, TaviEnigmaCache&) const {
    return 1;
}

twobyte TaviEnigmaPref::SetEDataID(EDataID& id) const {
    id = EDataID{};
    if (HasShortPrefKey(tag)) {
        id.word[0] = cmper1;
        return 2;
    }
    id.word[0] = kLongKeyMark;
    id.word[1] = cmper1;
    return 4;
}

void TaviEnigmaPref::GetFromEDataID(const EDataID& id) {
    cmper1 = HasShortPrefKey(tag) ? id.word[0] : id.word[1];
}

tbool TaviEnigmaPref::IsThis(const EDataID& id) const {
    EDataID mine;
    // Only the 2 or 4 bytes written are compared, so what id holds after them cannot matter.
    const twobyte length = SetEDataID(mine);
    return std::memcmp(&mine, &id, size_t(length)) == 0 ? 1 : 0;
}
