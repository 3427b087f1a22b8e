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

// The kept pointer still holds: same host bundle, registry unchanged.
bool IsCurrent(const CachedHostFunction& cache) {
    return cache.resolved && cache.bundle == gFinaleBundle && cache.generation == platform::BundleRegistryGeneration();
}

void* ResolveHostFunction(const char* name, CachedHostFunction& cache) {
    if (IsCurrent(cache)) return cache.function;
    auto* bundle = static_cast<platform::Bundle*>(gFinaleBundle);
    cache.function = bundle ? platform::BundleFunction(bundle, name) : nullptr;
    cache.bundle = gFinaleBundle;
    cache.generation = platform::BundleRegistryGeneration();
    cache.resolved = true;
    return cache.function;
}

// What a missing host function answers: zero of its return type.
template <typename T> T NothingDone() {
    return T{};
}

// A host call whose pointer must be looked up first, or that the host lacks. Out of line and
// cold, so that a call through a current pointer saves no registers and jumps straight to the
// host (a walk makes over a hundred thousand host calls).
template <typename Function> struct LookUpAndCall {
    const char* name;
    CachedHostFunction& cache;
    template <typename... Args> [[gnu::noinline, gnu::cold]] auto operator()(Args... args) const {
        auto function = reinterpret_cast<Function>(ResolveHostFunction(name, cache));
        if (!function) return NothingDone<decltype(function(args...))>();
        return function(args...);
    }
};

} // namespace

#define FX_FUNCTION(ret, name, params, args)                                                                           \
    extern "C" TAVI_EXPORT ret name params {                                                                           \
        static CachedHostFunction cache;                                                                               \
        if (IsCurrent(cache) && cache.function) return reinterpret_cast<name##_fn>(cache.function) args;               \
        return LookUpAndCall<name##_fn>{#name, cache} args;                                                            \
    }
#include "host/functions.def"
#undef FX_FUNCTION
