// The device instance record: one per enabled device context, owner of all its state.
#pragma once

#include "color/realized_brush.h"
#include "device/device_records.h"
#include "host/host.h"
#include "render/drawn_rect.h"
#include "settings/drvdevmode.h"
#include "settings/print_proc_caps.h"
#include "surface/band_records.h"

constexpr WORD PDEV_TAG = 0x8A04;
constexpr int PRINTER_NAME_CHARS = 260;
constexpr int WORK_BUFFER_COUNT = 11;
constexpr int HALFTONE_BUFFER_COUNT = 5;
constexpr int HALFTONE_PATTERN_BYTES = 1024;

// SurfaceMode, the band bitmap's pixel format. The two 24-bit modes differ only in the palette
// the device reports, so every mode from SURFACE_MODE_RGB24 on has 24 bits per pixel.
constexpr DWORD SURFACE_MODE_1BPP = 0;
constexpr DWORD SURFACE_MODE_GRAY8 = 1;
constexpr DWORD SURFACE_MODE_RGB24 = 2;
constexpr DWORD SURFACE_MODE_BGR24 = 3;

// RenderFlags bits, fixed when the instance is enabled.
constexpr DWORD RENDER_MONO_OPTION = 0x1;
constexpr DWORD RENDER_PALETTE_MODE = 0x10;
constexpr DWORD RENDER_INK_CALLER_MODE = 0x20;
constexpr DWORD RENDER_TRACK_DRAWN = 0x400;
constexpr DWORD RENDER_INK_HALFTONE = 0x40000;
constexpr DWORD RENDER_INK_COLORONCOLOR = 0x80000;

// JobStatus bits.
constexpr DWORD JOB_HEADER_WRITTEN = 0x1;
constexpr DWORD JOB_PAGE_OPEN = 0x2;
constexpr DWORD JOB_DATA_ACCEPTED = 0x4;
constexpr DWORD JOB_WRITE_FAILED = 0x8;
constexpr DWORD JOB_TRAILER_WRITTEN = 0x10;

struct PDEV {
    // Identity.
    WORD HeadTag;
    DWORD RecordSize;
    DRVDEVMODE Settings;
    DRVDEVMODE* SettingsPtr;

    // Values copied from the settings at enable.
    LONG PageOrientation;
    DWORD ResolutionX;
    DWORD ResolutionY;
    DWORD AspectXY;
    LONG CopyCount;
    DWORD OutputBufferSize;
    DWORD SurfaceMode;
    DWORD RenderFlags;
    LONG DitherSource;
    DWORD HalftoneBufferSizes[HALFTONE_BUFFER_COUNT];
    DWORD VectorLevel; // the processor's, for the encoder's row loops

    // Printer and engine handles, capabilities.
    WCHAR PrinterName[PRINTER_NAME_CHARS];
    PageGeometry Geometry;
    BandPlan Plan;
    LOGFONTW DefaultFont;
    LOGFONTW AnsiVarFont;
    LOGFONTW AnsiFixFont;
    HANDLE Printer;
    HDEV Hdev;
    HPALETTE Palette;
    HSURF DeviceSurface;
    void* SelfAllocation;
    DWORD PaletteColorCount;
    DWORD PaletteEntries[256];

    // Job, page and band state.
    LONG PageNumber;
    BandGeometry Band;
    BANDINFO Bands[BAND_TABLE_ENTRIES];
    LONG BandCount;
    LONG BandIndex;
    POINTL BandOrigin;
    BOOL Banding;
    void* WorkArea;
    BYTE* WorkBuffers[WORK_BUFFER_COUNT];
    DWORD WorkBufferSizes[WORK_BUFFER_COUNT];
    DWORD OutputCapacity;
    DWORD OutputPending;
    DWORD JobStatus;
    BYTE* HalftoneBuffers[HALFTONE_BUFFER_COUNT];
    DWORD HalftoneBufferLengths[HALFTONE_BUFFER_COUNT];
    BYTE* BandBits;
    LONG BandStrideBytes;
    LONG HalftonePatternKind;
    BYTE HalftonePattern[HALFTONE_PATTERN_BYTES];
    DEVHTINFO DeviceHalftoneInfo;
    COLORADJUSTMENT DeviceColorAdjustment;
    DRAWNRECT* DrawnRects;
    DWORD DrawnRectCount;
    DWORD DrawnRectCapacity;
    SURFOBJ* BandSurfObj;
    HSURF BandBitmap;
    LONG RowPixels;
    LONG* GrayRow;
    LONG RowBytes;
    BYTE* PackedRow;
    DWORD RowCounter;
    PRINTPROCCAPS PrintProcCaps;
    WORD ProcessorMismatch;

    // Identity, end.
    WORD TailTag;
};

// Whether a pointer names a live device instance; reads only the tags and the size.
BOOL ValidatePdev(const PDEV* pdev);
