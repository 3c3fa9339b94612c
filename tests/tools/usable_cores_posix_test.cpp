// The processors the program may use follow the affinity mask it runs under, as taskset sets it.
#include <gtest/gtest.h>

#include <sched.h>

#include "files/usable_cores.h"

namespace kt739::tools {
namespace {

TEST(UsableCores, AreThoseOfTheAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(system::usable_cores(), std::size_t(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const std::size_t pinned = system::usable_cores();
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(pinned, 1u);
}

} // namespace
} // namespace kt739::tools
