// Resolution of the effective settings: stored settings or defaults, then the caller's
// DEVMODEW merged field by field, then the public part rebuilt from the private fields.
#include "settings/settings_resolution.h"

#include <cstring>

#include "host/kernel.h"
#include "host/wide_string.h"
#include "settings/print_proc_caps.h"
#include "settings/settings_tables.h"
#include "settings/spooler_queries.h"

namespace {

// Capacity of the local name buffers, terminator included, so a longer printer name is cut to 259
// characters before it is compared or copied.
constexpr int kNameChars = 260;

// Gives a private field's offset from the start of the whole record, which is how caller bytes are
// addressed: ColorMode lies 48 bytes into the private part, hence at 220 + 48 = 268.
#define PRIVATE_OFFSET(field) (offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, field))

// A caller's record seen as bytes: nothing at or beyond Size is ever read.
struct CallerRecord {
    const BYTE* Bytes;
    SIZE_T Size;
};

CallerRecord ViewCaller(const DEVMODEW* caller) {
    // The size comes from the record's own two length fields: 220 + 168 = 388 for a record in this
    // driver's layout, or 220 for a public part with no extra bytes.
    return {reinterpret_cast<const BYTE*>(caller), SIZE_T(caller->dmSize) + caller->dmDriverExtra};
}

template <typename T> bool ReadCaller(const CallerRecord& caller, SIZE_T offset, T* value) {
    // The whole value must fit. With a size of 388 the Signature at 384 is readable, since 384 + 4
    // = 388, while with a size of 220 each private field fails here. A failed read leaves *value
    // untouched.
    if (offset + sizeof(T) > caller.Size) {
        return false;
    }
    std::memcpy(value, caller.Bytes + offset, sizeof(T));
    return true;
}

// Reads a private DWORD field when it lies inside the caller's record and passes `accept`.
template <typename Accept>
void TakePrivate(const CallerRecord& caller, SIZE_T offset, DWORD* field, Accept accept) {
    DWORD value;
    if (ReadCaller(caller, offset, &value) && accept(value)) {
        *field = value;
    }
}

bool AtMost(DWORD value, DWORD limit) {
    return value <= limit;
}

// Compares a printer name with a record's device name: both cut after the last backslash and
// before the first comma, then compared over the length of the shorter one.
bool SettingsNamesMatch(LPCWSTR printerName, const WCHAR* deviceName, SIZE_T deviceNameChars) {
    if (printerName == nullptr) {
        return true;
    }
    // The extra element keeps the copy terminated even if the record's name fills all its
    // characters without a zero.
    WCHAR device[CCHDEVICENAME + 1] = {};
    for (SIZE_T i = 0; i < deviceNameChars && i < CCHDEVICENAME; ++i) {
        device[i] = deviceName[i];
    }
    WCHAR a[kNameChars];
    WCHAR b[kNameChars];
    NormalizePrinterName(a, printerName, kNameChars, NORMALIZE_AFTER_BACKSLASH);
    NormalizePrinterName(b, device, kNameChars, NORMALIZE_AFTER_BACKSLASH);
    SIZE_T lengthA = WideLength(a);
    SIZE_T lengthB = WideLength(b);
    // Comparing over the shorter length lets a name that was cut to fit the device name field
    // still match the full printer name. It also means that "Card" matches "Card Printer" and that
    // an empty name matches everything. The comparison is case-sensitive.
    SIZE_T k = lengthA < lengthB ? lengthA : lengthB;
    return std::memcmp(a, b, k * sizeof(WCHAR)) == 0;
}

// Each field is taken when its dmFields bit is set, it lies inside the caller's record and, for
// most fields, its value is one the driver knows. A rejected field keeps the stored or default
// value, so a bad value does not fail the merge.
void MergePublicFields(DRVDEVMODE* settings, const CallerRecord& caller, DWORD fields,
                       BOOL alwaysTakeCopies) {
    PRIVDEVMODE& p = settings->Private;
    SHORT value;
    if ((fields & DM_ORIENTATION) &&
        ReadCaller(caller, offsetof(DEVMODEW, dmOrientation), &value) &&
        (value == DMORIENT_PORTRAIT || value == DMORIENT_LANDSCAPE)) {
        p.Orientation = DWORD(value);
    }
    if ((fields & DM_PAPERSIZE) && ReadCaller(caller, offsetof(DEVMODEW, dmPaperSize), &value)) {
        if (FindFormIndex(DWORD(LONG(value))) >= 0) {
            p.PaperSize = DWORD(value);
        }
        SHORT width;
        SHORT length;
        // A user-defined size is taken as a pair: if either side is absent or out of range, both
        // CustomWidth and CustomLength keep their earlier values.
        if (value == SHORT(FORM_CODE_USER) &&
            ReadCaller(caller, offsetof(DEVMODEW, dmPaperWidth), &width) &&
            ReadCaller(caller, offsetof(DEVMODEW, dmPaperLength), &length) &&
            width >= LONG(USER_WIDTH_MIN) && width <= LONG(USER_WIDTH_MAX) &&
            length >= LONG(USER_LENGTH_MIN) && length <= LONG(USER_LENGTH_MAX)) {
            p.CustomWidth = DWORD(width);
            p.CustomLength = DWORD(length);
        }
    }
    DWORD media;
    if ((fields & DM_MEDIATYPE) && ReadCaller(caller, offsetof(DEVMODEW, dmMediaType), &media) &&
        FindMediaIndex(media) >= 0) {
        p.MediaType = media;
    }
    // With alwaysTakeCopies the count is used even if the caller left DM_COPIES unset. The range
    // check still holds, so zero, negative and too large counts are ignored.
    if (((fields & DM_COPIES) || alwaysTakeCopies) &&
        ReadCaller(caller, offsetof(DEVMODEW, dmCopies), &value) && value > 0 &&
        DWORD(value) <= COPIES_LIMIT) {
        p.Copies = DWORD(value);
    }
    if ((fields & DM_COLLATE) && ReadCaller(caller, offsetof(DEVMODEW, dmCollate), &value)) {
        p.Collate = DWORD(LONG(value));
    }
    if ((fields & DM_DEFAULTSOURCE) &&
        ReadCaller(caller, offsetof(DEVMODEW, dmDefaultSource), &value) &&
        FindInputBinIndex(DWORD(LONG(value))) >= 0) {
        p.InputBin = DWORD(value);
    }
    SHORT dpiX;
    SHORT dpiY;
    // Either flag is enough, but both numbers must be readable and together equal one table entry.
    // A pair that is not in the table leaves ResolutionIndex as it was.
    if ((fields & (DM_PRINTQUALITY | DM_YRESOLUTION)) &&
        ReadCaller(caller, offsetof(DEVMODEW, dmPrintQuality), &dpiX) &&
        ReadCaller(caller, offsetof(DEVMODEW, dmYResolution), &dpiY)) {
        for (DWORD i = 0; i < RESOLUTION_COUNT; ++i) {
            ResolutionEntry entry = GetResolution(i);
            if (LONG(entry.DpiX) == dpiX && LONG(entry.DpiY) == dpiY) {
                p.ResolutionIndex = i;
            }
        }
    }
}

bool InCapsList(const PRINTPROCCAPS& caps, DWORD pagesPerSheet) {
    // The second test bounds the loop by the array size, whatever count was read from the
    // printer's data.
    for (DWORD i = 0; i < caps.PagesPerSheetCount && i < 32; ++i) {
        if (caps.PagesPerSheet[i] == pagesPerSheet) {
            return true;
        }
    }
    return false;
}

void MergePrintProcessorFields(DRVDEVMODE* settings, const CallerRecord& caller, DWORD fields,
                               HANDLE printer, LPCWSTR printerName) {
    PRINTPROCCAPS caps;
    // Without capabilities there is nothing to check the request against, so all the fields
    // handled here keep their current values.
    if (!ReadPrintProcCaps(printer, printerName, nullptr, PRINT_PROC_CAPS_VALUE_NAME, &caps)) {
        return;
    }
    PRIVDEVMODE& p = settings->Private;
    TakePrivate(caller, PRIVATE_OFFSET(PagesPerSheet), &p.PagesPerSheet,
                [&](DWORD v) { return v != 0 && InCapsList(caps, v); });
    auto flag = [](DWORD v) { return AtMost(v, 1); };
    TakePrivate(caller, PRIVATE_OFFSET(AuxFlag1), &p.AuxFlag1, flag);
    TakePrivate(caller, PRIVATE_OFFSET(ReverseOrder), &p.ReverseOrder, flag);
    TakePrivate(caller, PRIVATE_OFFSET(Booklet), &p.Booklet, flag);
    // With DM_COLLATE set, the public dmCollate has been merged already and takes precedence; the
    // private copy serves only when the public flag is missing.
    if (!(fields & DM_COLLATE)) {
        TakePrivate(caller, PRIVATE_OFFSET(Collate), &p.Collate, flag);
    }
}

// Runs only for records that passed the identity check, since these offsets have meaning only in
// this driver's layout. The order of steps matters: ColorMode and PatternSource are settled before
// the fields whose acceptance depends on them.
void MergePrivateFields(DRVDEVMODE* settings, const CallerRecord& caller, DWORD fields,
                        HANDLE printer, LPCWSTR printerName) {
    PRIVDEVMODE& p = settings->Private;
    auto flag = [](DWORD v) { return AtMost(v, 1); };
    MergePrintProcessorFields(settings, caller, fields, printer, printerName);
    TakePrivate(caller, PRIVATE_OFFSET(ColorMode), &p.ColorMode, [](DWORD v) {
        return v == COLOR_MODE_1BPP || v == COLOR_MODE_GRAY8 || v == COLOR_MODE_24BIT_COLOR;
    });
    TakePrivate(caller, PRIVATE_OFFSET(MonoVariant), &p.MonoVariant, flag);
    SHORT color;
    // The public colour flag overrides the private ColorMode just taken. MonoVariant has to be
    // merged first because it picks the kind of monochrome: with a private ColorMode of 3,
    // MonoVariant 1 and DMCOLOR_MONOCHROME, the result is COLOR_MODE_GRAY8.
    if ((fields & DM_COLOR) && ReadCaller(caller, offsetof(DEVMODEW, dmColor), &color)) {
        if (color == DMCOLOR_MONOCHROME) {
            p.ColorMode = p.MonoVariant != 0 ? COLOR_MODE_GRAY8 : COLOR_MODE_1BPP;
        } else if (color == DMCOLOR_COLOR) {
            p.ColorMode = COLOR_MODE_24BIT_COLOR;
        }
    }
    TakePrivate(caller, PRIVATE_OFFSET(PatternSource), &p.PatternSource,
                [](DWORD v) { return v == 1 || v == 2; });
    // The test uses the merged PatternSource, so a caller that switches to source 2 leaves the
    // previous PatternIndexA in place.
    if (p.PatternSource == 1) {
        TakePrivate(caller, PRIVATE_OFFSET(PatternIndexA), &p.PatternIndexA,
                    [](DWORD v) { return AtMost(v, 3); });
    }
    COLORADJUSTMENT adjustment;
    // The structure carries its own size, which serves as a validity check; it is taken whole or
    // not at all.
    if (ReadCaller(caller, PRIVATE_OFFSET(ColorAdjustment), &adjustment) &&
        adjustment.caSize == sizeof(COLORADJUSTMENT)) {
        p.ColorAdjustment = adjustment;
    }
    TakePrivate(caller, PRIVATE_OFFSET(LandscapeRotation), &p.LandscapeRotation, flag);
    // The option taken depends on the ColorMode settled above; in gray mode neither MonoOption nor
    // ColorOption changes. COLOR_MODE_24BIT_MONOCHROME can get here only from the stored settings,
    // as no step of the merge assigns it.
    if (p.ColorMode == COLOR_MODE_1BPP) {
        TakePrivate(caller, PRIVATE_OFFSET(MonoOption), &p.MonoOption, flag);
    } else if (p.ColorMode == COLOR_MODE_24BIT_MONOCHROME ||
               p.ColorMode == COLOR_MODE_24BIT_COLOR) {
        TakePrivate(caller, PRIVATE_OFFSET(ColorOption), &p.ColorOption, flag);
    }
    TakePrivate(caller, PRIVATE_OFFSET(DrawOption), &p.DrawOption,
                [](DWORD v) { return AtMost(v, 2); });
    TakePrivate(caller, PRIVATE_OFFSET(DrawOptionLevel), &p.DrawOptionLevel,
                [](DWORD v) { return AtMost(v, 5); });
    TakePrivate(caller, PRIVATE_OFFSET(AuxFlag2), &p.AuxFlag2, flag);
    TakePrivate(caller, PRIVATE_OFFSET(InkOption), &p.InkOption,
                [](DWORD v) { return AtMost(v, 3); });
    TakePrivate(caller, PRIVATE_OFFSET(AuxFlag3), &p.AuxFlag3, flag);
}

// Fields every caller may set, whoever made its record.
void MergeUncheckedFields(DRVDEVMODE* settings, const CallerRecord& caller) {
    PRIVDEVMODE& p = settings->Private;
    auto any = [](DWORD) { return true; };
    TakePrivate(caller, PRIVATE_OFFSET(HalftoneMode), &p.HalftoneMode, any);
    TakePrivate(caller, PRIVATE_OFFSET(Rotation), &p.Rotation, any);
    // The signed fields are copied through a DWORD pointer of the same width, so negative values
    // keep their bit pattern.
    TakePrivate(caller, PRIVATE_OFFSET(Threshold), reinterpret_cast<DWORD*>(&p.Threshold), any);
    TakePrivate(caller, PRIVATE_OFFSET(DollarParameter), &p.DollarParameter, any);
    TakePrivate(caller, PRIVATE_OFFSET(PercentLevel), &p.PercentLevel, any);
    TakePrivate(caller, PRIVATE_OFFSET(CustomFormLength), &p.CustomFormLength, any);
    TakePrivate(caller, PRIVATE_OFFSET(CustomFormWidth), &p.CustomFormWidth, any);
    TakePrivate(caller, PRIVATE_OFFSET(OffsetSecond), reinterpret_cast<DWORD*>(&p.OffsetSecond),
                any);
    TakePrivate(caller, PRIVATE_OFFSET(OffsetFirst), reinterpret_cast<DWORD*>(&p.OffsetFirst), any);
}

// Keeps the rotation's parity consistent with the form and orientation: a page whose
// horizontal side is the card's long side is turned an even number of quarter turns.
void KeepRotationConsistent(DRVDEVMODE* settings) {
    PRIVDEVMODE& p = settings->Private;
    DWORD width;
    DWORD length;
    // The size is looked up as the form table has it, and the orientation then decides which side
    // is horizontal.
    GetFormTableSize(settings, FormIndexOrCard(p.PaperSize), &width, &length);
    DWORD horizontal = p.Orientation == DMORIENT_PORTRAIT ? width : length;
    DWORD vertical = p.Orientation == DMORIENT_PORTRAIT ? length : width;
    // A horizontal long side turns rotation 3 into 0, and any other horizontal side turns rotation
    // 2 into 1. Values above 3 are replaced in the same way. If both sides equal the long side,
    // neither branch applies and the rotation stays.
    if (horizontal == CARD_LONG_SIDE && vertical != CARD_LONG_SIDE) {
        if (p.Rotation != 0 && p.Rotation != 2) {
            p.Rotation = 0;
        }
    } else if (horizontal != CARD_LONG_SIDE) {
        if (p.Rotation != 1 && p.Rotation != 3) {
            p.Rotation = 1;
        }
    }
}

} // namespace

// Copies a name up to its first comma, optionally starting after its last backslash:
// "\\server\Card,x" becomes "Card" with NORMALIZE_AFTER_BACKSLASH and "\\server\Card" otherwise. A
// null name or a capacity below one returns null and leaves the destination untouched.
WCHAR* NormalizePrinterName(WCHAR* destination, LPCWSTR name, int capacity, int mode) {
    if (name == nullptr || capacity <= 0) {
        return nullptr;
    }
    std::memset(destination, 0, SIZE_T(capacity) * sizeof(WCHAR));
    LPCWSTR start = name;
    if (mode == NORMALIZE_AFTER_BACKSLASH) {
        for (LPCWSTR c = name; *c != 0; ++c) {
            if (*c == u'\\') {
                start = c + 1;
            }
        }
    }
    // Stopping one short of the capacity keeps the last element at the zero written by the memset,
    // so a cut name is still terminated.
    for (int i = 0; i + 1 < capacity && start[i] != 0 && start[i] != u','; ++i) {
        destination[i] = start[i];
    }
    return destination;
}

// Collects one bit for each difference instead of stopping at the first, so that a caller can
// waive a single one, as ResolveDevmode does with the printer name. Zero means that the record is
// this driver's own.
DWORD CheckSettingsIdentity(const DEVMODEW* caller, LPCWSTR printerName) {
    DWORD bits = 0;
    if (caller->dmSpecVersion != SETTINGS_SPEC_VERSION) {
        bits |= IDENTITY_SPEC_VERSION;
    }
    if (caller->dmDriverVersion != SETTINGS_DRIVER_VERSION) {
        bits |= IDENTITY_DRIVER_VERSION;
    }
    if (caller->dmSize != SETTINGS_PUBLIC_SIZE) {
        bits |= IDENTITY_SIZE;
    }
    if (caller->dmDriverExtra != SETTINGS_DRIVER_EXTRA) {
        bits |= IDENTITY_DRIVER_EXTRA;
    }
    CallerRecord record = ViewCaller(caller);
    DWORD signature = 0;
    // The signature is looked for in the last four bytes the record claims to have, offset 384 for
    // a size of 388. Requiring four extra bytes keeps the subtraction from wrapping and the read
    // out of the public part.
    if (caller->dmDriverExtra < 4 || !ReadCaller(record, record.Size - 4, &signature) ||
        signature != SETTINGS_SIGNATURE) {
        bits |= IDENTITY_SIGNATURE;
    }
    SIZE_T nameChars = record.Size / sizeof(WCHAR);
    if (!SettingsNamesMatch(printerName, caller->dmDeviceName,
                            nameChars < CCHDEVICENAME ? nameChars : CCHDEVICENAME)) {
        bits |= IDENTITY_PRINTER_NAME;
    }
    return bits;
}

BOOL IsOwnSettings(const DRVDEVMODE* settings, LPCWSTR printerName) {
    const DEVMODEW& dm = settings->Public;
    if (dm.dmSpecVersion != SETTINGS_SPEC_VERSION ||
        dm.dmDriverVersion != SETTINGS_DRIVER_VERSION || dm.dmSize != SETTINGS_PUBLIC_SIZE ||
        dm.dmDriverExtra != SETTINGS_DRIVER_EXTRA ||
        settings->Private.Signature != SETTINGS_SIGNATURE) {
        return FALSE;
    }
    // From PLATFORM_CODE_NEWER on, a different printer name does not disqualify the record,
    // matching the bit that ResolveDevmode clears for callers.
    if (GetPlatformCode() < PLATFORM_CODE_NEWER &&
        !SettingsNamesMatch(printerName, dm.dmDeviceName, CCHDEVICENAME)) {
        return FALSE;
    }
    return TRUE;
}

BOOL LoadStoredSettings(DRVDEVMODE* settings, HANDLE printer, LPCWSTR printerName) {
    BYTE* bytes = reinterpret_cast<BYTE*>(settings);
    // Only the first 388 bytes are cleared here; the remaining 160 come either from the printer
    // data value or from the defaults, which clear the entire record.
    std::memset(bytes, 0, SETTINGS_EXCHANGED_SIZE);
    if (QueryPrinterInfo(printer, printerName, bytes, SETTINGS_EXCHANGED_SIZE,
                         PRINTER_QUERY_DEVMODE) &&
        IsOwnSettings(settings, printerName)) {
        DWORD size = 0;
        if (ReadPrinterData(printer, SETTINGS_TAIL_VALUE_NAME, bytes + SETTINGS_TAIL_OFFSET,
                            SETTINGS_TAIL_SIZE, &size) &&
            size == SETTINGS_TAIL_SIZE) {
            return TRUE;
        }
    }
    BuildDefaultSettings(settings, printer, printerName);
    settings->Private.Signature = SETTINGS_SIGNATURE;
    return TRUE;
}

// Identity bits decide how much is taken: with any bit set, the checked private fields are skipped
// while the public and unchecked ones are still merged.
void MergeCallerSettings(DRVDEVMODE* settings, const DEVMODEW* caller, HANDLE printer,
                         LPCWSTR printerName, BOOL alwaysTakeCopies, DWORD identityBits) {
    CallerRecord record = ViewCaller(caller);
    DWORD fields = 0;
    // If the record is too short to hold dmFields, the flags stay zero and no field that needs a
    // flag is taken.
    ReadCaller(record, offsetof(DEVMODEW, dmFields), &fields);
    MergePublicFields(settings, record, fields, alwaysTakeCopies);
    if (identityBits == 0) {
        MergePrivateFields(settings, record, fields, printer, printerName);
    }
    MergeUncheckedFields(settings, record);
    // This has to follow both the public merge, which sets the orientation, and the unchecked
    // merge, which may bring in a rotation that does not suit it.
    if (fields & DM_ORIENTATION) {
        KeepRotationConsistent(settings);
    }
    BuildPublicFields(settings, printerName);
}

// Rebuilds the public part from nothing, so anything written there directly is lost. It must run
// after the last change to the private fields, or the two halves of the record disagree.
void BuildPublicFields(DRVDEVMODE* settings, LPCWSTR printerName) {
    DEVMODEW& dm = settings->Public;
    const PRIVDEVMODE& p = settings->Private;
    std::memset(&dm, 0, sizeof(dm));
    if (printerName != nullptr) {
        WCHAR name[kNameChars];
        NormalizePrinterName(name, printerName, kNameChars, NORMALIZE_TO_COMMA);
        WideCopy(dm.dmDeviceName, CCHDEVICENAME, name);
    }
    int form = FormIndexOrCard(p.PaperSize);
    DWORD formWidth;
    DWORD formLength;
    GetFormSize(settings, form, &formWidth, &formLength);

    dm.dmSpecVersion = SETTINGS_SPEC_VERSION;
    dm.dmDriverVersion = SETTINGS_DRIVER_VERSION;
    dm.dmSize = SETTINGS_PUBLIC_SIZE;
    dm.dmDriverExtra = SETTINGS_DRIVER_EXTRA;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                  DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_MEDIATYPE;
    dm.dmOrientation = SHORT(p.Orientation);
    dm.dmPaperSize = SHORT(p.PaperSize);
    // The user form reports the custom size from the private fields; other forms report the size
    // looked up for their index.
    bool user = p.PaperSize == FORM_CODE_USER;
    dm.dmPaperLength = SHORT(user ? p.CustomLength : formLength);
    dm.dmPaperWidth = SHORT(user ? p.CustomWidth : formWidth);
    dm.dmScale = 100;
    dm.dmCopies = SHORT(p.Copies);
    dm.dmDefaultSource = SHORT(p.InputBin);
    ResolutionEntry resolution = GetResolution(p.ResolutionIndex);
    dm.dmPrintQuality = SHORT(resolution.DpiX);
    dm.dmYResolution = SHORT(resolution.DpiY);
    // COLOR_MODE_24BIT_MONOCHROME reports monochrome here although it renders in 24 bits.
    dm.dmColor = p.ColorMode == COLOR_MODE_24BIT_COLOR ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmTTOption = DMTT_BITMAP;
    dm.dmMediaType = 1; // the public part always reports plain paper
    // DM_NUP and DM_COLLATE are announced only when the feature is routed away from the driver;
    // with collation left to the driver, dmCollate stays zero from the memset.
    if (GetNupRouting(settings) == ROUTING_DRIVER) {
        dm.dmNup = DMNUP_ONEUP;
    } else {
        dm.dmFields |= DM_NUP;
        dm.dmNup = DMNUP_SYSTEM;
    }
    if (GetCollateRouting(settings) != ROUTING_DRIVER) {
        dm.dmFields |= DM_COLLATE;
        dm.dmCollate = SHORT(p.Collate);
    }
    GetFormName(form, dm.dmFormName, CCHFORMNAME);
}

BOOL ResolveDevmode(DRVDEVMODE* output, const DEVMODEW* caller, HANDLE printer,
                    LPCWSTR printerName) {
    // The work is done in a separate block and copied at the end, so the caller's record is read
    // completely before the output is written, and a failed allocation leaves the output
    // unchanged. GMEM_FIXED makes the returned handle a usable pointer.
    auto* resolved = static_cast<DRVDEVMODE*>(GlobalAlloc(GMEM_FIXED, sizeof(DRVDEVMODE)));
    if (resolved == nullptr) {
        return FALSE;
    }
    // The result needs no test, because this call falls back to the defaults and returns TRUE in
    // either case.
    LoadStoredSettings(resolved, printer, printerName);
    if (caller != nullptr) {
        DWORD bits = CheckSettingsIdentity(caller, printerName);
        if (GetPlatformCode() >= PLATFORM_CODE_NEWER) {
            // Clearing this bit lets a record made under another printer name still contribute its
            // checked private fields on these platforms.
            bits &= ~IDENTITY_PRINTER_NAME;
        }
        MergeCallerSettings(resolved, caller, printer, printerName, TRUE, bits);
    }
    std::memcpy(output, resolved, sizeof(DRVDEVMODE));
    GlobalFree(resolved);
    return TRUE;
}
