#include "score/TaviKeySigMetatool.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviKeyNonStandard.h"

#include <cstring>

namespace {

constexpr twobyte kKeyDependent = 2;
// The bytes after the key word that two metatools must share.
constexpr size_t kOtherBytesOffset = 2;
constexpr size_t kOtherBytes = sizeof(EDTMetatoolStandard) - kOtherBytesOffset;
// A blob shorter than this (the one-byte placeholder) stands for no key.
constexpr fourbyte kLeastBlob = 13;

const unsigned char* OtherBytes(const TaviEnigmaData& tool) {
    return static_cast<const unsigned char*>(tool.DataBuffer()) + kOtherBytesOffset;
}

} // namespace

utwobyte TaviKeySigMetatool::KeyModeOf(utwobyte keyWord) {
    if (keyWord < kFirstNonstandardKeyWord) return 0;
    return keyWord > kLastLinearKeyWord ? keyWord : utwobyte(keyWord >> 8);
}

std::unique_ptr<TaviKeySigMetatool::TaviMetatool> TaviKeySigMetatool::CloneUninitialized() const {
    return std::make_unique<TaviKeySigMetatool>(0, 0);
}

tbool TaviKeySigMetatool::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* tool = dynamic_cast<const TaviKeySigMetatool*>(&other);
    if (!tool)
        return TaviAppError("virtual tbool TaviKeySigMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    if (std::memcmp(OtherBytes(*this), OtherBytes(*tool), kOtherBytes) != 0) return 0;
    if (IsStandardKey() != tool->IsStandardKey()) return 0;
    if (IsStandardKey() || cache.IsFromCurrentDocument()) return KeyWord() == tool->KeyWord() ? 1 : 0;
    TaviKeyNonStandard mine(KeyModeOf(KeyWord()));
    TaviKeyNonStandard theirs(KeyModeOf(tool->KeyWord()));
    theirs.SetDocumentID(tool->GetDocumentID());
    return mine.CheckIsSame(theirs, cache);
}

tbool TaviKeySigMetatool::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (IsStandardKey()) return 1;
    TaviKeyNonStandard key(KeyModeOf(KeyWord()));
    return key.LoadAndCacheThis(cache, 1, 0, 0);
}

fourbyte TaviKeySigMetatool::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kKeyDependent) return 0;
    // A standard key names mode 0, which is no record: the placeholder.
    TaviKeyNonStandard key(KeyModeOf(KeyWord()));
    return key.LoadAndGetValueForSerialization(out, size);
}

tbool TaviKeySigMetatool::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kKeyDependent) return 0;
    if (IsStandardKey()) return 1;
    TaviKeyNonStandard key(TaviKeyNonStandard::kUnsetMode);
    TaviKeyNonStandard scratchKey(TaviKeyNonStandard::kUnsetMode);
    const utwobyte mode = key.PutAndCommitValueForSerialization(in, size, scratchKey, 0, IsScratch());
    if (mode > kLastLinearKeyWord) {
        value = twobyte(mode);
        return 1;
    }
    // Mode 0 is no key, and a linear mode above 0x3F does not fit the high byte of a key word:
    // the word is left as it is rather than turned into another key.
    if (mode == 0 || mode > TaviKeyNonStandard::kLastLinearMode) return IsScratch() ? tbool(1) : tbool(0);
    value = twobyte((mode << 8) | (KeyWord() & 0x00FF));
    return 1;
}

tbool TaviKeySigMetatool::PutSerializedDependentStructToCache(twobyte n, utwobyte, const void* in, fourbyte size,
                                                              TaviEnigmaCache& cache) {
    if (n != kKeyDependent) return 0;
    if (IsStandardKey() || !in || size < kLeastBlob) return 1;
    TaviKeyNonStandard key(KeyModeOf(KeyWord()));
    return key.PutSerializedToCache(in, size, cache);
}
