// QuorbitConfig: the stored options of the trill-to parentheses tool (60 fixed bytes, little-endian,
// lengths in EVPU), followed in its holder by the font name of new definitions as UTF-8 text.
#pragma once

#include "host/types.h"
#include "runtime/TaviVarLenStruct.h"

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 2)

struct QuorbitConfig {
    int16_t version;        // +0: 60
    uint32_t leftChar;      // +2: left parenthesis character (code point)
    int16_t leftH;          // +6: left parenthesis horizontal offset
    int16_t leftV;          // +8: left parenthesis vertical offset
    uint32_t rightChar;     // +10: right parenthesis character
    int16_t rightH;         // +14: right parenthesis horizontal offset
    int16_t rightV;         // +16: right parenthesis vertical offset
    int16_t gap;            // +18: gap between the main note's right edge and the moved grace entry
    int16_t fontSize;       // +20: font size of new definitions
    uint16_t fontEffects;   // +22: font effects of new definitions
    int16_t fontNumberZero; // +24: new definitions use font number 0 instead of the named font
    int16_t clearNoteheads; // +26: clear the grace entry's notehead alterations
    int16_t clearNoteFlag;  // +28: clear note flag 0x2 on notes the metrics do not hold
    int16_t repositionOnly; // +30: only move and align; only the left definition is needed
    int16_t graceDuration;  // +32: duration (EDU) that marks a grace note as a trill-to note
    int16_t unused34;       // +34: not read
    int16_t extraGap;       // +36: added to +18 when the main note's stem side calls for it
    int16_t placeMarker;    // +38: place the marker that keeps note spacing off the grace notes
    uint16_t restOptions;   // +40: bit 0: also grace notes whose main entry is a rest
    uint8_t reserved42[18]; // +42: zero

    static constexpr int16_t kVersion = 60;
    static constexpr uint16_t kAlsoRestMains = 0x0001;

    // The defaults of a host older than the one with the music-font code points.
    void SetDefaults();
};

#pragma pack(pop)

static_assert(sizeof(QuorbitConfig) == 60);
static_assert(offsetof(QuorbitConfig, leftChar) == 2);
static_assert(offsetof(QuorbitConfig, rightChar) == 10);
static_assert(offsetof(QuorbitConfig, gap) == 18);
static_assert(offsetof(QuorbitConfig, fontNumberZero) == 24);
static_assert(offsetof(QuorbitConfig, repositionOnly) == 30);
static_assert(offsetof(QuorbitConfig, graceDuration) == 32);
static_assert(offsetof(QuorbitConfig, placeMarker) == 38);
static_assert(offsetof(QuorbitConfig, restOptions) == 40);
static_assert(offsetof(QuorbitConfig, reserved42) == 42);

// The options holder: at least the 60 fixed bytes, zero-filled; a longer record keeps the font
// name behind them.
class QuorbitConfigHolder : public TaviVarLenStruct<QuorbitConfig> {
public:
    static constexpr uint64_t kFixedBytes = sizeof(QuorbitConfig);
    // Longest font name read back from a stored record, terminator excluded.
    static constexpr uint64_t kMaxFontNameBytes = 255;

    tbool SetNewSize(uint64_t bytes) override;
    // Rebuilds the holder as the fixed bytes followed by name and its terminating zero.
    void SetFontName(const char* name);
    // The font name behind the fixed part (UTF-8, at most kMaxFontNameBytes bytes); empty when the
    // holder is no longer than the fixed part.
    std::string FontName() const;
    QuorbitConfig& Fixed() { return *GetPtr(); }
    const QuorbitConfig& Fixed() const { return *GetPtr(); }
};
