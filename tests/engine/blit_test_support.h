// Shared pieces of the bit-block transfer tests: locked bitmaps with seeded random bits, raw
// snapshots read and written without the engine's pixel code, the slow reference transfer
// every result is compared with, the nearest palette entry of a colour, pixel-wise fills,
// copies and comparisons, and a random source and target to transfer between.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {

inline unsigned bits_of(ULONG bmf) {
    switch (bmf) {
    case BMF_1BPP:
        return 1;
    case BMF_8BPP:
        return 8;
    case BMF_24BPP:
        return 24;
    default:
        return 32;
    }
}

// The bytes of a bitmap as they are in memory, with the pixel addressing of its SURFOBJ.
struct raster {
    std::vector<BYTE> bytes;
    std::ptrdiff_t scan0 = 0; // offset of row 0 in bytes
    LONG delta = 0;
    unsigned bits = 8;
    LONG width = 0;
    LONG height = 0;

    const BYTE* row(LONG y) const { return bytes.data() + scan0 + std::ptrdiff_t{y} * delta; }
    BYTE* row(LONG y) { return bytes.data() + scan0 + std::ptrdiff_t{y} * delta; }
    bool inside(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }

    ULONG get(LONG x, LONG y) const {
        const BYTE* r = row(y);
        if (bits == 1) {
            return (r[x / 8] >> (7 - x % 8)) & 1u;
        }
        ULONG v = 0;
        for (unsigned i = 0; i < bits / 8; ++i) {
            v |= ULONG{r[x * (bits / 8) + i]} << (8 * i);
        }
        return v;
    }
    void put(LONG x, LONG y, ULONG v) {
        BYTE* r = row(y);
        if (bits == 1) {
            const BYTE bit = static_cast<BYTE>(0x80u >> (x % 8));
            r[x / 8] = static_cast<BYTE>((v & 1u) != 0 ? r[x / 8] | bit : r[x / 8] & ~bit);
            return;
        }
        for (unsigned i = 0; i < bits / 8; ++i) {
            r[x * (bits / 8) + i] = static_cast<BYTE>(v >> (8 * i));
        }
    }
};

// An engine bitmap locked for the test's lifetime. Rows have four spare bytes, so a write past
// a row's pixels shows up in the bytes compared.
class test_bitmap {
  public:
    test_bitmap(ULONG format, LONG cx, LONG cy, bool top_down = true)
        : bits_(bits_of(format)),
          handle_(make_bitmap(cx, cy, row_bytes(format, cx), format, top_down ? BMF_TOPDOWN : 0)),
          so_(handle_ ? EngLockSurface(handle_.get()) : nullptr) {}
    ~test_bitmap() {
        if (so_ != nullptr) {
            EngUnlockSurface(so_);
        }
    }
    test_bitmap(const test_bitmap&) = delete;
    test_bitmap& operator=(const test_bitmap&) = delete;

    static LONG row_bytes(ULONG format, LONG cx) {
        return static_cast<LONG>((std::int64_t{cx} * bits_of(format) + 7) / 8 + 4);
    }

    SURFOBJ* so() const { return so_; }
    surface_object& object() const { return *find_surface(so_); }
    LONG width() const { return so_->sizlBitmap.cx; }
    LONG height() const { return so_->sizlBitmap.cy; }

    raster snapshot() const {
        const BYTE* first = static_cast<const BYTE*>(so_->pvBits);
        raster r;
        r.bytes.assign(first, first + so_->cjBits);
        r.scan0 = static_cast<const BYTE*>(so_->pvScan0) - first;
        r.delta = so_->lDelta;
        r.bits = bits_;
        r.width = width();
        r.height = height();
        return r;
    }
    void load(const raster& r) { std::memcpy(so_->pvBits, r.bytes.data(), r.bytes.size()); }
    void randomize(std::mt19937& rng) {
        BYTE* first = static_cast<BYTE*>(so_->pvBits);
        for (ULONG i = 0; i < so_->cjBits; ++i) {
            first[i] = static_cast<BYTE>(rng());
        }
    }
    void put(LONG x, LONG y, ULONG v) {
        raster r = snapshot();
        r.put(x, y, v);
        load(r);
    }

  private:
    unsigned bits_;
    surface_handle handle_;
    SURFOBJ* so_;
};

// One result bit per index bit: the ROP3 code looked up at the operands' bits.
inline ULONG reference_rop3(BYTE rop3, ULONG p, ULONG s, ULONG d, unsigned bits) {
    ULONG result = 0;
    for (unsigned b = 0; b < bits; ++b) {
        const unsigned entry = (((p >> b) & 1u) << 2) | (((s >> b) & 1u) << 1) | ((d >> b) & 1u);
        result |= ((rop3 >> entry) & 1u) << b;
    }
    return result;
}

// Whether the code's table changes with the operand whose entry bit is given (4 pattern,
// 2 source, 1 destination).
inline bool reference_reads(BYTE rop3, unsigned operand) {
    for (unsigned entry = 0; entry < 8; ++entry) {
        if (((rop3 >> entry) & 1u) != ((rop3 >> (entry ^ operand)) & 1u)) {
            return true;
        }
    }
    return false;
}

// The transfer done the slow way, pixel by pixel, from snapshots: what the target holds after
// EngBitBlt with these operands.
struct reference_blit {
    RECTL rect{};
    ROP4 rop4 = 0xCCCC;
    const raster* source = nullptr;
    POINTL source_origin{0, 0};
    const raster* mask = nullptr;
    POINTL mask_origin{0, 0};
    std::function<ULONG(LONG, LONG)> pattern;         // target pixel to pattern index
    std::function<bool(LONG, LONG)> brush_foreground; // a brush's own mask, when it has one
    std::function<ULONG(ULONG)> translate = [](ULONG index) { return index; };
    std::function<bool(LONG, LONG)> visible = [](LONG, LONG) { return true; };

    raster apply(const raster& before) const {
        raster after = before;
        const BYTE fg = static_cast<BYTE>(rop4 & 0xFF);
        const BYTE bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
        const bool masked = fg != bg && (mask != nullptr || brush_foreground);
        const bool with_source = reference_reads(fg, 2) || (masked && reference_reads(bg, 2));
        const ULONG keep = before.bits == 32 ? 0xFFFFFFFF : (1u << before.bits) - 1;
        for (LONG y = 0; y < before.height; ++y) {
            for (LONG x = 0; x < before.width; ++x) {
                if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom ||
                    !visible(x, y)) {
                    continue;
                }
                const std::int64_t sx = std::int64_t{source_origin.x} + x - rect.left;
                const std::int64_t sy = std::int64_t{source_origin.y} + y - rect.top;
                const std::int64_t mx = std::int64_t{mask_origin.x} + x - rect.left;
                const std::int64_t my = std::int64_t{mask_origin.y} + y - rect.top;
                if (with_source && !source->inside(sx, sy)) {
                    continue;
                }
                if (masked && mask != nullptr && !mask->inside(mx, my)) {
                    continue;
                }
                BYTE rop3 = fg;
                if (masked) {
                    const bool one = mask != nullptr
                                         ? mask->get(static_cast<LONG>(mx), static_cast<LONG>(my))
                                         : brush_foreground(x, y);
                    rop3 = one ? fg : bg;
                }
                const ULONG p = reference_reads(rop3, 4) ? pattern(x, y) : 0;
                const ULONG s =
                    reference_reads(rop3, 2)
                        ? translate(source->get(static_cast<LONG>(sx), static_cast<LONG>(sy)))
                        : 0;
                const ULONG d = before.get(x, y);
                after.put(x, y, reference_rop3(rop3, p, s, d, before.bits) & keep);
            }
        }
        return after;
    }
};

// A bitmap's snapshot as rows of pixel values, for readable failure messages.
inline std::vector<std::vector<ULONG>> pixels_of(const raster& r) {
    std::vector<std::vector<ULONG>> rows(static_cast<std::size_t>(r.height));
    for (LONG y = 0; y < r.height; ++y) {
        for (LONG x = 0; x < r.width; ++x) {
            rows[static_cast<std::size_t>(y)].push_back(r.get(x, y));
        }
    }
    return rows;
}

// The index of the entry nearest an RGB colour, computed without the engine: the least sum of
// squared channel differences, the first such entry on a tie.
inline ULONG reference_nearest(const std::vector<ULONG>& entries, ULONG rgb) {
    ULONG best = 0;
    long best_distance = -1;
    for (ULONG i = 0; i < entries.size(); ++i) {
        long d = 0;
        for (int shift : {0, 8, 16}) {
            const long diff = long((entries[i] >> shift) & 0xFF) - long((rgb >> shift) & 0xFF);
            d += diff * diff;
        }
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// A palette for each format; sources get layouts that differ from the targets' so that every
// translation changes something.
inline palette_handle palette_for(ULONG format, bool as_source, std::mt19937& rng) {
    switch (format) {
    case BMF_1BPP: {
        ULONG colours[] = {as_source ? 0xFFFFFFu : 0u, as_source ? 0u : 0xFFFFFFu};
        return palette_handle(EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0));
    }
    case BMF_8BPP: {
        std::vector<ULONG> colours(256);
        for (ULONG& c : colours) {
            c = rng() & 0xFFFFFF;
        }
        return palette_handle(EngCreatePalette(PAL_INDEXED, 256, colours.data(), 0, 0, 0));
    }
    case BMF_24BPP:
        return palette_handle(EngCreatePalette(as_source ? PAL_BGR : PAL_RGB, 0, nullptr, 0, 0, 0));
    default:
        return palette_handle(
            EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF));
    }
}

// Equal pixel values, or the first pixel that differs; bytes beside the pixels do not count.
inline ::testing::AssertionResult same_pixels(const raster& actual, const raster& expected) {
    for (LONG y = 0; y < actual.height; ++y) {
        for (LONG x = 0; x < actual.width; ++x) {
            if (actual.get(x, y) != expected.get(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << actual.get(x, y)
                       << ", expected " << expected.get(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Equal bytes, or the first pixel that differs.
inline ::testing::AssertionResult same_bits(const raster& actual, const raster& expected) {
    if (actual.bytes == expected.bytes) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pixels = same_pixels(actual, expected);
    if (!pixels) {
        return pixels;
    }
    return ::testing::AssertionFailure() << "a byte outside the pixels changed";
}

inline LONG random_in(std::mt19937& rng, LONG low, LONG high) {
    return std::uniform_int_distribution<LONG>(low, high)(rng);
}

// Every bit a pixel of the raster's depth can hold.
inline ULONG keep_of(const raster& r) {
    return r.bits == 32 ? 0xFFFFFFFF : (1u << r.bits) - 1;
}

// The same value in every pixel of a bitmap.
inline void fill_pixels(test_bitmap& bitmap, ULONG value) {
    raster r = bitmap.snapshot();
    for (LONG y = 0; y < r.height; ++y) {
        for (LONG x = 0; x < r.width; ++x) {
            r.put(x, y, value);
        }
    }
    bitmap.load(r);
}

// Copies the pixels of one bitmap into another of the same size and format, whatever the
// orientation of either.
inline void copy_pixels(test_bitmap& to, const test_bitmap& from) {
    const raster pixels = from.snapshot();
    raster r = to.snapshot();
    for (LONG y = 0; y < r.height; ++y) {
        for (LONG x = 0; x < r.width; ++x) {
            r.put(x, y, pixels.get(x, y));
        }
    }
    to.load(r);
}

// A random source and target, each top-down or bottom-up at random, with, optionally, palettes
// and a translation between them.
struct blit_scene {
    blit_scene(ULONG target_format, SIZEL target_size, ULONG source_format, SIZEL source_size,
               bool translated, std::mt19937& rng)
        : target(target_format, target_size.cx, target_size.cy, rng() % 2 == 0),
          source(source_format, source_size.cx, source_size.cy, rng() % 2 == 0) {
        target.randomize(rng);
        source.randomize(rng);
        if (translated) {
            source_palette = palette_for(source_format, true, rng);
            target_palette = palette_for(target_format, false, rng);
            xlate = make_xlate(source_palette.get(), target_palette.get());
        }
    }

    XLATEOBJ* xo() const { return xlate ? &xlate->xo : nullptr; }

    test_bitmap target;
    test_bitmap source;
    palette_handle source_palette;
    palette_handle target_palette;
    object_ptr<xlate_object> xlate;
};

// A call that succeeds and leaves the target as it was: the same bits, the same uniqueness.
inline void expect_draws_nothing(const test_bitmap& target, const std::function<BOOL()>& call,
                                 const std::string& what) {
    const raster before = target.snapshot();
    const ULONG uniq = target.so()->iUniq;
    EXPECT_TRUE(call()) << what;
    EXPECT_TRUE(same_bits(target.snapshot(), before)) << what;
    EXPECT_EQ(target.so()->iUniq, uniq) << what;
}

// What the refused-request tests pass: an 8-bit target, a 24-bit source, a mask of a depth no
// mask has, and a device surface (locked while they run) that the engine does not draw on.
struct refusal_surfaces {
    refusal_surfaces()
        : device(EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_8BPP)),
          device_so(device != nullptr ? EngLockSurface(device) : nullptr) {}
    ~refusal_surfaces() {
        if (device != nullptr) {
            EngUnlockSurface(device_so);
            EngDeleteSurface(device);
        }
    }
    refusal_surfaces(const refusal_surfaces&) = delete;
    refusal_surfaces& operator=(const refusal_surfaces&) = delete;

    test_bitmap target{BMF_8BPP, 8, 8};
    test_bitmap source{BMF_24BPP, 8, 8};
    test_bitmap wide_mask{BMF_8BPP, 8, 8};
    HSURF device;
    SURFOBJ* device_so;
};

// Copies the source's and then the target's pixels of one scene into another of the same
// formats and sizes.
inline void copy_scene(blit_scene& to, const blit_scene& from) {
    copy_pixels(to.source, from.source);
    copy_pixels(to.target, from.target);
}

// Between min_count and max_count random rectangles of up to most.cx x most.cy, each starting
// from 3 pixels before a target of the given size to its far edges; their region and its clip.
struct random_clip_region {
    random_clip_region(std::mt19937& rng, LONG min_count, LONG max_count, SIZEL target,
                       SIZEL most) {
        std::vector<RECTL> pieces;
        for (LONG k = random_in(rng, min_count, max_count); k > 0; --k) {
            const LONG l = random_in(rng, -3, target.cx);
            const LONG t = random_in(rng, -3, target.cy);
            pieces.push_back(
                {l, t, l + random_in(rng, 1, most.cx), t + random_in(rng, 1, most.cy)});
        }
        shape = region::from_rects(pieces);
        clip = make_clip(shape);
    }

    region shape;
    object_ptr<clip_object> clip;
};

// The pixels of inside where the region holds them, those of outside elsewhere.
inline raster merged_inside(const raster& outside, const raster& inside, const region& shape) {
    raster out = outside;
    for (LONG y = 0; y < out.height; ++y) {
        for (LONG x = 0; x < out.width; ++x) {
            if (shape.contains(x, y)) {
                out.put(x, y, inside.get(x, y));
            }
        }
    }
    return out;
}

} // namespace kt739::engine::test
