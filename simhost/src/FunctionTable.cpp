// The host's function table: every function of host/functions.def, wrapped so that each call is
// logged and may be failed on purpose, and published by name.
#include "HostState.h"

#include "simhost/HostFunctions.h"

#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace simhost::fx {

namespace {

// Whether a function of the table is a record function (its name ends in "EData").
constexpr bool IsRecordFunction(std::string_view function) {
    return function.ends_with("EData");
}

// The record tag of a call: the first argument of the record functions, 0 for the others.
template <bool isRecordFunction, class... Args> uint32_t CallTag(const std::tuple<Args...>& args) {
    if constexpr (isRecordFunction && sizeof...(Args) > 0) {
        using First = std::tuple_element_t<0, std::tuple<Args...>>;
        if constexpr (std::is_same_v<First, ufourbyte>) return std::get<0>(args);
    }
    return 0;
}

} // namespace

// std::type_identity_t: the zero of ret also when ret is a pointer type. The name's view and
// whether it is a record function are known at compile time: a call costs no string work.
#define FX_FUNCTION(ret, name, params, args)                                                                           \
    ret name params {                                                                                                  \
        auto& state = Host::Get().Internal();                                                                          \
        constexpr std::string_view kName = #name;                                                                      \
        if (!state.BeginCall(kName, CallTag<IsRecordFunction(kName)>(std::make_tuple args)))                           \
            return std::type_identity_t<ret>{};                                                                        \
        return impl::name args;                                                                                        \
    }
#include "host/functions.def"
#undef FX_FUNCTION

namespace {

struct Entry {
    const char* name;
    void* function;
};

const Entry kTable[] = {
#define FX_FUNCTION(ret, name, params, args) {#name, reinterpret_cast<void*>(&fx::name)},
#include "host/functions.def"
#undef FX_FUNCTION
};

} // namespace

void* Lookup(const char* name) {
    if (!name) return nullptr;
    for (const auto& entry : kTable)
        if (std::strcmp(entry.name, name) == 0) return entry.function;
    return nullptr;
}

} // namespace simhost::fx
