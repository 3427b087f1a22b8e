#include "entries/TaviPercussionNoteDef.h"

namespace {
// Incidences are 16-bit and never negative: a walk stops at the last one the host can number.
constexpr int kLastIncidence = 0x7FFF;
} // namespace

TaviPercussionNoteDef::TaviPercussionNoteDef(utwobyte library, twobyte inci) : TaviOtherTemplate(library, inci) {}

tbool TaviPercussionNoteDef::LoadForCode(utwobyte code) {
    for (int incidence = 0; incidence <= kLastIncidence; ++incidence) {
        if (!LoadInci(twobyte(incidence))) return 0;
        if (noteCode == code) return 1;
    }
    Init(0);
    return 0;
}
