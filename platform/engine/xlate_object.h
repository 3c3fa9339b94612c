// Colour translation objects: the XLATEOBJ that maps a source palette's indices onto a
// destination palette's, as handed to drivers and used by the engine's own drawing.
#pragma once

#include <array>
#include <optional>

#include "engine/engine_memory.h"
#include "engine/palette.h"
#include "host/ddi_types.h"

namespace kt739::engine {

class xlate_object {
  public:
    // Identity: no palettes, every index kept.
    xlate_object();
    // From source to destination. Throws std::bad_alloc when the palettes or the table cannot be
    // copied; make_xlate turns that into nullptr.
    xlate_object(const palette& source, const palette& dest);
    ~xlate_object();
    xlate_object(const xlate_object&) = delete;
    xlate_object& operator=(const xlate_object&) = delete;

    // The record drivers receive; its address is registered, so XLATEOBJ_* can find this object.
    XLATEOBJ xo{};

    // The destination index for a source index.
    ULONG translate(ULONG index) const;
    bool is_identity() const { return (xo.flXlate & XO_TRIVIAL) != 0; }
    // The palettes it translates between; nullptr for the identity.
    const palette* source() const { return source_ ? &*source_ : nullptr; }
    const palette* dest() const { return dest_ ? &*dest_ : nullptr; }

  private:
    struct cache_slot {
        ULONG key = 0; // the colour with bit 24 set once the slot is filled
        ULONG index = 0;
    };

    std::optional<palette> source_;
    std::optional<palette> dest_;
    engine_vector<ULONG> table_;
    // Nearest-entry searches of colours from non-indexed sources, remembered per colour. An
    // object is used by one drawing call at a time, never by two threads at once.
    mutable std::array<cache_slot, 256> cache_{};
};

// A translation from one palette to another; nullptr when memory runs out.
object_ptr<xlate_object> make_xlate(const palette& source, const palette& dest) noexcept;
// The same between two palette handles; nullptr when either is not a live palette.
object_ptr<xlate_object> make_xlate(HPALETTE source, HPALETTE dest) noexcept;
// The identity translation (XO_TRIVIAL, no palettes); nullptr when memory runs out.
object_ptr<xlate_object> make_identity_xlate() noexcept;

// The object behind a record the engine lent, or nullptr.
xlate_object* find_xlate(const XLATEOBJ* pxlo) noexcept;

// What drawing code uses: a null or foreign translation is the identity on indices.
ULONG translate_index(const XLATEOBJ* pxlo, ULONG index) noexcept;

} // namespace kt739::engine
