// The escape interface; built by the job output issue, answering nothing until then.
#include "device/pdev.h"

extern "C" ULONG APIENTRY DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
