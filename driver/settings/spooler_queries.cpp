// Printer properties and printer data read from the spooler, and the print processor's
// capability value behind them.
#include "settings/spooler_queries.h"

#include <cstring>

#include "host/host.h"

namespace {

// Counted in characters: a local array of this length passes 520 bytes, which CopyStringAnswer
// turns back into 260 characters.
constexpr int NAME_QUERY_CHARS = 260;
constexpr DWORD CAPS_LEVEL = 1;
// One for each bit of the 32-bit dwNupOptions.
constexpr int NUP_OPTION_BITS = 32;

// Asks for the size of a GetPrinterW level, allocates it and asks again. The caller frees the
// block it receives; NULL when any step failed.
BYTE* QueryPrinterLevel(HANDLE printer, DWORD level, DWORD recordSize) {
    DWORD needed = 0;
    // The size request is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome gives
    // no usable size. A size below the fixed record is refused because callers cast the block to
    // that record.
    if (GetPrinterW(printer, level, NULL, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < recordSize) {
        return NULL;
    }
    // The spooler puts the strings and the DEVMODEW behind the record in this same block, so the
    // record's pointers are valid only until it is freed.
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, needed));
    if (block == NULL) {
        return NULL;
    }
    // The data can grow between the two calls. The second call then fails and the block is freed
    // here; there is no further attempt.
    if (!GetPrinterW(printer, level, block, needed, &needed)) {
        GlobalFree(block);
        return NULL;
    }
    return block;
}

// The byte size is rounded down to whole characters, so 7 bytes hold 3. A buffer too small for
// even one character counts as failure.
BOOL CopyStringAnswer(LPCWSTR text, void* buffer, DWORD bufferSize) {
    const SIZE_T capacity = bufferSize / sizeof(WCHAR);
    if (text == NULL || capacity == 0) {
        return FALSE;
    }
    WideCopy(static_cast<WCHAR*>(buffer), capacity, text);
    return TRUE;
}

// A record larger than the buffer is cut, and the answer is still TRUE. For example, a 548-byte
// record and a 220-byte buffer give the first 220 bytes.
BOOL CopyDevmodeAnswer(const DEVMODEW* devmode, void* buffer, DWORD bufferSize) {
    if (devmode == NULL) {
        return FALSE;
    }
    // Both fields are 16-bit, so the sum is widened first and cannot overflow; the private part
    // directly follows the public one.
    DWORD size = DWORD(devmode->dmSize) + devmode->dmDriverExtra;
    if (size > bufferSize) {
        size = bufferSize;
    }
    memcpy(buffer, devmode, size);
    return TRUE;
}

// Copies one property out of a level 2 block. It must run before the block is freed, since the
// pointers in info lead into it.
BOOL AnswerFromLevel2(const PRINTER_INFO_2W* info, void* buffer, DWORD bufferSize,
                      DWORD queryCode) {
    switch (queryCode) {
    case PRINTER_QUERY_PRINT_PROCESSOR:
        return CopyStringAnswer(info->pPrintProcessor, buffer, bufferSize);
    case PRINTER_QUERY_DEVMODE:
        return CopyDevmodeAnswer(info->pDevMode, buffer, bufferSize);
    case PRINTER_QUERY_PORT:
        return CopyStringAnswer(info->pPortName, buffer, bufferSize);
    case PRINTER_QUERY_NAME:
        return CopyStringAnswer(info->pPrinterName, buffer, bufferSize);
    default:
        return FALSE;
    }
}

// The print processor named by the printer, compared with the one a caller asks for, if any.
BOOL PrintProcessorMatches(HANDLE printer, LPCWSTR printerName, LPCWSTR printProcessor) {
    WCHAR name[NAME_QUERY_CHARS];
    if (!QueryPrinterInfo(printer, printerName, name, sizeof(name),
                          PRINTER_QUERY_PRINT_PROCESSOR)) {
        return FALSE;
    }
    // Without a wanted name any print processor will do, but the query above must still have
    // succeeded.
    return printProcessor == NULL || WideEqualNoCase(printProcessor, name);
}

// The 16-byte capability value; a value of another level or size does not count.
BOOL ReadCapsValue(HANDLE printer, LPCWSTR valueName, PRINTPROCESSOR_CAPS_1* value) {
    // Cleared first, so that fields the spooler does not write read as zero and an unwritten level
    // fails the test below.
    memset(value, 0, sizeof(*value));
    DWORD size = 0;
    return ReadPrinterData(printer, valueName, value, sizeof(*value), &size) &&
           value->dwLevel == CAPS_LEVEL;
}

} // namespace

// Fetches one property into the caller's buffer. Attributes come from level 5, the four other
// codes from level 2, and the spooler's block is freed on each path that received one.
BOOL QueryPrinterInfo(HANDLE printer, LPCWSTR printerName, void* buffer, DWORD bufferSize,
                      DWORD queryCode) {
    (void)printerName;
    if (buffer == NULL) {
        return FALSE;
    }
    // Cleared before the query code is looked at, so a failed query leaves zeros instead of the
    // buffer's old contents.
    memset(buffer, 0, bufferSize);
    if (queryCode == PRINTER_QUERY_ATTRIBUTES) {
        if (bufferSize < sizeof(DWORD)) {
            return FALSE;
        }
        BYTE* block = QueryPrinterLevel(printer, 5, sizeof(PRINTER_INFO_5W));
        if (block == NULL) {
            return FALSE;
        }
        const DWORD attributes = reinterpret_cast<PRINTER_INFO_5W*>(block)->Attributes;
        // Copied bytewise, as the caller's buffer need not be aligned for a DWORD.
        memcpy(buffer, &attributes, sizeof(attributes));
        GlobalFree(block);
        return TRUE;
    }
    // Unknown codes are turned away before the spooler is asked and a block is allocated.
    if (queryCode != PRINTER_QUERY_PRINT_PROCESSOR && queryCode != PRINTER_QUERY_DEVMODE &&
        queryCode != PRINTER_QUERY_PORT && queryCode != PRINTER_QUERY_NAME) {
        return FALSE;
    }
    BYTE* block = QueryPrinterLevel(printer, 2, sizeof(PRINTER_INFO_2W));
    if (block == NULL) {
        return FALSE;
    }
    const BOOL answered =
        AnswerFromLevel2(reinterpret_cast<PRINTER_INFO_2W*>(block), buffer, bufferSize, queryCode);
    GlobalFree(block);
    return answered;
}

// A mask of 0 returns all attribute bits; any other mask returns 1 if at least one of its bits is
// set, else 0. On failure the caller's value is left as it was.
BOOL GetPrinterAttributes(HANDLE printer, LPCWSTR printerName, DWORD mask, DWORD* value) {
    DWORD attributes = 0;
    if (value == NULL || !QueryPrinterInfo(printer, printerName, &attributes, sizeof(attributes),
                                           PRINTER_QUERY_ATTRIBUTES)) {
        return FALSE;
    }
    *value = mask == 0 ? attributes : ((attributes & mask) != 0 ? 1 : 0);
    return TRUE;
}

BOOL ReadPrinterData(HANDLE printer, LPCWSTR valueName, void* buffer, DWORD bufferSize,
                     DWORD* sizeOut) {
    DWORD type = 0;
    DWORD needed = 0;
    // The API takes a non-const name, hence the cast.
    const DWORD result = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type,
                                         static_cast<LPBYTE>(buffer), bufferSize, &needed);
    // Stored on failure too, so that a caller whose buffer was too small can learn the size
    // required.
    if (sizeOut != NULL) {
        *sizeOut = needed;
    }
    return result == ERROR_SUCCESS;
}

// Fills caps only when the printer is not raw-only, its print processor matches and the capability
// value can be read. The early clearing means that a refusal leaves an empty list and a zero copy
// limit.
BOOL ReadPrintProcCaps(HANDLE printer, LPCWSTR printerName, LPCWSTR printProcessor,
                       LPCWSTR valueName, PRINTPROCCAPS* caps) {
    if (caps == NULL) {
        return FALSE;
    }
    memset(caps, 0, sizeof(*caps));
    DWORD rawOnly = 0;
    if (!GetPrinterAttributes(printer, printerName, PRINTER_ATTRIBUTE_RAW_ONLY, &rawOnly) ||
        rawOnly != 0) {
        return FALSE;
    }
    if (!PrintProcessorMatches(printer, printerName, printProcessor)) {
        return FALSE;
    }
    PRINTPROCESSOR_CAPS_1 value;
    if (!ReadCapsValue(printer, valueName, &value)) {
        return FALSE;
    }
    // Bit i announces i + 1 pages per sheet; walking upwards keeps the list ascending.
    for (int bit = 0; bit < NUP_OPTION_BITS; ++bit) {
        // The count starts at zero from the memset and can reach 32. For example, options 0x10B
        // have bits 0, 1, 3 and 8 set and give the list 1, 2, 4, 9.
        if ((value.dwNupOptions >> bit) & 1) {
            caps->PagesPerSheet[caps->PagesPerSheetCount++] = DWORD(bit + 1);
        }
    }
    caps->PageOrderFlags = value.dwPageOrderFlags;
    caps->BookletSupported = (value.dwPageOrderFlags & BOOKLET_PRINT) != 0 ? 1 : 0;
    caps->CopiesLimit = value.dwNumberOfCopies;
    return TRUE;
}

// Stricter than ReadPrintProcCaps: queued printers and the FILE: port are refused as well.
BOOL CanUsePrintProcessor(HANDLE printer, LPCWSTR printerName, LPCWSTR printProcessor,
                          LPCWSTR valueName) {
    DWORD attributes = 0;
    // Mask 0 fetches the whole attribute word, so one query serves both tests.
    if (!GetPrinterAttributes(printer, printerName, 0, &attributes) ||
        (attributes & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_RAW_ONLY)) != 0) {
        return FALSE;
    }
    // A printer that prints to a file is kept out of the checks; an unknown port is no obstacle.
    WCHAR port[NAME_QUERY_CHARS];
    if (QueryPrinterInfo(printer, printerName, port, sizeof(port), PRINTER_QUERY_PORT) &&
        WideEqualNoCase(port, u"FILE:")) {
        return FALSE;
    }
    if (!PrintProcessorMatches(printer, printerName, printProcessor)) {
        return FALSE;
    }
    // Only the success of the read matters here; the contents are dropped.
    PRINTPROCESSOR_CAPS_1 value;
    return ReadCapsValue(printer, valueName, &value);
}
