// Brush objects: target colours, making solid, hatch and pattern brushes, and brush patterns.
#include "engine/brush_object.h"

#include <algorithm>

#include "engine/brush_dither.h"
#include "engine/object_registry.h"
#include "engine/surface_object.h"
#include "engine/xlate_object.h"
#include "host/kernel.h"

namespace kt739::engine {

// Turns a colour, a hatch style or a bitmap into a grid of indices in the target's own format,
// then serves that grid to fills row by row. The make_* functions go through build_brush, which
// reads the target's colours, creates the brush and lets brush_builder fill in its cells, mask and
// solid index; a failure comes back as a null pointer with the last error set. At drawing time
// brush_pattern finds the brush from its BRUSHOBJ and either collapses to one index or borrows the
// brush's cells, so the brush must outlive the pattern. target_colours supplies the meaning of an
// index on both paths.
std::optional<target_colours> target_colours::of(const surface_object& surface) {
    const std::optional<pixel_format> format = pixel_format_of(surface.so.iBitmapFormat);
    if (!format) {
        return std::nullopt;
    }
    return target_colours(*format, surface.colours());
}

bool target_colours::is_indexed() const {
    if (pal_ != nullptr) {
        return pal_->is_indexed();
    }
    return format_ == pixel_format::bpp1 || format_ == pixel_format::bpp8;
}

ULONG target_colours::entry_count() const {
    if (pal_ != nullptr) {
        return static_cast<ULONG>(pal_->entries().size());
    }
    switch (format_) {
    case pixel_format::bpp1:
        return 2;
    case pixel_format::bpp8:
        return 256;
    default:
        return 0;
    }
}

ULONG target_colours::colour_of(ULONG index) const {
    if (pal_ != nullptr) {
        return pal_->colour_of(index);
    }
    switch (format_) {
    case pixel_format::bpp1:
        return (index & 1u) != 0 ? 0x00FFFFFF : 0;
    case pixel_format::bpp8:
        return make_rgb(index, index, index);
    default:
        return index & 0x00FFFFFF;
    }
}

ULONG target_colours::nearest_index(ULONG rgb) const {
    rgb &= 0x00FFFFFF;
    if (pal_ != nullptr) {
        return pal_->index_of(rgb) & index_mask(format_);
    }
    // Without a palette only the channel sum matters. Channels 200, 100 and 100 add up to 400,
    // which gives white at 1 bit and gray (400 + 1) / 3 = 133 at 8 bits; a sum of 401 gives 134.
    const ULONG sum = red_of(rgb) + green_of(rgb) + blue_of(rgb);
    switch (format_) {
    case pixel_format::bpp1:
        // White is nearer than black once the channels add up to more than half of 3 x 255.
        return sum >= 383 ? 1 : 0;
    case pixel_format::bpp8:
        // The nearest gray is the channels' mean, rounded; a third never ties.
        return (sum + 1) / 3;
    default:
        return rgb;
    }
}

std::optional<ULONG> target_colours::exact_index(ULONG rgb) const {
    rgb &= 0x00FFFFFF;
    if (pal_ != nullptr) {
        const std::optional<ULONG> index = pal_->exact_index_of(rgb);
        // A palette can hold more entries than a pixel of this format can address. An index above
        // the mask could not be stored, so the colour counts as not held.
        if (index && *index > index_mask(format_)) {
            return std::nullopt;
        }
        return index;
    }
    // Exactness is tested by a round trip through the index. On the gray ramp 0x00808080 maps to
    // 128 and back to itself, while 0x00FF0000 maps to 85, comes back as 0x00555555 and is
    // rejected. Without a palette, 24 and 32 bit formats pass for every colour.
    const ULONG index = nearest_index(rgb);
    if (colour_of(index) != rgb) {
        return std::nullopt;
    }
    return index;
}

// Stores the target's handle rather than its address, so a target deleted later is noticed on
// lookup. The bpp8 fallback is not reached through build_brush, which turns away targets without a
// pixel format first.
brush_object::brush_object(brush_kind kind, const surface_object& target)
    : kind_(kind), format_(pixel_format_of(target.so.iBitmapFormat).value_or(pixel_format::bpp8)),
      target_(target.handle()) {
    // Only make_solid replaces this value. Hatch and pattern brushes keep it even when all their
    // cells are equal.
    bo.iSolidColor = no_solid_colour;
    register_record(&bo, object_kind::brush, this);
}

brush_object::~brush_object() {
    release_realization();
    unregister_record(&bo);
}

surface_object* brush_object::target() const {
    return find_surface(target_);
}

ULONG brush_object::realize_code() const {
    switch (kind_) {
    case brush_kind::solid:
        // make_solid_brush has cut the colour to 24 bits, so the OR cannot disturb the flag in the
        // top bit: colour 0x000000FF becomes 0x800000FF.
        return RB_DITHERCOLOR | colour_;
    case brush_kind::hatch:
        return hatch_;
    case brush_kind::pattern:
        break;
    }
    return HS_DDI_MAX;
}

// The earlier storage goes first, so pointers to it die here even if the new allocation fails; in
// that case both fields end up null. A request for 0 bytes is raised to 1.
PVOID brush_object::allocate_realization(ULONG cj) noexcept {
    release_realization();
    realization_ = kernel::allocate(std::max<std::size_t>(cj, 1), true);
    bo.pvRbrush = realization_;
    return realization_;
}

// pvRbrush has to be cleared together with realization_: realization() returns any non-null
// pvRbrush without asking the driver, and would otherwise hand out freed storage.
void brush_object::release_realization() noexcept {
    kernel::release(realization_);
    realization_ = nullptr;
    bo.pvRbrush = nullptr;
}

// Fills the parts of a brush that its make_* function decides.
class brush_builder {
  public:
    // Reads mask_ to decide uniform_, so a hatch must fill its mask before calling this. A hatch
    // whose two colours map to the same index is still not uniform, because fills need to tell its
    // background from its foreground.
    static void set_pattern(brush_object& brush, LONG width, LONG height,
                            engine_vector<ULONG> cells) {
        brush.width_ = width;
        brush.height_ = height;
        brush.cells_ = std::move(cells);
        brush.uniform_ =
            brush.mask_.empty() && std::all_of(brush.cells_.begin(), brush.cells_.end(),
                                               [&](ULONG c) { return c == brush.cells_.front(); });
    }

    // Tries for an exact index first, which yields a 1 x 1 pattern. Failing that, an indexed
    // target may dither the colour, and any other takes the nearest index.
    static void make_solid(brush_object& brush, ULONG rgb, const surface_object& target,
                           const target_colours& colours) {
        brush.colour_ = rgb;
        if (const std::optional<ULONG> exact = colours.exact_index(rgb)) {
            brush.match_ = colour_match::exact;
            brush.bo.iSolidColor = *exact;
            set_pattern(brush, 1, 1, engine_vector<ULONG>(1, *exact));
            return;
        }
        colour_pattern p =
            colours.is_indexed()
                ? dither_colour(rgb, target, colours)
                : colour_pattern{colour_match::nearest, 1, 1,
                                 engine_vector<ULONG>(1, colours.nearest_index(rgb))};
        brush.match_ = p.match;
        // A dithered colour has no single index, so only a nearest match is published in
        // iSolidColor. The front cell must be read here, before the cells are moved away below.
        brush.bo.iSolidColor = p.match == colour_match::nearest ? p.cells.front() : no_solid_colour;
        set_pattern(brush, p.width, p.height, std::move(p.cells));
    }

    // Cells and mask come from the same hatch_bit test, so they agree at every position. For
    // HS_FDIAGONAL, pixel (3, 2) sits at 2 * 8 + 3 = 19 and is background since x differs from y;
    // pixel (3, 3) at 27 is foreground.
    static void make_hatch(brush_object& brush, ULONG style, ULONG foreground, ULONG background,
                           const target_colours& colours) {
        brush.colour_ = foreground;
        brush.background_ = background;
        brush.hatch_ = style;
        const ULONG fore = colours.nearest_index(foreground);
        const ULONG back = colours.nearest_index(background);
        engine_vector<ULONG> cells(hatch_side * hatch_side);
        brush.mask_.resize(cells.size());
        for (LONG y = 0; y < hatch_side; ++y) {
            for (LONG x = 0; x < hatch_side; ++x) {
                const auto at = static_cast<std::size_t>(y * hatch_side + x);
                const bool set = hatch_bit(style, x, y);
                brush.mask_[at] = set ? 1 : 0;
                cells[at] = set ? fore : back;
            }
        }
        set_pattern(brush, hatch_side, hatch_side, std::move(cells));
    }

    static void make_pattern(brush_object& brush, const bitmap_view& pixels,
                             const target_colours& source, const target_colours& dest,
                             const XLATEOBJ* pxlo) {
        engine_vector<ULONG> cells(static_cast<std::size_t>(pixels.width()) *
                                   static_cast<std::size_t>(pixels.height()));
        for (LONG y = 0; y < pixels.height(); ++y) {
            for (LONG x = 0; x < pixels.width(); ++x) {
                const ULONG index = pixels.pixel(x, y);
                // A given translation takes precedence and source is then unused; its result is
                // masked to fit the target's format. Otherwise the index goes through RGB: a 1 bit
                // pattern's 1 without a palette is white, which becomes 255 on an 8 bit target
                // without one.
                const ULONG mapped = pxlo != nullptr
                                         ? translate_index(pxlo, index) & index_mask(dest.format())
                                         : dest.nearest_index(source.colour_of(index));
                cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width()) +
                      static_cast<std::size_t>(x)] = mapped;
            }
        }
        set_pattern(brush, pixels.width(), pixels.height(), std::move(cells));
    }
};

namespace {

// Shared frame of the three make_* functions: build receives the new brush and the target's
// colours and may throw std::bad_alloc. The target is checked before anything is allocated.
template <class Build>
object_ptr<brush_object> build_brush(brush_kind kind, const surface_object& target,
                                     Build&& build) noexcept {
    const std::optional<target_colours> colours = target_colours::of(target);
    if (!colours) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    object_ptr<brush_object> brush = make_object<brush_object>(kind, target);
    if (!brush) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The callers are noexcept, so running out of memory while filling the vectors has to end
    // here. The half-built brush is destroyed on return, and its destructor takes the record out
    // of the table.
    try {
        build(*brush, *colours);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return brush;
}

} // namespace

object_ptr<brush_object> make_solid_brush(ULONG rgb, const surface_object& target) noexcept {
    return build_brush(brush_kind::solid, target,
                       [&](brush_object& brush, const target_colours& colours) {
                           // The top byte is dropped because colour_ is later combined with a flag
                           // in realize_code.
                           brush_builder::make_solid(brush, rgb & 0x00FFFFFF, target, colours);
                       });
}

object_ptr<brush_object> make_hatch_brush(ULONG style, ULONG foreground_rgb, ULONG background_rgb,
                                          const surface_object& target) noexcept {
    // hatch_bit answers false for an unknown style, which would quietly produce a brush of pure
    // background.
    if (style >= HS_DDI_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return build_brush(brush_kind::hatch, target,
                       [&](brush_object& brush, const target_colours& colours) {
                           brush_builder::make_hatch(brush, style, foreground_rgb & 0x00FFFFFF,
                                                     background_rgb & 0x00FFFFFF, colours);
                       });
}

// The pixels are translated and copied into the brush during the call, so the brush does not
// depend on the pattern surface afterwards.
object_ptr<brush_object> make_pattern_brush(const surface_object& pattern,
                                            const surface_object& target,
                                            const XLATEOBJ* pxlo) noexcept {
    const std::optional<bitmap_view> pixels = pattern.is_bitmap() ? pattern.view() : std::nullopt;
    const std::optional<target_colours> source = target_colours::of(pattern);
    if (!pixels || !source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return build_brush(brush_kind::pattern, target,
                       [&](brush_object& brush, const target_colours& colours) {
                           brush_builder::make_pattern(brush, *pixels, *source, colours, pxlo);
                       });
}

brush_object* find_brush(const BRUSHOBJ* pbo) noexcept {
    return find_by_record<brush_object>(pbo, object_kind::brush);
}

// Width and height stay 1 and the mask stays empty, so every pixel counts as foreground.
brush_pattern brush_pattern::solid(ULONG index) {
    brush_pattern p;
    p.valid_ = true;
    p.solid_ = true;
    p.solid_index_ = index;
    return p;
}

brush_pattern brush_pattern::for_target(const BRUSHOBJ* pbo, const surface_object& target,
                                        const POINTL* origin) noexcept {
    const std::optional<target_colours> colours = target_colours::of(target);
    if (!colours) {
        return {};
    }
    return for_colours(pbo, *colours, origin);
}

brush_pattern brush_pattern::for_colours(const BRUSHOBJ* pbo, const target_colours& colours,
                                         const POINTL* origin) noexcept {
    if (pbo == nullptr) {
        return {};
    }
    const brush_object* brush = find_brush(pbo);
    if (brush == nullptr) {
        // A driver's copy of a brush: only its colour index is known.
        if (pbo->iSolidColor == no_solid_colour ||
            pbo->iSolidColor > index_mask(colours.format())) {
            return {};
        }
        return solid(pbo->iSolidColor);
    }
    // The cells are indices in the brush's own format and mean nothing in another. A solid brush
    // still has its RGB colour and can be matched again, though to one nearest index even if it
    // was dithered for its own target; a hatch or bitmap pattern cannot be carried over.
    if (brush->format() != colours.format()) {
        if (brush->kind() != brush_kind::solid) {
            return {};
        }
        return solid(colours.nearest_index(brush->colour()));
    }
    if (brush->uniform()) {
        return solid(brush->cells().front());
    }
    brush_pattern p;
    p.valid_ = true;
    p.width_ = brush->width();
    p.height_ = brush->height();
    p.cells_ = brush->cells();
    p.mask_ = brush->mask();
    if (origin != nullptr) {
        p.origin_ = *origin;
    }
    return p;
}

// Copies whole runs of the pattern row instead of wrapping for each pixel. With width 8, origin 0,
// x0 = 5 and 20 pixels wanted, the runs are 3, 8, 8 and 1. Only the first run can start inside the
// row. Coordinates left of or above the origin wrap upwards: y = -1 at height 8 reads row 7.
void brush_pattern::fill_row(LONG y, LONG x0, std::span<ULONG> out) const {
    if (solid_) {
        std::fill(out.begin(), out.end(), solid_index_);
        return;
    }
    const std::span<const ULONG> row =
        cells_.subspan(wrap(y, origin_.y, height_) * static_cast<std::size_t>(width_),
                       static_cast<std::size_t>(width_));
    std::size_t column = wrap(x0, origin_.x, width_);
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t run = std::min(row.size() - column, out.size() - done);
        std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(column), run,
                    out.begin() + static_cast<std::ptrdiff_t>(done));
        done += run;
        column = 0;
    }
}

// Solid and bitmap patterns have no mask and report all foreground. For a hatch the row stays
// fixed and the column wraps by hand: x0 = 6 at width 8 reads columns 6, 7, 0, 1.
void brush_pattern::fill_mask_row(LONG y, LONG x0, std::span<BYTE> out) const {
    if (mask_.empty()) {
        std::fill(out.begin(), out.end(), BYTE{1});
        return;
    }
    const std::size_t base = wrap(y, origin_.y, height_) * static_cast<std::size_t>(width_);
    std::size_t column = wrap(x0, origin_.x, width_);
    for (BYTE& b : out) {
        b = mask_[base + column];
        if (++column == static_cast<std::size_t>(width_)) {
            column = 0;
        }
    }
}

} // namespace kt739::engine
