// The compiled-in settings tables (forms, media, source, resolution, routing, halftone
// patterns), the lookups over them and the default record.
#pragma once

#include "settings/drvdevmode.h"

constexpr DWORD FORM_CODE_USER = 256;
constexpr DWORD FORM_CODE_CARD = 257;
constexpr int FORM_COUNT = 2;
constexpr int MEDIA_COUNT = 3;
constexpr int INPUT_BIN_COUNT = 1;
constexpr int RESOLUTION_COUNT = 1;
constexpr int HALFTONE_PATTERN_ENTRIES = 5;
constexpr DWORD COPIES_LIMIT = 9999;
constexpr int FORM_NAME_CHARS = 64; // names hold at most 63 characters

// The card's sides, 0.1 mm (85.6 x 54 mm): the forms, the default user-defined form, the
// rotation check and the printer's square frame are measured by them.
constexpr DWORD CARD_LONG_SIDE = 856;
constexpr DWORD CARD_SHORT_SIDE = 540;

// User-defined size bounds, 0.1 mm: only 85.6 x 54 mm is accepted.
constexpr DWORD USER_WIDTH_MIN = CARD_LONG_SIDE;
constexpr DWORD USER_WIDTH_MAX = CARD_LONG_SIDE;
constexpr DWORD USER_LENGTH_MIN = CARD_SHORT_SIDE;
constexpr DWORD USER_LENGTH_MAX = CARD_SHORT_SIDE;

// Routing codes: 2 hands the feature to the print processor.
constexpr DWORD ROUTING_DRIVER = 1;
constexpr DWORD ROUTING_PRINT_PROCESSOR = 2;
constexpr DWORD ROUTING_COPIES_OTHER = 3;

struct ResolutionEntry {
    DWORD DpiX;
    DWORD DpiY;
    DWORD Aspect;
};

struct HalftonePatternRef {
    LONG Kind;
    const BYTE* Bytes;
};

// The default colour adjustment: the identity.
inline constexpr COLORADJUSTMENT DEFAULT_COLOR_ADJUSTMENT = {
    24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0,
};

// Chromaticities and dye mixes in units of 1/10000.
inline constexpr DEVHTINFO DEFAULT_HALFTONE_INFO = {
    2,
    7,
    0,
    {
        {6810, 3050, 0},
        {2260, 6550, 0},
        {1810, 500, 0},
        {2000, 2450, 65534},
        {5210, 2100, 0},
        {4750, 5100, 0},
        {3324, 3474, 10000},
        10000,
        10000,
        10000,
        1422,
        952,
        787,
        495,
        324,
        248,
    },
};

// Lookups. An index outside its table acts as the card form. A record is passed where the answer
// depends on it (the user-defined form).
int FindFormIndex(DWORD paperSize);
void GetFormSize(const DRVDEVMODE* settings, int formIndex, DWORD* width, DWORD* length);
// The form table's own size: the user-defined form measures CustomFormWidth x CustomFormLength.
void GetFormTableSize(const DRVDEVMODE* settings, int formIndex, DWORD* width, DWORD* length);
void GetFormName(int formIndex, WCHAR* destination, int capacity);
int FindMediaIndex(DWORD mediaType);
int FindInputBinIndex(DWORD inputBin);
ResolutionEntry GetResolution(DWORD resolutionIndex);
// The form a stored PaperSize stands for; a code outside the table acts as the card form.
int FormIndexOrCard(DWORD paperSize);

// Byte count of a halftone pattern of the given kind (0 for unknown kinds).
SIZE_T HalftonePatternBytes(LONG kind);
// First and second pattern of a pattern table entry; an index above 4 acts as the default 1.
HalftonePatternRef GetFirstHalftonePattern(DWORD patternIndex);
HalftonePatternRef GetSecondHalftonePattern(DWORD patternIndex);

// Routing codes of the record's routing indices; an index above 1 acts as the default 0.
DWORD GetNupRouting(const DRVDEVMODE* settings);
DWORD GetOrderRouting(const DRVDEVMODE* settings);
DWORD GetCollateRouting(const DRVDEVMODE* settings);
DWORD GetCopiesRouting(const DRVDEVMODE* settings);

// Fills all 548 bytes with the defaults and builds the public part for the printer name.
void BuildDefaultSettings(DRVDEVMODE* settings, HANDLE printer, LPCWSTR printerName);
