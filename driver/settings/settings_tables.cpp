// The settings tables of the card printer and the lookups over them.
#include "settings/settings_tables.h"

#include "host/wide_string.h"

namespace {

// One row of the form table. FindCode compares Code, so a row type searched by it needs a member
// of that name. The zero sizes of row 0 are never read, because GetFormSize answers index 0 from
// the record.
struct FormEntry {
    DWORD Code;
    const WCHAR* Name;
    DWORD Width; // 0.1 mm; the user-defined entry takes its size from the record
    DWORD Length;
};

// Form names as the spooler shows them; the user-defined form's name is fourteen ideographic
// spaces.
constexpr FormEntry kForms[FORM_COUNT] = {
    {FORM_CODE_USER,
     u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000", 0, 0},
    {FORM_CODE_CARD, u"ＪＩＳカード\u3000( 54 x  85.6 mm)", CARD_SHORT_SIDE, CARD_LONG_SIDE},
};

// Code is what the lookups compare; a row's position in its table is the index they return, so
// reordering rows changes the answers.
struct NamedCode {
    DWORD Code;
    const WCHAR* Name;
};

constexpr NamedCode kMedia[MEDIA_COUNT] = {
    {1, u"Plain paper"},
    {2, u"Transparency"},
    {3, u"Glossy paper"},
};

constexpr NamedCode kInputBins[INPUT_BIN_COUNT] = {
    {14, u"ホッパー"},
};

// The aspect value is handed to the engine as the device's aspect ratio.
constexpr ResolutionEntry kResolutions[RESOLUTION_COUNT] = {
    {305, 305, 431},
};

// Routing codes by routing index; code 2 asks the print processor to do the feature.
constexpr DWORD kNupRouting[2] = {ROUTING_DRIVER, ROUTING_PRINT_PROCESSOR};
// Index 0 keeps page ordering in the driver and index 1 hands it over, as in the table above.
constexpr DWORD kOrderRouting[2] = {ROUTING_DRIVER, ROUTING_PRINT_PROCESSOR};
constexpr DWORD kCollateRouting[2] = {ROUTING_DRIVER, ROUTING_PRINT_PROCESSOR};
// Copies differ from the other three features at index 0: CopiesRouting 0 gives code 3, 1 gives
// code 2, and an out-of-range 7 falls back to index 0 and gives 3.
constexpr DWORD kCopiesRouting[2] = {ROUTING_COPIES_OTHER, ROUTING_PRINT_PROCESSOR};
// Route falls back to this index, so a damaged routing index in a record never selects the print
// processor.
constexpr DWORD kDefaultRoutingIndex = 0;

// Halftone patterns of the colour dithering. Kind 1 is one threshold byte, kind 3 an 8 x 8
// threshold matrix, kind 2 thirty-two 8 x 8 bit patterns from darkest to lightest.
constexpr BYTE kThresholdByte[1] = {128};

// The 64 entries must agree with HalftonePatternBytes(3), because a HalftonePatternRef carries no
// length of its own.
constexpr BYTE kMatrixM2[64] = {
    104, 88,  96,  120, 148, 164, 156, 132, //
    32,  24,  16,  72,  220, 228, 236, 180, //
    40,  1,   8,   80,  212, 252, 244, 172, //
    64,  48,  56,  112, 188, 204, 196, 140, //
    144, 160, 152, 128, 108, 92,  100, 124, //
    216, 224, 232, 176, 36,  28,  20,  76,  //
    208, 248, 240, 168, 44,  4,   12,  84,  //
    184, 200, 192, 136, 68,  52,  60,  116, //
};

constexpr BYTE kMatrixM3[64] = {
    64,  128, 96,  160, 72,  136, 104, 168, //
    192, 1,   224, 32,  200, 8,   232, 40,  //
    112, 176, 80,  144, 120, 184, 88,  152, //
    240, 48,  208, 16,  248, 56,  216, 24,  //
    76,  140, 108, 172, 68,  132, 100, 164, //
    204, 12,  236, 44,  196, 4,   228, 36,  //
    124, 188, 92,  156, 116, 180, 84,  148, //
    252, 60,  220, 28,  244, 52,  212, 20,  //
};

// Thirty-two patterns of 8 bytes make the 256 bytes that HalftonePatternBytes(2) reports; the two
// have to change together.
constexpr BYTE kPatternBlockP4[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00,
    0x00, 0x40, 0x00, 0x04, 0x00, 0x40, 0x00, 0x04, 0x00, 0x8A, 0x00, 0x54, 0x00, 0x8A, 0x00, 0x54,
    0x00, 0x6D, 0x00, 0x55, 0x00, 0xD6, 0x00, 0xAA, 0x00, 0x6D, 0x00, 0x77, 0x00, 0xD6, 0x00, 0xDD,
    0x00, 0x6D, 0x00, 0xDD, 0x00, 0x6B, 0x00, 0xDD, 0x00, 0x77, 0x00, 0xDD, 0x00, 0x77, 0x00, 0xDD,
    0x33, 0x8C, 0x33, 0xC8, 0x33, 0x8C, 0x33, 0xC8, 0x00, 0x6F, 0x00, 0xFF, 0x00, 0xF6, 0x00, 0xFF,
    0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0xFF, 0x08, 0xFF, 0x00, 0xFF,
    0x88, 0xFF, 0x00, 0xFF, 0x22, 0xFF, 0x00, 0xFF, 0x88, 0xFF, 0x10, 0xFF, 0x22, 0xFF, 0x01, 0xFF,
    0x55, 0x77, 0x55, 0xDD, 0x55, 0x77, 0x55, 0xDD, 0x2A, 0xFF, 0xA2, 0xFF, 0x8A, 0xFF, 0xA8, 0xFF,
    0xCB, 0xF9, 0x2F, 0xE5, 0xBC, 0x9F, 0xF2, 0x5E, 0x2A, 0xFF, 0xA2, 0xFF, 0x8A, 0xFF, 0xA8, 0xFF,
    0x2A, 0xFF, 0xAA, 0xFF, 0xA2, 0xFF, 0xAA, 0xFF, 0xBB, 0x77, 0xDD, 0xEE, 0xBB, 0x77, 0xDD, 0xEE,
    0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xF3, 0x7E, 0xCB, 0xF9, 0x3F, 0xE7, 0x6C, 0x9F,
    0xF9, 0x3F, 0xE7, 0xFC, 0x9F, 0xF3, 0x7E, 0xCF, 0xF9, 0x3F, 0xF7, 0xFC, 0x9F, 0xF3, 0x7F, 0xCF,
    0xEF, 0xFD, 0xAF, 0x77, 0xFE, 0xDF, 0xFA, 0x77, 0xEF, 0xFD, 0xBF, 0xE7, 0xFE, 0xDF, 0xFB, 0x7E,
    0xEF, 0xFD, 0xBF, 0xF7, 0xFE, 0xDF, 0xFB, 0x7F, 0xBF, 0xDF, 0xFB, 0xFD, 0xBF, 0xDF, 0xFB, 0xFD,
    0xF7, 0xFF, 0x7F, 0xEF, 0xFD, 0xFF, 0xDF, 0xFE, 0xBF, 0xFF, 0xFB, 0xFF, 0xBF, 0xFF, 0xFB, 0xFF,
    0xFF, 0xEF, 0xDF, 0xFF, 0xFF, 0xFE, 0xFD, 0xFF, 0xFF, 0xFF, 0xDF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF,
};

// Of a second pattern only its kind is ever consulted, so its bytes are not kept.
struct PatternTableEntry {
    // Kind decides how many bytes may be read behind the pointer, so it must match the array named
    // beside it.
    HalftonePatternRef First;
    LONG SecondKind;
};

// The row number is the pattern index. Rows 0 and 1 are identical, so index 0 and the default
// index 1 give the same result.
constexpr PatternTableEntry kHalftonePatterns[HALFTONE_PATTERN_ENTRIES] = {
    {{1, kThresholdByte}, 1}, {{1, kThresholdByte}, 1},  {{3, kMatrixM2}, 3},
    {{3, kMatrixM3}, 3},      {{2, kPatternBlockP4}, 2},
};
constexpr DWORD kDefaultPatternIndex = 1;

// A linear search that answers the first matching row, or -1 when no row has the code. Callers
// must test for a negative result before they index a table with it.
template <typename Entry> int FindCode(const Entry* table, int count, DWORD code) {
    for (int i = 0; i < count; ++i) {
        if (table[i].Code == code) {
            return i;
        }
    }
    return -1;
}

// Taking the array by reference fixes its length at two, which the bound below relies on. The
// index is unsigned, so a stored -1 arrives as a huge number and takes the default too.
DWORD Route(const DWORD (&table)[2], DWORD index) {
    return table[index < 2 ? index : kDefaultRoutingIndex];
}

// The reference points into static storage and stays valid for the life of the module.
const PatternTableEntry& PatternEntry(DWORD index) {
    return kHalftonePatterns[index < HALFTONE_PATTERN_ENTRIES ? index : kDefaultPatternIndex];
}

} // namespace

// The strict lookup: 256 gives 0, 257 gives 1, and any other code gives -1, which lets a caller
// tell an unknown form from the card.
int FindFormIndex(DWORD paperSize) {
    return FindCode(kForms, FORM_COUNT, paperSize);
}

// The second search cannot fail, since the card's code is in the table, so the result is a valid
// index.
int FormIndexOrCard(DWORD paperSize) {
    int index = FindFormIndex(paperSize);
    return index >= 0 ? index : FindFormIndex(FORM_CODE_CARD);
}

// The record is read only for index 0. Indices such as -1 or 2 end at row 1 and give 540 x 856.
void GetFormSize(const DRVDEVMODE* settings, int formIndex, DWORD* width, DWORD* length) {
    if (formIndex == 0) {
        *width = settings->Private.CustomWidth;
        *length = settings->Private.CustomLength;
        return;
    }
    // Index 0 has already been dealt with, so the valid range starts above it here.
    const FormEntry& form = kForms[formIndex > 0 && formIndex < FORM_COUNT ? formIndex : 1];
    *width = form.Width;
    *length = form.Length;
}

// Differs from GetFormSize only for index 0, where it reads another pair of fields from the
// record.
void GetFormTableSize(const DRVDEVMODE* settings, int formIndex, DWORD* width, DWORD* length) {
    if (formIndex == 0) {
        *width = settings->Private.CustomFormWidth;
        *length = settings->Private.CustomFormLength;
        return;
    }
    GetFormSize(settings, formIndex, width, length);
}

// With no room the destination stays untouched. The test also keeps a negative capacity from
// turning into a huge SIZE_T in the cast below.
void GetFormName(int formIndex, WCHAR* destination, int capacity) {
    if (capacity <= 0) {
        return;
    }
    // Row 0 has a name in the table, so index 0 is allowed here, unlike in the size lookup.
    const FormEntry& form = kForms[formIndex >= 0 && formIndex < FORM_COUNT ? formIndex : 1];
    WideCopy(destination, SIZE_T(capacity), form.Name);
}

int FindMediaIndex(DWORD mediaType) {
    return FindCode(kMedia, MEDIA_COUNT, mediaType);
}

int FindInputBinIndex(DWORD inputBin) {
    return FindCode(kInputBins, INPUT_BIN_COUNT, inputBin);
}

// Answers by value; an index outside the table gets row 0, which is 305 x 305 dpi.
ResolutionEntry GetResolution(DWORD resolutionIndex) {
    return kResolutions[resolutionIndex < RESOLUTION_COUNT ? resolutionIndex : 0];
}

// Sizes are in bytes. Kinds 4 and 10 are answered although the pattern table above holds only
// kinds 1 to 3.
SIZE_T HalftonePatternBytes(LONG kind) {
    switch (kind) {
    case 1:
        return 1;
    case 2:
    case 4:
        return 256;
    case 3:
        return 64;
    case 10:
        return 264;
    default:
        return 0;
    }
}

// The bytes belong to the static tables, so the caller must neither free nor change them.
HalftonePatternRef GetFirstHalftonePattern(DWORD patternIndex) {
    return PatternEntry(patternIndex).First;
}

// Bytes is always null here; a caller may use only Kind.
HalftonePatternRef GetSecondHalftonePattern(DWORD patternIndex) {
    return {PatternEntry(patternIndex).SecondKind, nullptr};
}

DWORD GetNupRouting(const DRVDEVMODE* settings) {
    return Route(kNupRouting, settings->Private.NupRouting);
}

DWORD GetOrderRouting(const DRVDEVMODE* settings) {
    return Route(kOrderRouting, settings->Private.OrderRouting);
}

DWORD GetCollateRouting(const DRVDEVMODE* settings) {
    return Route(kCollateRouting, settings->Private.CollateRouting);
}

DWORD GetCopiesRouting(const DRVDEVMODE* settings) {
    return Route(kCopiesRouting, settings->Private.CopiesRouting);
}
