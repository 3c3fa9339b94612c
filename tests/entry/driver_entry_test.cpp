// The driver's entry points and hook table, in the static library and in the built library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entry/hook_table.h"
#include "gdi/library_loader.h"
#include "host/host.h"

namespace {

// Checks each entry point for its return value, last-error code and output buffer. Buffers and the
// last error get a known value before a call, so an untouched field shows up as that value and a
// code left by an earlier call can't satisfy a check. Most tests call functions linked from the
// static library; the last one opens the built library, fetches its exports by name and repeats
// the enable call through the fetched pointer. Both routes expect a table of 36 hooks whose first
// entry is the disable hook.
struct EnableCase {
    ULONG engine;
    ULONG size;
    BOOL accepted;
};

class DrvEnableDriverTest : public testing::TestWithParam<EnableCase> {};

TEST_P(DrvEnableDriverTest, ChecksEngineVersionAndRecordSize) {
    const EnableCase& c = GetParam();
    struct {
        DRVENABLEDATA data;
        BYTE beyond[8];
    } record;
    // Fills the record and the 8 bytes after it with 0xAB. A refused call must leave the count at
    // 0xABABABAB, and in every case the trailing bytes must still read 0xAB.
    std::memset(&record, 0xAB, sizeof(record));
    SetLastError(0);
    EXPECT_EQ(DrvEnableDriver(c.engine, c.size, &record.data), c.accepted);
    if (c.accepted) {
        // The version written back is the driver's own and does not follow the engine's: engines
        // 0x20000, 0x30000 and 0x30100 all get 0x30000.
        EXPECT_EQ(record.data.iDriverVersion, 0x30000u);
        EXPECT_EQ(record.data.c, 36u);
        EXPECT_EQ(record.data.pdrvfn, HookTable);
    } else {
        EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
        EXPECT_EQ(record.data.c, 0xABABABABu);
    }
    for (BYTE b : record.beyond) {
        EXPECT_EQ(b, 0xAB); // nothing is written past the record
    }
}

constexpr ULONG kRecord = sizeof(DRVENABLEDATA);

// 0x1FFFF and 0x20000 sit on either side of the lowest accepted engine version, and kRecord - 1 is
// one byte short of the smallest accepted size. The kRecord + 8 row claims exactly the bytes in
// beyond, so a driver that filled the whole claimed size would be caught there.
INSTANTIATE_TEST_SUITE_P(Versions, DrvEnableDriverTest,
                         testing::Values(EnableCase{0x1FFFF, kRecord, FALSE},
                                         EnableCase{0x20000, kRecord, TRUE},
                                         EnableCase{0x30000, kRecord, TRUE},
                                         EnableCase{0x30100, kRecord + 8, TRUE},
                                         EnableCase{0x30000, kRecord - 1, FALSE},
                                         EnableCase{0x1FFFF, kRecord - 1, FALSE}));

TEST(DrvQueryDriverInfo, AnswersUserModeInAFourByteBuffer) {
    DWORD needed = 0;
    SetLastError(0);
    // Size query: a null buffer of size 0 fails, yet still reports the 4 bytes needed.
    EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, nullptr, 0, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    DWORD answer = 0;
    needed = 0;
    EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &answer, sizeof(answer), &needed));
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(needed, 4u);

    answer = 7;
    SetLastError(0);
    // Three bytes are one too few. The 7 must survive whole, so a partial answer is not allowed.
    EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &answer, 3, &needed));
    EXPECT_EQ(answer, 7u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(DrvQueryDriverInfo, RefusesOtherModesWithoutTouchingTheNeededSize) {
    for (DWORD mode : {0u, 2u, 0xFFFFFFFFu}) {
        // 99 is a marker: a refused mode must fail before the needed size is written, unlike a
        // buffer that is too small.
        DWORD needed = 99;
        DWORD answer = 0;
        SetLastError(0);
        EXPECT_FALSE(DrvQueryDriverInfo(mode, &answer, sizeof(answer), &needed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(needed, 99u);
    }
}

TEST(HookTable, ListsTheThirtySixHooksInOrder) {
    // The order is the table's own, not numeric. The array takes its length from
    // HOOK_TABLE_ENTRIES: a smaller constant makes this list too long to compile, and a larger one
    // pads it with zeros that the added entries would be compared with.
    constexpr ULONG kIndices[HOOK_TABLE_ENTRIES] = {8,  0,  7,  1,  2,  3,  4,  18, 20, 19, 13, 71,
                                                    68, 70, 69, 74, 38, 88, 23, 37, 12, 17, 15, 16,
                                                    31, 14, 35, 33, 32, 34, 57, 58, 26, 27, 28, 24};
    for (ULONG i = 0; i < HOOK_TABLE_ENTRIES; ++i) {
        EXPECT_EQ(HookTable[i].iFunc, kIndices[i]) << "entry " << i;
        EXPECT_NE(HookTable[i].pfn, nullptr) << "entry " << i;
    }
    EXPECT_EQ(reinterpret_cast<void*>(HookTable[0].pfn),
              reinterpret_cast<void*>(&DrvDisableDriver));
}

TEST(ConstantHooks, AnswerWithoutLookingAtTheirArguments) {
    EXPECT_EQ(DrvGetGlyphMode(nullptr, nullptr), FO_GLYPHBITS);
    // The calls without a result have no expectation; they pass by returning when given null
    // arguments.
    DrvSynchronize(nullptr, nullptr);
    DrvSynchronizeSurface(nullptr, nullptr, 0);
    DrvDisableDriver();
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_TRUE(DllMain(nullptr, DLL_THREAD_DETACH, nullptr));
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
}

// The built library, looked up by name as the platform's loader does.
TEST(BuiltLibrary, ExportsTheEntryPointsAndHandsOutItsOwnDisableHook) {
    namespace loader = kt739::gdi::loader;
    std::string message;
    void* library = loader::open(KT739_DRIVER_PATH, message);
    ASSERT_NE(library, nullptr) << message;
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(loader::symbol(library, "DrvEnableDriver"));
    auto disable = loader::symbol(library, "DrvDisableDriver");
    ASSERT_NE(enable, nullptr);
    ASSERT_NE(disable, nullptr);
    EXPECT_NE(loader::symbol(library, "DllMain"), nullptr);
    EXPECT_NE(loader::symbol(library, "DrvQueryDriverInfo"), nullptr);
    // An internal helper must stay out of the export list.
    EXPECT_EQ(loader::symbol(library, "ValidatePdev"), nullptr);

    DRVENABLEDATA data{};
    ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5_01, sizeof(data), &data));
    // Stops the test on a wrong count, before the first table entry is read.
    ASSERT_EQ(data.c, 36u);
    EXPECT_EQ(data.pdrvfn[0].iFunc, INDEX_DrvDisableDriver);
    EXPECT_EQ(reinterpret_cast<void*>(data.pdrvfn[0].pfn), disable);
    // The hook table belongs to the library, so it is read before the library is closed.
    loader::close(library);
}

} // namespace
