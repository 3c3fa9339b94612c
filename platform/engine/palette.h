// Palettes: what the colour indices of a surface mean, as RGB colours 0x00BBGGRR (red in the
// low byte), and the palette objects behind HPALETTE.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "engine/engine_memory.h"
#include "engine/nearest_cache.h"
#include "host/ddi_types.h"

namespace kt739::engine {

constexpr ULONG make_rgb(ULONG r, ULONG g, ULONG b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr ULONG red_of(ULONG rgb) {
    return rgb & 0xFF;
}
constexpr ULONG green_of(ULONG rgb) {
    return (rgb >> 8) & 0xFF;
}
constexpr ULONG blue_of(ULONG rgb) {
    return (rgb >> 16) & 0xFF;
}

// Squared distance between two colours, the measure of the nearest palette entry.
constexpr ULONG colour_distance(ULONG a, ULONG b) {
    const LONG dr = static_cast<LONG>(red_of(a)) - static_cast<LONG>(red_of(b));
    const LONG dg = static_cast<LONG>(green_of(a)) - static_cast<LONG>(green_of(b));
    const LONG db = static_cast<LONG>(blue_of(a)) - static_cast<LONG>(blue_of(b));
    return static_cast<ULONG>(dr * dr + dg * dg + db * db);
}

// One colour channel of a bitfields palette: a contiguous run of bits in the index.
struct colour_field {
    ULONG mask = 0;
    int shift = 0;
    int width = 0;

    // Nothing when the mask is zero or its bits are not contiguous.
    static std::optional<colour_field> of(FLONG mask);
    ULONG to_8bit(ULONG index) const;
    ULONG from_8bit(ULONG level) const;
};

class palette {
  public:
    // Indexed: entry i is the colour of index i. Throws std::bad_alloc when the entries (or, for
    // a palette long enough to search slowly, the table of remembered answers) cannot be stored.
    static palette indexed(std::span<const ULONG> colours);
    // The index is the colour itself, red in the low byte.
    static palette rgb() { return palette(PAL_RGB); }
    // The index holds blue in the low byte and red in the third.
    static palette bgr() { return palette(PAL_BGR); }
    // Each channel is the bits of its field, scaled to 8 bits. Nothing when a mask is zero,
    // not contiguous or overlaps another.
    static std::optional<palette> bitfields(FLONG red, FLONG green, FLONG blue);

    ULONG mode() const { return mode_; }
    bool is_indexed() const { return mode_ == PAL_INDEXED; }
    // The colours of an indexed palette; empty for the others.
    std::span<const ULONG> entries() const { return entries_; }
    const colour_field& red_field() const { return red_; }
    const colour_field& green_field() const { return green_; }
    const colour_field& blue_field() const { return blue_; }

    // The colour an index stands for. On an indexed palette an index beyond the entries is
    // black.
    ULONG colour_of(ULONG index) const;
    // The index of a colour: on an indexed palette the nearest entry (squared RGB distance, the
    // first entry wins a tie), remembered for the next time; on the others the colour composed
    // into their layout. Thread-safe.
    ULONG index_of(ULONG rgb) const;
    // The index when the palette holds the colour exactly.
    std::optional<ULONG> exact_index_of(ULONG rgb) const;

    // Same mode, same entries and same fields: translating between the two changes nothing.
    bool same_as(const palette& other) const;

  private:
    explicit palette(ULONG mode) : mode_(mode) {}
    ULONG nearest_entry(ULONG rgb) const;
    ULONG search_entries(ULONG rgb) const;

    ULONG mode_;
    engine_vector<ULONG> entries_;
    // Shared by the palette's copies, whose entries are the same; null for short palettes.
    std::shared_ptr<nearest_cache> nearest_;
    colour_field red_;
    colour_field green_;
    colour_field blue_;
};

// The object behind an HPALETTE; it leaves the handle table when destroyed.
struct palette_object {
    explicit palette_object(palette p) : colours(std::move(p)) {}
    ~palette_object();
    palette_object(const palette_object&) = delete;
    palette_object& operator=(const palette_object&) = delete;

    HPALETTE handle = nullptr;
    palette colours;
};

// The palette behind a handle the engine gave out, or nullptr for any other value.
palette_object* find_palette(HPALETTE handle) noexcept;

} // namespace kt739::engine
