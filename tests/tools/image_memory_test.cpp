// Buffers for image bytes: small ones from the heap, large ones mapped on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "images/decoding/image_memory.h"

namespace kt739::tools {
namespace {

class ImageBuffer : public testing::TestWithParam<std::size_t> {};

// Every byte of the buffer can be written and read back, on either kind of memory.
TEST_P(ImageBuffer, HoldsItsWholeSize) {
    const std::size_t size = GetParam();
    image_buffer buffer(size);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer.size(), size);
    std::memset(buffer.data(), 0x5A, size);
    if (size != 0) {
        EXPECT_EQ(buffer.data()[0], 0x5A);
        EXPECT_EQ(buffer.data()[size - 1], 0x5A);
    }
    EXPECT_EQ(buffer.bytes().size(), size);
}

INSTANTIATE_TEST_SUITE_P(ImageMemory, ImageBuffer,
                         testing::Values(std::size_t{0}, std::size_t{4096}, std::size_t{1} << 20,
                                         (std::size_t{2} << 20) + 1, std::size_t{5} << 20));

TEST(ImageMemory, MovingHandsOverTheBytes) {
    image_buffer first(std::size_t{3} << 20);
    ASSERT_TRUE(first);
    first.data()[7] = 42;
    image_buffer second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.size(), 0u);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.data()[7], 42);
    image_buffer third(16);
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.data()[7], 42);
    EXPECT_EQ(third.size(), std::size_t{3} << 20);
}

// Beyond what can be mapped the buffer is empty, not a crash.
TEST(ImageMemory, ImpossibleSizesGiveAnEmptyBuffer) {
    const image_buffer buffer(~std::size_t{0} - 16);
    EXPECT_FALSE(buffer);
    EXPECT_EQ(buffer.size(), 0u);
}

} // namespace
} // namespace kt739::tools
