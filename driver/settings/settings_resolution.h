// Resolution of a device instance's effective settings from the stored settings, the defaults
// and the caller's DEVMODEW.
#pragma once

#include "settings/drvdevmode.h"

// Identity bits of a caller's record; zero means its private part may be merged.
constexpr DWORD IDENTITY_SPEC_VERSION = 0x01;
constexpr DWORD IDENTITY_DRIVER_VERSION = 0x02;
constexpr DWORD IDENTITY_SIZE = 0x04;
constexpr DWORD IDENTITY_DRIVER_EXTRA = 0x08;
constexpr DWORD IDENTITY_SIGNATURE = 0x10;
constexpr DWORD IDENTITY_PRINTER_NAME = 0x20;

constexpr int NORMALIZE_TO_COMMA = 1;
constexpr int NORMALIZE_AFTER_BACKSLASH = 2;

BOOL ResolveDevmode(DRVDEVMODE* output, const DEVMODEW* caller, HANDLE printer,
                    LPCWSTR printerName);
BOOL LoadStoredSettings(DRVDEVMODE* settings, HANDLE printer, LPCWSTR printerName);
void MergeCallerSettings(DRVDEVMODE* settings, const DEVMODEW* caller, HANDLE printer,
                         LPCWSTR printerName, BOOL alwaysTakeCopies, DWORD identityBits);
void BuildPublicFields(DRVDEVMODE* settings, LPCWSTR printerName);
DWORD CheckSettingsIdentity(const DEVMODEW* caller, LPCWSTR printerName);
BOOL IsOwnSettings(const DRVDEVMODE* settings, LPCWSTR printerName);
WCHAR* NormalizePrinterName(WCHAR* destination, LPCWSTR name, int capacity, int mode);
