// The 548-byte settings record: the public DEVMODEW and the driver's private extension.
#pragma once

#include "host/devmode.h"

// Bytes 220..547. The first 168 travel behind a DEVMODEW as driver-extra bytes; the last 160
// are stored per printer as a printer data value.
struct PRIVDEVMODE {
    DWORD PaperSize;
    DWORD MediaType;
    DWORD InputBin;
    DWORD Orientation;
    DWORD Copies;
    DWORD PagesPerSheet;
    DWORD AuxFlag1;
    DWORD ReverseOrder;
    DWORD Booklet;
    DWORD Collate;
    DWORD CustomWidth;
    DWORD CustomLength;
    DWORD ColorMode;
    DWORD ResolutionIndex;
    DWORD PatternIndexA;
    DWORD PatternIndexB;
    COLORADJUSTMENT ColorAdjustment;
    DWORD LandscapeRotation;
    DWORD MonoOption;
    DWORD ColorOption;
    DWORD DrawOption;
    DWORD HalftoneMode;
    DWORD PatternSource;
    DWORD DrawOptionLevel;
    DWORD AuxFlag2;
    DWORD InkOption;
    DWORD MonoVariant;
    DWORD AuxFlag3;
    DWORD Rotation;
    LONG Threshold;
    DWORD DollarParameter;
    DWORD PercentLevel;
    DWORD CustomFormLength;
    DWORD CustomFormWidth;
    LONG OffsetSecond;
    LONG OffsetFirst;
    DWORD Signature;
    DEVHTINFO HalftoneInfo;
    DWORD AuxValue;
    DWORD NupRouting;
    DWORD OrderRouting;
    DWORD CollateRouting;
    DWORD CopiesRouting;
    DWORD FormIndexA;
    DWORD FormIndexB;
};

struct DRVDEVMODE {
    DEVMODEW Public;
    PRIVDEVMODE Private;
};

constexpr DWORD SETTINGS_SIGNATURE = 0x28116119;
constexpr WORD SETTINGS_SPEC_VERSION = 0x0401;
constexpr WORD SETTINGS_DRIVER_VERSION = 0x0100;
constexpr WORD SETTINGS_PUBLIC_SIZE = 220;
constexpr WORD SETTINGS_DRIVER_EXTRA = 168;
constexpr SIZE_T SETTINGS_EXCHANGED_SIZE = 388; // public part and driver-extra bytes
constexpr SIZE_T SETTINGS_TAIL_OFFSET = 388;
constexpr SIZE_T SETTINGS_TAIL_SIZE = 160;

// ColorMode: one-bit, eight-bit gray or 24-bit rendering; the two 24-bit modes differ in what
// the public record reports (monochrome or colour), and 2 is never taken from a caller.
constexpr DWORD COLOR_MODE_1BPP = 0;
constexpr DWORD COLOR_MODE_GRAY8 = 1;
constexpr DWORD COLOR_MODE_24BIT_MONOCHROME = 2;
constexpr DWORD COLOR_MODE_24BIT_COLOR = 3;

// HalftoneMode: the band encoder's halftoning method; any other value acts as threshold.
constexpr DWORD HALFTONE_MODE_THRESHOLD = 1;
constexpr DWORD HALFTONE_MODE_ORDERED_A = 2;
constexpr DWORD HALFTONE_MODE_ORDERED_B = 3;
constexpr DWORD HALFTONE_MODE_ACCUMULATE = 4;

// Stored per printer; holds bytes 388..547 of the record.
#define SETTINGS_TAIL_VALUE_NAME u"Private Veldric KT737 DevMode"

static_assert(sizeof(DRVDEVMODE) == 548);
static_assert(sizeof(PRIVDEVMODE) == 328);
#define KT_PIN(field, offset)                                                                      \
    static_assert(offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, field) == (offset))
KT_PIN(PaperSize, 220);
KT_PIN(MediaType, 224);
KT_PIN(InputBin, 228);
KT_PIN(Orientation, 232);
KT_PIN(Copies, 236);
KT_PIN(PagesPerSheet, 240);
KT_PIN(AuxFlag1, 244);
KT_PIN(ReverseOrder, 248);
KT_PIN(Booklet, 252);
KT_PIN(Collate, 256);
KT_PIN(CustomWidth, 260);
KT_PIN(CustomLength, 264);
KT_PIN(ColorMode, 268);
KT_PIN(ResolutionIndex, 272);
KT_PIN(PatternIndexA, 276);
KT_PIN(PatternIndexB, 280);
KT_PIN(ColorAdjustment, 284);
KT_PIN(LandscapeRotation, 308);
KT_PIN(MonoOption, 312);
KT_PIN(ColorOption, 316);
KT_PIN(DrawOption, 320);
KT_PIN(HalftoneMode, 324);
KT_PIN(PatternSource, 328);
KT_PIN(DrawOptionLevel, 332);
KT_PIN(AuxFlag2, 336);
KT_PIN(InkOption, 340);
KT_PIN(MonoVariant, 344);
KT_PIN(AuxFlag3, 348);
KT_PIN(Rotation, 352);
KT_PIN(Threshold, 356);
KT_PIN(DollarParameter, 360);
KT_PIN(PercentLevel, 364);
KT_PIN(CustomFormLength, 368);
KT_PIN(CustomFormWidth, 372);
KT_PIN(OffsetSecond, 376);
KT_PIN(OffsetFirst, 380);
KT_PIN(Signature, 384);
KT_PIN(HalftoneInfo, 388);
KT_PIN(AuxValue, 520);
KT_PIN(NupRouting, 524);
KT_PIN(OrderRouting, 528);
KT_PIN(CollateRouting, 532);
KT_PIN(CopiesRouting, 536);
KT_PIN(FormIndexA, 540);
KT_PIN(FormIndexB, 544);
#undef KT_PIN
