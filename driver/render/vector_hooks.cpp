// The path, line and paint hooks; built by the drawing hooks issue, refusing until then.
#include "device/pdev.h"

extern "C" BOOL APIENTRY DrvLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*,
                                   MIX) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                                       LINEATTRS*, MIX) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                                              LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return FALSE;
}

extern "C" BOOL APIENTRY DrvPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return FALSE;
}
