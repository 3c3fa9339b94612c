// Document, page and band flow; built by the job output issue, refusing until then.
#include "device/pdev.h"

extern "C" BOOL APIENTRY DrvStartDoc(SURFOBJ*, LPWSTR, DWORD) { return FALSE; }

extern "C" BOOL APIENTRY DrvStartPage(SURFOBJ*) { return FALSE; }

extern "C" BOOL APIENTRY DrvSendPage(SURFOBJ*) { return FALSE; }

extern "C" BOOL APIENTRY DrvEndDoc(SURFOBJ*, FLONG) { return FALSE; }

extern "C" BOOL APIENTRY DrvStartBanding(SURFOBJ*, POINTL*) { return FALSE; }

extern "C" BOOL APIENTRY DrvNextBand(SURFOBJ*, POINTL*) { return FALSE; }

extern "C" BOOL APIENTRY DrvResetPDEV(DHPDEV, DHPDEV) { return FALSE; }
