// Print spooler services: printer information, printer data and the output channel.
#pragma once

#include "host/devmode.h"
#include "host/win32_types.h"

// Declares the spooler's records and calls: a printer handle goes in, and descriptions, stored
// values or the count of written bytes come back through caller-supplied buffers. The order and
// width of the fields must match the spooler's, which fills these records as raw bytes.
struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DEVMODEW* pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;

// The print processor's capability value as the spooler publishes it.
struct PRINTPROCESSOR_CAPS_1 {
    DWORD dwLevel;
    DWORD dwNupOptions;
    DWORD dwPageOrderFlags;
    DWORD dwNumberOfCopies;
};
static_assert(sizeof(PRINTPROCESSOR_CAPS_1) == 16);

// Being zero, this value has to be compared for equality; a mask test can't find it.
constexpr DWORD NORMAL_PRINT = 0x00000000;
constexpr DWORD REVERSE_PRINT = 0x00000001;
constexpr DWORD BOOKLET_PRINT = 0x00000002;

constexpr DWORD REG_BINARY = 3;

extern "C" {
// The strings and DEVMODEW a record points to lie in the same buffer, so cbDuf must exceed the
// bare record and the pointers die with the buffer.
BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                        LPDWORD pcbNeeded);
// Returns the error code itself, with ERROR_SUCCESS being 0, unlike the BOOL calls around it.
DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                             DWORD nSize, LPDWORD pcbNeeded);
BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
}
