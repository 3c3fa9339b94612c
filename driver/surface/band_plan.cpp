// The band bitmap's sizes and the band table.
#include <cstdint>
#include <cstring>

#include "surface/band_surface.h"

namespace {

// The largest LONG. Sizes are computed in 64 bits and compared with this before they are narrowed.
constexpr std::int64_t kLargest = 0x7FFFFFFF;

// Rounds up for a >= 0 and b > 0: CeilDiv(10, 4) is 13 / 4 = 3.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}
std::int64_t Align(std::int64_t v, std::int64_t k) {
    return CeilDiv(v, k) * k;
}

// The aligned row extent before conversion to pixels or bytes; 0 when it cannot be a band.
std::int64_t AlignedRow(const PDEV* pdev, LONG extent, LONG ways) {
    if (extent <= 0 || ways <= 0) {
        return 0;
    }
    std::int64_t align = pdev->Plan.RowAlign > 0 ? pdev->Plan.RowAlign : 1;
    std::int64_t row;
    // The unit of the row depends on the mode: bits for one-bit, pixels for gray, bytes for
    // colour. With extent 1027, one way and RowAlign 4, one-bit gives 1056 bits and colour rounds
    // 3081 up to 3084 bytes.
    switch (pdev->SurfaceMode) {
    case SURFACE_MODE_1BPP:
        row = Align(CeilDiv(extent, ways), 8 * align);
        break;
    case SURFACE_MODE_GRAY8:
        row = Align(CeilDiv(extent, ways), align);
        break;
    default:
        row = Align(CeilDiv(3 * std::int64_t(extent), ways), align);
        break;
    }
    return row <= kLargest ? row : 0;
}

} // namespace

LONG BandWidthFor(const PDEV* pdev, LONG extent, LONG ways) {
    std::int64_t row = AlignedRow(pdev, extent, ways);
    // The division drops alignment bytes that do not make up a whole pixel: a 1544-byte row is 514
    // pixels wide with 2 bytes of padding.
    return LONG(pdev->SurfaceMode >= SURFACE_MODE_RGB24 ? row / 3 : row);
}

LONG BandStrideFor(const PDEV* pdev, LONG extent, LONG ways) {
    std::int64_t row = AlignedRow(pdev, extent, ways);
    return LONG(pdev->SurfaceMode == SURFACE_MODE_1BPP ? row / 8 : row);
}

// Height is aligned in scan lines, independently of the surface mode; 0 means that no band can be
// made.
LONG BandHeightFor(const PDEV* pdev, LONG extent, LONG ways) {
    if (extent <= 0 || ways <= 0) {
        return 0;
    }
    std::int64_t align = pdev->Plan.HeightAlign > 0 ? pdev->Plan.HeightAlign : 1;
    std::int64_t height = Align(CeilDiv(extent, ways), align);
    return height <= kLargest ? LONG(height) : 0;
}

// Converts a stride back to pixels, padding included, so the result can exceed the page's width.
LONG PixelsPerScanLine(const PDEV* pdev, LONG stride) {
    switch (pdev->SurfaceMode) {
    case SURFACE_MODE_1BPP:
        return std::int64_t(stride) * 8 <= kLargest ? stride * 8 : 0;
    case SURFACE_MODE_GRAY8:
        return stride;
    default:
        return stride / 3;
    }
}

// Splits the page along one axis and leaves the other whole. The number of bands asked for only
// sets the band's size; BandCount is then derived from the aligned size.
BOOL BuildBandPlan(PDEV* pdev, LONG bands) {
    const LONG w = pdev->Geometry.PrintableWidthDots;
    const LONG h = pdev->Geometry.PrintableHeightDots;
    const LONG layout = pdev->Plan.BandLayout;
    BandGeometry& g = pdev->Band;
    LONG step;
    LONG extent;
    if (layout == BAND_LAYOUT_HORIZONTAL) {
        g.BandWidth = BandWidthFor(pdev, w, 1);
        g.BandHeight = BandHeightFor(pdev, h, bands);
        g.BandStride = BandStrideFor(pdev, w, 1);
        step = g.BandHeight;
        extent = h;
    } else {
        g.BandWidth = BandWidthFor(pdev, w, bands);
        g.BandHeight = BandHeightFor(pdev, h, 1);
        g.BandStride = BandStrideFor(pdev, w, bands);
        step = g.BandWidth;
        extent = w;
    }
    // The erase rectangle spans the full stride, so the alignment pixels beyond the valid width
    // are erased too.
    g.EraseRect = {0, 0, PixelsPerScanLine(pdev, g.BandStride), g.BandHeight};
    g.PageRect = {0, 0, BandWidthFor(pdev, w, 1), BandHeightFor(pdev, h, 1)};
    g.PageWidth = w;
    g.PageHeight = h;
    // Cleared before the test below, so a refused plan leaves no entries from an earlier attempt.
    std::memset(pdev->Bands, 0, sizeof(pdev->Bands));
    pdev->BandCount = 0;
    // Also guards the division by step that follows.
    if (g.BandWidth <= 0 || g.BandHeight <= 0 || g.BandStride <= 0 || step <= 0) {
        return FALSE;
    }

    // Alignment can reduce the count: height 100 in 8 bands aligned to 32 gives a step of 32 and
    // only 4 bands, the last with 4 valid lines.
    std::int64_t count = CeilDiv(extent, step);
    pdev->BandCount = LONG(count < 1 ? 1 : count > MAX_BANDS ? MAX_BANDS : count);
    const LONG last = pdev->BandCount - 1;
    const LONG remainder = extent - last * step;
    for (LONG k = 0; k <= last; ++k) {
        BANDINFO& band = pdev->Bands[k];
        switch (layout) {
        case BAND_LAYOUT_HORIZONTAL:
            band.Top = k * step;
            band.ValidWidth = w;
            band.ValidHeight = k == last ? remainder : step;
            break;
        case BAND_LAYOUT_VERTICAL_LEFT:
            band.Left = k * step;
            band.ValidWidth = k == last ? remainder : step;
            band.ValidHeight = h;
            break;
        default: // strips from the right: entry 0 is the rightmost
            // With width 1000, step 384 and three bands, Left runs 768, 384, 0 and the valid
            // widths are 232, 384, 384. The partial strip therefore comes first.
            band.Left = (last - k) * step;
            band.ValidWidth = k == 0 ? remainder : step;
            band.ValidHeight = h;
            break;
        }
        // All entries share one bitmap, so these sizes are equal; only the valid sizes tell how
        // much of it belongs to the page.
        band.Width = g.BandWidth;
        band.Height = g.BandHeight;
        band.Stride = g.BandStride;
        band.Flags = BAND_FLAG_ENCODE;
    }
    return TRUE;
}
