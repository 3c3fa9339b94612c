// Device Driver Interface records, handles and constants shared by the driver and the engine.
#pragma once

#include "host/devmode.h"
#include "host/win32_types.h"

// Defines the binary contract between engine and driver, so field order, field widths and constant
// values must match what the engine uses. DrvEnableDriver fills a DRVENABLEDATA that leads to
// DRVFN entries, and the engine then calls hooks by index, passing SURFOBJ, CLIPOBJ, XLATEOBJ,
// BRUSHOBJ and similar records. A hook gets back to its device through the dhpdev field of the
// surface. Several records show only their public part or end in a one-element array that stands
// for a longer one, so they must not be copied or sized by sizeof alone. The handles point to
// distinct undefined structs, which lets the compiler reject one kind passed for another.
typedef struct HSURF__* HSURF;
typedef struct DHSURF__* DHSURF;
typedef struct DHPDEV__* DHPDEV;
typedef struct HDEV__* HDEV;
typedef struct HPALETTE__* HPALETTE;
typedef struct HBITMAP__* HBITMAP;
typedef struct HPATH__* HPATH;

typedef ULONG HGLYPH;
typedef ULONG MIX;
typedef ULONG ROP4;
// The value is the coordinate times 16, so 5.5 is stored as 88 and the low four bits are the
// fraction.
typedef LONG FIX; // 28.4 fixed point
typedef float FLOATL;
typedef USHORT COLOR16;
// A neutral carrier for hook addresses. It must be cast back to the hook's real signature before
// the call, since the arguments and the calling convention have to match.
typedef LONG_PTR(APIENTRY* PFN)();

// Driver versions and the engine versions the driver accepts.
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
// Later versions have larger values, so a plain less-than comparison is enough to refuse an old
// engine.
constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;

// iFunc says which hook the address belongs to, so an entry's position in the table carries no
// meaning: HookTable starts with index 8.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

// c counts the entries at pdrvfn, not bytes. A value larger than the table would make the engine
// read past its end.
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};

constexpr DWORD DRVQUERY_USERMODE = 1;

// Hook table indices.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
// The values are fixed by the engine and have gaps: 36 hooks spread over 0 to 88. KT_HOOK builds
// each name by pasting INDEX_ before the hook's name, so a renamed constant no longer compiles
// there.
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvDisableDriver = 8;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvLineTo = 31;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvSynchronize = 38;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;
constexpr ULONG INDEX_DrvGradientFill = 68;
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;
constexpr ULONG INDEX_DrvSynchronizeSurface = 88;

// Filled in DrvEnablePDEV to describe the device. The engine gives the space it has in cjCaps,
// which bounds what may be written.
struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    // Width in millimetres, while ulHorzRes gives the same width in pixels.
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    // The offset from the sheet's corner to the printable area, in device pixels; szlPhysSize is
    // the whole sheet in the same unit.
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};

// Filled beside GDIINFO, within cjDevInfo bytes.
struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    // A BMF_ value, not an HT_FORMAT_ one.
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    // Made with EngCreatePalette. The driver keeps ownership and deletes it when the device is
    // disabled.
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};

#if defined(_WIN32) && !defined(_WIN64)
// Checked on 32-bit Windows alone, because these records hold pointers or handles and grow on
// 64-bit builds.
static_assert(sizeof(DRVENABLEDATA) == 12);
static_assert(sizeof(GDIINFO) == 304);
static_assert(sizeof(DEVINFO) == 300);
#endif

constexpr ULONG DT_RASPRINTER = 2;

// These numbers differ from the BMF_ ones: 8 bits per pixel is 4 here but 3 there, so the two sets
// cannot be swapped.
constexpr ULONG HT_FORMAT_1BPP = 0;
constexpr ULONG HT_FORMAT_4BPP = 2;
constexpr ULONG HT_FORMAT_8BPP = 4;
constexpr ULONG HT_FORMAT_16BPP = 5;
constexpr ULONG HT_FORMAT_24BPP = 6;
constexpr ULONG HT_FORMAT_32BPP = 7;
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;

constexpr FLONG GCAPS_BEZIERS = 0x00000001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
constexpr FLONG GCAPS_HALFTONE = 0x00000010;
constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;

// Surface hook flags: which drawing calls on a surface reach the driver.
constexpr FLONG HOOK_BITBLT = 0x00000001;
// These are bits to be combined with OR for EngAssociateSurface and are unrelated to the table
// indices: DrvCopyBits has index 19 but bit 0x400.
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;

// Bitmap formats and creation flags.
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
// The first row in memory is the top of the picture; without this flag the bitmap is stored
// bottom-up.
constexpr FLONG BMF_TOPDOWN = 0x0001;
// Skips clearing the memory, so the pixels are undefined until they are written.
constexpr FLONG BMF_NOZEROINIT = 0x0002;
constexpr FLONG BMF_USERMEM = 0x0008;

// Only a surface of this type is sure to have pixels the driver can reach through pvScan0; for a
// device surface the driver does the drawing.
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    // Bytes from one row to the one below, negative for a bottom-up bitmap. Row y starts at
    // pvScan0 + y * lDelta, so with -64 row 2 lies 128 bytes below pvScan0 in memory. cjBits and
    // pvBits describe the whole buffer instead.
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// With DC_TRIVIAL no clipping is needed, with DC_RECT rclBounds is the whole clip, and with
// DC_COMPLEX the rectangles must be enumerated through CLIPOBJ_bEnum.
constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
constexpr BYTE TC_RECTANGLES = 0;
constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
// Leaves the order to the engine. A copy within one surface needs a definite direction, or it may
// overwrite source pixels before reading them.
constexpr ULONG CD_ANY = 4;

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

// A header for c rectangles that follow one another. A buffer for n of them takes 4 + 16 * n
// bytes: 20 for one, 164 for ten.
struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20);

// Source colours are already destination colours, so translation can be skipped. With XO_TABLE,
// pulXlate is indexed directly by the source pixel; otherwise XLATEOBJ_iXlate does the work.
constexpr FLONG XO_TRIVIAL = 0x00000001;
constexpr FLONG XO_TABLE = 0x00000002;
constexpr FLONG XO_TO_MONO = 0x00000004;
constexpr ULONG XO_SRCPALETTE = 1;
constexpr ULONG XO_DESTPALETTE = 2;

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};

constexpr ULONG PAL_INDEXED = 0x00000001;
constexpr ULONG PAL_BITFIELDS = 0x00000002;
constexpr ULONG PAL_RGB = 0x00000004;
constexpr ULONG PAL_BGR = 0x00000008;

struct PALOBJ {
    ULONG ulReserved;
};

// An iSolidColor of 0xFFFFFFFF marks a brush that is not solid, whose pattern comes from
// BRUSHOBJ_pvGetRbrush. Any other value is a colour in the target's format.
struct BRUSHOBJ {
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;
};

// When this bit is set in iHatch of DrvRealizeBrush, the low 24 bits are an RGB colour to dither
// and not a hatch number.
constexpr ULONG RB_DITHERCOLOR = 0x80000000;

// Answers of DrvDitherColor.
constexpr ULONG DCR_SOLID = 0;
constexpr ULONG DCR_DRIVER = 1;
constexpr ULONG DCR_HALFTONE = 2;

struct POINTFIX {
    FIX x;
    FIX y;
};

struct POINTQF {
    std::int64_t x;
    std::int64_t y;
};

struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};

constexpr FLONG PO_BEZIERS = 0x00000001;
constexpr FLONG PO_ELLIPSE = 0x00000002;

// One batch from PATHOBJ_bEnum. The points belong to the engine, so they must be used before the
// next call.
struct PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
};

constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
constexpr FLONG PD_ENDSUBPATH = 0x00000002;
constexpr FLONG PD_RESETSTYLE = 0x00000004;
// Meaningful at the end of a subpath: a line joins the last point to the first, and the corner
// gets a join instead of two end caps.
constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
// The points are Bezier controls, three per curve. Together with PD_BEGINSUBPATH the first point
// is the start, so 7 points make 1 + 2 * 3, two curves.
constexpr FLONG PD_BEZIERS = 0x00000010;

// Counts crossings, so a square nested in another leaves a hole whatever their directions. The
// winding rule fills the inner one when both run the same way.
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

// LA_GEOMETRIC in LINEATTRS decides the member: e for geometric lines, l for cosmetic ones.
// Reading the other yields a meaningless bit pattern.
union FLOAT_LONG {
    FLOATL e;
    LONG l;
};

struct LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    // The number of entries at pstyle, alternating dash and gap lengths; zero means an unbroken
    // line.
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};

constexpr FLONG LA_GEOMETRIC = 0x00000001;
constexpr FLONG LA_ALTERNATE = 0x00000002;
constexpr FLONG LA_STARTGAP = 0x00000004;
constexpr FLONG LA_STYLED = 0x00000008;
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

struct XFORMOBJ {
    ULONG ulReserved;
};

// The bits follow in aj, with each row padded to a whole byte and not to 32 bits. A glyph 10
// pixels wide and 12 high at one bit per pixel takes 2 * 12 = 24 bytes.
struct GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
};

// pgb is the valid member for FO_GLYPHBITS, the mode DrvGetGlyphMode asks for.
union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};

// The bitmap's upper left corner is ptl plus the ptlOrigin of its GLYPHBITS, whose components are
// often negative.
struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
};

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
};

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    // May be null, in which case the glyphs must be fetched in batches through STROBJ_bEnum.
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
};

constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
constexpr FLONG SO_HORIZONTAL = 0x00000002;

struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZEL sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
};

constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;
constexpr FLONG FO_TYPE_RASTER = 0x00000001;
constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
constexpr ULONG FD_ERROR = 0xFFFFFFFF;

struct IFIMETRICS; // never built: the device has no fonts of its own

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    // Scales the whole source: 255 leaves it unchanged and 0 makes it invisible.
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};

struct BLENDOBJ {
    BLENDFUNCTION BlendFunction;
};

constexpr BYTE AC_SRC_OVER = 0x00;
// The source pixels carry their own alpha, and their colours are already multiplied by it.
constexpr BYTE AC_SRC_ALPHA = 0x01;

struct TRIVERTEX {
    LONG x;
    LONG y;
    // Colours are 16 bits wide with the usual 8-bit value in the high byte, so 0x8000 stands for
    // 128.
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};

// The members are positions in the vertex array, so each must be below nVertex.
struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};

struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};

constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x00000001;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x00000002;

// Stretching modes.
constexpr ULONG BLACKONWHITE = 1;
constexpr ULONG WHITEONBLACK = 2;
constexpr ULONG COLORONCOLOR = 3;
constexpr ULONG HALFTONE = 4;

// Mixes and raster operations the driver compares.
constexpr MIX MIX_COPYPEN = 0x0D0D;
// Both bytes hold a binary raster operation, the low one for the foreground and the high one for
// the background.
constexpr MIX MIX_NOP = 0x0B0B;
// Each byte is a truth table over pattern, source and destination, weighted 4, 2 and 1. Source
// copy sets bits 2, 3, 6 and 7, those with the source on, which gives 0xCC; pattern copy sets bits
// 4 to 7, which gives 0xF0.
constexpr ROP4 ROP4_SRCCOPY = 0xCCCC;
constexpr ROP4 ROP4_SRCAND = 0x8888;
constexpr ROP4 ROP4_SRCPAINT = 0xEEEE;
constexpr ROP4 ROP4_PATCOPY = 0xF0F0;

// Escapes.
constexpr ULONG QUERYESCSUPPORT = 8;
constexpr ULONG SETCOPYCOUNT = 17;

static_assert(sizeof(FLOAT_LONG) == 4);
static_assert(sizeof(BLENDFUNCTION) == 4);
static_assert(sizeof(TRIVERTEX) == 16);
