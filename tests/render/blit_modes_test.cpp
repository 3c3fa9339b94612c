// The stretch mode and colour adjustment the blit hooks hand to the engine: chosen by the ink
// option, the band's format and the source, as the engine call log sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/blit_scene.h"

namespace {

using kt739::test::band_kind;
using kt739::test::blit_arguments;
using kt739::test::blit_hook;
using kt739::test::engine_call;
using kt739::test::engine_service;
using kt739::test::logged_blit_scene;
using kt739::test::source_kind;
using ::testing::PrintToString;

// One row gives the blit's inputs and the mode the engine call must carry. Where caller_mode and
// engine_mode differ, the row shows the hook replacing the mode; where they match, it shows the
// mode passing through.
struct StretchModeCase {
    const char* name;
    blit_hook hook;
    band_kind band;
    // Stored in the settings as Private.InkOption. In the rows without a raster operation, 1 keeps
    // the caller's mode, 2 gives HALFTONE, 3 gives COLORONCOLOR, and 0 leaves the choice to the
    // band and the source.
    DWORD ink_option;
    source_kind source;
    ULONG caller_mode;
    ULONG engine_mode;
};

// These select colour modes 0, 1 and 3 through blit_settings, so the band gets its format from the
// settings like any page.
constexpr band_kind k1 = band_kind::one_bit;
constexpr band_kind k8 = band_kind::gray;
constexpr band_kind k24 = band_kind::colour;
constexpr blit_hook kStretch = blit_hook::stretch_blt;
constexpr blit_hook kStretchRop = blit_hook::stretch_blt_rop;

// The ink 0 rows separate bit depth from colours. A one-bit source keeps the caller's mode only
// when its palette is black and white, in either order; with a gray entry or no translation it is
// halftoned. The last four rows hold the one-bit band's own rule for DrvStretchBltROP: a colour
// source gets HALFTONE even where ink 1 or 3 would choose COLORONCOLOR.
const StretchModeCase kStretchModeCases[] = {
    {"ink 1 keeps the caller's mode", kStretch, k8, 1, source_kind::colour, COLORONCOLOR,
     COLORONCOLOR},
    {"ink 1 keeps the caller's mode on the one-bit band", kStretch, k1, 1, source_kind::colour,
     BLACKONWHITE, BLACKONWHITE},
    {"ink 2 halftones", kStretch, k24, 2, source_kind::colour, COLORONCOLOR, HALFTONE},
    {"ink 3 is colour on colour", kStretch, k8, 3, source_kind::colour, HALFTONE, COLORONCOLOR},
    {"ink 0 on a 24-bit band keeps the caller's mode", kStretch, k24, 0, source_kind::colour,
     COLORONCOLOR, COLORONCOLOR},
    {"ink 0 on the gray band halftones a colour source", kStretch, k8, 0, source_kind::colour,
     COLORONCOLOR, HALFTONE},
    {"ink 0 on the gray band halftones a gray source", kStretch, k8, 0, source_kind::gray,
     BLACKONWHITE, HALFTONE},
    {"ink 0: a white-then-black source keeps the caller's mode", kStretch, k8, 0,
     source_kind::white_then_black, COLORONCOLOR, COLORONCOLOR},
    {"ink 0: a black-then-white source keeps the caller's mode", kStretch, k1, 0,
     source_kind::black_then_white, BLACKONWHITE, BLACKONWHITE},
    {"ink 0: a one-bit source with a gray is halftoned", kStretch, k8, 0,
     source_kind::black_then_gray, COLORONCOLOR, HALFTONE},
    {"ink 0: a one-bit source without a translation is halftoned", kStretch, k8, 0,
     source_kind::one_bit_no_xlate, COLORONCOLOR, HALFTONE},
    {"ROP, ink 3 on a 24-bit band", kStretchRop, k24, 3, source_kind::colour, HALFTONE,
     COLORONCOLOR},
    {"ROP, ink 0 on the gray band halftones a colour source", kStretchRop, k8, 0,
     source_kind::colour, COLORONCOLOR, HALFTONE},
    {"ROP, ink 0: a black-and-white source keeps the caller's mode", kStretchRop, k8, 0,
     source_kind::white_then_black, COLORONCOLOR, COLORONCOLOR},
    {"ROP, one-bit band, one-bit source: the chosen mode", kStretchRop, k1, 1,
     source_kind::black_then_gray, COLORONCOLOR, COLORONCOLOR},
    {"ROP, one-bit band, black-and-white source: the caller's mode", kStretchRop, k1, 0,
     source_kind::black_then_white, WHITEONBLACK, WHITEONBLACK},
    {"ROP, one-bit band, colour source: HALFTONE whatever ink 1 chose", kStretchRop, k1, 1,
     source_kind::colour, COLORONCOLOR, HALFTONE},
    {"ROP, one-bit band, colour source: HALFTONE whatever ink 3 chose", kStretchRop, k1, 3,
     source_kind::colour, COLORONCOLOR, HALFTONE},
};

TEST(StretchHooks, ChooseTheStretchModeByInkOptionBandAndSource) {
    for (const StretchModeCase& c : kStretchModeCases) {
        SCOPED_TRACE(c.name);
        // A new scene and log for each row keep earlier calls out of the count below.
        logged_blit_scene logged(c.band, c.ink_option, c.source);
        // The reference is needed: the scene can't be copied, so binding by value would not
        // compile.
        auto& [scene, log] = logged;
        // Both rectangles measure 50 x 25 (60 - 10 by 45 - 20), so the expected mode doesn't
        // depend on any scaling. The destination also lies inside the scene's clip.
        RECTL dest = {10, 20, 60, 45};
        RECTL from = {0, 0, 50, 25};
        POINTL origin = {3, 400};
        // The adjustment and the raster operation keep their defaults, null and ROP4_SRCCOPY, so
        // the ROP rows also expect a single engine call.
        EXPECT_TRUE(call_blit_hook(
            scene, c.hook,
            {.dest = &dest, .source_rect = &from, .origin = &origin, .mode = c.caller_mode}));
        // This must stop the test rather than just record a failure, because the next line indexes
        // the first call. Stopping also skips the remaining rows.
        ASSERT_EQ(log.calls().size(), 1u) << PrintToString(log.transcript());
        const engine_call& call = log.calls()[0];
        EXPECT_EQ(call.service, c.hook == kStretch ? engine_service::stretch_blt
                                                   : engine_service::stretch_blt_rop);
        // The hook receives the page's surface object but has to draw on the band's bitmap.
        EXPECT_EQ(call.target, scene.page.pdev->BandSurfObj);
        EXPECT_EQ(call.mode, c.engine_mode) << call.text;
    }
}

// The expected value is the whole logged call, so a wrong origin, adjustment or mask argument
// fails a row as surely as a wrong mode.
struct PlgModeCase {
    const char* name;
    band_kind band;
    DWORD ink_option;
    source_kind source;
    ULONG caller_mode;
    const char* engine_call;
};

// The brush origin (4, 400) is moved into the second band (its top is row 343) on the gray and
// 24-bit bands.
const PlgModeCase kPlgModeCases[] = {
    {"ink 1 keeps the caller's mode", k8, 1, source_kind::colour, COLORONCOLOR,
     "EngPlgBlt(band, source, null, clip, xlate, device adjustment, (4, 57), corners, "
     "(0, 0, 40, 20), null, COLORONCOLOR)"},
    {"ink 0 halftones, even on a 24-bit band", k24, 0, source_kind::colour, COLORONCOLOR,
     "EngPlgBlt(band, source, null, clip, xlate, device adjustment, (4, 57), corners, "
     "(0, 0, 40, 20), null, HALFTONE)"},
    {"ink 2 halftones", k8, 2, source_kind::colour, COLORONCOLOR,
     "EngPlgBlt(band, source, null, clip, xlate, device adjustment, (4, 57), corners, "
     "(0, 0, 40, 20), null, HALFTONE)"},
    {"ink 3 halftones too", k24, 3, source_kind::colour, COLORONCOLOR,
     "EngPlgBlt(band, source, null, clip, xlate, device adjustment, (4, 57), corners, "
     "(0, 0, 40, 20), null, HALFTONE)"},
    {"a black-and-white source is halftoned too", k8, 0, source_kind::white_then_black,
     COLORONCOLOR,
     "EngPlgBlt(band, source, null, clip, xlate, device adjustment, (4, 57), corners, "
     "(0, 0, 40, 20), null, HALFTONE)"},
    {"ink 1 on the one-bit band, origin as received", k1, 1, source_kind::black_then_white,
     BLACKONWHITE,
     "EngPlgBlt(band, source, null, clip, xlate, device adjustment, (4, 400), corners, "
     "(0, 0, 40, 20), null, BLACKONWHITE)"},
};

// Unlike the stretch hooks, ink 3 and a black-and-white source under ink 0 lead to HALFTONE here;
// only ink 1 lets the caller's mode through.
TEST(DrvPlgBlt, HalftonesUnlessInkOneKeepsTheCallersMode) {
    for (const PlgModeCase& c : kPlgModeCases) {
        SCOPED_TRACE(c.name);
        logged_blit_scene logged(c.band, c.ink_option, c.source);
        auto& [scene, log] = logged;
        // The scene's corners span 10 to 50 across and 10 to 30 down once divided by 16, so this
        // 40 x 20 source maps without scaling.
        RECTL from = {0, 0, 40, 20};
        // On the gray and 24-bit bands 400 - 343 gives the 57 in the expected text, while x stays
        // 4.
        POINTL origin = {4, 400};
        EXPECT_TRUE(
            call_blit_hook(scene, blit_hook::plg_blt,
                           {.source_rect = &from, .origin = &origin, .mode = c.caller_mode}));
        // Comparing the full transcript also fails on a missing or an extra engine call, and needs
        // no check for an empty log.
        EXPECT_EQ(log.transcript(), std::vector<std::string>{c.engine_call});
    }
}

enum class adjustment { callers, device, none };

struct AdjustmentCase {
    const char* name;
    blit_hook hook;
    band_kind band;
    DWORD ink_option;
    source_kind source;
    // Matters only to the stretch and parallelogram hooks; call_blit_hook has no adjustment to
    // hand to DrvCopyBits or DrvBitBlt, so their rows say false.
    bool caller_passes_one;
    ROP4 rop4;
    adjustment engine_gets;
    std::size_t engine_calls; // stretch and parallelogram calls, each with that adjustment
};

// When the caller passes none, DrvStretchBlt and DrvPlgBlt fall back to the device's adjustment,
// but DrvStretchBltROP passes null on. ROP4_SRCAND with a colour source on the one-bit band takes
// two engine calls, and both must agree.
const AdjustmentCase kAdjustmentCases[] = {
    {"DrvStretchBlt passes the caller's", kStretch, k24, 0, source_kind::colour, true, ROP4_SRCCOPY,
     adjustment::callers, 1},
    {"DrvStretchBlt without one passes the device's", kStretch, k8, 0, source_kind::colour, false,
     ROP4_SRCCOPY, adjustment::device, 1},
    {"DrvStretchBltROP passes the caller's", kStretchRop, k24, 0, source_kind::colour, true,
     ROP4_SRCCOPY, adjustment::callers, 1},
    {"DrvStretchBltROP without one passes none", kStretchRop, k8, 0, source_kind::colour, false,
     ROP4_SRCCOPY, adjustment::none, 1},
    {"DrvStretchBltROP in two steps passes the caller's to both", kStretchRop, k1, 0,
     source_kind::colour, true, ROP4_SRCAND, adjustment::callers, 2},
    {"DrvStretchBltROP in two steps without one passes none to both", kStretchRop, k1, 0,
     source_kind::colour, false, ROP4_SRCAND, adjustment::none, 2},
    {"DrvPlgBlt passes the caller's", blit_hook::plg_blt, k24, 0, source_kind::colour, true,
     ROP4_SRCCOPY, adjustment::callers, 1},
    {"DrvPlgBlt without one passes the device's", blit_hook::plg_blt, k1, 0, source_kind::colour,
     false, ROP4_SRCCOPY, adjustment::device, 1},
    {"DrvCopyBits stretching passes the device's", blit_hook::copy_bits, k24, 2,
     source_kind::colour, false, ROP4_SRCCOPY, adjustment::device, 1},
    {"DrvCopyBits halftoning a gray source passes the device's", blit_hook::copy_bits, k1, 0,
     source_kind::gray, false, ROP4_SRCCOPY, adjustment::device, 1},
    {"DrvBitBlt in two steps passes the device's to both", blit_hook::bit_blt, k1, 0,
     source_kind::gray, false, ROP4_SRCCOPY, adjustment::device, 2},
};

TEST(BlitHooks, PassTheColourAdjustmentEachHookChooses) {
    for (const AdjustmentCase& c : kAdjustmentCases) {
        SCOPED_TRACE(c.name);
        logged_blit_scene logged(c.band, c.ink_option, c.source);
        auto& [scene, log] = logged;
        // The destination is 32 x 16, twice the 16 x 8 source rectangle. DrvCopyBits and DrvBitBlt
        // read from source_point instead, covering columns 16 to 48 of the 100 available.
        RECTL dest = {10, 20, 42, 36};
        RECTL from = {0, 0, 16, 8};
        POINTL source_point = {16, 0};
        POINTL origin = {3, 400};
        // Pointers are compared, not contents, so the expected address has to come from this row's
        // own scene.
        const COLORADJUSTMENT* expected =
            c.engine_gets == adjustment::callers  ? &scene.caller_adjustment
            : c.engine_gets == adjustment::device ? &scene.page.pdev->DeviceColorAdjustment
                                                  : nullptr;
        // Every row fills the same arguments and call_blit_hook uses those its hook takes. The
        // mode is left at COLORONCOLOR.
        EXPECT_TRUE(call_blit_hook(scene, c.hook,
                                   {.pca = c.caller_passes_one ? &scene.caller_adjustment : nullptr,
                                    .dest = &dest,
                                    .source_rect = &from,
                                    .source_point = &source_point,
                                    .origin = &origin,
                                    .rop4 = c.rop4}));
        std::size_t calls = 0;
        // Other engine calls may appear in the log, so only the three services that take an
        // adjustment are counted and checked.
        for (const engine_call& call : log.calls()) {
            if (call.service == engine_service::stretch_blt ||
                call.service == engine_service::stretch_blt_rop ||
                call.service == engine_service::plg_blt) {
                ++calls;
                EXPECT_EQ(call.adjustment, expected) << call.text;
            }
        }
        // Without this count, a hook that made no such call would pass, since the loop would have
        // nothing to compare.
        EXPECT_EQ(calls, c.engine_calls) << PrintToString(log.transcript());
    }
}

} // namespace
