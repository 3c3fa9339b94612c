// GetPrinterW: the size protocol, the level 2 and level 5 answers inside the caller's buffer.
#include <cstdint>

#include "kernel/kernel_control.h"
#include "spooler_fixture.h"

namespace {

using namespace kt739::spooler;
using spooler_test::MakeDevmode;

// Answer keeps the last reply in storage_, and Buffer gives access to it. The pointers inside a
// reply refer to that storage, so tests read the structure through Buffer and use the returned
// copy for its size. The next Answer overwrites the storage and ends the use of earlier pointers.
class GetPrinterTest : public spooler_test::SpoolerTest {
  protected:
    // Asks for the size, then answers into a buffer of exactly that size.
    std::vector<std::uint8_t> Answer(HANDLE printer, DWORD level) {
        DWORD needed = 0;
        // Cleared first, so an error left by an earlier call cannot satisfy the check below.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // Aligned as a GlobalAlloc block would be.
        storage_.assign((needed + 15) / 16, {});
        // The storage is needed rounded up to whole blocks: 100 bytes would take seven blocks, or
        // 112 bytes. The call is still told the exact size.
        auto* buffer = reinterpret_cast<std::uint8_t*>(storage_.data());
        DWORD again = 0;
        EXPECT_TRUE(GetPrinterW(printer, level, buffer, needed, &again));
        EXPECT_EQ(again, needed);
        return {buffer, buffer + needed};
    }
    const std::uint8_t* Buffer() const {
        return reinterpret_cast<const std::uint8_t*>(storage_.data());
    }
    // A pointer of the answer must point into it, aligned, with its string terminated inside.
    void ExpectString(LPCWSTR text, std::size_t size, const std::u16string& expected) {
        // The bounds are asserted before the text is read as a string, so a stray pointer ends the
        // check instead of being followed.
        ASSERT_NE(text, nullptr);
        const auto* at = reinterpret_cast<const std::uint8_t*>(text);
        ASSERT_GE(at, Buffer());
        // Two bytes for each character and two for the terminator: "RAW" needs 8 bytes before the
        // end of the answer.
        ASSERT_LE(at + (expected.size() + 1) * 2, Buffer() + size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % alignof(WCHAR), 0u);
        EXPECT_EQ(std::u16string(text), expected);
    }

  private:
    // A vector of plain bytes would promise no alignment by its type, while the structures laid
    // over this storage hold pointers and the tests check alignment.
    struct alignas(16) block {
        std::uint8_t bytes[16];
    };
    std::vector<block> storage_;
};

TEST_F(GetPrinterTest, Level2AnswersEveryPropertyInsideTheBuffer) {
    printer_config config;
    config.name = u"Card printer";
    config.port = u"USB003";
    config.print_processor = u"WinPrint";
    config.attributes = PRINTER_ATTRIBUTE_DIRECT;
    config.devmode = MakeDevmode(168);
    HANDLE printer = Add(config);
    const std::vector<std::uint8_t> answer = Answer(printer, 2);
    ASSERT_GE(answer.size(), sizeof(PRINTER_INFO_2W));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(Buffer());
    EXPECT_EQ(info->pServerName, nullptr);
    ExpectString(info->pPrinterName, answer.size(), u"Card printer");
    ExpectString(info->pPortName, answer.size(), u"USB003");
    // The test sets neither a driver name nor a datatype, so KT739 and RAW are what the answer
    // carries without them.
    ExpectString(info->pDriverName, answer.size(), u"KT739");
    ExpectString(info->pPrintProcessor, answer.size(), u"WinPrint");
    ExpectString(info->pDatatype, answer.size(), u"RAW");
    EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_DIRECT);

    ASSERT_NE(info->pDevMode, nullptr);
    const auto* devmode = reinterpret_cast<const std::uint8_t*>(info->pDevMode);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(devmode) % alignof(DEVMODEW), 0u);
    ASSERT_GE(devmode, Buffer());
    // The whole devmode has to end inside the answer, not just start there, before its bytes are
    // read for the comparison.
    ASSERT_LE(devmode + config.devmode->size(), Buffer() + answer.size());
    EXPECT_EQ(std::vector<std::uint8_t>(devmode, devmode + config.devmode->size()),
              *config.devmode);
}

TEST_F(GetPrinterTest, Level2WithoutStoredDevmodeHasNullDevmode) {
    HANDLE printer = Add({});
    const std::vector<std::uint8_t> answer = Answer(printer, 2);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(Buffer());
    EXPECT_EQ(info->pDevMode, nullptr);
    ExpectString(info->pPrinterName, answer.size(), u"KT739");
}

TEST_F(GetPrinterTest, EmptyStoredDevmodeCountsAsNone) {
    printer_config config;
    // The optional is set but holds no bytes, which must give the same null pointer as an optional
    // that is not set.
    config.devmode = std::vector<std::uint8_t>{};
    HANDLE printer = Add(config);
    Answer(printer, 2);
    EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(Buffer())->pDevMode, nullptr);
}

TEST_F(GetPrinterTest, StoredDevmodeShorterThanItsClaimIsPaddedWithZeros) {
    struct Case {
        std::vector<std::uint8_t> stored;
        std::size_t expected_size;
    };
    std::vector<std::uint8_t> truncated = MakeDevmode(168);
    truncated.resize(300);
    // The expected size is the larger of dmSize and 220, the size of a DEVMODEW, plus
    // dmDriverExtra. The first row gives 220 + 168 = 388, so 88 zeros follow the 300 stored bytes;
    // the second is raised from 100 to 220; the third stays at 304.
    const Case cases[] = {
        {truncated, 220 + 168},         // claims 388, holds 300
        {MakeDevmode(0, 100), 220},     // shorter than the record itself
        {MakeDevmode(4, 300), 300 + 4}, // a larger dmSize is kept whole
    };
    for (const Case& c : cases) {
        printer_config config;
        config.devmode = c.stored;
        HANDLE printer = Add(config);
        const std::vector<std::uint8_t> answer = Answer(printer, 2);
        const auto* devmode = reinterpret_cast<const std::uint8_t*>(
            reinterpret_cast<const PRINTER_INFO_2W*>(Buffer())->pDevMode);
        ASSERT_NE(devmode, nullptr);
        ASSERT_LE(devmode + c.expected_size, Buffer() + answer.size());
        // The stored bytes must come first and unchanged, with zeros only in the part that was
        // added.
        std::vector<std::uint8_t> expected = c.stored;
        expected.resize(c.expected_size, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(devmode, devmode + c.expected_size), expected);
    }
}

TEST_F(GetPrinterTest, RemotePrinterNamesItsServer) {
    printer_config config;
    config.name = u"KT739";
    // The config holds bare names. The answer puts two backslashes before the server and prefixes
    // the printer name with that result and one more backslash.
    config.server = u"printhost";
    HANDLE printer = Add(config);
    const std::vector<std::uint8_t> answer = Answer(printer, 2);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(Buffer());
    ExpectString(info->pServerName, answer.size(), u"\\\\printhost");
    ExpectString(info->pPrinterName, answer.size(), u"\\\\printhost\\KT739");
}

TEST_F(GetPrinterTest, Level5AnswersNamePortAndAttributes) {
    printer_config config;
    config.port = u"FILE:";
    config.attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_RAW_ONLY;
    HANDLE printer = Add(config);
    const std::vector<std::uint8_t> answer = Answer(printer, 5);
    const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(Buffer());
    ExpectString(info->pPrinterName, answer.size(), u"KT739");
    ExpectString(info->pPortName, answer.size(), u"FILE:");
    EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_RAW_ONLY);
}

TEST_F(GetPrinterTest, TooSmallBufferReportsTheSizeAndIsLeftAlone) {
    printer_config config;
    config.devmode = MakeDevmode(168);
    HANDLE printer = Add(config);
    for (const DWORD level : {2u, 5u}) {
        DWORD needed = 0;
        ASSERT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
        // No room, one byte, half, and one byte short. None of them may get a partial answer, even
        // where the fixed structure alone might fit.
        for (const DWORD size : {DWORD(0), DWORD(1), needed / 2, needed - 1}) {
            // The real buffer has the full needed size whatever the call is told, so a write
            // beyond the claimed size shows up in the comparison instead of damaging other memory.
            std::vector<std::uint8_t> buffer(needed, 0xEE);
            DWORD reported = 0;
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(GetPrinterW(printer, level, buffer.data(), size, &reported));
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(reported, needed);
            EXPECT_EQ(buffer, std::vector<std::uint8_t>(needed, 0xEE));
        }
        std::vector<std::uint8_t> buffer(needed);
        DWORD reported = 0;
        SetLastError(ERROR_SUCCESS);
        // A null buffer counts as too small even when the size given with it would be enough.
        EXPECT_FALSE(GetPrinterW(printer, level, nullptr, needed, &reported));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(reported, needed);
    }
}

TEST_F(GetPrinterTest, OtherLevelsAreRefused) {
    HANDLE printer = Add({});
    for (const DWORD level : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        std::vector<std::uint8_t> buffer(4096);
        // A marker that must survive: a refused level reports no size. The buffer is large, so its
        // size cannot be the reason for the failure.
        DWORD needed = 77;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetPrinterW(printer, level, buffer.data(), DWORD(buffer.size()), &needed))
            << level;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL) << level;
        EXPECT_EQ(needed, 77u) << level;
    }
}

TEST_F(GetPrinterTest, UnknownHandlesAreRefused) {
    HANDLE removed = add_printer({});
    remove_printer(removed);
    // Added after the removal, so the test also fails if the old handle value is given out again
    // and becomes valid.
    HANDLE live = Add({});
    // The last value is one above a live handle, so a handle must match exactly.
    for (HANDLE printer : {HANDLE(nullptr), removed,
                           reinterpret_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(live) + 1)}) {
        DWORD needed = 0;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST_F(GetPrinterTest, MissingSizeOutIsRefused) {
    HANDLE printer = Add({});
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(GetPrinterTest, InjectedFailureHitsOnlyTheChosenCall) {
    HANDLE printer = Add({});
    const std::uint64_t calls = get_printer_calls(printer);
    // The 2 counts calls from here on. The size query is the first and behaves as usual, the
    // second fails although its buffer is large enough, and the third succeeds.
    fail_get_printer_call(printer, 2);
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Eight byte elements give the alignment the structure needs. The count rounds up: 100 bytes
    // would take 13 elements.
    std::vector<std::uint64_t> buffer((needed + 7) / 8);
    auto* bytes = reinterpret_cast<LPBYTE>(buffer.data());
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetPrinterW(printer, 2, bytes, needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    // Uses needed again as the size, so the injected failure must not have replaced it with
    // something too small.
    EXPECT_TRUE(GetPrinterW(printer, 2, bytes, needed, &needed));
    // The size query, the injected failure and the success all count, so failed calls are
    // included.
    EXPECT_EQ(get_printer_calls(printer), calls + 3);

    fail_get_printer_call(printer, 1);
    // Zero cancels the failure armed just before; otherwise the next call would be the one to
    // fail.
    fail_get_printer_call(printer, 0);
    EXPECT_TRUE(GetPrinterW(printer, 2, bytes, needed, &needed));
}

TEST_F(GetPrinterTest, AnswersDoNotUseTheDriversAllocations) {
    printer_config config;
    config.devmode = MakeDevmode(168);
    config.data[u"Value"] = {1, 2, 3};
    HANDLE printer = Add(config);
    // Read after Add, so setting up the printer is not counted. The counter holds attempts, so
    // memory taken and released again within a call would show too.
    const std::uint64_t attempts = kt739::kernel::allocation_attempts();
    Answer(printer, 2);
    Answer(printer, 5);
    BYTE data[3];
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"Value"), nullptr, data, 3, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(kt739::kernel::allocation_attempts(), attempts);
}

TEST_F(GetPrinterTest, StoredDevmodeCanBeReplaced) {
    HANDLE printer = Add({});
    set_stored_devmode(printer, MakeDevmode(8));
    Answer(printer, 2);
    // Good only until the next Answer, which refills the storage. That is why the last check reads
    // Buffer again.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(Buffer());
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(info->pDevMode->dmDriverExtra, 8);
    // Nullopt takes the stored devmode away, and the printer answers as if it never had one.
    set_stored_devmode(printer, std::nullopt);
    Answer(printer, 2);
    EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(Buffer())->pDevMode, nullptr);
}

} // namespace
