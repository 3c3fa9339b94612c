// The bounds an application reads back after drawing: what each call can touch on the page,
// cut to the clip region but not to the page, united until reset.
#include <functional>

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using DrawnBoundsTest = FrontTest;

// One drawing step and the bounds it should leave. The rectangles exclude their right and bottom
// edges, and an empty expected means no bounds at all, not an empty rectangle.
struct bounds_case {
    const char* name;
    std::function<void(device_context&)> draw;
    std::optional<RECTL> expected;
};

TEST_F(DrawnBoundsTest, EachCallAddsWhatItCanTouch) {
    const bounds_case cases[] = {
        {"nothing", [](device_context&) {}, std::nullopt},
        {"fill_rect",
         [](device_context& dc) {
             dc.fill_rect(RECTL{2, 3, 10, 8}, 0);
         },
         RECTL{2, 3, 10, 8}},
        {"an empty rectangle",
         [](device_context& dc) {
             dc.fill_rect(RECTL{5, 5, 5, 9}, 0);
         },
         std::nullopt},
        {"beyond the page",
         [](device_context& dc) {
             dc.fill_rect(RECTL{-20, -5, 10, 8}, 0);
         },
         RECTL{-20, -5, 10, 8}},
        {"two calls united",
         [](device_context& dc) {
             dc.fill_rect(RECTL{2, 3, 10, 8}, 0);
             // Both end pixels count, so the line covers {20, 35, 31, 41}; united with {2, 3, 10,
             // 8} that gives {2, 3, 31, 41}.
             dc.line(30, 40, 20, 35, 0);
         },
         RECTL{2, 3, 31, 41}},
        {"clipped",
         [](device_context& dc) {
             dc.set_clip(engine::region(RECTL{0, 0, 6, 6}));
             dc.fill_rect(RECTL{2, 3, 10, 8}, 0);
             // The clip is lifted before the bounds are read, so the expected cut at 6 has to come
             // from the clip in force while drawing.
             dc.set_clip(std::nullopt);
         },
         RECTL{2, 3, 6, 6}},
        {"a filled path, without the bands' margin",
         [](device_context& dc) {
             path box;
             box.rectangle(RECTL{4, 6, 20, 12});
             dc.fill_path(box, 0);
         },
         RECTL{4, 6, 20, 12}},
        {"a stroked path and half its pen",
         [](device_context& dc) {
             path box;
             box.rectangle(RECTL{4, 6, 20, 12});
             // A pen 4 wide reaches 2 beyond each edge: 4 - 2 = 2, 6 - 2 = 4, 20 + 2 = 22, 12 + 2
             // = 14.
             dc.stroke_path(box, 0, pen{4});
         },
         RECTL{2, 4, 22, 14}},
    };
    for (const bounds_case& c : cases) {
        device_context dc = open(all_hooked());
        dc.start_doc(u"bounds");
        dc.start_page();
        // Gives reset_bounds something to discard. If this pixel survived, the first case would
        // have bounds and the others would stretch to the origin.
        dc.fill_rect(RECTL{0, 0, 1, 1}, 0);
        dc.reset_bounds();
        c.draw(dc);
        const std::optional<RECTL> bounds = dc.drawn_bounds();
        // Stops the test on a mismatch, so expected is dereferenced below only when it holds a
        // value.
        ASSERT_EQ(bounds.has_value(), c.expected.has_value()) << c.name;
        if (bounds) {
            EXPECT_EQ(bounds->left, c.expected->left) << c.name;
            EXPECT_EQ(bounds->top, c.expected->top) << c.name;
            EXPECT_EQ(bounds->right, c.expected->right) << c.name;
            EXPECT_EQ(bounds->bottom, c.expected->bottom) << c.name;
        }
        dc.end_page();
        dc.end_doc();
    }
}

} // namespace
} // namespace kt739::gdi::test
