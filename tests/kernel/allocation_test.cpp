// Global memory and the allocation counter: accounting, zero-fill, fault injection, threads.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kernel/kernel_control.h"

namespace {

using namespace kt739::kernel;

// Clears the fault settings on both sides of a test. They are set through free functions and
// outlive the test object, so a schedule left by a test that an ASSERT ended early would otherwise
// fail allocations in the next one.
class AllocationTest : public ::testing::Test {
  protected:
    void SetUp() override { clear_allocation_faults(); }
    void TearDown() override { clear_allocation_faults(); }
};

// Counts are compared with a baseline taken at the start, since other blocks may already be live
// in the process.
TEST_F(AllocationTest, FixedBlockIsCountedUntilFreed) {
    const std::size_t before = live_allocations();
    const std::uint64_t attempts = allocation_attempts();
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(live_allocations(), before + 1);
    EXPECT_EQ(allocation_attempts(), attempts + 1);
    std::memset(block, 0x5A, 64); // the handle is the block itself
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(live_allocations(), before);
}

// The sizes lie on both sides of one megabyte, so that ordinary blocks and separately mapped ones
// are both checked for zeros.
TEST_F(AllocationTest, ZeroInitFillsEveryByte) {
    for (const SIZE_T size :
         {SIZE_T(1), SIZE_T(17), SIZE_T(4096), SIZE_T(100000), SIZE_T(1) << 20, SIZE_T(3) << 20}) {
        auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
        ASSERT_NE(block, nullptr) << size;
        const std::vector<BYTE> zeros(size, 0);
        EXPECT_EQ(std::memcmp(block, zeros.data(), size), 0) << size;
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

// Blocks of a megabyte and more are mapped on their own: every byte writable, counted and freed
// like any other, and freed only once.
TEST_F(AllocationTest, LargeBlocksAreCountedUntilFreed) {
    const std::size_t before = live_allocations();
    // Three bytes over 5 MiB, so the size is no multiple of a page and the last byte lies just
    // inside a partly used one.
    const SIZE_T size = (SIZE_T(5) << 20) + 3;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(live_allocations(), before + 1);
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[size - 1], 0xA5);
    // Only the exact start address is a handle: a pointer inside the block is handed back as a
    // failure and the block stays live, which the successful free below confirms.
    EXPECT_EQ(GlobalFree(block + 1), block + 1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(live_allocations(), before);
    EXPECT_EQ(GlobalFree(block), block);
    // The count starts at this call, so 1 means the very next allocation. Large blocks must obey
    // the fault schedule as small ones do.
    fail_nth_allocation(1);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, size), nullptr);
    EXPECT_EQ(live_allocations(), before);
}

// A null result would read as a failed allocation, so an empty request still yields a counted
// block with its own address that has to be freed.
TEST_F(AllocationTest, ZeroByteRequestsGetDistinctBlocks) {
    const std::size_t before = live_allocations();
    HGLOBAL a = GlobalAlloc(GMEM_FIXED, 0);
    HGLOBAL b = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(live_allocations(), before + 2);
    EXPECT_EQ(GlobalFree(a), nullptr);
    EXPECT_EQ(GlobalFree(b), nullptr);
    EXPECT_EQ(live_allocations(), before);
}

// Null in and null out means success here, so the last error is the other sign that nothing was
// refused. It is set beforehand to keep an older value from deciding the check.
TEST_F(AllocationTest, FreeingNullSucceedsQuietly) {
    const std::size_t before = live_allocations();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(live_allocations(), before);
}

TEST_F(AllocationTest, FreeingUnknownOrFreedBlockFailsWithTheHandle) {
    int local = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalFree(&local), &local);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_NE(block, nullptr);
    // Taken while the block is still live: after one good free and one refused free the count must
    // be down by exactly one.
    const std::size_t live = live_allocations();
    ASSERT_EQ(GlobalFree(block), nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(live_allocations(), live - 1);
}

// A request with unsupported flags is turned away before it counts as an attempt, unlike one
// refused by a fault, which does count.
TEST_F(AllocationTest, MoveableFlagsAreRefused) {
    const std::uint64_t attempts = allocation_attempts();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalAlloc(0x0002, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(allocation_attempts(), attempts);
}

TEST_F(AllocationTest, OversizedRequestFailsWithoutCrashing) {
    const std::size_t before = live_allocations();
    SetLastError(ERROR_SUCCESS);
    // This is the largest SIZE_T; adding even a few bytes of bookkeeping to it unchecked would
    // wrap round to a tiny size.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(-1)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(live_allocations(), before);
}

TEST_F(AllocationTest, EngineAllocationsShareTheCounter) {
    const std::size_t before = live_allocations();
    void* zeroed = allocate(32, true);
    void* plain = allocate(32, false);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(zeroed)[31], 0);
    EXPECT_EQ(live_allocations(), before + 2);
    EXPECT_TRUE(release(zeroed));
    EXPECT_EQ(GlobalFree(plain), nullptr); // one pool: either side frees it
    // release reports failure as false, for a block already freed and also for null, where
    // GlobalFree treats null as a success.
    EXPECT_FALSE(release(zeroed));
    EXPECT_FALSE(release(nullptr));
    EXPECT_EQ(live_allocations(), before);
}

// One fault schedule: n counts allocations from 1, sticky makes the failure last from the nth
// onwards, and n = 0 sets no fault at all.
struct FaultCase {
    bool sticky;
    std::uint64_t n;
    std::vector<bool> expected; // success of the next allocations in turn
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaultCase. It shows a case as "from_3" or "only_3" in place of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << (c.sticky ? "from_" : "only_") << c.n;
}

// Deriving from AllocationTest keeps the clearing of faults around each parameterised case.
class FaultInjectionTest : public AllocationTest,
                           public ::testing::WithParamInterface<FaultCase> {};

// Runs one schedule and checks each allocation in turn. For sticky with n = 3 and five
// allocations, the first two succeed and the rest fail, so attempts rise by 5 and live blocks by
// 2.
TEST_P(FaultInjectionTest, FailsExactlyTheChosenAllocations) {
    const FaultCase& c = GetParam();
    const std::size_t before = live_allocations();
    const std::uint64_t attempts = allocation_attempts();
    if (c.sticky) {
        fail_allocations_from(c.n);
    } else {
        fail_nth_allocation(c.n);
    }
    std::vector<HGLOBAL> blocks;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        // Reset in each round, so that every failure has to set the error itself and cannot pass
        // on the previous one's.
        SetLastError(ERROR_SUCCESS);
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
        EXPECT_EQ(block != nullptr, c.expected[i]) << "allocation " << i + 1;
        if (block == nullptr) {
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        } else {
            blocks.push_back(block);
        }
    }
    // Refused allocations count as attempts too; only the successful ones count as live.
    EXPECT_EQ(allocation_attempts(), attempts + c.expected.size());
    EXPECT_EQ(live_allocations(), before + blocks.size());
    for (HGLOBAL block : blocks) {
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
    // A sticky schedule would still be refusing here, so the allocation that follows shows that
    // clearing ends it.
    clear_allocation_faults();
    HGLOBAL after = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_NE(after, nullptr);
    GlobalFree(after);
}

INSTANTIATE_TEST_SUITE_P(Schedules, FaultInjectionTest,
                         ::testing::Values(FaultCase{false, 1, {false, true, true}},
                                           FaultCase{false, 3, {true, true, false, true, true}},
                                           FaultCase{true, 1, {false, false, false}},
                                           FaultCase{true, 3, {true, true, false, false, false}},
                                           FaultCase{false, 0, {true, true}},
                                           FaultCase{true, 0, {true, true}}));

// Had the first schedule survived, all three allocations would fail. Only the second does, so the
// new fault replaces the old one and counts from its own call.
TEST_F(AllocationTest, NewFaultReplacesThePreviousOne) {
    fail_allocations_from(1);
    fail_nth_allocation(2);
    void* first = allocate(4, false);
    void* second = allocate(4, false);
    void* third = allocate(4, false);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    release(first);
    release(third);
}

// Eight threads allocate and free at once. The totals are exact only if no update of either
// counter is lost.
TEST_F(AllocationTest, CounterIsExactUnderConcurrentUse) {
    constexpr int threads = 8;
    constexpr int rounds = 500;
    const std::size_t before = live_allocations();
    const std::uint64_t attempts = allocation_attempts();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([] {
            std::vector<HGLOBAL> held;
            for (int i = 0; i < rounds; ++i) {
                // Sizes run from 0 to 63, so empty blocks take part as well.
                held.push_back(GlobalAlloc(GPTR, SIZE_T(i % 64)));
                // Every third block is freed at once, 167 of the 500, and the other 333 are held
                // to the end, which mixes frees with the allocations of other threads.
                if (i % 3 == 0) {
                    GlobalFree(held.back());
                    held.pop_back();
                }
            }
            for (HGLOBAL block : held) {
                GlobalFree(block);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The counters are read only after all threads are joined. Attempts must have grown by 8 * 500
    // = 4000, whatever was freed in between.
    EXPECT_EQ(live_allocations(), before);
    EXPECT_EQ(allocation_attempts(), attempts + threads * rounds);
}

// The limit itself still fits: 1000 bytes succeed and 1001 are refused.
TEST_F(AllocationTest, SizeLimitFailsOnlyLargerBlocksUntilCleared) {
    kt739::kernel::fail_allocations_larger_than(1000);
    HGLOBAL small = GlobalAlloc(GMEM_FIXED, 1000);
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1001), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    kt739::kernel::clear_allocation_faults();
    HGLOBAL large = GlobalAlloc(GMEM_FIXED, 1001);
    EXPECT_NE(small, nullptr);
    EXPECT_NE(large, nullptr);
    GlobalFree(small);
    GlobalFree(large);
}

// The count of 2 is used up by the requests for 4000 and 2000 bytes, so the second request for
// 4000 succeeds without the faults being cleared.
TEST_F(AllocationTest, CountedSizeLimitLiftsAfterItsLastRefusal) {
    kt739::kernel::fail_next_allocations_larger_than(1000, 2);
    HGLOBAL small = GlobalAlloc(GMEM_FIXED, 1000); // not counted: it fits
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4000), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 2000), nullptr);
    HGLOBAL large = GlobalAlloc(GMEM_FIXED, 4000);
    EXPECT_NE(small, nullptr);
    EXPECT_NE(large, nullptr);
    GlobalFree(small);
    GlobalFree(large);
}

// The standing limit set first would refuse 4000 bytes. A count of 0 replaces it with no limit,
// and does not leave it in force or mean refusing without end.
TEST_F(AllocationTest, CountedSizeLimitOfNoRefusalsRefusesNothing) {
    kt739::kernel::fail_allocations_larger_than(1000);
    kt739::kernel::fail_next_allocations_larger_than(1000, 0);
    HGLOBAL large = GlobalAlloc(GMEM_FIXED, 4000);
    EXPECT_NE(large, nullptr);
    GlobalFree(large);
}

} // namespace
