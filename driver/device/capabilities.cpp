// The device's fonts, palette, GDIINFO and DEVINFO as reported to the engine.
#include <cstring>

#include "color/dithering.h"
#include "device/device_capabilities.h"
#include "settings/settings_tables.h"
#include "settings/spooler_queries.h"

namespace {

// These bits match what the dithering hooks accept. GCAPS_DITHERONREALIZE lets the engine skip
// DrvDitherColor and call DrvRealizeBrush with RB_DITHERCOLOR and the colour in iHatch, the one
// form that hook realizes.
constexpr FLONG kPaletteModeCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                                   GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_OPAQUERECT |
                                   GCAPS_MONO_DITHER | GCAPS_DITHERONREALIZE | GCAPS_FORCEDITHER;
constexpr FLONG kMonoOptionCaps = GCAPS_ARBRUSHOPAQUE | GCAPS_ARBRUSHTEXT;
constexpr FLONG kColorModeCaps = GCAPS_DONTJOURNAL | GCAPS_HALFTONE;
constexpr FLONG kNewerPlatformCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
// The two asserts pin the exact masks, so a flag added or dropped by mistake stops the build.
// GCAPS_DONTJOURNAL is not in them because FillDevInfo adds it on its own.
static_assert(kPaletteModeCaps == 0x00A0053D);
static_assert((kPaletteModeCaps | kMonoOptionCaps) == 0x10A0853D);

// Zeroing the record first leaves width, escapement, italic and the other unset fields at their
// default of 0. A negative height asks for that character height rather than cell height.
void FillFont(LOGFONTW* font, LONG height, BYTE charSet, BYTE pitchAndFamily, LPCWSTR face) {
    std::memset(font, 0, sizeof(*font));
    font->lfHeight = height;
    font->lfWeight = 400;
    font->lfCharSet = charSet;
    font->lfOutPrecision = 2;
    font->lfClipPrecision = 1;
    font->lfPitchAndFamily = pitchAndFamily;
    WideCopy(font->lfFaceName, LF_FACESIZE, face);
}

// Copies the record to the caller's buffer as far as both go; zeros behind it.
void CopyLimited(void* buffer, ULONG size, const void* record, SIZE_T recordSize) {
    // A null buffer is skipped, so a caller that wants no record may pass null with any size.
    if (buffer == nullptr) {
        return;
    }
    std::memset(buffer, 0, size);
    std::memcpy(buffer, record, size < recordSize ? size : recordSize);
}

// Relies on the numeric order of the surface modes: 0 and 1 use a palette, 2 and 3 are 24-bit. A
// new mode must keep to that split.
bool PaletteMode(const PDEV* pdev) {
    return pdev->SurfaceMode < SURFACE_MODE_RGB24;
}

} // namespace

void FillDefaultFonts(const DRVDEVMODE* settings, LOGFONTW* defaultFont, LOGFONTW* ansiVarFont,
                      LOGFONTW* ansiFixFont) {
    // Ten points at the horizontal resolution, rounded up.
    DWORD dpi = GetResolution(settings->Private.ResolutionIndex).DpiX;
    // Adding 71 before dividing by 72 rounds up: 300 dpi gives 3071 / 72 = 42, where the exact
    // value is 41.67. The result is stored as -42, a character height.
    LONG height = -LONG((dpi * 10 + 71) / 72);
    FillFont(defaultFont, height, SHIFTJIS_CHARSET, FF_ROMAN | FIXED_PITCH,
             u"\uFF2D\uFF33 \u660E\u671D");
    FillFont(ansiVarFont, height, ANSI_CHARSET, FF_SWISS | VARIABLE_PITCH, u"Helvetica");
    FillFont(ansiFixFont, height, ANSI_CHARSET, FF_MODERN | FIXED_PITCH, u"Courier");
}

// Needs SurfaceMode to be set already. It leaves the entry count and the handle in the record,
// where FillGdiInfo and FillDevInfo read them.
BOOL CreateDevicePalette(PDEV* pdev) {
    ULONG mode = PAL_INDEXED;
    switch (pdev->SurfaceMode) {
    case SURFACE_MODE_1BPP:
        pdev->PaletteColorCount = 2;
        // Index 0 is black and 1 is white, the same meaning the bits of a dither pattern have, so
        // patterns need no translation.
        pdev->PaletteEntries[0] = 0x000000;
        pdev->PaletteEntries[1] = 0xFFFFFF;
        break;
    case SURFACE_MODE_GRAY8:
        pdev->PaletteColorCount = 256;
        for (DWORD i = 0; i < 256; ++i) {
            // Makes each index equal to its gray level, for example 128 becomes 0x808080.
            // DrvDitherColor depends on this when it returns the gray level itself as the palette
            // index.
            pdev->PaletteEntries[i] = i * 0x010101;
        }
        break;
    default:
        // The 24-bit modes have no entries, so a count of 0 and a null table go to the engine, and
        // the mode alone tells it the byte order.
        pdev->PaletteColorCount = 0;
        mode = pdev->SurfaceMode == SURFACE_MODE_RGB24 ? PAL_RGB : PAL_BGR;
        break;
    }
    // The record owns this handle until DrvDisablePDEV deletes it.
    pdev->Palette =
        EngCreatePalette(mode, pdev->PaletteColorCount,
                         pdev->PaletteColorCount ? pdev->PaletteEntries : nullptr, 0, 0, 0);
    return pdev->Palette != nullptr;
}

// Reads the geometry, palette count and halftone description, so InitDeviceState must have
// succeeded first. The record is built whole in a local and then cut to the caller's size.
void FillGdiInfo(void* buffer, ULONG size, const PDEV* pdev) {
    const PageGeometry& g = pdev->Geometry;
    bool portrait = pdev->PageOrientation == DMORIENT_PORTRAIT;
    GDIINFO info;
    std::memset(&info, 0, sizeof(info));
    info.ulVersion = 0x400;
    info.ulTechnology = DT_RASPRINTER;
    // The geometry is in 0.1 mm and the engine expects millimetres; the fraction is dropped, so
    // 856 becomes 85.
    info.ulHorzSize = ULONG(g.PrintableWidth / 10);
    info.ulVertSize = ULONG(g.PrintableHeight / 10);
    info.ulHorzRes = ULONG(g.PrintableWidthDots);
    info.ulVertRes = ULONG(g.PrintableHeightDots);
    static constexpr ULONG kBitsPerPixel[4] = {1, 8, 24, 24};
    static constexpr ULONG kHalftoneFormat[4] = {HT_FORMAT_1BPP, HT_FORMAT_8BPP, HT_FORMAT_24BPP,
                                                 HT_FORMAT_24BPP};
    // The mask keeps the index inside the four-entry tables.
    info.cBitsPixel = kBitsPerPixel[pdev->SurfaceMode & 3];
    info.cPlanes = 1;
    info.ulNumColors = PaletteMode(pdev) ? pdev->PaletteColorCount : 0xFFFFFF;
    // The resolutions swap in landscape just as ComputePageGeometry swaps them for the dot sizes;
    // if the two disagreed, the reported size in dots and in millimetres would no longer match.
    info.ulLogPixelsX = portrait ? pdev->ResolutionX : pdev->ResolutionY;
    info.ulLogPixelsY = portrait ? pdev->ResolutionY : pdev->ResolutionX;
    info.ulAspectX = info.ulLogPixelsX;
    info.ulAspectY = info.ulLogPixelsY;
    info.ulAspectXY = pdev->AspectXY;
    info.xStyleStep = 1;
    info.yStyleStep = 1;
    info.denStyleStep = LONG(info.ulLogPixelsX / 50);
    info.ptlPhysOffset = {g.PrintableOffsetX, g.PrintableOffsetY};
    info.szlPhysSize = {g.PaperWidthDots, g.PaperHeightDots};
    info.ulNumPalReg = PaletteMode(pdev) ? pdev->PaletteColorCount : 0;
    info.ciDevice = pdev->DeviceHalftoneInfo.ColorInfo;
    info.ulDevicePelsDPI = pdev->DeviceHalftoneInfo.DevPelsDPI;
    info.ulPrimaryOrder = 0;
    info.ulHTPatternSize = pdev->DeviceHalftoneInfo.HTPatternSize;
    info.ulHTOutputFormat = kHalftoneFormat[pdev->SurfaceMode & 3];
    info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    CopyLimited(buffer, size, &info, sizeof(info));
}

void FillDevInfo(void* buffer, ULONG size, const PDEV* pdev) {
    DEVINFO info;
    std::memset(&info, 0, sizeof(info));
    if (PaletteMode(pdev)) {
        info.flGraphicsCaps = kPaletteModeCaps | GCAPS_DONTJOURNAL;
        if (pdev->RenderFlags & RENDER_MONO_OPTION) {
            info.flGraphicsCaps |= kMonoOptionCaps;
        }
        // With this source DrvDitherColor answers DCR_HALTONE and leaves the work to the engine,
        // so dithering inside DrvRealizeBrush is not offered.
        if (pdev->DitherSource == 2) {
            info.flGraphicsCaps &= ~GCAPS_DITHERONREALIZE;
        }
        info.iDitherFormat = pdev->SurfaceMode == SURFACE_MODE_1BPP ? BMF_1BPP : BMF_8BPP;
        // The cell must match what DrvDitherColor writes: sixteen 32-bit rows for one bit per
        // pixel, or a single index for eight. For other kinds the size stays 0 and that hook
        // returns DCR_SOLID.
        if (IsDitherKind(pdev->HalftonePatternKind)) {
            info.cxDither = pdev->SurfaceMode == SURFACE_MODE_1BPP ? 32 : 1;
            info.cyDither = pdev->SurfaceMode == SURFACE_MODE_1BPP ? 16 : 1;
        }
    } else {
        info.flGraphicsCaps = kColorModeCaps;
        if (GetPlatformCode() >= PLATFORM_CODE_NEWER) {
            info.flGraphicsCaps |= kNewerPlatformCaps;
        }
        info.iDitherFormat = BMF_24BPP;
    }
    info.lfDefaultFont = pdev->DefaultFont;
    info.lfAnsiVarFont = pdev->AnsiVarFont;
    info.lfAnsiFixFont = pdev->AnsiFixFont;
    info.cFonts = 0;
    info.hpalDefault = pdev->Palette;
    info.flGraphicsCaps2 = 0;
    CopyLimited(buffer, size, &info, sizeof(info));
}
