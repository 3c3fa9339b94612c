// The raster encoder: every drawn rectangle of a band becomes one placed raster block.
#include "output/encode_band.h"

#include <cstddef>
#include <cstdint>

#include "color/gray_level.h"
#include "output/halftone.h"
#include "output/output_buffer.h"
#include "output/printer_commands.h"
#include "output/row_kernels.h"
#include "settings/settings_tables.h"

namespace {

struct Rect {
    LONG Left, Top, Right, Bottom; // inclusive
};

// Where the band bitmap's pixels lie and how a mapped rectangle's pixels are found in it.
struct BandPixels {
    const BYTE* Bits;
    LONG Stride;
    LONG Width;  // pixels per row of the bitmap
    LONG Height; // rows of the bitmap
    DWORD Mode;
    LONG Layout;
    LONG PageWidth; // W and H of the layout mapping
    LONG PageHeight;
};

// A stored rectangle turned into the printer's upright frame: strips of landscape one-bit and
// eight-bit pages are stored a quarter turn from it.
Rect MapRect(const BandPixels& band, const DRAWNRECT& r) {
    const LONG w = band.PageWidth;
    const LONG h = band.PageHeight;
    switch (band.Layout) {
    case BAND_LAYOUT_VERTICAL_RIGHT:
        return {r.top, w - 1 - r.right, r.bottom, w - 1 - r.left};
    case BAND_LAYOUT_VERTICAL_LEFT:
        return {h - 1 - r.bottom, r.left, h - 1 - r.top, r.right};
    default:
        return {r.left, r.top, r.right, r.bottom};
    }
}

// The bitmap pixel behind mapped pixel (x, y): the same quarter turn read backwards.
void BitmapPixelOf(const BandPixels& band, LONG x, LONG y, LONG* column, LONG* row) {
    switch (band.Layout) {
    case BAND_LAYOUT_VERTICAL_RIGHT:
        *column = band.PageWidth - 1 - y;
        *row = x;
        return;
    case BAND_LAYOUT_VERTICAL_LEFT:
        *column = y;
        *row = band.PageHeight - 1 - x;
        return;
    default:
        *column = x;
        *row = y;
        return;
    }
}

bool InsideBitmap(const BandPixels& band, const Rect& mapped) {
    LONG c0, r0, c1, r1;
    BitmapPixelOf(band, mapped.Left, mapped.Top, &c0, &r0);
    BitmapPixelOf(band, mapped.Right, mapped.Bottom, &c1, &r1);
    auto inside = [&](LONG c, LONG r) {
        return c >= 0 && r >= 0 && c < band.Width && r < band.Height;
    };
    return mapped.Left <= mapped.Right && mapped.Top <= mapped.Bottom && inside(c0, r0) &&
           inside(c1, r1);
}

// One-bit pixels are palette indices: 1 is white, 0 black.
LONG GrayOfBit(const BYTE* row, LONG column) {
    return (row[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0;
}

// A row of one-bit pixels as grays, a whole byte at a time once the column is byte-aligned.
void FillGrayFromBits(const BYTE* line, LONG left, LONG count, LONG* gray) {
    LONG i = 0;
    for (; i < count && ((left + i) & 7) != 0; ++i) {
        gray[i] = GrayOfBit(line, left + i);
    }
    for (; i + 8 <= count; i += 8) {
        const ULONG bits = line[(left + i) >> 3];
        for (int k = 0; k < 8; ++k) {
            gray[i + k] = -LONG((bits >> (7 - k)) & 1) & 255;
        }
    }
    for (; i < count; ++i) {
        gray[i] = GrayOfBit(line, left + i);
    }
}

LONG GrayAt(const BandPixels& band, LONG column, LONG row) {
    const BYTE* line = band.Bits + std::ptrdiff_t(row) * band.Stride;
    switch (band.Mode) {
    case SURFACE_MODE_1BPP:
        return GrayOfBit(line, column);
    case SURFACE_MODE_GRAY8:
        return line[column];
    default: {
        const BYTE* p = line + 3 * std::ptrdiff_t(column);
        return LONG(GrayOfBytes(p[0], p[1], p[2]));
    }
    }
}

// Gray values of mapped row y from column left, count pixels, into the gray row.
void FillGrayRow(const BandPixels& band, LONG y, LONG left, LONG count, LONG* gray) {
    if (band.Layout != BAND_LAYOUT_VERTICAL_RIGHT && band.Layout != BAND_LAYOUT_VERTICAL_LEFT) {
        const BYTE* line = band.Bits + std::ptrdiff_t(y) * band.Stride;
        switch (band.Mode) {
        case SURFACE_MODE_1BPP:
            FillGrayFromBits(line, left, count, gray);
            return;
        case SURFACE_MODE_GRAY8:
            for (LONG i = 0; i < count; ++i) {
                gray[i] = line[left + i];
            }
            return;
        default: {
            const BYTE* p = line + 3 * std::ptrdiff_t(left);
            for (LONG i = 0; i < count; ++i) {
                gray[i] = LONG(GrayOfBytes(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
            }
            return;
        }
        }
    }
    for (LONG i = 0; i < count; ++i) {
        LONG column;
        LONG row;
        BitmapPixelOf(band, left + i, y, &column, &row);
        gray[i] = GrayAt(band, column, row);
    }
}

using RowMethod = BOOL (*)(PDEV*);

BOOL OrderedA(PDEV* pdev) {
    return HalftoneRowOrdered(pdev, HalftoneMatrixA);
}
BOOL OrderedB(PDEV* pdev) {
    return HalftoneRowOrdered(pdev, HalftoneMatrixB);
}

RowMethod RowMethodOf(DWORD halftoneMode) {
    switch (halftoneMode) {
    case HALFTONE_MODE_ORDERED_A:
        return OrderedA;
    case HALFTONE_MODE_ORDERED_B:
        return OrderedB;
    case HALFTONE_MODE_ACCUMULATE:
        return HalftoneRowAccumulate;
    default:
        return HalftoneRowThreshold;
    }
}

// Where the current band's mapped pixel (0, 0) lies in the upright frame of the whole page. A
// strip maps with its own valid size, which turns it about its own far edge, not the page's.
// Layout 34 takes page pixel (x, y) to (y, PageWidth - 1 - x); band pixel (c, r) is page pixel
// (Left + c, Top + r), and within the band it maps to (r, ValidWidth - 1 - c). The two differ by
// (Top, PageWidth - Left - ValidWidth). Layout 18 takes (x, y) to (PageHeight - 1 - y, x) and band
// pixel (c, r) to (ValidHeight - 1 - r, c): they differ by (PageHeight - Top - ValidHeight, Left).
// Layout 17 does not turn, so the band origin stays (Left, Top). A single band covers the page
// and maps with the page's own size, which gives (0, 0) in every layout.
POINTL MappedBandOrigin(const PDEV* pdev, const BandPixels& band, const BANDINFO& current) {
    switch (band.Layout) {
    case BAND_LAYOUT_VERTICAL_RIGHT:
        return {current.Top, pdev->Band.PageWidth - current.Left - band.PageWidth};
    case BAND_LAYOUT_VERTICAL_LEFT:
        return {pdev->Band.PageHeight - current.Top - band.PageHeight, current.Left};
    default:
        return {current.Left, current.Top};
    }
}

void WritePlacement(PDEV* pdev, const Rect& r, const POINTL& origin, LONG ox, LONG oy) {
    const LONG pw = pdev->Geometry.PaperWidthDots;
    const LONG ph = pdev->Geometry.PaperHeightDots;
    const LONG x = origin.x + r.Left;
    const LONG y = origin.y + r.Top;
    switch (pdev->SettingsPtr->Private.Rotation) {
    case 1:
        WriteRotation(pdev, 3);
        WriteBlockPosition(pdev, ph - y + oy, x);
        return;
    case 2:
        WriteRotation(pdev, 2);
        WriteBlockPosition(pdev, pw - x + ox, ph - y);
        return;
    case 3:
        WriteRotation(pdev, 1);
        WriteBlockPosition(pdev, y + oy, pw - x);
        return;
    default:
        WriteRotation(pdev, 0);
        WriteBlockPosition(pdev, x + ox, y);
        return;
    }
}

// Rows that pad a block to whole groups of eight: each an empty row, compressed once.
void WriteBlankRows(PDEV* pdev, LONG rows) {
    if (rows <= 0) {
        return;
    }
    for (LONG i = 0; i < pdev->RowBytes; ++i) {
        pdev->PackedRow[i] = 0;
    }
    BYTE* compressed = reinterpret_cast<BYTE*>(pdev->GrayRow);
    DWORD length = CompressRow(pdev->PackedRow, compressed, DWORD(pdev->RowBytes));
    for (LONG i = 0; i < rows; ++i) {
        WriteOutput(pdev, compressed, length);
    }
}

// The dots of a row of gray bytes into the packed row.
void PackGrayRow(PDEV* pdev, const ByteHalftone& h, const RowKernels& kernels, const BYTE* gray,
                 LONG count) {
    if (h.RunningSum) {
        kernels.DotsByRunningSum(gray, count, h.Raise, h.Lower, pdev->PackedRow);
    } else if (h.NoDots) {
        for (LONG b = 0; b < pdev->RowBytes; ++b) {
            pdev->PackedRow[b] = 0;
        }
    } else {
        kernels.DotsByLimits(gray, count, h.Limits[pdev->RowCounter % 8], pdev->PackedRow);
    }
}

// The rows of a rectangle of an unturned band, straight from the bitmap's rows: one-bit rows
// packed from their bits, the others through a row of gray bytes, whose dots are those the
// methods give a gray row of the same values.
void EncodeUprightRows(PDEV* pdev, const BandPixels& band, const Rect& mapped) {
    const ByteHalftone h = ByteHalftoneOf(pdev);
    const RowKernels kernels = RowKernelsOf(pdev->VectorLevel);
    const LONG width = pdev->RowPixels;
    BYTE* gray = reinterpret_cast<BYTE*>(pdev->GrayRow);
    // One-bit pixels: black prints under every method but a threshold below 0, white only under
    // a threshold limit of 255.
    BYTE black[8];
    BYTE white[8];
    for (int r = 0; r < 8; ++r) {
        black[r] = h.NoDots ? 0 : 0xFF;
        white[r] = 0;
        for (int k = 0; k < 8; ++k) {
            const bool prints = !h.RunningSum && !h.NoDots && h.Limits[r][k] == 255;
            white[r] = BYTE(white[r] | (prints ? 0x80 >> k : 0));
        }
    }
    for (LONG y = mapped.Top; y <= mapped.Bottom; ++y) {
        const BYTE* line = band.Bits + std::ptrdiff_t(y) * band.Stride;
        switch (band.Mode) {
        case SURFACE_MODE_1BPP:
            kernels.DotsOfBits(line + mapped.Left / 8, int(mapped.Left % 8), width,
                               black[pdev->RowCounter % 8], white[pdev->RowCounter % 8],
                               pdev->PackedRow);
            break;
        case SURFACE_MODE_GRAY8:
            PackGrayRow(pdev, h, kernels, line + mapped.Left, width);
            break;
        default:
            kernels.GrayOfPixels(line + 3 * std::ptrdiff_t(mapped.Left), width, gray);
            PackGrayRow(pdev, h, kernels, gray, width);
            break;
        }
        SendPackedRow(pdev, kernels.Compress);
    }
}

bool Upright(const BandPixels& band) {
    return band.Layout != BAND_LAYOUT_VERTICAL_RIGHT && band.Layout != BAND_LAYOUT_VERTICAL_LEFT;
}

bool RowFitsBuffers(const PDEV* pdev, LONG width) {
    const LONG bytes = (width + 7) / 8;
    const DWORD grayCapacity = pdev->HalftoneBufferLengths[GRAY_ROW_BUFFER];
    return pdev->GrayRow != nullptr && pdev->PackedRow != nullptr &&
           std::uint64_t(width) * sizeof(LONG) <= grayCapacity &&
           CompressedRowLimit(DWORD(bytes)) <= grayCapacity &&
           DWORD(bytes) <= pdev->HalftoneBufferLengths[PACKED_ROW_BUFFER];
}

} // namespace

void EncodeBand(PDEV* pdev) {
    if (pdev->DrawnRects == nullptr || pdev->BandBits == nullptr || pdev->BandSurfObj == nullptr) {
        return;
    }
    const PRIVDEVMODE& p = pdev->SettingsPtr->Private;
    const LONG f = LONG(GetResolution(p.ResolutionIndex).DpiX * CARD_LONG_SIDE / 254);
    LONG ox = (f - pdev->Geometry.PaperWidthDots) / 2;
    LONG oy = (f - pdev->Geometry.PaperHeightDots) / 2;
    ox = ox < 0 ? 0 : ox;
    oy = oy < 0 ? 0 : oy;

    const BANDINFO& current = pdev->Bands[pdev->BandIndex];
    BandPixels band = {pdev->BandBits,
                       pdev->BandStrideBytes,
                       pdev->BandSurfObj->sizlBitmap.cx,
                       pdev->BandSurfObj->sizlBitmap.cy,
                       pdev->SurfaceMode,
                       pdev->Plan.BandLayout,
                       pdev->BandCount == 1 ? pdev->Band.PageWidth : current.ValidWidth,
                       pdev->BandCount == 1 ? pdev->Band.PageHeight : current.ValidHeight};
    const POINTL origin = MappedBandOrigin(pdev, band, current);
    const RowMethod halftoneRow = RowMethodOf(p.HalftoneMode);

    const DWORD count = pdev->DrawnRectCount;
    for (DWORD r = 0; r < count; ++r) {
        Rect mapped = MapRect(band, pdev->DrawnRects[r]);
        const LONG width = mapped.Right - mapped.Left + 1;
        const LONG height = mapped.Bottom - mapped.Top + 1;
        if (!InsideBitmap(band, mapped) || !RowFitsBuffers(pdev, width)) {
            continue; // never read outside the band bitmap or write past a row buffer
        }
        const LONG groups = (height + 7) / 8;
        pdev->RowPixels = width;
        pdev->RowBytes = (width + 7) / 8;
        WritePlacement(pdev, mapped, origin, ox, oy);
        WriteBlockSize(pdev, pdev->RowBytes, groups);
        if (Upright(band)) {
            EncodeUprightRows(pdev, band, mapped);
        } else {
            for (LONG y = mapped.Top; y <= mapped.Bottom; ++y) {
                FillGrayRow(band, y, mapped.Left, width, pdev->GrayRow);
                halftoneRow(pdev);
            }
        }
        WriteBlankRows(pdev, groups * 8 - height);
    }
}
