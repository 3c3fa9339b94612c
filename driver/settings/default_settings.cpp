// The default settings record.
#include <cstring>

#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"

void BuildDefaultSettings(DRVDEVMODE* settings, HANDLE, LPCWSTR printerName) {
    // Fields not assigned below stay zero, among them ResolutionIndex, PagesPerSheet, Booklet and
    // the four routing fields.
    std::memset(settings, 0, sizeof(*settings));
    PRIVDEVMODE& p = settings->Private;
    const int cardForm = FindFormIndex(FORM_CODE_CARD);
    p.PaperSize = FORM_CODE_CARD;
    p.MediaType = 1;
    p.InputBin = 14;
    p.Orientation = DMORIENT_PORTRAIT;
    p.Copies = 1;
    // The custom size starts out as the card's own size, so it holds usable numbers before a
    // caller supplies any.
    GetFormSize(settings, cardForm, &p.CustomWidth, &p.CustomLength);
    p.ColorMode = COLOR_MODE_24BIT_COLOR;
    p.PatternIndexA = 1;
    p.PatternIndexB = 1;
    p.ColorAdjustment = DEFAULT_COLOR_ADJUSTMENT;
    p.MonoOption = 1;
    p.DrawOption = 1;
    p.HalftoneMode = HALFTONE_MODE_THRESHOLD;
    p.PatternSource = 1;
    p.InkOption = 2;
    p.Rotation = 1;
    p.Threshold = 128;
    p.DollarParameter = 10;
    p.PercentLevel = 2;
    p.CustomFormLength = CARD_SHORT_SIDE;
    p.CustomFormWidth = CARD_LONG_SIDE;
    p.Signature = SETTINGS_SIGNATURE;
    p.HalftoneInfo = DEFAULT_HALFTONE_INFO;
    p.FormIndexA = DWORD(cardForm);
    p.FormIndexB = DWORD(cardForm);
    // This has to come last, since it derives the paper, copies, colour and resolution of the
    // public part from the private fields set above.
    BuildPublicFields(settings, printerName);
}
