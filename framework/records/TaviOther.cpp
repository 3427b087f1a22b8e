/*
 * Packs record keys into the words of an EDataID, unpacks them and compares them, with inci cast
 * to unsigned and back so that negative values survive.
 */
#include "records/TaviOther.h"

// 'Other' records: {cmper1, inci}.

twobyte TaviOther::SetEDataID(EDataID& id) const {
    // Starts from a default id so that no words of an earlier key remain.
    id = EDataID{};
    id.word[0] = cmper1;
    id.word[1] = utwobyte(inci);
    return 4;
}

void TaviOther::GetFromEDataID(const EDataID& id) {
    cmper1 = id.word[0];
    inci = twobyte(id.word[1]);
}

tbool TaviOther::IsThis(const EDataID& id) const {
    return id.word[0] == cmper1 && id.word[1] == utwobyte(inci);
}

// Detail records: {cmper1, cmper2, inci}.

twobyte TaviDetail::SetEDataID(EDataID& id) const {
    return SetDetailEDataID(id);
}

void TaviDetail::GetFromEDataID(const EDataID& id) {
    GetDetailFromEDataID(id);
}

tbool TaviDetail::IsThis(const EDataID& id) const {
    return IsThisDetail(id);
}
