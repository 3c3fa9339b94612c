// The engine calls of DrvCopyBits (a copy, or a stretch of the source cut to its bitmap) and of
// two-step halftoning on the one-bit band, argument by argument, as the engine call log sees
// them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kernel/kernel_control.h"
#include "render/blit_scene.h"
#include "support/test_printer.h"

namespace {

using kt739::test::band_kind;
using kt739::test::blit_hook;
using kt739::test::blit_scene;
using kt739::test::engine_call_log;
using kt739::test::logged_blit_scene;
using kt739::test::source_kind;
namespace kernel = kt739::kernel;

using Calls = std::vector<std::string>;

// Shorthands that keep the case tables narrow. The number is the band's bits per pixel: one-bit,
// 8-bit gray and 24-bit colour. The same source and ink option can lead to different engine calls
// on each of them.
constexpr band_kind k1 = band_kind::one_bit;
constexpr band_kind k8 = band_kind::gray;
constexpr band_kind k24 = band_kind::colour;

// One call of DrvCopyBits and the one engine call it must turn into. Band, ink option and source
// kind decide between a copy and a stretch, while the rectangle and point decide how much of the
// source is left to stretch.
struct CopyBitsCase {
    const char* name;
    band_kind band;
    DWORD ink_option;
    source_kind source;
    // A stretch cuts this rectangle by as much as the source runs out. From (80, 10) in a 100 x 50
    // source only 100 - 80 = 20 columns remain, so a 40 x 20 destination at (200, 100) shrinks to
    // (200, 100, 220, 120) and the source area becomes (80, 10, 100, 30). A plain copy passes the
    // rectangle on uncut, even where it reaches past the source.
    RECTL dest;
    // An empty value means the hook gets a null pointer, which is not the same as the point (0,
    // 0): the null shows up in the logged call, and the row with ink option 2 then expects a copy
    // where a point would give a halftoned stretch.
    std::optional<POINTL> source_point;
    // The full text of the log entry, compared character by character, so a change in how the log
    // prints an argument breaks these rows as surely as a change in the driver.
    const char* engine_call;
};

// Sources are 100 x 50. The halftone origin (0, 0) is moved into the second band (its top is
// row 343) on the gray and 24-bit bands.
const CopyBitsCase kCopyBitsCases[] = {
    {"24-bit band, ink 0: a copy with the caller's own rectangle and point",
     k24,
     0,
     source_kind::colour,
     {200, 100, 240, 120},
     POINTL{80, 10},
     "EngCopyBits(band, source, clip, xlate, (200, 100, 240, 120), (80, 10))"},
    {"24-bit band, ink 1: a copy",
     k24,
     1,
     source_kind::colour,
     {5, 5, 25, 15},
     POINTL{0, 0},
     "EngCopyBits(band, source, clip, xlate, (5, 5, 25, 15), (0, 0))"},
    {"ink 2: halftoned, the source cut at its right edge",
     k24,
     2,
     source_kind::colour,
     {200, 100, 240, 120},
     POINTL{80, 10},
     "EngStretchBlt(band, source, null, clip, xlate, device adjustment, (0, -343), "
     "(200, 100, 220, 120), (80, 10, 100, 30), null, HALFTONE)"},
    {"ink 3: colour on colour, the source cut at its bottom edge",
     k8,
     3,
     source_kind::colour,
     {0, 0, 30, 20},
     POINTL{10, 40},
     "EngStretchBlt(band, source, null, clip, xlate, device adjustment, (0, -343), "
     "(0, 0, 30, 10), (10, 40, 40, 50), null, COLORONCOLOR)"},
    {"gray band, ink 0: a colour source halftoned",
     k8,
     0,
     source_kind::colour,
     {5, 5, 25, 15},
     POINTL{0, 0},
     "EngStretchBlt(band, source, null, clip, xlate, device adjustment, (0, -343), "
     "(5, 5, 25, 15), (0, 0, 20, 10), null, HALFTONE)"},
    {"gray band, ink 1: the caller's mode does not count, halftoned",
     k8,
     1,
     source_kind::colour,
     {5, 5, 25, 15},
     POINTL{0, 0},
     "EngStretchBlt(band, source, null, clip, xlate, device adjustment, (0, -343), "
     "(5, 5, 25, 15), (0, 0, 20, 10), null, HALFTONE)"},
    {"gray band, ink 0: a black-and-white source copied",
     k8,
     0,
     source_kind::white_then_black,
     {5, 5, 25, 15},
     POINTL{0, 0},
     "EngCopyBits(band, source, clip, xlate, (5, 5, 25, 15), (0, 0))"},
    {"gray band, ink 2: a black-and-white source halftoned all the same",
     k8,
     2,
     source_kind::black_then_white,
     {5, 5, 25, 15},
     POINTL{0, 0},
     "EngStretchBlt(band, source, null, clip, xlate, device adjustment, (0, -343), "
     "(5, 5, 25, 15), (0, 0, 20, 10), null, HALFTONE)"},
    {"one-bit band, ink 0: a black-and-white source copied",
     k1,
     0,
     source_kind::black_then_white,
     {5, 5, 25, 15},
     POINTL{0, 0},
     "EngCopyBits(band, source, clip, xlate, (5, 5, 25, 15), (0, 0))"},
    {"one-bit band: a gray source cut at both edges, origin (0, 0) as it is",
     k1,
     0,
     source_kind::black_then_gray,
     {5, 5, 25, 15},
     POINTL{90, 45},
     "EngStretchBlt(band, source, null, clip, xlate, device adjustment, (0, 0), "
     "(5, 5, 15, 10), (90, 45, 100, 50), null, HALFTONE)"},
    {"no source point: a copy whatever the ink option",
     k24,
     2,
     source_kind::colour,
     {5, 5, 25, 15},
     std::nullopt,
     "EngCopyBits(band, source, clip, xlate, (5, 5, 25, 15), null)"},
};

// Each row gets its own scene and log, so a transcript holds the calls of that row alone. The
// checks are EXPECTs, so a failing row does not hide the rows after it, and the trace names the
// row.
TEST(DrvCopyBits, CopiesOrStretchesTheSourceCutToItsBitmap) {
    for (const CopyBitsCase& c : kCopyBitsCases) {
        SCOPED_TRACE(c.name);
        logged_blit_scene logged(c.band, c.ink_option, c.source);
        // Bound by reference: the scene and the log stay parts of the logged object and live until
        // the end of the iteration.
        auto& [scene, log] = logged;
        // The table is const, so the hook is given pointers to local copies.
        RECTL dest = c.dest;
        // Only storage for the pointer below. When the row has no source point, the zero point
        // made here is not passed on.
        POINTL point = c.source_point.value_or(POINTL{});
        EXPECT_TRUE(
            call_blit_hook(scene, blit_hook::copy_bits,
                           {.dest = &dest, .source_point = c.source_point ? &point : nullptr}));
        // Comparing whole lists also demands that there is exactly one entry, so an extra engine
        // call before or after the expected one fails the row.
        EXPECT_EQ(log.transcript(), Calls{c.engine_call});
    }
}

// The calls around the two steps: the temporary bitmap made, associated without hooks, locked,
// and released after the steps.
Calls TwoSteps(const std::string& bitmap, const std::string& first, const std::string& second) {
    // The order matters, because the transcript is compared as a sequence. With both steps the
    // list has seven entries; when the first step fails it has six.
    Calls calls = {bitmap, "EngAssociateSurface(temporary, device, 0x0000)",
                   "EngLockSurface(temporary)", first};
    // An empty second step stands for a first step that failed. The release calls below are still
    // expected then, which is how the table checks that the temporary bitmap does not leak on that
    // path.
    if (!second.empty()) {
        calls.push_back(second);
    }
    // The surface is unlocked before it is deleted, and both come after the last use of the bitmap
    // as a source.
    calls.push_back("EngUnlockSurface(temporary)");
    calls.push_back("EngDeleteSurface(temporary)");
    return calls;
}

// Windows versions by the platform code they classify as.
const kernel::windows_version kCodeUnknown = {6, 1, 7601, VER_PLATFORM_WIN32_NT, VER_NT_SERVER};
// The fields are major version, minor version, build, platform and product type. This version and
// the unknown one both take two steps for a SRCCOPY stretch.
const kernel::windows_version kCode105 = {5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER};
// The version for which a SRCCOPY stretch through DrvStretchBltROP is expected as one direct
// halftoned call, with no temporary bitmap.
const kernel::windows_version kCode106 = {6, 0, 6002, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION};
// Paired with SRCAND in the ROP rows, to show that the platform alone does not allow the direct
// call. The BitBlt rows all use it too, and there even SRCCOPY from a gray source takes two steps.
const kernel::windows_version kCode109 = {6, 2, 9200, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION};

// One call of either hook, with everything that steers the choice between two steps, one direct
// call and the engine's own blit, and then the complete list of engine calls and the hook's
// answer.
struct TwoStepCase {
    const char* name;
    blit_hook hook;
    kernel::windows_version version;
    // With 0 here DrvBitBlt hands a gray source straight to EngBitBlt; with 1 the same call is
    // halftoned in two steps.
    DWORD mono_option;
    source_kind source;
    ROP4 rop4;
    // Its absolute size is the size of the temporary bitmap: (42, 36, 10, 20) gives 32 x 16, the
    // same as its unmirrored twin. Rows are rounded up to whole bytes, so 32 pixels take 4 bytes
    // and 33 take 5. Empty means a null pointer, for which no engine call and a FALSE answer are
    // expected.
    std::optional<RECTL> dest;
    // False in every DrvBitBlt row, where the source area comes from the source point and the
    // destination's size instead: (16, 0) and 32 x 16 give (16, 0, 48, 16). In the
    // DrvStretchBltROP rows a null rectangle is what makes the first step fail.
    bool source_rect; // DrvStretchBltROP's prclSrc (0, 0, 16, 8), else null
    // In bytes. The one row that sets it allows 1 << 20 = 1048576, while its 4000 x 4000 bitmap
    // needs 500 * 4000 = 2000000, so EngCreateBitmap is logged but nothing follows it, not even a
    // release.
    std::size_t allocation_limit;
    // An empty list is a check too: the hook must then make no engine call.
    Calls engine_calls;
    BOOL result;
};

constexpr blit_hook kRop = blit_hook::stretch_blt_rop;
constexpr blit_hook kBlt = blit_hook::bit_blt;
// Zero lifts the allocation limit rather than forbidding every allocation.
constexpr std::size_t kNoLimit = 0;

// Every case runs on the one-bit band. DrvStretchBltROP gets the caller's colour adjustment and
// the halftone origin (3, 400); DrvBitBlt gets the source point (16, 0) and the brush origin
// (3, 400).
const TwoStepCase kTwoStepCases[] = {
    {"ROP, unknown platform, SRCCOPY: two steps through a bitmap of the destination's size", kRop,
     kCodeUnknown, 1, source_kind::colour, ROP4_SRCCOPY, RECTL{10, 20, 42, 36}, true, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, caller's adjustment, (3, 400), "
              "(0, 0, 32, 16), (0, 0, 16, 8), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, caller's adjustment, (3, 400), "
              "(10, 20, 42, 36), (0, 0, 32, 16), null, HALFTONE, brush, 0xCCCC)"),
     TRUE},
    {"ROP, platform 105, SRCCOPY: two steps", kRop, kCode105, 1, source_kind::gray, ROP4_SRCCOPY,
     RECTL{10, 20, 42, 36}, true, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, caller's adjustment, (3, 400), "
              "(0, 0, 32, 16), (0, 0, 16, 8), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, caller's adjustment, (3, 400), "
              "(10, 20, 42, 36), (0, 0, 32, 16), null, HALFTONE, brush, 0xCCCC)"),
     TRUE},
    {"ROP, platform 106, SRCCOPY: one halftoned call",
     kRop,
     kCode106,
     1,
     source_kind::colour,
     ROP4_SRCCOPY,
     RECTL{10, 20, 42, 36},
     true,
     kNoLimit,
     {"EngStretchBltROP(band, source, null, clip, xlate, caller's adjustment, (3, 400), "
      "(10, 20, 42, 36), (0, 0, 16, 8), null, HALFTONE, brush, 0xCCCC)"},
     TRUE},
    {"ROP, platform 109, SRCAND: two steps, only SRCCOPY goes direct", kRop, kCode109, 1,
     source_kind::colour, ROP4_SRCAND, RECTL{10, 20, 42, 36}, true, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, caller's adjustment, (3, 400), "
              "(0, 0, 32, 16), (0, 0, 16, 8), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, caller's adjustment, (3, 400), "
              "(10, 20, 42, 36), (0, 0, 32, 16), null, HALFTONE, brush, 0x8888)"),
     TRUE},
    {"ROP, mirrored destination: the bitmap's size is absolute, the rectangle passed as given",
     kRop, kCodeUnknown, 1, source_kind::colour, ROP4_SRCCOPY, RECTL{42, 36, 10, 20}, true,
     kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, caller's adjustment, (3, 400), "
              "(0, 0, 32, 16), (0, 0, 16, 8), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, caller's adjustment, (3, 400), "
              "(42, 36, 10, 20), (0, 0, 32, 16), null, HALFTONE, brush, 0xCCCC)"),
     TRUE},
    {"ROP, 33 pixels wide: rows of 5 bytes", kRop, kCodeUnknown, 1, source_kind::colour,
     ROP4_SRCCOPY, RECTL{0, 0, 33, 5}, true, kNoLimit,
     TwoSteps("EngCreateBitmap(33 x 5, 5, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, caller's adjustment, (3, 400), "
              "(0, 0, 33, 5), (0, 0, 16, 8), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, caller's adjustment, (3, 400), "
              "(0, 0, 33, 5), (0, 0, 33, 5), null, HALFTONE, brush, 0xCCCC)"),
     TRUE},
    {"ROP, step one fails: no step two, the bitmap released", kRop, kCodeUnknown, 1,
     source_kind::colour, ROP4_SRCCOPY, RECTL{10, 20, 42, 36}, false, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, caller's adjustment, (3, 400), "
              "(0, 0, 32, 16), null, null, HALFTONE)",
              ""),
     FALSE},
    {"ROP, the bitmap cannot be allocated: nothing drawn",
     kRop,
     kCodeUnknown,
     1,
     source_kind::colour,
     ROP4_SRCCOPY,
     RECTL{0, 0, 4000, 4000},
     true,
     1 << 20,
     {"EngCreateBitmap(4000 x 4000, 500, BMF_1BPP, BMF_TOPDOWN, null)"},
     FALSE},
    {"ROP, no destination rectangle: nothing made",
     kRop,
     kCodeUnknown,
     1,
     source_kind::colour,
     ROP4_SRCCOPY,
     std::nullopt,
     true,
     kNoLimit,
     {},
     FALSE},
    {"BitBlt SRCCOPY from a gray source at (16, 0): the source area starts at column 16", kBlt,
     kCode109, 1, source_kind::gray, ROP4_SRCCOPY, RECTL{10, 20, 42, 36}, false, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, device adjustment, (0, 0), "
              "(0, 0, 32, 16), (16, 0, 48, 16), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, device adjustment, (0, 0), "
              "(10, 20, 42, 36), (0, 0, 32, 16), null, HALFTONE, brush, 0xCCCC)"),
     TRUE},
    {"BitBlt SRCPAINT from a colour source", kBlt, kCode109, 1, source_kind::colour, ROP4_SRCPAINT,
     RECTL{10, 20, 42, 36}, false, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, device adjustment, (0, 0), "
              "(0, 0, 32, 16), (16, 0, 48, 16), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, device adjustment, (0, 0), "
              "(10, 20, 42, 36), (0, 0, 32, 16), null, HALFTONE, brush, 0xEEEE)"),
     TRUE},
    {"BitBlt SRCAND, mirrored target: the size is absolute", kBlt, kCode109, 1, source_kind::gray,
     ROP4_SRCAND, RECTL{42, 36, 10, 20}, false, kNoLimit,
     TwoSteps("EngCreateBitmap(32 x 16, 4, BMF_1BPP, BMF_TOPDOWN, null)",
              "EngStretchBlt(temporary, source, null, null, xlate, device adjustment, (0, 0), "
              "(0, 0, 32, 16), (16, 0, 48, 16), null, HALFTONE)",
              "EngStretchBltROP(band, temporary, null, clip, null, device adjustment, (0, 0), "
              "(42, 36, 10, 20), (0, 0, 32, 16), null, HALFTONE, brush, 0x8888)"),
     TRUE},
    {"BitBlt with MonoOption off: the engine's blit, brush origin as received",
     kBlt,
     kCode109,
     0,
     source_kind::gray,
     ROP4_SRCCOPY,
     RECTL{10, 20, 42, 36},
     false,
     kNoLimit,
     {"EngBitBlt(band, source, null, clip, xlate, (10, 20, 42, 36), (16, 0), null, brush, "
      "(3, 400), 0xCCCC)"},
     TRUE},
    {"BitBlt of a one-bit source: the engine's blit",
     kBlt,
     kCode109,
     1,
     source_kind::black_then_white,
     ROP4_SRCCOPY,
     RECTL{10, 20, 42, 36},
     false,
     kNoLimit,
     {"EngBitBlt(band, source, null, clip, xlate, (10, 20, 42, 36), (16, 0), null, brush, "
      "(3, 400), 0xCCCC)"},
     TRUE},
    {"BitBlt SRCINVERT: the engine's blit",
     kBlt,
     kCode109,
     1,
     source_kind::gray,
     0x6666,
     RECTL{10, 20, 42, 36},
     false,
     kNoLimit,
     {"EngBitBlt(band, source, null, clip, xlate, (10, 20, 42, 36), (16, 0), null, brush, "
      "(3, 400), 0x6666)"},
     TRUE},
    {"BitBlt without a target rectangle: nothing made",
     kBlt,
     kCode109,
     1,
     source_kind::gray,
     ROP4_SRCCOPY,
     std::nullopt,
     false,
     kNoLimit,
     {},
     FALSE},
};

// Both hooks run through the same loop with the same set of arguments. The log lives in an inner
// block, so it covers the hook call and not the building or the teardown of the scene.
TEST(TwoStepHalftoning, MakesItsBitmapAndBothStepsWithTheseArguments) {
    for (const TwoStepCase& c : kTwoStepCases) {
        SCOPED_TRACE(c.name);
        // Declared before the scene, so the version is in place while the scene is built and is
        // destroyed only after it.
        kt739::test::windows_version_scope version(c.version);
        blit_scene scene(band_kind::one_bit, 0, c.source, c.mono_option);
        RECTL dest = c.dest.value_or(RECTL{});
        RECTL from = {0, 0, 16, 8};
        // Given to both hooks in every row. The expected calls show it only for DrvBitBlt; the
        // stretch rows take their source area from the rectangle.
        POINTL source_point = {16, 0};
        // Deliberately not (0, 0), so the log tells apart the calls that pass the caller's origin
        // on (the ROP steps and the plain EngBitBlt) from the BitBlt steps, which use (0, 0).
        POINTL origin = {3, 400};
        // Kept outside the block so that the answer can be checked once the log is gone.
        BOOL result;
        {
            engine_call_log log;
            scene.name_in(log);
            // Set only now, after the scene and the log exist, so that the limit bears on the
            // hook's allocations and not on the test's own setup.
            kernel::fail_allocations_larger_than(c.allocation_limit);
            result = call_blit_hook(scene, c.hook,
                                    {.pca = &scene.caller_adjustment,
                                     .dest = c.dest ? &dest : nullptr,
                                     .source_rect = c.source_rect ? &from : nullptr,
                                     .source_point = &source_point,
                                     .origin = &origin,
                                     .rop4 = c.rop4});
            // Lifted before the comparison and before the next row, whose scene would otherwise be
            // built under this row's limit.
            kernel::fail_allocations_larger_than(0);
            EXPECT_EQ(log.transcript(), c.engine_calls);
        }
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
