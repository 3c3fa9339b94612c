// The settings tables, their lookups and the default record.
#include <gtest/gtest.h>

#include <string>

#include "host/wide_string.h"
#include "settings/settings_tables.h"
#include "support/test_printer.h"

namespace {

using kt739::test::default_settings;

// Checks default_settings() and the table lookups against literal values, so a changed table entry
// or default makes a test fail. Tests that need a record build a fresh one, edit its Private
// fields where needed and pass its address to the lookups, so no test depends on another. Lookups
// from code to index report a miss as -1, while lookups by index answer with a default entry when
// the index lies outside the table.
TEST(DefaultSettings, HoldsTheCardDefaults) {
    DRVDEVMODE s = default_settings();
    const PRIVDEVMODE& p = s.Private;
    EXPECT_EQ(p.PaperSize, 257u);
    EXPECT_EQ(p.Orientation, 1u);
    EXPECT_EQ(p.Rotation, 1u);
    EXPECT_EQ(p.CustomWidth, 540u);
    EXPECT_EQ(p.CustomLength, 856u);
    // The form pair holds the custom size with its sides exchanged: 540 x 856 above, 856 x 540
    // here. A record that copied one pair into the other would fail.
    EXPECT_EQ(p.CustomFormWidth, 856u);
    EXPECT_EQ(p.CustomFormLength, 540u);
    EXPECT_EQ(p.ColorMode, 3u);
    EXPECT_EQ(p.Threshold, 128);
    EXPECT_EQ(p.InkOption, 2u);
    EXPECT_EQ(p.MonoOption, 1u);
    EXPECT_EQ(p.FormIndexA, 1u);
    EXPECT_EQ(p.FormIndexB, 1u);
    EXPECT_EQ(p.AuxValue, 0u);
    EXPECT_EQ(p.Signature, 0x28116119u);
    EXPECT_EQ(p.ColorAdjustment.caSize, 24);
    EXPECT_EQ(p.ColorAdjustment.caReferenceWhite, 10000);
    EXPECT_EQ(p.HalftoneInfo.HTPatternSize, 7u);
    EXPECT_EQ(p.HalftoneInfo.ColorInfo.Cyan.Y, 65534);
    EXPECT_EQ(p.HalftoneInfo.ColorInfo.MagentaInYellowDye, 248);
}

TEST(DefaultSettings, BuildsThePublicPartFromThePrivateFields) {
    DRVDEVMODE s = default_settings(u"\\\\server\\KT739,LocalOnly");
    const DEVMODEW& dm = s.Public;
    // The device name ends at the first comma, so ",LocalOnly" does not reach the public part.
    EXPECT_EQ(std::u16string(dm.dmDeviceName), u"\\\\server\\KT739");
    EXPECT_EQ(dm.dmSpecVersion, 0x0401);
    EXPECT_EQ(dm.dmDriverVersion, 0x0100);
    // The public part takes 220 bytes and the private part follows with 168, so the whole record
    // is 388 bytes long.
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 168);
    // The mask does not cover every member that is filled: dmScale, dmDuplex and dmFormName hold
    // values below although their DM_ bits are clear here.
    EXPECT_EQ(dm.dmFields, 0x02002F0Fu);
    EXPECT_EQ(dm.dmOrientation, 1);
    EXPECT_EQ(dm.dmPaperSize, 257);
    EXPECT_EQ(dm.dmPaperWidth, 540);
    EXPECT_EQ(dm.dmPaperLength, 856);
    EXPECT_EQ(dm.dmScale, 100);
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_EQ(dm.dmDefaultSource, 14);
    EXPECT_EQ(dm.dmPrintQuality, 305);
    EXPECT_EQ(dm.dmYResolution, 305);
    EXPECT_EQ(dm.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(dm.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(dm.dmTTOption, DMTT_BITMAP);
    EXPECT_EQ(dm.dmNup, DMNUP_ONEUP);
    EXPECT_EQ(dm.dmCollate, 0);
    EXPECT_EQ(dm.dmMediaType, 1u);
    EXPECT_EQ(std::u16string(dm.dmFormName), u"ＪＩＳカード\u3000( 54 x  85.6 mm)");
}

// dmDeviceName has room for 32 characters including the terminator. The 36 characters passed in
// are therefore cut to 31, which ends the name at "e".
TEST(DefaultSettings, CutsALongPrinterNameToThirtyOneCharacters) {
    DRVDEVMODE s = default_settings(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");
    EXPECT_EQ(std::u16string(s.Public.dmDeviceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
}

TEST(SettingsLookups, FindCodesInTheirTables) {
    struct Case {
        int (*find)(DWORD);
        DWORD code;
        int index;
    };
    // Codes and indices differ, so a lookup that returned its argument would fail: form 257 is
    // index 1. Codes next to a table's last entry, such as 258, 4 and 15, must miss.
    const Case cases[] = {
        {FindFormIndex, 256, 0},     {FindFormIndex, 257, 1},    {FindFormIndex, 258, -1},
        {FindFormIndex, 9, -1},      {FindMediaIndex, 1, 0},     {FindMediaIndex, 3, 2},
        {FindMediaIndex, 4, -1},     {FindMediaIndex, 0, -1},    {FindInputBinIndex, 14, 0},
        {FindInputBinIndex, 15, -1}, {FindInputBinIndex, 7, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.find(c.code), c.index) << "code " << c.code;
    }
}

TEST(SettingsLookups, UserDefinedFormTakesItsSizeFromTheRecord) {
    DRVDEVMODE s = default_settings();
    // Four distinct values show which pair is read. For index 0, GetFormSize takes CustomWidth and
    // CustomLength, and GetFormTableSize takes CustomFormWidth and CustomFormLength.
    s.Private.CustomWidth = 856;
    s.Private.CustomLength = 540;
    s.Private.CustomFormWidth = 111;
    s.Private.CustomFormLength = 222;
    DWORD width = 0;
    DWORD length = 0;
    GetFormSize(&s, 0, &width, &length);
    EXPECT_EQ(width, 856u);
    EXPECT_EQ(length, 540u);
    GetFormTableSize(&s, 0, &width, &length);
    EXPECT_EQ(width, 111u);
    EXPECT_EQ(length, 222u);
    // Index 1 has a fixed size, so the edited record must not affect it.
    GetFormSize(&s, 1, &width, &length);
    EXPECT_EQ(width, 540u);
    EXPECT_EQ(length, 856u);
}

TEST(SettingsLookups, FormNamesAreCutToTheDestination) {
    WCHAR name[32];
    GetFormName(0, name, 32);
    EXPECT_EQ(std::u16string(name), std::u16string(14, u'\u3000'));
    GetFormName(1, name, 32);
    EXPECT_EQ(WideLength(name), 23u);
    // The size argument counts the terminator: 5 gives four characters and a null in name[4]. The
    // filler proves that name[5] is not written.
    std::fill(std::begin(name), std::end(name), u'#');
    GetFormName(1, name, 5);
    EXPECT_EQ(std::u16string(name), u"ＪＩＳカ");
    EXPECT_EQ(name[5], u'#');
    GetFormName(0, name, 10);
    EXPECT_EQ(WideLength(name), 9u);
}

TEST(SettingsLookups, ResolutionAndOutOfTableIndices) {
    ResolutionEntry r = GetResolution(0);
    EXPECT_EQ(r.DpiX, 305u);
    EXPECT_EQ(r.DpiY, 305u);
    EXPECT_EQ(r.Aspect, 431u);
    // An index outside the table gets the 305 dpi entry, and FormIndexOrCard turns a miss into
    // index 1 where FindFormIndex would answer -1.
    EXPECT_EQ(GetResolution(7).DpiX, 305u);
    EXPECT_EQ(FormIndexOrCard(999), 1);
    EXPECT_EQ(FormIndexOrCard(256), 0);
}

TEST(HalftonePatternTable, KindsAndBytesOfEveryEntry) {
    const LONG kinds[] = {1, 1, 3, 3, 2};
    for (DWORD i = 0; i < 5; ++i) {
        HalftonePatternRef first = GetFirstHalftonePattern(i);
        EXPECT_EQ(first.Kind, kinds[i]);
        ASSERT_NE(first.Bytes, nullptr);
        EXPECT_EQ(GetSecondHalftonePattern(i).Kind, kinds[i]);
    }
    EXPECT_EQ(GetFirstHalftonePattern(0).Bytes[0], 128);
    // Threshold matrices hold values 1..252, so gray 0 is black and 255 white at every cell.
    for (DWORD i : {2u, 3u}) {
        const BYTE* m = GetFirstHalftonePattern(i).Bytes;
        for (int k = 0; k < 64; ++k) {
            EXPECT_GE(m[k], 1);
            EXPECT_LE(m[k], 252);
        }
    }
    EXPECT_EQ(GetFirstHalftonePattern(2).Bytes[17], 1);  // M2 row 2, column 1
    EXPECT_EQ(GetFirstHalftonePattern(3).Bytes[63], 20); // M3 last cell
    EXPECT_EQ(GetFirstHalftonePattern(4).Bytes[255], 0xFF);
    EXPECT_EQ(GetFirstHalftonePattern(4).Bytes[9], 0x02);
    // An index past the table acts as the default entry 1.
    EXPECT_EQ(GetFirstHalftonePattern(5).Kind, 1);
    // The largest DWORD would be -1 if the index were handled as signed, and would then slip under
    // a check of the upper bound alone.
    EXPECT_EQ(GetFirstHalftonePattern(0xFFFFFFFF).Kind, 1);
}

TEST(HalftonePatternTable, ByteCountFollowsTheKind) {
    // Kinds without a pattern size, here 0, 5 and -1, give 0 bytes.
    const std::pair<LONG, SIZE_T> cases[] = {{1, 1},    {2, 256}, {3, 64}, {4, 256},
                                             {10, 264}, {0, 0},   {5, 0},  {-1, 0}};
    for (auto [kind, bytes] : cases) {
        EXPECT_EQ(HalftonePatternBytes(kind), bytes) << "kind " << kind;
    }
}

TEST(RoutingTables, MapIndicesToCodesAndTreatUnknownIndicesAsTheDefault) {
    DRVDEVMODE s = default_settings();
    EXPECT_EQ(GetNupRouting(&s), 1u);
    EXPECT_EQ(GetOrderRouting(&s), 1u);
    EXPECT_EQ(GetCollateRouting(&s), 1u);
    EXPECT_EQ(GetCopiesRouting(&s), 3u);
    // Index 1 gives code 2 in all four tables. Index 2, set further down, is unknown and gives the
    // default record's codes again: 1, 1, 1 and 3.
    s.Private.NupRouting = s.Private.OrderRouting = s.Private.CollateRouting =
        s.Private.CopiesRouting = 1;
    EXPECT_EQ(GetNupRouting(&s), 2u);
    EXPECT_EQ(GetOrderRouting(&s), 2u);
    EXPECT_EQ(GetCollateRouting(&s), 2u);
    EXPECT_EQ(GetCopiesRouting(&s), 2u);
    s.Private.NupRouting = s.Private.OrderRouting = s.Private.CollateRouting =
        s.Private.CopiesRouting = 2;
    EXPECT_EQ(GetNupRouting(&s), 1u);
    EXPECT_EQ(GetOrderRouting(&s), 1u);
    EXPECT_EQ(GetCollateRouting(&s), 1u);
    EXPECT_EQ(GetCopiesRouting(&s), 3u);
}

} // namespace
