// What the text hook records as drawn: the clip bounds once a glyph with ink is found, nothing
// for blank text, the bounds when the glyphs cannot be examined; the glyph queries it makes on
// the way, as the engine call log sees them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/clip_object.h"
#include "engine/fonts/font_object.h"
#include "engine/string_object.h"
#include "host/engine.h"
#include "render/engine_call_log.h"
#include "render/page_fixture.h"

namespace {

using kt739::test::engine_call_log;
using kt739::test::engine_service;
using kt739::test::page_in_progress;
using kt739::test::settings_with;
using ::testing::PrintToString;
namespace engine = kt739::engine;

using Quad = std::array<LONG, 4>; // left, top, right, bottom

// Checks when the text hook records a drawn rectangle and how many glyphs it examines to decide.
// Each table row picks a string, its delivery, a clip, a font and the tracking setting; the one
// test builds these on a page standing at its second band and calls DrvTextOut under an engine
// call log. It then compares the hook's result, the number of glyph queries, the rectangles in the
// PDEV and the final call to the engine. Glyph sizes are measured before the first log exists, so
// those queries aren't counted.
enum class clip_kind { none, rect, trivial, complex };
// The foreign choice stands for a zeroed FONTOBJ that the engine didn't make: its first glyph
// query fails, and so does the drawing.
enum class font_kind { engines, foreign };

constexpr auto kAllAtOnce = engine::glyph_delivery::all_at_once;
constexpr auto kInBatches = engine::glyph_delivery::in_batches;

// A case names what differs from the usual: the engine's font delivering every glyph at once,
// the rectangular clip, tracking on and the call succeeding.
struct TextTrackingCase {
    const char* name;
    const char16_t* text;
    std::size_t glyph_queries;
    std::vector<Quad> recorded = {};
    engine::glyph_delivery delivery = kAllAtOnce;
    ULONG batch_size = 16;
    clip_kind clip = clip_kind::rect;
    font_kind font = font_kind::engines;
    bool tracking = true;
    BOOL result = TRUE;
};

// The rectangular clip's bounds cut to the band.
constexpr Quad kRectBounds = {0, 300, 120, 342};

// The page stands at its second band, 648 x 343 pixels. The text starts at (20, 330) in band
// coordinates; the rectangular clip is (-5, 300, 120, 400), the trivial one the whole card
// (0, -343, 648, 684) and the complex one the rectangles (30, 310, 40, 320) and
// (60, 330, 200, 345), so each case's record is its clip bounds cut to the band.
const TextTrackingCase kTextTrackingCases[] = {
    {.name = "a first glyph with ink: one query, the clip bounds recorded",
     .text = u"Ab",
     .glyph_queries = 1,
     .recorded = {kRectBounds}},
    {.name = "spaces only: every glyph queried, nothing recorded",
     .text = u"   ",
     .glyph_queries = 3},
    {.name = "spaces before ink: recorded at the first glyph with ink",
     .text = u"  A ",
     .glyph_queries = 3,
     .recorded = {kRectBounds}},
    {.name = "a glyph one pixel wide has ink",
     .text = u" l",
     .glyph_queries = 2,
     .recorded = {kRectBounds}},
    {.name = "a glyph one pixel tall has ink",
     .text = u" _",
     .glyph_queries = 2,
     .recorded = {kRectBounds}},
    {.name = "no glyphs: nothing queried, nothing recorded", .text = u"", .glyph_queries = 0},
    {.name = "a trivial clip records its bounds too",
     .text = u"Ab",
     .glyph_queries = 1,
     .recorded = {{0, 0, 647, 342}},
     .clip = clip_kind::trivial},
    {.name = "a complex clip records its bounds, not its rectangles",
     .text = u"Ab",
     .glyph_queries = 1,
     .recorded = {{30, 310, 200, 342}},
     .clip = clip_kind::complex},
    {.name = "in batches: each batch's first glyph with ink ends that batch",
     .text = u"A   B",
     .glyph_queries = 4,
     .recorded = {kRectBounds},
     .delivery = kInBatches,
     .batch_size = 2},
    {.name = "in batches, spaces only: nothing recorded",
     .text = u"    ",
     .glyph_queries = 4,
     .delivery = kInBatches,
     .batch_size = 3},
    {.name = "in batches, ink only in the last batch",
     .text = u"   x",
     .glyph_queries = 4,
     .recorded = {kRectBounds},
     .delivery = kInBatches,
     .batch_size = 2},
    {.name = "tracking off: nothing queried, nothing recorded",
     .text = u"Ab",
     .glyph_queries = 0,
     .tracking = false},
    {.name = "no clip object: nothing queried, nothing recorded",
     .text = u"Ab",
     .glyph_queries = 0,
     .clip = clip_kind::none},
    {.name = "a failed glyph query records the clip bounds",
     .text = u"  A",
     .glyph_queries = 1,
     .recorded = {kRectBounds},
     .font = font_kind::foreign,
     .result = FALSE},
    {.name = "a failed glyph query in batches records the clip bounds",
     .text = u"  A",
     .glyph_queries = 1,
     .recorded = {kRectBounds},
     .delivery = kInBatches,
     .batch_size = 2,
     .font = font_kind::foreign,
     .result = FALSE},
};

engine::object_ptr<engine::clip_object> MakeClip(clip_kind kind) {
    switch (kind) {
    case clip_kind::none:
        return nullptr;
    case clip_kind::rect:
        // Reaches past the band on the left and at the bottom, so the expected record shows
        // cutting on those sides and untouched values on the others.
        return engine::make_rect_clip({-5, 300, 120, 400});
    case clip_kind::trivial:
        // The card in band coordinates: it starts 343 rows above this band and ends at 684, 1027
        // rows in total.
        return engine::make_trivial_clip({0, -343, 648, 684});
    case clip_kind::complex: {
        const RECTL parts[] = {{30, 310, 40, 320}, {60, 330, 200, 345}};
        // The bounds of the two parts are (30, 310, 200, 345), and their bottom is cut to 342 in
        // the expected record.
        return engine::make_clip(engine::region::from_rects(parts));
    }
    }
    // Reached only for a value outside the enumeration; each listed kind returns from the switch.
    return nullptr;
}

SIZEL GlyphSize(engine::font_object& font, char32_t c) {
    HGLYPH hg = font.glyph_index(c);
    PVOID data = nullptr;
    // One glyph is requested, so a result other than 1 is a failure. It yields a 0 x 0 size, which
    // can't satisfy the size checks in the test.
    if (FONTOBJ_cGetGlyphs(&font.fo, FO_GLYPHBITS, 1, &hg, &data) != 1) {
        return {};
    }
    return static_cast<GLYPHDATA*>(data)->gdf.pgb->sizlBitmap;
}

std::vector<Quad> Recorded(const PDEV* pdev) {
    std::vector<Quad> out;
    // The count limits the loop, so the list pointer is not touched when nothing was recorded,
    // including when tracking is off and there is no list.
    for (DWORD i = 0; i < pdev->DrawnRectCount; ++i) {
        const DRAWNRECT& r = pdev->DrawnRects[i];
        out.push_back({r.left, r.top, r.right, r.bottom});
    }
    return out;
}

TEST(DrvTextOut, RecordsTheClipBoundsOnlyForTextWithInk) {
    engine::font_request request;
    // The expectations on glyph sizes below hold for this size; changing it may alter which
    // characters are one pixel wide or tall.
    request.pixel_size = 16;
    auto font = engine::make_font(request);
    ASSERT_NE(font, nullptr);
    // The glyphs the thin-ink cases rely on, at this size.
    EXPECT_EQ(GlyphSize(*font, U' ').cx, 1);
    // A space still has a 1 x 1 bitmap, so an empty size can't be the sign of a blank glyph. The
    // "l" exceeds one pixel only in height and "_" only in width, so a hook that looked at one
    // dimension would miss one of them.
    EXPECT_EQ(GlyphSize(*font, U' ').cy, 1);
    EXPECT_EQ(GlyphSize(*font, U'l').cx, 1);
    EXPECT_GT(GlyphSize(*font, U'l').cy, 1);
    EXPECT_GT(GlyphSize(*font, U'_').cx, 1);
    EXPECT_EQ(GlyphSize(*font, U'_').cy, 1);
    for (const TextTrackingCase& c : kTextTrackingCases) {
        SCOPED_TRACE(c.name);
        DRVDEVMODE settings = settings_with(3, 1);
        // Has to precede the fixture, which enables the device from these settings.
        settings.Private.DrawOption = c.tracking ? 1 : 0;
        page_in_progress page(settings, 3);
        // The clips and expected rectangles are worked out for a band starting at page row 343, so
        // another division of the page would make the remaining checks meaningless.
        ASSERT_EQ(page.pdev->BandOrigin.y, 343);
        auto string = engine::make_string(*font, c.text, {20, 330}, {c.delivery, c.batch_size});
        ASSERT_NE(string, nullptr);
        auto clip = MakeClip(c.clip);
        CLIPOBJ* pco = clip ? &clip->co : nullptr;
        FONTOBJ foreign{};
        FONTOBJ* pfo = c.font == font_kind::engines ? &font->fo : &foreign;
        auto brush = page.brush(0x00000000);
        // Made after the page, string, clip and brush, so their setup isn't recorded. It is also
        // destroyed before them, which keeps the fixture's finishing of the page out of the log.
        engine_call_log log;
        log.name(page.pdev->BandSurfObj, "band");
        log.name(&string->so, "string");
        log.name(pfo, "font");
        // With no clip this names a null pointer, which is harmless: name_of() still answers
        // "null", as the expected text needs.
        log.name(pco, "clip");
        log.name(&brush->bo, "brush");
        EXPECT_EQ(DrvTextOut(&page.so, &string->so, pfo, pco, nullptr, nullptr, &brush->bo, nullptr,
                             nullptr, MIX_COPYPEN),
                  c.result);
        EXPECT_EQ(log.count(engine_service::get_glyphs), c.glyph_queries)
            << PrintToString(log.transcript());
        EXPECT_EQ(Recorded(page.pdev), c.recorded);
        // The text is drawn whatever was recorded.
        ASSERT_EQ(log.count(engine_service::text_out), 1u);
        // The drawing call must come last, after the glyph queries, and go to the band's surface
        // and not to the device surface passed to the hook. The other arguments arrive unchanged,
        // with MIX_COPYPEN as 0x0D0D.
        EXPECT_EQ(log.calls().back().text, "EngTextOut(band, string, font, " + log.name_of(pco) +
                                               ", null, null, brush, null, null, 0x0D0D)");
    }
}

} // namespace
