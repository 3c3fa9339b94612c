// The font queries of a device without fonts of its own: the engine renders all text.
#include "device/pdev.h"

extern "C" IFIMETRICS* APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
    if (!ValidatePdev(reinterpret_cast<PDEV*>(dhpdev))) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return nullptr;
}

extern "C" PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
    if (!ValidatePdev(reinterpret_cast<PDEV*>(dhpdev))) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return nullptr;
}

extern "C" LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID,
                                          ULONG) {
    if (!ValidatePdev(reinterpret_cast<PDEV*>(dhpdev))) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return LONG(FD_ERROR);
}
