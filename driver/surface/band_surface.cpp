// The drawing surface and its band bitmap; built by the device issue, refusing until then.
#include "device/pdev.h"

extern "C" HSURF APIENTRY DrvEnableSurface(DHPDEV) { return nullptr; }

extern "C" void APIENTRY DrvDisableSurface(DHPDEV) {}
