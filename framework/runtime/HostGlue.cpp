// The host functions as the bundle sees them: each FX_ function looks its implementation up by
// name in the host's bundle at its first call and keeps the pointer; a function the host lacks
// does nothing and answers 0. The pointer is looked up again when the platform's bundle registry
// changed (a host registered anew, or a host function removed).
#include "host/functions.h"
#include "platform/bundle.h"
#include "runtime/Export.h"

extern "C" {
TAVI_EXPORT int32_t FinaleEditDepth = 0;
TAVI_EXPORT int32_t MassEditDepth = 0;
TAVI_EXPORT int32_t LoadedTGFCounter = 0;
TAVI_EXPORT void* gFinaleBundle = nullptr;
}

namespace {

struct CachedHostFunction {
    void* function = nullptr;
    const void* bundle = nullptr;
    uint64_t generation = 0;
    bool resolved = false;
};

void* ResolveHostFunction(const char* name, CachedHostFunction& cache) {
    const uint64_t generation = platform::BundleRegistryGeneration();
    if (cache.resolved && cache.bundle == gFinaleBundle && cache.generation == generation) return cache.function;
    auto* bundle = static_cast<platform::Bundle*>(gFinaleBundle);
    cache.function = bundle ? platform::BundleFunction(bundle, name) : nullptr;
    cache.bundle = gFinaleBundle;
    cache.generation = generation;
    cache.resolved = true;
    return cache.function;
}

// What a missing host function answers: zero of its return type.
template <typename T> T NothingDone() {
    return T{};
}

} // namespace

#define FX_FUNCTION(ret, name, params, args)                                                                           \
    extern "C" TAVI_EXPORT ret name params {                                                                           \
        static CachedHostFunction cache;                                                                               \
        auto function = reinterpret_cast<name##_fn>(ResolveHostFunction(#name, cache));                                \
        if (!function) return NothingDone<ret>();                                                                      \
        return function args;                                                                                          \
    }
#include "host/functions.def"
#undef FX_FUNCTION
