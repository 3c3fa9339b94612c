// The escape interface: the copy count and the query for it.
#include <cstring>

#include "device/pdev.h"

extern "C" ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                    PVOID pvOut) {
    auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (iEsc) {
    case QUERYESCSUPPORT: {
        if (pvIn == nullptr || cjIn < sizeof(WORD)) {
            return 0;
        }
        WORD asked;
        std::memcpy(&asked, pvIn, sizeof(asked));
        return asked == QUERYESCSUPPORT || asked == SETCOPYCOUNT ? 1 : 0;
    }
    case SETCOPYCOUNT:
        // Taken as it comes: the settings' range of copies is not applied here.
        if (pvIn != nullptr && cjIn >= sizeof(LONG)) {
            std::memcpy(&pdev->CopyCount, pvIn, sizeof(LONG));
        }
        if (pvOut != nullptr && cjOut >= sizeof(LONG)) {
            std::memcpy(pvOut, &pdev->CopyCount, sizeof(LONG));
        }
        return 1;
    default:
        return 0;
    }
}
