// The frame and its card, the frame rasterizer and the page view.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "printer/raster.h"
#include "printer/stream_builder.h"

namespace kt739::printer {
namespace {

using test::bytes;
using test::make_shape;
using test::shape;
using test::stream_builder;

// Checks how parsed blocks become dots, both in the square frame the printer works in and in the
// page view, where the card is upright again. Streams are built from shapes placed the way the
// driver places them, parsed, then drawn by rasterize_frame and render_page with the same
// geometry. Expected dots are worked out separately, as literals or by turning page pixels, so an
// error in a placement formula cannot cancel itself out. The rest covers blocks that leave the
// frame or page, where the error must carry the offset of the block at fault.
struct geometry_case {
    orientation card;
    unsigned resolution;
    frame_geometry expected;
};

// The frame is a square with the card's longer side, and the shorter side is centred with the half
// dot cut off. At 305, (1027 - 648) / 2 = 189.5 gives 189; at 600, (2022 - 1275) / 2 = 373.5 gives
// 373. Turning the card from portrait to landscape moves the offset from x to y.
TEST(FrameGeometry, CardSizesAndCentringOffsets) {
    const geometry_case cases[] = {
        {orientation::portrait, 305, {1027, 648, 1027, 189, 0}},
        {orientation::landscape, 305, {1027, 1027, 648, 0, 189}},
        {orientation::portrait, 300, {1011, 637, 1011, 187, 0}},
        {orientation::landscape, 600, {2022, 2022, 1275, 0, 373}},
    };
    for (const geometry_case& c : cases) {
        const frame_geometry g = card_geometry(c.card, c.resolution);
        EXPECT_EQ(g.frame, c.expected.frame) << c.resolution;
        EXPECT_EQ(g.paper_width, c.expected.paper_width) << c.resolution;
        EXPECT_EQ(g.paper_height, c.expected.paper_height) << c.resolution;
        EXPECT_EQ(g.offset_x, c.expected.offset_x) << c.resolution;
        EXPECT_EQ(g.offset_y, c.expected.offset_y) << c.resolution;
    }
}

TEST(FrameGeometry, PaperLargerThanTheFrameIsNotCentred) {
    // The width of 1100 is more than the frame of 1027, so its offset stays 0 rather than going
    // negative. The height still centres: (1027 - 500) / 2 gives 263.
    const frame_geometry g = make_geometry(305, 1100, 500);
    EXPECT_EQ(g.offset_x, 0);
    EXPECT_EQ(g.offset_y, 263);
    EXPECT_THROW(make_geometry(305, -1, 10), std::invalid_argument);
}

// The set dots of an image as (x, y), row by row.
std::vector<point> dots_of(const dot_image& image) {
    std::vector<point> dots;
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            if (image.at(x, y) != 0) {
                dots.push_back({static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)});
            }
        }
    }
    return dots;
}

// Lists the dots in the same order as dots_of, row by row from the left. The tests compare
// vectors, so the order matters as much as the dots.
std::vector<point> rectangle(std::int64_t x, std::int64_t y, std::int64_t width,
                             std::int64_t height) {
    std::vector<point> dots;
    for (std::int64_t row = y; row < y + height; ++row) {
        for (std::int64_t column = x; column < x + width; ++column) {
            dots.push_back({column, row});
        }
    }
    return dots;
}

TEST(PageView, WorkedExampleIsTheRectangleAsDrawn) {
    const document doc = parse_stream(test::worked_example);
    // The view has the size of the card, not of the frame, and its coordinates leave out the
    // centring offset.
    const dot_image view = render_page(doc.pages[0], card_geometry(orientation::portrait));
    EXPECT_EQ(view.width, 648u);
    EXPECT_EQ(view.height, 1027u);
    EXPECT_EQ(dots_of(view), rectangle(100, 200, 16, 3));
}

// Rotation setting 1 turns the card a quarter: the 16 x 3 rectangle stands 3 wide, 16 high.
TEST(FrameView, WorkedExampleIsTheRectangleTurned) {
    const document doc = parse_stream(test::worked_example);
    const dot_image frame = rasterize_frame(doc.pages[0], card_geometry(orientation::portrait));
    EXPECT_EQ(frame.width, 1027u);
    EXPECT_EQ(frame.height, 1027u);
    // Page rows 200 to 202 become frame columns 826 down to 824, since 1027 - 1 - 200 = 826. Page
    // columns 100 to 115 become frame rows.
    EXPECT_EQ(dots_of(frame), rectangle(824, 100, 3, 16));
}

// The driver's position of a block whose top-left pixel is at page pixel (x, y).
struct placement {
    int code;
    std::int64_t first, second;
};

// Turns a rotation setting and a page pixel into the code and coordinates of a block command.
// Settings 1 and 3 swap to codes 3 and 1. An axis that runs backwards is measured from the far
// edge without taking off 1, so its coordinate is one past the pixel: for setting 1 on the
// portrait card, y = 20 gives 1027 - 20 = 1007 while the dot falls in frame column 1006.
placement driver_placement(int setting, std::int64_t x, std::int64_t y, const frame_geometry& g) {
    switch (setting) {
    case 1:
        return {3, g.paper_height - y + g.offset_y, x};
    case 2:
        return {2, g.paper_width - x + g.offset_x, g.paper_height - y};
    case 3:
        return {1, y + g.offset_y, g.paper_width - x};
    default:
        return {0, x + g.offset_x, y};
    }
}

// The L looks different after any quarter turn and when mirrored, so a wrong rotation cannot pass
// unnoticed.
const shape letter_l = make_shape({"X.", "X.", "XX"});

struct l_case {
    orientation card;
    int setting;
    placement expected;
    std::vector<point> frame_dots; // in row order
};

// For portrait setting 1, page dots (10, 20) to (10, 22) land on frame row 10 in columns 1006,
// 1005 and 1004, and the foot at (11, 22) lands at (1004, 11). The literals list them in row
// order, which is why 1004 comes first.
TEST(RotationCodes, LetterLLandsOnTheFrameAndBackOnThePage) {
    const l_case cases[] = {
        {orientation::portrait, 0, {0, 199, 20}, {{199, 20}, {199, 21}, {199, 22}, {200, 22}}},
        {orientation::portrait, 1, {3, 1007, 10}, {{1004, 10}, {1005, 10}, {1006, 10}, {1004, 11}}},
        {orientation::portrait,
         2,
         {2, 827, 1007},
         {{825, 1004}, {826, 1004}, {826, 1005}, {826, 1006}}},
        {orientation::portrait, 3, {1, 20, 638}, {{22, 636}, {20, 637}, {21, 637}, {22, 637}}},
        {orientation::landscape, 0, {0, 10, 20}, {{10, 20}, {10, 21}, {10, 22}, {11, 22}}},
        {orientation::landscape, 1, {3, 817, 10}, {{814, 10}, {815, 10}, {816, 10}, {814, 11}}},
        {orientation::landscape,
         2,
         {2, 1017, 628},
         {{1015, 625}, {1016, 625}, {1016, 626}, {1016, 627}}},
        {orientation::landscape,
         3,
         {1, 209, 1017},
         {{211, 1015}, {209, 1016}, {210, 1016}, {211, 1016}}},
    };
    for (const l_case& c : cases) {
        const frame_geometry g = card_geometry(c.card);
        const placement p = driver_placement(c.setting, 10, 20, g);
        // The helper is held against literal numbers before it is used, because the random test
        // further down relies on it.
        ASSERT_EQ(p.code, c.expected.code);
        ASSERT_EQ(p.first, c.expected.first);
        ASSERT_EQ(p.second, c.expected.second);
        stream_builder s;
        s.block(p.code, p.first, p.second, letter_l).trailer(1);
        // The page is copied, as the parsed document is a temporary that ends with this statement.
        const page parsed = parse_stream(s.data()).pages[0];
        EXPECT_EQ(dots_of(rasterize_frame(parsed, g)), c.frame_dots) << c.setting;
        // Undoing the rotation must give the same page dots for all four settings and both cards.
        const std::vector<point> page_dots = {{10, 20}, {10, 21}, {10, 22}, {11, 22}};
        EXPECT_EQ(dots_of(render_page(parsed, g)), page_dots) << c.setting;
    }
}

// Page pixel (x, y) seen in the frame, the card turned as the rotation setting turns it.
point turned(int setting, point p, const frame_geometry& g) {
    // Unlike driver_placement, this maps a single pixel, so a reversed axis loses 1: the last
    // pixel of a 1027-dot side is 1026.
    switch (setting) {
    case 1:
        return {g.paper_height + g.offset_y - 1 - p.y, p.x};
    case 2:
        return {g.paper_width + g.offset_x - 1 - p.x, g.paper_height - 1 - p.y};
    case 3:
        return {p.y + g.offset_y, g.paper_width - 1 - p.x};
    default:
        return {p.x + g.offset_x, p.y};
    }
}

// Builds a drawing 1 to 30 dots wide and 1 to 20 rows high. The leftmost dot is the top bit of its
// byte, and unused bits at the end of a row stay 0, so no dots fall outside the stated width.
shape random_shape(std::mt19937& random) {
    shape s;
    s.width = 1 + random() % 30;
    s.bytes_per_row = (s.width + 7) / 8;
    const std::size_t height = 1 + random() % 20;
    for (std::size_t row = 0; row < height; ++row) {
        bytes bits(s.bytes_per_row, 0);
        for (std::size_t i = 0; i < s.width; ++i) {
            if (random() % 2 == 0) {
                bits[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
            }
        }
        s.rows.push_back(bits);
    }
    return s;
}

// Every block of a page in any rotation: the page view is the drawing, the frame its turn.
TEST(RotationCodes, RandomShapesOnBothCardsInEveryRotation) {
    // The fixed seed gives the same shapes and positions on each run, so a failure can be
    // repeated.
    std::mt19937 random(305);
    for (const orientation card : {orientation::portrait, orientation::landscape}) {
        const frame_geometry g = card_geometry(card);
        for (int setting = 0; setting < 4; ++setting) {
            // Both expected images hold 1 for a set dot however many blocks cover it, so blocks
            // that overlap must add up and not wipe each other out.
            std::vector<std::uint8_t> page_dots(g.paper_width * g.paper_height, 0);
            std::vector<std::uint8_t> frame_dots(g.frame * g.frame, 0);
            stream_builder s;
            for (int block = 0; block < 6; ++block) {
                const shape sh = random_shape(random);
                // The margin of 32 covers the largest block even when filled up: 30 dots take 4
                // bytes, or 32 dots, and 20 rows take 24. No block can touch the edge here; the
                // tests below deal with edges.
                const std::int64_t x = random() % (g.paper_width - 32);
                const std::int64_t y = random() % (g.paper_height - 32);
                const placement p = driver_placement(setting, x, y, g);
                s.block(p.code, p.first, p.second, sh);
                for (std::size_t row = 0; row < sh.rows.size(); ++row) {
                    for (std::size_t i = 0; i < sh.width; ++i) {
                        if ((sh.rows[row][i / 8] >> (7 - i % 8) & 1) == 0) {
                            continue;
                        }
                        const point at{x + static_cast<std::int64_t>(i),
                                       y + static_cast<std::int64_t>(row)};
                        page_dots[at.y * g.paper_width + at.x] = 1;
                        // The frame dot comes from the page pixel and not from the block command,
                        // which keeps the expected frame independent of driver_placement.
                        const point f = turned(setting, at, g);
                        frame_dots[f.y * g.frame + f.x] = 1;
                    }
                }
            }
            s.trailer(1);
            const page parsed = parse_stream(s.data()).pages[0];
            EXPECT_EQ(render_page(parsed, g).dots, page_dots) << setting;
            EXPECT_EQ(rasterize_frame(parsed, g).dots, frame_dots) << setting;
        }
    }
}

TEST(PageView, FullCardDrawingWithPaddingPastTheEdgeIsAccepted) {
    const frame_geometry g = card_geometry(orientation::portrait);
    shape card;
    card.width = 648;
    card.bytes_per_row = 81;
    card.rows.assign(1027, bytes(81, 0xFF));
    for (int setting = 0; setting < 4; ++setting) {
        const placement p = driver_placement(setting, 0, 0, g);
        stream_builder s;
        s.block(p.code, p.first, p.second, card).trailer(1);
        const page parsed = parse_stream(s.data()).pages[0];
        // 1027 rows need 129 groups of eight, which is 1032 rows, so 5 empty rows hang over the
        // edge of the card.
        EXPECT_EQ(parsed.blocks[0].row_groups, 129u);
        const dot_image view = render_page(parsed, g);
        EXPECT_EQ(view.dots, bytes(648 * 1027, 1)) << setting;
        // The same page that is accepted by default is refused here, because must_fit counts the
        // empty filling rows as part of the block.
        EXPECT_THROW(render_page(parsed, g, padding_rows::must_fit), stream_error) << setting;
        EXPECT_THROW(rasterize_frame(parsed, g, padding_rows::must_fit), stream_error) << setting;
        const dot_image frame = rasterize_frame(parsed, g);
        std::size_t count = 0;
        for (const std::uint8_t dot : frame.dots) {
            count += dot;
        }
        // The count shows that no dot was lost or doubled in the turn, whatever its place in the
        // frame.
        EXPECT_EQ(count, 648u * 1027u) << setting;
    }
}

struct outside_case {
    const char* name;
    placement block;
    shape drawing;
    bool frame_fails; // otherwise only the page view fails
    const char* detail;
};

// A dot outside the frame fails in both views, while one inside the frame but beside the card
// fails only in the page view. Frame column 100 less the offset of 189 is page column -89. With R2
// rows run upwards: from second coordinate 2 the three rows lie at 1, 0 and -1. A block without
// dots is still refused if its top-left pixel is outside.
TEST(Placement, DotsOutsideTheFrameOrPageNameTheBlock) {
    const shape blank = make_shape({"..", ".."});
    const outside_case cases[] = {
        {"R0 dot past the right edge", {0, 1026, 0}, make_shape({"XX"}), true, "frame (1027, 0)"},
        {"R0 dot past the bottom",
         {0, 500, 1026},
         make_shape({"X", "X"}),
         true,
         "frame (500, 1027)"},
        {"R3 top-left left of the frame", {3, 0, 10}, blank, true, "top-left pixel"},
        {"R1 top-left above the frame", {1, 10, 0}, blank, true, "top-left pixel"},
        {"R2 third row above the frame",
         {2, 10, 2},
         make_shape({"X", "X", "X"}),
         true,
         "frame (9, -1)"},
        {"blank block far away", {0, 5000, 5000}, blank, true, "top-left pixel"},
        {"R0 left of the portrait card",
         {0, 100, 300},
         make_shape({"X"}),
         false,
         "page (-89, 300)"},
        {"R0 right of the portrait card",
         {0, 836, 300},
         make_shape({"XX"}),
         false,
         "page (648, 300)"},
        {"R3 right of the portrait card",
         {3, 500, 647},
         make_shape({"XX"}),
         false,
         "page (648, 527)"},
    };
    const frame_geometry g = card_geometry(orientation::portrait);
    for (const outside_case& c : cases) {
        stream_builder s;
        // A good block comes first so that the faulty one starts at an offset other than 0, and
        // the error has to name the right one.
        s.block(0, 400, 400, make_shape({"X"}));
        const std::size_t offset = s.size();
        s.block(c.block.code, c.block.first, c.block.second, c.drawing).trailer(1);
        const page parsed = parse_stream(s.data()).pages[0];
        try {
            render_page(parsed, g);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": page view accepted it";
        } catch (const stream_error& error) {
            EXPECT_EQ(error.offset(), offset) << c.name;
            EXPECT_NE(error.detail().find("outside the page"), std::string::npos) << error.what();
            // In the other cases the detail names a frame position, which the page view's message
            // need not contain.
            if (!c.frame_fails) {
                EXPECT_NE(error.detail().find(c.detail), std::string::npos) << error.what();
            }
        }
        // These cases lie within the frame, so drawing the frame must succeed although the page
        // view has just failed.
        if (!c.frame_fails) {
            EXPECT_NO_THROW(rasterize_frame(parsed, g)) << c.name;
            continue;
        }
        try {
            rasterize_frame(parsed, g);
            ADD_FAILURE() << c.name << ": frame accepted it";
        } catch (const stream_error& error) {
            EXPECT_EQ(error.offset(), offset) << c.name;
            EXPECT_NE(error.detail().find("outside the frame"), std::string::npos) << error.what();
            EXPECT_NE(error.detail().find(c.detail), std::string::npos) << error.what();
        }
    }
}

TEST(Placement, PaddingRowsPastTheBottomOnlyFailWhenTheyMustFit) {
    const frame_geometry g = card_geometry(orientation::portrait);
    stream_builder s;
    // Frame column 189 is page column 0 and row 1026 is the last one. The single dot fits, but
    // rows 1 to 7 of its group lie below the edge.
    s.block(0, 189, 1026, make_shape({"X"})).trailer(1);
    const page parsed = parse_stream(s.data()).pages[0];
    EXPECT_EQ(dots_of(render_page(parsed, g)), (std::vector<point>{{0, 1026}}));
    EXPECT_EQ(dots_of(rasterize_frame(parsed, g)), (std::vector<point>{{189, 1026}}));
    for (const bool frame : {false, true}) {
        try {
            frame ? rasterize_frame(parsed, g, padding_rows::must_fit)
                  : render_page(parsed, g, padding_rows::must_fit);
            ADD_FAILURE() << "padding rows past the edge accepted";
        } catch (const stream_error& error) {
            EXPECT_EQ(error.offset(), 0u);
            // The message points at the last filling row, as dot (0, 0) of the block is within
            // bounds.
            EXPECT_NE(error.detail().find("last row (column 0, row 7)"), std::string::npos)
                << error.what();
        }
    }
}

TEST(PageView, GrayIsBlackDotsOnWhite) {
    const dot_image image{3, 1, {1, 0, 1}};
    // A set dot becomes 0, black, and an empty one 255, white.
    EXPECT_EQ(to_gray(image), (bytes{0, 255, 0}));
}

// One group of 8 rows at 2 bytes each needs 16 bytes, and the block holds 15. The page is put
// together by hand, so the rasterizer has to check the size itself instead of relying on the
// parser.
TEST(Placement, BlockWhoseRowsDoNotMatchItsSizeIsRefused) {
    page p;
    p.blocks.push_back(raster_block{});
    p.blocks[0].offset = 9;
    p.blocks[0].bytes_per_row = 2;
    p.blocks[0].row_groups = 1;
    p.blocks[0].rows.assign(15, 0);
    try {
        rasterize_frame(p, card_geometry(orientation::portrait));
        FAIL() << "short rows accepted";
    } catch (const stream_error& error) {
        // The error carries the offset stored in the block, the only link back to the stream at
        // this stage.
        EXPECT_EQ(error.offset(), 9u);
    }
}

// The printer adds its offsets to a block's two position numbers: on the page, the block's
// origin moves by offset_on_page of its rotation code, whatever the position.
TEST(Offsets, MoveEveryBlockOnThePageAsItsRotationTurnsThem) {
    struct offset_case {
        int rotation;
        point expected; // for first 5, second 2
    };
    const offset_case cases[] = {{0, {5, 2}}, {1, {-2, 5}}, {2, {-5, -2}}, {3, {2, -5}}};
    const frame_geometry g = card_geometry(orientation::portrait);
    for (const offset_case& c : cases) {
        EXPECT_EQ(offset_on_page(c.rotation, 5, 2), c.expected) << c.rotation;
        raster_block block;
        block.rotation = c.rotation;
        block.first = 400;
        block.second = 300;
        const point before = page_origin(block, g);
        const point frame_before = frame_pixel(block, 3, 7);
        block.first += 5;
        block.second += 2;
        const point after = page_origin(block, g);
        EXPECT_EQ((point{after.x - before.x, after.y - before.y}), c.expected) << c.rotation;
        // In the frame, every pixel moves by the two values as they are.
        const point frame_after = frame_pixel(block, 3, 7);
        EXPECT_EQ((point{frame_after.x - frame_before.x, frame_after.y - frame_before.y}),
                  (point{5, 2}))
            << c.rotation;
    }
    EXPECT_THROW(offset_on_page(4, 0, 0), std::invalid_argument);
}

TEST(Offsets, ShiftedImageDropsWhatLeavesIt) {
    // 1 0 1
    // 0 1 0
    const dot_image image{3, 2, {1, 0, 1, 0, 1, 0}};
    struct shift_case {
        point by;
        bytes expected;
    };
    const shift_case cases[] = {
        {{0, 0}, {1, 0, 1, 0, 1, 0}},        {{1, 0}, {0, 1, 0, 0, 0, 1}},
        {{-1, 0}, {0, 1, 0, 1, 0, 0}},       {{0, 1}, {0, 0, 0, 1, 0, 1}},
        {{0, -1}, {0, 1, 0, 0, 0, 0}},       {{-2, 1}, {0, 0, 0, 1, 0, 0}},
        {{3, 0}, {0, 0, 0, 0, 0, 0}},        {{0, -2}, {0, 0, 0, 0, 0, 0}},
        {{-1000000, 5}, {0, 0, 0, 0, 0, 0}},
    };
    for (const shift_case& c : cases) {
        const dot_image moved = shifted(image, c.by);
        EXPECT_EQ(moved.width, 3u);
        EXPECT_EQ(moved.height, 2u);
        EXPECT_EQ(moved.dots, c.expected) << c.by.x << ", " << c.by.y;
    }
}

} // namespace
} // namespace kt739::printer
