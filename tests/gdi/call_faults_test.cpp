// The image, gradient, path and text calls when the platform runs out of memory: every
// allocation they make failed in turn gives a gdi_error or a finished page, never a crash,
// and leaves nothing allocated once the context is gone; no failure is passed over.
#include "gdi/bitmap.h"

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using CallFaultsTest = FrontTest;

// A banded page with one call of each kind; true when it was printed.
bool print_page(device_context& dc, const bitmap& image) {
    dc.start_doc(u"faults");
    dc.start_page();
    try {
        dc.stretch_blt(RECTL{0, 10, 40, 50}, image.whole());
        dc.plg_blt({page_point{10, 5}, page_point{30, 15}, page_point{5, 25}}, image.whole());
        dc.alpha_blend(RECTL{20, 20, 60, 60}, image.whole(), 90);
        dc.transparent_blt(RECTL{40, 0, 20, 70}, image.whole(), 0);
        const gradient_vertex vertices[] = {{0, 30, 0x0000FF}, {64, 70, 0xFF0000}};
        const GRADIENT_RECT rects[] = {{0, 1}};
        dc.gradient_fill(vertices, rects, gradient_direction::vertical);
        path shape;
        shape.ellipse(RECTL{4, 20, 60, 80}).move_to(0, 0).line_to(60, 90);
        dc.fill_path(shape, 0x00FF00);
        dc.stroke_path(shape, 0x000000, pen{3});
        dc.stroke_and_fill_path(shape, 0x000000, pen{}, 0xFF00FF, fill_mode::winding);
        font_spec font;
        font.points = 3;
        dc.text_out(2, 40, "A string longer than one batch", font, 0x000000, 0xFFFFFF);
        dc.end_page();
        dc.end_doc();
        return true;
    } catch (const gdi_error&) {
        return false;
    }
}

TEST_F(CallFaultsTest, EveryFailedAllocationIsAnErrorWithoutLeaks) {
    const bitmap image = bitmap::rgb(SIZEL{12, 12}, BMF_24BPP);
    bool printed = false;
    std::uint64_t n = 1;
    for (; !printed && n < 5000; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        const std::size_t live_before = kernel::live_allocations();
        {
            device_context dc = open(all_hooked(3));
            kernel::fail_nth_allocation(n);
            const std::uint64_t attempts_before = kernel::allocation_attempts();
            printed = print_page(dc, image);
            const std::uint64_t attempts = kernel::allocation_attempts() - attempts_before;
            kernel::clear_allocation_faults();
            // A page that printed never met the failure: none is swallowed.
            EXPECT_TRUE(!printed || attempts < n) << attempts << " allocations";
        }
        EXPECT_EQ(kernel::live_allocations(), live_before);
    }
    EXPECT_TRUE(printed);
    EXPECT_GT(n, 20u) << "the calls allocate as they build their objects";
}

} // namespace
} // namespace kt739::gdi::test
