// The text hook; built by the drawing hooks issue, refusing until then.
#include "device/pdev.h"

extern "C" BOOL APIENTRY DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                    BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return FALSE;
}
