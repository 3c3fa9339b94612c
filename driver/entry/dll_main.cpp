// The library's entry point: accepts every notification; no hook relies on work done here.
#include "host/ddi_hooks.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
