// Creation and destruction of the device instance; built by the device issue, refusing until then.
#include "device/pdev.h"

extern "C" DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                                         DEVINFO*, HDEV, LPWSTR, HANDLE) {
    return nullptr;
}

extern "C" void APIENTRY DrvCompletePDEV(DHPDEV, HDEV) {}

extern "C" void APIENTRY DrvDisablePDEV(DHPDEV) {}
