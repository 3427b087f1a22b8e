// A hash table over the entries of an ordered map that is looked up again and again without a
// change in between (the cell records and the cells' music during a walk of a large score). It is
// made once the unchanged map has met enough lookups to pay for its making, and points into the
// map: its owner drops it whenever the map changes. Maps that change as often as they are read
// never get one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace simhost {

template <class Key, class Payload> class LookupTable {
public:
    // Whether this lookup goes through the table: counts it against map and makes the table once
    // that pays (make(value) gives the payload of an entry's slot).
    template <class Map, class Make> bool Use(const Map& map, Make make) const {
        if (!slots_.empty()) return true;
        if (map.size() < kFrom || ++lookups_ < map.size() / kLookupsPerEntryShare) return false;
        slots_.assign(std::bit_ceil(map.size() * 2), Slot{});
        const size_t mask = slots_.size() - 1;
        for (const auto& [key, value] : map) {
            size_t at = Hash(key) & mask;
            while (slots_[at].used)
                at = (at + 1) & mask;
            slots_[at] = {key, make(value), true};
        }
        return true;
    }

    // The payload of key; null when the map lacks it. Only after Use answered true.
    const Payload* Find(const Key& key) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = Hash(key) & mask; slots_[at].used; at = (at + 1) & mask)
            if (slots_[at].key == key) return &slots_[at].payload;
        return nullptr;
    }

    // The map changed.
    void Drop() {
        slots_.clear();
        slots_.shrink_to_fit();
        lookups_ = 0;
    }

private:
    // Maps smaller than this are looked up in the map alone.
    static constexpr size_t kFrom = 64;
    // Lookups per entry of the unchanged map before the table is made: its making is then paid
    // for by the lookups it speeds up.
    static constexpr size_t kLookupsPerEntryShare = 4;

    struct Slot {
        Key key{};
        Payload payload{};
        bool used = false;
    };

    static size_t Hash(const Key& key) {
        uint64_t hash = 0x9E3779B97F4A7C15ull;
        for (const uint64_t field : key.HashFields())
            hash = (hash ^ field) * 0xC2B2AE3D27D4EB4Full;
        return size_t(hash ^ (hash >> 31));
    }

    // Open addressing, a power of two at least twice the entries; empty while none is made.
    mutable std::vector<Slot> slots_;
    mutable size_t lookups_ = 0; // lookups since the map last changed
};

} // namespace simhost
