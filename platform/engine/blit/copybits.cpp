// EngCopyBits: SRCCOPY from any bitmap format to any target format through the colour
// translation, the bit-block transfer without mask or brush.
#include "engine/blit/bitblt.h"

extern "C" {

KT_EXPORT BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclDest, POINTL* pptlSrc) {
    kt739::engine::blit_request request;
    request.target = psoDest;
    request.source = psoSrc;
    request.clip = pco;
    request.xlate = pxlo;
    request.rect = prclDest;
    request.source_origin = pptlSrc;
    request.rop4 = ROP4_SRCCOPY;
    return kt739::engine::bit_blt(request).result;
}

} // extern "C"
