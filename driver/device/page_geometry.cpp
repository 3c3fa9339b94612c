// The card's page geometry and the band plan parameters, from the settings and orientation.
#include <cstdint>

#include "device/device_capabilities.h"
#include "settings/settings_tables.h"

namespace {

// Card margins in 0.1 mm: left, top, right, bottom. The printable area is the whole card.
constexpr LONG kMargins[4] = {0, 0, 0, 0};
// Indexes into kMargins; the order must stay the same as in that array.
enum { kLeft, kTop, kRight, kBottom };

// A 64-bit constant, matching the 64-bit arithmetic in EstimateBandCount.
constexpr std::int64_t kBandBitmapLimit = 16 * 1024 * 1024;

// 0.1 mm at the given dots per inch, rounded down; the card's sizes are whole dots this way.
LONG ToDots(LONG tenthsOfMm, DWORD dpi) {
    // An inch is 254 tenths of a millimetre. For example, 856 at 300 dpi gives 256800 / 254 =
    // 1011. The 64-bit product cannot wrap, and a negative length turns into a huge unsigned one
    // that ends at the upper limit below.
    std::uint64_t dots = std::uint64_t(std::uint32_t(tenthsOfMm)) * dpi / 254;
    return dots > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(dots);
}

} // namespace

// Works from the form's upright width and length. Landscape exchanges the two sides and, with
// them, the resolutions, so DpiX keeps measuring the card's own width: a 540 x 856 form becomes
// 856 wide, scaled by DpiY.
PageGeometry ComputePageGeometry(const DRVDEVMODE* settings, LONG orientation) {
    DWORD width;
    DWORD length;
    GetFormSize(settings, FormIndexOrCard(settings->Private.PaperSize), &width, &length);
    LONG printableWidth = LONG(width) - kMargins[kLeft] - kMargins[kRight];
    LONG printableLength = LONG(length) - kMargins[kTop] - kMargins[kBottom];
    ResolutionEntry resolution = GetResolution(settings->Private.ResolutionIndex);

    PageGeometry g{};
    LONG marginX;
    LONG marginY;
    DWORD scaleX;
    DWORD scaleY;
    if (orientation == DMORIENT_PORTRAIT) {
        g.PaperWidth = LONG(width);
        g.PaperHeight = LONG(length);
        g.PrintableWidth = printableWidth;
        g.PrintableHeight = printableLength;
        marginX = kMargins[kLeft];
        marginY = kMargins[kTop];
        scaleX = resolution.DpiX;
        scaleY = resolution.DpiY;
    } else {
        g.PaperWidth = LONG(length);
        g.PaperHeight = LONG(width);
        g.PrintableWidth = printableLength;
        g.PrintableHeight = printableWidth;
        // The direction of the turn decides which card edges end up at the left and top of the
        // page.
        bool turnedBack = settings->Private.LandscapeRotation != 0;
        marginX = turnedBack ? kMargins[kTop] : kMargins[kBottom];
        marginY = turnedBack ? kMargins[kRight] : kMargins[kLeft];
        scaleX = resolution.DpiY;
        scaleY = resolution.DpiX;
    }
    g.PaperWidthDots = ToDots(g.PaperWidth, scaleX);
    g.PaperHeightDots = ToDots(g.PaperHeight, scaleY);
    g.PrintableWidthDots = ToDots(g.PrintableWidth, scaleX);
    g.PrintableHeightDots = ToDots(g.PrintableHeight, scaleY);
    g.PrintableOffsetX = ToDots(marginX, scaleX);
    g.PrintableOffsetY = ToDots(marginY, scaleY);
    return g;
}

LONG EstimateBandCount(LONG width, LONG height) {
    // Bitmap rows are padded to 4 bytes, so a width of 1011 counts as 1012.
    std::int64_t aligned = (std::int64_t(width) + 3) / 4 * 4;
    std::int64_t bytes = aligned * height;
    // Rounds up: 5000 x 4000 is 20,000,000 bytes, just over one limit of 16,777,216, and gives 2
    // bands.
    std::int64_t bands = (bytes + kBandBitmapLimit - 1) / kBandBitmapLimit;
    // An empty area comes out as 0 bands, but a plan needs at least one.
    if (bands < 1) {
        return 1;
    }
    // The cap is applied before narrowing to LONG, so a huge count cannot wrap.
    return bands > MAX_BANDS ? MAX_BANDS : LONG(bands);
}

// The layout follows the orientation in the palette modes; in landscape, rotation 1 takes strips
// from the left and other values from the right.
BandPlan ComputeBandPlan(const DRVDEVMODE* settings, LONG orientation) {
    const PRIVDEVMODE& p = settings->Private;
    bool portrait = orientation == DMORIENT_PORTRAIT;
    LONG stripLayout = portrait                   ? BAND_LAYOUT_HORIZONTAL
                       : p.LandscapeRotation == 1 ? BAND_LAYOUT_VERTICAL_LEFT
                                                  : BAND_LAYOUT_VERTICAL_RIGHT;
    // The 24-bit modes keep these values: a single band with the horizontal layout, even in
    // landscape.
    BandPlan plan{1, 1, 4, 1, BAND_LAYOUT_HORIZONTAL};
    if (p.ColorMode == COLOR_MODE_1BPP) {
        // Landscape asks for a multiple of 8, the number of one-bit pixels in a byte.
        plan.HeightAlign = portrait ? 1 : 8;
        plan.BandLayout = stripLayout;
    } else if (p.ColorMode == COLOR_MODE_GRAY8) {
        PageGeometry g = ComputePageGeometry(settings, orientation);
        // Eight-bit pages begin with the estimate and may go up to MAX_BANDS.
        plan.InitialBands = EstimateBandCount(g.PrintableWidthDots, g.PrintableHeightDots);
        plan.MaxBands = MAX_BANDS;
        plan.BandLayout = stripLayout;
    }
    return plan;
}
