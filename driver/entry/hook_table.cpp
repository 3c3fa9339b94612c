// The 36 hooks in the order the engine receives them.
#include "entry/hook_table.h"

#include "host/ddi_hooks.h"

// The cast goes through the generic function pointer type, which the compiler accepts as an
// untyped function address.
#define KT_HOOK(name)                                                                              \
    { INDEX_##name, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&name)) }

const DRVFN HookTable[HOOK_TABLE_ENTRIES] = {
    KT_HOOK(DrvDisableDriver),  KT_HOOK(DrvEnablePDEV),    KT_HOOK(DrvResetPDEV),
    KT_HOOK(DrvCompletePDEV),   KT_HOOK(DrvDisablePDEV),   KT_HOOK(DrvEnableSurface),
    KT_HOOK(DrvDisableSurface), KT_HOOK(DrvBitBlt),        KT_HOOK(DrvStretchBlt),
    KT_HOOK(DrvCopyBits),       KT_HOOK(DrvDitherColor),   KT_HOOK(DrvAlphaBlend),
    KT_HOOK(DrvGradientFill),   KT_HOOK(DrvPlgBlt),        KT_HOOK(DrvStretchBltROP),
    KT_HOOK(DrvTransparentBlt), KT_HOOK(DrvSynchronize),   KT_HOOK(DrvSynchronizeSurface),
    KT_HOOK(DrvTextOut),        KT_HOOK(DrvGetGlyphMode),  KT_HOOK(DrvRealizeBrush),
    KT_HOOK(DrvPaint),          KT_HOOK(DrvFillPath),      KT_HOOK(DrvStrokeAndFillPath),
    KT_HOOK(DrvLineTo),         KT_HOOK(DrvStrokePath),    KT_HOOK(DrvStartDoc),
    KT_HOOK(DrvStartPage),      KT_HOOK(DrvSendPage),      KT_HOOK(DrvEndDoc),
    KT_HOOK(DrvStartBanding),   KT_HOOK(DrvNextBand),      KT_HOOK(DrvQueryFont),
    KT_HOOK(DrvQueryFontTree),  KT_HOOK(DrvQueryFontData), KT_HOOK(DrvEscape),
};
