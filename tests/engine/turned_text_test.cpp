// Turned fonts, strings of glyphs placed by the caller, and the family that has a character:
// glyphs drawn turned by any angle and stepping along the turned baseline, glyph strings at
// exactly the steps given, and fontconfig's (or the face table's) charsets answering for
// characters the family asked for lacks.
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/fonts/font_match.h"
#include "text_test_support.h"

namespace kt739::engine::test {
namespace {

using TurnedTextTest = EngineTest;

object_ptr<font_object> turned(LONG escapement, LONG pixels = 60) {
    font_request request;
    request.family = "DejaVu Sans";
    request.pixel_size = pixels;
    request.escapement = escapement;
    return make_font(request);
}

// The bounding box of a glyph's ink, relative to its origin.
RECTL ink_box(const GLYPHBITS& bits) {
    const pixel_set ink = ink_of(bits);
    constexpr LONG far = std::numeric_limits<LONG>::max();
    RECTL box{far, far, -far, -far};
    for (const auto& [x, y] : ink) {
        box = RECTL{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                    std::max(box.bottom, y + 1)};
    }
    return box;
}

struct turn_case {
    const char* name;
    LONG escapement;
    // Where the ink of "L" lies from its origin, in which quadrant of the page: the upright
    // glyph stands up and to the right of it.
    int right; // +1: ink right of the origin, -1: left
    int down;  // +1: ink below the origin, -1: above
};

class TurnedGlyph : public testing::TestWithParam<turn_case> {};

TEST_P(TurnedGlyph, InkAndAdvanceTurnWithTheBaseline) {
    const turn_case& c = GetParam();
    const object_ptr<font_object> font = turned(c.escapement);
    ASSERT_NE(font, nullptr);
    const object_ptr<font_object> upright = turned(0);
    const HGLYPH hg = font->glyph_index(U'L');
    const GLYPHDATA* data = glyph_data(*font, hg);
    const GLYPHDATA* straight = glyph_data(*upright, hg);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(straight, nullptr);
    const RECTL box = ink_box(*data->gdf.pgb);
    const double middle_x = (box.left + box.right) / 2.0;
    const double middle_y = (box.top + box.bottom) / 2.0;
    EXPECT_EQ(middle_x > 0 ? 1 : -1, c.right) << middle_x;
    EXPECT_EQ(middle_y > 0 ? 1 : -1, c.down) << middle_y;
    // The same outline turned: about as much ink as upright.
    const double ink = double(ink_of(*data->gdf.pgb).size());
    const double upright_ink = double(ink_of(*straight->gdf.pgb).size());
    EXPECT_NEAR(ink / upright_ink, 1.0, 0.15);
    // The advance runs along the baseline, counter-clockwise on the page (y down).
    // Turned glyphs are unhinted, so their advance may round a pixel away from the upright one.
    const double angle = c.escapement * std::numbers::pi / 1800;
    const double advance = data->fxD / 16.0;
    EXPECT_NEAR(double(data->ptqD.x) / 4294967296.0, advance * std::cos(angle), 1e-6);
    EXPECT_NEAR(double(data->ptqD.y) / 4294967296.0, -advance * std::sin(angle), 1e-6);
    EXPECT_NEAR(data->fxD, straight->fxD, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, TurnedGlyph,
    testing::Values(turn_case{"Upright", 0, 1, -1}, turn_case{"QuarterLeft", 900, -1, -1},
                    turn_case{"HalfTurn", 1800, -1, 1}, turn_case{"QuarterRight", -900, 1, 1},
                    turn_case{"ThreeQuarters", 2700, 1, 1}, turn_case{"ThirtyDegrees", 300, 1, -1},
                    turn_case{"MinusThirty", -300, 1, -1}),
    [](const testing::TestParamInfo<turn_case>& info) { return info.param.name; });

TEST_F(TurnedTextTest, TurnedStringStepsAlongItsBaselineInsideItsBackground) {
    const object_ptr<font_object> font = turned(-300);
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"HHHHHHHH";
    const object_ptr<string_object> string = make_string(*font, text, POINTL{100, 100});
    ASSERT_NE(string, nullptr);
    ASSERT_EQ(string->positions().size(), text.size());
    const double advance = glyph_data(*font, font->glyph_index(U'H'))->fxD / 16.0;
    const double ux = std::cos(std::numbers::pi / 6);
    const double uy = std::sin(std::numbers::pi / 6);
    const RECTL& background = string->so.rclBkGround;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        const POINTL at = string->positions()[i].ptl;
        EXPECT_EQ(at.x, std::lround(100 + double(i) * advance * ux));
        EXPECT_EQ(at.y, std::lround(100 + double(i) * advance * uy));
        const RECTL ink = ink_box(*string->positions()[i].pgdf->pgb);
        EXPECT_GE(at.x + ink.left, background.left);
        EXPECT_LE(at.x + ink.right, background.right);
        EXPECT_GE(at.y + ink.top, background.top);
        EXPECT_LE(at.y + ink.bottom, background.bottom);
    }
    EXPECT_EQ(string->so.flAccel, SO_FLAG_DEFAULT_PLACEMENT);
}

TEST_F(TurnedTextTest, GlyphStringStandsAtTheStepsGiven) {
    const object_ptr<font_object> font = dejavu(40);
    const HGLYPH a = font->glyph_index(U'A');
    const HGLYPH v = font->glyph_index(U'V');
    const glyph_step steps[] = {{a, 20, 0}, {v, 25, 0}, {a, 30, 0}};
    const object_ptr<string_object> string = make_glyph_string(*font, steps, POINTL{5, 60});
    ASSERT_NE(string, nullptr);
    ASSERT_EQ(string->so.cGlyphs, 3u);
    const LONG expected_x[] = {5, 25, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(string->positions()[i].hg, steps[i].glyph);
        EXPECT_EQ(string->positions()[i].ptl.x, expected_x[i]);
        EXPECT_EQ(string->positions()[i].ptl.y, 60);
    }
    EXPECT_EQ(string->so.flAccel, SO_HORIZONTAL);
    EXPECT_EQ(string->so.rclBkGround.left, 5);
    EXPECT_EQ(string->so.rclBkGround.right, 80);
    EXPECT_EQ(string->so.rclBkGround.top, 60 - font->metrics().ascent);
    EXPECT_EQ(string->so.rclBkGround.bottom, 60 + font->metrics().descent);
    EXPECT_EQ(string->so.pwszOrg[0], static_cast<WCHAR>(a));
}

TEST_F(TurnedTextTest, GlyphStringRefusesAHandleOutsideTheFont) {
    const object_ptr<font_object> font = dejavu(40);
    const glyph_step steps[] = {{font->glyph_count(), 10, 0}};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(make_glyph_string(*font, steps, POINTL{0, 40}), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TurnedTextTest, EscapementBeyondAWholeTurnIsRefused) {
    for (const LONG escapement : {3600, -3600, 100000}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(turned(escapement), nullptr) << escapement;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

struct covering_case {
    const char* name;
    char32_t code_point;
    const char* family; // nullptr: no installed face has it
};

class CoveringFamily : public testing::TestWithParam<covering_case> {};

TEST_P(CoveringFamily, IsTheNearestFaceWithTheCharacter) {
    const covering_case& c = GetParam();
    font_request request;
    request.family = "DejaVu Sans";
    request.pixel_size = 40;
    DWORD error = ERROR_SUCCESS;
    const std::optional<engine_string> family = family_covering(request, c.code_point, error);
    if (c.family == nullptr) {
        EXPECT_FALSE(family.has_value());
        EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
        return;
    }
    ASSERT_TRUE(family.has_value());
    EXPECT_EQ(std::string(*family), c.family);
}

// DejaVu Sans lacks the APL symbols that DejaVu Sans Mono has; no DejaVu face has Tibetan.
INSTANTIATE_TEST_SUITE_P(
    Characters, CoveringFamily,
    testing::Values(covering_case{"LatinInTheFamilyItself", U'A', "DejaVu Sans"},
                    covering_case{"AplQuadBackslash", 0x2342, "DejaVu Sans Mono"},
                    covering_case{"TibetanKa", 0x0F40, nullptr}),
    [](const testing::TestParamInfo<covering_case>& info) { return info.param.name; });

} // namespace
} // namespace kt739::engine::test
