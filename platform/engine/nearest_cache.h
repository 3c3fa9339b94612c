// The answers of an indexed palette's nearest-entry search, remembered per colour in a fixed
// table that the copies of the palette share and any thread may read and fill.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/ddi_types.h"

namespace kt739::engine {

class nearest_cache {
  public:
    // Slots of the table: 32 KiB, enough for the colours of a card's gradients and photos to
    // stay mostly in place. A colour shares its slot with others; the last one found wins it.
    static constexpr int slot_bits = 12;
    static constexpr std::size_t slot_count = std::size_t{1} << slot_bits;

    // The remembered index of a colour (0x00BBGGRR), if its slot holds it.
    std::optional<ULONG> find(ULONG rgb) const noexcept {
        const std::uint64_t value = slots_[slot_of(rgb)].load(std::memory_order_relaxed);
        if (static_cast<ULONG>(value) != (rgb | filled)) {
            return std::nullopt;
        }
        return static_cast<ULONG>(value >> 32);
    }
    void remember(ULONG rgb, ULONG index) noexcept {
        slots_[slot_of(rgb)].store(std::uint64_t{index} << 32 | (rgb | filled),
                                   std::memory_order_relaxed);
    }

  private:
    // Set in a filled slot beside the colour, so an empty slot (all zero) matches none.
    static constexpr ULONG filled = 0x01000000;

    // Fibonacci hashing: neighbouring colours of a ramp land in different slots.
    static std::size_t slot_of(ULONG rgb) noexcept {
        return static_cast<std::size_t>((std::uint32_t{rgb} * 0x9E3779B1u) >> (32 - slot_bits));
    }

    // A slot holds the index in its high half and the colour with the filled bit in its low
    // half; one atomic word, so a reader never sees one colour's key with another's index.
    std::array<std::atomic<std::uint64_t>, slot_count> slots_{};
};

} // namespace kt739::engine
