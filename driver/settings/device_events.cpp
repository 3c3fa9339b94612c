// The device event hook: at surface enable, whether the features routed to the print
// processor can be done by it.
#include "settings/spooler_queries.h"

#include "device/pdev.h"
#include "settings/settings_tables.h"

namespace {

BOOL ListHolds(const PRINTPROCCAPS* caps, DWORD pagesPerSheet) {
    DWORD count = caps->PagesPerSheetCount;
    // The count is limited to the 32 entries the array holds, so a larger stored count cannot lead
    // the loop past its end.
    if (count > sizeof(caps->PagesPerSheet) / sizeof(caps->PagesPerSheet[0])) {
        count = sizeof(caps->PagesPerSheet) / sizeof(caps->PagesPerSheet[0]);
    }
    for (DWORD i = 0; i < count; ++i) {
        if (caps->PagesPerSheet[i] == pagesPerSheet) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL NupMismatch(const PRINTPROCCAPS* caps, const DRVDEVMODE* settings) {
    // Zero pages per sheet or DMNUP_ONEUP asks for no combining, so there is nothing the print
    // processor could fail to do.
    return settings->Private.PagesPerSheet != 0 && settings->Public.dmNup != DMNUP_ONEUP &&
           !ListHolds(caps, settings->Private.PagesPerSheet);
}

// A booklet needs real duplex and the print processor's booklet support.
BOOL PageOrderMismatch(const PRINTPROCCAPS* caps, const DRVDEVMODE* settings) {
    if (settings->Private.Booklet != 0) {
        const BOOL duplex = (settings->Public.dmFields & DM_DUPLEX) != 0 &&
                            settings->Public.dmDuplex != DMDUP_SIMPLEX;
        // A booklet is judged on duplex and booklet support alone; the reverse order test below is
        // not reached for it.
        return !(duplex && caps->BookletSupported == 1);
    }
    return settings->Private.ReverseOrder == 1 && (caps->PageOrderFlags & REVERSE_PRINT) == 0;
}

BOOL CopiesMismatch(const PRINTPROCCAPS* caps, const DRVDEVMODE* settings) {
    // A limit of zero, as in zeroed capabilities, refuses even a single copy, because 0 < 1.
    return settings->Private.Copies != 0 && caps->CopiesLimit < settings->Private.Copies;
}

void CheckPrintProcessor(PDEV* pdev, const DRVDEVMODE* settings) {
    if (!CanUsePrintProcessor(pdev->Printer, pdev->PrinterName, NULL, PRINT_PROC_CAPS_VALUE_NAME)) {
        return;
    }
    const DWORD nup = GetNupRouting(settings);
    const DWORD order = GetOrderRouting(settings);
    const DWORD copies = GetCopiesRouting(settings);
    // The capabilities are read only if at least one feature is routed to the print processor.
    // Each test below is guarded by its own routing, so capabilities that were not read are not
    // consulted.
    if (nup == ROUTING_PRINT_PROCESSOR || order == ROUTING_PRINT_PROCESSOR ||
        copies == ROUTING_PRINT_PROCESSOR) {
        // A failed read leaves the capabilities zeroed, which the tests below then refuse.
        ReadPrintProcCaps(pdev->Printer, pdev->PrinterName, NULL, PRINT_PROC_CAPS_VALUE_NAME,
                          &pdev->PrintProcCaps);
    }
    const PRINTPROCCAPS* caps = &pdev->PrintProcCaps;
    if ((nup == ROUTING_PRINT_PROCESSOR && NupMismatch(caps, settings)) ||
        (order == ROUTING_PRINT_PROCESSOR && PageOrderMismatch(caps, settings)) ||
        (copies == ROUTING_PRINT_PROCESSOR && CopiesMismatch(caps, settings))) {
        // The flag is only ever set here. It is cleared by the enable-PDEV event, so a mismatch
        // found at one surface enable persists through later ones until that event comes again.
        pdev->ProcessorMismatch = 1;
    }
}

} // namespace

// The result is TRUE on every path, even for a null pdev; the outcome of the check is reported
// through pdev->ProcessorMismatch. Null settings stand for the ones kept in the pdev.
BOOL NotifyDeviceEvent(PDEV* pdev, DRVDEVMODE* settings, DWORD eventCode) {
    if (pdev == NULL) {
        return TRUE;
    }
    if (settings == NULL) {
        settings = &pdev->Settings;
    }
    switch (eventCode) {
    case DEVICE_EVENT_ENABLE_PDEV:
        pdev->ProcessorMismatch = 0;
        break;
    case DEVICE_EVENT_ENABLE_SURFACE:
        CheckPrintProcessor(pdev, settings);
        break;
    default:
        break;
    }
    return TRUE;
}
