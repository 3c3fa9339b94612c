// Shared pieces of the brush, paint, line and path tests: a stand-in driver that answers colour
// dithering and brush realization and records what it was asked, a device built around it,
// seeded random bitmaps, the three kinds of clip, the plain ROP2 reference, the pixel-centre
// fill reference with a canvas to draw paths on, and refused calls.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/brush_object.h"
#include "engine/int128.h"
#include "engine/path_object.h"
#include "engine/scan/mix.h"
#include "engine_test_support.h"

namespace kt739::engine::test {

// What the stand-in driver answers and what it was asked.
struct driver_script {
    ULONG dither_answer = DCR_DRIVER;
    std::array<USHORT, 16> rows{}; // the 16 x 16 pattern a one-bit answer repeats to 32 x 16
    ULONG index8 = 0;              // pul[0] of an eight-bit answer
    bool refuse_realization = false;
    bool allocate_then_refuse = false;

    int dither_calls = 0;
    DHPDEV dither_dhpdev = nullptr;
    ULONG dither_mode = 0xFFFFFFFF;
    ULONG dither_rgb = 0;

    int realize_calls = 0;
    SURFOBJ* realize_target = nullptr;
    bool realize_had_pattern = false;
    SIZEL realize_pattern_size{};
    ULONG realize_pattern_format = 0;
    std::vector<ULONG> realize_pattern_pixels;
    bool realize_had_mask = false;
    bool realize_had_xlate = false;
    ULONG realize_hatch = 0;
};

inline driver_script& script() {
    static driver_script s;
    return s;
}

inline ULONG APIENTRY fake_dither(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* pul) {
    driver_script& s = script();
    ++s.dither_calls;
    s.dither_dhpdev = dhpdev;
    s.dither_mode = mode;
    s.dither_rgb = rgb;
    if (s.dither_answer == DCR_DRIVER) {
        if (mode == DM_MONOCHROME) {
            for (std::size_t k = 0; k < 16; ++k) {
                pul[k] = ULONG{s.rows[k]} | (ULONG{s.rows[k]} << 16);
            }
        } else {
            pul[0] = s.index8;
        }
    }
    return s.dither_answer;
}

inline BOOL APIENTRY fake_realize(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                  XLATEOBJ* pxlo, ULONG hatch) {
    driver_script& s = script();
    ++s.realize_calls;
    s.realize_target = target;
    s.realize_had_pattern = pattern != nullptr;
    s.realize_pattern_pixels.clear();
    if (pattern != nullptr) {
        s.realize_pattern_size = pattern->sizlBitmap;
        s.realize_pattern_format = pattern->iBitmapFormat;
        if (const auto view = bitmap_view::of(*pattern)) {
            for (LONG y = 0; y < view->height(); ++y) {
                for (LONG x = 0; x < view->width(); ++x) {
                    s.realize_pattern_pixels.push_back(view->pixel(x, y));
                }
            }
        }
    }
    s.realize_had_mask = mask != nullptr;
    s.realize_had_xlate = pxlo != nullptr;
    s.realize_hatch = hatch;
    if (s.refuse_realization) {
        if (s.allocate_then_refuse) {
            BRUSHOBJ_pvAllocRbrush(pbo, 64);
        }
        return FALSE;
    }
    auto* words = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 12));
    if (words == nullptr) {
        return FALSE;
    }
    words[0] = hatch;
    words[2] = 1;
    return TRUE;
}

template <class Fn> PFN as_pfn(Fn fn) {
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// A device whose driver is the stand-in, with its palette and a device surface and a bitmap
// (the driver's band bitmap) associated with it, both of the device's format.
struct fake_device {
    struct options {
        ULONG format = BMF_1BPP;
        std::vector<ULONG> colours{0x000000, 0xFFFFFF}; // indexed; empty for PAL_RGB
        ULONG palette_mode = PAL_INDEXED;
        FLONG caps = GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
        USHORT cx_dither = 32;
        USHORT cy_dither = 16;
        bool hooks_dither = true;
        bool hooks_realize = true;
        SIZEL size{40, 20};
    };

    explicit fake_device(const options& o) {
        script() = driver_script{};
        std::vector<DRVFN> hooks;
        if (o.hooks_dither) {
            hooks.push_back(DRVFN{INDEX_DrvDitherColor, as_pfn(&fake_dither)});
        }
        if (o.hooks_realize) {
            hooks.push_back(DRVFN{INDEX_DrvRealizeBrush, as_pfn(&fake_realize)});
        }
        device = create_device(hooks);
        std::vector<ULONG> entries = o.colours;
        palette.reset(EngCreatePalette(o.palette_mode, static_cast<ULONG>(entries.size()),
                                       entries.empty() ? nullptr : entries.data(), 0, 0, 0));
        DEVINFO info{};
        info.flGraphicsCaps = o.caps;
        info.iDitherFormat = o.format;
        info.cxDither = o.cx_dither;
        info.cyDither = o.cy_dither;
        info.hpalDefault = palette.get();
        device->set_devinfo(info);
        device->set_dhpdev(reinterpret_cast<DHPDEV>(&instance));
        device_surface.reset(EngCreateDeviceSurface(nullptr, o.size, o.format));
        EngAssociateSurface(device_surface.get(), device->handle(), HOOK_PAINT);
        if (const std::optional<pixel_format> format = pixel_format_of(o.format)) {
            const LONG stride =
                static_cast<LONG>((min_row_bytes(*format, o.size.cx) + 3) & ~std::uint64_t{3});
            bitmap = make_bitmap(o.size.cx, o.size.cy, stride, o.format);
            EngAssociateSurface(bitmap.get(), device->handle(), 0);
        }
    }

    surface_object& target() const { return *find_surface(device_surface.get()); }
    surface_object& band() const { return *find_surface(bitmap.get()); }
    SURFOBJ* band_so() const { return &band().so; }

    int instance = 0;
    object_ptr<device_object> device;
    palette_handle palette;
    surface_handle device_surface;
    surface_handle bitmap;
};

// Every pixel of a bitmap, row by row.
inline std::vector<ULONG> pixels_of(const surface_object& surface) {
    const bitmap_view view = *surface.view();
    std::vector<ULONG> out;
    for (LONG y = 0; y < view.height(); ++y) {
        for (LONG x = 0; x < view.width(); ++x) {
            out.push_back(view.pixel(x, y));
        }
    }
    return out;
}

// Fills every byte of a bitmap's rows, padding included, from a seeded generator.
inline void randomize(const surface_object& surface, std::mt19937& rng) {
    const bitmap_view view = *surface.view();
    const auto row_bytes =
        static_cast<std::size_t>(view.delta() < 0 ? -view.delta() : view.delta());
    for (LONG y = 0; y < view.height(); ++y) {
        for (std::size_t i = 0; i < row_bytes; ++i) {
            view.row(y)[i] = static_cast<BYTE>(rng());
        }
    }
}

// The raw bytes of every row, padding included.
inline std::vector<BYTE> raw_rows(const bitmap_view& view) {
    const auto row_bytes =
        static_cast<std::size_t>(view.delta() < 0 ? -view.delta() : view.delta());
    std::vector<BYTE> out;
    for (LONG y = 0; y < view.height(); ++y) {
        out.insert(out.end(), view.row(y), view.row(y) + row_bytes);
    }
    return out;
}

// Bits past the last pixel of each row (the rest of a 1-bit row's last byte and the padding)
// are where they were.
inline void expect_padding_kept(const bitmap_view& view, const std::vector<BYTE>& before) {
    const auto row_bytes =
        static_cast<std::size_t>(view.delta() < 0 ? -view.delta() : view.delta());
    const std::uint64_t bits =
        static_cast<std::uint64_t>(view.width()) * bits_per_pixel(view.format());
    for (LONG y = 0; y < view.height(); ++y) {
        for (std::size_t i = bits / 8; i < row_bytes; ++i) {
            BYTE keep = 0xFF;
            if (i == bits / 8) {
                keep = static_cast<BYTE>(0xFFu >> (bits % 8));
            }
            const BYTE was = before[static_cast<std::size_t>(y) * row_bytes + i];
            ASSERT_EQ(view.row(y)[i] & keep, was & keep) << "row " << y << " byte " << i;
        }
    }
}

inline ULONG format_of(int bpp) {
    switch (bpp) {
    case 1:
        return BMF_1BPP;
    case 8:
        return BMF_8BPP;
    default:
        return BMF_24BPP;
    }
}

inline LONG stride_for(ULONG format, LONG width) {
    return static_cast<LONG>((min_row_bytes(*pixel_format_of(format), width) + 3) &
                             ~std::uint64_t{3});
}

// The plain ROP2: each bit of the result looked up in the truth table bit by bit.
inline ULONG reference_rop2(ULONG rop2, ULONG pen, ULONG dest, int bits) {
    const ULONG table = rop2 - 1;
    ULONG out = 0;
    for (int b = 0; b < bits; ++b) {
        const ULONG p = (pen >> b) & 1u;
        const ULONG d = (dest >> b) & 1u;
        out |= ((table >> (2 * p + d)) & 1u) << b;
    }
    return out;
}

inline int bits_of(ULONG format) {
    return format == BMF_1BPP ? 1 : format == BMF_8BPP ? 8 : 24;
}

enum class clip_kind { none, trivial, rect, complex };

inline std::string clip_name(clip_kind kind) {
    switch (kind) {
    case clip_kind::none:
        return "NoClip";
    case clip_kind::trivial:
        return "Trivial";
    case clip_kind::rect:
        return "Rect";
    case clip_kind::complex:
        return "Complex";
    }
    return "";
}

// The region each kind of clip stands for on a surface of that size: the rectangle reaches
// past the surface's right edge; the complex region is a frame with a hole and a separate
// piece, several bands of several rectangles.
inline region clip_region(clip_kind kind, SIZEL size) {
    switch (kind) {
    case clip_kind::none:
    case clip_kind::trivial:
        return region(RECTL{0, 0, size.cx, size.cy});
    case clip_kind::rect:
        return region(RECTL{3, 2, size.cx + 5, size.cy - 3});
    case clip_kind::complex: {
        const region frame = region(RECTL{1, 1, size.cx - 9, size.cy - 1})
                                 .subtracted(RECTL{5, 4, size.cx - 15, size.cy - 5});
        return frame.united(region(RECTL{size.cx - 7, 3, size.cx + 2, 9}));
    }
    }
    return region();
}

inline object_ptr<clip_object> make_clip_of(clip_kind kind, SIZEL size) {
    switch (kind) {
    case clip_kind::none:
        return nullptr;
    case clip_kind::trivial:
        return make_trivial_clip(RECTL{0, 0, size.cx, size.cy});
    case clip_kind::rect:
    case clip_kind::complex:
        return make_clip(clip_region(kind, size));
    }
    return nullptr;
}

// A stand-in device of the given bits per pixel: black and white at 1, the 256 gray levels
// (darkest first) at 8, RGB at 24.
inline fake_device::options device_options(int bpp, SIZEL size = fake_device::options{}.size) {
    fake_device::options o;
    o.format = format_of(bpp);
    o.size = size;
    if (bpp == 8) {
        o.colours.resize(256);
        for (ULONG k = 0; k < 256; ++k) {
            o.colours[k] = make_rgb(k, k, k);
        }
    } else if (bpp == 24) {
        o.colours.clear();
        o.palette_mode = PAL_RGB;
    }
    return o;
}

using polygon = std::vector<POINTFIX>;

inline POINTFIX px(double x, double y) {
    return POINTFIX{fix_from(x), fix_from(y)};
}

// 1 for each pixel whose centre the polygons hold under the rule, row by row: a centre is
// inside when the edges crossing its row at or left of it wind around it (or cross it an odd
// number of times). An edge counts for the rows whose centres lie in [top, bottom).
inline std::vector<int> reference_fill(const std::vector<polygon>& polygons, bool winding,
                                       SIZEL size) {
    std::vector<int> out(static_cast<std::size_t>(size.cx) * size.cy, 0);
    for (LONG y = 0; y < size.cy; ++y) {
        const std::int64_t cy = std::int64_t{y} * 16 + 8;
        for (LONG x = 0; x < size.cx; ++x) {
            const std::int64_t cx = std::int64_t{x} * 16 + 8;
            int count = 0;
            for (const polygon& p : polygons) {
                for (std::size_t i = 0; i < p.size(); ++i) {
                    POINTFIX a = p[i];
                    POINTFIX b = p[(i + 1) % p.size()];
                    int direction = 1;
                    if (a.y > b.y) {
                        std::swap(a, b);
                        direction = -1;
                    }
                    if (a.y == b.y || cy < a.y || cy >= b.y) {
                        continue;
                    }
                    const int128 lhs = static_cast<int128>(cx - a.x) * (std::int64_t{b.y} - a.y);
                    const int128 rhs = static_cast<int128>(cy - a.y) * (std::int64_t{b.x} - a.x);
                    if (lhs >= rhs) {
                        count = winding ? count + direction : count ^ 1;
                    }
                }
            }
            out[static_cast<std::size_t>(y) * size.cx + x] = count != 0 ? 1 : 0;
        }
    }
    return out;
}

// 1 where a pixel differs from the background.
inline std::vector<int> lit(const surface_object& surface, ULONG background) {
    std::vector<int> out;
    for (ULONG v : pixels_of(surface)) {
        out.push_back(v != background ? 1 : 0);
    }
    return out;
}

// The bits as rows of '#' and '.', for messages that show the shape.
inline std::string picture(const std::vector<int>& bits, LONG width) {
    std::string s;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        s += bits[i] != 0 ? '#' : '.';
        if ((i + 1) % static_cast<std::size_t>(width) == 0) {
            s += '\n';
        }
    }
    return s;
}

// A bitmap to draw paths on, zeroed, with the pixels drawn on it.
struct path_canvas {
    explicit path_canvas(SIZEL size, ULONG format = BMF_8BPP, FLONG fl = BMF_TOPDOWN)
        : size(size),
          bitmap(make_bitmap(size.cx, size.cy, stride_for(format, size.cx), format, fl)),
          surface(*find_surface(bitmap.get())) {}

    std::vector<int> bits() const { return lit(surface, 0); }

    SIZEL size;
    surface_handle bitmap;
    surface_object& surface;
};

// A call that must be refused, and its name for the message.
struct refused_call {
    std::string name;
    std::function<BOOL()> call;
};

// Each call fails with ERROR_INVALID_PARAMETER.
inline void expect_refused(std::span<const refused_call> calls) {
    for (const refused_call& row : calls) {
        SetLastError(0);
        EXPECT_FALSE(row.call()) << row.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << row.name;
    }
}

} // namespace kt739::engine::test
