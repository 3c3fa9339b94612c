// Choosing between copying and stretching an image.
#include "images/dithering/image_blit.h"

namespace kt739::tools {

// The driver halftones a copied image when the band is encoded. Scaling, and the one-bit surface,
// which cannot hold the image's gray levels, need the engine's halftoning stretch.
bool copies_unscaled(const gdi::device_context& dc, const RECTL& target, const RECTL& source) {
    return dc.gdiinfo().cBitsPixel > 1 &&
           target.right - target.left == source.right - source.left &&
           target.bottom - target.top == source.bottom - source.top;
}

} // namespace kt739::tools
