// Dithering solid colours for indexed targets: asking the device's DrvDitherColor, reading its
// answer, and the engine's ordered halftone.
#include "engine/brush_dither.h"

#include <algorithm>

#include "engine/device_object.h"
#include "engine/surface_object.h"
#include "host/ddi_hooks.h"

namespace kt739::engine {
namespace {

colour_pattern solid_pattern(colour_match match, ULONG index) {
    colour_pattern p;
    p.match = match;
    p.cells.assign(1, index);
    return p;
}

// The device of target when it offers to dither: it hooks DrvDitherColor and its DEVINFO sets
// a dithering capability with a dither cell the engine accepts.
const device_object* dithering_device(const surface_object& target) {
    const device_object* device = find_device(target.device());
    if (device == nullptr || device->hook(INDEX_DrvDitherColor) == nullptr) {
        return nullptr;
    }
    const DEVINFO& info = device->devinfo();
    if ((info.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) == 0) {
        return nullptr;
    }
    const LONG cx = info.cxDither;
    const LONG cy = info.cyDither;
    if (cx <= 0 || cy <= 0 || cx > largest_dither_side || cy > largest_dither_side) {
        return nullptr;
    }
    return device;
}

// ULONGs the driver writes for a cell: at one bit per pixel each row is padded to whole
// ULONGs and read in memory order (byte 0 holds the leftmost eight pixels, the first in the
// most significant bit); at any other format each pixel is one ULONG holding its index.
std::size_t dither_answer_size(pixel_format format, LONG cx, LONG cy) {
    const auto rows = static_cast<std::size_t>(cy);
    if (format == pixel_format::bpp1) {
        return rows * static_cast<std::size_t>((cx + 31) / 32);
    }
    return rows * static_cast<std::size_t>(cx);
}

colour_pattern read_driver_pattern(const engine_vector<ULONG>& answer, pixel_format format, LONG cx,
                                   LONG cy) {
    colour_pattern p;
    p.match = colour_match::driver_dither;
    p.width = cx;
    p.height = cy;
    p.cells.resize(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
    const std::size_t row_bytes = static_cast<std::size_t>((cx + 31) / 32) * 4;
    const auto* bytes = reinterpret_cast<const BYTE*>(answer.data());
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(cx) +
                                   static_cast<std::size_t>(x);
            if (format == pixel_format::bpp1) {
                const BYTE b = bytes[static_cast<std::size_t>(y) * row_bytes +
                                     static_cast<std::size_t>(x / 8)];
                p.cells[at] = (b >> (7 - x % 8)) & 1u;
            } else {
                p.cells[at] = answer[at] & index_mask(format);
            }
        }
    }
    return p;
}

} // namespace

colour_pattern dither_colour(ULONG rgb, const surface_object& target,
                             const target_colours& colours) {
    const device_object* device = dithering_device(target);
    if (device == nullptr) {
        return solid_pattern(colour_match::nearest, colours.nearest_index(rgb));
    }
    const DEVINFO& info = device->devinfo();
    const LONG cx = info.cxDither;
    const LONG cy = info.cyDither;
    const pixel_format format = colours.format();
    engine_vector<ULONG> answer(dither_answer_size(format, cx, cy), 0);
    const auto dither = device->hook_as<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    const ULONG mode = format == pixel_format::bpp1 ? DM_MONOCHROME : DM_DEFAULT;
    switch (dither(device->dhpdev(), mode, rgb, answer.data())) {
    case DCR_DRIVER:
        return read_driver_pattern(answer, format, cx, cy);
    case DCR_HALFTONE:
        return halftone_colour(rgb, colours);
    default:
        return solid_pattern(colour_match::nearest, colours.nearest_index(rgb));
    }
}

colour_pattern halftone_colour(ULONG rgb, const target_colours& colours) {
    // Each pixel moves the colour by up to half the spacing of the palette's levels either
    // way, so that neighbouring entries share the cell in proportion to the colour's place
    // between them.
    const LONG levels = static_cast<LONG>(std::max<ULONG>(colours.entry_count(), 2));
    const LONG spread = std::max<LONG>(255 / (levels - 1), 1);
    colour_pattern p;
    p.match = colour_match::engine_dither;
    p.width = 8;
    p.height = 8;
    p.cells.resize(64);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const LONG shift = (2 * bayer_threshold(x, y) + 1 - 64) * spread / 128;
            auto moved = [&](ULONG channel) {
                return static_cast<ULONG>(
                    std::clamp<LONG>(static_cast<LONG>(channel) + shift, 0, 255));
            };
            const ULONG c = make_rgb(moved(red_of(rgb)), moved(green_of(rgb)), moved(blue_of(rgb)));
            p.cells[static_cast<std::size_t>(y * 8 + x)] = colours.nearest_index(c);
        }
    }
    return p;
}

} // namespace kt739::engine
