// Creation, completion, reset and destruction of the device instance.
#include "device/device_lifecycle.h"

#include <cstring>

#include "device/device_capabilities.h"
#include "output/job_flow.h"
#include "output/output_buffer.h"
#include "output/vector_level.h"
#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"
#include "settings/spooler_queries.h"

namespace {

// The pattern used when no dithering pattern applies (24-bit modes); nothing consults it there.
constexpr BYTE kBuiltInMatrix[64] = {
    248, 242, 200, 32,  12,  8,   72,  160, //
    224, 232, 192, 40,  16,  24,  64,  168, //
    176, 184, 144, 96,  48,  56,  104, 136, //
    92,  84,  116, 132, 220, 212, 156, 124, //
    12,  8,   76,  164, 248, 242, 204, 36,  //
    20,  28,  68,  172, 228, 236, 196, 44,  //
    52,  60,  108, 140, 180, 188, 148, 100, //
    216, 208, 152, 120, 88,  80,  112, 128, //
};

// The halftone description of the 24-bit modes: the stored defaults with a cyan Y of 0.
constexpr DEVHTINFO BuiltInHalftoneInfo() {
    DEVHTINFO info = DEFAULT_HALFTONE_INFO;
    info.ColorInfo.Cyan.Y = 0;
    return info;
}

constexpr DWORD kHalftoneBufferSizes[HALFTONE_BUFFER_COUNT] = {0, 15000, 15000, 15000, 500};
constexpr DWORD kOutputBufferSize = 0xF800;

// At most one ink bit is set, and an InkOption outside 1 to 3 sets none. MonoOption counts in the
// palette modes alone. DrawOption 2 turns tracking on just at level 0, so 2 with level 3 leaves it
// off.
DWORD RenderFlagsOf(const PRIVDEVMODE& p) {
    DWORD flags = 0;
    bool paletteMode = p.ColorMode == COLOR_MODE_1BPP || p.ColorMode == COLOR_MODE_GRAY8;
    if (paletteMode && p.MonoOption != 0) {
        flags |= RENDER_MONO_OPTION;
    }
    if (paletteMode) {
        flags |= RENDER_PALETTE_MODE;
    }
    if (p.InkOption == 1) {
        flags |= RENDER_INK_CALLER_MODE;
    } else if (p.InkOption == 2) {
        flags |= RENDER_INK_HALFTONE;
    } else if (p.InkOption == 3) {
        flags |= RENDER_INK_COLORONCOLOR;
    }
    if (p.DrawOption == 1 || (p.DrawOption == 2 && p.DrawOptionLevel == 0)) {
        flags |= RENDER_TRACK_DRAWN;
    }
    return flags;
}

// Clears the tags first, so a stale handle to the record no longer validates.
void FreePdev(PDEV* pdev) {
    // Also works on a record whose tags were never set, as when DrvEnablePDEV fails to resolve the
    // settings.
    pdev->HeadTag = 0;
    pdev->TailTag = 0;
    GlobalFree(pdev);
}

} // namespace

// First half of enabling: it turns the resolved settings into record fields and leaves the
// halftone proposals in the candidates for InitDeviceState. Settings must be filled in beforehand.
void SetupFromSettings(PDEV* pdev, DeviceCandidates* candidates) {
    const PRIVDEVMODE& p = pdev->Settings.Private;
    // Clears by field position, from PageOrientation up to PrinterName, so the tag, size and
    // settings before it survive. A field moved into this range is wiped here.
    std::memset(&pdev->PageOrientation, 0,
                offsetof(PDEV, PrinterName) - offsetof(PDEV, PageOrientation));
    std::memset(candidates, 0, sizeof(*candidates));

    pdev->PageOrientation = LONG(p.Orientation);
    ResolutionEntry resolution = GetResolution(p.ResolutionIndex);
    pdev->ResolutionX = resolution.DpiX;
    pdev->ResolutionY = resolution.DpiY;
    pdev->AspectXY = resolution.Aspect;

    // In the 24-bit modes both kinds stay 0 from the clearing above, which makes InitDeviceState
    // choose the built-in values.
    if (p.ColorMode == COLOR_MODE_1BPP || p.ColorMode == COLOR_MODE_GRAY8) {
        HalftonePatternRef first = GetFirstHalftonePattern(p.PatternIndexA);
        candidates->PatternKind = first.Kind;
        // The length depends on the kind; the rest of the array stays zero, so the full array can
        // be copied later.
        std::memcpy(candidates->Pattern, first.Bytes, HalftonePatternBytes(first.Kind));
        // Just the kind of the second pattern is kept. It decides whether the halftone description
        // and colour adjustment of the settings are used.
        candidates->SecondPatternKind = GetSecondHalftonePattern(p.PatternIndexB).Kind;
    }
    candidates->HalftoneInfo = p.HalftoneInfo;
    candidates->ColorAdjustment = p.ColorAdjustment;

    pdev->CopyCount = LONG(p.Copies);
    pdev->OutputBufferSize = kOutputBufferSize;
    if (p.ColorMode == COLOR_MODE_1BPP) {
        pdev->SurfaceMode = SURFACE_MODE_1BPP;
    } else if (p.ColorMode == COLOR_MODE_GRAY8) {
        pdev->SurfaceMode = SURFACE_MODE_GRAY8;
    } else {
        pdev->SurfaceMode = p.ColorOption == 0 ? SURFACE_MODE_RGB24 : SURFACE_MODE_BGR24;
    }
    pdev->RenderFlags = RenderFlagsOf(p);
    pdev->DitherSource = LONG(p.PatternSource);
    std::memcpy(pdev->HalftoneBufferSizes, kHalftoneBufferSizes, sizeof(kHalftoneBufferSizes));
    pdev->VectorLevel = DetectVectorLevel();
}

// Second half of enabling. It must follow SetupFromSettings, because the geometry needs
// PageOrientation and the palette needs SurfaceMode.
BOOL InitDeviceState(PDEV* pdev, LPCWSTR printerName, HANDLE printer,
                     const DeviceCandidates* candidates) {
    // Clears from PrinterName up to TailTag, so the closing tag set by the caller stays valid.
    // Job, page and band state all start at zero or null here.
    std::memset(pdev->PrinterName, 0, offsetof(PDEV, TailTag) - offsetof(PDEV, PrinterName));
    WideCopy(pdev->PrinterName, PRINTER_NAME_CHARS, printerName);
    pdev->Geometry = ComputePageGeometry(&pdev->Settings, pdev->PageOrientation);
    pdev->Plan = ComputeBandPlan(&pdev->Settings, pdev->PageOrientation);
    FillDefaultFonts(&pdev->Settings, &pdev->DefaultFont, &pdev->AnsiVarFont, &pdev->AnsiFixFont);
    pdev->Printer = printer;
    // DrvDisablePDEV frees the record through this pointer.
    pdev->SelfAllocation = pdev;
    if (!CreateDevicePalette(pdev)) {
        return FALSE;
    }
    if (candidates->PatternKind != 0) {
        pdev->HalftonePatternKind = candidates->PatternKind;
        std::memcpy(pdev->HalftonePattern, candidates->Pattern, HALFTONE_PATTERN_BYTES);
    } else {
        // Kind 3 is the 8 x 8 threshold layout, which reads 64 bytes, exactly the size of the
        // built-in matrix.
        pdev->HalftonePatternKind = 3;
        std::memcpy(pdev->HalftonePattern, kBuiltInMatrix, sizeof(kBuiltInMatrix));
    }
    if (candidates->SecondPatternKind != 0) {
        pdev->DeviceHalftoneInfo = candidates->HalftoneInfo;
        pdev->DeviceColorAdjustment = candidates->ColorAdjustment;
    } else {
        pdev->DeviceHalftoneInfo = BuiltInHalftoneInfo();
        pdev->DeviceColorAdjustment = DEFAULT_COLOR_ADJUSTMENT;
    }
    return TRUE;
}

extern "C" DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns,
                                         ULONG cjCaps, GDIINFO* pGdiInfo, ULONG cjDevInfo,
                                         DEVINFO* pdi, HDEV, LPWSTR, HANDLE hDriver) {
    WCHAR printerName[PRINTER_NAME_CHARS];
    if (!QueryPrinterInfo(hDriver, nullptr, printerName, sizeof(printerName), PRINTER_QUERY_NAME)) {
        return nullptr;
    }
    // GPTR zeroes the memory, so the tags are 0 and ValidatePdev rejects the record until they are
    // set.
    auto* pdev = static_cast<PDEV*>(GlobalAlloc(GPTR, sizeof(PDEV)));
    if (pdev == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!ResolveDevmode(&pdev->Settings, pdm, hDriver, printerName)) {
        FreePdev(pdev);
        return nullptr;
    }
    // The tags go in after the settings are resolved and before the steps that follow, so code
    // called from here on can validate the record.
    pdev->HeadTag = PDEV_TAG;
    pdev->RecordSize = sizeof(PDEV);
    pdev->SettingsPtr = &pdev->Settings;
    pdev->TailTag = PDEV_TAG;

    DeviceCandidates candidates;
    SetupFromSettings(pdev, &candidates);
    if (!InitDeviceState(pdev, printerName, hDriver, &candidates)) {
        // InitDeviceState fails just when no palette was created, so the record is the one thing
        // to release.
        FreePdev(pdev);
        return nullptr;
    }
    NotifyDeviceEvent(pdev, pdev->SettingsPtr, DEVICE_EVENT_ENABLE_PDEV);
    // Both reports come after InitDeviceState, since they copy the palette, fonts, geometry and
    // halftone description it sets.
    FillGdiInfo(pGdiInfo, cjCaps, pdev);
    FillDevInfo(pdi, cjDevInfo, pdev);
    for (ULONG i = 0; phsurfPatterns != nullptr && i < cPat; ++i) {
        phsurfPatterns[i] = nullptr; // the driver supplies no standard patterns
    }
    return reinterpret_cast<DHPDEV>(pdev);
}

extern "C" void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // Hdev is null until this call, because the engine hands over its own handle after
    // DrvEnablePDEV has returned.
    pdev->Hdev = hdev;
}

// Settings changed in the middle of a job: the old instance closes its open page and hands its
// buffered bytes to the spooler before the new one takes over.
extern "C" BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    auto* old = reinterpret_cast<PDEV*>(dhpdevOld);
    // The new instance is validated but not changed; the steps below touch the old one alone.
    if (!ValidatePdev(old) || !ValidatePdev(reinterpret_cast<PDEV*>(dhpdevNew))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (old->JobStatus & JOB_PAGE_OPEN) {
        // The page is finished before the flush, so bytes this adds to the buffer go out with the
        // rest.
        FinishPage(old);
    }
    old->JobStatus &= ~JOB_HEADER_WRITTEN;
    FlushOutputBuffer(old);
    return TRUE;
}

extern "C" void APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // The event is sent while the palette and settings are still in place.
    NotifyDeviceEvent(pdev, pdev->SettingsPtr, DEVICE_EVENT_DISABLE_PDEV);
    if (pdev->Palette != nullptr) {
        EngDeletePalette(pdev->Palette);
        pdev->Palette = nullptr;
    }
    // The pointer is taken out before the field is cleared. After FreePdev the record is gone, so
    // pdev must not be used again. The printer handle is not closed here.
    auto* self = static_cast<PDEV*>(pdev->SelfAllocation);
    pdev->SelfAllocation = nullptr;
    FreePdev(self);
}
