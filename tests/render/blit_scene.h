// A page at its second band with the objects a blit hook receives (a source bitmap and its
// colour translation, a clip, a brush, a caller's colour adjustment), named for the engine
// call log, and the blit hooks called with the same arguments every time.
#pragma once

#include <vector>

#include "engine/clip_object.h"
#include "engine/xlate_object.h"
#include "render/engine_call_log.h"
#include "render/page_fixture.h"

namespace kt739::test {

// The band bitmap's format: the colour modes 0, 1 and 3 of the settings.
enum class band_kind { one_bit, gray, colour };

enum class source_kind {
    colour,           // 24 bits per pixel
    gray,             // 8 bits per pixel, a gray palette
    white_then_black, // 1 bit per pixel, palette white, black
    black_then_white, // 1 bit per pixel, palette black, white
    black_then_gray,  // 1 bit per pixel, palette black, mid gray
    one_bit_no_xlate, // 1 bit per pixel, passed without a colour translation
};

inline DRVDEVMODE blit_settings(band_kind band, DWORD ink_option, DWORD mono_option) {
    const DWORD colour_mode = band == band_kind::one_bit ? 0 : band == band_kind::gray ? 1 : 3;
    DRVDEVMODE s = settings_with(colour_mode, 1);
    s.Private.InkOption = ink_option;
    s.Private.MonoOption = mono_option;
    return s;
}

// Every source is 100 x 50 pixels.
constexpr LONG kSourceWidth = 100;
constexpr LONG kSourceHeight = 50;

struct blit_scene {
    blit_scene(band_kind band, DWORD ink_option, source_kind kind, DWORD mono_option = 1)
        : page(blit_settings(band, ink_option, mono_option), 3),
          clip(engine::make_rect_clip({10, 20, 300, 200})), brush(page.brush(0x00000000)) {
        // The tables' band coordinates: the second of three bands starts at row 343.
        EXPECT_EQ(page.pdev->BandOrigin.y, 343);
        make_source(kind);
        caller_adjustment = page.pdev->DeviceColorAdjustment;
        caller_adjustment.caContrast = 25;
    }
    ~blit_scene() {
        if (source != nullptr) {
            EngUnlockSurface(source);
        }
    }
    blit_scene(const blit_scene&) = delete;
    blit_scene& operator=(const blit_scene&) = delete;

    XLATEOBJ* pxlo() const { return xlate ? &xlate->xo : nullptr; }

    void name_in(engine_call_log& log) const {
        log.name(page.pdev->BandSurfObj, "band");
        log.name(page.pdev->BandSurfObj->hdev, "device");
        log.name(source, "source");
        log.name(pxlo(), "xlate");
        log.name(&clip->co, "clip");
        log.name(&brush->bo, "brush");
        log.name(&page.pdev->DeviceColorAdjustment, "device adjustment");
        log.name(&caller_adjustment, "caller's adjustment");
        log.name(corners, "corners");
    }

    page_in_progress page;
    engine::object_ptr<engine::clip_object> clip;
    engine::object_ptr<engine::brush_object> brush;
    engine::owned_surface source_bitmap;
    SURFOBJ* source = nullptr;
    engine::object_ptr<engine::xlate_object> xlate;
    COLORADJUSTMENT caller_adjustment{};
    // A parallelogram for DrvPlgBlt, in 28.4 fixed point.
    POINTFIX corners[3] = {{10 * 16, 10 * 16}, {50 * 16, 10 * 16}, {10 * 16, 30 * 16}};

  private:
    void make_source(source_kind kind) {
        ULONG format = BMF_1BPP;
        LONG stride = 16;
        std::vector<ULONG> colours;
        switch (kind) {
        case source_kind::colour:
            format = BMF_24BPP;
            stride = 3 * kSourceWidth;
            break;
        case source_kind::gray:
            format = BMF_8BPP;
            stride = kSourceWidth;
            for (ULONG level = 0; level < 256; ++level) {
                colours.push_back(engine::make_rgb(level, level, level));
            }
            break;
        case source_kind::white_then_black:
            colours = {0x00FFFFFF, 0x00000000};
            break;
        case source_kind::black_then_white:
            colours = {0x00000000, 0x00FFFFFF};
            break;
        case source_kind::black_then_gray:
            colours = {0x00000000, 0x00808080};
            break;
        case source_kind::one_bit_no_xlate:
            break;
        }
        source_bitmap.reset(reinterpret_cast<HSURF>(
            EngCreateBitmap({kSourceWidth, kSourceHeight}, stride, format, BMF_TOPDOWN, nullptr)));
        source = EngLockSurface(source_bitmap.get());
        const engine::palette* band_colours = page.band->colours();
        if (kind == source_kind::one_bit_no_xlate) {
            return;
        }
        const engine::palette from =
            colours.empty() ? engine::palette::rgb() : engine::palette::indexed(colours);
        xlate = band_colours != nullptr ? engine::make_xlate(from, *band_colours)
                                        : engine::make_identity_xlate();
    }
};

// The blit hooks with the scene's objects; the arguments that vary between table rows are the
// function's own.
enum class blit_hook { stretch_blt, stretch_blt_rop, plg_blt, copy_bits, bit_blt };

struct blit_arguments {
    COLORADJUSTMENT* pca = nullptr;
    RECTL* dest = nullptr;
    RECTL* source_rect = nullptr;
    POINTL* source_point = nullptr;
    POINTL* origin = nullptr; // halftone, brush or dither origin
    ULONG mode = COLORONCOLOR;
    ROP4 rop4 = ROP4_SRCCOPY;
};

inline BOOL call_blit_hook(blit_scene& scene, blit_hook hook, const blit_arguments& a) {
    SURFOBJ* so = &scene.page.so;
    CLIPOBJ* pco = &scene.clip->co;
    BRUSHOBJ* pbo = &scene.brush->bo;
    switch (hook) {
    case blit_hook::stretch_blt:
        return DrvStretchBlt(so, scene.source, nullptr, pco, scene.pxlo(), a.pca, a.origin, a.dest,
                             a.source_rect, nullptr, a.mode);
    case blit_hook::stretch_blt_rop:
        return DrvStretchBltROP(so, scene.source, nullptr, pco, scene.pxlo(), a.pca, a.origin,
                                a.dest, a.source_rect, nullptr, a.mode, pbo, a.rop4);
    case blit_hook::plg_blt:
        return DrvPlgBlt(so, scene.source, nullptr, pco, scene.pxlo(), a.pca, a.origin,
                         scene.corners, a.source_rect, nullptr, a.mode);
    case blit_hook::copy_bits:
        return DrvCopyBits(so, scene.source, pco, scene.pxlo(), a.dest, a.source_point);
    case blit_hook::bit_blt:
        return DrvBitBlt(so, scene.source, nullptr, pco, scene.pxlo(), a.dest, a.source_point,
                         nullptr, pbo, a.origin, a.rop4);
    }
    return FALSE;
}

// A scene whose objects are named in a log that records the engine calls made after it.
struct logged_blit_scene {
    logged_blit_scene(band_kind band, DWORD ink_option, source_kind kind, DWORD mono_option = 1)
        : scene(band, ink_option, kind, mono_option) {
        scene.name_in(log);
    }

    blit_scene scene;
    engine_call_log log;
};

} // namespace kt739::test
