// The default settings record.
#include <cstring>

#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"

namespace {

constexpr COLORADJUSTMENT kDefaultColorAdjustment = {
    24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0,
};

// Chromaticities and dye mixes in units of 1/10000.
constexpr DEVHTINFO kDefaultHalftoneInfo = {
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

} // namespace

void BuildDefaultSettings(DRVDEVMODE* settings, HANDLE, LPCWSTR printerName) {
    std::memset(settings, 0, sizeof(*settings));
    PRIVDEVMODE& p = settings->Private;
    const int cardForm = FindFormIndex(FORM_CODE_CARD);
    p.PaperSize = FORM_CODE_CARD;
    p.MediaType = 1;
    p.InputBin = 14;
    p.Orientation = DMORIENT_PORTRAIT;
    p.Copies = 1;
    GetFormSize(settings, cardForm, &p.CustomWidth, &p.CustomLength);
    p.ColorMode = 3;
    p.PatternIndexA = 1;
    p.PatternIndexB = 1;
    p.ColorAdjustment = kDefaultColorAdjustment;
    p.MonoOption = 1;
    p.DrawOption = 1;
    p.HalftoneMode = 1;
    p.PatternSource = 1;
    p.InkOption = 2;
    p.Rotation = 1;
    p.Threshold = 128;
    p.DollarParameter = 10;
    p.PercentLevel = 2;
    p.CustomFormLength = 540;
    p.CustomFormWidth = 856;
    p.Signature = SETTINGS_SIGNATURE;
    p.HalftoneInfo = kDefaultHalftoneInfo;
    p.FormIndexA = DWORD(cardForm);
    p.FormIndexB = DWORD(cardForm);
    BuildPublicFields(settings, printerName);
}
