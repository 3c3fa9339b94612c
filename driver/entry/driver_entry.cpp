// The exported entry points and the hooks that do nothing or answer a constant.
#include "entry/hook_table.h"
#include "host/ddi_hooks.h"
#include "host/kernel.h"

namespace {

constexpr ULONG kOldestEngine = DDI_DRIVER_VERSION_NT4;
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5;

} // namespace

extern "C" BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < kOldestEngine || cj < sizeof(DRVENABLEDATA) || pded == nullptr) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    pded->iDriverVersion = kDriverVersion;
    pded->c = HOOK_TABLE_ENTRIES;
    pded->pdrvfn = const_cast<DRVFN*>(HookTable);
    return TRUE;
}

extern "C" BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                            DWORD* pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcbNeeded != nullptr) {
        *pcbNeeded = sizeof(DWORD);
    }
    if (pBuffer != nullptr && cbBuf >= sizeof(DWORD)) {
        *static_cast<DWORD*>(pBuffer) = TRUE; // the driver runs in user mode
        return TRUE;
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

extern "C" void APIENTRY DrvDisableDriver(void) {}

extern "C" void APIENTRY DrvSynchronize(DHPDEV, RECTL*) {}

extern "C" void APIENTRY DrvSynchronizeSurface(SURFOBJ*, RECTL*, FLONG) {}

// The engine hands glyphs to the driver as bitmaps.
extern "C" ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
    return FO_GLYPHBITS;
}
