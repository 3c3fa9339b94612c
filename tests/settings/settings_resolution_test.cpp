// Resolution of a device instance's settings from stored settings, defaults and the caller.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/wide_string.h"
#include "settings/print_proc_caps.h"
#include "settings/settings_resolution.h"
#include "support/test_printer.h"

namespace {

using kt739::test::default_settings;
using kt739::test::printer_storing;
using kt739::test::test_printer;
using kt739::test::windows_version_scope;
namespace kernel = kt739::kernel;
namespace spooler = kt739::spooler;

// The private part follows the 220-byte public part. Offsets made with OFFSET_OF therefore count
// from the start of the whole record and can be used directly on a caller's bytes.
constexpr std::size_t kPrivate = offsetof(DRVDEVMODE, Private);
#define OFFSET_OF(field) (kPrivate + offsetof(PRIVDEVMODE, field))

// A caller's record of exactly `size` bytes cut from a full record, with dmSize and
// dmDriverExtra as given.
std::vector<std::uint8_t> caller_bytes(const DRVDEVMODE& source, WORD dm_size, WORD extra) {
    // The floor of 72 keeps dmSize and dmDriverExtra, at bytes 68 to 71, inside the buffer even
    // for a tiny dm_size. Bytes beyond the source record, as with a size of 400, stay zero.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(dm_size + extra, 72));
    // The smaller of the two lengths is copied, so a short buffer cuts the record and a long one
    // does not read past the source.
    std::memcpy(bytes.data(), &source, std::min(bytes.size(), sizeof(DRVDEVMODE)));
    // The sizes are written after the copy, which would otherwise bring back the source's own
    // values.
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &dm_size, 2);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    return bytes;
}

// 220 + 168 = 388 bytes, the complete record with this driver's own sizes.
std::vector<std::uint8_t> own_caller(const DRVDEVMODE& source) {
    return caller_bytes(source, 220, 168);
}

// T sets how many bytes are written, so the calls name it explicitly. The offset plus sizeof(T)
// must lie inside the buffer, and memcpy spares the offset from having to be aligned.
template <typename T> void put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// The pointer refers to the vector's own storage and is good only while the vector lives and is
// not resized.
const DEVMODEW* as_devmode(const std::vector<std::uint8_t>& bytes) {
    return reinterpret_cast<const DEVMODEW*>(bytes.data());
}

DRVDEVMODE resolve(const test_printer& printer, const std::vector<std::uint8_t>* caller) {
    DRVDEVMODE out;
    // The filler makes a field that the resolution forgot to write show up as 0xCD bytes instead
    // of a plausible zero.
    std::memset(&out, 0xCD, sizeof(out));
    EXPECT_TRUE(ResolveDevmode(&out, caller ? as_devmode(*caller) : nullptr, printer.handle(),
                               printer.name()));
    return out;
}

// Compares raw bytes, so a difference in any field, reserved space or padding counts.
bool same_record(const DRVDEVMODE& a, const DRVDEVMODE& b) {
    return std::memcmp(&a, &b, sizeof(DRVDEVMODE)) == 0;
}

// A stored record that differs from the defaults in ways a rebuild would undo.
DRVDEVMODE distinctive_stored() {
    DRVDEVMODE s = default_settings();
    s.Private.Copies = 7;
    s.Private.Threshold = 99;
    s.Private.ColorMode = 1;
    s.Public.dmScale = 77;
    return s;
}

// The dmScale of 77 has to come back too, so without a caller the public part is not regenerated
// from the private one.
TEST(ResolveDevmode, NullCallerYieldsTheStoredRecordUnchanged) {
    DRVDEVMODE stored = distinctive_stored();
    test_printer printer(printer_storing(stored));
    EXPECT_TRUE(same_record(resolve(printer, nullptr), stored));
}

TEST(ResolveDevmode, NoStoredSettingsYieldsTheDefaults) {
    test_printer printer;
    EXPECT_TRUE(same_record(resolve(printer, nullptr), default_settings()));
}

// Each spoil function damages one thing in a configuration that would otherwise be accepted.
struct StoredCase {
    const char* what;
    void (*spoil)(spooler::printer_config&);
};

class IncompleteStoredSettings : public testing::TestWithParam<StoredCase> {};

// The two stored pieces stand or fall together: losing the tail also discards a good devmode, and
// the reverse. A partial mix would leave one of the distinctive values in the result and fail the
// comparison.
TEST_P(IncompleteStoredSettings, MakeTheWholeRecordDefault) {
    spooler::printer_config config = printer_storing(distinctive_stored());
    GetParam().spoil(config);
    test_printer printer(std::move(config));
    EXPECT_TRUE(same_record(resolve(printer, nullptr), default_settings()));
}

// The tail has to be exactly 160 bytes; the cases try one byte less and one byte more.
void set_tail_size(spooler::printer_config& c, std::size_t n) {
    c.data[SETTINGS_TAIL_VALUE_NAME].resize(n);
}

// The numbers are byte offsets: 64 is the low byte of dmSpecVersion, 70 the low byte of
// dmDriverExtra and 384 the first byte of the signature. The XOR with 0xFF is certain to change
// that byte. Cutting the devmode to 220 bytes leaves the public part alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncompleteStoredSettings,
    testing::Values(
        StoredCase{"no tail", [](spooler::printer_config& c) { c.data.clear(); }},
        StoredCase{"tail of 159", [](spooler::printer_config& c) { set_tail_size(c, 159); }},
        StoredCase{"tail of 161", [](spooler::printer_config& c) { set_tail_size(c, 161); }},
        StoredCase{"no devmode", [](spooler::printer_config& c) { c.devmode.reset(); }},
        StoredCase{"short devmode", [](spooler::printer_config& c) { c.devmode->resize(220); }},
        StoredCase{"foreign signature",
                   [](spooler::printer_config& c) { (*c.devmode)[384] ^= 0xFF; }},
        StoredCase{"foreign structure version",
                   [](spooler::printer_config& c) { (*c.devmode)[64] = 0x00; }},
        StoredCase{"foreign driver extra",
                   [](spooler::printer_config& c) { (*c.devmode)[70] = 100; }}));

struct NameCase {
    const char16_t* printer_name;
    const char16_t* stored_device_name;
    bool stored_used;
};

class StoredNameOnOldPlatforms : public testing::TestWithParam<NameCase> {};

// Version 5.1 selects the platform behaviour in which the stored device name has to agree with the
// printer name.
TEST_P(StoredNameOnOldPlatforms, IsComparedAfterCuttingServerAndSuffix) {
    windows_version_scope xp({5, 1, 2600, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION});
    const NameCase& c = GetParam();
    DRVDEVMODE stored = distinctive_stored();
    // Wiping the whole array first leaves no characters of the default name behind a shorter one.
    std::memset(stored.Public.dmDeviceName, 0, sizeof(stored.Public.dmDeviceName));
    WideCopy(stored.Public.dmDeviceName, CCHDEVICENAME, c.stored_device_name);
    spooler::printer_config config = printer_storing(stored);
    config.name = c.printer_name;
    test_printer printer(std::move(config));
    // 7 copies means the stored record was accepted; 1 means it was replaced by the defaults.
    EXPECT_EQ(resolve(printer, nullptr).Private.Copies, c.stored_used ? 7u : 1u);
}

// The server prefix and the part from the comma on are dropped, so the first row compares KT739
// with KT739. A stored name that is just the beginning of the printer's name, such as KT7 or an
// empty one, is accepted. Letter case matters: kt739 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, StoredNameOnOldPlatforms,
                         testing::Values(NameCase{u"\\\\server\\KT739,LocalOnly", u"KT739", true},
                                         NameCase{u"KT739", u"KT7", true},
                                         NameCase{u"KT739", u"", true},
                                         NameCase{u"KT739", u"kt739", false},
                                         NameCase{u"KT739", u"Other", false},
                                         NameCase{u"Other", u"KT739", false}));

// Runs without a version override, so the same kind of foreign name that older platforms refuse is
// ignored here.
TEST(ResolveDevmode, NewerPlatformsDoNotCompareStoredNames) {
    DRVDEVMODE stored = distinctive_stored();
    WideCopy(stored.Public.dmDeviceName, CCHDEVICENAME, u"Another printer");
    test_printer printer(printer_storing(stored));
    EXPECT_EQ(resolve(printer, nullptr).Private.Copies, 7u);
}

struct CopiesCase {
    DWORD fields;
    SHORT copies;
    DWORD expected;
};

class CallerCopies : public testing::TestWithParam<CopiesCase> {};

TEST_P(CallerCopies, AreAlwaysTakenWhenInRange) {
    DRVDEVMODE stored = default_settings();
    // Storing 2 separates "kept the stored value" from both the default of 1 and the values the
    // caller sends.
    stored.Private.Copies = 2;
    test_printer printer(printer_storing(stored));
    DRVDEVMODE source = default_settings();
    auto caller = caller_bytes(source, 220, 0); // a plain DEVMODEW of another driver
    put<DWORD>(caller, offsetof(DEVMODEW, dmFields), GetParam().fields);
    put<SHORT>(caller, offsetof(DEVMODEW, dmCopies), GetParam().copies);
    EXPECT_EQ(resolve(printer, &caller).Private.Copies, GetParam().expected);
}

// The accepted range is 1 to 9999, with or without the DM_COPIES bit: 5 is taken though the field
// mask is 0. Values of 0, -3 and 10000 fall outside it and leave the stored 2.
INSTANTIATE_TEST_SUITE_P(Cases, CallerCopies,
                         testing::Values(CopiesCase{0, 5, 5}, CopiesCase{DM_COPIES, 9999, 9999},
                                         CopiesCase{0, 0, 2}, CopiesCase{DM_COPIES, 10000, 2},
                                         CopiesCase{0, -3, 2}, CopiesCase{DM_COPIES, 1, 1}));

struct PaperCase {
    SHORT paper;
    SHORT width;
    SHORT length;
    DWORD paper_size;
    DWORD custom_width;
    DWORD custom_length;
};

class CallerPaper : public testing::TestWithParam<PaperCase> {};

// The caller carries no driver extra, so the paper can come only from the public fields. Where the
// size is not taken, the custom size stays at its default of 540 by 856.
TEST_P(CallerPaper, TakesFormCodesAndOnlyTheAcceptedUserSize) {
    test_printer printer;
    const PaperCase& c = GetParam();
    auto caller = caller_bytes(default_settings(), 220, 0);
    put<DWORD>(caller, offsetof(DEVMODEW, dmFields), DM_PAPERSIZE);
    put<SHORT>(caller, offsetof(DEVMODEW, dmPaperSize), c.paper);
    put<SHORT>(caller, offsetof(DEVMODEW, dmPaperWidth), c.width);
    put<SHORT>(caller, offsetof(DEVMODEW, dmPaperLength), c.length);
    DRVDEVMODE out = resolve(printer, &caller);
    EXPECT_EQ(out.Private.PaperSize, c.paper_size);
    EXPECT_EQ(out.Private.CustomWidth, c.custom_width);
    EXPECT_EQ(out.Private.CustomLength, c.custom_length);
    // The rebuilt public width follows the chosen paper: the custom width for code 256, otherwise
    // the 540 of the card form.
    EXPECT_EQ(DWORD(out.Public.dmPaperWidth), c.paper_size == 256 ? c.custom_width : 540u);
}

// Code 256 is the user size. 856 by 540 is taken either way round, but 855 by 540 and 856 by 541
// are refused: the code stays 256 while the dimensions keep their defaults. Codes 9 and -1 are not
// accepted, so the paper remains 257. For 257 the caller's dimensions are ignored.
INSTANTIATE_TEST_SUITE_P(Cases, CallerPaper,
                         testing::Values(PaperCase{256, 856, 540, 256, 856, 540},
                                         PaperCase{256, 540, 856, 256, 540, 856},
                                         PaperCase{256, 855, 540, 256, 540, 856},
                                         PaperCase{256, 856, 541, 256, 540, 856},
                                         PaperCase{257, 856, 540, 257, 540, 856},
                                         PaperCase{9, 856, 540, 257, 540, 856},
                                         PaperCase{-1, 856, 540, 257, 540, 856}));

struct ColorCase {
    DWORD private_mode;
    DWORD mono_variant;
    DWORD fields;
    SHORT dm_color;
    DWORD expected;
};

class CallerColor : public testing::TestWithParam<ColorCase> {};

// The caller is a full own record, so the private mode is considered first and dmColor then
// decides if DM_COLOR is set.
TEST_P(CallerColor, PublicColorOverridesThePrivateMode) {
    test_printer printer;
    const ColorCase& c = GetParam();
    DRVDEVMODE source = default_settings();
    source.Private.ColorMode = c.private_mode;
    source.Private.MonoVariant = c.mono_variant;
    source.Public.dmFields = c.fields;
    source.Public.dmColor = c.dm_color;
    auto caller = own_caller(source);
    EXPECT_EQ(resolve(printer, &caller).Private.ColorMode, c.expected);
}

// Monochrome (1) gives mode 0 or 1 according to MonoVariant, and colour (2) gives mode 3. An
// unknown dmColor of 7 leaves the private mode of 1, as does a missing DM_COLOR bit. A private
// mode of 2 is not accepted, so the default of 3 remains.
INSTANTIATE_TEST_SUITE_P(Cases, CallerColor,
                         testing::Values(ColorCase{3, 0, DM_COLOR, 1, 0},
                                         ColorCase{3, 1, DM_COLOR, 1, 1},
                                         ColorCase{0, 0, DM_COLOR, 2, 3},
                                         ColorCase{1, 0, DM_COLOR, 7, 1}, ColorCase{1, 0, 0, 2, 1},
                                         ColorCase{2, 0, 0, 1, 3}, ColorCase{0, 0, 0, 1, 0}));

// HalftoneMode, Threshold and OffsetFirst are copied without looking at the signature, whereas
// ColorMode depends on it and stays at the default of 3.
TEST(MergeCallerSettings, ForeignPrivatePartsAreIgnoredButUncheckedFieldsAreCopied) {
    test_printer printer;
    DRVDEVMODE source = default_settings();
    source.Private.ColorMode = 0;
    source.Private.HalftoneMode = 4;
    source.Private.Threshold = -20;
    source.Private.OffsetFirst = -5;
    source.Private.Signature = 0x12345678;
    auto caller = own_caller(source);
    DRVDEVMODE out = resolve(printer, &caller);
    EXPECT_EQ(out.Private.ColorMode, 3u);
    EXPECT_EQ(out.Private.HalftoneMode, 4u);
    EXPECT_EQ(out.Private.Threshold, -20);
    EXPECT_EQ(out.Private.OffsetFirst, -5);
    // The result carries the driver's own signature; the caller's is not passed on.
    EXPECT_EQ(out.Private.Signature, 0x28116119u);
}

TEST(MergeCallerSettings, NoDriverExtraContributesOnlyFieldsInsideTheRecord) {
    test_printer printer;
    DRVDEVMODE source = default_settings();
    source.Public.dmFields = DM_ORIENTATION;
    source.Public.dmOrientation = 2;
    source.Private.HalftoneMode = 3;
    // HalftoneMode lies in the private part, beyond the 220 bytes supplied, so the default of 1
    // remains. The orientation is inside the public part and is taken.
    auto plain = caller_bytes(source, 220, 0);
    DRVDEVMODE out = resolve(printer, &plain);
    EXPECT_EQ(out.Private.Orientation, 2u);
    EXPECT_EQ(out.Private.HalftoneMode, 1u);
    EXPECT_EQ(out.Private.Rotation, 0u); // landscape on the card form turns 1 into 0

    auto longer = caller_bytes(source, 400, 0); // long enough to hold the unchecked fields
    // What counts is the total length of the record, not which size field covers it: with dmSize
    // 400 and no driver extra the private bytes are within reach.
    EXPECT_EQ(resolve(printer, &longer).Private.HalftoneMode, 3u);
}

// The expected values show, for each length, whether dmOrientation and dmCopies were still wholly
// inside the record.
struct RecordEndCase {
    WORD dm_size;
    DWORD orientation;
    DWORD copies;
};

class CallerRecordEnd : public testing::TestWithParam<RecordEndCase> {};

// Each caller buffer is allocated exactly as long as its sizes say, so a read past its end is
// caught by the address sanitizer.
TEST_P(CallerRecordEnd, FieldsBeyondTheRecordKeepTheirValues) {
    // The stored 2 copies, the caller's 6 and the default 1 all differ, so the result tells which
    // source won.
    DRVDEVMODE stored = default_settings();
    stored.Private.Copies = 2;
    test_printer printer(printer_storing(stored));
    DRVDEVMODE source = default_settings();
    source.Public.dmFields = DM_ORIENTATION | DM_COPIES;
    source.Public.dmOrientation = 2;
    source.Public.dmCopies = 6;
    auto caller = caller_bytes(source, GetParam().dm_size, 0);
    // Confirms that the buffer has no slack, without which an overrun would go unnoticed.
    ASSERT_EQ(caller.size(), std::max<std::size_t>(GetParam().dm_size, 72));
    DRVDEVMODE out = resolve(printer, &caller);
    EXPECT_EQ(out.Private.Orientation, GetParam().orientation);
    EXPECT_EQ(out.Private.Copies, GetParam().copies);
}

// dmFields ends at byte 76, dmOrientation occupies bytes 76 and 77, and dmCopies bytes 86 and 87.
// A size of 77 holds half of the orientation, so it is not taken, and 78 is enough. In the same
// way 87 misses the copies and 88 includes them.
INSTANTIATE_TEST_SUITE_P(Cases, CallerRecordEnd,
                         testing::Values(RecordEndCase{72, 1, 2}, RecordEndCase{76, 1, 2},
                                         RecordEndCase{77, 1, 2}, RecordEndCase{78, 2, 2},
                                         RecordEndCase{87, 2, 2}, RecordEndCase{88, 2, 6},
                                         RecordEndCase{220, 2, 6}));

TEST(MergeCallerSettings, ShortDriverExtraIsReadOnlyAsFarAsItGoes) {
    test_printer printer;
    DRVDEVMODE source = default_settings();
    source.Private.HalftoneMode = 2;
    // HalftoneMode takes private bytes 104 to 107, so an extra of 104 stops just before it and 108
    // just includes it. At 167 the private part is one byte short of complete, and the field is
    // still read.
    for (WORD extra : {WORD(0), WORD(3), WORD(4), WORD(104), WORD(108), WORD(167)}) {
        auto caller = caller_bytes(source, 220, extra);
        DRVDEVMODE out = resolve(printer, &caller);
        EXPECT_EQ(out.Private.HalftoneMode, extra >= 108 ? 2u : 1u) << "extra " << extra;
    }
}

struct RotationCase {
    DWORD fields;
    SHORT orientation;
    SHORT paper;
    DWORD form_width;
    DWORD form_length;
    DWORD rotation;
    DWORD expected;
};

class OrientationConsistency : public testing::TestWithParam<RotationCase> {};

// Width against length decides which rotations suit an orientation. The default rotation is not
// enough to tell, so each row supplies its own form size and starting rotation.
TEST_P(OrientationConsistency, KeepsTheRotationParityOfTheForm) {
    test_printer printer;
    const RotationCase& c = GetParam();
    DRVDEVMODE source = default_settings();
    // DM_PAPERSIZE is set in every row so that the form comes from the caller, even where the
    // orientation bit is absent.
    source.Public.dmFields = c.fields | DM_PAPERSIZE;
    source.Public.dmOrientation = c.orientation;
    source.Public.dmPaperSize = c.paper;
    source.Private.CustomFormWidth = c.form_width;
    source.Private.CustomFormLength = c.form_length;
    source.Private.Rotation = c.rotation;
    auto caller = own_caller(source);
    EXPECT_EQ(resolve(printer, &caller).Private.Rotation, c.expected);
}

// Form 257 is taller than wide: portrait needs an odd rotation and landscape an even one. A
// rotation that already fits is kept (3 in portrait, 2 in landscape); otherwise it becomes 1 or 0,
// and the out-of-range 7 becomes 1. The 856 by 540 user form is wider than tall and swaps the
// parities. Without DM_ORIENTATION nothing is adjusted, as the last two rows show.
INSTANTIATE_TEST_SUITE_P(Cases, OrientationConsistency,
                         testing::Values(RotationCase{DM_ORIENTATION, 1, 257, 856, 540, 0, 1},
                                         RotationCase{DM_ORIENTATION, 1, 257, 856, 540, 2, 1},
                                         RotationCase{DM_ORIENTATION, 1, 257, 856, 540, 3, 3},
                                         RotationCase{DM_ORIENTATION, 1, 257, 856, 540, 7, 1},
                                         RotationCase{DM_ORIENTATION, 2, 257, 856, 540, 1, 0},
                                         RotationCase{DM_ORIENTATION, 2, 257, 856, 540, 3, 0},
                                         RotationCase{DM_ORIENTATION, 2, 257, 856, 540, 2, 2},
                                         RotationCase{DM_ORIENTATION, 1, 256, 856, 540, 1, 0},
                                         RotationCase{DM_ORIENTATION, 2, 256, 856, 540, 0, 1},
                                         RotationCase{DM_ORIENTATION, 1, 256, 856, 856, 3, 3},
                                         RotationCase{0, 1, 257, 856, 540, 0, 0},
                                         RotationCase{0, 2, 257, 856, 540, 1, 1}));

// The value is held as a raw DWORD, so signed fields are given by their bit pattern; the field
// name serves only the failure message.
struct PrivateCase {
    const char* field;
    std::size_t offset;
    DWORD value;
    bool taken;
};

class CallerPrivateField : public testing::TestWithParam<PrivateCase> {};

TEST_P(CallerPrivateField, IsTakenOnlyWithinItsRange) {
    test_printer printer;
    const PrivateCase& c = GetParam();
    DRVDEVMODE base = default_settings();
    base.Private.ColorMode = 0; // so that MonoOption is merged
    // With DM_COLOR set, dmColor would override the private ColorMode chosen on the line above.
    base.Public.dmFields &= ~DM_COLOR;
    auto caller = own_caller(base);
    // Just one field differs from the base record, so the outcome concerns that field alone.
    put<DWORD>(caller, c.offset, c.value);
    DRVDEVMODE out = resolve(printer, &caller);
    DWORD result;
    std::memcpy(&result, reinterpret_cast<const std::uint8_t*>(&out) + c.offset, 4);
    // The printer stores nothing, so a refused value leaves the default, which the base record
    // still holds at this offset.
    DWORD before;
    std::memcpy(&before, reinterpret_cast<const std::uint8_t*>(&base) + c.offset, 4);
    EXPECT_EQ(result, c.taken ? c.value : before) << c.field;
}

// Most pairs sit on either side of an upper limit, such as 5 and 6 for DrawOptionLevel. 0x80000000
// makes sure a value with the top bit set is not taken for a small one. Threshold has no range
// check, so 0xFFFFFF00, which is -256, passes. ReverseOrder is refused here because this printer
// reports no print processor capabilities.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerPrivateField,
    testing::Values(PrivateCase{"MonoVariant", OFFSET_OF(MonoVariant), 1, true},
                    PrivateCase{"MonoVariant", OFFSET_OF(MonoVariant), 2, false},
                    PrivateCase{"PatternSource", OFFSET_OF(PatternSource), 2, true},
                    PrivateCase{"PatternSource", OFFSET_OF(PatternSource), 3, false},
                    PrivateCase{"PatternIndexA", OFFSET_OF(PatternIndexA), 3, true},
                    PrivateCase{"PatternIndexA", OFFSET_OF(PatternIndexA), 4, false},
                    PrivateCase{"PatternIndexB", OFFSET_OF(PatternIndexB), 2, false},
                    PrivateCase{"LandscapeRotation", OFFSET_OF(LandscapeRotation), 1, true},
                    PrivateCase{"LandscapeRotation", OFFSET_OF(LandscapeRotation), 2, false},
                    PrivateCase{"MonoOption", OFFSET_OF(MonoOption), 0, true},
                    PrivateCase{"MonoOption", OFFSET_OF(MonoOption), 5, false},
                    PrivateCase{"ColorOption", OFFSET_OF(ColorOption), 1, false},
                    PrivateCase{"DrawOption", OFFSET_OF(DrawOption), 2, true},
                    PrivateCase{"DrawOption", OFFSET_OF(DrawOption), 3, false},
                    PrivateCase{"DrawOptionLevel", OFFSET_OF(DrawOptionLevel), 5, true},
                    PrivateCase{"DrawOptionLevel", OFFSET_OF(DrawOptionLevel), 6, false},
                    PrivateCase{"AuxFlag2", OFFSET_OF(AuxFlag2), 1, true},
                    PrivateCase{"AuxFlag2", OFFSET_OF(AuxFlag2), 0x80000000, false},
                    PrivateCase{"InkOption", OFFSET_OF(InkOption), 3, true},
                    PrivateCase{"InkOption", OFFSET_OF(InkOption), 4, false},
                    PrivateCase{"AuxFlag3", OFFSET_OF(AuxFlag3), 1, true},
                    PrivateCase{"ReverseOrder", OFFSET_OF(ReverseOrder), 1, false},
                    PrivateCase{"Threshold", OFFSET_OF(Threshold), 0xFFFFFF00, true},
                    PrivateCase{"Rotation", OFFSET_OF(Rotation), 3, true}));

TEST(MergeCallerSettings, ColorAdjustmentNeedsItsOwnSize) {
    test_printer printer;
    // 24 is the size of a COLORADJUSTMENT. A structure that states another size is left out whole,
    // so the contrast stays 0 instead of 50.
    for (WORD size : {WORD(24), WORD(23), WORD(0)}) {
        DRVDEVMODE source = default_settings();
        source.Private.ColorAdjustment.caSize = size;
        source.Private.ColorAdjustment.caContrast = 50;
        auto caller = own_caller(source);
        EXPECT_EQ(resolve(printer, &caller).Private.ColorAdjustment.caContrast,
                  size == 24 ? 50 : 0);
    }
}

// Index 3 is within range and is taken when PatternSource has its default; with source 2 the
// source itself is accepted but the index keeps its default of 1.
TEST(MergeCallerSettings, PatternIndexIsTakenOnlyForTheDriversOwnDithering) {
    test_printer printer;
    DRVDEVMODE source = default_settings();
    source.Private.PatternSource = 2;
    source.Private.PatternIndexA = 3;
    auto caller = own_caller(source);
    DRVDEVMODE out = resolve(printer, &caller);
    EXPECT_EQ(out.Private.PatternSource, 2u);
    EXPECT_EQ(out.Private.PatternIndexA, 1u);
}

// Stores the capabilities but no settings, so the resolution starts from the defaults. The braces
// follow the member order of the structure, with a copies limit of 99.
spooler::printer_config printer_with_caps(DWORD level, DWORD nup, DWORD order) {
    spooler::printer_config config;
    PRINTPROCESSOR_CAPS_1 caps{level, nup, order, 99};
    std::vector<std::uint8_t> value(sizeof(caps));
    std::memcpy(value.data(), &caps, sizeof(caps));
    config.data[PRINT_PROC_CAPS_VALUE_NAME] = value;
    return config;
}

struct ProcessorCase {
    DWORD level;
    DWORD pages_per_sheet;
    DWORD expected_pages;
    DWORD expected_reverse;
};

class PrintProcessorFields : public testing::TestWithParam<ProcessorCase> {};

// Both fields need the print processor's consent, so the caller's wishes are checked against what
// the printer reports.
TEST_P(PrintProcessorFields, NeedTheProcessorsCapabilities) {
    const ProcessorCase& c = GetParam();
    test_printer printer(printer_with_caps(c.level, 0x0B, REVERSE_PRINT)); // 1, 2 and 4 per sheet
    DRVDEVMODE source = default_settings();
    source.Private.PagesPerSheet = c.pages_per_sheet;
    source.Private.ReverseOrder = 1;
    auto caller = own_caller(source);
    DRVDEVMODE out = resolve(printer, &caller);
    EXPECT_EQ(out.Private.PagesPerSheet, c.expected_pages);
    EXPECT_EQ(out.Private.ReverseOrder, c.expected_reverse);
}

// With level 1 the processor offers 1, 2 and 4 per sheet, so 4 is kept and 3 falls back to 0,
// while reverse order is allowed by its own flag. With level 2 the capabilities do not count, and
// both requests are dropped.
INSTANTIATE_TEST_SUITE_P(Cases, PrintProcessorFields,
                         testing::Values(ProcessorCase{1, 4, 4, 1}, ProcessorCase{1, 3, 0, 1},
                                         ProcessorCase{1, 0, 0, 1}, ProcessorCase{2, 4, 0, 0}));

// The result is a bit mask in which several mismatches can appear together; 0 means the record
// belongs to this driver and printer.
TEST(CheckSettingsIdentity, ReportsEachMismatch) {
    DRVDEVMODE own = default_settings();
    struct Case {
        std::vector<std::uint8_t> record;
        const char16_t* printer;
        DWORD bits;
    };
    std::vector<Case> cases;
    cases.push_back({own_caller(own), u"KT739", 0});
    // Without a printer name the name comparison is left out and does not count as a mismatch.
    cases.push_back({own_caller(own), nullptr, 0});
    cases.push_back({own_caller(own), u"\\\\srv\\KT739,x", 0});
    cases.push_back({own_caller(own), u"Other", 0x20});
    auto structure = own_caller(own);
    put<WORD>(structure, offsetof(DEVMODEW, dmSpecVersion), 0x0400);
    cases.push_back({structure, u"KT739", 0x01});
    auto version = own_caller(own);
    put<WORD>(version, offsetof(DEVMODEW, dmDriverVersion), 0x0101);
    cases.push_back({version, u"KT739", 0x02});
    auto signature = own_caller(own);
    put<DWORD>(signature, 384, 0);
    cases.push_back({signature, u"KT739", 0x10});
    // Two bits at once: 0x08 for the wrong driver extra size and 0x10 for the signature that is
    // not there.
    cases.push_back({caller_bytes(own, 220, 0), u"KT739", 0x18});
    // Three bytes of driver extra are too few to hold a four-byte signature, so the result is the
    // same as with none.
    cases.push_back({caller_bytes(own, 220, 3), u"KT739", 0x18});
    // 216 + 172 is again 388, so the last four bytes are still at offset 384. Both size bits (0x04
    // and 0x08) are reported but not 0x10, which shows that the signature is looked up from the
    // end of the record and not at a fixed private offset.
    auto shifted = caller_bytes(own, 216, 172); // signature still ends the driver-extra bytes
    put<DWORD>(shifted, 384, SETTINGS_SIGNATURE);
    cases.push_back({shifted, u"KT739", 0x0C});
    for (const Case& c : cases) {
        EXPECT_EQ(CheckSettingsIdentity(as_devmode(c.record), c.printer), c.bits);
    }
}

// Mode 1 cuts at the first comma; mode 2 also drops everything up to the last backslash, so
// a\b\c,d,e becomes c. The capacity includes the terminator: ABCDEFGH with a capacity of 4 gives
// ABC.
TEST(NormalizePrinterName, CutsAtTheCommaAndOptionallyAfterTheLastBackslash) {
    struct Case {
        const char16_t* name;
        int mode;
        int capacity;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"\\\\srv\\KT739,LocalOnly", 1, 260, u"\\\\srv\\KT739"},
        {u"\\\\srv\\KT739,LocalOnly", 2, 260, u"KT739"},
        {u"KT739", 2, 260, u"KT739"},
        {u"a\\b\\c,d,e", 2, 260, u"c"},
        {u",x", 1, 260, u""},
        {u"ABCDEFGH", 1, 4, u"ABC"},
    };
    for (const Case& c : cases) {
        WCHAR out[260];
        // Filling with a visible character means a missing terminator cannot be hidden by zeros
        // that were there already.
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(NormalizePrinterName(out, c.name, c.capacity, c.mode), out);
        EXPECT_EQ(std::u16string(out), c.expected);
        // The last element within the capacity must be zero even when the name is much shorter.
        EXPECT_EQ(out[c.capacity - 1], 0);
    }
    WCHAR out[4] = {u'#', u'#', u'#', u'#'};
    // A null name yields a null result, unlike the other cases, which return the output buffer.
    EXPECT_EQ(NormalizePrinterName(out, nullptr, 4, 1), nullptr);
}

TEST(ResolveDevmode, GarbageCallerRecordsAlwaysGiveAValidRecord) {
    test_printer printer;
    // The fixed seed produces the same 200 records on each run, so a failure can be repeated.
    std::mt19937 random(739);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> caller(388);
        for (auto& b : caller) {
            b = std::uint8_t(random());
        }
        // The identity fields are put back over the random bytes. Otherwise the record would be
        // taken for a foreign one and most private fields would never reach their range checks.
        put<WORD>(caller, offsetof(DEVMODEW, dmSpecVersion), SETTINGS_SPEC_VERSION);
        put<WORD>(caller, offsetof(DEVMODEW, dmDriverVersion), SETTINGS_DRIVER_VERSION);
        put<WORD>(caller, offsetof(DEVMODEW, dmSize), 220);
        put<WORD>(caller, offsetof(DEVMODEW, dmDriverExtra), 168);
        put<DWORD>(caller, 384, SETTINGS_SIGNATURE);
        // Five characters and the terminator make 12 bytes, so the random bytes after them are not
        // part of the name.
        std::memcpy(caller.data(), u"KT739", 12);
        DRVDEVMODE out = resolve(printer, &caller);
        const PRIVDEVMODE& p = out.Private;
        EXPECT_LE(p.ColorMode, 3u);
        // Mode 2 lies inside the range but is not a valid result, so the upper bound alone would
        // not catch it.
        EXPECT_NE(p.ColorMode, 2u);
        EXPECT_LE(p.PatternIndexA, 3u);
        EXPECT_LE(p.InkOption, 3u);
        // A non-negative index means the paper code exists in the form table, whatever the caller
        // sent.
        EXPECT_GE(FindFormIndex(p.PaperSize), 0);
        EXPECT_GE(p.Copies, 1u);
        EXPECT_LE(p.Copies, 9999u);
        EXPECT_EQ(p.Signature, SETTINGS_SIGNATURE);
        EXPECT_EQ(out.Public.dmSize, 220);
    }
}

// Stored values are not range-checked on the way in, so the lookups that depend on them have to
// fall back to a valid entry.
TEST(ResolveDevmode, StoredOutOfTableValuesNeverReadPastATable) {
    DRVDEVMODE stored = default_settings();
    stored.Private.PaperSize = 4000;
    stored.Private.ResolutionIndex = 9;
    stored.Private.NupRouting = 77;
    stored.Private.CollateRouting = 5;
    stored.Private.PatternIndexA = 200;
    test_printer printer(printer_storing(stored));
    DRVDEVMODE source = default_settings();
    source.Public.dmFields = DM_ORIENTATION;
    source.Public.dmOrientation = 2;
    source.Private.Rotation = 1;
    // The cut at 220 bytes leaves the private part behind. The caller contributes just the
    // orientation, which is enough to have the rotation checked and the public part rebuilt.
    auto caller = caller_bytes(source, 220, 0);
    DRVDEVMODE out = resolve(printer, &caller);
    EXPECT_EQ(out.Private.PaperSize, 4000u); // the record keeps the value itself
    EXPECT_EQ(out.Private.ResolutionIndex, 9u);
    EXPECT_EQ(out.Private.Rotation, 0u);     // checked as the card form in landscape
    EXPECT_EQ(out.Public.dmPaperWidth, 540); // and rebuilt as the card form
    // Resolution index 9 and the routing value of 77 have no table entry; the rebuilt public
    // fields then get 305 and one page per sheet.
    EXPECT_EQ(out.Public.dmPrintQuality, 305);
    EXPECT_EQ(out.Public.dmNup, DMNUP_ONEUP);
    EXPECT_EQ(std::u16string(out.Public.dmFormName), u"ＪＩＳカード\u3000( 54 x  85.6 mm)");
}

TEST(ResolveDevmode, FailsWithoutTouchingTheOutputWhenItsRecordCannotBeAllocated) {
    test_printer printer;
    DRVDEVMODE out;
    std::memset(&out, 0x5A, sizeof(out));
    std::size_t live = kernel::live_allocations();
    // The first allocation is the working record itself. Without it the function has to give up
    // before writing anything.
    kernel::fail_nth_allocation(1);
    EXPECT_FALSE(ResolveDevmode(&out, nullptr, printer.handle(), printer.name()));
    kernel::clear_allocation_faults();
    EXPECT_EQ(kernel::live_allocations(), live);
    // Checks the whole structure byte by byte; the assertion stops at the first change instead of
    // reporting hundreds.
    for (std::size_t i = 0; i < sizeof(out); ++i) {
        ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(&out)[i], 0x5A);
    }
}

// Every allocation of a resolution made to fail in turn: no leak, and either a failure that
// left the output alone or a complete record (the stored one or the defaults).
TEST(ResolveDevmode, SurvivesEachAllocationFailingInTurn) {
    DRVDEVMODE stored = distinctive_stored();
    // The two printers take different routes: this one has capabilities to read but no stored
    // settings, the next has stored settings but no capabilities.
    test_printer printer(printer_with_caps(1, 0x0B, 0));
    test_printer storing(printer_storing(stored));
    DRVDEVMODE source = default_settings();
    // Two pages per sheet is among the 1, 2 and 4 offered by 0x0B, so the request leads into the
    // capability check.
    source.Private.PagesPerSheet = 2;
    auto caller = own_caller(source);
    for (const test_printer* p : {&printer, &storing}) {
        for (std::uint64_t n = 1; n <= 12; ++n) {
            std::size_t live = kernel::live_allocations();
            DRVDEVMODE out;
            std::memset(&out, 0x5A, sizeof(out));
            kernel::fail_nth_allocation(n);
            BOOL ok = ResolveDevmode(&out, as_devmode(caller), p->handle(), p->name());
            // Cleared before anything else can allocate, because a resolution with fewer than n
            // allocations ends with the fault still armed.
            kernel::clear_allocation_faults();
            EXPECT_EQ(kernel::live_allocations(), live) << "allocation " << n;
            if (ok) {
                EXPECT_EQ(out.Private.Signature, SETTINGS_SIGNATURE);
                EXPECT_EQ(out.Public.dmSize, 220);
            } else {
                // The filler where the signature would be shows that a failed call left the output
                // alone.
                EXPECT_EQ(out.Private.Signature, 0x5A5A5A5Au);
            }
        }
    }
}

} // namespace
