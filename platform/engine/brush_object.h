// Brush objects: the BRUSHOBJ the front hands to drivers for solid, dithered, hatch and pattern
// brushes, their realizations, and the brush_pattern every engine fill reads its pixels from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/engine_memory.h"
#include "engine/palette.h"
#include "engine/pixel_access.h"
#include "host/ddi_types.h"

namespace kt739::engine {

class surface_object;

// Hatch styles, each an 8 x 8 pattern of foreground pixels on background.
constexpr ULONG HS_HORIZONTAL = 0;
constexpr ULONG HS_VERTICAL = 1;
constexpr ULONG HS_FDIAGONAL = 2;
constexpr ULONG HS_BDIAGONAL = 3;
constexpr ULONG HS_CROSS = 4;
constexpr ULONG HS_DIAGCROSS = 5;
// iHatch values below this name a hatch; pattern brushes are realized with this value.
constexpr ULONG HS_DDI_MAX = 6;

// iMode of DrvDitherColor: the device dithers to one bit per pixel, or to its own format.
constexpr ULONG DM_DEFAULT = 0;
constexpr ULONG DM_MONOCHROME = 1;

// iSolidColor of a brush that has no single colour index.
constexpr ULONG no_solid_colour = 0xFFFFFFFF;

enum class brush_kind : std::uint8_t {
    solid,   // one RGB colour: an exact or nearest index, or a dither of the colour
    hatch,   // an 8 x 8 hatch of a foreground colour on a background colour
    pattern, // the pixels of a bitmap
};

// How a solid colour was made on a palette target; also what the brush tests look at.
enum class colour_match : std::uint8_t {
    exact,          // the palette holds the colour; iSolidColor is its index
    nearest,        // DCR_SOLID or no dithering: the nearest entry, iSolidColor its index
    driver_dither,  // DCR_DRIVER: the driver's pattern, iSolidColor 0xFFFFFFFF
    engine_dither,  // DCR_HALFTONE: the engine's ordered halftone, iSolidColor 0xFFFFFFFF
    not_applicable, // hatch and pattern brushes
};

class brush_object {
  public:
    // Use the make_*_brush functions; the constructor registers the BRUSHOBJ record and throws
    // std::bad_alloc when the table cannot grow.
    brush_object(brush_kind kind, const surface_object& target);
    // Frees the realization and leaves the record table.
    ~brush_object();
    brush_object(const brush_object&) = delete;
    brush_object& operator=(const brush_object&) = delete;

    // The record drivers receive; its address is registered, so the BRUSHOBJ_* services and
    // the engine's fills find this object from it.
    BRUSHOBJ bo{};

    brush_kind kind() const { return kind_; }
    colour_match match() const { return match_; }
    // The RGB colour of a solid brush, the foreground of a hatch; 0 for a pattern brush.
    ULONG colour() const { return colour_; }
    ULONG background() const { return background_; }
    // The hatch style of a hatch brush.
    ULONG hatch() const { return hatch_; }
    // The pixel format the pattern's indices are in: the target's when the brush was made.
    pixel_format format() const { return format_; }
    // The surface the brush was made for, looked up again each time (nullptr once deleted).
    surface_object* target() const;

    // The pattern in the target's indices, row by row, width() x height(); mask() is empty, or
    // holds 1 for each foreground pixel of a hatch and 0 for background.
    LONG width() const { return width_; }
    LONG height() const { return height_; }
    std::span<const ULONG> cells() const { return cells_; }
    std::span<const BYTE> mask() const { return mask_; }
    // Every cell holds the same index and there is no mask.
    bool uniform() const { return uniform_; }

    // BRUSHOBJ_pvAllocRbrush: zero-filled storage of cj bytes owned by the brush (replacing an
    // earlier one), counted by the kernel; pvRbrush points to it. nullptr when memory runs out.
    PVOID allocate_realization(ULONG cj) noexcept;
    // BRUSHOBJ_pvGetRbrush: the realization, asking the target's driver (DrvRealizeBrush) for
    // one when there is none yet; nullptr when it has no such hook or refuses.
    PVOID realization() noexcept;
    // The iHatch value DrvRealizeBrush receives for this brush.
    ULONG realize_code() const;

  private:
    friend class brush_builder;

    void release_realization() noexcept;
    // The pattern as a bitmap of the target's format for DrvRealizeBrush; null for a solid
    // brush, whose colour travels in iHatch.
    HSURF make_pattern_surface() const noexcept;

    brush_kind kind_;
    colour_match match_ = colour_match::not_applicable;
    pixel_format format_;
    HSURF target_;
    ULONG colour_ = 0;
    ULONG background_ = 0;
    ULONG hatch_ = 0;
    LONG width_ = 1;
    LONG height_ = 1;
    engine_vector<ULONG> cells_;
    engine_vector<BYTE> mask_;
    bool uniform_ = true;
    bool realizing_ = false; // a driver asking for the realization while it makes it gets none
    void* realization_ = nullptr;
};

// A solid brush of an RGB colour (0x00BBGGRR) for drawing on target. An exact palette colour,
// and any colour on a non-indexed target, gets its index in iSolidColor. Other colours on an
// indexed target are matched as the target's device asks in its DEVINFO: its DrvDitherColor
// answer when it hooks it and sets GCAPS_COLOR_DITHER or GCAPS_MONO_DITHER with a dither cell,
// else the nearest entry. nullptr when memory runs out (last error ERROR_NOT_ENOUGH_MEMORY).
object_ptr<brush_object> make_solid_brush(ULONG rgb, const surface_object& target) noexcept;
// A hatch brush: style HS_HORIZONTAL .. HS_DIAGCROSS, foreground and background colours as
// nearest indices of the target. Drawing it with a background mix of R2_NOP (or a ROP4 that
// keeps the destination where the brush is background) leaves the background transparent.
// nullptr for another style (ERROR_INVALID_PARAMETER) or when memory runs out.
object_ptr<brush_object> make_hatch_brush(ULONG style, ULONG foreground_rgb, ULONG background_rgb,
                                          const surface_object& target) noexcept;
// A pattern brush from a bitmap's pixels, translated to the target: through pxlo when given,
// else from the pattern's palette to the target's (nearest entries), else index for index.
// nullptr for a pattern that is not a bitmap (ERROR_INVALID_PARAMETER) or when memory runs out.
object_ptr<brush_object> make_pattern_brush(const surface_object& pattern,
                                            const surface_object& target,
                                            const XLATEOBJ* pxlo = nullptr) noexcept;

// The brush behind a BRUSHOBJ the engine made, or nullptr (a driver's own copy, anything else).
brush_object* find_brush(const BRUSHOBJ* pbo) noexcept;

// What the indices of a target mean: its palette (its own or its device's) when it has one,
// else what this engine assumes for the format: black (0) and white (1) at 1 bit, a gray ramp
// at 8, the colour itself (PAL_RGB) at 24 and 32 bits. Makes no allocation.
class target_colours {
  public:
    target_colours(pixel_format format, const palette* colours) : format_(format), pal_(colours) {}
    // Nothing for a surface whose format the engine cannot draw (4 or 16 bits).
    static std::optional<target_colours> of(const surface_object& surface);

    pixel_format format() const { return format_; }
    const palette* colours() const { return pal_; }
    bool is_indexed() const;
    // Entries of an indexed palette (2 or 256 for the assumed ones).
    ULONG entry_count() const;
    ULONG colour_of(ULONG index) const;
    ULONG nearest_index(ULONG rgb) const;
    std::optional<ULONG> exact_index(ULONG rgb) const;

  private:
    pixel_format format_;
    const palette* pal_;
};

// What a brush draws on one target, pixel by pixel: the view every engine fill reads. Target
// pixel (x, y) takes pattern pixel ((x - origin.x) mod width, (y - origin.y) mod height); a null
// origin is (0, 0), so the pattern is then phased to the target bitmap itself. It borrows the
// brush's storage: use it only while the brush lives (within one drawing call).
class brush_pattern {
  public:
    // An invalid pattern: nothing can be drawn with it.
    brush_pattern() = default;

    // The pattern of pbo on target:
    // - a brush of ours made for a target of the same pixel format: its pattern;
    // - a solid-colour brush of ours on a target of another format: the colour's nearest index
    //   in that target's palette;
    // - any other BRUSHOBJ (a driver's value copy such as a gray brush): iSolidColor alone as
    //   an index of the target, invalid when it is 0xFFFFFFFF or does not fit the format;
    // - null pbo: invalid.
    static brush_pattern for_target(const BRUSHOBJ* pbo, const surface_object& target,
                                    const POINTL* origin) noexcept;
    // The same for a target known only by its pixel format and palette.
    static brush_pattern for_colours(const BRUSHOBJ* pbo, const target_colours& colours,
                                     const POINTL* origin) noexcept;

    bool valid() const { return valid_; }
    // Every pixel is solid_index() and there is no mask.
    bool is_solid() const { return solid_; }
    ULONG solid_index() const { return solid_index_; }
    // The pattern has background pixels (a hatch brush).
    bool has_mask() const { return !mask_.empty(); }
    LONG width() const { return width_; }
    LONG height() const { return height_; }

    // The index for target pixel (x, y) (any coordinates).
    ULONG index_at(LONG x, LONG y) const {
        if (solid_) {
            return solid_index_;
        }
        return cells_[cell(x, y)];
    }
    // Whether target pixel (x, y) is a foreground pixel of the brush; always true without mask.
    bool foreground_at(LONG x, LONG y) const { return mask_.empty() || mask_[cell(x, y)] != 0; }
    // out[i] = index_at(x0 + i, y) for every element of out.
    void fill_row(LONG y, LONG x0, std::span<ULONG> out) const;
    // out[i] = foreground_at(x0 + i, y) as 1 or 0 for every element of out.
    void fill_mask_row(LONG y, LONG x0, std::span<BYTE> out) const;

  private:
    // v - origin mod n, in 64 bits so that no coordinate overflows.
    static std::size_t wrap(LONG v, LONG origin, LONG n) {
        const std::int64_t r = (static_cast<std::int64_t>(v) - origin) % n;
        return static_cast<std::size_t>(r < 0 ? r + n : r);
    }
    std::size_t cell(LONG x, LONG y) const {
        return wrap(y, origin_.y, height_) * static_cast<std::size_t>(width_) +
               wrap(x, origin_.x, width_);
    }
    static brush_pattern solid(ULONG index);

    bool valid_ = false;
    bool solid_ = false;
    ULONG solid_index_ = 0;
    LONG width_ = 1;
    LONG height_ = 1;
    POINTL origin_{0, 0};
    std::span<const ULONG> cells_;
    std::span<const BYTE> mask_;
};

} // namespace kt739::engine
