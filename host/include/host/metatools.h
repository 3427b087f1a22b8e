// Metatool records whose layout is not the standard 12-byte metatool (expressions.h): the time
// signature and the tuplet metatools. Read and written in place (packed to 2 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One time signature of a time-signature metatool.
struct ETimeSigMetatoolSig {
    uint16_t beats;    // +0: beats, or the number of a composite numerator ('otTU') with kTimeSigToolCompositeBeats
    uint16_t division; // +2: EDU per beat, or the number of a composite denominator ('otTL') with
                       // kTimeSigToolCompositeDivision
    uint16_t flags;    // +4: kTimeSigTool... bits
};
constexpr uint16_t kTimeSigToolCompositeBeats = 0x0080;
constexpr uint16_t kTimeSigToolCompositeDivision = 0x0040;

// 'ot&t' {key, inci 0}: a key that places a time signature: the real one and the one displayed.
struct EDTTimeSigMetatool {
    ETimeSigMetatoolSig signatures[2]; // +0 the first, +6 the second time signature
};

// 'O\x03&u' {key, inci 0}: a key that places a tuplet with its settings, 36 bytes of the host's own.
struct EDTTupletMetatool {
    int16_t settings[18]; // +0: the host's own
};

#pragma pack(pop)

static_assert(sizeof(ETimeSigMetatoolSig) == 6);
static_assert(offsetof(ETimeSigMetatoolSig, flags) == 4);
static_assert(sizeof(EDTTimeSigMetatool) == 12);
static_assert(offsetof(EDTTimeSigMetatool, signatures[1]) == 6);
static_assert(sizeof(EDTTupletMetatool) == 36);
