// TaviOtherStringUtf16: a UTF-16 text record keyed {number, inci} (the 'other' key form), kept by
// the host as a run of 12-byte records. Names of marking categories and of expression staff lists
// are such records; the tag is given by the class that uses them.
#pragma once

#include "records/TaviEnigmaString.h"

class TaviOtherStringUtf16 : public TaviEnigmaStringUtf16 {
public:
    // The text of record number under tag, not loaded and empty; version is the layout version
    // word passed to the host.
    TaviOtherStringUtf16(ufourbyte tag, utwobyte number, ufourbyte layoutVersion = kHostInterfaceVersion)
        : TaviEnigmaStringUtf16(tag, number, kNewRecord, 0) {
        version = layoutVersion;
    }

    // Takes other's text unit for unit (the empty text when other has none); a text without a
    // terminator is copied as it stands, so no reader walks past its buffer.
    tbool CopyText(const TaviEnigmaStringUtf16& other) {
        const fourbyte size = other.DataSize();
        if (size <= 0 || !other.DataBuffer()) {
            Cpy(nullptr);
            return 1;
        }
        SetElementCount(-1);
        return CopyEnigmaData(other.DataBuffer(), size_t(size));
    }
};
