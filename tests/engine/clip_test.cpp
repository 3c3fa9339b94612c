// Clip objects: complexity and bounds, enumeration in every direction with buffers of one and
// several rectangles, foreign records, and the visible pieces drawing code clips through.
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

using ClipTest = EngineTest;
using rects = std::vector<RECTL>;

// The ring (0, 0, 10, 10) minus (3, 3, 6, 6) in bands: A on top, B and C beside the hole, D below.
constexpr RECTL A{0, 0, 10, 3};
// B and C share one band: equal tops and bottoms, with the hole's columns 3 to 5 between them.
// Right and bottom edges are exclusive, so B ends at x = 3 and the hole starts there.
constexpr RECTL B{0, 3, 3, 6};
constexpr RECTL C{6, 3, 10, 6};
constexpr RECTL D{0, 6, 10, 10};

// Subtracting the hole leaves four rectangles in three bands, the smallest shape here that tells
// vertical order from horizontal order, since only the middle band has two rectangles.
region ring() {
    return region(RECTL{0, 0, 10, 10}).subtracted(RECTL{3, 3, 6, 6});
}

// A buffer of room rectangles, as a driver declares one.
struct enum_buffer {
    // The byte size is the count field plus the rectangles, so room 1 gives 4 + 16 = 20 bytes.
    // Storage is rounded up to whole ULONGs. The fill value makes a count that the call did not
    // write stand out from a real one. bytes is declared before words, because words is sized from
    // it.
    explicit enum_buffer(std::size_t room)
        : bytes(offsetof(ENUMRECTS, arcl) + room * sizeof(RECTL)),
          words((bytes + sizeof(ULONG) - 1) / sizeof(ULONG), 0xEEEEEEEE) {}

    ULONG count() const { return words[0]; }
    // Copies the rectangle out of the ULONG storage instead of casting to RECTL. The index is not
    // checked, so it must stay below the room the buffer was built with.
    RECTL rect(std::size_t i) const {
        RECTL r;
        std::memcpy(&r,
                    reinterpret_cast<const BYTE*>(words.data()) + offsetof(ENUMRECTS, arcl) +
                        i * sizeof(RECTL),
                    sizeof r);
        return r;
    }

    // The size passed to CLIPOBJ_bEnum, kept apart from the storage so that a test can claim an
    // odd number of bytes. It must not exceed what words holds.
    ULONG bytes;
    std::vector<ULONG> words;
};

// One answer of CLIPOBJ_bEnum. Both parts are kept because a FALSE answer can still carry
// rectangles.
struct batch {
    BOOL more;
    rects got;
};

// Calls CLIPOBJ_bEnum until it answers FALSE, keeping each call's answer.
std::vector<batch> enumerate_all(CLIPOBJ* pco, std::size_t room) {
    std::vector<batch> batches;
    // One buffer serves all calls, so each batch has to be copied out before the next call
    // overwrites it.
    enum_buffer buffer(room);
    // The bound ends the loop if the enumeration keeps answering TRUE, so such an error shows up
    // as a wrong result and not as a hang.
    for (int guard = 0; guard < 1000; ++guard) {
        batch b;
        b.more = CLIPOBJ_bEnum(pco, buffer.bytes, buffer.words.data());
        // The count is read whatever the answer was, since the last rectangles arrive together
        // with FALSE. This relies on the call having written the count, as the initial fill would
        // send the loop far past the buffer.
        for (ULONG i = 0; i < buffer.count(); ++i) {
            b.got.push_back(buffer.rect(i));
        }
        // Stored before the exit test, so the result holds at least one batch, even for an empty
        // or refused enumeration.
        batches.push_back(b);
        if (!b.more) {
            break;
        }
    }
    return batches;
}

// The complexity comes from the rectangles left after the region is built, not from how many went
// in: the two in merged touch at x = 2 and become one, which gives DC_RECT. An empty region also
// counts as DC_RECT, with all-zero bounds.
TEST_F(ClipTest, ComplexityAndBoundsFollowTheRegion) {
    object_ptr<clip_object> trivial = make_trivial_clip(RECTL{0, 0, 648, 1027});
    object_ptr<clip_object> single = make_rect_clip(RECTL{1, 2, 3, 4});
    object_ptr<clip_object> complex = make_clip(ring());
    object_ptr<clip_object> merged =
        make_clip(region::from_rects(rects{{0, 0, 2, 2}, {2, 0, 5, 2}}));
    object_ptr<clip_object> empty = make_clip(region());
    ASSERT_TRUE(trivial && single && complex && merged && empty);

    EXPECT_EQ(trivial->co.iDComplexity, DC_TRIVIAL);
    EXPECT_EQ(trivial->co.rclBounds, (RECTL{0, 0, 648, 1027}));
    EXPECT_EQ(single->co.iDComplexity, DC_RECT);
    EXPECT_EQ(single->co.iFComplexity, FC_RECT);
    EXPECT_EQ(single->co.rclBounds, (RECTL{1, 2, 3, 4}));
    EXPECT_EQ(complex->co.iDComplexity, DC_COMPLEX);
    EXPECT_EQ(complex->co.iFComplexity, FC_RECT4);
    EXPECT_EQ(complex->co.iMode, TC_RECTANGLES);
    EXPECT_EQ(complex->co.rclBounds, (RECTL{0, 0, 10, 10}));
    EXPECT_EQ(merged->co.iDComplexity, DC_RECT);
    EXPECT_EQ(merged->co.rclBounds, (RECTL{0, 0, 5, 2}));
    EXPECT_EQ(empty->co.iDComplexity, DC_RECT);
    EXPECT_EQ(empty->co.rclBounds, (RECTL{0, 0, 0, 0}));
    EXPECT_NE(complex->co.iUniq, single->co.iUniq);
}

TEST_F(ClipTest, EnumStartCountsUpToTheLimit) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    // The ring has four rectangles. A limit of 3 is exceeded and gives 0xFFFFFFFF, while a limit
    // of exactly 4 still gives the count. A limit of 0 is exceeded by any nonempty clip.
    const struct {
        ULONG limit;
        ULONG answer;
    } cases[] = {{0, 0xFFFFFFFF}, {3, 0xFFFFFFFF}, {4, 4}, {100, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, c.limit), c.answer)
            << "limit " << c.limit;
    }
}

TEST_F(ClipTest, EachDirectionOrdersBandsAndRectangles) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    // The direction sets two orders independently: up or down orders the bands, left or right
    // orders the rectangles within a band. CD_LEFTDOWN therefore only swaps B and C, and
    // CD_RIGHTUP reverses the bands but keeps B before C.
    const struct {
        ULONG direction;
        rects order;
    } cases[] = {
        {CD_RIGHTDOWN, {A, B, C, D}},
        {CD_LEFTDOWN, {A, C, B, D}},
        {CD_RIGHTUP, {D, B, C, A}},
        {CD_LEFTUP, {D, C, B, A}},
    };
    for (const auto& c : cases) {
        // The rooms make calls end at different places: with 2, the first call ends between B and
        // C, in the middle of a band, and with 9 everything fits in one call. The joined order
        // must not depend on that.
        for (std::size_t room : {1u, 2u, 3u, 4u, 9u}) {
            SCOPED_TRACE(testing::Message() << "direction " << c.direction << " room " << room);
            CLIPOBJ_cEnumStart(&clip->co, TRUE, CT_RECTANGLES, c.direction, 0);
            rects all;
            for (const batch& b : enumerate_all(&clip->co, room)) {
                all.insert(all.end(), b.got.begin(), b.got.end());
            }
            EXPECT_EQ(all, c.order);
        }
    }
}

TEST_F(ClipTest, AnyDirectionDeliversEveryRectangleOnce) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, 0);
    rects all;
    for (const batch& b : enumerate_all(&clip->co, 1)) {
        all.insert(all.end(), b.got.begin(), b.got.end());
    }
    // CD_ANY promises no particular order, so the result is sorted by top and then left before
    // comparing. That gives A at (0, 0), B at (0, 3), C at (6, 3) and D at (0, 6).
    auto by_position = [](const RECTL& l, const RECTL& r) {
        return std::tie(l.top, l.left) < std::tie(r.top, r.left);
    };
    std::sort(all.begin(), all.end(), by_position);
    EXPECT_EQ(all, (rects{A, B, C, D}));
}

TEST_F(ClipTest, BatchesEndWithFalseOnTheLastOneFullOrNot) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    // With room 2 the second call fills its buffer and still answers FALSE, so a full buffer does
    // not mean that more follows. With room 3 the calls deliver A, B, C with TRUE and then D with
    // FALSE.
    const struct {
        std::size_t room;
        std::vector<std::size_t> sizes; // rectangles per call; only the last answers FALSE
    } cases[] = {{1, {1, 1, 1, 1}}, {2, {2, 2}}, {3, {3, 1}}, {4, {4}}, {8, {4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room);
        CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
        const std::vector<batch> batches = enumerate_all(&clip->co, c.room);
        ASSERT_EQ(batches.size(), c.sizes.size());
        for (std::size_t i = 0; i < batches.size(); ++i) {
            EXPECT_EQ(batches[i].got.size(), c.sizes[i]);
            EXPECT_EQ(batches[i].more, i + 1 < batches.size() ? TRUE : FALSE);
        }
        // Past the end: nothing more, still FALSE.
        const std::vector<batch> after = enumerate_all(&clip->co, c.room);
        // The single batch is the FALSE answer itself, which enumerate_all records even though it
        // brought no rectangles.
        ASSERT_EQ(after.size(), 1u);
        EXPECT_FALSE(after[0].more);
        EXPECT_TRUE(after[0].got.empty());
    }
}

TEST_F(ClipTest, OneRectangleBufferAsTheDriverUsesIt) {
    // A 20-byte ENUMRECTS, looped until FALSE, the rectangles of the last call included.
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, 0);
    ENUMRECTS one{};
    rects got;
    BOOL more;
    // The answer is tested only after the rectangles have been collected. A loop that stopped on
    // FALSE first would lose D.
    do {
        more = CLIPOBJ_bEnum(&clip->co, sizeof one, &one.c);
        for (ULONG i = 0; i < one.c; ++i) {
            got.push_back(one.arcl[i]);
        }
    } while (more);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got.back(), D);
}

TEST_F(ClipTest, ManyRectanglesInPartialBuffers) {
    rects teeth;
    for (LONG i = 0; i < 50; ++i) {
        // Each tooth is 2 wide with a gap of 2 before the next, so neighbours do not touch and the
        // region keeps all 50 apart.
        teeth.push_back(RECTL{i * 4, 0, i * 4 + 2, 2});
    }
    object_ptr<clip_object> clip = make_clip(region::from_rects(teeth));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->rects().size(), 50u);

    for (ULONG direction : {CD_RIGHTDOWN, CD_LEFTDOWN}) {
        EXPECT_EQ(CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, direction, 50), 50u);
        // Room for 7 rectangles and some spare bytes that hold none.
        enum_buffer buffer(7);
        // The size becomes 4 + 7 x 16 + 9 = 125 bytes. The 9 spare bytes are fewer than the 16 a
        // rectangle needs, so the capacity stays 7. The storage grows from 29 to 32 ULONGs, 128
        // bytes, to back the larger size.
        buffer.bytes += 9;
        buffer.words.resize(buffer.words.size() + 3);
        rects all;
        int calls = 0;
        BOOL more;
        do {
            more = CLIPOBJ_bEnum(&clip->co, buffer.bytes, buffer.words.data());
            ASSERT_LE(buffer.count(), 7u);
            for (ULONG i = 0; i < buffer.count(); ++i) {
                all.push_back(buffer.rect(i));
            }
            ++calls;
        } while (more && calls < 100);
        EXPECT_EQ(calls, 8); // 7 x 7 + 1
        rects expected = teeth;
        // All the teeth lie in one band, so going left reverses the whole list.
        if (direction == CD_LEFTDOWN) {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(all, expected);
    }
}

TEST_F(ClipTest, EnumerationWithoutStartBeginsAtTheTopLeft) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    // No CLIPOBJ_cEnumStart comes first: a new clip object has to be ready to enumerate from its
    // first rectangle.
    const std::vector<batch> batches = enumerate_all(&clip->co, 4);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].got, (rects{A, B, C, D}));
}

TEST_F(ClipTest, StartingAgainRestarts) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    enum_buffer buffer(1);
    CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    ASSERT_TRUE(CLIPOBJ_bEnum(&clip->co, buffer.bytes, buffer.words.data()));
    ASSERT_TRUE(CLIPOBJ_bEnum(&clip->co, buffer.bytes, buffer.words.data()));
    EXPECT_EQ(buffer.rect(0), B);
    // Two of the four rectangles have been delivered by now. The new start must drop that position
    // and take the new direction, so D comes next and not C.
    CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_LEFTUP, 0);
    ASSERT_TRUE(CLIPOBJ_bEnum(&clip->co, buffer.bytes, buffer.words.data()));
    EXPECT_EQ(buffer.rect(0), D);
}

TEST_F(ClipTest, TrivialAndRectangleClipsEnumerateOneRectangle) {
    object_ptr<clip_object> trivial = make_trivial_clip(RECTL{0, 0, 50, 60});
    object_ptr<clip_object> single = make_rect_clip(RECTL{8, 0, 24, 2});
    ASSERT_TRUE(trivial && single);
    for (clip_object* clip : {trivial.get(), single.get()}) {
        EXPECT_EQ(CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, 10), 1u);
        const std::vector<batch> batches = enumerate_all(&clip->co, 1);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_FALSE(batches[0].more);
        EXPECT_EQ(batches[0].got, rects{clip->co.rclBounds});
    }
}

TEST_F(ClipTest, EmptyRegionEnumeratesNothing) {
    object_ptr<clip_object> clip = make_clip(region());
    ASSERT_NE(clip, nullptr);
    // An empty clip answers 0, the same value as a refused start. Only the last error tells the
    // two apart.
    EXPECT_EQ(CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, 5), 0u);
    const std::vector<batch> batches = enumerate_all(&clip->co, 1);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_FALSE(batches[0].more);
    EXPECT_TRUE(batches[0].got.empty());
}

TEST_F(ClipTest, RefusesUnknownTypesDirectionsAndShortBuffers) {
    object_ptr<clip_object> clip = make_clip(ring());
    ASSERT_NE(clip, nullptr);
    // Each pair has one bad value beside a good one, so each check is exercised separately.
    for (auto [type, direction] : {std::pair<ULONG, ULONG>{1, CD_ANY}, {CT_RECTANGLES, 5}}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CLIPOBJ_cEnumStart(&clip->co, FALSE, type, direction, 0), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        // A refused start leaves nothing to enumerate, and does not fall back to an earlier or
        // default enumeration.
        const std::vector<batch> batches = enumerate_all(&clip->co, 4);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_TRUE(batches[0].got.empty());
    }

    // A valid start is needed again, because the refused ones above ended the enumeration.
    CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, 0);
    // The array is 16 bytes and is passed as 15, while a count and one rectangle need 20. The
    // count still fits, so it is set to 0.
    ULONG small[4] = {0xEEEEEEEE, 0, 0, 0};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CLIPOBJ_bEnum(&clip->co, sizeof small - 1, small)); // no room for a rectangle
    EXPECT_EQ(small[0], 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Refilled so that the next check can show that a buffer of 3 bytes, too small for the count,
    // is not written at all.
    small[0] = 0xEEEEEEEE;
    EXPECT_FALSE(CLIPOBJ_bEnum(&clip->co, 3, small)); // not even room for the count
    EXPECT_EQ(small[0], 0xEEEEEEEEu);
    EXPECT_FALSE(CLIPOBJ_bEnum(&clip->co, 20, nullptr));
    // The enumeration is untouched by the refused calls.
    EXPECT_EQ(enumerate_all(&clip->co, 4)[0].got, (rects{A, B, C, D}));
}

TEST_F(ClipTest, ForeignAndDestroyedClipObjectsAreRefused) {
    // A plain record filled in by hand, with no clip_object around it. Its plausible fields must
    // not be enough to have it enumerated.
    CLIPOBJ made_up{};
    made_up.iDComplexity = DC_COMPLEX;
    made_up.rclBounds = RECTL{0, 0, 10, 10};
    object_ptr<clip_object> clip = make_clip(ring());
    // Only the address is kept beyond the reset. It is handed to the calls as a value, and the
    // test does not read through it.
    CLIPOBJ* destroyed = &clip->co;
    clip.reset();
    for (CLIPOBJ* pco : {&made_up, destroyed, static_cast<CLIPOBJ*>(nullptr)}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        ENUMRECTS one{};
        // Starts nonzero to show that a refused call still writes 0, so a caller looping over the
        // count finds no rectangles.
        one.c = 7;
        EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof one, &one.c));
        EXPECT_EQ(one.c, 0u);
    }
}

// The visible pieces of a clip, recorded.
rects pieces(const CLIPOBJ* pco, const RECTL& bound, SIZEL surface,
             ULONG direction = CD_RIGHTDOWN) {
    rects out;
    // The pieces are recorded in the order the callback receives them, so the result shows the
    // direction as well as the cutting.
    clip_view(pco).for_each(
        bound, surface, [&](const surface_rect& piece) { out.push_back(piece.rectl()); },
        direction);
    return out;
}

TEST_F(ClipTest, VisiblePiecesAreTheClipCutToTheBoundAndSurface) {
    // The bounds are deliberately smaller than the area drawn below. The expected piece {2, 2, 10,
    // 5} lies wholly outside them, which shows that DC_TRIVIAL makes the view ignore rclBounds.
    object_ptr<clip_object> trivial = make_trivial_clip(RECTL{0, 0, 2, 2});
    object_ptr<clip_object> complex = make_clip(ring());
    ASSERT_TRUE(trivial && complex);
    CLIPOBJ foreign_rect{};
    foreign_rect.iDComplexity = DC_RECT;
    foreign_rect.rclBounds = RECTL{1, 1, 3, 3};
    // A record made by hand has no rectangle list behind it. DC_RECT can be served from rclBounds
    // alone, but for DC_COMPLEX the bounds would cover too much, so nothing is drawn.
    CLIPOBJ foreign_complex{};
    foreign_complex.iDComplexity = DC_COMPLEX;
    foreign_complex.rclBounds = RECTL{0, 0, 10, 10};

    const SIZEL surface{10, 10};
    // Each bound is cut to the 10 x 10 surface and then to the clip. For the bound {2, 2, 8, 8}, A
    // shrinks to {2, 2, 8, 3}, B to {2, 3, 3, 6}, C to {6, 3, 8, 6} and D to {2, 6, 8, 8}. Empty
    // and inverted results give no piece.
    const struct {
        const char* name;
        const CLIPOBJ* pco;
        RECTL bound;
        rects expected;
    } cases[] = {
        {"no clip object", nullptr, {2, 2, 50, 5}, {{2, 2, 10, 5}}},
        {"trivial draws everywhere", &trivial->co, {2, 2, 50, 5}, {{2, 2, 10, 5}}},
        {"complex cut to the bound",
         &complex->co,
         {2, 2, 8, 8},
         {{2, 2, 8, 3}, {2, 3, 3, 6}, {6, 3, 8, 6}, {2, 6, 8, 8}}},
        {"bound inside the hole", &complex->co, {3, 3, 6, 6}, {}},
        {"foreign rectangle", &foreign_rect, {0, 0, 10, 2}, {{1, 1, 3, 2}}},
        {"foreign complex draws nothing", &foreign_complex, {0, 0, 10, 10}, {}},
        {"bound outside the surface", nullptr, {10, 0, 20, 5}, {}},
        {"inverted bound", &complex->co, {8, 8, 2, 2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieces(c.pco, c.bound, surface), c.expected);
    }
    EXPECT_EQ(pieces(&complex->co, RECTL{0, 0, 10, 10}, surface, CD_LEFTUP), (rects{D, C, B, A}));
}

TEST_F(ClipTest, VisibleSpansOfARow) {
    object_ptr<clip_object> complex = make_clip(ring());
    ASSERT_NE(complex, nullptr);
    CLIPOBJ foreign_complex{};
    foreign_complex.iDComplexity = DC_COMPLEX;
    using spans = std::vector<std::pair<LONG, LONG>>;
    const SIZEL surface{10, 10};
    // Spans are [left, right) on row y. On row 4 the request from -5 to 20 is cut to the surface
    // and then to B and C, which gives [0, 3) and [6, 10). Rows outside the surface give none,
    // with or without a clip object.
    const struct {
        const char* name;
        const CLIPOBJ* pco;
        LONG y, left, right;
        spans expected;
    } cases[] = {
        {"beside the hole", &complex->co, 4, -5, 20, {{0, 3}, {6, 10}}},
        {"above the hole", &complex->co, 0, 2, 5, {{2, 5}}},
        {"cut by the span", &complex->co, 5, 1, 7, {{1, 3}, {6, 7}}},
        {"inside the hole", &complex->co, 3, 3, 6, {}},
        {"above the surface", &complex->co, -1, 0, 10, {}},
        {"below the surface", nullptr, 10, 0, 10, {}},
        {"no clip object", nullptr, 2, -3, 4, {{0, 4}}},
        {"empty span", nullptr, 2, 4, 4, {}},
        {"foreign complex", &foreign_complex, 2, 0, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spans got;
        clip_view(c.pco).for_each_span(c.y, c.left, c.right, surface,
                                       [&](LONG x0, LONG x1) { got.emplace_back(x0, x1); });
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_TRUE(clip_view(nullptr).unclipped());
    EXPECT_FALSE(clip_view(&complex->co).unclipped());
}

TEST_F(ClipTest, VisibleBoundsAroundThePieces) {
    object_ptr<clip_object> complex = make_clip(ring());
    ASSERT_NE(complex, nullptr);
    const clip_view view(&complex->co);
    // Column 4 meets A in rows 0 to 2 and D from row 6 on, and the surface ends D at row 8. The
    // box spans both pieces, so it also takes in the hole's rows 3 to 5, where nothing is visible.
    const auto box = view.visible_bounds(RECTL{4, 0, 5, 10}, SIZEL{10, 8});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->rectl(), (RECTL{4, 0, 5, 8}));
    // No piece is left inside the hole, so the result has no value, unlike an empty box.
    EXPECT_FALSE(view.visible_bounds(RECTL{3, 3, 6, 6}, SIZEL{10, 10}));
}

// Seeded random regions and bounds: each pixel is covered by exactly one piece when it is in
// the region, the bound and the surface, and by none otherwise.
TEST_F(ClipTest, PiecesCoverExactlyTheVisiblePixels) {
    std::mt19937 random(42);
    for (int round = 0; round < 100; ++round) {
        rects parts(1 + random() % 5);
        for (RECTL& r : parts) {
            // The remainder is converted to LONG before 4 is subtracted, because unsigned
            // arithmetic would wrap for small values. Coordinates start at -4, so some rectangles
            // hang over the surface's edge.
            const LONG x = static_cast<LONG>(random() % 20) - 4;
            const LONG y = static_cast<LONG>(random() % 20) - 4;
            r = RECTL{x, y, x + 1 + static_cast<LONG>(random() % 8),
                      y + 1 + static_cast<LONG>(random() % 8)};
        }
        const region shape = region::from_rects(parts);
        object_ptr<clip_object> clip = make_clip(shape);
        ASSERT_NE(clip, nullptr);
        // Left and top run from -2 to 5, right and bottom from 2 to 17, so some bounds come out
        // empty or inverted. No pixel lies in those, and no piece may appear.
        const RECTL bound{static_cast<LONG>(random() % 8) - 2, static_cast<LONG>(random() % 8) - 2,
                          static_cast<LONG>(random() % 16) + 2,
                          static_cast<LONG>(random() % 16) + 2};
        const SIZEL surface{12, 10};
        const rects got = pieces(&clip->co, bound, surface, random() % 5);
        // Rectangles reach from -4 to at most 23, so this range also takes in pixels outside every
        // one of them.
        for (LONG y = -5; y < 25; ++y) {
            for (LONG x = -5; x < 25; ++x) {
                // Counts the covering pieces instead of noting whether there is one, so
                // overlapping pieces fail as well as missing ones.
                int covering = 0;
                for (const RECTL& r : got) {
                    covering += contains(r, x, y) ? 1 : 0;
                }
                const bool visible = shape.contains(x, y) && contains(bound, x, y) &&
                                     contains(surface_bounds(surface), x, y);
                ASSERT_EQ(covering, visible ? 1 : 0)
                    << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

// Seeded random regions of many bands with gaps between them: the spans of every row, above,
// between, inside and below the bands, run left to right without overlapping and cover exactly
// the row's visible pixels within the span asked for.
TEST_F(ClipTest, SpansOfEveryRowCoverExactlyItsVisiblePixels) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        rects parts(1 + random() % 12);
        for (RECTL& r : parts) {
            const LONG x = static_cast<LONG>(random() % 24) - 4;
            const LONG y = static_cast<LONG>(random() % 30) - 4;
            // Heights of 1 to 3 spread over about 30 rows leave many rows with no band, where the
            // search for a row's band must find nothing.
            r = RECTL{x, y, x + 1 + static_cast<LONG>(random() % 6),
                      y + 1 + static_cast<LONG>(random() % 3)};
        }
        const region shape = region::from_rects(parts);
        object_ptr<clip_object> clip = make_clip(shape);
        ASSERT_NE(clip, nullptr);
        const SIZEL surface{16, 24};
        const LONG left = static_cast<LONG>(random() % 10) - 3;
        // The width runs from 0 to 19, so empty spans are tried too.
        const LONG right = left + static_cast<LONG>(random() % 20);
        for (LONG y = -3; y < 30; ++y) {
            // Holds x from -10 to 29, shifted by 10 to give indexes 0 to 39.
            std::vector<int> covering(40, 0);
            LONG last_end = std::numeric_limits<LONG>::min();
            clip_view(&clip->co).for_each_span(y, left, right, surface, [&](LONG x0, LONG x1) {
                // A failed ASSERT here leaves only the lambda, so the enumeration and the pixel
                // check below still run.
                ASSERT_LT(x0, x1);
                // Spans may touch but not overlap. The lowest LONG as the initial value lets the
                // first one pass.
                ASSERT_LE(last_end, x0);
                last_end = x1;
                for (LONG x = x0; x < x1; ++x) {
                    ++covering[static_cast<std::size_t>(x + 10)];
                }
            });
            for (LONG x = -10; x < 30; ++x) {
                const bool visible = shape.contains(x, y) && x >= left && x < right &&
                                     contains(surface_bounds(surface), x, y);
                ASSERT_EQ(covering[static_cast<std::size_t>(x + 10)], visible ? 1 : 0)
                    << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ClipTest, EveryAllocationOfAClipObjectCanFailCleanly) {
    // Built before any fault is set, so the allocations counted below are those of make_clip.
    const region shape = ring();
    const std::size_t live = kernel::live_allocations();
    int failures = 0;
    // Fails the first allocation, then the second, and so on, until n exceeds the number that
    // make_clip needs and the call succeeds. The limit of 10 keeps the loop finite.
    for (std::uint64_t n = 1; n < 10; ++n) {
        kernel::fail_nth_allocation(n);
        object_ptr<clip_object> clip = make_clip(shape);
        // Cleared before the checks, so that a pending fault cannot hit a later allocation.
        kernel::clear_allocation_faults();
        if (clip) {
            EXPECT_EQ(clip->rects().size(), 4u);
            break;
        }
        ++failures;
        // After a failure at any step, whatever was allocated before it must have been released
        // again.
        EXPECT_EQ(kernel::live_allocations(), live);
    }
    EXPECT_GE(failures, 2); // the object and its rectangles
    kernel::fail_nth_allocation(1);
    EXPECT_EQ(make_trivial_clip(RECTL{0, 0, 1, 1}), nullptr);
    kernel::clear_allocation_faults();
    // The clip that succeeded went out of scope when the loop ended, so the count must be back
    // where it started.
    EXPECT_EQ(kernel::live_allocations(), live);
}

} // namespace
} // namespace kt739::engine::test
