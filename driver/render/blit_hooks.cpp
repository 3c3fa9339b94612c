// The blit hooks; built by the drawing hooks issue, refusing until then.
#include "device/pdev.h"

extern "C" BOOL APIENTRY DrvBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*,
                                   POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                       COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                          COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                                          BRUSHOBJ*, DWORD) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                   COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                                       BLENDOBJ*) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                                           ULONG, ULONG) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID,
                                         ULONG, RECTL*, POINTL*, ULONG) {
    return FALSE;
}
