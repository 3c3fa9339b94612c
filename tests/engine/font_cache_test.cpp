// The fonts a job keeps: an equal request gets the kept font with the glyphs it has rendered,
// and a font let go when the cache is full is made anew with the same glyphs.
#include <gtest/gtest.h>

#include <string>

#include "engine/fonts/font_cache.h"
#include "text_test_support.h"

namespace kt739::engine::test {
namespace {

class FontCacheTest : public EngineTest {};

font_request sized(LONG pixels, LONG weight = 400) {
    font_request request;
    request.pixel_size = pixels;
    request.weight = weight;
    request.resolution = 300;
    return request;
}

TEST_F(FontCacheTest, AnEqualRequestGetsTheKeptFontAndItsRenderedGlyphs) {
    font_cache cache;
    const std::shared_ptr<font_object> first = cache.font(sized(40));
    ASSERT_NE(first, nullptr);
    const HGLYPH k = first->glyph_index(U'K');
    const GLYPHDATA* rendered = first->glyph(k).data;
    ASSERT_NE(rendered, nullptr);

    const std::shared_ptr<font_object> again = cache.font(sized(40));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->glyph(k).data, rendered);
    EXPECT_NE(cache.font(sized(41)), first) << "another size is another font";
    EXPECT_NE(cache.font(sized(40, 700)), first) << "another weight is another font";
}

TEST_F(FontCacheTest, AFontLetGoWhenFullIsMadeAnewWithTheSameGlyphs) {
    font_cache cache;
    const std::shared_ptr<font_object> first = cache.font(sized(20));
    ASSERT_NE(first, nullptr);
    const HGLYPH g = first->glyph_index(U'g');
    const pixel_set ink = ink_of(*first->glyph(g).data->gdf.pgb);
    for (LONG pixels = 21; pixels < 21 + static_cast<LONG>(font_cache::capacity); ++pixels) {
        ASSERT_NE(cache.font(sized(pixels)), nullptr);
    }
    // The call that holds the first font still draws with it.
    EXPECT_EQ(ink_of(*first->glyph(g).data->gdf.pgb), ink);

    const std::shared_ptr<font_object> remade = cache.font(sized(20));
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, first);
    EXPECT_EQ(ink_of(*remade->glyph(g).data->gdf.pgb), ink);
}

TEST_F(FontCacheTest, AFailedFontIsNotKept) {
    font_cache cache;
    font_request missing = sized(30);
    missing.file = "/nonexistent/font.ttf";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(cache.font(missing), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    kernel::fail_allocations_from(1);
    EXPECT_EQ(cache.font(sized(30)), nullptr);
    kernel::clear_allocation_faults();
    EXPECT_NE(cache.font(sized(30)), nullptr) << "a font refused for memory is made next time";
}

} // namespace
} // namespace kt739::engine::test
