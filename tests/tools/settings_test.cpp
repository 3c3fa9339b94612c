// Command-line settings, printer files and the DEVMODEW they become, as the driver resolves it.
#include <gtest/gtest.h>

#include <cstring>

#include "base/command_error.h"
#include "options/printer_file.h"
#include "options/settings_options.h"
#include "settings/print_proc_caps.h"
#include "settings/settings_resolution.h"
#include "tools_test_support.h"

namespace kt739::tools {
namespace {

// Follows settings from text to the record the driver works with. parse_assignment turns
// Field=Value text into a field and a number, and parse_printer_file turns JSON into a printer
// configuration. printer_setup takes the options, with or without a printer file, and gives both
// the bytes passed as a DEVMODEW and the record after resolution. Tables of cases drive the
// parsing, refusal and resolution checks, while single tests pin byte sizes, stored values and
// which source wins.
struct assignment_case {
    const char* text;
    const char* field;
    // Sixty-four bits wide so one table can hold both -2147483648 and 4294967295; in a signed
    // 32-bit value the second would not fit.
    std::int64_t value;
};

class GoodAssignment : public testing::TestWithParam<assignment_case> {};

TEST_P(GoodAssignment, NamesTheFieldAndValue) {
    const field_assignment a = parse_assignment(GetParam().text);
    EXPECT_EQ(a.field->name, GetParam().field);
    EXPECT_EQ(a.value, GetParam().value);
}

// The cases reach both ends of the 32-bit ranges: OffsetFirst takes the lowest signed value, and
// Signature takes the highest unsigned one, which must come back as 4294967295 and not as -1.
// Hexadecimal needs its 0x prefix here, so 0x3 reads as 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodAssignment,
    testing::Values(assignment_case{"HalftoneMode=3", "HalftoneMode", 3},
                    assignment_case{"Threshold=-40", "Threshold", -40},
                    assignment_case{"OffsetFirst=-2147483648", "OffsetFirst", -2147483648LL},
                    assignment_case{"Rotation=0x3", "Rotation", 3},
                    assignment_case{"Signature=0xFFFFFFFF", "Signature", 0xFFFFFFFFLL},
                    assignment_case{"DollarParameter=0", "DollarParameter", 0}));

struct bad_assignment {
    const char* text;
    // The complete error text, compared character for character, so any rewording of a message has
    // to be made here too.
    const char* message;
};

class BadAssignment : public testing::TestWithParam<bad_assignment> {};

// FAIL records the failure and returns, so an assignment that is wrongly accepted never reaches
// the handler. Only command_error is caught; an exception of another type escapes and GoogleTest
// reports it as a failure.
TEST_P(BadAssignment, IsAUsageErrorNamingIt) {
    try {
        parse_assignment(GetParam().text);
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::usage);
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// Each way to fail has its own message: no equals sign, an unknown name, a public field such as
// dmCopies, text that is not a whole number, and a number out of range. The limits follow the
// field: Threshold is signed, so 2147483648 is one too many, while Rotation is unsigned, so -1 is
// one too few. NupRouting is a known field but is refused because it belongs to the stored
// printer.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadAssignment,
    testing::Values(
        bad_assignment{"HalftoneMode", "--set HalftoneMode: expected Field=Value"},
        bad_assignment{"Halftone=2", "--set Halftone=2: \"Halftone\" is not a private field of "
                                     "the settings record (kt739 settings lists them)"},
        bad_assignment{"dmCopies=2", "--set dmCopies=2: \"dmCopies\" is not a private field of "
                                     "the settings record (kt739 settings lists them)"},
        bad_assignment{"Threshold=high", "--set Threshold=high: \"high\" is not a number"},
        bad_assignment{"Threshold=", "--set Threshold=: \"\" is not a number"},
        bad_assignment{"Threshold=1.5", "--set Threshold=1.5: \"1.5\" is not a number"},
        bad_assignment{"Rotation=-1", "--set Rotation=-1: Rotation holds 0 to 4294967295"},
        bad_assignment{"Threshold=2147483648",
                       "--set Threshold=2147483648: Threshold holds -2147483648 to 2147483647"},
        bad_assignment{"NupRouting=1", "--set NupRouting=1: NupRouting is stored with the "
                                       "printer and never travels with an application's "
                                       "settings; give it in a printer file"}));

// Copies no more than the record holds. Input shorter than the record leaves the remaining fields
// zero, and longer input is cut off.
DRVDEVMODE caller_record(const std::vector<std::uint8_t>& bytes) {
    DRVDEVMODE record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(record)));
    return record;
}

// With no options the result is an empty vector, which differs from a full record of default
// values: nothing is passed at all.
TEST(Devmode, NoOptionsPassNoRecord) {
    const printer_setup printer(settings_options{});
    EXPECT_TRUE(printer.devmode().empty());
}

TEST(Devmode, CarriesTheDriversIdentity) {
    const printer_setup printer(test::options_with({"HalftoneMode=2"}));
    const std::vector<std::uint8_t> bytes = printer.devmode();
    // Must stop the test on a mismatch, because the signature is read at offset 384 below. The
    // total is the public part plus the private part: 220 + 168 = 388.
    ASSERT_EQ(bytes.size(), 388u);
    const DRVDEVMODE record = caller_record(bytes);
    EXPECT_EQ(record.Public.dmSpecVersion, 0x0401);
    EXPECT_EQ(record.Public.dmDriverVersion, 0x0100);
    EXPECT_EQ(record.Public.dmSize, 220);
    EXPECT_EQ(record.Public.dmDriverExtra, 168);
    std::uint32_t signature;
    // Offset 384 is 388 - 4, so the signature fills the last four bytes. Reading the raw bytes,
    // not a struct member, pins its place in the layout.
    std::memcpy(&signature, bytes.data() + 384, 4);
    EXPECT_EQ(signature, 0x28116119u);
    EXPECT_EQ(std::u16string(record.Public.dmDeviceName), u"KT739");
    EXPECT_EQ(record.Private.HalftoneMode, 2u);
}

struct resolved_case {
    // Becomes the suffix of the generated test name, so it must be unique in the table and use
    // only characters GoogleTest accepts there.
    const char* name;
    settings_options options;
    const char* field;
    std::int64_t value;
};

// Builds options inside a table entry: it starts from the defaults and lets the lambda change a
// few members. The parameter is a plain function pointer, so the lambdas must not capture
// anything.
settings_options with(void (*change)(settings_options&)) {
    settings_options options;
    change(options);
    return options;
}

class ResolvedSettings : public testing::TestWithParam<resolved_case> {};

// The field is looked up by name and the result dereferenced at once, so each case must name an
// existing private field.
TEST_P(ResolvedSettings, ReachTheDriversRecord) {
    const printer_setup printer(GetParam().options);
    const DRVDEVMODE record = printer.resolved();
    EXPECT_EQ(read_field(record, *find_private_field(GetParam().field)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvedSettings,
    testing::Values(
        resolved_case{"Defaults", {}, "ColorMode", 3},
        resolved_case{"Landscape", with([](settings_options& o) {
                          o.orientation = card_orientation::landscape;
                      }),
                      "Orientation", 2},
        resolved_case{"LandscapeTurnsRotation", with([](settings_options& o) {
                          // Same option as the case before, read through another field: landscape
                          // sets Orientation to 2 and also leaves Rotation at 0.
                          o.orientation = card_orientation::landscape;
                      }),
                      "Rotation", 0},
        resolved_case{"Copies", with([](settings_options& o) { o.copies = 7; }), "Copies", 7},
        resolved_case{"Mono", with([](settings_options& o) { o.mono = true; }), "ColorMode", 0},
        resolved_case{"MonoVariant", with([](settings_options& o) {
                          o.mono = true;
                          // Mono alone resolves to ColorMode 0; adding this assignment moves it to
                          // 1.
                          o.assignments = {"MonoVariant=1"};
                      }),
                      "ColorMode", 1},
        resolved_case{"Color", with([](settings_options& o) {
                          o.color = true;
                          // The color option wins over this assignment: 1 is asked for, yet 3
                          // comes out. Without the option, the same assignment gives 1.
                          o.assignments = {"ColorMode=1"};
                      }),
                      "ColorMode", 3},
        resolved_case{"PrivateColorMode", test::options_with({"ColorMode=1"}), "ColorMode", 1},
        resolved_case{"ColorModeTwoIsNeverTaken", test::options_with({"ColorMode=2"}), "ColorMode",
                      3},
        resolved_case{"Media", with([](settings_options& o) { o.media = 3; }), "MediaType", 3},
        resolved_case{"CustomPaper", with([](settings_options& o) { o.custom_paper = true; }),
                      "PaperSize", 256},
        resolved_case{"CustomPaperWidth", with([](settings_options& o) { o.custom_paper = true; }),
                      "CustomWidth", 856},
        resolved_case{"HalftoneMode", test::options_with({"HalftoneMode=4"}), "HalftoneMode", 4},
        resolved_case{"Threshold", test::options_with({"Threshold=-5"}), "Threshold", -5},
        resolved_case{"SetComesLast", with([](settings_options& o) {
                          o.copies = 2;
                          // For Copies the assignment wins over the dedicated option, so 5
                          // replaces 2.
                          o.assignments = {"Copies=5"};
                      }),
                      "Copies", 5}),
    [](const testing::TestParamInfo<resolved_case>& info) { return info.param.name; });

// The argument counts for one call only. The first call gives 1 for portrait, and the second,
// without an argument, still gives 2 from the landscape option, so the first leaves nothing behind
// in the printer.
TEST(Devmode, AnOrientationForACardOverridesTheOptions) {
    const printer_setup printer(
        with([](settings_options& o) { o.orientation = card_orientation::landscape; }));
    EXPECT_EQ(printer.resolved(card_orientation::portrait).Private.Orientation, 1u);
    EXPECT_EQ(printer.resolved().Private.Orientation, 2u);
}

TEST(PrinterFile, StoredSettingsAreThePrintersOwn) {
    const spooler::printer_config config = parse_printer_file(R"({
        "name": "Desk", "port": "USB002", "print_processor": "winprint", "attributes": 4,
        "stored_settings": {"private": {"ColorMode": 1, "HalftoneMode": 4, "Threshold": -3}},
        "print_processor_caps": {"pages_per_sheet": [1, 2, 4], "reverse": true, "copies": 99}})",
                                                              "printer.json");
    EXPECT_EQ(config.name, u"Desk");
    EXPECT_EQ(config.port, u"USB002");
    EXPECT_EQ(config.attributes, 4u);
    ASSERT_TRUE(config.devmode);
    EXPECT_EQ(config.devmode->size(), 388u);
    // The stored settings are kept in two places: the 388-byte record in devmode, and a separate
    // 160-byte value among the printer's data.
    ASSERT_EQ(config.data.count(SETTINGS_TAIL_VALUE_NAME), 1u);
    EXPECT_EQ(config.data.at(SETTINGS_TAIL_VALUE_NAME).size(), 160u);
    const std::vector<std::uint8_t>& caps = config.data.at(PRINT_PROC_CAPS_VALUE_NAME);
    ASSERT_EQ(caps.size(), sizeof(PRINTPROCESSOR_CAPS_1));
    PRINTPROCESSOR_CAPS_1 value;
    std::memcpy(&value, caps.data(), sizeof(value));
    EXPECT_EQ(value.dwLevel, 1u);
    // Each pages-per-sheet count n sets bit n - 1: 1, 2 and 4 give 0x1 + 0x2 + 0x8 = 0xB.
    EXPECT_EQ(value.dwNupOptions, 0xBu);
    EXPECT_EQ(value.dwPageOrderFlags, REVERSE_PRINT);
    EXPECT_EQ(value.dwNumberOfCopies, 99u);
}

// Puts a real file on disk for each test, because the printer_file option takes a path and not the
// JSON text.
class PrinterFileResolution : public testing::Test {
  protected:
    void SetUp() override {
        path_ = folder_ / "printer.json";
        std::FILE* file = std::fopen(path_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(R"({"name": "Desk", "stored_settings": {"private": {"ColorMode": 1,
                      "HalftoneMode": 4}}})",
                   file);
        // Closing flushes the text, so it has to happen before a test body builds a printer_setup
        // from the path.
        std::fclose(file);
    }
    test::scratch_folder folder_;
    std::filesystem::path path_;
};

// The default ColorMode is 3, so getting 1 shows that the value came from the file.
TEST_F(PrinterFileResolution, TheDriverUsesTheStoredRecord) {
    settings_options options;
    options.printer_file = path_.string();
    const printer_setup printer(options);
    EXPECT_EQ(printer.name(), u"Desk");
    const DRVDEVMODE record = printer.resolved();
    EXPECT_EQ(record.Private.ColorMode, 1u);
    EXPECT_EQ(record.Private.HalftoneMode, 4u);
}

// Copies comes from the option, while ColorMode and HalftoneMode keep the file's values: an option
// does not reset the rest of the stored record.
TEST_F(PrinterFileResolution, OptionsChangeOnlyWhatTheyName) {
    settings_options options;
    options.printer_file = path_.string();
    options.copies = 3;
    const printer_setup printer(options);
    const DRVDEVMODE record = printer.resolved();
    EXPECT_EQ(record.Private.Copies, 3u);
    EXPECT_EQ(record.Private.ColorMode, 1u);
    EXPECT_EQ(record.Private.HalftoneMode, 4u);
}

// The record still stores ColorMode 1, but with the tail turned off its data value is absent and
// resolution gives the default 3. No caller record is passed, so the 1 could only have come from
// the stored settings.
TEST(PrinterFile, WithoutTheTailTheDriverFallsBackToItsDefaults) {
    const spooler::printer_config config = parse_printer_file(
        R"({"stored_settings": {"private": {"ColorMode": 1}, "tail": false}})", "printer.json");
    EXPECT_EQ(config.data.count(SETTINGS_TAIL_VALUE_NAME), 0u);
    HANDLE printer = spooler::add_printer(config);
    DRVDEVMODE record;
    ASSERT_TRUE(ResolveDevmode(&record, nullptr, printer, config.name.c_str()));
    spooler::remove_printer(printer);
    EXPECT_EQ(record.Private.ColorMode, 3u);
}

// 512 is 0x0200, unlike the 0x0100 in a record built from options, so the file's value replaces
// the usual one.
TEST(PrinterFile, PublicFieldsAreStoredAsGiven) {
    const spooler::printer_config config = parse_printer_file(
        R"({"stored_settings": {"public": {"dmDriverVersion": 512}}})", "printer.json");
    DRVDEVMODE record{};
    std::memcpy(&record, config.devmode->data(), config.devmode->size());
    EXPECT_EQ(record.Public.dmDriverVersion, 512);
}

struct bad_file {
    const char* text;
    const char* message;
};

class BadPrinterFile : public testing::TestWithParam<bad_file> {};

// Problems in a printer file carry the bad_input status, whereas a faulty --set assignment carries
// usage.
TEST_P(BadPrinterFile, IsRefusedNamingTheProperty) {
    try {
        parse_printer_file(GetParam().text, "printer.json");
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// Messages name the file and then the path down to the faulty property. The duplicate key is
// reported by line and column instead: column 47, counted from 1, is the opening quote of the
// second "Copies". Ranges follow the field's width, so dmColor stops at 32767, and pages_per_sheet
// runs from 1 to 32, one bit for each count in a 32-bit mask.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPrinterFile,
    testing::Values(
        bad_file{"{\"name\": \"\"}", "printer.json: \"name\" must not be empty"},
        bad_file{"{\"nmae\": \"x\"}", "printer.json: unknown property \"nmae\""},
        bad_file{"{\"port\": 5}", "printer.json: \"port\" must be a string, not a number"},
        bad_file{"{\"stored_settings\": {\"private\": {\"Colour\": 1}}}",
                 "printer.json: \"stored_settings\": \"private\" field \"Colour\" is not a field "
                 "of the settings record"},
        bad_file{"{\"stored_settings\": {\"private\": {\"ColorMode\": -1}}}",
                 "printer.json: \"stored_settings\": \"private\" field \"ColorMode\" must be a "
                 "whole number from 0 to 4294967295"},
        bad_file{"{\"stored_settings\": {\"public\": {\"dmColor\": 40000}}}",
                 "printer.json: \"stored_settings\": \"public\" field \"dmColor\" must be a whole "
                 "number from -32768 to 32767"},
        bad_file{"{\"stored_settings\": {\"private\": []}}",
                 "printer.json: \"stored_settings\": \"private\" must be an object of field "
                 "names and numbers"},
        bad_file{"{\"print_processor_caps\": {\"pages_per_sheet\": [0]}}",
                 "printer.json: \"print_processor_caps\": \"pages_per_sheet\" must hold whole "
                 "numbers from 1 to 32"},
        bad_file{"{\"print_processor_caps\": {\"copy\": 1}}",
                 "printer.json: \"print_processor_caps\": unknown property \"copy\""},
        bad_file{"{\"stored_settings\": {\"private\": {\"Copies\": 2, \"Copies\": 3}}}",
                 "printer.json:1:47: duplicate key \"Copies\""},
        bad_file{"\xff\xd8\xff\xdb", "printer.json: a JPEG image, not a printer file"},
        bad_file{"{\"attributes\": -1}",
                 "printer.json: \"attributes\" must be a whole number from 0 to 4294967295"}));

} // namespace
} // namespace kt739::tools
