// The driver's service layer over the spooler: printer properties, printer data, the print
// processor's capabilities, the device event hook and the platform classification.
#pragma once

#include "settings/drvdevmode.h"
#include "settings/print_proc_caps.h"

struct PDEV;

// Query codes of QueryPrinterInfo.
constexpr DWORD PRINTER_QUERY_PRINT_PROCESSOR = 4;
constexpr DWORD PRINTER_QUERY_DEVMODE = 10;
constexpr DWORD PRINTER_QUERY_PORT = 12;
constexpr DWORD PRINTER_QUERY_NAME = 14;
constexpr DWORD PRINTER_QUERY_ATTRIBUTES = 30;

// Device events and the hooks that send them.
constexpr DWORD DEVICE_EVENT_ENABLE_PDEV = 1;
constexpr DWORD DEVICE_EVENT_DISABLE_PDEV = 2;
constexpr DWORD DEVICE_EVENT_END_DOC = 3;
constexpr DWORD DEVICE_EVENT_START_PAGE = 4;
constexpr DWORD DEVICE_EVENT_ENABLE_SURFACE = 5;
constexpr DWORD DEVICE_EVENT_DISABLE_SURFACE = 6;

// Platform codes at and above this one have the newer behaviour.
constexpr LONG PLATFORM_CODE_NEWER = 106;

BOOL QueryPrinterInfo(HANDLE printer, LPCWSTR printerName, void* buffer, DWORD bufferSize,
                      DWORD queryCode);
BOOL GetPrinterAttributes(HANDLE printer, LPCWSTR printerName, DWORD mask, DWORD* value);
BOOL ReadPrinterData(HANDLE printer, LPCWSTR valueName, void* buffer, DWORD bufferSize,
                     DWORD* sizeOut);
BOOL ReadPrintProcCaps(HANDLE printer, LPCWSTR printerName, LPCWSTR printProcessor,
                       LPCWSTR valueName, PRINTPROCCAPS* caps);
BOOL CanUsePrintProcessor(HANDLE printer, LPCWSTR printerName, LPCWSTR printProcessor,
                          LPCWSTR valueName);
BOOL NotifyDeviceEvent(PDEV* pdev, DRVDEVMODE* settings, DWORD eventCode);
LONG GetPlatformCode();
