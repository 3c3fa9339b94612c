// Font objects: faces found by family, weight and slant, the fallback family, bad requests,
// glyph bitmaps against FreeType's own monochrome rendering, blank glyphs, glyph handles
// outside the face, the glyph cache's accounting and allocation failures.
#include <thread>

#include "text_test_support.h"

namespace kt739::engine::test {
namespace {

using FontTest = EngineTest;

TEST_F(FontTest, FindsFamiliesByNameWeightAndGenericName) {
    struct row {
        std::string family;
        LONG weight;
        std::string_view expected_family;
        std::string_view expected_file;
    };
    // The rows rely on the DejaVu fonts being installed. Names match without regard to case,
    // weight 0 selects the regular face, and an empty family gives DejaVu Sans without counting as
    // a fallback.
    const std::vector<row> rows = {
        {"DejaVu Sans", 400, "DejaVu Sans", "/DejaVuSans.ttf"},
        {"dejavu serif", 0, "DejaVu Serif", "/DejaVuSerif.ttf"},
        {"DejaVu Sans", 700, "DejaVu Sans", "/DejaVuSans-Bold.ttf"},
        {"DejaVu Sans Mono", 400, "DejaVu Sans Mono", "/DejaVuSansMono.ttf"},
        {"monospace", 400, "DejaVu Sans Mono", "/DejaVuSansMono.ttf"},
        {"", 400, "DejaVu Sans", "/DejaVuSans.ttf"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.family + " " + std::to_string(r.weight));
        const object_ptr<font_object> font = font_of(r.family, 20, r.weight);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->family(), r.expected_family);
        // Only the end of the path is compared, as the font directory differs between systems.
        EXPECT_TRUE(ends_with(font->file(), r.expected_file)) << font->file();
        EXPECT_FALSE(font->fell_back());
        EXPECT_FALSE(font->synthetic_bold());
        EXPECT_EQ(font->pixel_size(), 20);
    }
}

TEST_F(FontTest, MissingFamilyFallsBackToDejaVuSans) {
    // The fallback still honours the weight: 700 must lead to the bold file of the fallback family
    // and not to its regular one.
    for (const LONG weight : {400, 700}) {
        const object_ptr<font_object> font = font_of("No Such Family Kt739", 20, weight);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->fell_back());
        EXPECT_EQ(font->family(), fallback_family);
        EXPECT_TRUE(
            ends_with(font->file(), weight == 700 ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf"))
            << font->file();
    }
}

TEST_F(FontTest, ItalicIsTheObliqueFaceOrASlantedRegularOne) {
    const object_ptr<font_object> upright = dejavu(40);
    const object_ptr<font_object> italic = font_of("DejaVu Sans", 40, 400, true);
    ASSERT_NE(italic, nullptr);
    // Holds on systems with and without the oblique file: the font must be slanted artificially
    // exactly when the file found is not an oblique one.
    EXPECT_EQ(italic->synthetic_italic(), italic->file().find("Oblique") == std::string_view::npos);
    const HGLYPH l = upright->glyph_index(U'l');
    const GLYPHDATA* straight = glyph_data(*upright, l);
    // The index is looked up again in the italic font, because the two faces may be different
    // files that number their glyphs differently.
    const GLYPHDATA* slanted = glyph_data(*italic, italic->glyph_index(U'l'));
    ASSERT_NE(straight, nullptr);
    ASSERT_NE(slanted, nullptr);
    // A slanted stem is wider than the upright one and leans right: its top row starts further
    // right than its bottom row.
    EXPECT_GT(slanted->gdf.pgb->sizlBitmap.cx, straight->gdf.pgb->sizlBitmap.cx);
    const pixel_set ink = ink_of(*slanted->gdf.pgb);
    // Both start far to the right of any glyph column, so the first ink pixel found in the row
    // replaces them.
    LONG top_left = 1 << 20;
    LONG bottom_left = 1 << 20;
    // The origin's y is the bitmap's first row relative to the baseline, in the same coordinates
    // as the ink set. The last row is cy - 1 below it.
    const LONG top = slanted->gdf.pgb->ptlOrigin.y;
    const LONG bottom = top + slanted->gdf.pgb->sizlBitmap.cy - 1;
    for (const auto& [x, y] : ink) {
        if (y == top) {
            top_left = std::min(top_left, x);
        }
        if (y == bottom) {
            bottom_left = std::min(bottom_left, x);
        }
    }
    EXPECT_GT(top_left, bottom_left);
}

TEST_F(FontTest, SyntheticBoldThickensStrokesAndWidensAdvances) {
    const object_ptr<font_object> regular = dejavu(40);
    font_request request;
    // Naming the regular file bypasses the search by family, which would find the real bold face.
    // Weight 700 can then only be reached by thickening the outlines.
    request.file = std::string(regular->file());
    request.pixel_size = 40;
    request.weight = 700;
    const object_ptr<font_object> bold = make_font(request);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->synthetic_bold());
    EXPECT_EQ(bold->family(), "DejaVu Sans");
    const HGLYPH l = regular->glyph_index(U'l');
    const GLYPHDATA* thin = glyph_data(*regular, l);
    // Both fonts use the same file, so the glyph index from the regular one is valid here too.
    const GLYPHDATA* thick = glyph_data(*bold, l);
    ASSERT_NE(thin, nullptr);
    ASSERT_NE(thick, nullptr);
    EXPECT_GT(ink_of(*thick->gdf.pgb).size(), ink_of(*thin->gdf.pgb).size());
    EXPECT_GT(thick->fxD, thin->fxD);
    // fxD counts sixteenths of a pixel, so a multiple of 16 means that the widened advance is
    // still a whole number of pixels.
    EXPECT_EQ(thick->fxD % 16, 0);
}

TEST_F(FontTest, BadRequestsFailWithTheirError) {
    struct row {
        std::string name;
        LONG pixels;
        LONG weight;
        std::string file;
        DWORD error;
    };
    // A file that exists and can be read but holds no font. It must give a different error from a
    // missing file.
    const std::string not_a_font = std::string(KT739_SOURCE_DIR) + "/CMakeLists.txt";
    // The size and weight rows stand just outside or on the wrong side of the allowed ranges, 1 to
    // max_pixel_size and 0 to 1000.
    const std::vector<row> rows = {
        {"ZeroSize", 0, 400, "", ERROR_INVALID_PARAMETER},
        {"NegativeSize", -12, 400, "", ERROR_INVALID_PARAMETER},
        {"HugeSize", max_pixel_size + 1, 400, "", ERROR_INVALID_PARAMETER},
        {"NegativeWeight", 12, -1, "", ERROR_INVALID_PARAMETER},
        {"HeavyWeight", 12, 1001, "", ERROR_INVALID_PARAMETER},
        {"MissingFile", 12, 400, "/nonexistent/kt739/font.ttf", ERROR_FILE_NOT_FOUND},
        {"NotAFont", 12, 400, not_a_font, ERROR_INVALID_PARAMETER},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        font_request request;
        request.pixel_size = r.pixels;
        request.weight = r.weight;
        request.file = r.file;
        // Cleared so that an error left by the previous row cannot pass for this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(make_font(request), nullptr);
        EXPECT_EQ(GetLastError(), r.error);
    }
}

TEST_F(FontTest, GlyphsMatchFreeTypeMonochromeRendering) {
    const std::u32string characters = U"AgjW%\u00e9.,|@Qy";
    for (const LONG pixels : {9, 13, 42, 100}) {
        for (const LONG weight : {400, 700}) {
            const object_ptr<font_object> font = font_of("DejaVu Sans", pixels, weight);
            ASSERT_NE(font, nullptr);
            const freetype_reference reference(*font);
            for (const char32_t c : characters) {
                SCOPED_TRACE(testing::Message() << pixels << " px, weight " << weight << ", U+"
                                                << std::hex << static_cast<ULONG>(c));
                const HGLYPH hg = font->glyph_index(c);
                ASSERT_EQ(hg, reference.index_of(c));
                // Index 0 stands for a missing character. Two missing glyphs would compare equal
                // and prove nothing.
                ASSERT_NE(hg, 0u);
                const GLYPHDATA* data = glyph_data(*font, hg);
                ASSERT_NE(data, nullptr);
                const freetype_reference::glyph expected = reference.render(hg);
                EXPECT_EQ(ink_of(*data->gdf.pgb), expected.ink);
                EXPECT_FALSE(expected.ink.empty());
                EXPECT_EQ(data->hg, hg);
                // FreeType's advance is in 1/64 pixel. It is rounded to whole pixels and then
                // turned into sixteenths: 1500 becomes 1532 >> 6 = 23, then 368.
                EXPECT_EQ(data->fxD, ((expected.advance + 32) >> 6) * 16);
            }
        }
    }
}

TEST_F(FontTest, EveryGlyphAtASmallSizeMatchesAndOnlyBlankOnesAreOneByOne) {
    const object_ptr<font_object> font = dejavu(5);
    const freetype_reference reference(*font);
    for (HGLYPH hg = 0; hg < 400; ++hg) {
        SCOPED_TRACE(hg);
        const GLYPHDATA* data = glyph_data(*font, hg);
        ASSERT_NE(data, nullptr);
        const GLYPHBITS& bits = *data->gdf.pgb;
        const pixel_set ink = ink_of(bits);
        EXPECT_EQ(ink, reference.render(hg).ink);
        // The equality works both ways: a blank glyph of another size fails, and so does a
        // one-by-one bitmap with ink in it.
        EXPECT_EQ(bits.sizlBitmap.cx == 1 && bits.sizlBitmap.cy == 1, ink.empty());
        // Padding bits past the last pixel of each row are blank.
        const auto row_bytes = static_cast<std::size_t>((bits.sizlBitmap.cx + 7) / 8);
        // Addresses the pixel bytes from the start of the record, because the rows run on past the
        // declared length of aj.
        const BYTE* pixels = reinterpret_cast<const BYTE*>(&bits) + offsetof(GLYPHBITS, aj);
        // Number of pixels in the last byte of a row, or 0 when that byte is full. A width of 11
        // takes 2 bytes with 3 pixels in the second, so the mask 0xFF >> 3 covers the 5 unused low
        // bits. With 0 the loop is skipped, as the mask would cover real pixels.
        const unsigned used = static_cast<unsigned>(bits.sizlBitmap.cx % 8);
        for (LONG y = 0; used != 0 && y < bits.sizlBitmap.cy; ++y) {
            EXPECT_EQ(pixels[static_cast<std::size_t>(y) * row_bytes + row_bytes - 1] &
                          (0xFFu >> used),
                      0u);
        }
    }
}

TEST_F(FontTest, GlyphsWithoutInkAreOneByOneBlankBitmaps) {
    const object_ptr<font_object> font = dejavu(42);
    for (const char32_t c : {U' ', U'\u00a0', U'\u2003'}) {
        SCOPED_TRACE(static_cast<ULONG>(c));
        const HGLYPH hg = font->glyph_index(c);
        ASSERT_NE(hg, 0u);
        const GLYPHDATA* data = glyph_data(*font, hg);
        ASSERT_NE(data, nullptr);
        const GLYPHBITS& bits = *data->gdf.pgb;
        EXPECT_EQ(bits.sizlBitmap.cx, 1);
        EXPECT_EQ(bits.sizlBitmap.cy, 1);
        EXPECT_EQ(bits.aj[0], 0);
        // A blank glyph must still move the pen, or words would run together.
        EXPECT_GT(data->fxD, 0);
    }
}

TEST_F(FontTest, GlyphQueriesOutsideTheFaceOrOfOtherKindsFail) {
    const object_ptr<font_object> font = dejavu(20);
    const freetype_reference reference(*font);
    ASSERT_EQ(static_cast<LONG>(font->glyph_count()), reference.glyph_count());
    // A copy with the same contents at another address, which must not be accepted as a font.
    FONTOBJ foreign = font->fo;
    struct row {
        std::string name;
        FONTOBJ* pfo;
        ULONG mode;
        HGLYPH hg;
        bool null_handle;
        bool null_out;
    };
    // Each row has one thing wrong. Valid handles run from 0 to glyph_count() - 1, so
    // glyph_count() itself is the first one to be refused.
    const std::vector<row> rows = {
        {"PastTheLastGlyph", &font->fo, FO_GLYPHBITS, font->glyph_count(), false, false},
        {"AllOnes", &font->fo, FO_GLYPHBITS, 0xFFFFFFFF, false, false},
        {"Outlines", &font->fo, FO_PATHOBJ, 1, false, false},
        {"ForeignRecord", &foreign, FO_GLYPHBITS, 1, false, false},
        {"NullRecord", nullptr, FO_GLYPHBITS, 1, false, false},
        {"NullHandle", &font->fo, FO_GLYPHBITS, 1, true, false},
        {"NullAnswer", &font->fo, FO_GLYPHBITS, 1, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        HGLYPH hg = r.hg;
        PVOID answer = nullptr;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FONTOBJ_cGetGlyphs(r.pfo, r.mode, 1, r.null_handle ? nullptr : &hg,
                                     r.null_out ? nullptr : &answer),
                  0u);
        // A refused call must leave the caller's pointer as it was.
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    HGLYPH last = font->glyph_count() - 1;
    PVOID answer = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(&font->fo, FO_GLYPHBITS, 1, &last, &answer), 1u);
    EXPECT_NE(answer, nullptr);
}

TEST_F(FontTest, RenderedGlyphsAreKeptInCountedBlocksUntilTheFontGoes) {
    const object_ptr<font_object> font = dejavu(30);
    const HGLYPH a = font->glyph_index(U'a');
    // Counted after the character lookup, so that the difference below comes from rendering alone:
    // one block for the new glyph and none for the repeated request, which returns the same
    // pointer.
    const std::size_t before = kernel::live_allocations();
    const GLYPHDATA* first = glyph_data(*font, a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(kernel::live_allocations(), before + 1);
    EXPECT_EQ(glyph_data(*font, a), first);
    EXPECT_EQ(kernel::live_allocations(), before + 1);
    EXPECT_EQ(find_font(&font->fo), font.get());
}

TEST_F(FontTest, EveryAllocationFailureOfMakingAFontOrAGlyphIsReported) {
    // Has no upper limit of its own. It ends with the first font that is made, and the assertion
    // at the bottom stops it if that never happens.
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        kernel::fail_nth_allocation(n);
        SetLastError(ERROR_SUCCESS);
        object_ptr<font_object> font = dejavu(16);
        kernel::clear_allocation_faults();
        if (font) {
            break;
        }
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        // A font that fails halfway must free whatever it had already allocated.
        EXPECT_EQ(kernel::live_allocations(), live_at_start_);
        ASSERT_LT(n, 100u);
    }
    const object_ptr<font_object> font = dejavu(16);
    HGLYPH hg = font->glyph_index(U'x');
    PVOID answer = nullptr;
    // The new font has not rendered this glyph yet, so the request has to allocate. The second
    // request succeeds, which shows that a failed rendering is not remembered.
    kernel::fail_nth_allocation(1);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(&font->fo, FO_GLYPHBITS, 1, &hg, &answer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    kernel::clear_allocation_faults();
    EXPECT_EQ(FONTOBJ_cGetGlyphs(&font->fo, FO_GLYPHBITS, 1, &hg, &answer), 1u);
}

TEST_F(FontTest, RecordDescribesTheFont) {
    font_request request;
    // 10 points at 305 dpi are 42.36 pixels, rounded to 42. Converting back gives 9.9 points,
    // which the record must still report as 10.
    request.pixel_size = pixels_for_points(10, 305);
    request.resolution = 305;
    const object_ptr<font_object> one = make_font(request);
    const object_ptr<font_object> two = make_font(request);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Equal requests still make separate fonts, each with its own iUniq, so a cache keyed by that
    // number keeps them apart.
    EXPECT_NE(one->fo.iUniq, two->fo.iUniq);
    EXPECT_EQ(one->fo.flFontType, FO_TYPE_TRUETYPE);
    EXPECT_EQ(one->fo.cxMax, static_cast<ULONG>(one->metrics().max_advance));
    EXPECT_EQ(one->fo.sizLogResPpi.cx, 305);
    EXPECT_EQ(one->fo.sizLogResPpi.cy, 305);
    EXPECT_EQ(one->fo.ulStyleSize, 10u);
    FONTOBJ copy = one->fo;
    // The lookup goes by the record's address and not by its contents.
    EXPECT_EQ(find_font(&copy), nullptr);
}

TEST_F(FontTest, MetricsPlaceLinesAndBarsAroundTheBaseline) {
    for (const LONG pixels : {8, 42, 200}) {
        SCOPED_TRACE(pixels);
        const object_ptr<font_object> font = dejavu(pixels);
        const font_metrics& m = font->metrics();
        const GLYPHBITS& x = *glyph_data(*font, font->glyph_index(U'x'))->gdf.pgb;
        // y grows downwards from the baseline, so the top of the x is negative and its height
        // above the baseline is -ptlOrigin.y.
        EXPECT_GE(m.ascent, -x.ptlOrigin.y);
        EXPECT_GT(m.descent, 0);
        EXPECT_GE(m.line_height, m.ascent + m.descent);
        EXPECT_GE(m.max_advance, pixels / 2);
        EXPECT_GE(m.underline_top, 0);
        EXPECT_LT(m.underline_top, m.descent);
        EXPECT_GE(m.underline_thickness, 1);
        // The strike-out bar crosses lowercase letters: inside the x-height.
        EXPECT_LT(m.strikeout_top, 0);
        EXPECT_GT(m.strikeout_top, x.ptlOrigin.y - 1);
        EXPECT_GE(m.strikeout_thickness, 1);
    }
}

TEST_F(FontTest, PointsBecomePixelsAtTheDeviceResolution) {
    struct row {
        double points;
        LONG dpi;
        LONG pixels;
    };
    // Pixels are points times dpi over 72, rounded: 7.5 at 96 dpi gives 10. Zero and negative
    // sizes become 1 and huge ones max_pixel_size, so the result stays within what make_font
    // accepts.
    const std::vector<row> rows = {
        {10, 305, 42}, {12, 72, 12}, {7.5, 96, 10},
        {0, 300, 1},   {-5, 300, 1}, {1e9, 300, max_pixel_size},
    };
    for (const row& r : rows) {
        EXPECT_EQ(pixels_for_points(r.points, r.dpi), r.pixels) << r.points << " pt " << r.dpi;
    }
}

TEST_F(FontTest, ThreadsSharingAFontGetTheSameGlyphs) {
    const object_ptr<font_object> font = dejavu(24);
    const std::u32string text = U"Sphinx of black quartz, judge my vow";
    // Sized before the threads start and not changed afterwards, so each thread's reference to its
    // own list stays valid and no list is shared.
    std::vector<std::vector<const GLYPHDATA*>> seen(4);
    std::vector<std::thread> threads;
    for (auto& out : seen) {
        threads.emplace_back([&font, &text, &out] {
            for (const char32_t c : text) {
                out.push_back(font->glyph(font->glyph_index(c)).data);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const auto& out : seen) {
        // Compares pointers, not pictures. Threads that race to render the same letter must all
        // end up with the one kept glyph.
        EXPECT_EQ(out, seen.front());
    }
    EXPECT_EQ(std::count(seen.front().begin(), seen.front().end(), nullptr), 0);
}

} // namespace
} // namespace kt739::engine::test
