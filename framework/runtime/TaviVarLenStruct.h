// TaviVarLenStruct: an owned heap array with its size in bytes, copied deeply, and the growable
// array built on it. T is a plain type (characters, bytes, 16-bit values, a host record) or void
// for untyped bytes.
#pragma once

#include "host/types.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T> class TaviVarLenStruct {
    static_assert(std::is_void_v<T> || std::is_trivially_copyable_v<T>, "the array is copied byte for byte");

public:
    TaviVarLenStruct() = default;
    TaviVarLenStruct(const TaviVarLenStruct& other) { CopyFrom(other); }
    TaviVarLenStruct& operator=(const TaviVarLenStruct& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    virtual ~TaviVarLenStruct() { std::free(ptr); }

    // Resizes the array (AllocPtr); answers 1 for 0 bytes, else the result of AllocPtr.
    virtual tbool SetNewSize(uint64_t bytes) {
        const fourbyte allocated = AllocPtr(bytes);
        return bytes == 0 ? 1 : static_cast<tbool>(allocated);
    }
    // Called when a fresh array replaces an empty one: zeroes it.
    virtual void InitNewPtr() {
        if (ptr) std::memset(ptr, 0, size);
    }

    // 0 bytes frees the array and answers 0. Otherwise a new zeroed array of that size replaces
    // the old one, keeping min(old, new) bytes of a non-empty old array (else InitNewPtr runs);
    // answers 1 when an array exists afterwards. When no memory is left the old array stays and
    // the answer is 0.
    fourbyte AllocPtr(uint64_t bytes) {
        if (bytes == 0) {
            Free();
            return 0;
        }
        void* fresh = std::calloc(bytes, 1);
        if (!fresh) return 0;
        const bool keep = ptr && size != 0;
        if (keep) std::memcpy(fresh, ptr, std::min(size, bytes));
        std::free(ptr);
        ptr = fresh;
        size = bytes;
        if (!keep) InitNewPtr();
        return 1;
    }

    T* GetPtr() const { return static_cast<T*>(ptr); }
    uint64_t GetSize() const { return size; }

protected:
    void Free() {
        std::free(ptr);
        ptr = nullptr;
        size = 0;
    }

private:
    void CopyFrom(const TaviVarLenStruct& other) {
        void* fresh = other.size ? std::malloc(other.size) : nullptr;
        if (other.size && !fresh) return; // no memory: this object stays as it was
        if (fresh) std::memcpy(fresh, other.ptr, other.size);
        std::free(ptr);
        ptr = fresh;
        size = fresh ? other.size : 0;
    }

    void* ptr = nullptr; // the array, null when none
    uint64_t size = 0;   // bytes in the array
};

// A growable array of values: the count is the byte size over the element size.
template <typename T> class TaviVarArray : public TaviVarLenStruct<T> {
public:
    uint64_t Count() const { return this->GetSize() / sizeof(T); }
    T& operator[](uint64_t index) const { return this->GetPtr()[index]; }
    // Appends value; answers 0 when no memory is left (the array is unchanged).
    tbool Append(const T& value) {
        const uint64_t count = Count();
        if (!this->AllocPtr((count + 1) * sizeof(T))) return 0;
        (*this)[count] = value;
        return 1;
    }
};
