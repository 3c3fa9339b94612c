// The engine's 128-bit integer: known results on every target, and random operands against the
// compiler's own 128-bit integer where the target has one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "engine/int128.h"

namespace kt739::engine::test {
namespace {

// Holds int128 to known halves from a table, to direct assertions on ordering, conversion and
// constant evaluation, and to a seeded loop that repeats the arithmetic on __int128. The table's
// values are computed while known_cases is initialised, so the parameterized test has just the two
// halves left to compare. The loop goes through as_native, which rebuilds a native value from the
// halves; without __SIZEOF_INT128__ a skipping test of the same name takes its place.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// The value expected is high * 2^64 + low, with high signed and low unsigned, so -1 has a high
// half of -1 and a low half of all ones.
struct known_case {
    const char* what;
    int128 value;
    std::int64_t high;
    std::uint64_t low;
};

// The left operand is widened first, or the product would overflow in 64 bits before int128 saw
// it. In the first row (2^63 - 1)^2 = 2^126 - 2^64 + 1, which leaves 2^62 - 1 in the high half and
// 1 in the low one.
const known_case known_cases[] = {
    {"product of the largest 64-bit values", int128{most} * most, 0x3fffffffffffffff, 1},
    {"product of the smallest 64-bit values", int128{least} * least, 0x4000000000000000, 0},
    {"negative product", int128{least} * most, -0x4000000000000000, 0x8000000000000000},
    {"carry into the high half", int128{~std::uint64_t{0}} + 1, 1, 0},
    {"borrow from the high half", int128::from_halves(1, 0) - 1, 0, ~std::uint64_t{0}},
    {"shift left across the halves", int128{3} << 63, 1, 0x8000000000000000},
    {"shift left past the low half", int128{5} << 70, 5 << 6, 0},
    {"arithmetic shift right of a negative value", int128::from_halves(-2, 0) >> 65, -1,
     ~std::uint64_t{0}},
    {"shift right across the halves", int128::from_halves(1, 0) >> 1, 0, 0x8000000000000000},
    {"quotient beyond 64 bits", (int128{most} * most) / 3, 0x1555555555555555, 0},
    {"quotient truncated towards zero", int128{-7} / 2, -1, ~std::uint64_t{0} - 2},
    {"remainder takes the dividend's sign", int128{-7} % 2, -1, ~std::uint64_t{0}},
    {"wide remainder", (int128{most} * most + 5) % most, 0, 5},
    {"smallest 64-bit value over minus one", int128{least} / -1, 0, 0x8000000000000000},
    {"negation of a wide value", -(int128{1} << 64), -1, 0},
    {"from an unsigned value with the top bit set", int128{~std::uint64_t{0}}, 0,
     ~std::uint64_t{0}},
};

class Int128KnownTest : public ::testing::TestWithParam<known_case> {};

TEST_P(Int128KnownTest, GivesTheExactHalves) {
    const known_case& c = GetParam();
    EXPECT_EQ(c.value.high(), c.high) << c.what;
    EXPECT_EQ(c.value.low(), c.low) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Int128KnownTest, ::testing::ValuesIn(known_cases));

TEST(Int128Test, OrdersBySignThenMagnitude) {
    // Ascending from the least to the greatest 128-bit value. The pair -1 and 0 needs the sign
    // compared first, because the low half of -1 is the larger one.
    const int128 values[] = {int128::from_halves(least, 0),
                             int128{least} * 4,
                             int128{-1},
                             0,
                             1,
                             int128{most} * 4,
                             int128::from_halves(most, ~std::uint64_t{0})};
    for (std::size_t i = 0; i + 1 < std::size(values); ++i) {
        EXPECT_LT(values[i], values[i + 1]) << i;
        EXPECT_GT(values[i + 1], values[i]) << i;
        EXPECT_NE(values[i], values[i + 1]) << i;
    }
}

TEST(Int128Test, ConvertsToDoubleAndNarrowsToTheLowBits) {
    EXPECT_EQ(static_cast<double>(int128{1} << 100), 1267650600228229401496703205376.0);
    EXPECT_EQ(static_cast<double>(-(int128{3} << 64)), -55340232221128654848.0);
    EXPECT_EQ(static_cast<double>(int128::from_halves(least, 0)), -0x1p127);
    // The sum 2^64 - 5 has a high half of 0, and the 64 bits of its low half read as signed give
    // -5.
    EXPECT_EQ(static_cast<std::int64_t>((int128{1} << 64) + -5), -5);
    EXPECT_EQ(static_cast<std::int32_t>(int128{0x1234567890}), 0x34567890);
}

TEST(Int128Test, WorksInConstantExpressions) {
    constexpr int128 tolerance = int128{3} << 40;
    // Worked out, 16 * (3 * 2^40)^2 = 16 * 9 * 2^80 = 9 * 2^84; a wrong product stops the build.
    static_assert(16 * tolerance * tolerance == int128{9} << 84);
    static_assert((int128{1} << 100) / (int128{1} << 60) == int128{1} << 40);
}

#if defined(__SIZEOF_INT128__)
__extension__ using native = __int128;

// The high half turns unsigned before the shift, and the unsigned low half adds no sign bits when
// it is widened for the OR.
native as_native(const int128& v) {
    return static_cast<native>((static_cast<unsigned __int128>(v.high()) << 64) | v.low());
}

// Operands of every size: small, 64-bit and full-width, of both signs.
int128 random_operand(std::mt19937_64& random) {
    const std::uint64_t low = random();
    const std::uint64_t high = random();
    switch (random() % 4) {
    case 0:
        return static_cast<std::int64_t>(low % 2001) - 1000;
    case 1:
        return static_cast<std::int64_t>(low);
    case 2:
        return int128::from_halves(static_cast<std::int64_t>(high) >> 40, low);
    default:
        return int128::from_halves(static_cast<std::int64_t>(high), low);
    }
}

TEST(Int128Test, AgreesWithTheNativeType) {
    std::mt19937_64 random(739);
    for (int i = 0; i < 200000; ++i) {
        const int128 a = random_operand(random);
        const int128 b = random_operand(random);
        const native na = as_native(a);
        const native nb = as_native(b);
        const int shift = static_cast<int>(random() % 128);
        // Signed overflow is undefined for the native type, so sums, differences and products are
        // taken unsigned, modulo 2^128, and int128 must wrap the same way.
        ASSERT_EQ(as_native(a + b), static_cast<native>(static_cast<unsigned __int128>(na) + nb));
        ASSERT_EQ(as_native(a - b), static_cast<native>(static_cast<unsigned __int128>(na) - nb));
        ASSERT_EQ(as_native(a * b), static_cast<native>(static_cast<unsigned __int128>(na) * nb));
        ASSERT_EQ(as_native(a >> shift), na >> shift);
        ASSERT_EQ(as_native(a << shift),
                  static_cast<native>(static_cast<unsigned __int128>(na) << shift));
        ASSERT_EQ(a < b, na < nb);
        ASSERT_EQ(a == b, na == nb);
        // Division by zero is undefined, and so is -2^127 / -1, because 2^127 does not fit the
        // type.
        if (b != 0 && !(na == std::numeric_limits<native>::min() && nb == -1)) {
            ASSERT_EQ(as_native(a / b), na / nb);
            ASSERT_EQ(as_native(a % b), na % nb);
        }
        if (a.high() == 0 || a.high() == -1) {
            ASSERT_EQ(static_cast<double>(a), static_cast<double>(na));
        }
    }
}
#else
TEST(Int128Test, AgreesWithTheNativeType) {
    GTEST_SKIP() << "this target has no native 128-bit integer";
}
#endif

} // namespace
} // namespace kt739::engine::test
