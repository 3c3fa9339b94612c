// The hooked device surface, the band bitmap the engine draws into, and the buffers of a job.
#include "surface/band_surface.h"

#include <cstdint>
#include <cstring>

#include "color/dithering.h"
#include "output/halftone.h"
#include "settings/spooler_queries.h"

namespace {

// Every drawing call reaches the driver except panning and synchronization.
constexpr FLONG kSurfaceHooks =
    HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
    HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_STRETCHBLTROP |
    HOOK_TRANSPARENTBLT | HOOK_ALPHABLEND | HOOK_GRADIENTFILL;
// Pins the combined value, so a changed hook list or hook constant stops the build.
static_assert(kSurfaceHooks == 0x3A5FF);

// Entries, not bytes; BuildSurfaces records the same number as the capacity.
constexpr DWORD kInitialDrawnRects = 128;
// 64 KiB; each region of the work area is a multiple of it.
constexpr DWORD kWorkAreaUnit = 0x10000;

ULONG BitmapFormat(const PDEV* pdev) {
    return pdev->SurfaceMode == SURFACE_MODE_1BPP    ? BMF_1BPP
           : pdev->SurfaceMode == SURFACE_MODE_GRAY8 ? BMF_8BPP
                                                     : BMF_24BPP;
}

// The lock must be released before the bitmap it refers to is deleted. Clearing both fields makes
// a repeated call harmless.
void ReleaseBandBitmap(PDEV* pdev) {
    if (pdev->BandSurfObj != nullptr) {
        EngUnlockSurface(pdev->BandSurfObj);
        pdev->BandSurfObj = nullptr;
    }
    if (pdev->BandBitmap != nullptr) {
        EngDeleteSurface(pdev->BandBitmap);
        pdev->BandBitmap = nullptr;
    }
}

// Tries band counts from the plan's first to its last; the first that yields a device surface
// wins. Answers the surface and the count used.
HSURF CreateSurfaceForSomeBandCount(PDEV* pdev, LONG* bandsUsed) {
    // Capped because BuildBandPlan fills at most MAX_BANDS entries.
    LONG last = pdev->Plan.MaxBands < MAX_BANDS ? pdev->Plan.MaxBands : MAX_BANDS;
    LONG first = pdev->Plan.InitialBands < 1 ? 1 : pdev->Plan.InitialBands;
    // If the first count exceeds the cap, only the cap is tried. A cap of 0 leads to a plan that
    // BuildBandPlan refuses.
    if (first > last) {
        first = last;
    }
    // More bands mean a smaller bitmap, so a later try can succeed where memory was short. After
    // success pdev->Band and the band table describe the winning count.
    for (LONG n = first; n <= last; ++n) {
        if (!BuildBandPlan(pdev, n)) {
            continue;
        }
        SIZEL size = {pdev->Band.BandWidth, pdev->Band.BandHeight};
        HSURF surface = CreateBandSurface(pdev, size, pdev->Band.BandStride);
        if (surface != nullptr) {
            *bandsUsed = n;
            return surface;
        }
        // A failed attempt can leave a bitmap or a lock behind; the next attempt would overwrite
        // the handles and leak them.
        ReleaseBandBitmap(pdev);
    }
    return nullptr;
}

// The surface is stored in pdev only at the very end, so each earlier failure deletes it here. The
// band bitmap and the rectangle list already hang on pdev and are left to FreeSurfaceResources.
BOOL BuildSurfaces(PDEV* pdev) {
    LONG bands = 0;
    HSURF surface = CreateSurfaceForSomeBandCount(pdev, &bands);
    if (pdev->RenderFlags & RENDER_TRACK_DRAWN) {
        pdev->DrawnRects =
            static_cast<DRAWNRECT*>(GlobalAlloc(GPTR, kInitialDrawnRects * sizeof(DRAWNRECT)));
        if (pdev->DrawnRects == nullptr) {
            if (surface != nullptr) {
                EngDeleteSurface(surface);
            }
            return FALSE;
        }
        pdev->DrawnRectCapacity = kInitialDrawnRects;
        pdev->DrawnRectCount = 0;
    }
    if (surface == nullptr) {
        return FALSE;
    }
    // Ties the surface to the device and names the drawing calls that GDI is to route to the
    // driver.
    if (!EngAssociateSurface(surface, pdev->Hdev, kSurfaceHooks)) {
        EngDeleteSurface(surface);
        return FALSE;
    }
    pdev->Banding = FALSE;
    // One band holds the whole page. With more, GDI has to be told that the surface is banded.
    if (bands != 1) {
        if (!EngMarkBandingSurface(surface)) {
            EngDeleteSurface(surface);
            return FALSE;
        }
        pdev->Banding = TRUE;
    }
    pdev->BandStrideBytes = pdev->Band.BandStride;
    pdev->BandBits = nullptr;
    pdev->DeviceSurface = surface;
    return TRUE;
}

// One allocation carved into the dither table, two spare regions and the output buffer.
BOOL BuildWorkArea(PDEV* pdev) {
    // Adds 1024 bytes and rounds up to whole units: an output size of 100000 becomes 101024 and
    // then 131072.
    DWORD outputRegion =
        (pdev->OutputBufferSize + 1024 + kWorkAreaUnit - 1) / kWorkAreaUnit * kWorkAreaUnit;
    // The two arrays run in parallel: entry i of sizes belongs to the buffer number in entry i of
    // order. The first three regions take six units together.
    const int order[] = {DITHER_TABLE_BUFFER, 8, 9, OUTPUT_BUFFER_INDEX};
    const DWORD sizes[] = {kWorkAreaUnit, kWorkAreaUnit, 4 * kWorkAreaUnit, outputRegion};
    SIZE_T total = 0;
    for (DWORD size : sizes) {
        total += size;
    }
    auto* area = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
    if (area == nullptr) {
        return FALSE;
    }
    // Only this base address may be freed; the WorkBuffers entries point inside the block.
    pdev->WorkArea = area;
    for (int i = 0; i < 4; ++i) {
        pdev->WorkBuffers[order[i]] = area;
        pdev->WorkBufferSizes[order[i]] = sizes[i];
        area += sizes[i];
    }
    // The capacity is the configured size, not the region's, which leaves at least 1024 bytes of
    // slack behind it.
    pdev->OutputCapacity = pdev->OutputBufferSize;
    pdev->OutputPending = 0;
    BYTE* table = pdev->WorkBuffers[DITHER_TABLE_BUFFER];
    // One pattern for each gray level, at gray * DITHER_PATTERN_BYTES. The table fits its 64 KiB
    // region as long as a pattern takes no more than 256 bytes. HalftonePattern and its kind must
    // be set before this runs.
    for (ULONG gray = 0; gray < 256; ++gray) {
        BuildDitherPattern(table + gray * DITHER_PATTERN_BYTES, gray, pdev->HalftonePattern,
                           pdev->HalftonePatternKind);
    }
    return TRUE;
}

// Serves both teardown and the rollback of a partly finished allocation; null entries are skipped
// and lengths reset.
void FreeHalftoneBuffers(PDEV* pdev) {
    for (int i = 0; i < HALFTONE_BUFFER_COUNT; ++i) {
        if (pdev->HalftoneBuffers[i] != nullptr) {
            GlobalFree(pdev->HalftoneBuffers[i]);
            pdev->HalftoneBuffers[i] = nullptr;
        }
        pdev->HalftoneBufferLengths[i] = 0;
    }
}

// The gray row holds a 32-bit value a pixel and afterwards the compressed row; the packed row a
// bit a pixel. Both grow past their configured sizes when the band has longer rows, which a
// stored custom paper size can ask for: a quarter-turned strip reads rows down the bitmap, so
// the longest row is the band's larger side.
std::uint64_t HalftoneBufferNeed(const PDEV* pdev, int index) {
    std::uint64_t configured = pdev->HalftoneBufferSizes[index];
    // A configured size of 0 means that the buffer is not wanted, whatever the band's size.
    if (configured == 0) {
        return 0;
    }
    LONG side =
        pdev->Band.BandWidth > pdev->Band.BandHeight ? pdev->Band.BandWidth : pdev->Band.BandHeight;
    std::uint64_t pixels = side > 0 ? std::uint64_t(side) : 0;
    std::uint64_t packed = (pixels + 7) / 8;
    // For a longest row of 1200 pixels the gray row needs 4800 bytes and the packed row 150.
    std::uint64_t need = index == GRAY_ROW_BUFFER     ? pixels * sizeof(LONG)
                         : index == PACKED_ROW_BUFFER ? packed
                                                      : 0;
    // Room for a compressed row that comes out longer than its input: 150 packed bytes need 150 +
    // 75 + 1 = 226, well below the 4800 of the values.
    if (index == GRAY_ROW_BUFFER && packed + packed / 2 + 1 > need) {
        need = packed + packed / 2 + 1;
    }
    return need > configured ? need : configured;
}

BOOL AllocHalftoneBuffers(PDEV* pdev) {
    for (int i = 0; i < HALFTONE_BUFFER_COUNT; ++i) {
        std::uint64_t need = HalftoneBufferNeed(pdev, i);
        // Checked in 64 bits before the narrowing to DWORD, which would otherwise cut a large need
        // to a small size.
        if (need > 0x7FFFFFFF) {
            FreeHalftoneBuffers(pdev);
            return FALSE;
        }
        DWORD size = DWORD(need);
        // Buffers from an earlier call are kept, so enabling the surface again does not leak them.
        if (pdev->HalftoneBuffers[i] != nullptr || size == 0) {
            continue;
        }
        pdev->HalftoneBuffers[i] = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
        if (pdev->HalftoneBuffers[i] == nullptr) {
            FreeHalftoneBuffers(pdev);
            return FALSE;
        }
        pdev->HalftoneBufferLengths[i] = size;
    }
    return TRUE;
}

} // namespace

// Makes two surfaces: a bitmap that holds the band's pixels and a device surface of the same size
// and format, which is returned. On failure the bitmap may still be set in pdev, and the caller
// must release it.
HSURF CreateBandSurface(PDEV* pdev, SIZEL size, LONG stride) {
    ULONG format = BitmapFormat(pdev);
    // The null bits pointer lets GDI allocate the pixels; top-down order puts the first scan line
    // at the lowest address.
    pdev->BandBitmap =
        reinterpret_cast<HSURF>(EngCreateBitmap(size, stride, format, BMF_TOPDOWN, nullptr));
    if (pdev->BandBitmap == nullptr) {
        return nullptr;
    }
    // No hooks for the bitmap: GDI draws into it itself, so drawing passed on by the driver does
    // not come back to it.
    if (!EngAssociateSurface(pdev->BandBitmap, pdev->Hdev, 0)) {
        EngDeleteSurface(pdev->BandBitmap);
        pdev->BandBitmap = nullptr;
        return nullptr;
    }
    pdev->BandSurfObj = EngLockSurface(pdev->BandBitmap);
    if (pdev->BandSurfObj == nullptr) {
        return nullptr;
    }
    // The PDEV pointer becomes the surface's device handle, so it has to outlive the surface.
    return EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, format);
}

// Undoes whatever part of the setup exists, which makes it fit for a half-built state as well as
// for normal disabling. Each handle is cleared once released, so a second call finds nothing to
// do.
void FreeSurfaceResources(PDEV* pdev) {
    if (pdev->DeviceSurface != nullptr) {
        EngDeleteSurface(pdev->DeviceSurface);
        pdev->DeviceSurface = nullptr;
    }
    ReleaseBandBitmap(pdev);
    if ((pdev->RenderFlags & RENDER_TRACK_DRAWN) && pdev->DrawnRects != nullptr) {
        GlobalFree(pdev->DrawnRects);
    }
    pdev->DrawnRects = nullptr;
    pdev->DrawnRectCount = 0;
    pdev->DrawnRectCapacity = 0;
    if (pdev->WorkArea != nullptr) {
        GlobalFree(pdev->WorkArea);
        pdev->WorkArea = nullptr;
    }
    // These entries pointed into the work area that has just been freed.
    std::memset(pdev->WorkBuffers, 0, sizeof(pdev->WorkBuffers));
    std::memset(pdev->WorkBufferSizes, 0, sizeof(pdev->WorkBufferSizes));
    pdev->OutputCapacity = 0;
    pdev->OutputPending = 0;
    FreeHalftoneBuffers(pdev);
}

// Prepares the band for new drawing: the bitmap goes white and the list of drawn rectangles is
// emptied. A null surface ends at the validation of the PDEV.
void EraseBand(SURFOBJ* pso) {
    auto* pdev = pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!ValidatePdev(pdev)) {
        return;
    }
    if (pdev->BandSurfObj != nullptr) {
        // White: the palette's 0xFFFFFF in one-bit mode, the top of the gray ramp in eight-bit.
        ULONG white = pdev->SurfaceMode == SURFACE_MODE_1BPP    ? 1
                      : pdev->SurfaceMode == SURFACE_MODE_GRAY8 ? 0xFF
                                                                : 0xFFFFFFFF;
        EngEraseSurface(pdev->BandSurfObj, &pdev->Band.EraseRect, white);
    }
    if ((pdev->RenderFlags & RENDER_TRACK_DRAWN) && pdev->DrawnRects != nullptr) {
        // The allocation and its capacity are kept for the next band.
        std::memset(pdev->DrawnRects, 0, pdev->DrawnRectCapacity * sizeof(DRAWNRECT));
        pdev->DrawnRectCount = 0;
    }
}

// Builds in the order surfaces, work area, halftone buffers. The last step must follow the first,
// because its sizes come from the band geometry. Parts that already exist are reused, so a
// repeated call returns the same surface.
extern "C" HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BOOL built = TRUE;
    if (pdev->DeviceSurface == nullptr) {
        built = BuildSurfaces(pdev);
    }
    if (built && pdev->WorkArea == nullptr) {
        built = BuildWorkArea(pdev);
    }
    if (built) {
        built = AllocHalftoneBuffers(pdev);
    }
    if (!built) {
        // Any failure releases everything, including parts left from an earlier successful call.
        FreeSurfaceResources(pdev);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Sent only once all resources are in place.
    NotifyDeviceEvent(pdev, pdev->SettingsPtr, DEVICE_EVENT_ENABLE_SURFACE);
    return pdev->DeviceSurface;
}

extern "C" void APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    FreeSurfaceResources(pdev);
    // Sent after the release, so DeviceSurface and the buffers are already null when the event
    // goes out.
    NotifyDeviceEvent(pdev, pdev->SettingsPtr, DEVICE_EVENT_DISABLE_SURFACE);
}
