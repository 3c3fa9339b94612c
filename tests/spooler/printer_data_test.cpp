// GetPrinterDataW: found, too small, missing; names ignore ASCII case.
#include "spooler_fixture.h"

namespace {

using namespace kt739::spooler;

// Seven distinct bytes, none of them 0xEE, so a shifted or partial copy differs from the fill the
// cases start with. Their count is the 7 in the needed column of the table.
const std::vector<std::uint8_t> kValue = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};

class PrinterDataTest : public spooler_test::SpoolerTest {
  protected:
    HANDLE printer_ = nullptr;
    void SetUp() override {
        printer_config config;
        config.data[u"PrintProcCaps_NT EMF 1.006"] = kValue;
        // A value that exists but has no bytes. It must answer ERROR_SUCCESS with needed 0, where
        // a name that is not stored gives ERROR_FILE_NOT_FOUND.
        config.data[u"Empty"] = {};
        printer_ = Add(config);
    }
    // An empty vector is passed as a null pointer, since data() of an empty vector need not be
    // null. The size is given separately, so a test can claim more or less than the buffer holds.
    DWORD Get(const char16_t* name, std::vector<std::uint8_t>& buffer, DWORD size, DWORD* type,
              DWORD* needed) {
        return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type,
                               buffer.empty() ? nullptr : buffer.data(), size, needed);
    }
};

struct DataCase {
    const char16_t* name;
    DWORD size; // nSize passed; the buffer holds max(size, 16) bytes
    DWORD result;
    DWORD needed;
    std::size_t copied; // leading bytes of the value written
};

// GoogleTest finds this by its name to label a case. The name is shown by its length, as a narrow
// stream does not print UTF-16 text; the three spellings at size 7 therefore all read
// size_7_result_0_name_length_26.
void PrintTo(const DataCase& c, std::ostream* out) {
    *out << "size_" << c.size << "_result_" << c.result << "_name_length_"
         << std::u16string(c.name).size();
}

class PrinterDataCases : public PrinterDataTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(PrinterDataCases, AnswersAsTheSpoolerDoes) {
    const DataCase& c = GetParam();
    // Sixteen bytes at least, so even size 0 passes a real pointer and a write past the claimed
    // size lands in memory that is compared below.
    std::vector<std::uint8_t> buffer(std::max<DWORD>(c.size, 16), 0xEE);
    DWORD type = 0xFFFF;
    // Starts at a value no row expects, so the call has to write it, even the 0 of a missing name.
    DWORD needed = 0xFFFF;
    EXPECT_EQ(Get(c.name, buffer, c.size, &type, &needed), c.result);
    EXPECT_EQ(needed, c.needed);
    if (c.result == ERROR_SUCCESS || c.result == ERROR_MORE_DATA) {
        EXPECT_EQ(type, REG_BINARY);
    }
    // For size 16 and a 7 byte value this is the seven bytes followed by nine of 0xEE. For size 6
    // copied is 0 and all sixteen stay 0xEE: a value that does not fit is not written in part.
    std::vector<std::uint8_t> expected(buffer.size(), 0xEE);
    std::copy(kValue.begin(), kValue.begin() + c.copied, expected.begin());
    EXPECT_EQ(buffer, expected);
}

// Sizes 7 and 6 sit on both sides of the exact fit. The names one character shorter and longer
// rule out a prefix match, and an empty name is a plain miss, not a bad argument.
INSTANTIATE_TEST_SUITE_P(
    Values, PrinterDataCases,
    ::testing::Values(DataCase{u"PrintProcCaps_NT EMF 1.006", 7, ERROR_SUCCESS, 7, 7},
                      DataCase{u"PrintProcCaps_NT EMF 1.006", 16, ERROR_SUCCESS, 7, 7},
                      DataCase{u"printproccaps_nt emf 1.006", 7, ERROR_SUCCESS, 7, 7},
                      DataCase{u"PRINTPROCCAPS_NT EMF 1.006", 7, ERROR_SUCCESS, 7, 7},
                      DataCase{u"PrintProcCaps_NT EMF 1.006", 6, ERROR_MORE_DATA, 7, 0},
                      DataCase{u"PrintProcCaps_NT EMF 1.006", 0, ERROR_MORE_DATA, 7, 0},
                      DataCase{u"PrintProcCaps_NT EMF 1.00", 16, ERROR_FILE_NOT_FOUND, 0, 0},
                      DataCase{u"PrintProcCaps_NT EMF 1.0066", 16, ERROR_FILE_NOT_FOUND, 0, 0},
                      DataCase{u"Empty", 0, ERROR_SUCCESS, 0, 0},
                      DataCase{u"", 16, ERROR_FILE_NOT_FOUND, 0, 0}));

TEST_F(PrinterDataTest, NullBufferOfSizeZeroAsksForTheSize) {
    std::vector<std::uint8_t> none;
    DWORD needed = 0;
    EXPECT_EQ(Get(u"PrintProcCaps_NT EMF 1.006", none, 0, nullptr, &needed), ERROR_MORE_DATA);
    EXPECT_EQ(needed, kValue.size());
}

TEST_F(PrinterDataTest, BadArgumentsAreRefused) {
    std::vector<std::uint8_t> none;
    DWORD needed = 0;
    // A null buffer is accepted only with size 0. Here it claims 4 bytes and is refused, though
    // the value has nothing to copy.
    EXPECT_EQ(Get(u"Empty", none, 4, nullptr, &needed), ERROR_INVALID_PARAMETER);
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(Get(u"Empty", buffer, 16, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrinterDataW(printer_, nullptr, nullptr, buffer.data(), 16, &needed),
              ERROR_INVALID_PARAMETER);
    // Called directly because Get passes printer_.
    EXPECT_EQ(
        GetPrinterDataW(nullptr, const_cast<LPWSTR>(u"Empty"), nullptr, buffer.data(), 16, &needed),
        ERROR_INVALID_HANDLE);
}

TEST_F(PrinterDataTest, ValuesCanBeReplacedAndRemovedIgnoringCase) {
    std::vector<std::uint8_t> buffer(16, 0);
    DWORD needed = 0;
    // The new value is shorter than the old 7 bytes, so needed must drop to 2. The other spelling
    // must replace the entry, not add a second one.
    set_printer_data(printer_, u"PRINTPROCCAPS_NT EMF 1.006", {9, 8});
    EXPECT_EQ(Get(u"PrintProcCaps_NT EMF 1.006", buffer, 16, nullptr, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 2u);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[1], 8);
    remove_printer_data(printer_, u"printproccaps_nt emf 1.006");
    EXPECT_EQ(Get(u"PrintProcCaps_NT EMF 1.006", buffer, 16, nullptr, &needed),
              ERROR_FILE_NOT_FOUND);
}

} // namespace
